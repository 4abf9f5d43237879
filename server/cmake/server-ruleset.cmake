# Ruleset loader (the eight ruleset files into the game model's tables)
# and ruleset transmission to clients.
list(APPEND ZYR_SERVER_SOURCES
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
