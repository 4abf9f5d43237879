/* Aircraft of the computer players: the strike reach and the ring order
 * of the target search, which cities are bombed, the refuel points, the
 * way back when fuel runs low, and aircraft as production. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "aiair.h"
#include "aidata.h"
#include "aiunit.h"
#include "city.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "tech.h"
#include "test_world.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* The test world's map (16 x 10, wrapping east to west); me() is a
 * computer player without handicaps, at war with enemy() and allied with
 * friend_(), and knows the whole map. */
class AiAirTest : public ZyrServerWorldTest {
protected:
  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    TestWorld::set_diplstate(me(), enemy(), DS_WAR);
    TestWorld::set_diplstate(me(), friend_(), DS_ALLIANCE);
    TestWorld::set_diplstate(enemy(), friend_(), DS_WAR);
    players_iterate(pplayer) {
      ai_data_init(pplayer);
    } players_iterate_end;
    me()->ai.control = true;
    me()->ai.handicap = H_NONE;
    me()->ai.fuzzy = 0;
    me()->ai.science_cost = 100;
    map_know_and_see_all(me());
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      ai_data_done(pplayer);
    } players_iterate_end;
    ZyrServerWorldTest::TearDown();
  }

  static struct player *me() { return get_player(0); }
  static struct player *enemy() { return get_player(1); }
  static struct player *friend_() { return get_player(2); }

  static struct unit *add_unit(struct player *pplayer, int type, int x, int y)
  {
    return create_unit(pplayer, x, y, type, false, 0, -1);
  }
  /* An aircraft with whole moves and turns of fuel left. */
  static struct unit *add_fighter(int x, int y, int moves, int fuel)
  {
    struct unit *punit = add_unit(me(), FX_UNIT_FIGHTER, x, y);

    punit->moves_left = moves * SINGLE_MOVE;
    punit->fuel = fuel;
    return punit;
  }
  static void place(struct unit *punit, int x, int y)
  {
    unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
    punit->x = x;
    punit->y = y;
    unit_list_insert_back(&map_get_tile(x, y)->units, punit);
  }
};

/* Row 4 of the map is land from x = 5 to 13: a target at (8, 4) and an
 * aircraft d tiles west of it.  With one turn of fuel the aircraft must
 * strike and be back within its moves: (moves - 1) / 2 tiles. */
TEST_F(AiAirTest, StrikeReachCountsTheWayBackOnTheLastTurnOfFuel)
{
  struct Case {
    int moves, fuel, distance;
    bool found;
  };
  const Case cases[] = {
      {7, 1, 3, true}, /* (7 - 1) / 2 = 3 */
      {7, 1, 4, false},
      {7, 2, 4, true}, /* fuel for another turn: all 7 moves */
      {7, 2, 7, true},
      {7, 2, 8, false},
      {3, 1, 1, true},  /* (3 - 1) / 2 = 1 */
      {2, 1, 1, false}, /* (2 - 1) / 2 = 0 */
      {0, 1, 1, false}, /* no moves: only its own tile */
  };
  struct unit *target = add_unit(enemy(), FX_UNIT_WARRIORS, 8, 4);
  struct unit *plane = add_fighter(8, 8, 0, 1);

  for (const Case &c : cases) {
    place(plane, 8 - c.distance, 4);
    plane->moves_left = c.moves * SINGLE_MOVE;
    plane->fuel = c.fuel;
    plane->goto_dest.x = -1;
    plane->goto_dest.y = -1;

    const int profit = find_something_to_bomb(plane, plane->x, plane->y);

    EXPECT_EQ(profit > 0, c.found) << c.moves << " moves, fuel " << c.fuel
                                   << ", " << c.distance << " tiles";
    if (c.found) {
      EXPECT_EQ(plane->goto_dest.x, target->x);
      EXPECT_EQ(plane->goto_dest.y, target->y);
    } else {
      EXPECT_EQ(plane->goto_dest.x, -1) << "left as it was";
    }
  }

  /* From another base a strike starts with the type's full moves: 10,
   * so (10 - 1) / 2 = 4 tiles with one turn of fuel. */
  place(plane, 0, 0);
  plane->moves_left = SINGLE_MOVE;
  plane->fuel = 1;
  EXPECT_GT(find_something_to_bomb(plane, 4, 4), 0);
  EXPECT_EQ(find_something_to_bomb(plane, 3, 4), 0);
}

