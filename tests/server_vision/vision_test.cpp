/* Sighting counters, fog, city areas, shared vision and fog switching, as
 * the players' connections see them. */
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "capture.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "test_world.h"

namespace {

using Pos = std::pair<int, int>;

std::set<Pos> positions(const std::vector<struct packet_tile_info> &tiles,
                        int known)
{
  std::set<Pos> out;

  for (const auto &t : tiles) {
    if (t.known == known) {
      out.insert({t.x, t.y});
    }
  }
  return out;
}

std::set<Pos> square(int x, int y, int len)
{
  std::set<Pos> out;

  square_iterate(x, y, len, x1, y1) {
    out.insert({x1, y1});
  } square_iterate_end;
  return out;
}

class VisionTest : public ZyrServerWorldTest {};

/* The tiles that stay in the square keep their count and are not resent;
 * three come into sight and three go out of it. */
TEST_F(VisionTest, RadiusOneStepSendsTheTilesThatComeAndGoOnly)
{
  struct player *me = player(0);

  unfog_area(me, 2, 4, 1);
  EXPECT_EQ(positions(tiles_of(capture(0).take()), TILE_KNOWN),
            square(2, 4, 1));

  /* One step east: the new square is seen before the old one goes. */
  unfog_area(me, 3, 4, 1);
  fog_area(me, 2, 4, 1);

  const auto tiles = tiles_of(capture(0).take());

  EXPECT_EQ(tiles.size(), 6u);
  EXPECT_EQ(positions(tiles, TILE_KNOWN),
            (std::set<Pos>{{4, 3}, {4, 4}, {4, 5}}));
  EXPECT_EQ(positions(tiles, TILE_KNOWN_FOGGED),
            (std::set<Pos>{{1, 3}, {1, 4}, {1, 5}}));
  for (int dy = -1; dy <= 1; dy++) {
    EXPECT_EQ(map_get_known(1, 4 + dy, me), TILE_KNOWN_FOGGED);
    EXPECT_EQ(map_get_seen(2, 4 + dy, me), 1);
    EXPECT_EQ(map_get_seen(3, 4 + dy, me), 1);
    EXPECT_EQ(map_get_seen(4, 4 + dy, me), 1);
  }
  /* Nobody else was told anything. */
  EXPECT_TRUE(capture(1).take().empty());
}

/* A city never reveals a tile: its sightings wait until something else
 * uncovers the tile, and then count at once. */
TEST_F(VisionTest, CityAreaWaitsInPendingUntilTheTileIsUncovered)
{
  struct player *me = player(0);

  map_unfog_pseudo_city_area(me, 2, 4);
  EXPECT_TRUE(tiles_of(capture(0).take()).empty());
  EXPECT_FALSE(map_is_known(2, 3, me));
  EXPECT_EQ(map_get_pending_seen(me, 2, 3), 1);
  EXPECT_EQ(map_get_pending_seen(me, 0, 3), 1);
  EXPECT_EQ(map_get_pending_seen(me, 2, 6), 1);
  EXPECT_EQ(map_get_pending_seen(me, 0, 2), 0); /* a corner of the square */

  /* An explorer steps next to the city. */
  unfog_area(me, 2, 3, 0);
  auto tiles = tiles_of(capture(0).take());

  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].known, TILE_KNOWN);
  EXPECT_EQ(map_get_seen(2, 3, me), 2);
  EXPECT_EQ(map_get_own_seen(2, 3, me), 2);
  EXPECT_EQ(map_get_pending_seen(me, 2, 3), 0);

  /* The explorer leaves: the city still sees the tile. */
  fog_area(me, 2, 3, 0);
  EXPECT_TRUE(tiles_of(capture(0).take()).empty());
  EXPECT_EQ(map_get_seen(2, 3, me), 1);

  /* The city goes: the one tile it saw is fogged, the rest was never
   * known and is not sent. */
  map_fog_pseudo_city_area(me, 2, 4);
  tiles = tiles_of(capture(0).take());
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].known, TILE_KNOWN_FOGGED);
  EXPECT_EQ((Pos{tiles[0].x, tiles[0].y}), (Pos{2, 3}));
  whole_map_iterate(x, y) {
    EXPECT_EQ(map_get_pending_seen(me, x, y), 0) << x << "," << y;
  } whole_map_iterate_end;
}

/* A gives to B and B to C: C sees what A sees.  Taking B -> C away takes
 * A's vision from C too; C keeps the tiles, fogged. */
