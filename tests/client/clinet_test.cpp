/* The server connection over a real loopback socket: the login request,
 * the errors of connecting, and the close. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "capstr.h"
#include "client_fixture.h"
#include "clinet.h"
#include "headless.h"
#include "zyrclient.h"

namespace {

/* A listening socket on a free loopback port. */
struct Listener {
  Listener()
  {
    fd = socket(AF_INET, SOCK_STREAM, 0);

    // The port stays 0 in the zeroed address, which asks the system for a free one; getsockname
    // then reads back the port that bind received.
    struct sockaddr_in addr = {};

    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
    // From here on the system completes connections by itself, so the client can connect in the
    // same thread before first_packet calls accept.
    listen(fd, 1);

    socklen_t len = sizeof(addr);

    getsockname(fd, reinterpret_cast<struct sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~Listener()
  {
    if (peer >= 0) {
      close(peer);
    }
    close(fd);
  }

  /* The first packet the client sent, decoded. */
  void *first_packet(enum packet_type *type)
  {
    // Blocks until a client has connected, so the test must connect first.
    peer = accept(fd, nullptr, nullptr);

    // A temporary connection that serves only to decode. It gets the client's own capability
    // string, so that both ends agree on the packet format.
    struct connection pc = {};

    pc.used = true;
    pc.sock = peer;
    pc.buffer = new_socket_packet_buffer();
    sz_strlcpy(pc.capability, our_capability);

    void *packet = nullptr;
    bool result = false;

    // Up to 100 waits of 100 ms, about ten seconds in all. A packet may arrive in pieces, and
    // result stays false until it is whole.
    for (int i = 0; i < 100 && !result; i++) {
      struct pollfd p = {peer, POLLIN, 0};

      if (poll(&p, 1, 100) > 0 && read_socket_data(peer, pc.buffer) > 0) {
        packet = get_packet_from_connection(&pc, type, &result);
      }
    }
    free_socket_packet_buffer(pc.buffer);
    // Null if no whole packet came in time; otherwise the caller frees it with free_packet.
    return packet;
  }

  int fd = -1;
  int peer = -1;
  int port = 0;
};

class Clinet : public ::testing::Test {
protected:
  void SetUp() override
  {
    recgui::reset();
    headless::reset();
  }
  void TearDown() override { headless::reset(); }
};

TEST_F(Clinet, LoginRequestCarriesTheCutShortNameAndTheWholeUserName)
{
  Listener server;
  char errbuf[256] = "";

  ASSERT_EQ(connect_to_server("Quillamire_Valdorensk", "127.0.0.1",
                              server.port, errbuf, sizeof(errbuf)),
            0)
      << errbuf;
  // The connection is open but the login has not been answered, so it is used but not yet
  // established.
  EXPECT_TRUE(aconnection.used);
  EXPECT_FALSE(aconnection.established);
  EXPECT_EQ(recgui::count("add_net_input(1)"), 1);

  enum packet_type type = PACKET_LAST;
  void *packet = server.first_packet(&type);

  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(type, PACKET_LOGIN_REQUEST);

  const auto *req = static_cast<struct packet_login_request *>(packet);

  // The short name keeps 9 of the 21 characters, while username carries them all.
  EXPECT_STREQ(req->short_name, "Quillamir");
  EXPECT_STREQ(req->username, "Quillamire_Valdorensk");
  EXPECT_EQ(req->major_version, 1);
  EXPECT_EQ(req->minor_version, 14);
  EXPECT_EQ(req->patch_version, 99);
  EXPECT_STREQ(req->version_label, "-devel");
  EXPECT_STREQ(req->capability, our_capability);
  free_packet(type, packet);

  /* A second connection while this one is open. */
  EXPECT_EQ(try_to_connect("Other", errbuf, sizeof(errbuf)), -1);
  EXPECT_STREQ(errbuf, "Connection in progress.");

  /* The server goes away: back to pre-game with the message. */
  close(server.peer);
  // Tells the destructor that the peer is closed already, so that it does not close the same
  // descriptor number twice.
  server.peer = -1;
  // The client notices the close only when its input is handled, hence the wait of up to 5
  // seconds.
  ASSERT_TRUE(headless::wait_until([] { return !aconnection.used; }, 5000));
  EXPECT_EQ(recgui::count("real_append_output_window(Lost connection to "
                          "server!)"),
            1);
  EXPECT_EQ(recgui::count("remove_net_input"), 1);
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  EXPECT_EQ(aconnection.sock, -1);
}

TEST_F(Clinet, RefusedConnectionSaysWhy)
{
  int port;
  {
    // The listener closes at the end of this block, which leaves a port number that nobody listens
    // on.
    Listener gone;

    port = gone.port;
  }
  char errbuf[256] = "";

  EXPECT_EQ(
      connect_to_server("Nobody", "127.0.0.1", port, errbuf, sizeof(errbuf)),
      -1);
  EXPECT_STREQ(errbuf, "Connection refused");
  EXPECT_FALSE(aconnection.used);
  EXPECT_EQ(aconnection.sock, -1);
}

TEST_F(Clinet, DisconnectSaysSo)
{
  Listener server;
  char errbuf[256] = "";

  ASSERT_EQ(connect_to_server("Leaver", "127.0.0.1", server.port, errbuf,
                              sizeof(errbuf)),
            0);
  disconnect_from_server();
  EXPECT_FALSE(aconnection.used);
  EXPECT_EQ(recgui::count("real_append_output_window(Disconnecting from "
                          "server.)"),
            1);
  // Leaving by our own choice must not be reported as a lost server as well.
  EXPECT_EQ(recgui::count("real_append_output_window(Lost connection"), 0);
}

} // namespace
