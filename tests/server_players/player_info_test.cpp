/* Player information per receiver, contact, and the turn order. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "events.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "game.h"
#include "packets.h"
#include "player.h"
#include "players_fixture.h"
#include "plrhand.h"
#include "tech.h"

namespace {

// Sends the information of player 0 to receivers who know it to different degrees and checks which
// fields each of them gets. SetUp gives the fields distinct values other than zero, so that a
// withheld field cannot be mistaken for a real one. Further tests cover where replies go, how
// units and cities bring players into contact, and the turn order after a player is added. They
// read the packets captured for each connection.
class PlayerInfoTest : public PlayersTest {
protected:
  void SetUp() override
  {
    PlayersTest::SetUp();
    me = player(0);
    fixture_learn(me, {FX_TECH_LETTERING});
    me->research.researching = FX_TECH_METALWORK;
    me->research.bulbs_researched = 17;
    me->research.techs_researched = 2;
    me->ai.tech_goal = FX_TECH_KINGSHIP;
    me->economic.tax = 30;
    me->economic.luxury = 10;
    me->economic.science = 60;
    me->economic.gold = 123;
  }

  /* The last record of me that the connection got. */
  static struct packet_player_info info_of_me(CaptureConn &conn)
  {
    const auto infos =
        records_of<struct packet_player_info>(conn.take(), PACKET_PLAYER_INFO);
    struct packet_player_info found = {};

    // Stays at -1 when no record of player 0 arrived, so that a zeroed packet does not pass for
    // one.
    found.playerno = -1;
    for (const auto &info : infos) {
      if (info.playerno == 0) {
        found = info;
      }
    }
    return found;
  }
  struct player *me = nullptr;
};

TEST_F(PlayerInfoTest, EachReceiverGetsItsLevel)
{
  // Neither connection has a player. They differ only in the last argument, which makes the first
  // an observer.
  CaptureConn &observer = world_->add_capture("observer", nullptr, true);
  CaptureConn &plain = world_->add_capture("plain", nullptr, false);

  /* Player 1 holds an embassy with me; player 2 knows nothing of me. */
  player(1)->embassy |= 1u << 0;

  // One call serves all five connections, and the content is chosen for each receiver. Player 1
  // has bit 0 set in its embassy mask, the bit of player 0.
  send_player_info_c(me, &game.est_connections);

  const auto own = info_of_me(capture(0));
  const auto embassy = info_of_me(capture(1));
  const auto stranger = info_of_me(capture(2));
  const auto watcher = info_of_me(observer);
  const auto nobody = info_of_me(plain);

  for (const auto *info : {&own, &embassy, &stranger, &watcher, &nobody}) {
    /* What everyone sees. */
    EXPECT_EQ(info->playerno, 0);
    EXPECT_EQ(info->gold, 123);
    EXPECT_STREQ(info->name, "Player0");
  }

  // The owner and the observer get everything, including the tech goal, which even an embassy does
  // not reveal.
  EXPECT_EQ(own.tech_goal, FX_TECH_KINGSHIP);
  EXPECT_EQ(watcher.tech_goal, FX_TECH_KINGSHIP);
  EXPECT_EQ(own.researching, FX_TECH_METALWORK);
  EXPECT_EQ(watcher.bulbs_researched, 17);

  EXPECT_EQ(embassy.tech_goal, A_UNSET);
  EXPECT_EQ(embassy.researching, FX_TECH_METALWORK);
  EXPECT_EQ(embassy.tax, 30);
  EXPECT_EQ(embassy.inventions[FX_TECH_LETTERING], '1');
  /* The wire carries known or not: reachable reads as '0'. */
  EXPECT_EQ(embassy.inventions[FX_TECH_METALWORK], '0');

  // Without an embassy, fields hold neutral values and not the real ones: 17 bulbs read as 0 and
  // the tax of 30 as 0.
  for (const auto *info : {&stranger, &nobody}) {
    EXPECT_EQ(info->tech_goal, A_UNSET);
    EXPECT_EQ(info->researching, A_UNKNOWN);
    EXPECT_EQ(info->bulbs_researched, 0);
    EXPECT_EQ(info->tax, 0);
    EXPECT_EQ(info->inventions[A_NONE], '1');
    EXPECT_EQ(info->inventions[FX_TECH_LETTERING], '0');
    // Unknown advances are the character '0' and not a zero byte, so the string keeps its full
    // length of one character per advance.
    EXPECT_EQ(static_cast<int>(strlen(info->inventions)), FX_TECH_COUNT);
  }
}

TEST_F(PlayerInfoTest, ContactTurnsShowTheDiplomaticStatesButNoResearch)
{
  fixture_set_diplstate(me, player(1), DS_PEACE);
  fixture_set_diplstate(me, player(2), DS_WAR);
  player(1)->diplstates[0].contact_turns_left = 3;

  // Player 1 has no embassy here. The 3 contact turns on its own record of player 0 are what opens
  // the diplomatic states to it.
  send_player_info(me, player(1));
  const auto contact = info_of_me(capture(1));

  EXPECT_EQ(contact.diplstates[1].type, DS_PEACE);
  EXPECT_EQ(contact.diplstates[2].type, DS_WAR);
  EXPECT_EQ(contact.researching, A_UNKNOWN);

  send_player_info(me, player(2));
  const auto stranger = info_of_me(capture(2));

  /* Only the state towards the receiver. */
  EXPECT_EQ(stranger.diplstates[2].type, DS_WAR);
  // The peace with player 1 is withheld and reads as 0.
  EXPECT_EQ(stranger.diplstates[1].type, 0);
}

