/*
 * Turns the raw bytes sent to a fake connection back into packets through the client's own
 * receiving code, and works out which packet types the loaded rules should produce. Tests pass the
 * received bytes to decode_all, reduce the result with types_of and compare it with
 * expected_ruleset_types. That list is built from the global tables, so the rules must be loaded
 * first. Sender and receiver are given the same capability string.
 */
#include "client_decode.h"

#include <cstring>

#include <gtest/gtest.h>

#include "capstr.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "support.h"
#include "terrain.h"

FakeConnOptions ruleset_peer()
{
  FakeConnOptions options;

  options.capability = CAPABILITY;
  return options;
}

std::vector<Decoded> decode_all(const Bytes &bytes)
{
  std::vector<Decoded> out;
  struct connection client {};
  size_t pos = 0;

  client.used = true;
  client.established = true;
  // No socket is attached: the loop below copies each frame into the buffer by hand.
  client.sock = -1;
  client.buffer = new_socket_packet_buffer();
  client.send_buffer = new_socket_packet_buffer();
  sz_strlcpy(client.capability, CAPABILITY);

  while (pos + 2 <= bytes.size()) {
    size_t len = (static_cast<size_t>(bytes[pos]) << 8) | bytes[pos + 1];

    // The length is big-endian and counts its own two bytes, so 0x01 0x04 means 260 bytes in all.
    // A bad length ends the loop, because the next frame can't be found.
    if (len < 3 || pos + len > bytes.size()
        || len > static_cast<size_t>(client.buffer->nsize)) {
      ADD_FAILURE() << "bad frame length " << len << " at " << pos;
      break;
    }
    memcpy(client.buffer->data, bytes.data() + pos, len);
    client.buffer->ndata = static_cast<int>(len);
    pos += len;

    enum packet_type type = PACKET_LAST;
    bool result = false;
    void *p = get_packet_from_connection(&client, &type, &result);

    EXPECT_TRUE(result) << "frame at " << pos - len;
    EXPECT_NE(p, nullptr) << "frame of type " << type;
    EXPECT_EQ(client.buffer->ndata, 0) << "frame of type " << type;
    out.push_back(
        {type, std::unique_ptr<void, PacketFree>(p, PacketFree{type})});
  }
  // Fails after a bad frame, or when a single stray byte is left at the end.
  EXPECT_EQ(pos, bytes.size());
  free_socket_packet_buffer(client.buffer);
  free_socket_packet_buffer(client.send_buffer);
  return out;
}

std::vector<int> types_of(const std::vector<Decoded> &packets)
{
  std::vector<int> t;

  for (const Decoded &d : packets) {
    t.push_back(d.type);
  }
  return t;
}

std::vector<int> expected_ruleset_types()
{
  std::vector<int> t = {PACKET_RULESET_CONTROL, PACKET_RULESET_GAME};

  t.insert(t.end(), game.num_tech_types, PACKET_RULESET_TECH);
  // Titles follow their own government: one with two titles adds three packets before the next
  // government.
  for (int g = 0; g < game.government_count; g++) {
    t.push_back(PACKET_RULESET_GOVERNMENT);
    t.insert(t.end(), governments[g].num_ruler_titles,
             PACKET_RULESET_GOVERNMENT_RULER_TITLE);
  }
  t.insert(t.end(), game.num_unit_types, PACKET_RULESET_UNIT);
  t.push_back(PACKET_RULESET_TERRAIN_CONTROL);
  t.insert(t.end(), T_COUNT, PACKET_RULESET_TERRAIN);
  t.insert(t.end(), game.num_impr_types, PACKET_RULESET_BUILDING);
  t.insert(t.end(), game.nation_count, PACKET_RULESET_NATION);
  t.insert(t.end(), game.styles_count, PACKET_RULESET_CITY);
  return t;
}
