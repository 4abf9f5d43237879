/* The ruleset transmission tests' connection (a fake connection on a
 * socket pair whose far end the test reads) and the decoding of the
 * received bytes as the client does it. */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "fake_conn.h"
#include "packets.h"

/* A logged-in connection speaking this build's capabilities. */
FakeConnOptions ruleset_peer();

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
