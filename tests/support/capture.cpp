/* Capture connections (capture.h). */
#include "capture.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capstr.h"
#include "connecthand.h"
#include "connection.h"
#include "game.h"
#include "netintf.h"
#include "player.h"
#include "sernet.h"
#include "support.h"

namespace {

/* Room for a whole small map's worth of packets between two takes. */
constexpr int CAPTURE_SOCKET_BUFFER = 1 << 20;

// What the server writes stays in the socket pair until the test calls take(), so both ends ask
// for large buffers in both directions. This is a request only: the results of setsockopt are not
// checked and the kernel may cap the size.
void widen_socket_buffers(int fd)
{
  int size = CAPTURE_SOCKET_BUFFER;

  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

} // namespace

// On failure the constructor records a test failure and returns early with server_side_ null, fd_
// at -1 and no decoder. take() and the destructor check for that state.
CaptureConn::CaptureConn(const std::string &username, struct player *pplayer,
                         bool observer, const char *capability)
{
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    if (!connections[i].used) {
      server_side_ = &connections[i];
      break;
    }
  }
  if (!server_side_) {
    ADD_FAILURE() << "no free connection slot";
    return;
  }

  int fds[2];

  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    ADD_FAILURE() << "socketpair failed";
    // The slot was chosen but never initialised, so it is given up here and the destructor will
    // not try to close it.
    server_side_ = nullptr;
    return;
  }
  my_nonblock(fds[0]);
  my_nonblock(fds[1]);
  widen_socket_buffers(fds[0]);
  widen_socket_buffers(fds[1]);
  // The server's slot gets fds[0]; fds[1] belongs to this object and is closed in the destructor.
  fd_ = fds[1];

  struct connection *pconn = server_side_;
  const char *caps = capability ? capability : our_capability;

  /* As the accept path leaves a slot, then logged in. */
  init_connection_slot(pconn, fds[0]);
  pconn->established = true;
  pconn->observer = observer;
  pconn->access_level = ALLOW_INFO;
  pconn->server.status = AS_ESTABLISHED;
  // Ids follow the slot index plus one, so slot 0 gets id 1 and no live connection made here has
  // id 0.
  pconn->id = static_cast<int>(pconn - connections) + 1;
  sz_strlcpy(pconn->username, username.c_str());
  sz_strlcpy(pconn->addr, "127.0.0.1");
  sz_strlcpy(pconn->capability, caps);
  conn_list_insert_back(&game.all_connections, pconn);
  conn_list_insert_back(&game.est_connections, pconn);
  // With a player given, attaching takes precedence and the observer flag adds no list entry here.
  // With neither, the connection is in the all and established lists only.
  if (pplayer) {
    attach_connection_to_player(pconn, pplayer);
  } else if (observer) {
    conn_list_insert_back(&game.game_connections, pconn);
  }

  FakeConnOptions decoder;

  // The decoder needs no socket because take() reads fd_ straight into its input buffer. It gets
  // the same capability string as the server's slot, so both ends agree on the packet variants.
  decoder.transport = FakeTransport::buffered;
  decoder.capability = caps;
  client_side_ = std::make_unique<FakeConn>(decoder);
}

CaptureConn::~CaptureConn()
{
  if (server_side_) {
    close_connection(server_side_);
  }
  client_side_.reset();
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::vector<CapturedPacket> CaptureConn::take()
{
  std::vector<CapturedPacket> out;

  // Cleared before the early return, so last_sizes() matches the returned list even when the
  // connection is gone.
  sizes_.clear();
  if (!server_side_ || !server_side_->used) {
    return out;
  }

  /* The far end decodes as a client. */
  const bool was_server = is_server;

  is_server = false;
  while (true) {
    // One flush may move only as much as the socket holds. Each read makes room for the next
    // flush, and the outer loop ends when a read brings nothing more.
    if (server_side_->send_buffer && server_side_->send_buffer->ndata > 0) {
      flush_connection_send_buffer_all(server_side_);
    }
    if (read_socket_data(fd_, client_side_->pc->buffer) <= 0) {
      break;
    }
    while (true) {
      const struct socket_packet_buffer *in = client_side_->pc->buffer;
      // The length is the first two bytes, high byte first: 0x01 0x2C gives 300. It must be read
      // before decoding, which takes the frame out of the buffer.
      const int frame = in->ndata >= 2 ? (in->data[0] << 8) | in->data[1] : 0;
      enum packet_type type;
      bool result = false;
      void *packet =
          get_packet_from_connection(client_side_->pc, &type, &result);

      // An incomplete frame stays in the buffer, and the outer loop goes on to read the rest of
      // it.
      if (!result) {
        break;
      }
      // Grows in step with out, so entry i of last_sizes() is the frame length of packet i.
      sizes_.push_back(frame);
      /* Records without a body (hints, empty requests) come as none. */
      out.push_back(
          {type, packet ? std::shared_ptr<void>(
                     packet, [type](void *p) { free_packet(type, p); })
                        : nullptr});
    }
  }
  is_server = was_server;
  return out;
}

std::vector<struct packet_tile_info>
tiles_of(const std::vector<CapturedPacket> &packets)
{
  return records_of<struct packet_tile_info>(packets, PACKET_TILE_INFO);
}

std::vector<CapturedNotice>
notices_of(const std::vector<CapturedPacket> &packets)
{
  std::vector<CapturedNotice> out;

  for (const auto &msg :
       records_of<struct packet_generic_message>(packets, PACKET_CHAT_MSG)) {
    out.push_back({msg.message, msg.x, msg.y, msg.event});
  }
  return out;
}

std::vector<int> types_of(const std::vector<CapturedPacket> &packets)
{
  std::vector<int> out;

  for (const CapturedPacket &p : packets) {
    out.push_back(p.type);
  }
  return out;
}
