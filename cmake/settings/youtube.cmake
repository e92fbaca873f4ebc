lumora_setting(LUMORA_YOUTUBE_BASE_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}"
  "Scheme, host and port of the video search feed (its paths start with /feeds/api/)")
lumora_setting(LUMORA_YOUTUBE_WEB_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/"
  "The video service's web address: the base address of the video window's player page")
