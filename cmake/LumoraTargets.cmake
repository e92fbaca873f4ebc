# Helpers shared by the rooms, tests, tools and benchmarks.

# lumora_library(target SOURCES files... [PUBLIC deps...] [PRIVATE deps...])
# A static library of the listed files. Every room includes by its path below src/
# (#include "webservices/net/LMURLConnection.h"); scripts/check-layering keeps the rooms in order.
function(lumora_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# Qt resources register themselves from static initialisers, which a linker drops when they
# sit in an archive; every executable links the resource objects directly.
function(lumora_link_resources target)
  target_link_libraries(${target} PRIVATE lumora_resources)
endfunction()
