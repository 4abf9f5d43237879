/* Requests in flight: the ids the client gives its requests, the
 * processing brackets, report freezes waiting for a request, the freeze
 * and thaw hints, the blocking wait, and the request senders. */
#include <string>

#include <unistd.h>

#include "client_fixture.h"
#include "climisc.h"
#include "clinet.h"
#include "connection.h"
#include "game.h"
#include "packhand.h"
#include "zyrclient.h"

namespace {

class Requests : public ClientTest {
protected:
  // The packets carry no request id, so the client has to count: a bracket stands for the id after
  // the last one processed. Queue one per request, in the order sent.
  void bracket()
  {
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
  }
};

// Ids end at 65535, the largest 16-bit value, and start again at 2. The 0 must stay out, since it
// marks "no request" in request_id_of_currently_handled_packet.
TEST(RequestIds, WrapToTwo)
{
  EXPECT_EQ(get_next_request_id(1), 2);
  EXPECT_EQ(get_next_request_id(65534), 65535);
  EXPECT_EQ(get_next_request_id(65535), 2);
}

TEST_F(Requests, ThreeRequestsAreFinishedInTurn)
{
  login();
  // Equal counters mean nothing is outstanding, whatever ids the login used. The next id is then 4
  // + 1 = 5.
  aconnection.client.last_request_id_used = 4;
  aconnection.client.last_processed_request_id_seen = 4;
  EXPECT_EQ(send_chat("one"), 5);
  EXPECT_EQ(send_chat("two"), 6);
  EXPECT_EQ(send_chat("three"), 7);

  for (int expected : {5, 6, 7}) {
    // The two halves are delivered apart so that the state between them can be checked. With 4
    // processed, the started packet makes 5 the current id; the finished packet records 5 as
    // processed and resets the current id to 0.
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_STARTED);
    server->deliver();
    EXPECT_EQ(aconnection.client.request_id_of_currently_handled_packet,
              expected);
    send_packet_generic_empty(server->conn(), PACKET_PROCESSING_FINISHED);
    server->deliver();
    EXPECT_EQ(aconnection.client.last_processed_request_id_seen, expected);
    EXPECT_EQ(aconnection.client.request_id_of_currently_handled_packet, 0);
  }
}

TEST_F(Requests, TheWaitEndsAtTheFinishedPacketOfItsRequest)
{
  login();
  const int first = send_chat("one");
  const int last = send_chat("two");

  /* The answers to both are there before the wait starts; the chat in
   * between is handled inside the wait. */
  bracket();
  struct packet_generic_message m = {};

  sz_strlcpy(m.message, "in between");
  m.x = m.y = -1;
  m.event = -1;
  send_packet_generic_message(server->conn(), PACKET_CHAT_MSG, &m);
  bracket();
  // This is one bracket more than the two requests need. The wait may or may not read it, hence
  // the check for at least `last`.
  bracket();

  // The bytes go straight into the socket, because deliver() would have the client handle them
  // before the wait starts.
  struct socket_packet_buffer *sb = server->conn()->send_buffer;

  ASSERT_GT(sb->ndata, 0);
  ASSERT_EQ(write(server->conn()->sock, sb->data, sb->ndata), sb->ndata);
  // Emptied by hand, or a later flush would send the same bytes again.
  sb->ndata = 0;

  wait_till_request_got_processed(last);
  EXPECT_GE(aconnection.client.last_processed_request_id_seen, last);
  EXPECT_GT(last, first);
  EXPECT_EQ(recgui::count("real_append_output_window(in between)"), 1);
}

TEST_F(Requests, ReportFreezesWaitForTheirRequest)
{
  login();
  aconnection.client.last_request_id_used = 9;
  aconnection.client.last_processed_request_id_seen = 9;
  const int id = send_chat("change everything");

  // Two freezes on id 10 must both end when 10 is finished. The call with 0 must add none: no
  // finished packet would match it, and the text below would stay held back.
  reports_freeze_till(id);
  reports_freeze_till(id);
  reports_freeze_till(0);
  create_event(-1, -1, E_NOEVENT, "frozen text");
  EXPECT_EQ(recgui::count("real_append_output_window(frozen text)"), 0);

  bracket();
  server->deliver();
  /* Both freezes went with the one finished packet. */
  EXPECT_EQ(recgui::count("real_append_output_window(frozen text)"), 1);
  EXPECT_GE(recgui::count("update_report_dialogs"), 1);
}

TEST_F(Requests, FreezeAndThawHintsBracketTheReports)
{
  login();
  // The hint names no request, so this freeze lasts until the thaw hint arrives, which then lets
  // the held text out once.
  send_packet_generic_empty(server->conn(), PACKET_FREEZE_HINT);
  server->deliver();
  create_event(-1, -1, E_NOEVENT, "during the turn change");
  EXPECT_EQ(recgui::count("real_append_output_window(during"), 0);
  send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
  server->deliver();
  EXPECT_EQ(recgui::count("real_append_output_window(during"), 1);
}

