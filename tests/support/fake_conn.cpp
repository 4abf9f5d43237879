/* The fake connection of the tests (fake_conn.h). */
#include "fake_conn.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "connection.h"
#include "game.h" /* is_server */
#include "netintf.h"
#include "support.h"

namespace {

/* The live fake connections, found by their connection record. */
std::map<struct connection *, FakeConn *> live;
/* Far above the ids the tests give connections themselves. */
int next_id = 1000;

// Null for a connection that no live FakeConn owns. The callbacks rely on this, since they can be
// handed other connections too.
FakeConn *fake_of(struct connection *pc)
{
  auto it = live.find(pc);
  return it == live.end() ? nullptr : it->second;
}

// Only counts the close and marks the record unused. The socket, buffers and record stay until the
// FakeConn destructor releases them, so a test can still inspect them.
void count_close(struct connection *pc)
{
  if (FakeConn *fake = fake_of(pc)) {
    fake->closes++;
  }
  pc->used = false;
}

void record_sent(struct connection *pc, int type, int size, int)
{
  if (FakeConn *fake = fake_of(pc)) {
    fake->sent.push_back({type, size});
  }
}

} // namespace

// The callback is global and stays installed after the fake that asked for it is gone; it looks up
// the owner on each call.
void fake_conn_count_closes()
{
  close_socket_set_callback(count_close);
}

FakeConn::FakeConn(const FakeConnOptions &options)
    : pc(new connection{}), options_(options)
{
  if (options_.server_side) {
    is_server = *options_.server_side;
  }
  if (options_.transport == FakeTransport::socket_pair) {
    int sv[2];

    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
      ADD_FAILURE() << "socketpair: " << strerror(errno);
      // With both ends at -1 the destructor closes neither.
      sv[0] = sv[1] = -1;
    } else {
      /* The programs never block on a socket; neither does the test's end. */
      my_nonblock(sv[0]);
      my_nonblock(sv[1]);
    }
    pc->sock = sv[0];
    peer = sv[1];
  } else {
    pc->sock = -1;
  }
  pc->used = true;
  pc->established = options_.established;
  pc->first_packet = !options_.established;
  // Automatic ids count up from 1000, then 1001 and so on. An id given in the options does not
  // advance the counter.
  pc->id = options_.id != 0 ? options_.id : next_id++;
  pc->buffer = new_socket_packet_buffer();
  pc->send_buffer = new_socket_packet_buffer();
  if (options_.transport == FakeTransport::buffered) {
    /* Frames stay queued: nothing reaches the (absent) socket. */
    pc->send_buffer->do_buffer_sends = 1;
  }
  pc->ping_time = -1.0;
  // A list holding just this connection, for code that sends to a connection list instead of a
  // single connection.
  pc->self = new conn_list{};
  conn_list_init(pc->self);
  conn_list_insert(pc->self, pc);
  sz_strlcpy(pc->username, "tester");
  sz_strlcpy(pc->addr, "127.0.0.1");
  sz_strlcpy(pc->capability, options_.capability);
  pc->outgoing_packet_notify = record_sent;
  live[pc] = this;
  if (options_.count_closes) {
    fake_conn_count_closes();
  }
}

// The record leaves the live map first, so callbacks no longer find it, and is deleted last,
// because the list, buffers and socket are reached through it.
FakeConn::~FakeConn()
{
  live.erase(pc);
  conn_list_unlink_all(pc->self);
  delete pc->self;
  free_socket_packet_buffer(pc->buffer);
  free_socket_packet_buffer(pc->send_buffer);
  if (pc->sock >= 0) {
    close(pc->sock);
  }
  if (peer >= 0) {
    close(peer);
  }
  delete pc;
  // Restores true whatever the value was before construction, and only if the options had set it.
  if (options_.server_side) {
    is_server = true;
  }
}

Bytes FakeConn::take()
{
  if (options_.transport == FakeTransport::buffered) {
    // The bytes are copied out before the count is reset, so the next call returns only newer
    // output.
    Bytes out(pc->send_buffer->data,
              pc->send_buffer->data + pc->send_buffer->ndata);
    pc->send_buffer->ndata = 0;
    return out;
  }

  Bytes out;
  unsigned char buf[65536];

  for (;;) {
    ssize_t n = read(peer, buf, sizeof(buf));

    if (n > 0) {
      out.insert(out.end(), buf, buf + n);
      continue;
    }
    // The peer has run dry here. If output still waits in the send buffer it is flushed into the
    // room just made and read in the next round; the loop ends once both are empty.
    if (pc->send_buffer->ndata == 0) {
      break;
    }
    flush_connection_send_buffer_all(pc);
  }
  return out;
}

// Leaves the send buffer alone, so a test can tell what reached the socket from what is still
// queued.
Bytes FakeConn::drain_peer()
{
  Bytes out;
  unsigned char buf[65536];

  for (;;) {
    ssize_t n = recv(peer, buf, sizeof(buf), 0);
    if (n <= 0) {
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

void FakeConn::peer_send(const Bytes &bytes)
{
  // The whole message must go out in one call; a partial write on the non-blocking socket fails
  // the test.
  ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0),
            static_cast<ssize_t>(bytes.size()));
  int got = 0;
  // A stream may hand over the bytes in pieces, so reading repeats until all have arrived. They
  // then sit undecoded in the input buffer.
  while (got < static_cast<int>(bytes.size())) {
    int n = read_socket_data(pc->sock, pc->buffer);
    ASSERT_GT(n, 0);
    got += n;
  }
}

// Works in two stages: 4096-byte blocks until the socket refuses one, then single bytes for as
// long as poll still reports it writable.
void FakeConn::fill_socket()
{
  int small = 4096;
  setsockopt(pc->sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  Bytes junk(4096, 0xEE);
  for (;;) {
    ssize_t n = send(pc->sock, junk.data(), junk.size(), MSG_NOSIGNAL);
    if (n < 0) {
      // A full non-blocking socket answers with one of these two; another error means the socket
      // is broken, not full.
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
  // The zero timeout in the poll below asks for the state at once without waiting.
  struct pollfd pfd = {pc->sock, POLLOUT, 0};
  /* As long as poll reports room, push single bytes. */
  while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLOUT)) {
    if (send(pc->sock, junk.data(), 1, MSG_NOSIGNAL) < 0) {
      break;
    }
  }
}

// Appends after the bytes already waiting and does not grow the buffer, so the total must fit into
// nsize.
void FakeConn::feed(const Bytes &bytes)
{
  ASSERT_LE(pc->buffer->ndata + bytes.size(),
            static_cast<size_t>(pc->buffer->nsize));
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!bytes.empty()) {
    memcpy(pc->buffer->data + pc->buffer->ndata, bytes.data(), bytes.size());
  }
  pc->buffer->ndata += static_cast<int>(bytes.size());
}

// Takes out at most one packet. Further frames stay buffered, and a call with empty bytes fetches
// the next. If feed() fails its assertion, only feed() returns early; decoding still runs on what
// was there.
void *FakeConn::receive(const Bytes &bytes, enum packet_type *type,
                        bool *result)
{
  feed(bytes);
  return get_packet_from_connection(pc, type, result);
}
