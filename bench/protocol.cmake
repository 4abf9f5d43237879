# Encoding and decoding a burst of map and unit packets, against memcpy.
zyr_add_bench(bench_protocol
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_protocol.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
  LIBS zyr_common)
