/* The fake connection of the tests: a used connection record the test owns,
 * either on one end of a non-blocking socket pair whose other end the test
 * plays, or without a socket, its output kept in the send buffer.
 *
 * Part of zyr_testsupport (tests/support/CMakeLists.txt). */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "packets.h"

using Bytes = std::vector<unsigned char>;

/* One packet as it left the connection: type and frame length. */
struct Sent {
  int type;
  int size;
};

/* Frees a decoded record with the free function of its type. */
struct RecordFree {
  enum packet_type type;
  void operator()(void *p) const { free_packet(type, p); }
};
template <class P> using RecordPtr = std::unique_ptr<P, RecordFree>;

enum class FakeTransport {
  socket_pair, /* the test reads and writes the peer's end */
  buffered,    /* no socket: sends stay in the send buffer */
};

struct FakeConnOptions {
  FakeTransport transport = FakeTransport::socket_pair;
  /* What the peer speaks. */
  const char *capability = "";
  /* The connection's id; 0: one no other fake connection has. */
  int id = 0;
  /* A logged-in connection; one that is not has received no packet yet. */
  bool established = true;
  /* is_server while the connection lives (set back to true after); unset:
   * left as it is. */
  std::optional<bool> server_side;
  /* Installs the close callback that counts closes in `closes` and marks
   * the connection unused (as the server's slot owner does). */
  bool count_closes = false;
};

/* Installs the close callback of count_closes. */
void fake_conn_count_closes();

class FakeConn {
public:
  explicit FakeConn(const FakeConnOptions &options = {});
  ~FakeConn();
  FakeConn(const FakeConn &) = delete;
  FakeConn &operator=(const FakeConn &) = delete;

  /* Everything sent since the last call: the send buffer of a buffered
   * connection; on a socket pair what the peer reads while what still waits
   * in the send buffer is flushed. */
  Bytes take();

  /* Socket pair: everything the peer can read right now, nothing flushed. */
  Bytes drain_peer();
  /* Socket pair: the peer writes bytes; the connection reads them into its
   * buffer. */
  void peer_send(const Bytes &bytes);
  /* Socket pair: makes the connection's socket take no more bytes (small
   * buffers, filled up). */
  void fill_socket();

  /* Puts bytes straight into the connection's input buffer. */
  void feed(const Bytes &bytes);
  /* Feeds the bytes and takes one packet out with
   * get_packet_from_connection. */
  void *receive(const Bytes &bytes, enum packet_type *type, bool *result);

  /* Decodes one frame of the expected type; NULL when it was dropped. */
  template <class P> RecordPtr<P> decode(const Bytes &frame)
  {
    enum packet_type type = PACKET_LAST;
    bool result = false;
    void *p = receive(frame, &type, &result);
    last_type_ = type;
    last_result_ = result;
    return RecordPtr<P>(static_cast<P *>(p), RecordFree{type});
  }
  enum packet_type last_type() const { return last_type_; }
  bool last_result() const { return last_result_; }
  /* Bytes left in the input buffer. */
  int pending_input() const { return pc->buffer->ndata; }

  struct connection *pc;
  int peer = -1;  /* the test's end of the socket pair */
  int closes = 0; /* closes seen by the counting close callback */
  /* Every packet sent to the connection, in order (unless the test puts
   * its own outgoing_packet_notify in place). */
  std::vector<Sent> sent;

private:
  FakeConnOptions options_;
  enum packet_type last_type_ = PACKET_LAST;
  bool last_result_ = false;
};
