lumora_setting(LUMORA_PREFERRED_IMAGE_HOST_SUFFIX "localhost"
  "Host-name suffix of the picture host whose artist pictures are tried first")
