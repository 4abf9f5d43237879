/* Air moves: the flight test between two tiles, what looks safe to fly
 * over, and the refuelling routes of air units. */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "airgoto.h"
#include "city.h"
#include "game.h"
#include "goto_world.h"
#include "gotohand.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

using AirTest = GotoTest;

/* From (2, 5) to (8, 5): six tiles. */
TEST_F(AirTest, FlightBetweenTwoTiles)
{
  EXPECT_EQ(air_can_move_between(6, 2, 5, 8, 5, me()), 0)
      << "moves equal to the distance";
  EXPECT_EQ(air_can_move_between(5, 2, 5, 8, 5, me()), -1) << "one move fewer";
  EXPECT_EQ(air_can_move_between(9, 2, 5, 8, 5, me()), 3);
  EXPECT_EQ(air_can_move_between(4, 2, 5, 2, 5, me()), 4) << "no flight";

  /* Units of others on the straight line: a detour as short, then none. */
  add_unit(friend_(), FX_UNIT_WARRIORS, 4, 5);
  EXPECT_EQ(air_can_move_between(6, 2, 5, 8, 5, me()), 0) << "allies";
  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 5);
  EXPECT_EQ(air_can_move_between(6, 2, 5, 8, 5, me()), 0) << "round it";
  for (int y = 0; y < 10; y++) {
    add_unit(enemy(), FX_UNIT_WARRIORS, 6, y);
  }
  EXPECT_EQ(air_can_move_between(20, 2, 5, 8, 5, me()), -1) << "a wall";

  /* The goal itself is not tested: an enemy there can be reached. */
  EXPECT_EQ(air_can_move_between(3, 2, 5, 5, 5, me()), 0);
}

/* What looks safe to fly over: not a city of others, not a tile with their
 * units; what the player does not know or see counts as safe under the
 * map and fog handicaps, which every human player has. */
TEST_F(AirTest, AirspaceLooksSafe)
{
  add_unit(enemy(), FX_UNIT_WARRIORS, 1, 1);
  add_unit(friend_(), FX_UNIT_WARRIORS, 2, 1);
  add_city(friend_(), 3, 1, "Friendly");
  add_city(enemy(), 4, 1, "Hostile");
  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 1);
  map_clear_known(5, 1, me());

  struct {
    int x;
    bool human, ai_without_handicaps;
  } cases[] = {
      {0, true, true}, {1, false, false}, {2, true, true},
      {3, true, true}, {4, false, false}, {5, true, false},
  };
  for (const auto &c : cases) {
    me()->ai.control = false;
    EXPECT_EQ(airspace_looks_safe(c.x, 1, me()), c.human) << c.x;
    me()->ai.control = true;
    me()->ai.handicap = 0;
    EXPECT_EQ(airspace_looks_safe(c.x, 1, me()), c.ai_without_handicaps)
        << c.x;
  }
}

/* A bomber-like plane: eight moves a turn, two turns of fuel. */
class AirRouteTest : public GotoTest {
protected:
  goto_world_options world() const override
  {
    return {.xsize = 40, .ysize = 6};
  }
  void SetUp() override
  {
    GotoTest::SetUp();
    unit_types[FX_UNIT_FIGHTER].move_rate = 8 * SINGLE_MOVE;
    unit_types[FX_UNIT_FIGHTER].fuel = 2;
  }
  struct unit *bomber(int x, int y)
  {
    struct unit *punit = add_unit(me(), FX_UNIT_FIGHTER, x, y);

    punit->fuel = 2;
    return punit;
  }
};

/* Two tanks away with an allied city between: the city is the first hop;
 * an enemy in that city, or no city at all, leaves no route; an air base
 * serves as well. */
