# The music store: its Search and Lookup services, the links that look an album or a song up in
# the store and in streaming services, the affiliate wrapping of store links, and the address
# that a failed preview asks the listener to write to.
set(_lumora_local "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}")

lumora_setting(LUMORA_ITUNES_BASE_URL "${_lumora_local}"
  "Scheme, host and port of the store's Search and Lookup services, without a path")
lumora_setting(LUMORA_ITUNES_SEARCH_LINK_BASE_URL "${_lumora_local}"
  "Scheme, host and port of the store's advanced-search page that album and song links open")
lumora_setting(LUMORA_RDIO_BASE_URL "${_lumora_local}/rdio"
  "Address of the Rdio web player; song and album searches append /#/search/<text>")
lumora_setting(LUMORA_MOG_BASE_URL "${_lumora_local}/mog"
  "Address of the MOG web player; searches append /m#search/<text>")
lumora_setting(LUMORA_RHAPSODY_BASE_URL "${_lumora_local}/rhapsody"
  "Address of the Rhapsody web player; searches append /#/search?query=<text>")
lumora_setting(LUMORA_SUPPORT_EMAIL "support@lumoramusic.invalid"
  "Support e-mail address that the failed-preview alert names")

# Store links opened in these countries go through an affiliate network's click address: a
# format with exactly one %@ where the encoded store link goes. The suffix is appended to the
# store link before it is encoded.
lumora_setting(LUMORA_AFFILIATE_LINK_AU "${_lumora_local}/affiliate/network-c/click?programme=au&url=%@"
  "Affiliate click address for the Australian store (network C)")
lumora_setting(LUMORA_AFFILIATE_LINK_CA "${_lumora_local}/affiliate/network-a/click?offer=ca&murl=%@"
  "Affiliate click address for the Canadian store (network A, Canadian offer)")
lumora_setting(LUMORA_AFFILIATE_LINK_FR "${_lumora_local}/affiliate/network-b/click?programme=fr&url=%@"
  "Affiliate click address for the French store (network B, French programme)")
lumora_setting(LUMORA_AFFILIATE_LINK_DE "${_lumora_local}/affiliate/network-b/click?programme=de&url=%@"
  "Affiliate click address for the German store (network B, German programme)")
lumora_setting(LUMORA_AFFILIATE_LINK_CH "${_lumora_local}/affiliate/network-b/click?programme=ch&url=%@"
  "Affiliate click address for the Swiss store (network B, Swiss programme)")
lumora_setting(LUMORA_AFFILIATE_LINK_US "${_lumora_local}/affiliate/network-a/click?offer=us&murl=%@"
  "Affiliate click address for the United States store (network A, United States offer)")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_AU "&partnerId=1002" "Suffix of Australian store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_CA "&partnerId=30" "Suffix of Canadian store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_FR "&partnerId=2003" "Suffix of French store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_DE "&partnerId=2003" "Suffix of German store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_CH "&partnerId=2003" "Suffix of Swiss store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_US "&partnerId=30" "Suffix of United States store links")
lumora_setting(LUMORA_AFFILIATE_SUFFIX_GB "&partnerId=2003&tduid="
  "Suffix of United Kingdom store links; the affiliate user id follows it")
lumora_setting(LUMORA_AFFILIATE_GB_USER_ID "lumoralocal0001"
  "The maker's affiliate user id, the end of United Kingdom store links")
