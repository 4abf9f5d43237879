# The path finder on a generated 160 x 100 map: nodes per second of whole-map
# searches with the unit presets, and one goto path.  The map comes from the
# map generator's library.
if(TARGET zyr_mapgen)
  zyr_add_bench(bench_pathfinding
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_pathfinding.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_mapgen zyr_common)
endif()
