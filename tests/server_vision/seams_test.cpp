/* The test world itself: its map with the places later tests rely on,
 * both rule sets, the capture of notifications, diplomatic states, and the
 * random draw recorder. */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "draws.h"
#include "events.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "notify.h"
#include "player.h"
#include "rand.h"
#include "srv_main.h"
#include "terrain.h"
#include "test_world.h"
#include "unittype.h"

namespace {

int land_neighbours(int x, int y)
{
  int n = 0;

  adjc_iterate(x, y, x1, y1) {
    n += map_get_terrain(x1, y1) != T_OCEAN ? 1 : 0;
  } adjc_iterate_end;
  return n;
}

/* Land tiles reachable from (x, y) without passing (skip_x, skip_y). */
int land_reached(int x, int y, int skip_x = -1, int skip_y = -1)
{
  std::set<std::pair<int, int>> seen = {{x, y}};
  std::vector<std::pair<int, int>> todo = {{x, y}};

  while (!todo.empty()) {
    const auto p = todo.back();

    todo.pop_back();
    adjc_iterate(p.first, p.second, x1, y1) {
      if (map_get_terrain(x1, y1) != T_OCEAN && !(x1 == skip_x && y1 == skip_y)
          && seen.insert({x1, y1}).second) {
        todo.push_back({x1, y1});
      }
    } adjc_iterate_end;
  }
  return static_cast<int>(seen.size());
}

class WorldMapTest : public ZyrServerWorldTest,
                     public ::testing::WithParamInterface<world_rules> {
protected:
  world_options world() const override
  {
    world_options o;

    o.rules = GetParam();
    return o;
  }
};

TEST_P(WorldMapTest, PlacesAreWhatTheirNamesSay)
{
  using namespace world_map;

  EXPECT_EQ(map.xsize, XSIZE);
  EXPECT_EQ(map.ysize, YSIZE);
  EXPECT_TRUE(topo_has_flag(TF_WRAPX));

  /* One continent and one island. */
  EXPECT_EQ(map.num_continents, 2);
  const int main_continent = map_get_continent(WEST_LAND.x, WEST_LAND.y);

  EXPECT_GT(main_continent, 0);
  EXPECT_EQ(map_get_continent(EAST_LAND.x, EAST_LAND.y), main_continent);
  EXPECT_NE(map_get_continent(ISLAND.x, ISLAND.y), main_continent);
  EXPECT_EQ(land_neighbours(ISLAND.x, ISLAND.y), 0);
  EXPECT_EQ(map_get_continent(OPEN_OCEAN.x, OPEN_OCEAN.y), 0);

  /* Without the isthmus the two halves fall apart. */
  const int whole = land_reached(WEST_LAND.x, WEST_LAND.y);

  EXPECT_LT(land_reached(WEST_LAND.x, WEST_LAND.y, ISTHMUS.x, ISTHMUS.y),
            whole - 1);
  EXPECT_EQ(map_get_terrain(ISTHMUS.x, ISTHMUS.y - 1), T_OCEAN);
  EXPECT_EQ(map_get_terrain(ISTHMUS.x, ISTHMUS.y + 1), T_OCEAN);

  /* The river runs from its source to the bay. */
  for (int x = RIVER_SOURCE.x; x <= RIVER_MOUTH.x; x++) {
    EXPECT_TRUE(map_has_special(x, RIVER_SOURCE.y, S_RIVER)) << x;
  }
  EXPECT_TRUE(is_tiles_adjacent(RIVER_MOUTH.x, RIVER_MOUTH.y, BAY.x, BAY.y));
  EXPECT_EQ(map_get_terrain(BAY.x, BAY.y), T_OCEAN);

  EXPECT_EQ(map_get_terrain(OCEAN_4_LAND.x, OCEAN_4_LAND.y), T_OCEAN);
  EXPECT_EQ(land_neighbours(OCEAN_4_LAND.x, OCEAN_4_LAND.y), 4);
  EXPECT_EQ(map_get_terrain(OCEAN_5_LAND.x, OCEAN_5_LAND.y), T_OCEAN);
  EXPECT_EQ(land_neighbours(OCEAN_5_LAND.x, OCEAN_5_LAND.y), 5);
}

/* The state of a running game: every player has its map, fog as set, and
 * a capture connection of its own. */
TEST_P(WorldMapTest, ServerStateIsThatOfARunningGame)
{
  EXPECT_EQ(server_state, RUN_GAME_STATE);
  EXPECT_FALSE(game.is_new_game);
  EXPECT_EQ(game.fogofwar_old, game.fogofwar);
  players_iterate(pplayer) {
    EXPECT_NE(pplayer->private_map, nullptr);
    EXPECT_TRUE(pplayer->is_alive);
    EXPECT_EQ(conn_list_size(&pplayer->connections), 1);
  } players_iterate_end;
  EXPECT_EQ(capture(1).conn()->player, player(1));
  EXPECT_GT(map_get_tile(2, 4)->move_cost[DIR8_EAST], 0);
  EXPECT_GT(game.num_unit_types, 0);
}

INSTANTIATE_TEST_SUITE_P(BothRules, WorldMapTest,
                         ::testing::Values(world_rules::fixture,
                                           world_rules::default_ruleset),
                         [](const auto &param_info) {
                           return param_info.param == world_rules::fixture
                                      ? std::string("Fixture")
                                      : std::string("DefaultRuleset");
                         });

class WorldSeamsTest : public ZyrServerWorldTest {};

/* A notification carries its position only to a player who knows the
 * tile. */
TEST_F(WorldSeamsTest, NoticesArriveWithTextPositionAndEvent)
{
  show_area(player(0), 12, 3, 0);
  capture(0).clear();
  notify_player_ex(player(0), 12, 3, E_HUT_GOLD, "Game: You found %d gold.",
                   25);
  notify_player_ex(player(1), 12, 3, E_HUT_GOLD, "Game: Somebody else.");

  const auto mine = notices_of(capture(0).take());

  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].text, "Game: You found 25 gold.");
  EXPECT_EQ(mine[0].x, 12);
  EXPECT_EQ(mine[0].y, 3);
  EXPECT_EQ(mine[0].event, E_HUT_GOLD);

  const auto theirs = notices_of(capture(1).take());

  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0].x, -1);
  EXPECT_EQ(theirs[0].y, -1);
}

