/* Goto execution without a step: arriving where the unit stands, no moves
 * left, no path; whether a goto makes sense; the move cost of a goto. */
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "game.h"
#include "goto_world.h"
#include "gotohand.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "packets.h"
#include "player.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

using ExecuteTest = GotoTest;

void order_goto(struct unit *punit, int x, int y)
{
  punit->activity = ACTIVITY_GOTO;
  punit->goto_dest.x = x;
  punit->goto_dest.y = y;
}

TEST_F(ExecuteTest, GotoEndsWithoutAStep)
{
  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  /* To its own tile: arrived, idle, sent. */
  order_goto(warriors, 4, 4);
  warriors->connecting = true;
  capture(0).clear();
  EXPECT_EQ(do_unit_goto(warriors, GOTO_MOVE_ANY, false), GR_ARRIVED);
  EXPECT_EQ(warriors->activity, ACTIVITY_IDLE);
  EXPECT_FALSE(warriors->connecting);
  EXPECT_FALSE(
      records_of<packet_unit_info>(capture(0).take(), PACKET_UNIT_INFO)
          .empty());

  /* Without moves: the goto waits for the next turn. */
  order_goto(warriors, 7, 7);
  warriors->moves_left = 0;
  EXPECT_EQ(do_unit_goto(warriors, GOTO_MOVE_ANY, false),
            GR_OUT_OF_MOVEPOINTS);
  EXPECT_EQ(warriors->activity, ACTIVITY_GOTO);
  EXPECT_EQ(warriors->goto_dest.x, 7);

  /* No path (enemies all round): failed, idle. */
  warriors->moves_left = SINGLE_MOVE;
  adjc_iterate(4, 4, x, y) {
    add_unit(enemy(), FX_UNIT_WARRIORS, x, y);
  } adjc_iterate_end;
  EXPECT_EQ(do_unit_goto(warriors, GOTO_MOVE_ANY, false), GR_FAILED);
  EXPECT_EQ(warriors->activity, ACTIVITY_IDLE);
}

/* Whether a goto makes sense: land units to the coast of their continent
 * or to a transport beside it, ships to the coast; what the owner does not
 * see is given the benefit of the doubt unless omni is set. */
TEST_F(ExecuteTest, GotoIsSane)
{
  draw({"..........", ".ggg......", ".ggg...gg.", ".ggg...gg."}, T_OCEAN);

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 2, 2);
  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 5, 2);

  struct {
    struct unit *punit;
    int x, y;
    bool sane;
  } cases[] = {
      {warriors, 2, 2, true},  {warriors, 3, 3, true},
      {warriors, 8, 2, false}, /* another island */
      {warriors, 0, 2, false}, /* ocean without a transport */
      {galley, 7, 2, true},    /* coast */
      {galley, 2, 2, false},   /* inland */
      {galley, 9, 9, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(goto_is_sane(c.punit, c.x, c.y, false), c.sane)
        << c.x << "," << c.y;
  }

  /* A galley with room beside the coast. */
  add_unit(me(), FX_UNIT_GALLEY, 4, 2);
  EXPECT_TRUE(goto_is_sane(warriors, 4, 2, false));
  EXPECT_FALSE(goto_is_sane(warriors, 5, 2, false)) << "not beside the land";

  /* Unseen tiles: sane unless omni. */
  map_clear_known(2, 2, me());
  map_clear_known(8, 2, me());
  EXPECT_TRUE(goto_is_sane(galley, 2, 2, false));
  EXPECT_FALSE(goto_is_sane(galley, 2, 2, true));
  EXPECT_TRUE(goto_is_sane(warriors, 8, 2, false));

  /* Landing from a boat: the target's continent beside the unit. */
  place(warriors, 6, 2);
  EXPECT_TRUE(goto_is_sane(warriors, 7, 3, true));
  EXPECT_FALSE(goto_is_sane(warriors, 3, 3, true));
}

