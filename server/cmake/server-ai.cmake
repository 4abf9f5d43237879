# What the server shares with the computer players above it: the helpers
# both use (move checks, ratings, the settler maps, object log lines).
list(APPEND ZYR_SERVER_SOURCES
  aishared.cpp
  objlog.cpp
  settlermap.cpp)

# The table of the computer players' services.  A library of its own below
# the ruleset loader, which tells the computer players when unit types are
# loaded; its defaults need nothing of the rest of the server.
add_library(zyr_srv_ai STATIC srv_ai.cpp)
target_include_directories(zyr_srv_ai PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zyr_srv_ai PUBLIC zyr_common)
list(APPEND ZYR_SERVER_LIBS zyr_srv_ai)
