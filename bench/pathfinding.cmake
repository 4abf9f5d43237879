# The path finder on a generated 160 x 100 map: nodes per second of whole-map
# searches with the unit presets, and one goto path.  The map comes from the
# map generator, whose sources server/cmake/server-mapgen.cmake lists.
get_property(zyr_mapgen_sources GLOBAL PROPERTY ZYR_MAPGEN_SOURCES)
if(zyr_mapgen_sources)
  zyr_add_bench(bench_pathfinding
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_pathfinding.cpp ${zyr_mapgen_sources}
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_common)
  target_include_directories(bench_pathfinding PRIVATE ${PROJECT_SOURCE_DIR}/server)
endif()
