/* The live harness itself: the GTK client logs in through its connection
 * dialog, plays the first turns with another human and sees the server's
 * state. */
#include <gtest/gtest.h>

#include "game.h"
#include "gui_live.h"
#include "map.h"
#include "player.h"
#include "unit.h"

namespace {

TEST(LiveGame, LogsInStartsAndEndsTurnsWithAnotherHuman)
{
  live::Game g;

  ASSERT_TRUE(g.start_server({"set xsize 60", "set ysize 40", "set aifill 3"}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
      << g.server().output();
  ASSERT_NE(g.add_player(e2e::full_length_name("Ostravel"), "secret1"),
            nullptr);
  ASSERT_TRUE(g.start_game()) << g.server().output();
  ASSERT_NE(game.player_ptr, nullptr);
  EXPECT_GT(unit_list_size(&game.player_ptr->units), 0);

  const int turn = game.turn;

  ASSERT_TRUE(g.end_turn()) << g.server().output();
  EXPECT_EQ(game.turn, turn + 1);
  EXPECT_FALSE(g.saved_game("live.sav").empty());
}

} // namespace

int main(int argc, char **argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  live::boot(&argc, &argv);
  return RUN_ALL_TESTS();
}
