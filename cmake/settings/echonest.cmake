lumora_setting(LUMORA_ECHONEST_BASE_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/api/v4/"
  "Base URL of the music-metadata service: scheme, host and the path /api/v4/ with its closing slash")
lumora_setting(LUMORA_ECHONEST_API_KEY "LUMORALOCALKEY001"
  "API key of the music-metadata service (17 upper-case letters and digits)")
lumora_setting(LUMORA_ECHONEST_PREFERRED_BIOGRAPHY_SOURCE "lastfm"
  "Site name of the preferred biography source")
lumora_setting(LUMORA_ECHONEST_PREFERRED_BIOGRAPHY_DOMAIN "last.fm"
  "The preferred biography source's name in its domain form")
lumora_setting(LUMORA_ECHONEST_V3_ID_AUTHORITY "id.echonest.local"
  "Authority of the music-metadata service's version-3 artist identifiers")
lumora_setting(LUMORA_METADATA_ECHONEST_API_KEY "LUMORALOCALKEY002"
  "A second API key of the music-metadata service, kept by the metadata download classes (17 upper-case letters and digits)")
