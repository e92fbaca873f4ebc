lumora_setting(LUMORA_PRODUCT_TWITTER_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/twitter/lumoramusic"
  "Address of the product's Twitter page, opened from the About window")
lumora_setting(LUMORA_STORE_PAGE_MOBILE_EDITION_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/lumora-mobile"
  "Store page of the application's mobile edition")
lumora_setting(LUMORA_STORE_PAGE_DESKTOP_EDITION_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/lumora-desktop"
  "Store page of the application's desktop edition")
lumora_setting(LUMORA_STORE_PAGE_OTHER_APP_1_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/other-app-1"
  "Store page of the makers' first other application")
lumora_setting(LUMORA_STORE_PAGE_OTHER_APP_2_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/other-app-2"
  "Store page of the makers' second other application")
lumora_setting(LUMORA_STORE_PAGE_OTHER_APP_3_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/other-app-3"
  "Store page of the makers' third other application")
lumora_setting(LUMORA_STORE_PAGE_OTHER_APP_4_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/other-app-4"
  "Store page of the makers' fourth other application")
lumora_setting(LUMORA_PROMOTION_STORE_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/site/store/other-desktop-app"
  "Store page of the makers' other desktop application, opened from the cross-promotion callout")
