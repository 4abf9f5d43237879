/* Step costs for units and the cached per-tile step costs. */
#include <gtest/gtest.h>

#include "city.h"
#include "map.h"
#include "movement.h"
#include "rules_fixture.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* A 3 x 3 block of tiles around (CX, CY); steps go from the centre. */
class MoveCostTest : public RulesTest {
protected:
  static constexpr int CX = 4, CY = 4;

  void SetUp() override
  {
    RulesTest::SetUp();
    terrain_control.river_move_mode = RMV_NORMAL;
  }

  /* The cost for a unit of the given type (or none, -1) of the step from
   * the centre to the neighbour in direction dir. */
  static int step(int type, enum direction8 dir)
  {
    int x = CX + DIR_DX[dir], y = CY + DIR_DY[dir];
    struct unit *punit = nullptr;
    int cost;

    if (type >= 0) {
      punit = create_unit_virtual(get_player(0), nullptr, type, false);
      punit->x = CX;
      punit->y = CY;
    }
    cost = punit ? map_move_cost(punit, x, y)
                 : tile_move_cost_ptrs(nullptr, map_get_tile(CX, CY),
                                       map_get_tile(x, y), CX, CY, x, y);
    if (punit) {
      destroy_unit_virtual(punit);
    }
    return cost;
  }

  static void put(enum direction8 dir, enum tile_terrain_type t,
                  enum tile_special_type s)
  {
    int x = CX + DIR_DX[dir], y = CY + DIR_DY[dir];

    map_set_terrain(x, y, t);
    map_get_tile(x, y)->special = s;
  }
  static void centre(enum tile_terrain_type t, enum tile_special_type s)
  {
    map_set_terrain(CX, CY, t);
    map_get_tile(CX, CY)->special = s;
  }
};

TEST_F(MoveCostTest, RulesInTheirOrder)
{
  const int none = -1;
  centre(T_GRASSLAND, S_ROAD | S_RAILROAD);
  put(DIR8_NORTH, T_MOUNTAINS, S_ROAD | S_RAILROAD);
  put(DIR8_EAST, T_HILLS, S_ROAD);
  put(DIR8_SOUTH, T_MOUNTAINS, S_NO_SPECIAL);
  put(DIR8_WEST, T_FOREST, S_RAILROAD);

  struct {
    int type;
    enum direction8 dir;
    int cost;
  } cases[] = {
      /* Rails cost nothing, even for units that ignore terrain. */
      {none, DIR8_NORTH, 0},
      {FX_UNIT_WARRIORS, DIR8_NORTH, 0},
      {FX_UNIT_EXPLORER, DIR8_NORTH, 0},
      /* Road next to rail is a road step. */
      {FX_UNIT_WARRIORS, DIR8_EAST, 1},
      /* No road at the far end: the terrain price of the destination. */
      {FX_UNIT_WARRIORS, DIR8_SOUTH, 9},
      {none, DIR8_SOUTH, 9},
      {FX_UNIT_WARRIORS, DIR8_WEST, 0},
      /* Terrain-ignoring units pay one third off the rails. */
      {FX_UNIT_EXPLORER, DIR8_SOUTH, 1},
      {FX_UNIT_EXPLORER, DIR8_EAST, 1},
      /* Everything that does not walk pays a full move, rails or not. */
      {FX_UNIT_GALLEY, DIR8_NORTH, 3},
      {FX_UNIT_FIGHTER, DIR8_NORTH, 3},
      {FX_UNIT_GYRO, DIR8_NORTH, 3},
      {FX_UNIT_GYRO, DIR8_SOUTH, 3},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(step(c.type, c.dir), c.cost)
        << "type " << c.type << " dir " << c.dir;
  }
}

