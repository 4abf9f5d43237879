# City governor: the best arrangement of a city's workers and specialists.
list(APPEND ZYR_AICORE_SOURCES
  aicore/cm.cpp
)
