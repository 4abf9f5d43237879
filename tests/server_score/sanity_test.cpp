/* The consistency checks: a consistent world passes, a land unit at sea
 * without transport stops the server, a city whose citizens do not add up
 * stops it naming the caller, a broken sighting counter of any player on
 * any tile stops it (at the recount of a turn's first check, and at its
 * second check when broken by the game's own changes), and a worked tile
 * taken by an enemy unit is only logged. */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "log_capture.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "sanitycheck.h"
#include "test_world.h"
#include "unit.h"

namespace {

using SanityTest = ZyrServerWorldTest;
using SanityDeathTest = ZyrServerWorldTest;

TEST_F(SanityTest, AConsistentWorldPasses)
{
  using namespace world_map;
  test_world_add_city(player(0), WEST_LAND.x, WEST_LAND.y, "Home");
  fixture_add_unit(player(0), FX_UNIT_WARRIORS, WEST_LAND.x, WEST_LAND.y);
  fixture_add_unit(player(1), FX_UNIT_WARRIORS, EAST_LAND.x, EAST_LAND.y);

  /* A land unit at sea aboard a boat is fine. */
  struct unit *boat =
      fixture_add_unit(player(1), FX_UNIT_GALLEY, OPEN_OCEAN.x, OPEN_OCEAN.y);
  struct unit *cargo = fixture_add_unit(player(1), FX_UNIT_WARRIORS,
                                        OPEN_OCEAN.x, OPEN_OCEAN.y);
  cargo->transported_by = boat->id;

  sanity_check();
}

TEST_F(SanityDeathTest, ALandUnitAtSeaWithoutTransportStopsTheServer)
{
  using namespace world_map;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fixture_add_unit(player(0), FX_UNIT_WARRIORS, OPEN_OCEAN.x, OPEN_OCEAN.y);

  EXPECT_DEATH(sanity_check(),
               "Detected fatal error in sanitycheck\\.cpp line [0-9]+"
               "(.|\n)*assertion \"ground_unit_transporter_capacity");
}

/* Each invariant of the sighting counters broken on one tile of one
 * player. */
struct counter_case {
  const char *what;
  int seen, own_seen, pending_seen;
  bool known;
  const char *assertion;
};
const counter_case counter_cases[] = {
    {"seen at the limit", 60000, 0, 0, true,
     "assertion \"c\\.seen\\[i\\] < SEEN_LIMIT"},
    {"pending at the limit", 0, 0, 60000, false,
     "assertion \"c\\.pending_seen\\[i\\] < SEEN_LIMIT"},
    {"own above seen", 1, 2, 0, true,
     "assertion \"c\\.own_seen\\[i\\] <= c\\.seen\\[i\\]"},
    {"pending on a known tile", 0, 0, 1, true,
     "assertion \"c\\.pending_seen\\[i\\] == 0"},
};

/* The tile's counters and known bit set to the case's, through the
 * functions the game changes them with. */
void set_counters(struct player *pplayer, int x, int y, int seen, int own_seen,
                  int pending_seen, bool known)
{
  if (known) {
    map_set_known(x, y, pplayer);
  } else {
    map_clear_known(x, y, pplayer);
  }
  map_change_seen(x, y, pplayer, seen - map_get_seen(x, y, pplayer));
  map_change_own_seen(x, y, pplayer,
                      own_seen
                          - map_get_player_tile_seen(x, y, pplayer).own_seen);
  map_set_pending_seen(pplayer, x, y, pending_seen);
}

void set_counters(struct player *pplayer, int x, int y, const counter_case &c)
{
  set_counters(pplayer, x, y, c.seen, c.own_seen, c.pending_seen, c.known);
}

/* The first and the last player on the first and the last tile, so that
 * the whole of every array is checked. */
struct counter_place {
  int player, x, y;
};
std::vector<counter_place> counter_places()
{
  return {{0, 0, 0}, {game.nplayers - 1, map.xsize - 1, map.ysize - 1}};
}

/* Both checks of a turn: the first recounts every counter; the second
 * reads the counters only where their tally shows broken tiles, so a
 * counter broken after the first check, by any of the functions that
 * change counters and known bits, still stops it. */
TEST_F(SanityDeathTest, ABrokenSightingCounterStopsTheServer)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char *which;
    bool recount_first;
    void (*check)(void);
  } checks[] = {
      {"the recount", false, sanity_check},
      {"the second check", true, sanity_check_tallied},
  };

  for (const auto &check : checks) {
    for (const counter_case &c : counter_cases) {
      for (const counter_place &place : counter_places()) {
        auto break_counter = [&check, &c, &place]() {
          if (check.recount_first) {
            sanity_check();
          }
          set_counters(player(place.player), place.x, place.y, c);
          check.check();
        };

        EXPECT_DEATH(break_counter(), c.assertion)
            << c.what << " of player " << place.player << " at "
            << check.which;
      }
    }
  }
}

