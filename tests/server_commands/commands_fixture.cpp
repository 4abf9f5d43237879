/*
 * Feeds command lines to the server's interpreter and collects the answers. Console output is
 * captured from stdout, while a connection's messages are read from its client end. A reply is
 * what arrives after older messages were drained, so leftovers don't mix with it. The commands
 * change global state, which SetUp resets after the base fixture has run.
 */
#include "commands_fixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "connection.h"
#include "console.h"
#include "game.h"
#include "gamelog.h"
#include "map.h"
#include "meta.h"
#include "settings.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"

void CommandsTest::SetUp()
{
  ServerCoreTest::SetUp();
  default_access_level = ALLOW_INFO;
  first_access_level = ALLOW_CTRL;
  std::fill_n(sset_is_fixed, SETTINGS_NUM, false);
  gamelog_level = 20;
  game.is_new_game = true;
  sz_strlcpy(srvarg.metaserver_info_line, default_meta_server_info_string());
  sz_strlcpy(srvarg.metaserver_addr, DEFAULT_META_SERVER_ADDR);
  srvarg.metaserver_port = DEFAULT_META_SERVER_PORT;
  {
    StdoutCapture quiet;

    con_set_style(false);
  }
}

void CommandsTest::TearDown()
{
  {
    // The style is global and a test may have left it switched on, so it goes back to plain
    // without showing any output.
    StdoutCapture quiet;

    con_set_style(false);
  }
  ServerCoreTest::TearDown();
}

std::string CommandsTest::console(const std::string &line)
{
  StdoutCapture out;
  // The interpreter takes a writable buffer, so it gets a copy and the caller's line stays
  // unchanged.
  std::string copy(line);

  handle_stdin_input(nullptr, copy.data());
  return out.text();
}

void CommandsTest::as(struct connection *pconn, const std::string &line)
{
  StdoutCapture quiet; /* the console echo of the line */
  std::string copy(line);

  handle_stdin_input(pconn, copy.data());
}

texts CommandsTest::received(struct connection *pconn)
{
  texts all;

  /* A long answer fills the socket pair; the rest waits in the server's
   * send buffer until the client end has read. */
  while (true) {
    for (std::string &t : texts_received(pconn)) {
      all.push_back(std::move(t));
    }
    // Reading comes first to make room in the socket, then the flush sends more. The loop ends
    // once nothing waits or the connection is closed.
    if (!pconn->used || !pconn->send_buffer
        || pconn->send_buffer->ndata == 0) {
      break;
    }
    flush_connection_send_buffer_all(pconn);
  }
  return all;
}

texts CommandsTest::reply(struct connection *pconn, const std::string &line)
{
  received(pconn);
  as(pconn, line);
  return received(pconn);
}

void CommandsTest::drop_map()
{
  map_free();
  map.xsize = map_defaults.xsize;
  map.ysize = map_defaults.ysize;
  map.topology_id = map_defaults.topology_id;
}

struct connection *CommandsTest::conn_at(const std::string &name,
                                         enum cmdlevel_id level,
                                         struct player *pplayer)
{
  struct connection *pconn = add_conn(name, pplayer);

  pconn->access_level = level;
  return pconn;
}

std::vector<std::string> split_lines(const std::string &text)
{
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;

  while (std::getline(ss, line)) {
    // A final newline adds no empty line, but blank lines in between count: "a\n\nb\n" gives
    // three.
    lines.push_back(line);
  }
  return lines;
}

bool contains(const texts &lines, const std::string &line)
{
  for (const std::string &l : lines) {
    // Compares whole lines, not parts of them.
    if (l == line) {
      return true;
    }
  }
  return false;
}