TEST_F(VisionTest, SharedVisionClosureAndItsRemoval)
{
  struct player *a = player(0), *b = player(1), *c = player(2);

  unfog_area(a, 12, 3, 1);
  give_shared_vision(a, b);
  give_shared_vision(b, c);

  EXPECT_TRUE(really_gives_vision(a, b));
  EXPECT_TRUE(really_gives_vision(a, c));
  EXPECT_TRUE(really_gives_vision(b, c));
  EXPECT_FALSE(really_gives_vision(c, a));
  EXPECT_FALSE(really_gives_vision(a, a));
  for (const Pos &p : square(12, 3, 1)) {
    EXPECT_EQ(map_get_known(p.first, p.second, c), TILE_KNOWN);
    EXPECT_EQ(map_get_seen(p.first, p.second, c), 1);
    EXPECT_EQ(map_get_own_seen(p.first, p.second, c), 0);
  }
  EXPECT_EQ(positions(tiles_of(capture(2).take()), TILE_KNOWN),
            square(12, 3, 1));

  /* A new sighting of A reaches C through B. */
  unfog_area(a, 2, 4, 0);
  EXPECT_EQ(positions(tiles_of(capture(2).take()), TILE_KNOWN),
            (std::set<Pos>{{2, 4}}));
  capture(1).clear();

  remove_shared_vision(b, c);
  EXPECT_TRUE(really_gives_vision(a, b));
  EXPECT_FALSE(really_gives_vision(a, c));
  EXPECT_FALSE(really_gives_vision(b, c));

  std::set<Pos> a_sees = square(12, 3, 1);

  a_sees.insert({2, 4});
  EXPECT_EQ(positions(tiles_of(capture(2).take()), TILE_KNOWN_FOGGED), a_sees);
  for (const Pos &p : a_sees) {
    EXPECT_EQ(map_get_known(p.first, p.second, c), TILE_KNOWN_FOGGED);
    EXPECT_EQ(map_get_known(p.first, p.second, b), TILE_KNOWN);
  }
  EXPECT_TRUE(tiles_of(capture(1).take()).empty());

  /* From now on C learns nothing of A. */
  unfog_area(a, 9, 4, 0);
  EXPECT_TRUE(capture(2).take().empty());
  EXPECT_FALSE(map_is_known(9, 4, c));
}

/* Mutual sharing never makes a player its own receiver, and a sighting is
 * counted once for each player. */
TEST_F(VisionTest, MutualSharingCountsEverySightingOnce)
{
  struct player *a = player(0), *b = player(1);

  give_shared_vision(a, b);
  give_shared_vision(b, a);
  give_shared_vision(a, a); /* nothing */
  EXPECT_FALSE(really_gives_vision(a, a));
  EXPECT_FALSE(really_gives_vision(b, b));
  EXPECT_EQ(a->really_gives_vision, std::uint32_t{1} << 1);
  EXPECT_EQ(b->really_gives_vision, std::uint32_t{1} << 0);

  unfog_area(a, 12, 3, 0);
  unfog_area(b, 12, 3, 0);
  EXPECT_EQ(map_get_seen(12, 3, a), 2);
  EXPECT_EQ(map_get_own_seen(12, 3, a), 1);
  EXPECT_EQ(map_get_seen(12, 3, b), 2);

  fog_area(a, 12, 3, 0);
  fog_area(b, 12, 3, 0);
  EXPECT_EQ(map_get_known(12, 3, a), TILE_KNOWN_FOGGED);
  EXPECT_EQ(map_get_known(12, 3, b), TILE_KNOWN_FOGGED);
}

/* Giving vision hands over the map the giver knows, fogged where it does
 * not see now. */
TEST_F(VisionTest, GivingVisionGivesTheMap)
{
  struct player *a = player(0), *b = player(1);

  unfog_area(a, 2, 4, 0);
  fog_area(a, 2, 4, 0);
  unfog_area(a, 12, 3, 0);
  give_shared_vision(a, b);

  EXPECT_EQ(map_get_known(2, 4, b), TILE_KNOWN_FOGGED);
  EXPECT_EQ(map_get_known(12, 3, b), TILE_KNOWN);
  const auto tiles = tiles_of(capture(1).take());

  EXPECT_EQ(positions(tiles, TILE_KNOWN), (std::set<Pos>{{12, 3}}));
  EXPECT_EQ(positions(tiles, TILE_KNOWN_FOGGED), (std::set<Pos>{{2, 4}}));
}

