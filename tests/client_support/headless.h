/*
 * The headless client: the whole client core on the recording GUI,
 * driven by a test instead of a main loop.  It connects to a server,
 * answers the password question, reads and dispatches what the server
 * sends, and can choose a nation and end turns as a player would.
 *
 * The core's state is global, so there is one headless client per
 * process at a time.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packets.h"

namespace headless {

/* Starts the client core once (the start-up steps of the program that
 * come before the GUI's main loop, without the command line and the
 * tileset), and sets it to pre-game.  Safe to call again. */
void boot();

/* Closes a connection left open, and returns the core to pre-game. */
void reset();

/* Connects and sends the login request; the password (when not empty)
 * answers the server's password question.  False with the error in
 * *error when no connection could be made. */
bool connect(int port, const std::string &user, const std::string &password,
             std::string *error = nullptr);

/* Reads and dispatches what arrives within timeout_ms (at least one poll
 * of the socket).  False once the connection is closed. */
bool pump(int timeout_ms);

/* Pumps until the test holds or the time is up. */
bool wait_until(const std::function<bool()> &test, int timeout_ms);

/* Sends the nation choice. */
void choose_nation(int nation, const std::string &leader, bool is_male,
                   int city_style);

/* A chat line (or command) to the server. */
void chat(const std::string &text);

/* Every packet the client received since connect (or the last clear), as
 * the server sent it: the frames are copied as they arrive and decoded
 * again here, apart from the client's own copy. */
struct Packet {
  enum packet_type type;
  std::shared_ptr<void> data;
  template <typename T> const T &as() const
  {
    return *static_cast<const T *>(data.get());
  }
};
std::vector<Packet> received();
void clear_received();

} // namespace headless
