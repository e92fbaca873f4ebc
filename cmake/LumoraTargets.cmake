# Helpers shared by the subsystem, test, tool and benchmark folders.

# Ninja runs moc again only when a file it parsed last time changes, so a globbed header that
# is new to a target (a rebase brings one) would never be moc'ed and the link fails. When the
# target's file list changes, the autogen stamp is removed so that moc runs again.
function(lumora_autogen_follows_files target)
  set(list_file ${PROJECT_BINARY_DIR}/autogen-lists/${target}.txt)
  string(REPLACE ";" "\n" content "${ARGN}")
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# A static library made of every source below DIR (minus EXCLUDE regexes); a folder without
# code yet gives an interface library, so that dependants link the same way either way.
function(lumora_subsystem_library target dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${pattern}")
  endforeach()
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${files})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    lumora_autogen_follows_files(${target} ${files})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# Qt resources register themselves from static initialisers, which a linker drops when they
# sit in an archive; every executable links the resource objects directly.
function(lumora_link_resources target)
  target_link_libraries(${target} PRIVATE lumora_resources)
endfunction()
