lumora_setting(LUMORA_PRODUCT_WEB_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/lumoramusic/"
  "The product's web address, quoted in shared texts")
lumora_setting(LUMORA_PRODUCT_FACEBOOK_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/facebook/lumoramusic"
  "Address of the product's Facebook page, quoted in Facebook posts")