/* A counter changed behind the tally's back (as a stray write would) is
 * found by the recount of the next turn's first check. */
TEST_F(SanityDeathTest, ACounterBrokenBehindTheTallyIsFoundByTheRecount)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto break_counter = []() {
    struct player *pplayer = player(game.nplayers - 1);
    const struct player_seen_arrays c = map_get_seen_arrays(pplayer);
    const int last = map_num_tiles() - 1;

    sanity_check();
    const_cast<std::uint16_t *>(c.own_seen)[last] =
        static_cast<std::uint16_t>(c.seen[last] + 1);
    sanity_check();
  };

  EXPECT_DEATH(break_counter(),
               "assertion \"c\\.own_seen\\[i\\] <= c\\.seen\\[i\\]");
}

/* The tally follows every way into and out of a broken state, so that a
 * repaired tile stops counting and the second check stays quiet. */
TEST_F(SanityTest, TheTallyOfBrokenCountersFollowsEveryChange)
{
  struct player *pplayer = player(1);
  const int x = 3, y = 2;

  sanity_check();
  ASSERT_EQ(map_broken_seen_tally(pplayer), 0);

  struct step {
    const char *what;
    void (*change)(struct player *, int, int);
    int tally;
  };
  const step steps[] = {
      {"a clean known tile",
       [](struct player *p, int tx, int ty) {
         set_counters(p, tx, ty, 1, 1, 0, true);
       },
       0},
      {"a pending sighting", increment_pending_seen, 1},
      {"a second one", increment_pending_seen, 1},
      {"one withdrawn", decrement_pending_seen, 1},
      {"the last withdrawn", decrement_pending_seen, 0},
      {"pending while unknown",
       [](struct player *p, int tx, int ty) {
         map_clear_known(tx, ty, p);
         map_set_pending_seen(p, tx, ty, 1);
       },
       0},
      {"the tile becomes known",
       [](struct player *p, int tx, int ty) { map_set_known(tx, ty, p); }, 1},
      {"and unknown again",
       [](struct player *p, int tx, int ty) { map_clear_known(tx, ty, p); },
       0},
      {"own sighting above all",
       [](struct player *p, int tx, int ty) {
         map_set_pending_seen(p, tx, ty, 0);
         map_set_known(tx, ty, p);
         map_change_own_seen(tx, ty, p, 1);
       },
       1},
      {"the sighting it lacked",
       [](struct player *p, int tx, int ty) { map_change_seen(tx, ty, p, 1); },
       0},
      {"a sighting fewer",
       [](struct player *p, int tx, int ty) {
         map_change_seen(tx, ty, p, -1);
       },
       1},
      {"repaired",
       [](struct player *p, int tx, int ty) {
         set_counters(p, tx, ty, 1, 1, 0, true);
       },
       0},
      {"seen at the limit",
       [](struct player *p, int tx, int ty) {
         map_change_seen(tx, ty, p, SEEN_LIMIT - map_get_seen(tx, ty, p));
       },
       1},
      {"below it again",
       [](struct player *p, int tx, int ty) {
         map_change_seen(tx, ty, p, -1);
       },
       0},
  };

  for (const step &s : steps) {
    s.change(pplayer, x, y);
    EXPECT_EQ(map_broken_seen_tally(pplayer), s.tally) << s.what;
  }
  /* Clean again: the second check passes and leaves the tally at zero. */
  set_counters(pplayer, x, y, 1, 1, 0, true);
  sanity_check_tallied();
  EXPECT_EQ(map_broken_seen_tally(pplayer), 0);
  EXPECT_EQ(map_broken_seen_tally(player(0)), 0);
}

TEST_F(SanityDeathTest, ACityShortOfCitizensNamesTheCaller)
{
  using namespace world_map;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct city *pcity =
      test_world_add_city(player(0), WEST_LAND.x, WEST_LAND.y, "Shortfall");

  pcity->ppl_elvis = 0; /* size 1: the centre and one citizen needed */
  EXPECT_DEATH(real_sanity_check_city(pcity, "caller.cpp", 77),
               "Shortfall is illegal \\(size1 w1 e0 t0 s0\\) in caller\\.cpp "
               "line 77");
}

TEST_F(SanityTest, AWorkedTileTakenByAnEnemyIsOnlyLogged)
{
  using namespace world_map;
  TestWorld::set_diplstate(player(0), player(1), DS_WAR);
  struct city *pcity =
      test_world_add_city(player(0), WEST_LAND.x, WEST_LAND.y, "Home");

  /* The centre and the tile west of it are worked. */
  fixture_city_work(pcity, {{1, 2}});
  pcity->ppl_elvis = 0;
  fixture_add_unit(player(1), FX_UNIT_WARRIORS, WEST_LAND.x - 1, WEST_LAND.y);

  LogCapture log;

  sanity_check();
  EXPECT_TRUE(log.contains("Tile at Home->1,2 marked as worked but occupied "
                           "by an enemy unit!"));
}

} // namespace