TEST_F(AiAirTest, RingsGoOutwardRowsFirstThenColumns)
{
  std::vector<std::pair<int, int>> seen;
  const auto collect = [&seen](int x, int y) {
    seen.emplace_back(x, y);
    return false;
  };

  EXPECT_FALSE(air_iterate_outward(5, 5, 1, collect));
  const std::vector<std::pair<int, int>> ring1 = {
      {5, 5},                 /* the centre */
      {4, 6}, {5, 6}, {6, 6}, /* the row below */
      {4, 4}, {5, 4}, {6, 4}, /* the row above */
      {6, 5},                 /* the east column */
      {4, 5}};                /* the west column */
  EXPECT_EQ(seen, ring1);

  /* In a corner: the row above is off the map, the west wraps round. */
  seen.clear();
  air_iterate_outward(0, 0, 1, collect);
  const std::vector<std::pair<int, int>> corner = {{0, 0}, {15, 1}, {0, 1},
                                                   {1, 1}, {1, 0},  {15, 0}};
  EXPECT_EQ(seen, corner);

  /* A visit that says stop ends the walk. */
  int visits = 0;

  EXPECT_TRUE(air_iterate_outward(5, 5, 3, [&visits](int x, int y) {
    visits++;
    return x == 6 && y == 4;
  }));
  EXPECT_EQ(visits, 7);
}

TEST_F(AiAirTest, EqualTargetsKeepTheFirstInRingOrder)
{
  /* Both next to the aircraft: the east column comes before the west. */
  add_unit(enemy(), FX_UNIT_WARRIORS, 7, 4);
  add_unit(enemy(), FX_UNIT_WARRIORS, 9, 4);

  struct unit *plane = add_fighter(8, 4, 7, 2);
  const int profit = find_something_to_bomb(plane, 8, 4);

  ASSERT_GT(profit, 0);
  EXPECT_EQ(plane->goto_dest.x, 9);
  EXPECT_EQ(plane->goto_dest.y, 4);
  EXPECT_EQ(ai_evaluate_tile_for_air_attack(plane, 7, 4), profit);
}

TEST_F(AiAirTest, ProfitCountsDamageAndIsDiscountedByTheBuildTurns)
{
  add_unit(enemy(), FX_UNIT_WARRIORS, 9, 4);
  struct unit *plane = add_fighter(8, 4, 7, 2);
  const int full = ai_evaluate_tile_for_air_attack(plane, 9, 4);

  ASSERT_GT(full, 0);
  /* A damaged aircraft counts as dearer, and also wins less often. */
  plane->hp = unit_type(plane)->hp / 2;
  const int damaged = ai_evaluate_tile_for_air_attack(plane, 9, 4);

  EXPECT_LT(damaged, full);
  /* Nobody there: nothing to strike; a friend's unit is no target. */
  EXPECT_EQ(ai_evaluate_tile_for_air_attack(plane, 10, 4), 0);
  plane->hp = unit_type(plane)->hp;
  add_unit(friend_(), FX_UNIT_WARRIORS, 8, 5);
  EXPECT_EQ(find_something_to_bomb(plane, 8, 4), full);
  EXPECT_EQ(plane->goto_dest.x, 9);
}

TEST_F(AiAirTest, CityIsBombedOnlyWhenALandAttackIsPlanned)
{
  struct city *acity = test_world_add_city(enemy(), 12, 3, "Target");

  add_unit(enemy(), FX_UNIT_WARRIORS, 12, 3);
  struct unit *plane = add_fighter(10, 4, 7, 2);

  EXPECT_FALSE(ai_should_we_air_attack_tile(plane, 12, 3));
  EXPECT_EQ(find_something_to_bomb(plane, 10, 4), 0);
  acity->ai.invasion = 2; /* another bit: still no land attack */
  EXPECT_EQ(find_something_to_bomb(plane, 10, 4), 0);
  acity->ai.invasion = 1;
  EXPECT_GT(find_something_to_bomb(plane, 10, 4), 0);

  /* The build advisor's virtual aircraft counts the city as a target. */
  acity->ai.invasion = 0;
  struct unit *virtual_plane =
      create_unit_virtual(me(), nullptr, FX_UNIT_FIGHTER, false);

  virtual_plane->x = 10;
  virtual_plane->y = 4;
  EXPECT_TRUE(ai_should_we_air_attack_tile(virtual_plane, 12, 3));
  EXPECT_GT(find_something_to_bomb(virtual_plane, 10, 4), 0);
  EXPECT_EQ(virtual_plane->goto_dest.x, 12);
  destroy_unit_virtual(virtual_plane);
}

