# The framing and every decoder, fed as each side receives.
foreach(side server client)
  if(side STREQUAL "server")
    set(as_server 1)
  else()
    set(as_server 0)
  endif()
  zyr_add_fuzzer(fuzz_packets_${side}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_packets.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/hooks.cpp
    LIBS zyr_common)
  target_compile_definitions(fuzz_packets_${side} PRIVATE
    FUZZ_AS_SERVER=${as_server})
endforeach()
