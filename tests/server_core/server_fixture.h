/* Fixture of the server core tests: the model fixture plus connections in
 * the server's own slots, each a socket pair whose far end the test reads
 * as the client would. */
#ifndef ZYR_TESTS_SERVER_CORE_FIXTURE_H
#define ZYR_TESTS_SERVER_CORE_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "packets.h"

struct connection;
struct player;

/* A chat or notification as a client receives it. */
struct ChatSeen {
  std::string text;
  int x, y, event;
};

class ServerCoreTest : public ZyrGameTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* A connection in the next free slot, logged in under the name, and
   * attached to the player when one is given. */
  struct connection *add_conn(const std::string &username,
                              struct player *pplayer, bool observer = false);

  /* Every packet type the client end of the connection has received since
   * the last call, and the chat texts among them. */
  std::vector<int> types_received(struct connection *pconn);
  std::vector<ChatSeen> chats_received(struct connection *pconn);
  std::vector<std::string> texts_received(struct connection *pconn);
  /* Every packet received since the last call, decoded: fn sees each
   * record before it is freed. */
  void for_each_received(
      struct connection *pconn,
      const std::function<void(enum packet_type, const void *)> &fn);

private:
  struct Peer {
    struct connection *server_side;
    int fd;
    struct connection *client_side; /* decoding state of the far end */
  };
  Peer &peer_of(struct connection *pconn);
  /* Reads and decodes what has arrived; packets are appended. */
  void drain(Peer &peer, std::vector<int> *types,
             std::vector<ChatSeen> *chats,
             const std::function<void(enum packet_type, const void *)> &fn =
                 nullptr);

  std::vector<Peer> peers_;
};

/* Captures what the server writes to standard output while alive. */
class StdoutCapture {
public:
  StdoutCapture();
  ~StdoutCapture();
  /* Everything written so far. */
  std::string text();

private:
  int saved_fd_;
  std::string path_;
};

#endif
