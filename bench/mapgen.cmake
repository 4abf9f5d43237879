# The map generator: a 200 x 100 map with each of the five generators, on
# the generator's library alone.
if(TARGET zyr_mapgen)
  zyr_add_bench(bench_mapgen
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_mapgen.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_mapgen zyr_common)
endif()