struct counters {
  std::uint32_t known;
  std::uint16_t seen, own_seen, pending_seen;
  bool operator==(const counters &) const = default;
};

std::vector<counters> snapshot(struct player *pplayer)
{
  std::vector<counters> out;

  whole_map_iterate(x, y) {
    const struct player_tile_seen t = map_get_player_tile_seen(x, y, pplayer);

    out.push_back({map_is_known(x, y, pplayer) ? 1u : 0u, t.seen, t.own_seen,
                   t.pending_seen});
  } whole_map_iterate_end;
  return out;
}

/* Fog off adds one permanent sighting to every known tile and one pending
 * sighting to every other; fog on again takes exactly these away. */
TEST_F(VisionTest, FogOffAndOnRestoresEveryCounter)
{
  struct player *a = player(0), *b = player(1), *c = player(2);

  unfog_area(a, 2, 4, 1);
  map_unfog_pseudo_city_area(a, 12, 3);
  unfog_area(a, 12, 2, 0); /* one city tile becomes known */
  give_shared_vision(a, b);
  show_area(c, 14, 8, 1);
  unfog_area(c, 6, 2, 0);
  fog_area(c, 6, 2, 0);

  std::array<std::vector<counters>, 3> before;

  for (int i = 0; i < 3; i++) {
    before[i] = snapshot(player(i));
  }

  disable_fog_of_war();
  for (int i = 0; i < 3; i++) {
    const std::vector<counters> now = snapshot(player(i));

    for (size_t t = 0; t < now.size(); t++) {
      if (before[i][t].known) {
        EXPECT_EQ(now[t].own_seen, before[i][t].own_seen + 1) << i << ":" << t;
        EXPECT_GT(now[t].seen, 0) << i << ":" << t;
      } else {
        EXPECT_EQ(now[t].pending_seen, before[i][t].pending_seen + 1)
            << i << ":" << t;
      }
      EXPECT_EQ(now[t].known, before[i][t].known) << i << ":" << t;
    }
  }
  /* Everything known is seen now: it was sent unfogged. */
  EXPECT_EQ(map_get_known(6, 2, c), TILE_KNOWN);

  enable_fog_of_war();
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(snapshot(player(i)) == before[i]) << "player " << i;
  }
  EXPECT_EQ(map_get_known(6, 2, c), TILE_KNOWN_FOGGED);
}

/* A player whose map is made while fog is off starts with the permanent
 * sightings. */
TEST_F(VisionTest, MapMadeWithoutFogCarriesThePermanentSightings)
{
  struct player *me = player(0);

  player_map_free(me);
  map_set_known(2, 4, me);
  game.fogofwar_old = false;
  player_map_allocate(me);

  whole_map_iterate(x, y) {
    const struct player_tile *t = map_get_player_tile(x, y, me);
    const struct player_tile_seen c = map_get_player_tile_seen(x, y, me);
    const bool known = x == 2 && y == 4;

    EXPECT_EQ(c.seen, known ? 1 : 0);
    EXPECT_EQ(c.own_seen, c.seen);
    EXPECT_EQ(c.pending_seen, known ? 0 : 1);
    EXPECT_EQ(t->terrain, T_UNKNOWN);
    EXPECT_EQ(t->last_updated, -4000);
  } whole_map_iterate_end;
}

/* show_area makes tiles known and sends them without a sighting; a tile
 * that is already seen is not sent again. */
TEST_F(VisionTest, ShowAreaRevealsWithoutSeeing)
{
  struct player *me = player(0);

  unfog_area(me, 9, 4, 0);
  capture(0).clear();
  show_area(me, 9, 4, 1);

  const auto tiles = tiles_of(capture(0).take());
  std::set<Pos> want = square(9, 4, 1);

  want.erase({9, 4});
  EXPECT_EQ(tiles.size(), 8u);
  EXPECT_EQ(positions(tiles, TILE_KNOWN_FOGGED), want);
  for (const Pos &p : want) {
    EXPECT_EQ(map_get_seen(p.first, p.second, me), 0);
    EXPECT_EQ(map_get_player_tile(p.first, p.second, me)->terrain,
              map_get_terrain(p.first, p.second));
    EXPECT_EQ(map_get_player_tile(p.first, p.second, me)->last_updated,
              game.year);
  }
}

} // namespace

