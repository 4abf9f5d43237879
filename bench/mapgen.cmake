# The map generator: one 200 x 100 map with each of the five generators.
set(zyr_mapgen_src ${PROJECT_SOURCE_DIR}/server)
zyr_add_bench(bench_mapgen
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/bench_mapgen.cpp
    ${zyr_mapgen_src}/mapgen.cpp
    ${zyr_mapgen_src}/mapgen_islands.cpp
    ${zyr_mapgen_src}/mapgen_fractal.cpp
    ${zyr_mapgen_src}/mapgen_rivers.cpp
    ${zyr_mapgen_src}/mapgen_specials.cpp
    ${zyr_mapgen_src}/mapgen_start.cpp
  LIBS zyr_common)
target_include_directories(bench_mapgen PRIVATE ${zyr_mapgen_src})
