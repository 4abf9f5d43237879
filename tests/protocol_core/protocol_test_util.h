/* Helpers of the protocol tests: a connection over a local socket pair
 * (and the log capture of tests/support). */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connection.h"
#include "log_capture.h"

/* A used connection whose socket is one end of a non-blocking socket pair;
 * the test plays the peer on the other end. */
struct TestConn {
  TestConn();
  ~TestConn();
  TestConn(const TestConn &) = delete;
  TestConn &operator=(const TestConn &) = delete;

  /* Everything the peer can read right now. */
  std::vector<unsigned char> drain_peer();
  /* The peer writes bytes; the connection reads them into its buffer. */
  void peer_send(const std::vector<unsigned char> &bytes);
  /* Puts bytes straight into the connection's input buffer. */
  void feed(const std::vector<unsigned char> &bytes);
  /* Makes the peer's end unwritable-to: shrinks buffers and fills the
   * socket until it takes no more. */
  void fill_socket();

  struct connection *pc;
  int peer;
  int closes; /* calls of the close callback for this connection */
};

/* Installs a close callback that counts closes on TestConns and marks the
 * connection unused (as the server's slot owner does). */
void install_test_close_callback();

/* Splits a byte stream into frames (length, type, body). */
struct Frame {
  int type;
  std::vector<unsigned char> bytes; /* whole frame */
};
std::vector<Frame> split_frames(const std::vector<unsigned char> &stream);

std::string hex(const std::vector<unsigned char> &bytes);
