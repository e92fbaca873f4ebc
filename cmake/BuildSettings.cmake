# Build settings: every service host, key and address is a LUMORA_* cache variable, compiled
# into a table that src/platform/BuildSettings reads; an INI file named by the environment
# variable LUMORA_SETTINGS overrides any of them at run time.
#
# Each topic declares its settings in cmake/settings/<topic>.cmake with lumora_setting().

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
  foreach(name IN LISTS names)
    set(value "${${name}}")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(APPEND entries "    {QStringLiteral(\"${name}\"), QStringLiteral(\"${value}\")},\n")
  endforeach()
  set(LUMORA_SETTING_ENTRIES "${entries}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettingsTable.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/BuildSettingsTable.cpp @ONLY)
endfunction()

file(GLOB _lumora_setting_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/settings/*.cmake)
foreach(_file IN LISTS _lumora_setting_files)
  include(${_file})
endforeach()