TEST_F(Requests, SendersFillTheirPackets)
{
  login();
  std::string long_text(2000, 'x');

  send_chat(long_text.c_str());
  send_report_request(3);
  send_attribute_block_request();

  auto got = server->received();

  // Stop here on a wrong count, as the lines below index three packets. The 2000 characters must
  // arrive cut to 1526.
  ASSERT_EQ(got.size(), 3u);
  ASSERT_EQ(got[0].type, PACKET_CHAT_MSG);
  EXPECT_EQ(strlen(got[0].as<packet_generic_message>().message), 1526u);
  EXPECT_EQ(got[0].as<packet_generic_message>().x, -1);
  EXPECT_EQ(got[1].type, PACKET_REPORT_REQUEST);
  EXPECT_EQ(got[1].as<packet_generic_integer>().value, 3);
  EXPECT_EQ(got[2].type, PACKET_PLAYER_ATTRIBUTE_BLOCK);
}

TEST_F(Requests, CityNameSuggestionForAnotherPlayersUnitDoesNothing)
{
  start_game();
  struct packet_city_name_suggestion s = {};

  // The test adds no unit with this id, so the client must neither open the dialog nor answer the
  // server.
  s.id = 4242;
  sz_strlcpy(s.name, "Nowhere");
  send_packet_city_name_suggestion(server->conn(), &s);
  server->deliver();
  EXPECT_TRUE(server->received().empty());
  EXPECT_EQ(recgui::count("popup_newcity_dialog"), 0);
}

TEST_F(Requests, LostConnectionReturnsToPreGame)
{
  start_game();
  ASSERT_EQ(get_client_state(), CLIENT_GAME_RUNNING_STATE);
  server->close();
  EXPECT_FALSE(aconnection.used);
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  EXPECT_EQ(recgui::count("real_append_output_window(Lost connection to "
                          "server!)"),
            1);
  // Outside a wait the game is freed at once; the next test covers the delayed case.
  EXPECT_EQ(game.nplayers, 0);
}

} // namespace

namespace {

TEST_F(Requests, ConnectionLostInsideAWaitFreesTheGameAfterIt)
{
  start_game();
  tile(7, 7, T_HILLS, TILE_KNOWN);

  struct packet_unit_info u = unit(777, 0, 7, 7, 0);

  send_packet_unit_info(server->conn(), &u);
  server->deliver();
  ASSERT_NE(find_unit_by_id(777), nullptr);

  /* Inside the wait the connection goes and the client is back in
   * pre-game (the connection dialog opens), but the game the waiter looks
   * at stays until the wait has unwound. */
  bool unit_seen_inside = false;

  // The dialog call is the one moment to look from inside the wait: the state has already changed,
  // while the depth of 1 still keeps unit 777 alive.
  recgui::on_call = [&](const std::string &call) {
    if (call == "gui_server_connect()") {
      unit_seen_inside = get_client_state() == CLIENT_PRE_GAME_STATE
                         && find_unit_by_id(777) != nullptr
                         && clinet_wait_depth() == 1;
    }
  };

  // An unanswered request is needed, or the wait would have nothing to wait for. It is the lost
  // connection that ends it.
  const int id = send_chat("waiting for this");

  ::close(server->conn()->sock);
  server->conn()->sock = -1;
  wait_till_request_got_processed(id);
  // The hook refers to a local variable, so it must not outlive this test.
  recgui::on_call = nullptr;

  EXPECT_TRUE(unit_seen_inside);
  EXPECT_FALSE(aconnection.used);
  EXPECT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  /* The waiter looks the unit up again: gone with the game. */
  EXPECT_EQ(find_unit_by_id(777), nullptr);
  EXPECT_EQ(game.nplayers, 0);
}

TEST_F(Requests, TheTickBlinksTheButtonForTheLastPlayerOnly)
{
  start_game();
  // Clearing first makes the counts cover these two ticks alone, including the label count at the
  // end.
  auto tick_twice = [] {
    recgui::clear_calls();
    real_timer_callback();
    real_timer_callback();
    return recgui::count("update_turn_done_button(0)");
  };

  /* Only we are connected: no blinking. */
  EXPECT_EQ(tick_twice(), 0);

  /* Three connected players, two of them done. */
  struct packet_game_info gi = {};

  gi.nplayers = 3;
  gi.player_idx = 0;
  send_packet_game_info(server->conn(), &gi);
  server->deliver();
  // Players 1 and 2 are done and player 0, which is us, is not. We are the last one awaited, so
  // both ticks touch the button.
  for (int p = 1; p < 3; p++) {
    game.players[p].is_alive = true;
    game.players[p].is_connected = true;
    game.players[p].turn_done = true;
  }
  game.players[0].is_connected = true;
  EXPECT_EQ(tick_twice(), 2);
  /* The countdown label every second tick. */
  EXPECT_EQ(recgui::count("update_timeout_label"), 1);
}

TEST_F(Requests, PreGameAgainOnlyOpensTheConnectionDialog)
{
  ASSERT_EQ(get_client_state(), CLIENT_PRE_GAME_STATE);
  // The state is already pre-game, so setting it again must open the dialog without repeating the
  // clean-up done on leaving a game.
  aconnection.established = false;
  recgui::clear_calls();
  set_client_state(CLIENT_PRE_GAME_STATE);
  EXPECT_EQ(recgui::count("gui_server_connect"), 1);
  EXPECT_EQ(recgui::count("popdown_all_city_dialogs"), 0);
  EXPECT_EQ(recgui::count("update_menus"), 0);
}

} // namespace
