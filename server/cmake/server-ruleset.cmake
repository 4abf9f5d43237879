# Ruleset loader (the eight ruleset files into the game model's tables)
# and ruleset transmission to clients.  A library of its own below the
# server: it needs only the shared code, and the ruleset tests and the
# client's tests link it without the rest of the server.
add_library(zyr_ruleset STATIC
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
target_include_directories(zyr_ruleset PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zyr_ruleset PUBLIC zyr_srv_ai zyr_common)
list(APPEND ZYR_SERVER_LIBS zyr_ruleset)
