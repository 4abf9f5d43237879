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
