#include "protocol_test_util.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log.h"
#include "netintf.h"
#include "support.h"

namespace {
std::map<struct connection *, TestConn *> test_conns;

void test_close_callback(struct connection *pc)
{
  auto it = test_conns.find(pc);
  if (it != test_conns.end()) {
    it->second->closes++;
  }
  pc->used = false;
}
}  // namespace

void install_test_close_callback()
{
  close_socket_set_callback(test_close_callback);
}

TestConn::TestConn() : pc(new connection{}), peer(-1), closes(0)
{
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    ADD_FAILURE() << "socketpair: " << strerror(errno);
    sv[0] = sv[1] = -1;
  }
  pc->sock = sv[0];
  peer = sv[1];
  my_nonblock(sv[0]);
  my_nonblock(sv[1]);
  pc->used = true;
  pc->first_packet = true;
  pc->buffer = new_socket_packet_buffer();
  pc->send_buffer = new_socket_packet_buffer();
  pc->ping_time = -1.0;
  sz_strlcpy(pc->username, "tester");
  sz_strlcpy(pc->addr, "127.0.0.1");
  test_conns[pc] = this;
  install_test_close_callback();
}

TestConn::~TestConn()
{
  test_conns.erase(pc);
  free_socket_packet_buffer(pc->buffer);
  free_socket_packet_buffer(pc->send_buffer);
  if (pc->sock >= 0) {
    close(pc->sock);
  }
  if (peer >= 0) {
    close(peer);
  }
  delete pc;
}

std::vector<unsigned char> TestConn::drain_peer()
{
  std::vector<unsigned char> out;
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

void TestConn::peer_send(const std::vector<unsigned char> &bytes)
{
  ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0),
            static_cast<ssize_t>(bytes.size()));
  int got = 0;
  while (got < static_cast<int>(bytes.size())) {
    int n = read_socket_data(pc->sock, pc->buffer);
    ASSERT_GT(n, 0);
    got += n;
  }
}

void TestConn::feed(const std::vector<unsigned char> &bytes)
{
  ASSERT_LE(pc->buffer->ndata + bytes.size(),
            static_cast<size_t>(pc->buffer->nsize));
  memcpy(pc->buffer->data + pc->buffer->ndata, bytes.data(), bytes.size());
  pc->buffer->ndata += static_cast<int>(bytes.size());
}

void TestConn::fill_socket()
{
  int small = 4096;
  setsockopt(pc->sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  std::vector<unsigned char> junk(4096, 0xEE);
  for (;;) {
    ssize_t n = send(pc->sock, junk.data(), junk.size(), MSG_NOSIGNAL);
    if (n < 0) {
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
  struct pollfd pfd = {pc->sock, POLLOUT, 0};
  /* Drain-free: as long as poll reports room, push single bytes. */
  while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLOUT)) {
    if (send(pc->sock, junk.data(), 1, MSG_NOSIGNAL) < 0) {
      break;
    }
  }
}

std::vector<Frame> split_frames(const std::vector<unsigned char> &stream)
{
  std::vector<Frame> frames;
  size_t pos = 0;
  while (pos + 3 <= stream.size()) {
    size_t len = (stream[pos] << 8) | stream[pos + 1];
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
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof(b), i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  return s;
}
