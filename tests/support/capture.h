/* Capture connections for tests of the server's rules: a connection in a
 * slot of the server's own connection table whose far end is read by the
 * test and decoded as a client decodes it, into (type, record) lists and
 * notifications (text, x, y, event).  The decoding end is a FakeConn.
 *
 * Part of zyr_testserver (tests/support/CMakeLists.txt), which links the
 * server library. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_conn.h"
#include "packets.h"

struct connection;
struct player;

/* One packet as the client decoded it; the record is freed with the last
 * copy. */
struct CapturedPacket {
  enum packet_type type = PACKET_LAST;
  std::shared_ptr<void> data;

  template <typename T> const T &as() const
  {
    return *static_cast<const T *>(data.get());
  }
};

/* A chat or notification as the client receives it. */
struct CapturedNotice {
  std::string text;
  int x, y, event;
};

class CaptureConn {
public:
  /* A logged-in connection in the next free slot of the server's table,
   * attached to the player when one is given; without a player it is a
   * game connection only as an observer.  capability: what the client end
   * speaks (none: this build's own capabilities). */
  CaptureConn(const std::string &username, struct player *pplayer,
              bool observer = false, const char *capability = nullptr);
  ~CaptureConn();
  CaptureConn(const CaptureConn &) = delete;
  CaptureConn &operator=(const CaptureConn &) = delete;

  struct connection *conn() const { return server_side_; }

  /* Every packet received since the last take(), in order (what still
   * waits in the server's send buffer is flushed first). */
  std::vector<CapturedPacket> take();
  /* Drops what was received so far. */
  void clear() { (void)take(); }
  /* Frame lengths (header included) of the packets of the last take(). */
  const std::vector<int> &last_sizes() const { return sizes_; }

private:
  struct connection *server_side_ = nullptr;
  /* The client end's decoding state: a fake connection without a socket
   * whose input buffer takes what the server side wrote. */
  std::unique_ptr<FakeConn> client_side_;
  int fd_ = -1;
  std::vector<int> sizes_;
};

/* The records of one type among the packets, in order. */
template <typename T>
std::vector<T> records_of(const std::vector<CapturedPacket> &packets,
                          enum packet_type type)
{
  std::vector<T> out;

  for (const CapturedPacket &p : packets) {
    if (p.type == type) {
      out.push_back(p.as<T>());
    }
  }
  return out;
}

std::vector<struct packet_tile_info>
tiles_of(const std::vector<CapturedPacket> &packets);
std::vector<CapturedNotice>
notices_of(const std::vector<CapturedPacket> &packets);
std::vector<int> types_of(const std::vector<CapturedPacket> &packets);