TEST_F(AiAirTest, NearestRefuelPointInRingOrderWithinTheMovesLeft)
{
  /* Both four tiles from (8, 8) on the row y = 6: the east column first. */
  test_world_add_city(friend_(), 4, 6, "Allied");
  test_world_add_city(me(), 12, 6, "Own");
  test_world_add_city(enemy(), 8, 6, "Hostile");

  struct unit *plane = add_fighter(8, 8, 4, 1);
  int x = -1, y = -1;

  ASSERT_TRUE(find_nearest_airbase(8, 8, plane, &x, &y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 6));
  plane->moves_left = 3 * SINGLE_MOVE;
  EXPECT_FALSE(find_nearest_airbase(8, 8, plane, &x, &y));

  /* An airbase in the row above comes before both columns. */
  map_set_special(9, 4, S_AIRBASE);
  update_tile_knowledge(me(), 9, 4);
  plane->moves_left = 4 * SINGLE_MOVE;
  ASSERT_TRUE(find_nearest_airbase(8, 8, plane, &x, &y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(9, 4));
}

TEST_F(AiAirTest, AircraftInTheAirFliesBackToRefuel)
{
  struct city *home = test_world_add_city(me(), 12, 6, "Own");
  struct unit *plane = add_fighter(8, 8, 5, 1);
  const int id = plane->id;

  ai_manage_airunit(me(), plane);
  plane = find_unit_by_id(id);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(std::make_pair(plane->x, plane->y),
            std::make_pair(home->x, home->y));
  EXPECT_EQ(plane->moves_left, 1 * SINGLE_MOVE);

  /* Out of reach of every refuel point it stays where it is. */
  struct unit *lost = add_fighter(4, 0, 2, 1);

  ai_manage_airunit(me(), lost);
  EXPECT_EQ(std::make_pair(lost->x, lost->y), std::make_pair(4, 0));
  EXPECT_EQ(lost->moves_left, 2 * SINGLE_MOVE);
}

TEST_F(AiAirTest, AircraftRefuellingOnItsBaseWaits)
{
  get_unit_type(FX_UNIT_FIGHTER)->fuel = 2;
  test_world_add_city(me(), 12, 6, "Own");
  add_unit(enemy(), FX_UNIT_WARRIORS, 11, 6);

  struct unit *plane = add_fighter(12, 6, 10, 1);

  ai_manage_airunit(me(), plane);
  EXPECT_EQ(std::make_pair(plane->x, plane->y), std::make_pair(12, 6));
  EXPECT_EQ(plane->moves_left, 10 * SINGLE_MOVE);
}

TEST_F(AiAirTest, FuelledAircraftStrikesAndComesBack)
{
  test_world_add_city(me(), 12, 6, "Own");
  struct unit *target = add_unit(enemy(), FX_UNIT_WARRIORS, 12, 4);
  const int target_id = target->id;
  struct unit *plane = add_fighter(12, 6, 10, 1);
  const int id = plane->id;

  ai_manage_airunit(me(), plane);

  /* One of them died in the strike; a surviving aircraft is back. */
  plane = find_unit_by_id(id);
  EXPECT_TRUE(!plane || !find_unit_by_id(target_id));
  if (plane) {
    EXPECT_TRUE(
        is_airunit_refuel_point(plane->x, plane->y, me(), plane->type, false));
  }
}

TEST_F(AiAirTest, AircraftAreBuiltWhenATargetIsInReach)
{
  struct city *pcity = test_world_add_city(me(), 12, 6, "Own");

  add_unit(enemy(), FX_UNIT_WARRIORS, 12, 4);
  fixture_learn(me(), {FX_TECH_LETTERING, FX_TECH_METALWORK, FX_TECH_SCRIPT,
                       FX_TECH_COINAGE, FX_TECH_KINGSHIP, FX_TECH_POWDER});

  struct ai_choice choice = {0, 0, CT_BUILDING};

  /* No advance that makes aircraft known: nothing is looked at. */
  ASSERT_FALSE(player_knows_techs_with_flag(me(), TF_BUILD_AIRBORNE));
  EXPECT_FALSE(ai_choose_attacker_air(me(), pcity, &choice));

  fixture_learn(me(), {FX_TECH_ROCKETRY});
  ASSERT_TRUE(player_knows_techs_with_flag(me(), TF_BUILD_AIRBORNE));
  ASSERT_TRUE(can_build_unit(pcity, FX_UNIT_FIGHTER));

  me()->ai.handicap = H_NOPLANES;
  EXPECT_FALSE(ai_choose_attacker_air(me(), pcity, &choice));
  me()->ai.handicap = H_NONE;

  /* An urgent choice of another kind stays. */
  choice = {FX_UNIT_WARRIORS, 100, CT_DEFENDER};
  EXPECT_FALSE(ai_choose_attacker_air(me(), pcity, &choice));
  EXPECT_EQ(choice.want, 100);

  choice = {0, 0, CT_BUILDING};
  ASSERT_TRUE(ai_choose_attacker_air(me(), pcity, &choice));
  EXPECT_EQ(choice.choice, FX_UNIT_FIGHTER);
  EXPECT_EQ(choice.type, CT_ATTACKER);
  EXPECT_GT(choice.want, 0);

  /* A want already above the aircraft's is kept. */
  const int want = choice.want;

  choice = {0, want, CT_ATTACKER};
  EXPECT_FALSE(ai_choose_attacker_air(me(), pcity, &choice));
}

} // namespace
