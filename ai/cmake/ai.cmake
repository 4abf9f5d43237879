# The computer players, compiled into the server library.
list(APPEND ZYR_SERVER_SOURCES
  ../ai/advdiplomacy.cpp
  ../ai/advdomestic.cpp
  ../ai/advmilitary.cpp
  ../ai/aiair.cpp
  ../ai/aibarbarian.cpp
  ../ai/aicity.cpp
  ../ai/aidata.cpp
  ../ai/aidiplomat.cpp
  ../ai/aiexplorer.cpp
  ../ai/aiguard.cpp
  ../ai/aihand.cpp
  ../ai/ailog.cpp
  ../ai/aisettler.cpp
  ../ai/aispace.cpp
  ../ai/aitech.cpp
  ../ai/aitools.cpp
  ../ai/aiunit.cpp
  ../ai/aiunit_military.cpp
  ../ai/autosettlers.cpp
  ../ai/explorer_reach.cpp
)
