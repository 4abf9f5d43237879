# The computer players.
list(APPEND ZYR_AI_SOURCES
  advdiplomacy.cpp
  advdomestic.cpp
  advmilitary.cpp
  aiair.cpp
  aibarbarian.cpp
  aicity.cpp
  aidata.cpp
  aidiplomat.cpp
  aiexplorer.cpp
  aiguard.cpp
  aihand.cpp
  ailog.cpp
  aiservices.cpp
  aisettler.cpp
  aispace.cpp
  aitech.cpp
  aitools.cpp
  aiunit.cpp
  aiunit_military.cpp
  autosettlers.cpp
  explorer_reach.cpp
  settler_records.cpp
)
