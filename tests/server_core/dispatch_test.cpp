/* Admission of requests by login, player and server state; turn done and
 * the end of a turn; report requests. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_world.h"
#include "game.h"
#include "log.h"
#include "packets.h"
#include "player.h"
#include "server_fixture.h"
#include "srv_main.h"

namespace {

std::vector<std::string> *log_lines = nullptr;

void capture_log(int level, const char *message)
{
  (void)level;
  if (log_lines) {
    log_lines->push_back(message);
  }
}

class Dispatch : public ServerCoreTest {
protected:
  void SetUp() override
  {
    ServerCoreTest::SetUp();
    log_lines = &lines;
    log_init(nullptr, LOG_NORMAL, capture_log);
    /* A line of its own first, so that the test's lines are not folded
     * into a repeat of the previous test's last one. */
    freelog(LOG_NORMAL, "%s",
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    p0 = get_player(0);
    c0 = add_conn("user0", p0);
    /* A running game kills the players without units and cities after
     * every request: each player has a unit. */
    fixture_world_install();
    players_iterate(pplayer) {
      fixture_add_unit(pplayer, FX_UNIT_WARRIORS, pplayer->player_no, 0);
    } players_iterate_end;
  }
  void TearDown() override
  {
    fixture_world_free();
    log_init(nullptr, LOG_NORMAL, nullptr);
    log_lines = nullptr;
    ServerCoreTest::TearDown();
  }

  bool logged(const std::string &text) const
  {
    for (const std::string &l : lines) {
      if (l == text) {
        return true;
      }
    }
    return false;
  }

  static void *move_request()
  {
    auto *move = new packet_move_unit{};

    move->x = 1;
    move->y = 1;
    move->unid = 101;
    return move;
  }

  std::vector<std::string> lines;
  struct player *p0;
  struct connection *c0;
};

TEST_F(Dispatch, NullPacketIsAcceptedAtOnce)
{
  EXPECT_TRUE(handle_packet_input(c0, nullptr, PACKET_MOVE_UNIT));
}

TEST_F(Dispatch, ObserversMayNotMoveUnitsButStillCountAsActive)
{
  struct connection *obs = add_conn("watcher", p0, true);

  server_state = RUN_GAME_STATE;
  p0->nturns_idle = 5;
  EXPECT_TRUE(handle_packet_input(obs, move_request(), PACKET_MOVE_UNIT));
  EXPECT_TRUE(logged("Got a packet of type 7 from a dead or observer player"));
  EXPECT_EQ(p0->nturns_idle, 0);
}

TEST_F(Dispatch, DeadPlayersMayNotMoveUnits)
{
  server_state = RUN_GAME_STATE;
  p0->is_alive = false;
  EXPECT_TRUE(handle_packet_input(c0, move_request(), PACKET_MOVE_UNIT));
  EXPECT_TRUE(logged("Got a packet of type 7 from a dead or observer player"));
}

TEST_F(Dispatch, DuringNationSelectionTurnDoneIsDropped)
{
  /* Slots keep the flag from game to game (an earlier test's turn). */
  p0->turn_done = false;
  server_state = SELECT_RACES_STATE;
  EXPECT_TRUE(
      handle_packet_input(c0, new packet_generic_message{}, PACKET_TURN_DONE));
  EXPECT_TRUE(logged("got a packet of type 8 outside RUN_GAME_STATE"));
  EXPECT_FALSE(p0->turn_done);
}

TEST_F(Dispatch, ConnectionWithoutPlayerMayChatButNothingElse)
{
  struct connection *guest = add_conn("guest", nullptr);
  auto *chat = new packet_generic_message{};

  strcpy(chat->message, "hello");
  EXPECT_TRUE(handle_packet_input(guest, chat, PACKET_CHAT_MSG));
  EXPECT_EQ(texts_received(c0), std::vector<std::string>{"<(guest)> hello"});

  server_state = RUN_GAME_STATE;
  EXPECT_TRUE(handle_packet_input(guest, move_request(), PACKET_MOVE_UNIT));
  EXPECT_TRUE(logged("Received packet from non-player connection guest from "
                     "127.0.0.1"));
}

TEST_F(Dispatch, ServerToClientTypesAreUnknownHere)
{
  server_state = RUN_GAME_STATE;
  EXPECT_TRUE(handle_packet_input(c0, new packet_diplomacy_info{},
                                  PACKET_DIPLOMACY_SIGN_TREATY));
  EXPECT_TRUE(logged("Received unknown packet 50 from user0 from 127.0.0.1 "
                     "(player Player0)"));
}

TEST_F(Dispatch, UnknownReportTypeIsAnswered)
{
  server_state = RUN_GAME_STATE;
  auto *req = new packet_generic_integer{};

  req->value = 3;
  EXPECT_TRUE(handle_packet_input(c0, req, PACKET_REPORT_REQUEST));
  EXPECT_EQ(
      texts_received(c0),
      std::vector<std::string>{"Game: request for unknown report (type 3)"});
}

TEST_F(Dispatch, TurnDoneOfTheLastConnectedPlayerEndsTheTurn)
{
  struct connection *c1 = add_conn("user1", get_player(1));

  server_state = RUN_GAME_STATE;
  EXPECT_TRUE(
      handle_packet_input(c0, new packet_generic_message{}, PACKET_TURN_DONE));
  EXPECT_TRUE(p0->turn_done);
  EXPECT_FALSE(force_end_of_sniff);
  EXPECT_TRUE(
      handle_packet_input(c1, new packet_generic_message{}, PACKET_TURN_DONE));
  EXPECT_TRUE(force_end_of_sniff);
  /* Both were told of the new state of each player. */
  EXPECT_NE(types_received(c0).size(), 0u);
}

TEST_F(Dispatch, WhoKeepsTheTurnOpen)
{
  /* Player 0 is connected and done; player 1 is a disconnected human who
   * is not done; player 2 is a computer player that is not done. */
  struct Case {
    bool turnblock;
    bool fixedlength;
    int timeout;
    bool ends;
  };
  const Case cases[] = {
      {false, false, 0, true},  /* only connected players count */
      {true, false, 0, false},  /* every human counts */
      {false, true, 60, false}, /* a fixed-length turn runs its time */
      {false, true, 0, true},   /* without a timeout it is not fixed */
  };

  p0->turn_done = true;
  get_player(1)->turn_done = false;
  get_player(1)->is_connected = false;
  get_player(2)->turn_done = false;
  get_player(2)->ai.control = true;

  for (const Case &k : cases) {
    game.turnblock = k.turnblock;
    game.fixedlength = k.fixedlength;
    game.timeout = k.timeout;
    force_end_of_sniff = false;
    check_for_full_turn_done();
    EXPECT_EQ(force_end_of_sniff, k.ends)
        << k.turnblock << k.fixedlength << k.timeout;
  }
}

} // namespace
