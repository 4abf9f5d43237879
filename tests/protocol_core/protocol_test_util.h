/* Helpers of the protocol tests: the options of their fake connection
 * (tests/support) and the reading of frames. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connection.h"
#include "fake_conn.h"
#include "log_capture.h"

/* The fake connection of these tests: on a socket pair, the test plays the
 * peer; not logged in, no capabilities; closes are counted. */
FakeConnOptions raw_peer();

/* Splits a byte stream into frames (length, type, body). */
struct Frame {
  int type;
  std::vector<unsigned char> bytes; /* whole frame */
};
std::vector<Frame> split_frames(const std::vector<unsigned char> &stream);

std::string hex(const std::vector<unsigned char> &bytes);
