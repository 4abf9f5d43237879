# The check of server_below_ai.cmake on small trees made here: a server
# file including an ai header by name or by path fails it; the program's
# entry included; headers of the shared code and mentions in comments do
# not.
#
#   cmake -DCHECK=<server_below_ai.cmake> -DWORK=<scratch dir> -P ...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")

# tree name, file of the server, its text, expected result (PASS/FAIL)
set(cases
  "by_name|plrhand.cpp|#include \"aidata.h\"|FAIL"
  "by_path|srv_turn.cpp|#include \"../ai/aihand.h\"|FAIL"
  "in_header|cityturn.h|  #  include <aitools.h>|FAIL"
  "in_subdir|sub/extra.cpp|#include \"aidata.h\"|FAIL"
  "program|zyrserver.cpp|#include \"aidata.h\"|FAIL"
  "shared_code|citytools.cpp|#include \"aisupport.h\"|PASS"
  "own_table|gotohand.cpp|#include \"srv_ai.h\"|PASS"
  "comment|unithand.cpp|/* once in aidata.h */|PASS")

set(failures)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 tree)
  list(GET parts 1 file)
  list(GET parts 2 text)
  list(GET parts 3 expected)

  set(root "${WORK}/${tree}")
  file(WRITE "${root}/ai/aidata.h" "#pragma once\n")
  file(WRITE "${root}/ai/aihand.h" "#pragma once\n")
  file(WRITE "${root}/ai/aitools.h" "#pragma once\n")
  file(WRITE "${root}/server/srv_ai.h" "#pragma once\n")
  file(WRITE "${root}/server/${file}" "${text}\n")

  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSERVER_DIR=${root}/server -DAI_DIR=${root}/ai
            -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got PASS)
  else()
    set(got FAIL)
  endif()
  if(NOT got STREQUAL expected)
    list(APPEND failures "${tree}: expected ${expected}, got ${got}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the layering check misjudged:\n  ${text}")
endif()
