/* The goto path search and the choice of each step: every cheapest path
 * marked, the step kinds, unknown tiles, units and zones of control in the
 * way, ships landing cargo, and the fitness of the next tile with its
 * random tie-break. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draws.h"
#include "game.h"
#include "goto_world.h"
#include "gotohand.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

unsigned char vector_at(int x, int y)
{
  return warmap.vector[map_pos_to_index(x, y)];
}

int land_cost(int x, int y)
{
  return warmap.cost[map_pos_to_index(x, y)];
}

constexpr unsigned char bit(enum direction8 dir)
{
  return static_cast<unsigned char>(1u << dir);
}

using PathTest = GotoTest;

/* A lake at (2, 2) between the unit and its goal: the ways round the north
 * and the south cost the same, and both are marked. */
TEST_F(PathTest, EquallyCheapRoutesAreBothMarked)
{
  draw({"gggggggggg", "gggggggggg", "gg.ggggggg", "gggggggggg"});

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 1, 2);

  ASSERT_TRUE(find_the_shortest_path(warriors, 3, 2, GOTO_MOVE_ANY));
  EXPECT_EQ(vector_at(1, 2), bit(DIR8_NORTHEAST) | bit(DIR8_SOUTHEAST));
  EXPECT_EQ(vector_at(2, 1), bit(DIR8_SOUTHEAST));
  EXPECT_EQ(vector_at(2, 3), bit(DIR8_NORTHEAST));
  EXPECT_EQ(vector_at(1, 1), 0);
  EXPECT_EQ(land_cost(3, 2), 6);

  /* Equal fitness: the draws go on until one of the two comes up. */
  {
    DrawRecorder script({{8, 0}, {8, 4}, {8, 7}});

    EXPECT_EQ(find_a_direction(warriors, GOTO_MOVE_ANY, 3, 2), DIR8_SOUTHEAST);
    EXPECT_TRUE(script.script_done());
  }
  {
    DrawRecorder script({{8, 2}});

    EXPECT_EQ(find_a_direction(warriors, GOTO_MOVE_ANY, 3, 2), DIR8_NORTHEAST);
  }

  /* Next to the goal the direct step is taken without a draw. */
  place(warriors, 2, 1);
  ASSERT_TRUE(find_the_shortest_path(warriors, 3, 2, GOTO_MOVE_ANY));

  DrawRecorder none;

  EXPECT_EQ(find_a_direction(warriors, GOTO_MOVE_ANY, 3, 2), DIR8_SOUTHEAST);
  EXPECT_TRUE(none.draws().empty());
}

TEST_F(PathTest, OwnTileNeedsNoSearch)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  ASSERT_TRUE(find_the_shortest_path(warriors, 5, 5, GOTO_MOVE_ANY));
  warmap.vector[map_pos_to_index(4, 4)] = 0x5a;
  EXPECT_TRUE(find_the_shortest_path(warriors, 4, 4, GOTO_MOVE_ANY));
  EXPECT_EQ(vector_at(4, 4), 0x5a);
}

/* Under the cardinal restriction neither the search nor the step choice
 * uses a diagonal. */
TEST_F(PathTest, CardinalOnlyUsesNoDiagonal)
{
  struct unit *settlers = add_unit(me(), FX_UNIT_SETTLERS, 1, 1);
  const unsigned char diagonals = bit(DIR8_NORTHWEST) | bit(DIR8_NORTHEAST)
                                  | bit(DIR8_SOUTHWEST) | bit(DIR8_SOUTHEAST);

  ASSERT_TRUE(find_the_shortest_path(settlers, 4, 3, GOTO_MOVE_CARDINAL_ONLY));
  EXPECT_EQ(land_cost(4, 3), 15);
  EXPECT_EQ(vector_at(1, 1), bit(DIR8_EAST) | bit(DIR8_SOUTH));
  whole_map_iterate(x, y) {
    EXPECT_EQ(vector_at(x, y) & diagonals, 0) << x << "," << y;
  } whole_map_iterate_end;

  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(
        find_the_shortest_path(settlers, 4, 3, GOTO_MOVE_CARDINAL_ONLY));

    const int dir = find_a_direction(settlers, GOTO_MOVE_CARDINAL_ONLY, 4, 3);

    ASSERT_TRUE(dir == DIR8_EAST || dir == DIR8_SOUTH) << dir;
    int x, y;

    ASSERT_TRUE(map_step(settlers->x, settlers->y,
                         static_cast<enum direction8>(dir), &x, &y));
    place(settlers, x, y);
  }
  EXPECT_EQ(settlers->x + settlers->y, 7);

  /* Without the restriction the diagonal is the way. */
  place(settlers, 1, 1);
  ASSERT_TRUE(find_the_shortest_path(settlers, 4, 3, GOTO_MOVE_ANY));
  EXPECT_EQ(land_cost(4, 3), 9);
}

