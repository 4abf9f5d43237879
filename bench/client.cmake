# The client's map view: sprite stacks and the redraw of a whole view, on
# the recording GUI (whose logging of each paint call is part of the cost).
zyr_add_bench(bench_client
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_client.cpp
  LIBS zyr_recording_gui zyr_client)
target_compile_definitions(bench_client PRIVATE
  ZYR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