TEST_F(AirRouteTest, FirstHopOfARoute)
{
  add_city(me(), 2, 2, "Home");
  struct city *between = add_city(friend_(), 17, 2, "Between");
  struct unit *plane = bomber(2, 2);
  int x = 32, y = 2;

  ASSERT_TRUE(find_air_first_destination(plane, &x, &y));
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, 2);

  /* A goal within the tank is flown to directly. */
  x = 15;
  y = 4;
  ASSERT_TRUE(find_air_first_destination(plane, &x, &y));
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 4);

  struct unit *occupier = add_unit(enemy(), FX_UNIT_WARRIORS, 17, 2);

  x = 32;
  y = 2;
  EXPECT_FALSE(find_air_first_destination(plane, &x, &y))
      << "an enemy-occupied city is no refuel point";
  EXPECT_EQ(x, 32);

  wipe_unit(occupier);
  game_remove_city(between);
  EXPECT_FALSE(find_air_first_destination(plane, &x, &y));

  map_set_special(18, 3, S_AIRBASE);
  ASSERT_TRUE(find_air_first_destination(plane, &x, &y));
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 3);
}

/* The turns of a route decide before the moves left: with two cities
 * in reach the one that leaves the goal one turn nearer wins. */
TEST_F(AirRouteTest, FewerTurnsFirst)
{
  add_city(me(), 2, 2, "Home");
  add_city(friend_(), 12, 2, "Near");
  add_city(friend_(), 18, 2, "Far");

  struct unit *plane = bomber(2, 2);
  int x = 34, y = 2;

  /* Via Far: 16 + 16 tiles, two turns each; from Near the goal is 22
   * tiles on, beyond a full tank. */
  ASSERT_TRUE(find_air_first_destination(plane, &x, &y));
  EXPECT_EQ(x, 18);
}

/* The search itself: turns and moves left of the points it reaches. */
TEST_F(AirRouteTest, RefuelPointsOfTheSearch)
{
  add_city(me(), 2, 2, "Home");
  add_city(friend_(), 17, 2, "Between");
  add_city(enemy(), 25, 2, "Enemy");
  map_set_special(30, 2, S_AIRBASE);

  struct pqueue *queue =
      refuel_iterate_init(me(), 2, 2, 36, 2, true, 16, 8, 2);
  struct refuel *point;
  std::vector<std::tuple<int, int, int, int>> seen;

  while ((point = refuel_iterate_next(queue))) {
    seen.emplace_back(get_refuel_x(point), point->type,
                      get_turns_to_refuel(point), point->moves_left);
    refuel_iterate_process(queue, point);
  }
  refuel_iterate_end(queue);

  /* Home (the start's own city) comes out at once, so not here; then
   * Between (15 tiles: 1 left, 2 turns), the goal (19 tiles from
   * Between: too far) never.  The enemy city and the air base (cities
   * only) are no points. */
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_tuple(17, static_cast<int>(FUEL_CITY), 2, 1));
}

/* Standing in a city with fuel 1 and a goal within the tank: the goal is
 * the first hop.  With too few moves left this turn the plane waits in
 * the city: the first hop is its own tile. */
TEST_F(AirTest, FighterInACity)
{
  add_city(me(), 2, 2, "Base");

  struct unit *fighter = add_unit(me(), FX_UNIT_FIGHTER, 2, 2);
  int x = 7, y = 5;

  ASSERT_TRUE(find_air_first_destination(fighter, &x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);

  fighter->moves_left = SINGLE_MOVE;
  fighter->activity = ACTIVITY_GOTO;
  fighter->goto_dest.x = 7;
  fighter->goto_dest.y = 5;
  ASSERT_TRUE(find_air_first_destination(fighter, &x, &y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);

  EXPECT_EQ(do_unit_goto(fighter, GOTO_MOVE_ANY, false), GR_WAITING);
  EXPECT_TRUE(fighter->done_moving);
  EXPECT_EQ(fighter->activity, ACTIVITY_GOTO);

  /* The goal on its own tile adds no goal point: no route. */
  x = 2;
  y = 2;
  EXPECT_FALSE(find_air_first_destination(fighter, &x, &y));

  /* Out of the city with no fuel to come back: no route, the goto ends. */
  struct unit *stray = add_unit(me(), FX_UNIT_FIGHTER, 8, 8);

  stray->activity = ACTIVITY_GOTO;
  stray->goto_dest.x = 0;
  stray->goto_dest.y = 0;
  stray->moves_left = 2 * SINGLE_MOVE;
  EXPECT_EQ(do_unit_goto(stray, GOTO_MOVE_ANY, false), GR_FAILED);
  EXPECT_EQ(stray->activity, ACTIVITY_IDLE);
}

} // namespace
