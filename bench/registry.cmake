# Loading a large section file, plain and gzip, against a plain read and a
# zlib read of the same bytes.
find_package(ZLIB REQUIRED)
zyr_add_bench(bench_registry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_registry.cpp
              LIBS zyr_support ZLIB::ZLIB)
