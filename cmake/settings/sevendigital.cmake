lumora_setting(LUMORA_SEVENDIGITAL_API_HOST "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/7digital"
  "Scheme, host and path prefix of the download store's API (top tracks go to /1.2/artist/toptracks below it)")
lumora_setting(LUMORA_SEVENDIGITAL_CONSUMER_KEY "lumoralocl"
  "The download store's consumer key (10 lower-case letters and digits)")
