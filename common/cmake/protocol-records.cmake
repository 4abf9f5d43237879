# Packet records: the layout of every packet kind with its encoder,
# decoder, validator and the tables the framing dispatches through.
list(APPEND ZYR_PROTOCOL_SOURCES
  packet_tables.cpp
  packets_login.cpp
  packets_game.cpp
  packets_city.cpp
  packets_ruleset.cpp)
