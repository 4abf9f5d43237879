/* Fixture of the operator command tests: the server core fixture (model,
 * connections in the server's slots with a client end to read) plus the
 * interpreter's own state back at its start values, and helpers that run
 * a line as the console or as a connection. */
#pragma once

#include <string>
#include <vector>

#include "server_fixture.h"

struct connection;

using texts = std::vector<std::string>;

class CommandsTest : public ServerCoreTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* Runs one line as the console and returns what it wrote there. */
  std::string console(const std::string &line);
  /* Runs one line as the connection. */
  void as(struct connection *pconn, const std::string &line);
  /* Runs the line as the connection and returns what that connection
   * received (everything received before is dropped first). */
  texts reply(struct connection *pconn, const std::string &line);

  /* Everything the connection has received so far (all of it, also what
   * did not fit the socket at once). */
  texts received(struct connection *pconn);

  /* Frees the fixture's map, so that the game is as before a map exists
   * (sizes back at their defaults). */
  void drop_map();

  /* A connection at the level, attached to the player when one is
   * given. */
  struct connection *conn_at(const std::string &name, enum cmdlevel_id level,
                             struct player *pplayer = nullptr);
};

/* Lines of text. */
std::vector<std::string> split_lines(const std::string &text);
bool contains(const texts &lines, const std::string &line);
