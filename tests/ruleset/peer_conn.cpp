/*
 * Puts a connection on one end of a local socket pair, so that packet code can run against it
 * without a network, and turns the bytes read at the other end back into packets. What is sent
 * shows up twice: record_sent() logs type and size through the shared table `logs`, while drain()
 * collects the raw bytes. decode_all() passes those bytes, frame by frame, through a second
 * connection without a socket. types_of() reduces the result to a list that can be compared with
 * expected_ruleset_types(), which reads the game tables and so needs them still loaded.
 */
#include "peer_conn.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "capstr.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "terrain.h"
#include "support.h"

namespace {

/* The sent-packet log of each live PeerConn, found by its connection. */
std::vector<std::pair<struct connection *, std::vector<Sent> *>> logs;
int next_id = 1;

}  // namespace

PeerConn::PeerConn()
{
  int fds[2];

  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  /* The server never blocks on a socket; neither does the test's end. */
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  peer_ = fds[1];

  pc = new connection{};
  pc->used = true;
  pc->established = true;
  pc->sock = fds[0];
  pc->id = next_id++;
  pc->buffer = new_socket_packet_buffer();
  pc->send_buffer = new_socket_packet_buffer();
  pc->self = new conn_list{};
  conn_list_init(pc->self);
  conn_list_insert(pc->self, pc);
  sz_strlcpy(pc->username, "tester");
  sz_strlcpy(pc->addr, "test");
  sz_strlcpy(pc->capability, CAPABILITY);
  // The hook is a static function that receives only the connection, so the entry in `logs` leads
  // it back to this object's `sent`. The stored pointer stays valid because the class cannot be
  // copied.
  pc->outgoing_packet_notify = record_sent;
  logs.emplace_back(pc, &sent);
}

PeerConn::~PeerConn()
{
  // The entry goes before the connection is deleted; a later connection at the same address would
  // otherwise match it and write to a dead vector.
  for (size_t i = 0; i < logs.size(); i++) {
    if (logs[i].first == pc) {
      logs.erase(logs.begin() + static_cast<long>(i));
      break;
    }
  }
  conn_list_unlink_all(pc->self);
  delete pc->self;
  close(pc->sock);
  close(peer_);
  free_socket_packet_buffer(pc->buffer);
  free_socket_packet_buffer(pc->send_buffer);
  delete pc;
}

void PeerConn::record_sent(struct connection *c, int type, int size, int)
{
  for (auto &entry : logs) {
    if (entry.first == c) {
      entry.second->push_back({type, size});
    }
  }
}

Bytes PeerConn::drain()
{
  unsigned char buf[65536];

  for (;;) {
    // The peer end is non-blocking, so an empty socket gives -1 instead of waiting. Whatever is
    // still buffered is then flushed into the space just freed, and reading goes on until both are
    // empty.
    ssize_t n = read(peer_, buf, sizeof(buf));

    if (n > 0) {
      received_.insert(received_.end(), buf, buf + n);
      continue;
    }
    if (pc->send_buffer->ndata == 0) {
      break;
    }
    flush_connection_send_buffer_all(pc);
  }
  Bytes out;
  out.swap(received_);
  return out;
}

std::vector<Decoded> decode_all(const Bytes &bytes)
{
  std::vector<Decoded> out;
  struct connection client {};
  size_t pos = 0;

  client.used = true;
  client.established = true;
  client.sock = -1;
  client.buffer = new_socket_packet_buffer();
  client.send_buffer = new_socket_packet_buffer();
  sz_strlcpy(client.capability, CAPABILITY);

  while (pos + 2 <= bytes.size()) {
    // The length is big-endian and counts its own two bytes: 0x01 0x04 is a frame of 260 bytes.
    size_t len = (static_cast<size_t>(bytes[pos]) << 8) | bytes[pos + 1];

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
    out.push_back({type, std::unique_ptr<void, PacketFree>(p, PacketFree{type})});
  }
  // A single byte left at the end stops the loop without a failure there and is caught here.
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
  // Titles follow their own government: title counts of 1, 1 and 3 give eight packets here.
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