/* A human player's unit prefers known land: an unknown tile costs five
 * moves (one under the straightest restriction, in its straight
 * direction); computer players know no such preference. */
TEST_F(PathTest, UnknownTilesCostFiveMovesForHumans)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 1, 1);

  map_clear_known(2, 1, me());

  struct {
    bool ai;
    enum goto_move_restriction restriction;
    int unknown_cost;
    unsigned char first_steps;
  } cases[] = {
      {false, GOTO_MOVE_ANY, 15, bit(DIR8_NORTHEAST) | bit(DIR8_SOUTHEAST)},
      {false, GOTO_MOVE_STRAIGHTEST, 1, bit(DIR8_EAST)},
      {true, GOTO_MOVE_ANY, 3,
       bit(DIR8_NORTHEAST) | bit(DIR8_EAST) | bit(DIR8_SOUTHEAST)},
  };
  for (const auto &c : cases) {
    me()->ai.control = c.ai;
    ASSERT_TRUE(find_the_shortest_path(warriors, 3, 1, c.restriction));
    EXPECT_EQ(land_cost(2, 1), c.unknown_cost) << c.restriction << c.ai;
    EXPECT_EQ(vector_at(1, 1), c.first_steps) << c.restriction << c.ai;
  }
}

/* Units in the way: a human player's unit goes round, a computer player's
 * military unit goes through enemies, anybody may aim at them. */
TEST_F(PathTest, UnitsInTheWay)
{
  draw({"..........", "gggggggggg"}, T_OCEAN);

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 0, 1);
  struct unit *settlers = add_unit(me(), FX_UNIT_SETTLERS, 1, 1);

  add_unit(enemy(), FX_UNIT_WARRIORS, 4, 1);
  add_unit(friend_(), FX_UNIT_WARRIORS, 2, 1);

  EXPECT_FALSE(find_the_shortest_path(warriors, 7, 1, GOTO_MOVE_ANY));
  EXPECT_TRUE(find_the_shortest_path(warriors, 4, 1, GOTO_MOVE_ANY))
      << "the enemy itself is a goal";
  EXPECT_EQ(land_cost(4, 1), 12);

  me()->ai.control = true;
  EXPECT_TRUE(find_the_shortest_path(warriors, 7, 1, GOTO_MOVE_ANY));
  EXPECT_EQ(land_cost(7, 1), 21);
  EXPECT_FALSE(find_the_shortest_path(settlers, 7, 1, GOTO_MOVE_ANY))
      << "not military";
}

/* Zones of control: from its own tile a unit never slips between two
 * enemy zones; further on the step counts when the unit could have come
 * around, that is when no enemy stands beside the tile on a side it did
 * not come from. */
TEST_F(PathTest, ZonesOfControl)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 2, 4);

  add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);

  EXPECT_FALSE(goto_zoc_ok(warriors, 2, 4, 3, 4, 0xff));
  EXPECT_FALSE(goto_zoc_ok(warriors, 3, 4, 4, 4, bit(DIR8_WEST)));
  EXPECT_TRUE(
      goto_zoc_ok(warriors, 3, 4, 4, 4, bit(DIR8_WEST) | bit(DIR8_NORTH)));
  EXPECT_TRUE(goto_zoc_ok(warriors, 2, 4, 2, 5, 0));

  /* The first step keeps out of the zone. */
  ASSERT_TRUE(find_the_shortest_path(warriors, 4, 5, GOTO_MOVE_ANY));
  EXPECT_EQ(vector_at(2, 4), bit(DIR8_SOUTHEAST));
  EXPECT_EQ(land_cost(4, 5), 6);
}

