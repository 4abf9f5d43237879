# Strategic estimates for the computer players.
list(APPEND ZYR_AICORE_SOURCES
  aicore/aisupport.cpp
)
