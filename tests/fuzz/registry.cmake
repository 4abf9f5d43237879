# Random bytes into the section-file loader, and what loads through the
# writer and back.
zyr_add_fuzzer(fuzz_secfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_secfile.cpp LIBS zyr_support)
