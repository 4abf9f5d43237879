# Fails when a file of the server includes a header of the computer
# players: the server reaches them only through its table of services
# (server/srv_ai.h), the program's entry (zyrserver.cpp) included: it
# installs them through the call that table declares.
#
#   cmake -DSERVER_DIR=<server/> -DAI_DIR=<ai/> -P server_below_ai.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SERVER_DIR AI_DIR)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} is not a directory: '${${var}}'")
  endif()
endforeach()

file(GLOB ai_headers RELATIVE "${AI_DIR}" "${AI_DIR}/*.h")
if(NOT ai_headers)
  message(FATAL_ERROR "no headers in ${AI_DIR}")
endif()

file(GLOB_RECURSE server_files RELATIVE "${SERVER_DIR}" "${SERVER_DIR}/*.h"
     "${SERVER_DIR}/*.cpp")

set(bad)
foreach(f ${server_files})
  file(STRINGS "${SERVER_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    get_filename_component(name "${included}" NAME)
    # A path naming the ai directory, or a bare name of one of its headers
    # (the server's include path no longer has ai/, but a header of the
    # same name must not appear in the server either).
    if(included MATCHES "(^|/)ai/" OR name IN_LIST ai_headers)
      list(APPEND bad "server/${f}: ${line}")
    endif()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "the server includes headers of ai/:\n  ${text}")
endif()
