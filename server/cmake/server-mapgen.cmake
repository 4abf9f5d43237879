# The random map generator: driver, generator 1 and terrain passes; island
# generators 2 to 4; the fractal generator 5; rivers; resources and huts;
# continents and start positions.
set(zyr_mapgen_files
  mapgen.cpp
  mapgen_islands.cpp
  mapgen_fractal.cpp
  mapgen_rivers.cpp
  mapgen_specials.cpp
  mapgen_start.cpp)
list(APPEND ZYR_SERVER_SOURCES ${zyr_mapgen_files})

# The same files with their paths, for the generator's tests and benchmark,
# which build them without the rest of the server.
list(TRANSFORM zyr_mapgen_files PREPEND ${CMAKE_CURRENT_LIST_DIR}/../
     OUTPUT_VARIABLE zyr_mapgen_paths)
set_property(GLOBAL PROPERTY ZYR_MAPGEN_SOURCES ${zyr_mapgen_paths})
