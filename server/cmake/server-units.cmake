# The unit rules: creation and removal, unit information, moving and
# transport, combat, the units' turn and activities, nuclear attacks,
# airlifts, paradrops, partisans and huts, diplomat and spy actions, and
# the unit requests (goto itself: server-goto.cmake).
list(APPEND ZYR_SERVER_SOURCES
  unittools.cpp
  unittools_move.cpp
  unittools_combat.cpp
  unittools_turn.cpp
  unittools_arrivals.cpp
  unittools_huts.cpp
  diplomats.cpp
  diplomats_city.cpp
  unithand.cpp)
