# Wire protocol core: field encodings, sockets, connections, framing,
# capability string and attribute chunks.
list(APPEND ZYR_PROTOCOL_SOURCES
  attribute.cpp
  capstr.cpp
  connection.cpp
  dataio.cpp
  netintf.cpp
  packets.cpp
)
