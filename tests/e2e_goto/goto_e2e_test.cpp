/* Goto over loopback against the real server on generated maps: a goto of
 * four steps for a unit of one move arrives over four turns, a patrol goes
 * back along its route, and a city whose option says so sends its
 * garrison against an enemy that has come next to it.
 *
 * The rules are the default ones with the pathfinder armed, so that a
 * starting unit can garrison a city and strike. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diptreaty.h"
#include "game_session.h"
#include "harness.h"
#include "packets.h"
#include "two_player_test.h"

namespace {

constexpr int TERRAIN_OCEAN = 7;
constexpr int TILE_KNOWN_AND_SEEN = 2;
constexpr int SPECIAL_HUT = 64;
constexpr int SPECIAL_RIVER = 512;
constexpr int ACTIVITY_IDLE_ID = 0;
constexpr int ACTIVITY_PATROL_ID = 17;
constexpr int CITY_OPTION_ATTACK_LAND = 1;

using Pos = std::pair<int, int>;

/* What one client has been told, with a few questions about places. */
struct View : e2e::GameView {
  /* The position dx, dy away on a map that wraps east to west; false off
   * the map. */
  bool step(Pos from, int dx, int dy, Pos *to) const
  {
    const int y = from.second + dy;

    if (y < 0 || y >= ysize) {
      return false;
    }
    *to = {(from.first + dx + xsize) % xsize, y};
    return true;
  }

  int distance(Pos a, Pos b) const
  {
    return e2e::GameView::distance(a.first, a.second, b.first, b.second);
  }

  /* Plain land in sight: no ocean, and neither a hut nor a river to make
   * the walk anything but one tile a turn. */
  bool plain_land(Pos p) const
  {
    auto it = tiles.find(p);

    return it != tiles.end() && it->second.known == TILE_KNOWN_AND_SEEN
           && it->second.type != TERRAIN_OCEAN
           && (it->second.special & (SPECIAL_HUT | SPECIAL_RIVER)) == 0;
  }

  Pos where(int unit_id) const
  {
    const packet_unit_info &u = mine.at(unit_id);

    return {u.x, u.y};
  }
};

class E2eGoto : public e2e::TwoPlayerGameTest<View> {
protected:
  E2eGoto() : TwoPlayerGameTest("zyr-e2e-goto", "e2egoto") {}

  /* Two human players at the start of the first turn. */
  void start(int seed, int randseed)
  {
    TwoPlayerGameTest::start(seed, randseed, "Aurelia Constantina",
                             "Bartholomew Severus");
  }

  void unit_request(size_t i, enum packet_type type, int unit_id, Pos at,
                    const char *name = "")
  {
    request(i, [&](struct connection *pc) {
      struct packet_unit_request p = {};

      p.unit_id = unit_id;
      p.x = at.first;
      p.y = at.second;
      snprintf(p.name, sizeof(p.name), "%s", name);
      send_packet_unit_request(pc, &p, type);
    });
  }

  /* The game, and the first client's founders with a straight line of
   * four steps from them whose first two tiles are plain land. */
  void start_with_a_line(int *founders, Pos *first, Pos *second, Pos *goal)
  {
    ASSERT_NO_FATAL_FAILURE(start(31, 2718));
    *founders = views_[0].unit_of("Founders");
    ASSERT_GE(*founders, 0);
    ASSERT_TRUE(straight_goal(views_[0], views_[0].where(*founders), first,
                              second, goal));
  }

  /* The first of the eight directions whose next two tiles are plain
   * land; the unit's position four steps that way is the goal. */
  bool straight_goal(const View &v, Pos from, Pos *first, Pos *second,
                     Pos *goal) const
  {
    static constexpr int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

    for (const auto &d : dirs) {
      if (v.step(from, d[0], d[1], first) && v.plain_land(*first)
          && v.step(from, 2 * d[0], 2 * d[1], second) && v.plain_land(*second)
          && v.step(from, 4 * d[0], 4 * d[1], goal)) {
        return true;
      }
    }
    return false;
  }
};

/* A goto four tiles away for founders (one move a turn) moves them one
 * tile at once and one at each end of turn: the distance shrinks 3, 2, 1,
 * 0, and on the goal they stand idle. */
