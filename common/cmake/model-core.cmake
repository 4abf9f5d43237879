# Game model core: map geometry, id index, nations, teams, players and the
# game record.
list(APPEND ZYR_MODEL_SOURCES
  map.cpp
  idex.cpp
  nation.cpp
  team.cpp
  player.cpp
  game.cpp
)

# game_init and game_free call into the wire protocol (the capability
# string) and the city governor (its caches), so the model library depends
# on those two as they depend on it.  CMake repeats such a cycle of static
# libraries on the link line.  Deferred to the end of common/, where the
# libraries exist.
cmake_language(DEFER CALL zyr_link zyr_model zyr_protocol zyr_aicore)