TEST_F(ExecuteTest, MoveCostOfAGoto)
{
  draw({"gggggggggg", "gggghhhggg", "..........", ".........."});

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 2, 0);
  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 0, 3);
  struct unit *fighter = add_unit(me(), FX_UNIT_FIGHTER, 9, 9);

  EXPECT_EQ(calculate_move_cost(warriors, 5, 1), 9);
  EXPECT_EQ(calculate_move_cost(galley, 7, 2), 21);
  EXPECT_EQ(calculate_move_cost(galley, 8, 1), 24) << "the coast";
  EXPECT_EQ(calculate_move_cost(fighter, 2, 0), 27) << "3 x the distance";
}

} // namespace

namespace {

/* Restores the unit's moves, as the turn does. */
void new_turn(struct unit *punit)
{
  punit->moves_left = unit_move_rate(punit);
}

/* A goto of four steps for a unit of one move takes four turns; it ends
 * idle on the goal, or still patrolling on a patrol. */
TEST_F(ExecuteTest, GotoOverTurns)
{
  for (enum unit_activity activity : {ACTIVITY_GOTO, ACTIVITY_PATROL}) {
    struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 1, 1);
    std::vector<int> distances;

    order_goto(warriors, 5, 1);
    warriors->activity = activity;
    for (int turn = 1; turn <= 4; turn++) {
      const enum goto_result result =
          do_unit_goto(warriors, GOTO_MOVE_ANY, false);

      distances.push_back(real_map_distance(warriors->x, warriors->y, 5, 1));
      EXPECT_EQ(result, turn < 4 ? GR_OUT_OF_MOVEPOINTS : GR_ARRIVED) << turn;
      new_turn(warriors);
    }
    EXPECT_EQ(distances, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(warriors->activity,
              activity == ACTIVITY_PATROL ? ACTIVITY_PATROL : ACTIVITY_IDLE);
    wipe_unit(warriors);
  }
}

/* A human player's unit attacks once on its way and stops; a computer
 * player's unit takes its steps through the careful move. */
TEST_F(ExecuteTest, FightsAndComputerPlayers)
{
  /* Marines against a wounded warrior: the fight is as good as won. */
  struct unit *marines = add_unit(me(), FX_UNIT_MARINE, 1, 1);

  add_unit(enemy(), FX_UNIT_WARRIORS, 2, 2)->hp = 1;
  order_goto(marines, 2, 2);
  EXPECT_EQ(do_unit_goto(marines, GOTO_MOVE_ANY, false), GR_FOUGHT);
  EXPECT_EQ(marines->activity, ACTIVITY_IDLE);
  EXPECT_EQ(marines->x, 1) << "the attack is the step";

  me()->ai.control = true;

  struct unit *walker = add_unit(me(), FX_UNIT_WARRIORS, 1, 8);

  order_goto(walker, 4, 8);
  EXPECT_EQ(do_unit_goto(walker, GOTO_MOVE_ANY, false), GR_OUT_OF_MOVEPOINTS);
  EXPECT_EQ(real_map_distance(walker->x, walker->y, 4, 8), 2);
}

/* A connect order ends on the first tile where the unit can work. */
TEST_F(ExecuteTest, ConnectStopsWhereItCanWork)
{
  struct unit *settlers = add_unit(me(), FX_UNIT_SETTLERS, 1, 1);

  unit_types[FX_UNIT_SETTLERS].move_rate = 3 * SINGLE_MOVE;
  settlers->moves_left = 3 * SINGLE_MOVE;
  order_goto(settlers, 5, 1);
  settlers->activity = ACTIVITY_ROAD;
  settlers->connecting = true;
  ASSERT_TRUE(can_unit_do_activity(settlers, ACTIVITY_ROAD));
  EXPECT_EQ(do_unit_goto(settlers, GOTO_MOVE_STRAIGHTEST, false), GR_ARRIVED);
  EXPECT_EQ(settlers->x, 2) << "one step, then the road";
  EXPECT_TRUE(settlers->connecting);
}

} // namespace
