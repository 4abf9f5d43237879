# The computer players, compiled into the server library.
list(APPEND ZYR_SERVER_SOURCES
  ../ai/advdiplomacy.cpp
  ../ai/advdomestic.cpp
  ../ai/advmilitary.cpp
  ../ai/aicity.cpp
  ../ai/aidata.cpp
  ../ai/aiexplorer.cpp
  ../ai/aihand.cpp
  ../ai/ailog.cpp
  ../ai/aisettler.cpp
  ../ai/aispace.cpp
  ../ai/aitech.cpp
  ../ai/aitools.cpp
  ../ai/aiunit.cpp
  ../ai/autosettlers.cpp
)
