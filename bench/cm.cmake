# The city governor: queries per second for cities of size 4, 8 and 16,
# with the caches cleared before each query and on warm caches.  The
# cities come from the governor tests' fixture.
if(TARGET zyr_testsupport)
  zyr_add_bench(bench_cm
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_cm.cpp
            ${PROJECT_SOURCE_DIR}/tests/aicore_cm/cm_fixture.cpp
    LIBS zyr_common zyr_testsupport)
  target_include_directories(bench_cm PRIVATE ${PROJECT_SOURCE_DIR}/tests/aicore_cm)
endif()
