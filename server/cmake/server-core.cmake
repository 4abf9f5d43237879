# Server core: start-up, console, network server, request dispatch, login
# with the password store, chat and notifications.
list(APPEND ZYR_SERVER_SOURCES
  auth.cpp
  authlimit.cpp
  connecthand.cpp
  dispatch.cpp
  id_alloc.cpp
  console.cpp
  handchat.cpp
  maphand.cpp
  maphand_land.cpp
  notify.cpp
  plrhand.cpp
  sernet.cpp
  srv_main.cpp)

# Password hashing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
list(APPEND ZYR_SERVER_LIBS PkgConfig::SODIUM)
