/* Fixture of the unit rule tests: the world fixture (test ruleset, map of
 * grassland) with four players, each with a connection whose client end
 * the test reads, the game running, and every tile known to everybody.
 *
 * Player 0 ("me") is at war with player 1 ("enemy"), allied with player 2
 * ("friend", who is at war with the enemy too) and at peace with player 3
 * ("peaceful"). */
#ifndef ZYR_TESTS_SERVER_UNITS_FIXTURE_H
#define ZYR_TESTS_SERVER_UNITS_FIXTURE_H

#include <string>
#include <vector>

#include "fixture_world.h"
#include "packets.h"
#include "server_fixture.h"

struct city;
struct connection;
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

class UnitsTest : public ServerCoreTest {
protected:
  void SetUp() override;
  void TearDown() override;
  fixture_options options() const override;

  static struct player *me() { return get_player(0); }
  static struct player *enemy() { return get_player(1); }
  static struct player *friend_() { return get_player(2); }
  static struct player *peaceful() { return get_player(3); }

  /* The connection of the player. */
  struct connection *conn(const struct player *pplayer) const
  {
    return conns_[pplayer->player_no];
  }
  /* An observer connection without a player. */
  struct connection *add_observer();

  /* What the connection received since the last call. */
  std::vector<Seen> seen(struct connection *pconn);
  std::vector<enum packet_type> types(struct connection *pconn);
  std::vector<std::string> texts(struct connection *pconn);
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
  std::vector<struct connection *> conns_;
  std::vector<struct connection *> observers_;
};

#endif
