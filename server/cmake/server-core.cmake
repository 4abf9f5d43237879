# Server core: start-up, console, network server, request dispatch, login
# with the password store, chat and notifications.
list(APPEND ZYR_SERVER_SOURCES
  auth.cpp
  connecthand.cpp
  console.cpp
  handchat.cpp
  maphand.cpp
  plrhand.cpp
  sernet.cpp
  srv_main.cpp)

# Modules the server core calls that other areas own; until an area lists
# its files itself these placeholders are built from here (a file listed
# twice is built once).
foreach(zyr_core_callee
    stdinhand settings srv_turn gamesetup gamehand gamelog score report
    meta unithand cityhand diplhand spacerace)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../${zyr_core_callee}.cpp)
    list(APPEND ZYR_SERVER_SOURCES ${zyr_core_callee}.cpp)
  endif()
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/ai/aidata.cpp)
  list(APPEND ZYR_SERVER_SOURCES ../ai/aidata.cpp)
endif()

# Password hashing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
list(APPEND ZYR_SERVER_LIBS PkgConfig::SODIUM)
