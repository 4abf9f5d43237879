/* Fixture of the unit rule tests: the test world with the fixture's rules
 * and four players, each with a capture connection, the hand-drawn map
 * covered with grassland (tests draw the ocean they need), fog of war off
 * and every tile known to everybody.
 *
 * Player 0 ("me") is at war with player 1 ("enemy"), allied with player 2
 * ("friend", who is at war with the enemy too) and at peace with player 3
 * ("peaceful"). */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "fixture_world.h"
#include "packets.h"
#include "test_world.h"

struct city;
struct player;
struct unit;

/* One packet as a client received it. */
struct Seen {
  enum packet_type type = PACKET_LAST;
  struct packet_unit_info info = {};        /* PACKET_UNIT_INFO */
  struct packet_short_unit short_unit = {}; /* PACKET_SHORT_UNIT */
  struct packet_unit_combat combat = {};    /* PACKET_UNIT_COMBAT */
  int removed = 0;                          /* PACKET_REMOVE_UNIT */
  std::string text;                         /* PACKET_CHAT_MSG */
};

/* The unit packet a client sends about the unit. */
struct packet_unit_info unit_request_info(const struct unit *punit);

class UnitsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  static struct player *me() { return get_player(0); }
  static struct player *enemy() { return get_player(1); }
  static struct player *friend_() { return get_player(2); }
  static struct player *peaceful() { return get_player(3); }

  /* The capture connection of the player. */
  CaptureConn *conn(const struct player *pplayer)
  {
    return &world_->capture(pplayer->player_no);
  }
  /* An observer connection without a player. */
  CaptureConn *add_observer();

  /* What the connection received since the last call. */
  static std::vector<Seen> seen(CaptureConn *pconn);
  static std::vector<enum packet_type> types(CaptureConn *pconn);
  static std::vector<std::string> texts(CaptureConn *pconn);
  /* Forgets what every connection received so far. */
  void drain_all();

  /* A unit made by the server (full moves, no home unless given). */
  struct unit *add_unit(struct player *pplayer, int type, int x, int y,
                        struct city *home = nullptr);
  /* A city put into the world by the world fixture, its id taken from
   * the server's allocator. */
  struct city *add_city(struct player *pplayer, int x, int y,
                        const char *name);
  /* Removes every unit on the tile (without cargo rules). */
  static void clear_units(int x, int y);
  /* Makes the tile unknown to the player. */
  static void unknow(struct player *pplayer, int x, int y);
  /* Ocean over the rectangle. */
  static void ocean(int x0, int y0, int w, int h);

private:
  std::unique_ptr<TestWorld> world_;
  std::vector<CaptureConn *> observers_;
};
