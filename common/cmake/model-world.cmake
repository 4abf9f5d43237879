# Game model: units, cities and their refresh, combat odds, worklists,
# treaties and spaceships.
list(APPEND ZYR_MODEL_SOURCES
  worklist.cpp
  spaceship.cpp
)
