/* Goto execution without a step: arriving where the unit stands, no moves
 * left, no path; whether a goto makes sense; the move cost of a goto. */
#include <gtest/gtest.h>

#include "capture.h"
#include "gotohand.h"
#include "goto_world.h"
#include "map.h"
#include "movement.h"
#include "maphand.h"
#include "packets.h"
#include "player.h"
#include "unit.h"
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
  EXPECT_FALSE(records_of<packet_unit_info>(capture(0).take(),
                                            PACKET_UNIT_INFO)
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
  draw({"..........",
        ".ggg......",
        ".ggg...gg.",
        ".ggg...gg."},
       T_OCEAN);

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
  draw({"gggggggggg",
        "gggghhhggg",
        "..........",
        ".........."});

  struct unit *warriors = add_unit(me(), FX_UNIT_WARRIORS, 2, 0);
  struct unit *galley = add_unit(me(), FX_UNIT_GALLEY, 0, 3);
  struct unit *fighter = add_unit(me(), FX_UNIT_FIGHTER, 9, 9);

  EXPECT_EQ(calculate_move_cost(warriors, 5, 1), 9);
  EXPECT_EQ(calculate_move_cost(galley, 7, 2), 21);
  EXPECT_EQ(calculate_move_cost(galley, 8, 1), 24) << "the coast";
  EXPECT_EQ(calculate_move_cost(fighter, 2, 0), 27) << "3 x the distance";
}

}  // namespace
