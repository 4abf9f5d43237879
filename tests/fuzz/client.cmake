# The client's whole input path and every handler, on the recording GUI.
set(zyr_client_support ${PROJECT_SOURCE_DIR}/tests/client_support)
zyr_add_fuzzer(fuzz_client
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_client.cpp
          ${zyr_client_support}/recording_gui.cpp
          ${zyr_client_support}/headless.cpp
          ${zyr_client_support}/fake_server.cpp
  LIBS zyr_client)
target_include_directories(fuzz_client PRIVATE ${zyr_client_support})
target_compile_definitions(fuzz_client PRIVATE
  ZYR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
