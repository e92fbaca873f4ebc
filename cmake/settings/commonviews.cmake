lumora_setting(LUMORA_IMAGE_VIEW_LIMIT_BYTES "4194304" "Largest picture a downloading image view accepts, in bytes")
