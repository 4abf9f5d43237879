# Support library: lists, hash table, random numbers, timers, priority
# queue and capability strings.
list(APPEND ZYR_SUPPORT_SOURCES
  genlist.cpp
  hash.cpp
  rand.cpp
  timing.cpp
  pqueue.cpp
  capability.cpp)
