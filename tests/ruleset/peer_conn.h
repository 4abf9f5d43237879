/* Connections for the transmission tests: a server-side connection on one
 * end of a socket pair whose other end the test reads, and the decoding of
 * the received bytes as the client does it. */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "packets.h"

using Bytes = std::vector<unsigned char>;

/* One packet as it left the server: type and frame length. */
struct Sent {
  int type;
  int size;
};

class PeerConn {
public:
  PeerConn();
  ~PeerConn();
  PeerConn(const PeerConn &) = delete;
  PeerConn &operator=(const PeerConn &) = delete;

  /* Everything the server has sent so far, reading the peer end while
   * flushing what still waits in the send buffer. */
  Bytes drain();

  struct connection *pc;
  /* Every packet sent to the connection, in order. */
  std::vector<Sent> sent;

private:
  static void record_sent(struct connection *c, int type, int size, int);

  int peer_ = -1;
  Bytes received_;
};

struct PacketFree {
  enum packet_type type;
  void operator()(void *p) const { free_packet(type, p); }
};

struct Decoded {
  enum packet_type type;
  std::unique_ptr<void, PacketFree> data;
  template <class P> const P &as() const
  {
    return *static_cast<const P *>(data.get());
  }
};

/* The frames of the byte stream decoded as the client does. */
std::vector<Decoded> decode_all(const Bytes &bytes);
std::vector<int> types_of(const std::vector<Decoded> &packets);
/* The packet types, in order, that the loaded tables must produce. */
std::vector<int> expected_ruleset_types();
