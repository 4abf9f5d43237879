# Load on the real server: 64 clients log in and chat for 30 seconds.
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_server
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_server.cpp
    LIBS zyr_e2e_harness)
endif()

# A human's turn period on the real server, with turn done at once.
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_turn
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_turn.cpp
    LIBS zyr_e2e_harness)
endif()

# Logins with a password beside a client that keeps chatting.
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_login
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_login.cpp
    LIBS zyr_e2e_harness)
endif()