/* A ship whose land units would land on a shore held by enemies pays 60
 * for that step, unless the cargo can land anyway (marines, a shore out of
 * any enemy zone) or it carries none. */
TEST_F(PathTest, LandingCargoOnAnOccupiedShore)
{
  draw({"..........", "....gggggg", "....gggggg", ".........."});

  struct {
    int cargo;         /* unit type, or -1 */
    bool second_enemy; /* puts the shore into an enemy zone */
    int cost;
  } cases[] = {
      {FX_UNIT_WARRIORS, true, 63},
      {FX_UNIT_WARRIORS, false, 6},
      {FX_UNIT_MARINE, true, 6},
      {-1, true, 6},
  };
  for (const auto &c : cases) {
    std::vector<struct unit *> units;
    struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 2, 1);

    units.push_back(galley);
    if (c.cargo >= 0) {
      units.push_back(add_unit(me(), c.cargo, 2, 1));
    }
    units.push_back(add_unit(enemy(), FX_UNIT_WARRIORS, 4, 1));
    if (c.second_enemy) {
      units.push_back(add_unit(enemy(), FX_UNIT_WARRIORS, 5, 1));
    }
    ASSERT_TRUE(find_the_shortest_path(galley, 4, 1, GOTO_MOVE_ANY));
    EXPECT_EQ(warmap.seacost[map_pos_to_index(4, 1)], c.cost)
        << c.cargo << " " << c.second_enemy;
    remove_units(units);
  }
}

/* The step's fitness: the unit's and its allies' defence on the tile,
 * less what nearby enemies could do; the best direction wins, ties at
 * random.  The lake at (2, 2) leaves two equally cheap first steps, (2, 1)
 * to the north-east and (2, 3) to the south-east. */
TEST_F(PathTest, FitnessOfTheNextTile)
{
  draw({"gggggggggg", "gggggggggg", "gg.ggggggg", "gggggggggg"});

  struct {
    const char *what;
    std::vector<Draw> draws;
    int dir;
  } cases[] = {
      {"equal", {{8, 7}}, DIR8_SOUTHEAST},
      {"an enemy near the north", {{8, 2}, {8, 7}}, DIR8_SOUTHEAST},
      /* u = 300 x 200 = 60000: u^2 does not fit in 32 bits. */
      {"a strong defender with an ally", {{8, 7}, {8, 2}}, DIR8_NORTHEAST},
  };
  for (const auto &c : cases) {
    std::vector<struct unit *> units;
    const std::string what = c.what;
    struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 1, 2);

    units.push_back(punit);
    if (what == "an enemy near the north") {
      units.push_back(add_unit(enemy(), FX_UNIT_WARRIORS, 3, 0));
    } else if (what == "a strong defender with an ally") {
      unit_types[FX_UNIT_GUNMEN].defense_strength = 30;
      unit_types[FX_UNIT_GUNMEN].hp = 200;
      wipe_unit(punit);
      punit = add_unit(me(), FX_UNIT_GUNMEN, 1, 2);
      punit->hp = 200;
      units[0] = punit;
      units.push_back(add_unit(friend_(), FX_UNIT_WARRIORS, 2, 1));
    }
    ASSERT_TRUE(find_the_shortest_path(punit, 3, 2, GOTO_MOVE_ANY)) << what;
    {
      DrawRecorder script(c.draws);

      EXPECT_EQ(find_a_direction(punit, GOTO_MOVE_ANY, 3, 2), c.dir) << what;
      EXPECT_TRUE(script.script_done()) << what;
    }
    remove_units(units);
  }
}

} // namespace
