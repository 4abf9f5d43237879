# Load on the real server: 64 clients log in and chat for 30 seconds.
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_server
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_server.cpp
    LIBS zyr_e2e_harness)
endif()