TEST_F(PlayerInfoTest, ReplyGoesToTheRequestingConnectionOnly)
{
  CaptureConn &second = world_->add_capture("second", me);

  // With no current connection the reply goes to all connections of the player, here two. Once one
  // is set, the list holding just that connection is used.
  EXPECT_EQ(player_reply_dest(me), &me->connections);
  me->current_conn = second.conn();
  EXPECT_EQ(player_reply_dest(me), second.conn()->self);
  // Player slots can keep members from one test to the next, so the pointer to this connection is
  // cleared.
  me->current_conn = nullptr;
}

class ContactTest : public PlayersTest {};

TEST_F(ContactTest, FirstContactIsToldOnceAtThePlace)
{
  game.contactturns = 20;
  game.diplomacy = 0;

  make_contact(player(0), player(1), 3, 4);

  EXPECT_EQ(player(0)->diplstates[1].type, DS_NEUTRAL);
  EXPECT_EQ(player(1)->diplstates[0].type, DS_NEUTRAL);
  EXPECT_EQ(player(0)->diplstates[1].contact_turns_left, 20);
  EXPECT_EQ(player(1)->diplstates[0].contact_turns_left, 20);
  for (int i : {0, 1}) {
    const auto notices = notices_of(capture(i).take());

    // Exactly one notice, checked with an assertion because the lines below read the first
    // element.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text,
              i == 0 ? "Game: You have made contact with the Nation1s, ruled "
                       "by Player1."
                     : "Game: You have made contact with the Nation0s, ruled "
                       "by Player0.");
    EXPECT_EQ(notices[0].event, E_FIRST_CONTACT);
  }

  /* Meeting again only renews the contact turns. */
  player(0)->diplstates[1].contact_turns_left = 2;
  // The players are swapped to show that the order of the arguments does not matter. Player 0 is
  // back at 20 turns from 2, and the capture, emptied above, stays empty.
  make_contact(player(1), player(0), 5, 5);
  EXPECT_EQ(player(0)->diplstates[1].contact_turns_left, 20);
  EXPECT_TRUE(notices_of(capture(0).take()).empty());
}

TEST_F(ContactTest, WithoutDiplomacyFirstContactIsWar)
{
  // With this setting and a computer player on one side, the first meeting leads to DS_WAR and not
  // to DS_NEUTRAL as above.
  game.diplomacy = 1;
  player(1)->ai.control = true;

  make_contact(player(0), player(1), 3, 4);
  EXPECT_EQ(player(0)->diplstates[1].type, DS_WAR);
}

TEST_F(ContactTest, NoContactWithOneselfTheDeadOrBarbarians)
{
  player(2)->ai.barbarian_type = LAND_BARBARIAN;
  player(1)->is_alive = false;

  // One call for each excluded case: the player itself, a dead player and a barbarian.
  make_contact(player(0), player(0), 3, 4);
  make_contact(player(0), player(1), 3, 4);
  make_contact(player(0), player(2), 3, 4);
  EXPECT_EQ(player(0)->diplstates[1].type, DS_NO_CONTACT);
  EXPECT_EQ(player(0)->diplstates[2].type, DS_NO_CONTACT);
  EXPECT_TRUE(notices_of(capture(0).take()).empty());
}

TEST_F(ContactTest, UnitsAndCitiesAroundATileMakeContact)
{
  /* A unit of player 1 next to (3, 4), a city of player 2 two tiles
   * away. */
  add_unit(player(1), FX_UNIT_WARRIORS, 2, 4);
  add_city(player(2), 5, 4);

  // Only neighbouring tiles count. The unit at (2, 4) is one tile away, the city at (5, 4) two.
  // Seen from (4, 4) below, the city is next to the tile and contact follows.
  maybe_make_contact(3, 4, player(0));

  EXPECT_EQ(player(0)->diplstates[1].type, DS_NEUTRAL);
  EXPECT_EQ(player(0)->diplstates[2].type, DS_NO_CONTACT);

  maybe_make_contact(4, 4, player(0));
  EXPECT_EQ(player(0)->diplstates[2].type, DS_NEUTRAL);
}

TEST_F(ContactTest, PlayersAddedAfterTheShuffleComeInSlotOrder)
{
  // The shuffle covers only the players present now, so slot n has no place in the shuffled order
  // and must be found by its own number.
  shuffle_players();
  const int n = game.nplayers;

  /* A rebel slot, as a civil war adds one. */
  game.nplayers = n + 1;
  EXPECT_EQ(shuffled_player(n), get_player(n));
  // No real player was set up in slot n, so the count goes back before anything loops over the
  // players.
  game.nplayers = n;
}

} // namespace
