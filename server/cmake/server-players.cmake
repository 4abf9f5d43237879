# Player rules beside plrhand.cpp (listed with the server core): research,
# rates and government, pacts and civil war; the city requests; treaties
# and meetings.
list(APPEND ZYR_SERVER_SOURCES
  plrhand_research.cpp
  plrhand_gov.cpp
  plrhand_pacts.cpp
  cityhand.cpp
  diplhand.cpp)
