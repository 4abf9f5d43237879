# Game model: units, cities and their refresh, combat odds, worklists,
# treaties and spaceships.
list(APPEND ZYR_MODEL_SOURCES
  unit.cpp
  city.cpp
  city_refresh.cpp
  combat.cpp
  worklist.cpp
  diptreaty.cpp
  spaceship.cpp
)
