/* World fixture for tests of units, cities and combat: the game model
 * fixture with the test ruleset, every player knowing "None", terrain
 * defence factors in tenths (10 is plain ground), a few game rules, and
 * helpers that put units and cities into the world (lists, tile, id index)
 * as the server does.
 *
 * Units and cities placed with these helpers are removed in
 * fixture_world_free(), before the ruleset tables go. */
#pragma once

#include <initializer_list>
#include <utility>

#include "fixture.h"
#include "fixture_rules.h"

struct city;
struct player;
struct unit;

/* fixture_rules_install() and the world defaults described above. */
void fixture_world_install();
/* Removes every unit and city, then the ruleset. */
void fixture_world_free();

/* A unit of the type at (x, y), appended to the tile's and the owner's unit
 * lists (so list order is creation order) and, with a home city, to its
 * supported units; registered under a fresh id. */
struct unit *fixture_add_unit(struct player *pplayer, int type, int x, int y,
                              struct city *home = nullptr,
                              bool veteran = false);
/* A size-1 city at (x, y) with only its centre worked: on the tile, in the
 * owner's list and the id index.  Off-map city-map tiles are unavailable. */
struct city *fixture_add_city(struct player *pplayer, int x, int y,
                              const char *name = "City");
/* Works exactly the given city-map tiles, the centre included. */
void fixture_city_work(struct city *pcity,
                       std::initializer_list<std::pair<int, int>> tiles);
/* Gives the city a building; a wonder is also entered in global_wonders. */
void fixture_give_building(struct city *pcity, int id);
/* Makes the player know the advances and refreshes its research. */
void fixture_learn(struct player *pplayer, std::initializer_list<int> techs);

class ZyrWorldTest : public ZyrGameTest {
protected:
  void SetUp() override
  {
    ZyrGameTest::SetUp();
    fixture_world_install();
  }
  void TearDown() override
  {
    fixture_world_free();
    ZyrGameTest::TearDown();
  }
};

/* Three sides: player 0 ("me") is at war with player 1 ("enemy") and
 * allied with player 2 ("friend"), who is at war with player 1 too. */
class ZyrSidesTest : public ZyrWorldTest {
protected:
  void SetUp() override
  {
    ZyrWorldTest::SetUp();
    fixture_set_diplstate(me(), enemy(), DS_WAR);
    fixture_set_diplstate(me(), friend_(), DS_ALLIANCE);
    fixture_set_diplstate(enemy(), friend_(), DS_WAR);
  }
  static struct player *me() { return get_player(0); }
  static struct player *enemy() { return get_player(1); }
  static struct player *friend_() { return get_player(2); }
};
