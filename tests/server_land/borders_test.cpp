/* National borders: which city claims a tile, claimed ocean, the radius
 * rule, and the tiles sent when a city changes the borders. */
#include <set>
#include <utility>

#include "capture.h"
#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "test_world.h"

namespace {

class BordersTest : public ZyrServerWorldTest {
protected:
  struct city *city_at(int pl, int x, int y, int founded)
  {
    /* The owner knows its city's radius, as a founder does. */
    square_iterate(x, y, 2, kx, ky) {
      map_set_known(kx, ky, player(pl));
    } square_iterate_end;
    struct city *pcity = fixture_add_city(player(pl), x, y);

    pcity->turn_founded = founded;
    pcity->ppl_elvis =
        pcity->size; /* every citizen placed, as the rules keep it */
    return pcity;
  }
};

/* Two cities of different players at the same squared distance (4) from
 * (11, 4): the older one wins whichever is met first. */
TEST_F(BordersTest, EquidistantTileGoesToTheOlderCity)
{
  for (int older : {0, 1}) {
    SCOPED_TRACE(older);
    TearDown();
    SetUp();
    game.borders = 2;
    city_at(0, 11, 2, older == 0 ? 3 : 9);
    city_at(1, 11, 6, older == 1 ? 3 : 9);
    map_calculate_borders();
    EXPECT_EQ(map_get_owner(11, 4), player(older));
    EXPECT_EQ(map_get_owner(12, 4), player(older)); /* 5 from both */
  }
}

/* A tile next to cities goes to the oldest of them, even when a younger
 * one is nearer. */
TEST_F(BordersTest, AdjacentCityWinsAndTheOldestAdjacentOfAll)
{
  game.borders = 2;
  city_at(0, 12, 2, 7); /* straight north of (12, 3), distance 1 */
  city_at(1, 11, 4, 2); /* diagonal to (12, 3), distance 2 */
  map_calculate_borders();
  EXPECT_EQ(map_get_owner(12, 3), player(1));
}

TEST_F(BordersTest, ClaimRadiusIsBordersTimesBordersPlusOne)
{
  game.borders = 3; /* up to a squared distance of 12 */
  city_at(0, 2, 2, 1);
  map_calculate_borders();
  EXPECT_EQ(map_get_owner(5, 3), player(0)); /* 9 + 1 = 10 */
  EXPECT_EQ(map_get_owner(5, 4), nullptr);   /* 9 + 4 = 13 */
  EXPECT_EQ(map_get_owner(2, 5), player(0)); /* 9 */
  /* Another continent is never claimed. */
  EXPECT_EQ(map_get_owner(world_map::ISLAND.x, world_map::ISLAND.y), nullptr);
}

TEST_F(BordersTest, OceanIsClaimedOnlyWithMoreThanFourLandNeighbours)
{
  game.borders = 2;
  city_at(0, 2, 4, 1);  /* 4 from (4, 4), which has 5 land neighbours */
  city_at(1, 12, 3, 1); /* 5 from (14, 4), which has 4 */
  map_calculate_borders();
  EXPECT_EQ(
      map_get_owner(world_map::OCEAN_5_LAND.x, world_map::OCEAN_5_LAND.y),
      player(0));
  EXPECT_EQ(
      map_get_owner(world_map::OCEAN_4_LAND.x, world_map::OCEAN_4_LAND.y),
      nullptr);
}

TEST_F(BordersTest, WithoutBordersNoOwnerIsEverSetNorCleared)
{
  game.borders = 0;
  struct city *pcity = city_at(0, 12, 3, 1);
  map_set_owner(2, 4, player(2)); /* as a loaded game left it */
  map_calculate_borders();
  map_update_borders_city_change(pcity);
  EXPECT_EQ(map_get_owner(12, 4), nullptr);
  EXPECT_EQ(map_get_owner(2, 4), player(2));
}

/* A new city claims its surroundings and sends each changed tile. */
TEST_F(BordersTest, CityChangeSendsTheTilesWhoseOwnerChanged)
{
  game.borders = 1; /* squared distance up to 2: the 3 x 3 square */
  map_know_all(player(0));
  capture(0).clear();

  struct city *pcity = city_at(0, 12, 3, 1);
  map_update_borders_city_change(pcity);
  std::set<std::pair<int, int>> sent;
  for (const auto &t : tiles_of(capture(0).take())) {
    EXPECT_EQ(t.owner, player(0)->player_no);
    sent.insert({t.x, t.y});
  }
  std::set<std::pair<int, int>> square;
  square_iterate(12, 3, 1, x, y) {
    square.insert({x, y});
    EXPECT_EQ(map_get_owner(x, y), player(0));
  } square_iterate_end;
  EXPECT_EQ(sent, square);

  /* Nothing changes the second time: nothing is sent. */
  map_update_borders_city_change(pcity);
  EXPECT_TRUE(tiles_of(capture(0).take()).empty());
}

} // namespace
