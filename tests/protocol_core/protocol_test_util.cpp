/*
 * Supplies the protocol tests with the options for an unestablished, close-counting connection,
 * and turns raw bytes into frames or readable hex for comparison.
 */
#include "protocol_test_util.h"

#include <cstdio>

#include <gtest/gtest.h>

FakeConnOptions raw_peer()
{
  FakeConnOptions options;

  options.established = false;
  options.count_closes = true;
  return options;
}

std::vector<Frame> split_frames(const std::vector<unsigned char> &stream)
{
  std::vector<Frame> frames;
  size_t pos = 0;
  while (pos + 3 <= stream.size()) {
    size_t len = (stream[pos] << 8) | stream[pos + 1];
    // The length includes the header, so anything below 3 would keep pos from passing the header;
    // zero would loop forever.
    if (len < 3 || pos + len > stream.size()) {
      ADD_FAILURE() << "bad frame at " << pos;
      break;
    }
    Frame f;
    f.type = stream[pos + 2];
    f.bytes.assign(stream.begin() + pos, stream.begin() + pos + len);
    frames.push_back(std::move(f));
    pos += len;
  }
  EXPECT_EQ(pos, stream.size()) << "trailing bytes";
  return frames;
}

std::string hex(const std::vector<unsigned char> &bytes)
{
  std::string s;
  // Room for a space, two digits and the terminator.
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof(b), i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  return s;
}
