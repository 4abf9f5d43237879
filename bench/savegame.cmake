# Saving and loading a 30-player game on a 160 x 100 map at turn 100.
if(TARGET zyr_ai)
  zyr_add_bench(bench_savegame
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_savegame.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_ai)
endif()
