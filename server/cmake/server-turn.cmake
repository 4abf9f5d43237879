# The server's turn loop, game set-up, new game and game log, the city
# rules, and the stand-ins of the game rules the turn calls until they are
# written.
list(APPEND ZYR_SERVER_SOURCES
  gamelog.cpp
  gamehand.cpp
  gamesetup.cpp
  srv_turn.cpp
  spacerace.cpp
  autoattack.cpp
  barbarian.cpp
  citytools.cpp
  citytools_names.cpp
  citytools_send.cpp
  citytools_tiles.cpp
  cityturn.cpp
  cityturn_production.cpp
  cityturn_workers.cpp
)
