/* Global warming and nuclear winter, rails in every city, and land that
 * turns to ocean or back: rivers, continent numbers and known-tile
 * resends. */
#include <string>
#include <vector>

#include "capture.h"
#include "draws.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "test_world.h"

namespace {

class LandTest : public ZyrServerWorldTest {
protected:
  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    game.borders = 0;
  }

  /* Turns the tile and runs the land-change rules, as terrain work does. */
  static enum ocean_land_change turn(int x, int y, enum tile_terrain_type t)
  {
    const enum tile_terrain_type old = map_get_terrain(x, y);

    change_terrain(x, y, t);
    return check_terrain_ocean_land_change(x, y, old);
  }

  static std::vector<std::string> texts(CaptureConn &conn)
  {
    std::vector<std::string> out;

    for (const CapturedNotice &n : notices_of(conn.take())) {
      out.push_back(n.text);
    }
    return out;
  }
};

TEST_F(LandTest, WarmingOnAnAllOceanMapPicksEveryTileOnceAndStillTells)
{
  whole_map_iterate(x, y) {
    map_set_terrain(x, y, T_OCEAN);
    map_clear_special(x, y, S_RIVER);
  } whole_map_iterate_end;
  capture(0).clear();

  DrawRecorder rec;
  global_warming(5);

  /* Two draws (x, then y) per pick, as many picks as tiles. */
  EXPECT_EQ(rec.draws().size(), 2u * map_num_tiles());
  EXPECT_EQ(texts(capture(0)),
            (std::vector<std::string>{
                "Game: Global warming has occurred!",
                "Game: Coastlines have been flooded and vast ranges of "
                "grassland have become deserts."}));
  whole_map_iterate(x, y) {
    EXPECT_EQ(map_get_terrain(x, y), T_OCEAN);
  } whole_map_iterate_end;
}

/* Wet and dry tiles change differently; a pick that changes nothing does
 * not count against the effect. */
TEST_F(LandTest, WarmingAndWinterFollowTheWetness)
{
  struct Case {
    bool warming;
    int x, y;
    enum tile_terrain_type before, after;
  };
  /* (7, 3) touches the sea, (3, 2) has the river, (12, 3) has only dry
   * land around it. */
  const Case cases[] = {
      {true, 7, 3, T_FOREST, T_JUNGLE},
      {true, 12, 3, T_FOREST, T_DESERT},
      {true, 3, 2, T_GRASSLAND, T_SWAMP},
      {false, 3, 2, T_GRASSLAND, T_DESERT},
      {false, 12, 3, T_GRASSLAND, T_TUNDRA},
      {false, 12, 3, T_TUNDRA, T_ARCTIC},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.warming);
    map_set_terrain(c.x, c.y, c.before);
    /* One pick of the tile: the change uses up the effect of 1. */
    DrawRecorder rec({{16, static_cast<RANDOM_TYPE>(c.x)},
                      {10, static_cast<RANDOM_TYPE>(c.y)}});
    if (c.warming) {
      global_warming(1);
    } else {
      nuclear_winter(1);
    }
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(rec.draws().size(), 2u);
    EXPECT_EQ(map_get_terrain(c.x, c.y), c.after);
  }
  const auto said = texts(capture(0));
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Game: Wetlands have dried up and vast ranges of "
                         "grassland have become tundra.");
}

TEST_F(LandTest, SinkingTheIsthmusRenumbersEveryContinentAndResendsKnownTiles)
{
  const int west = map_get_continent(8, 4);
  ASSERT_EQ(west, map_get_continent(10, 4));
  ASSERT_NE(map_get_continent(world_map::ISLAND.x, world_map::ISLAND.y), 0);
  const int before = map.num_continents;

  map_know_all(player(0));
  capture(0).clear();
  capture(1).clear();

  EXPECT_EQ(turn(9, 4, T_OCEAN), OLC_LAND_TO_OCEAN);
  EXPECT_EQ(map_get_continent(9, 4), 0);
  EXPECT_NE(map_get_continent(8, 4), map_get_continent(10, 4));
  EXPECT_NE(map_get_continent(8, 4), 0);
  EXPECT_NE(map_get_continent(10, 4), 0);
  EXPECT_EQ(map.num_continents, before + 1);
  /* Every land tile of each half carries its half's number. */
  EXPECT_EQ(map_get_continent(world_map::WEST_LAND.x, world_map::WEST_LAND.y),
            map_get_continent(8, 4));
  EXPECT_EQ(map_get_continent(world_map::EAST_LAND.x, world_map::EAST_LAND.y),
            map_get_continent(10, 4));

  /* The player who knows the whole map gets all of it again; who knows
   * nothing gets nothing. */
  EXPECT_EQ(tiles_of(capture(0).take()).size(),
            static_cast<size_t>(map_num_tiles()));
  EXPECT_TRUE(tiles_of(capture(1).take()).empty());

  /* Land again where the isthmus was joins the halves: renumbered once
   * more. */
  EXPECT_EQ(turn(9, 4, T_GRASSLAND), OLC_OCEAN_TO_LAND);
  EXPECT_EQ(map_get_continent(8, 4), map_get_continent(10, 4));
  EXPECT_EQ(map_get_continent(9, 4), map_get_continent(8, 4));
  EXPECT_EQ(map.num_continents, before);
  EXPECT_EQ(tiles_of(capture(0).take()).size(),
            static_cast<size_t>(map_num_tiles()));
}

