/* Fixture of the server core tests: the model fixture plus connections in
 * the server's own slots, each a capture connection whose far end the
 * test reads as the client would. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "fixture.h"
#include "packets.h"

struct connection;
struct player;

/* A chat or notification as a client receives it. */
using ChatSeen = CapturedNotice;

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

private:
  CaptureConn &capture_of(struct connection *pconn);

  std::vector<std::unique_ptr<CaptureConn>> captures_;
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
