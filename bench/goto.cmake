# The server's goto on a generated 160 x 100 map with 200 units: warmap
# builds per second and goto searches (path search and step choice) per
# second.  Needs the server library.
if(TARGET zyr_server)
  zyr_add_bench(bench_goto
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_goto.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_server)
endif()
