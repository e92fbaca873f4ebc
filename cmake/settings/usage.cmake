lumora_setting(LUMORA_USAGE_BASE_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/usage/"
  "Base URL of the usage-reporting service, with its closing slash (events go to 1/track below it)")
lumora_setting(LUMORA_USAGE_APPLICATION_KEY "LumoraLocalUsageApplicationKey0000000000000000000000000000000001"
  "The usage-reporting service's application key (64 letters and digits)")
