/* A server end for client tests. */
#include "fake_server.h"

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "capstr.h"
#include "clinet.h"
#include "netintf.h"
#include "packhand.h"
#include "support.h"
#include "zyrclient.h"

// Joins the client's global connection to a server end through a socket pair and moves bytes both
// ways in a single thread. Packets encoded on conn() wait in its send buffer until deliver()
// appends them to held_, writes them out and runs the client's input code; received() goes the
// other way, flushing the client and decoding what arrived. As aconnection is shared by the whole
// process, only one of these can be in use at a time.
FakeServer::FakeServer() : server_{}
{
  int fds[2];

  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    abort();
  }
  // Both ends run in one thread, so a write to a full socket has to return instead of waiting for
  // a reader that could never run.
  my_nonblock(fds[0]);
  my_nonblock(fds[1]);

  server_.sock = fds[1];
  server_.used = true;
  server_.buffer = new_socket_packet_buffer();
  server_.send_buffer = new_socket_packet_buffer();
  sz_strlcpy(server_.capability, our_capability);
  sz_strlcpy(server_.username, "fake server");
  /* Everything the server end sends is held until deliver(). */
  connection_do_buffer(&server_);

  aconnection.sock = fds[0];
  aconnection.used = true;
  aconnection.established = false;
  aconnection.buffer = new_socket_packet_buffer();
  aconnection.send_buffer = new_socket_packet_buffer();
  aconnection.first_packet = true;
  aconnection.delayed_disconnect = false;
  packhand_reset_bad_log();
  aconnection.client.last_request_id_used = 0;
  aconnection.client.last_processed_request_id_seen = 0;
  aconnection.client.request_id_of_currently_handled_packet = 0;
  aconnection.incoming_packet_notify = notify_about_incoming_packet;
  aconnection.outgoing_packet_notify = notify_about_outgoing_packet;
  sz_strlcpy(aconnection.capability, our_capability);
}

FakeServer::~FakeServer()
{
  close();
  free_socket_packet_buffer(server_.buffer);
  free_socket_packet_buffer(server_.send_buffer);
  server_.buffer = nullptr;
  server_.send_buffer = nullptr;
}

void FakeServer::send_raw(const std::vector<unsigned char> &bytes)
{
  // Raw bytes enter held_ at once, encoded packets only at deliver(). Bytes given here therefore
  // go out ahead of packets queued earlier, unless a deliver() comes between.
  held_.insert(held_.end(), bytes.begin(), bytes.end());
}

void FakeServer::deliver()
{
  struct socket_packet_buffer *sb = server_.send_buffer;

  held_.insert(held_.end(), sb->data, sb->data + sb->ndata);
  sb->ndata = 0;

  size_t done = 0;

  // Writing and reading alternate so that the client empties the socket as it fills. 20000 held
  // bytes go as 8192, 8192 and 3616 if each write is taken whole; a refused write leaves done
  // alone and is tried again after the client has read. The loop ends when all is written and
  // nothing is left to read, or when the client drops the connection.
  while (aconnection.used) {
    if (done < held_.size()) {
      ssize_t n = write(server_.sock, held_.data() + done,
                        std::min<size_t>(held_.size() - done, 8192));

      if (n > 0) {
        done += static_cast<size_t>(n);
      }
    }

    struct pollfd p = {aconnection.sock, POLLIN, 0};

    if (poll(&p, 1, 0) > 0) {
      input_from_server(aconnection.sock);
    } else if (done >= held_.size()) {
      break;
    }
  }
  held_.clear();
}

std::vector<FakeServer::Received> FakeServer::received()
{
  std::vector<Received> got;

  if (aconnection.used) {
    flush_connection_send_buffer_all(&aconnection);
  }
  for (;;) {
    struct pollfd p = {server_.sock, POLLIN, 0};
    const bool more = server_.sock >= 0 && poll(&p, 1, 0) > 0
                      && read_socket_data(server_.sock, server_.buffer) > 0;

    // Runs even when nothing new was read, so packets already in the buffer are still decoded
    // after close().
    take_packets(&got);
    if (!more) {
      break;
    }
  }
  return got;
}

void FakeServer::take_packets(std::vector<Received> *got)
{
  for (;;) {
    enum packet_type type;
    bool result = false;
    void *packet = get_packet_from_connection(&server_, &type, &result);

    if (!result) {
      break;
    }
    if (packet) {
      // The deleter keeps the type because free_packet() needs it and a void pointer no longer
      // tells it.
      got->push_back({type, std::shared_ptr<void>(packet, [type](void *p) {
                        free_packet(type, p);
                      })});
    }
  }
}

void FakeServer::close()
{
  if (server_.sock >= 0) {
    ::close(server_.sock);
    server_.sock = -1;
  }
  if (aconnection.used) {
    /* The client notices at its next read. */
    struct pollfd p = {aconnection.sock, POLLIN, 0};

    if (poll(&p, 1, 100) > 0) {
      input_from_server(aconnection.sock);
    }
  }
}
