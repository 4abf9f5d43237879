# The random map generator: driver, generator 1 and terrain passes; island
# generators 2 to 4; the fractal generator 5; rivers; resources and huts;
# continents and start positions.  A library of its own below the server,
# so that the generator's tests and benchmarks link it without the rest of
# the server.  Its one call outside itself (the emergency save_game) is the
# server's, or a stand-in of the program that links the generator alone.
add_library(zyr_mapgen STATIC
  mapgen.cpp
  mapgen_islands.cpp
  mapgen_fractal.cpp
  mapgen_rivers.cpp
  mapgen_specials.cpp
  mapgen_start.cpp)
target_include_directories(zyr_mapgen PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zyr_mapgen PUBLIC zyr_common)
list(APPEND ZYR_SERVER_LIBS zyr_mapgen)
