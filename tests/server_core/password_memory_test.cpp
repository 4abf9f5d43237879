/* A password sent by a client leaves no copy in the server's memory once
 * its reply has been handled: neither in the record nor in the input
 * buffer that the frame went through. */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "capstr.h"
#include "connection.h"
#include "packets.h"
#include "server_fixture.h"
#include "srv_main.h"
#include "support.h"

namespace {

const char *const kPassword = "Zq7-unique-pass";

/* The bytes of an authentication reply as a client puts them on the
 * wire. */
std::vector<unsigned char> reply_frame(const char *password)
{
  int fds[2];
  std::vector<unsigned char> bytes;

  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    ADD_FAILURE() << "socketpair";
    return bytes;
  }

  struct connection client = {};

  client.used = true;
  client.sock = fds[1];
  client.send_buffer = new_socket_packet_buffer();
  sz_strlcpy(client.capability, our_capability);

  struct packet_authentication_reply reply = {};

  sz_strlcpy(reply.password, password);
  send_packet_authentication_reply(&client, &reply);
  free_socket_packet_buffer(client.send_buffer);
  close(fds[1]);

  unsigned char buf[MAX_LEN_PACKET];
  ssize_t n;

  while ((n = read(fds[0], buf, sizeof(buf))) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  close(fds[0]);
  return bytes;
}

bool buffer_holds(const struct socket_packet_buffer *buf, const char *text)
{
  return memmem(buf->data, static_cast<size_t>(buf->nsize), text, strlen(text))
         != nullptr;
}

class PasswordMemory : public ServerCoreTest {};

TEST_F(PasswordMemory, HandledReplyLeavesNoCopyInTheInputBuffer)
{
  struct Case {
    const char *what;
    bool established;
    enum auth_status status;
    const char *password;
  };
  /* None of them hashes: a reply during the wait after a wrong password,
   * a new password too short to take, a reply after the login. */
  const Case cases[] = {
      {"waiting after a wrong password", false, AS_FAILED, kPassword},
      {"new password refused", false, AS_REQUESTING_NEW_PASS, "Zq7"},
      {"after the login", true, AS_ESTABLISHED, kPassword},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    /* Each case in a slot of its own. */
    struct connection *pconn = add_conn(c.what, nullptr);

    ASSERT_NE(pconn, nullptr);
    pconn->established = c.established;
    pconn->server.status = c.status;
    pconn->server.authentication_stop = time(nullptr) + 600;

    const std::vector<unsigned char> frame = reply_frame(c.password);

    ASSERT_FALSE(frame.empty());
    struct socket_packet_buffer *in = pconn->buffer;

    memcpy(in->data, frame.data(), frame.size());
    in->ndata = static_cast<int>(frame.size());

    enum packet_type type;
    bool result = false;
    void *packet = get_packet_from_connection(pconn, &type, &result);

    ASSERT_TRUE(result);
    ASSERT_EQ(type, PACKET_AUTHENTICATION_REPLY);
    ASSERT_NE(packet, nullptr);
    EXPECT_TRUE(handle_packet_input(pconn, packet, type));
    ASSERT_TRUE(pconn->used);
    EXPECT_EQ(in->ndata, 0);
    EXPECT_FALSE(buffer_holds(in, c.password));
  }
}

} // namespace
