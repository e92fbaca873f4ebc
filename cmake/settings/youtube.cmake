lumora_setting(LUMORA_YOUTUBE_BASE_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}"
  "Scheme, host and port of the video search feed (its paths start with /feeds/api/)")
