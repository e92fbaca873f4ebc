# Build settings: every service host, key and address is a LUMORA_* cache variable, compiled
# into a table that src/platform/BuildSettings reads; an INI file named by the environment
# variable LUMORA_SETTINGS overrides any of them at run time.
#
# Each topic declares its settings in cmake/settings/<topic>.cmake with lumora_setting(); code
# names them through the generated constants of "platform/BuildSettingKeys.h"
# (BuildSettings::value(settings::RequestTimeoutSeconds)), so a misspelt key does not compile.

set_property(GLOBAL PROPERTY LUMORA_SETTING_NAMES "")

function(lumora_setting name default doc)
  set(${name} "${default}" CACHE STRING "${doc}")
  set_property(GLOBAL APPEND PROPERTY LUMORA_SETTING_NAMES ${name})
endfunction()

function(lumora_generate_build_settings)
  get_property(names GLOBAL PROPERTY LUMORA_SETTING_NAMES)
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(entries "")
  set(keys "")
  foreach(name IN LISTS names)
    # LUMORA_REQUEST_TIMEOUT_SECONDS -> settings::RequestTimeoutSeconds
    string(REGEX REPLACE "^LUMORA_" "" rest "${name}")
    string(TOLOWER "${rest}" rest)
    string(REPLACE "_" ";" words "${rest}")
    set(constant "")
    foreach(word IN LISTS words)
      string(SUBSTRING "${word}" 0 1 first)
      string(SUBSTRING "${word}" 1 -1 tail)
      string(TOUPPER "${first}" first)
      string(APPEND constant "${first}${tail}")
    endforeach()
    string(APPEND keys "inline const QString ${constant} = QStringLiteral(\"${name}\");\n")
    set(value "${${name}}")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(APPEND entries "    {QStringLiteral(\"${name}\"), QStringLiteral(\"${value}\")},\n")
  endforeach()
  set(LUMORA_SETTING_ENTRIES "${entries}")
  set(LUMORA_SETTING_KEYS "${keys}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettingKeys.h.in
                 ${PROJECT_BINARY_DIR}/generated/platform/BuildSettingKeys.h @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettingsTable.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/BuildSettingsTable.cpp @ONLY)
endfunction()

# The core settings (the local services' host and port) come first: the other topics' defaults
# are made of them, whatever the files' names.
include(${CMAKE_CURRENT_LIST_DIR}/settings/core.cmake)
file(GLOB _lumora_setting_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/settings/*.cmake)
list(REMOVE_ITEM _lumora_setting_files ${CMAKE_CURRENT_LIST_DIR}/settings/core.cmake)
foreach(_file IN LISTS _lumora_setting_files)
  include(${_file})
endforeach()
