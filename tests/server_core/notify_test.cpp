/* Notifications: who receives them and with which position. */
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "map.h"
#include "notify.h"
#include "player.h"
#include "server_fixture.h"
#include "srv_main.h"

namespace {

// Three players with one connection each, and one tile that player 0 alone knows. That lets a test
// tell apart who receives a message and who also receives its position. A receiver that may not
// have the position gets -1, -1 in its place, with text and event unchanged.
class Notify : public ServerCoreTest {
protected:
  void SetUp() override
  {
    ServerCoreTest::SetUp();
    p0 = get_player(0);
    p1 = get_player(1);
    p2 = get_player(2);
    c0 = add_conn("user0", p0);
    c1 = add_conn("user1", p1);
    c2 = add_conn("user2", p2);
    /* Only player 0 knows the tile (3, 4). */
    map_get_tile(3, 4)->known |= 1u << p0->player_no;
  }

  struct player *p0, *p1, *p2;
  struct connection *c0, *c1, *c2;
};

TEST_F(Notify, PositionGoesOnlyToReceiversThatKnowTheTileWhileTheGameRuns)
{
  // The fixture starts in PRE_GAME_STATE, where no position is sent, so the state has to change
  // before the call.
  server_state = RUN_GAME_STATE;
  // Neither of these two has a player whose map knowledge could be asked. The observer is expected
  // to get the position, the plain connection is not.
  struct connection *watcher = add_conn("watcher", nullptr, true);
  struct connection *lurker = add_conn("lurker", nullptr, false);

  notify_conn_ex(&game.all_connections, 3, 4, E_CITY_LOST, "Game: %s", "x");

  // Reading empties the capture, so the result is stored once and then checked field by field.
  auto seen0 = chats_received(c0);
  auto seen1 = chats_received(c1);
  auto seen_watcher = chats_received(watcher);
  auto seen_lurker = chats_received(lurker);

  ASSERT_EQ(seen0.size(), 1u);
  EXPECT_EQ(seen0[0].text, "Game: x");
  EXPECT_EQ(seen0[0].x, 3);
  EXPECT_EQ(seen0[0].y, 4);
  EXPECT_EQ(seen0[0].event, E_CITY_LOST);

  ASSERT_EQ(seen1.size(), 1u);
  EXPECT_EQ(seen1[0].x, -1);
  EXPECT_EQ(seen1[0].y, -1);
  EXPECT_EQ(seen1[0].event, E_CITY_LOST);

  ASSERT_EQ(seen_watcher.size(), 1u);
  EXPECT_EQ(seen_watcher[0].x, 3);
  ASSERT_EQ(seen_lurker.size(), 1u);
  EXPECT_EQ(seen_lurker[0].x, -1);
}

TEST_F(Notify, BeforeTheGameRunsNoPositionIsSent)
{
  // Player 0 knows this tile, so the server state is the one thing that holds the position back.
  notify_player_ex(p0, 3, 4, E_REPORT, "Game: early");

  auto seen = chats_received(c0);

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].x, -1);
  EXPECT_EQ(seen[0].y, -1);
  EXPECT_EQ(seen[0].event, E_REPORT);
}

TEST_F(Notify, WithoutAPlayerEveryGameConnectionIsReached)
{
  // This connection has no player and does not observe. It is among all connections, as the first
  // test shows, but is not counted as a game connection.
  struct connection *lurker = add_conn("lurker", nullptr, false);

  notify_player(nullptr, "Server: all");
  for (struct connection *c : {c0, c1, c2}) {
    EXPECT_EQ(texts_received(c), std::vector<std::string>{"Server: all"});
  }
  EXPECT_TRUE(texts_received(lurker).empty());
}

TEST_F(Notify, EmbassiesSkipTheActorAndTheExcludedPlayer)
{
  /* Players 1 and 2 have an embassy with player 0, and player 0 with
   * itself. */
  p1->embassy |= 1u << p0->player_no;
  p2->embassy |= 1u << p0->player_no;
  // Without this bit the actor would be passed over for lack of an embassy, and the test would not
  // show that it is skipped as the actor.
  p0->embassy |= 1u << p0->player_no;

  // Players 0, 1 and 2 all have the embassy bit. Player 0 drops out as the actor and player 2 as
  // the excluded one, which leaves player 1.
  notify_embassies(p0, p2, "Game: spies report");
  EXPECT_TRUE(texts_received(c0).empty());
  EXPECT_EQ(texts_received(c1),
            std::vector<std::string>{"Game: spies report"});
  EXPECT_TRUE(texts_received(c2).empty());
}

TEST_F(Notify, LongTextIsCutTo1535Characters)
{
  const std::string longer(2000, 'w');

  notify_conn(c0->self, "%s", longer.c_str());

  auto seen = texts_received(c0);

  // Exactly one message may arrive: the 465 letters beyond the limit are dropped, not sent in a
  // second one.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::string(1535, 'w'));
}

} // namespace
