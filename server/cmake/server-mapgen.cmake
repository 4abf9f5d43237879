# The random map generator: driver, generator 1 and terrain passes; island
# generators 2 to 4; the fractal generator 5; rivers; resources and huts;
# continents and start positions.
list(APPEND ZYR_SERVER_SOURCES
  mapgen.cpp
  mapgen_islands.cpp
  mapgen_fractal.cpp
  mapgen_rivers.cpp
  mapgen_specials.cpp
  mapgen_start.cpp)
