/* The consistency checks: a consistent world passes, a land unit at sea
 * without transport stops the server, a city whose citizens do not add up
 * stops it naming the caller, a broken sighting counter of any player on
 * any tile stops it, and a worked tile taken by an enemy unit is only
 * logged. */
#include <gtest/gtest.h>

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
 * player: the first and the last player on the first and the last tile,
 * so that the whole of every array is checked. */
TEST_F(SanityDeathTest, ABrokenSightingCounterStopsTheServer)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct counter_case {
    const char *what;
    int seen, own_seen, pending_seen;
    bool known;
    const char *assertion;
  };
  const counter_case cases[] = {
      {"seen at the limit", 60000, 0, 0, true,
       "assertion \"c\\.seen\\[i\\] < SEEN_LIMIT"},
      {"pending at the limit", 0, 0, 60000, false,
       "assertion \"c\\.pending_seen\\[i\\] < SEEN_LIMIT"},
      {"own above seen", 1, 2, 0, true,
       "assertion \"c\\.own_seen\\[i\\] <= c\\.seen\\[i\\]"},
      {"pending on a known tile", 0, 0, 1, true,
       "assertion \"c\\.pending_seen\\[i\\] == 0"},
  };
  const int last_x = map.xsize - 1, last_y = map.ysize - 1;
  const struct {
    int player, x, y;
  } places[] = {{0, 0, 0}, {game.nplayers - 1, last_x, last_y}};

  for (const counter_case &c : cases) {
    for (const auto &place : places) {
      auto break_counter = [&c, &place]() {
        struct player *pplayer = player(place.player);
        const int x = place.x, y = place.y;

        if (c.known) {
          map_set_known(x, y, pplayer);
        } else {
          map_clear_known(x, y, pplayer);
        }
        map_change_seen(x, y, pplayer, c.seen - map_get_seen(x, y, pplayer));
        map_change_own_seen(
            x, y, pplayer,
            c.own_seen - map_get_player_tile_seen(x, y, pplayer).own_seen);
        map_set_pending_seen(pplayer, x, y, c.pending_seen);
        sanity_check();
      };

      EXPECT_DEATH(break_counter(), c.assertion)
          << c.what << " of player " << place.player;
    }
  }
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
