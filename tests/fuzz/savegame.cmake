# Mutated saved games into the server's loader.
if(TARGET zyr_ai)
  zyr_add_fuzzer(fuzz_savegame
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_savegame.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_ai)
endif()
