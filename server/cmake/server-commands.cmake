# Operator commands: the interpreter and its command table, the player and
# server commands, the game settings table and its commands; and the
# saved-game module they load and save through.
list(APPEND ZYR_SERVER_SOURCES
  commands.cpp
  stdinhand.cpp
  stdinhand_players.cpp
  stdinhand_server.cpp
  settings.cpp
  settings_table.cpp
  savegame.cpp
  savegame_player.cpp)
