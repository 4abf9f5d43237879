# Path finder and its presets per kind of unit.
list(APPEND ZYR_AICORE_SOURCES
  aicore/path_finding.cpp
  aicore/pf_tools.cpp
)
