# A 30-computer-player game on a 160x100 map to turn 200 on the real
# server: its time per turn at turns 50, 100 and 200 and its peak memory.
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_aigame
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_aigame.cpp
    LIBS zyr_e2e_harness)
endif()

# The same games for 5 to 30 players on three map sizes: the time of turn
# 200 per city (scripts/aigame-growth prints the table).
if(TARGET zyr_e2e_harness)
  zyr_add_bench(bench_aigame_growth
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_aigame_growth.cpp
    LIBS zyr_e2e_harness)
endif()
