# The map generator: a 200 x 100 map with each of the five generators.  The
# generator's sources come from server/cmake/server-mapgen.cmake.
get_property(zyr_mapgen_sources GLOBAL PROPERTY ZYR_MAPGEN_SOURCES)
if(zyr_mapgen_sources)
  zyr_add_bench(bench_mapgen
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_mapgen.cpp ${zyr_mapgen_sources}
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_common)
  target_include_directories(bench_mapgen PRIVATE ${PROJECT_SOURCE_DIR}/server)
endif()
