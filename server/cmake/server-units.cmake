# The unit rules: creation and removal, unit information, moving and
# transport, combat, the units' turn and activities, the unit requests
# (goto itself: server-goto.cmake).
list(APPEND ZYR_SERVER_SOURCES
  unittools.cpp
  unittools_move.cpp
  unittools_combat.cpp
  unittools_turn.cpp
  unithand.cpp)