TEST_F(E2eGoto, GotoOfFourStepsArrivesOverFourTurns)
{
  View &v = views_[0];
  int founders;
  Pos first, second, goal;

  ASSERT_NO_FATAL_FAILURE(
      start_with_a_line(&founders, &first, &second, &goal));
  unit_request(0, PACKET_UNIT_GOTO_TILE, founders, goal);

  std::vector<int> distances = {v.distance(v.where(founders), goal)};

  for (int turn = 2; turn <= 4; turn++) {
    next_turn();
    distances.push_back(v.distance(v.where(founders), goal));
  }
  EXPECT_EQ(distances, (std::vector<int>{3, 2, 1, 0})) << output();
  EXPECT_EQ(v.mine.at(founders).activity, ACTIVITY_IDLE_ID);
}

/* A patrol over two tiles: out to the first, on to the second, back to
 * the first, one tile a turn, patrolling all the while. */
TEST_F(E2eGoto, PatrolGoesBackAlongItsRoute)
{
  View &v = views_[0];
  int founders;
  Pos first, second, goal;

  ASSERT_NO_FATAL_FAILURE(
      start_with_a_line(&founders, &first, &second, &goal));
  request(0, [&](struct connection *pc) {
    struct packet_goto_route p = {};

    p.unit_id = founders;
    p.length = 2;
    p.pos[0] = {first.first, first.second};
    p.pos[1] = {second.first, second.second};
    send_packet_goto_route(pc, &p, PACKET_PATROL_ROUTE);
  });

  std::vector<Pos> stops = {v.where(founders)};

  for (int turn = 2; turn <= 4; turn++) {
    next_turn();
    stops.push_back(v.where(founders));
  }
  EXPECT_EQ(stops, (std::vector<Pos>{first, second, first, second}))
      << output();
  EXPECT_EQ(v.mine.at(founders).activity, ACTIVITY_PATROL_ID);
}

/* The first client founds a city, puts its pathfinder there under
 * automatic control and lets the city attack land units; the second walks
 * its pathfinder by goto next to the city.  At the end of a turn the city
 * strikes: its owner reads the launch. */
TEST_F(E2eGoto, CityWithAutoAttackStrikesAnAdjacentEnemy)
{
  start(31, 2718);

  View &a = views_[0];
  View &b = views_[1];
  const int founders = a.unit_of("Founders");
  const int garrison = a.unit_of("Pathfinder");
  const int intruder = b.unit_of("Pathfinder");

  ASSERT_GE(founders, 0);
  ASSERT_GE(garrison, 0);
  ASSERT_GE(intruder, 0);
  ASSERT_EQ(a.where(founders), a.where(garrison));

  const Pos home = a.where(founders);

  unit_request(0, PACKET_UNIT_BUILD_CITY, founders, home, "Aureliopolis");
  ASSERT_EQ(a.cities.size(), 1u) << output();

  const int city_id = a.cities.begin()->first;

  unit_request(0, PACKET_UNIT_AUTO, garrison, home);
  ASSERT_TRUE(a.mine.at(garrison).ai);
  request(0, [&](struct connection *pc) {
    struct packet_generic_values p = {};

    p.value1 = city_id;
    p.value2 = CITY_OPTION_ATTACK_LAND;
    send_packet_generic_values(pc, PACKET_CITY_OPTIONS, &p);
  });

  /* A plain tile next to the city, on the intruder's side. */
  Pos target = home;
  int best = 1 << 30;

  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      Pos p;

      if ((dx || dy) && a.step(home, dx, dy, &p) && a.plain_land(p)
          && a.distance(p, b.where(intruder)) < best) {
        best = a.distance(p, b.where(intruder));
        target = p;
      }
    }
  }
  ASSERT_NE(target, home);
  unit_request(1, PACKET_UNIT_GOTO_TILE, intruder, target);

  const std::string launch = "Game: Auto-Attack: Aureliopolis's Pathfinder "
                             "attacking "
                             + a.player_names.at(b.playerno) + "'s Pathfinder";
  bool at_war = false, struck = false;

  for (int turn = 0; turn < 25 && !struck; turn++) {
    next_turn();
    /* Meeting made contact and peace of a kind: the city's owner declares
     * war, and the next end of turn the city strikes. */
    if (!at_war && b.distance(b.where(intruder), home) <= 1) {
      request(0, [&](struct connection *pc) {
        struct packet_generic_values pact = {};

        pact.id = b.playerno;
        pact.value1 = CLAUSE_LAST;
        send_packet_generic_values(pc, PACKET_PLAYER_CANCEL_PACT, &pact);
      });
      at_war = true;
    }
    struck =
        std::find(a.texts.begin(), a.texts.end(), launch) != a.texts.end();
  }
  EXPECT_TRUE(at_war) << "the intruder never came next to the city";
  EXPECT_TRUE(struck) << output();
}

} // namespace
