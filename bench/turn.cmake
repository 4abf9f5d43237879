# The empty turn of 30 live players that do nothing, on two map sizes, in
# process, with the default ruleset.
if(TARGET zyr_testserver)
  zyr_add_bench(bench_empty_turn
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_empty_turn.cpp
    LIBS zyr_testserver)
  target_include_directories(bench_empty_turn PRIVATE
    ${PROJECT_SOURCE_DIR}/server)
endif()
