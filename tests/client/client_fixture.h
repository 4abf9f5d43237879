/* The fixture of the client tests: the core on the recording GUI with a
 * fake server end, the default tileset, and the default rules as the
 * server sends them. */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct unit;

#include "fake_server.h"
#include "packets.h"
#include "recording_gui.h"
#include "rules_dump.h"

class ClientTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /* The login reply (accepted), our connection id 1. */
  void login();
  /* The default rules as the server sends them at game start. */
  void send_rules();
  /* Two players of the default nations, we are player 0, an 40x25 map;
   * the game runs. */
  void start_game();

  /* A tile the server shows us. */
  void tile(int x, int y, int terrain, int known, int special = 0);
  /* A square of seen grassland around (cx, cy). */
  void land_around(int cx, int cy, int radius);
  /* An idle unit at full health, without a home. */
  static struct packet_unit_info unit(int id, int owner, int x, int y,
                                      int type);
  /* Sends the unit and returns our copy of it (none when refused). */
  struct unit *add_unit(const struct packet_unit_info &u);
  /* An idle unit of the named type. */
  struct unit *add_unit(int id, int x, int y, const char *type, int moves = 3,
                        int owner = 0);
  /* Player p of the default nations, alive, knowing only None. */
  static struct packet_player_info player(int p);
  /* A city of size 3 with its centre worked and a palace. */
  static struct packet_city_info city(int id, int owner, int x, int y);

  std::unique_ptr<FakeServer> server;
};
