# Game model: terrain and tile changes, move costs, technologies and
# research cost, governments, buildings and wonders, unit types and roles.
list(APPEND ZYR_MODEL_SOURCES
  terrain.cpp
  movement.cpp
  tech.cpp
  government.cpp
  improvement.cpp
  unittype.cpp
)
