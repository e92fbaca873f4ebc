# Sharing: the microblog sign-in and posting, the picture host, the social network and the
# newsletter. The defaults point at the local services' TLS port; every key and secret here is
# the local services' own and opens nothing anywhere else.
lumora_setting(LUMORA_LOCAL_SERVICES_TLS_PORT "8766" "Port of the bundled local services' HTTPS side")
lumora_setting(LUMORA_EXTRA_CA_FILE ""
  "PEM file of one more certificate authority to trust beside the system's (the local services write theirs); empty: none")
lumora_setting(LUMORA_SECRET_STORE_SERVICE "LumoraMusic"
  "Service name of the program's items in the desktop's secret store")

set(_lumora_tls_host "${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_TLS_PORT}")
lumora_setting(LUMORA_TWITTER_CONSUMER_KEY "LumoraLocalConsumerK1"
  "OAuth consumer key of the program at the microblog service (21 letters and digits)")
lumora_setting(LUMORA_TWITTER_CONSUMER_SECRET "LumoraLocalConsumerSecretOfTheLoopbackPeer"
  "OAuth consumer secret of the program at the microblog service (42 letters and digits)")
lumora_setting(LUMORA_TWITTER_SIGNIN_HOST "${_lumora_tls_host}"
  "Host (and port) of the microblog service's token endpoints, reached over https")
lumora_setting(LUMORA_TWITTER_API_HOST "${_lumora_tls_host}"
  "Host (and port) of the microblog service's API and authorisation page, reached over https")
lumora_setting(LUMORA_TWITTER_API_BASE_URL "http://${_lumora_tls_host}/"
  "The microblog API's base address, named as the realm of the picture upload's credentials")
lumora_setting(LUMORA_TWITTER_UPLOAD_HOST "${_lumora_tls_host}"
  "Host (and port) of the microblog service's status-with-media endpoint")
lumora_setting(LUMORA_TWITTER_CLIENT_NAME "Lumora Music" "Client name sent with every microblog request")
lumora_setting(LUMORA_TWITTER_CLIENT_URL "http://${LUMORA_LOCAL_SERVICES_HOST}:${LUMORA_LOCAL_SERVICES_PORT}/lumoramusic/"
  "Client address sent with every microblog request")
lumora_setting(LUMORA_TWITTER_CLIENT_SOURCE "lumoramusic" "Client source token sent with every microblog post")

lumora_setting(LUMORA_TWITPIC_API_HOST "${_lumora_tls_host}" "Host (and port) of the picture host's upload API, reached over https")
lumora_setting(LUMORA_TWITPIC_API_KEY "6b0d31fd972ebb9011b8f348ba5ddbe4"
  "API key of the program at the picture host (32 lower-case hexadecimal digits)")
lumora_setting(LUMORA_TWITPIC_USER_AGENT "LumoraMusic/1.0" "User-Agent of the picture uploads")

lumora_setting(LUMORA_FACEBOOK_APP_ID "100000000000001" "Application identifier at the social network (a public client identifier)")
lumora_setting(LUMORA_FACEBOOK_WEB_BASE_URL "https://${_lumora_tls_host}/"
  "The social network's web address, with its closing slash: the login dialog lies below it")
lumora_setting(LUMORA_FACEBOOK_GRAPH_BASE_URL "https://${_lumora_tls_host}/"
  "The social network's Graph API address, with its closing slash")
lumora_setting(LUMORA_FACEBOOK_REDIRECT_URL "https://${_lumora_tls_host}/connect/login_success.html"
  "Address the social network's login dialog returns to with the access token")

lumora_setting(LUMORA_NEWSLETTER_API_KEY "47c174c7b7a46f32ed1e9607a15d554b-lc1"
  "API key of the newsletter service: 32 lower-case hexadecimal digits, a '-' and the data-centre label")
lumora_setting(LUMORA_NEWSLETTER_LIST_ID "0a1b2c3d4e" "Identifier of the newsletter's list (10 hexadecimal digits)")
lumora_setting(LUMORA_NEWSLETTER_API_DOMAIN "api.newsletter.invalid"
  "API domain of the newsletter service; the data-centre label of the key goes in front of it")
lumora_setting(LUMORA_NEWSLETTER_BASE_URL "https://${_lumora_tls_host}"
  "When set, the scheme, host and port of the newsletter calls in place of the data-centre host")
