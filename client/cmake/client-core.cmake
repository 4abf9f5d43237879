# Start-up, states and dispatch; the server connection; the packet
# handlers; requests in flight; the attribute store; the client's answers
# to the shared code.
list(APPEND ZYR_CLIENT_SOURCES
  zyrclient.cpp
  clinet.cpp
  clinet_servers.cpp
  climap.cpp
  packhand.cpp
  packhand_units.cpp
  packhand_rules.cpp
  packhand_requests.cpp
  attribute_store.cpp
)
