# Helpers shared by the subsystem, test, tool and benchmark folders.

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