TEST_F(LandTest, ChangesThatKeepTheLandTogetherTouchOnlyTheTile)
{
  const int cont =
      map_get_continent(world_map::WEST_LAND.x, world_map::WEST_LAND.y);
  const int before = map.num_continents;

  map_know_all(player(0));
  capture(0).clear();

  /* Sunk in the middle of the western land: the rest stays connected. */
  EXPECT_EQ(turn(world_map::WEST_LAND.x, world_map::WEST_LAND.y, T_OCEAN),
            OLC_LAND_TO_OCEAN);
  EXPECT_EQ(map_get_continent(world_map::WEST_LAND.x, world_map::WEST_LAND.y),
            0);
  adjc_iterate(world_map::WEST_LAND.x, world_map::WEST_LAND.y, x, y) {
    if (map_get_terrain(x, y) != T_OCEAN) {
      EXPECT_EQ(map_get_continent(x, y), cont);
    }
  } adjc_iterate_end;
  EXPECT_EQ(map.num_continents, before);
  EXPECT_TRUE(tiles_of(capture(0).take()).empty());

  /* New land far from any: a new island with the next number. */
  EXPECT_EQ(turn(world_map::OPEN_OCEAN.x, world_map::OPEN_OCEAN.y, T_PLAINS),
            OLC_OCEAN_TO_LAND);
  EXPECT_EQ(map.num_continents, before + 1);
  EXPECT_EQ(
      map_get_continent(world_map::OPEN_OCEAN.x, world_map::OPEN_OCEAN.y),
      before + 1);
  EXPECT_TRUE(tiles_of(capture(0).take()).empty());

  /* Neither way: nothing at all. */
  EXPECT_EQ(turn(world_map::EAST_LAND.x, world_map::EAST_LAND.y, T_HILLS),
            OLC_NONE);
}

/* The river that flowed into the bay flows on across new land there. */
TEST_F(LandTest, NewLandInTheRiverMouthCarriesTheRiverOn)
{
  const auto bay = world_map::BAY;

  ASSERT_TRUE(map_has_special(world_map::RIVER_MOUTH.x,
                              world_map::RIVER_MOUTH.y, S_RIVER));
  EXPECT_EQ(turn(bay.x, bay.y, T_GRASSLAND), OLC_OCEAN_TO_LAND);
  EXPECT_TRUE(map_has_special(bay.x, bay.y, S_RIVER));

  /* New land whose river neighbours all touch the sea gets no river. */
  map_set_special(world_map::ISLAND.x, world_map::ISLAND.y, S_RIVER);
  EXPECT_EQ(turn(world_map::ISLAND.x + 1, world_map::ISLAND.y, T_GRASSLAND),
            OLC_OCEAN_TO_LAND);
  EXPECT_FALSE(
      map_has_special(world_map::ISLAND.x + 1, world_map::ISLAND.y, S_RIVER));
}

TEST_F(LandTest, RailroadReachesEveryCityOfThePlayer)
{
  struct city *a = fixture_add_city(player(0), 2, 4, "Aldermoor-by-the-Sea");
  struct city *b = fixture_add_city(player(0), 12, 3, "Brindlewick");
  (void)a;
  (void)b;

  terrain_control.may_road = true;
  upgrade_city_rails(player(0), true);
  EXPECT_TRUE(map_has_special(2, 4, S_RAILROAD));
  EXPECT_TRUE(map_has_special(12, 3, S_RAILROAD));
  const auto said = texts(capture(0));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "Game: New hope sweeps like fire through the country as the "
            "discovery of railroad is announced.\n      Workers "
            "spontaneously gather and upgrade all cities with railroads.");

  map_clear_special(2, 4, S_RAILROAD);
  terrain_control.may_road = false;
  upgrade_city_rails(player(0), false);
  EXPECT_FALSE(map_has_special(2, 4, S_RAILROAD));
  EXPECT_TRUE(texts(capture(0)).empty());
}

} // namespace
