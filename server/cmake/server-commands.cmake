# Operator commands: the interpreter and its command table, the player and
# server commands, the game settings table and its commands.
list(APPEND ZYR_SERVER_SOURCES
  commands.cpp
  stdinhand.cpp
  stdinhand_players.cpp
  stdinhand_server.cpp
  settings.cpp
  settings_table.cpp)

# Saved games, which the commands load and save through.  Saving and
# loading reach into the whole server and the server calls them back, so
# the library's object files go into the server's archive (an object
# library, linked directly by zyr_server only).
add_library(zyr_savegame OBJECT
  savegame.cpp
  savegame_city.cpp
  savegame_game.cpp
  savegame_player.cpp
  savegame_tables.cpp
  savegame_unit.cpp)
target_include_directories(zyr_savegame PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zyr_savegame PUBLIC zyr_mapgen zyr_common)
list(APPEND ZYR_SERVER_LIBS zyr_savegame)
