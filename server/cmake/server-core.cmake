# Server core: start-up, console, network server, request dispatch, login
# with the password store, chat and notifications.
list(APPEND ZYR_SERVER_SOURCES
  auth.cpp
  connecthand.cpp
  dispatch.cpp
  id_alloc.cpp
  console.cpp
  handchat.cpp
  maphand.cpp
  maphand_land.cpp
  plrhand.cpp
  sernet.cpp
  srv_main.cpp)

# Placeholders of modules the server core calls that their own areas have
# not written yet; built from here until an area lists its file itself (a
# file listed twice is built once).
foreach(zyr_core_callee unithand cityhand diplhand)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../${zyr_core_callee}.cpp)
    list(APPEND ZYR_SERVER_SOURCES ${zyr_core_callee}.cpp)
  endif()
endforeach()

# Password hashing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
list(APPEND ZYR_SERVER_LIBS PkgConfig::SODIUM)
