# Ruleset loader (the eight ruleset files into the game model's tables)
# and ruleset transmission to clients.
set(zyr_ruleset_files
  ruleset.cpp
  ruleset_techs.cpp
  ruleset_buildings.cpp
  ruleset_governments.cpp
  ruleset_units.cpp
  ruleset_terrain.cpp
  ruleset_cities.cpp
  ruleset_nations.cpp
  ruleset_send.cpp
)
list(APPEND ZYR_SERVER_SOURCES ${zyr_ruleset_files})

# The same files with their paths, for the ruleset tests and the client's
# tests, which build them without the rest of the server.
list(TRANSFORM zyr_ruleset_files PREPEND ${CMAKE_CURRENT_LIST_DIR}/../
     OUTPUT_VARIABLE zyr_ruleset_paths)
set_property(GLOBAL PROPERTY ZYR_RULESET_SOURCES ${zyr_ruleset_paths})