TEST_F(WorldSeamsTest, DiplomaticStatesAreSetOnBothSides)
{
  TestWorld::set_diplstate(player(0), player(1), DS_WAR);
  TestWorld::set_diplstate(player(0), player(2), DS_ALLIANCE);
  TestWorld::set_diplstate(player(1), player(2), DS_PEACE);
  EXPECT_TRUE(pplayers_at_war(player(1), player(0)));
  EXPECT_TRUE(pplayers_allied(player(2), player(0)));
  EXPECT_FALSE(pplayers_at_war(player(2), player(1)));
  EXPECT_FALSE(pplayers_allied(player(2), player(1)));
}

/* Draws of the server and the shared code are recorded with their bounds
 * and values, just as the generator gives them. */
TEST_F(WorldSeamsTest, RecorderSeesEveryDrawAsTheGeneratorGivesIt)
{
  const RANDOM_STATE start = get_myrand_state();
  std::vector<Draw> want;

  want.push_back({100, myrand(100)});
  for (int i = 0; i < 2; i++) {
    want.push_back({static_cast<RANDOM_TYPE>(map.xsize), myrand(map.xsize)});
    want.push_back({static_cast<RANDOM_TYPE>(map.ysize), myrand(map.ysize)});
  }
  set_myrand_state(start);

  std::vector<Draw> got;
  {
    DrawRecorder recorder;
    int x, y;

    (void)myrand(100);
    rand_map_pos(&x, &y); /* inside the shared code */
    rand_map_pos(&x, &y);
    got = recorder.draws();
  }
  EXPECT_EQ(got, want);
}

/* A script stands in for the generator, which does not move meanwhile. */
TEST_F(WorldSeamsTest, ScriptForcesTheDrawsAndLeavesTheGenerator)
{
  const RANDOM_STATE start = get_myrand_state();
  const RANDOM_TYPE first_real = myrand(1000);

  set_myrand_state(start);
  {
    DrawRecorder script({{6, 5}, {2, 1}, {100, 99}});

    EXPECT_EQ(myrand(6), 5u);
    EXPECT_EQ(myrand(2), 1u);
    EXPECT_EQ(myrand(100), 99u);
    EXPECT_TRUE(script.script_done());
    EXPECT_EQ(script.bounds(), (std::vector<RANDOM_TYPE>{6, 2, 100}));
  }
  EXPECT_EQ(myrand(1000), first_real);
}

} // namespace