TEST_F(MoveCostTest, RiverModes)
{
  /* River specials everywhere on forest: terrain price 6. */
  centre(T_FOREST, S_RIVER);
  put(DIR8_EAST, T_FOREST, S_RIVER);
  put(DIR8_SOUTHEAST, T_FOREST, S_RIVER);
  /* River terrain next to a river special is no river step. */
  put(DIR8_NORTH, T_RIVER, S_NO_SPECIAL);

  struct {
    enum special_river_move mode;
    int straight, diagonal, mixed;
  } cases[] = {
      {RMV_NORMAL, 6, 6, 3},
      {RMV_FAST_STRICT, 1, 6, 3},
      {RMV_FAST_RELAXED, 1, 2, 3},
      {RMV_FAST_ALWAYS, 1, 1, 3},
  };
  for (const auto &c : cases) {
    terrain_control.river_move_mode = c.mode;
    EXPECT_EQ(step(FX_UNIT_WARRIORS, DIR8_EAST), c.straight) << c.mode;
    EXPECT_EQ(step(FX_UNIT_WARRIORS, DIR8_SOUTHEAST), c.diagonal) << c.mode;
    EXPECT_EQ(step(FX_UNIT_WARRIORS, DIR8_NORTH), c.mixed) << c.mode;
  }

  /* Both ends of river terrain count as well. */
  terrain_control.river_move_mode = RMV_FAST_RELAXED;
  centre(T_RIVER, S_NO_SPECIAL);
  put(DIR8_NORTHEAST, T_RIVER, S_NO_SPECIAL);
  EXPECT_EQ(step(FX_UNIT_WARRIORS, DIR8_NORTH), 1);
  EXPECT_EQ(step(FX_UNIT_WARRIORS, DIR8_NORTHEAST), 2);
}

TEST_F(MoveCostTest, CachedCostsAroundCoastAndCity)
{
  /* Ocean east of the centre and south-east of it. */
  put(DIR8_EAST, T_OCEAN, S_NO_SPECIAL);
  put(DIR8_SOUTHEAST, T_OCEAN, S_NO_SPECIAL);
  put(DIR8_NORTH, T_HILLS, S_NO_SPECIAL);
  initialize_move_costs();

  const struct tile *c = map_get_tile(CX, CY);
  const struct tile *east = map_get_tile(CX + 1, CY);
  EXPECT_EQ(c->move_cost[DIR8_EAST], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(east->move_cost[DIR8_WEST], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(east->move_cost[DIR8_SOUTH], MOVE_COST_SEA);
  EXPECT_EQ(c->move_cost[DIR8_NORTH], 6);
  EXPECT_EQ(c->move_cost[DIR8_WEST], 3);

  /* A city on the coast: sea steps both ways. */
  struct city *pcity = create_city_virtual(get_player(0), CX, CY, "Port");
  map_get_tile(CX, CY)->city = pcity;
  reset_move_costs(CX, CY);
  EXPECT_EQ(c->move_cost[DIR8_EAST], MOVE_COST_SEA);
  EXPECT_EQ(c->move_cost[DIR8_SOUTHEAST], MOVE_COST_SEA);
  EXPECT_EQ(east->move_cost[DIR8_WEST], MOVE_COST_SEA);
  EXPECT_EQ(c->move_cost[DIR8_NORTH], 6);
  map_get_tile(CX, CY)->city = nullptr;
  remove_city_virtual(pcity);
}

TEST_F(MoveCostTest, OffMapDirectionsAreImpossible)
{
  /* The fixture wraps east-west only: the top row has no northern
   * neighbours, but the west edge reaches over to the east edge. */
  initialize_move_costs();
  const struct tile *corner = map_get_tile(0, 0);
  EXPECT_EQ(corner->move_cost[DIR8_NORTHWEST], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(corner->move_cost[DIR8_NORTH], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(corner->move_cost[DIR8_NORTHEAST], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(corner->move_cost[DIR8_WEST], 3);
  EXPECT_EQ(corner->move_cost[DIR8_SOUTHWEST], 3);
}

TEST_F(MoveCostTest, UnknownTerrainInTheClient)
{
  is_server = false;
  put(DIR8_EAST, T_OCEAN, S_NO_SPECIAL);
  put(DIR8_SOUTH, T_UNKNOWN, S_NO_SPECIAL);
  put(DIR8_WEST, T_UNKNOWN, S_NO_SPECIAL);
  map_set_terrain(CX + 1, CY + 1, T_UNKNOWN);

  const struct tile *east = map_get_tile(CX + 1, CY);
  reset_move_costs(CX + 1, CY);
  /* Ocean next to unknown might be sea: a sea step both ways. */
  EXPECT_EQ(east->move_cost[DIR8_SOUTH], MOVE_COST_SEA);
  EXPECT_EQ(map_get_tile(CX + 1, CY + 1)->move_cost[DIR8_NORTH],
            MOVE_COST_SEA);
  is_server = true;
}

} // namespace
