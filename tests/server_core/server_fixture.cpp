/*
 * Gives server tests connections whose traffic can be read back, and a view of standard output.
 * The connections live in captures_, and the read methods find the right capture by its connection
 * pointer and take what has arrived. StdoutCapture points descriptor 1 at a temporary file and
 * puts the old target back when it is destroyed.
 */
#include "server_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "connection.h"
#include "game.h"
#include "player.h"
#include "sernet.h"
#include "srv_main.h"
#include "support.h"

void ServerCoreTest::SetUp()
{
  ZyrGameTest::SetUp();
  init_connections();
  server_state = PRE_GAME_STATE;
  force_end_of_sniff = false;
  close_socket_set_callback(close_socket_callback);
}

void ServerCoreTest::TearDown()
{
  // The captures go first, while the players they are attached to still exist.
  captures_.clear();
  server_state = PRE_GAME_STATE;
  ZyrGameTest::TearDown();
}

struct connection *ServerCoreTest::add_conn(const std::string &username,
                                            struct player *pplayer,
                                            bool observer)
{
  captures_.push_back(
      std::make_unique<CaptureConn>(username, pplayer, observer));
  return captures_.back()->conn();
}

CaptureConn &ServerCoreTest::capture_of(struct connection *pconn)
{
  for (auto &capture : captures_) {
    if (capture->conn() == pconn) {
      return *capture;
    }
  }
  ADD_FAILURE() << "not a test connection";
  return *captures_.front();
}

// This takes chats along with the other packets, so a later texts_received does not see them
// again.
std::vector<int> ServerCoreTest::types_received(struct connection *pconn)
{
  return types_of(capture_of(pconn).take());
}

std::vector<ChatSeen> ServerCoreTest::chats_received(struct connection *pconn)
{
  return notices_of(capture_of(pconn).take());
}

std::vector<std::string>
ServerCoreTest::texts_received(struct connection *pconn)
{
  std::vector<std::string> texts;

  for (const ChatSeen &c : chats_received(pconn)) {
    texts.push_back(c.text);
  }
  return texts;
}

StdoutCapture::StdoutCapture()
{
  char tmpl[] = "/tmp/zyr-stdout-XXXXXX";
  int fd = mkstemp(tmpl);

  path_ = tmpl;
  // Text still buffered belongs to the old target and must leave before descriptor 1 changes.
  fflush(stdout);
  saved_fd_ = dup(1);
  dup2(fd, 1);
  // Descriptor 1 keeps the file open from here on.
  close(fd);
}

StdoutCapture::~StdoutCapture()
{
  // Flushing before the switch back keeps captured text out of the real output.
  fflush(stdout);
  dup2(saved_fd_, 1);
  close(saved_fd_);
  unlink(path_.c_str());
}

std::string StdoutCapture::text()
{
  fflush(stdout);

  std::ifstream in(path_, std::ios::binary);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}
