# Support library core: logging and the fatal path, allocation wrappers,
# string and text helpers, growable strings, command line and data files,
# and the POSIX platform layer (sleeping, file status, directories, the
# console reader thread).
list(APPEND ZYR_SUPPORT_SOURCES
  log.cpp
  mem.cpp
  support.cpp
  shared.cpp
  astring.cpp
  datafile.cpp
  platform.cpp
)