namespace {

/* Coast counts as seen when land in the 3x3 square is known or has a
 * known orthogonal neighbour; a computer player without the map handicap
 * sees every coast. */
TEST_F(VisionTest, CoastSeenByKnowledgeOrWithoutTheMapHandicap)
{
  struct player *human = player(0), *ai = player(1);
  const int x = world_map::OCEAN_4_LAND.x, y = world_map::OCEAN_4_LAND.y;

  ai->ai.control = true;
  ai->ai.handicap = 0;
  EXPECT_FALSE(is_coast_seen(x, y, human));
  EXPECT_TRUE(is_coast_seen(x, y, ai));
  EXPECT_FALSE(
      is_coast_seen(world_map::OPEN_OCEAN.x, world_map::OPEN_OCEAN.y, ai));

  /* West of the land at (13, 4), outside the square itself. */
  map_set_known(12, 4, human);
  EXPECT_TRUE(is_coast_seen(x, y, human));

  ai->ai.handicap = H_MAP;
  EXPECT_FALSE(is_coast_seen(x, y, ai));
}

} // namespace

namespace {

/* A unit that leaves the game takes its square of vision with it: the
 * type's radius, 1 for warriors and 2 for explorers. */
TEST_F(VisionTest, RemovedUnitWithdrawsItsSquare)
{
  struct player *me = player(0);

  for (const auto &[type, radius] :
       {std::pair{FX_UNIT_WARRIORS, 1}, std::pair{FX_UNIT_EXPLORER, 2}}) {
    struct unit *punit = fixture_add_unit(me, type, 6, 3);

    unfog_area(me, 6, 3, radius);
    capture(0).clear();
    remove_unit_sight_points(punit);

    const auto tiles = tiles_of(capture(0).take());

    EXPECT_EQ(positions(tiles, TILE_KNOWN_FOGGED), square(6, 3, radius))
        << "radius " << radius;
    EXPECT_EQ(tiles.size(), square(6, 3, radius).size());
  }
}

} // namespace

namespace {

/* The log of learnt tiles: only tiles new to the player, in order, for the
 * player alone; a serial from the future or from before a long run of
 * learning cannot be told; clearing is counted apart. */
TEST_F(VisionTest, LearntTilesAreLoggedOnceInOrder)
{
  struct player *me = player(0);
  struct player *other = player(1);
  const unsigned int start = map_known_serial(me);
  const unsigned int other_start = map_known_serial(other);
  const unsigned int clears = map_known_clears(me);
  const int *learnt = nullptr;

  whole_map_iterate(x, y) {
    map_clear_known(x, y, me);
  } whole_map_iterate_end;
  EXPECT_EQ(map_known_serial(me), start);
  const unsigned int cleared = map_known_clears(me);

  EXPECT_GE(cleared, clears);

  map_set_known(3, 2, me);
  map_set_known(3, 2, me); /* known already: not again */
  map_set_known(1, 5, me);
  ASSERT_EQ(map_known_learnt_since(me, start, &learnt), 2);
  EXPECT_EQ(learnt[0], map_pos_to_index(3, 2));
  EXPECT_EQ(learnt[1], map_pos_to_index(1, 5));
  EXPECT_EQ(map_known_learnt_since(me, start + 1, &learnt), 1);
  EXPECT_EQ(learnt[0], map_pos_to_index(1, 5));
  EXPECT_EQ(map_known_learnt_since(me, start + 2, &learnt), 0);
  EXPECT_EQ(map_known_learnt_since(me, start + 3, &learnt), -1);
  EXPECT_EQ(map_known_serial(other), other_start);

  map_clear_known(3, 2, me);
  map_clear_known(3, 2, me); /* unknown already: not again */
  EXPECT_EQ(map_known_clears(me), cleared + 1);

  /* Learning far more than the log keeps: the old serial is forgotten. */
  const unsigned int before = map_known_serial(me);

  for (int round = 0; round < 400; round++) {
    whole_map_iterate(x, y) {
      map_set_known(x, y, me);
    } whole_map_iterate_end;
    whole_map_iterate(x, y) {
      map_clear_known(x, y, me);
    } whole_map_iterate_end;
  }
  EXPECT_EQ(map_known_learnt_since(me, before, &learnt), -1);
  EXPECT_EQ(map_known_learnt_since(me, map_known_serial(me), &learnt), 0);
}

} // namespace
