/* Chat routing: public, allies, private to a player or a connection, and
 * the refusals. */
#include <gtest/gtest.h>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;

class Chat : public ServerTest {
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    alice = logged_in("alice");
    bob = logged_in("bob");
    carol = logged_in("carol");
  }

  /* The next chat line the client receives. */
  static std::string next_chat(Client &c)
  {
    auto text = c.wait_for_chat([](const std::string &) { return true; });

    return text ? *text : "<nothing>";
  }

  /* Drops everything up to the public marker line, which every player
   * receives; afterwards the next chat line of each client is what the
   * test sends next. */
  void sync(const std::string &marker = "sync")
  {
    alice->send_chat(marker);
    for (Client *c : {alice.get(), bob.get(), carol.get()}) {
      ASSERT_TRUE(c->wait_for_chat_text("<alice> " + marker)) << marker;
    }
  }

  /* Proves that the client got nothing since the last sync: its next chat
   * line is the next marker. */
  void expect_nothing_before_marker(Client &c, const std::string &marker)
  {
    EXPECT_EQ(next_chat(c), "<alice> " + marker);
  }

  std::unique_ptr<Client> alice, bob, carol;
};

TEST_F(Chat, PublicLinesReachEveryPlayerButNoConnectionWithoutALogin)
{
  Client stranger;

  ASSERT_TRUE(stranger.connect(server.port()));
  sync();
  alice->send_chat("hello all");
  for (Client *c : {alice.get(), bob.get(), carol.get()}) {
    EXPECT_EQ(next_chat(*c), "<alice> hello all");
  }
  EXPECT_FALSE(stranger.wait_for(PACKET_CHAT_MSG, 300));
}

TEST_F(Chat, LinesThatAreNotAddressesArePublic)
{
  sync();
  for (const char *line : {":-) hi", "well, note: this", "a b:: c"}) {
    alice->send_chat(line);
    EXPECT_EQ(next_chat(*bob), std::string("<alice> ") + line);
  }
}

TEST_F(Chat, ControlCharacterCutsTheRestOfTheLine)
{
  sync();
  alice->send_chat("abc\x07" "def");
  EXPECT_EQ(next_chat(*bob), "<alice> abc");
}

TEST_F(Chat, AlliesLineOfAPlayerWithoutAlliesReachesOnlyItself)
{
  sync();
  alice->send_chat(".  secret plan");
  EXPECT_EQ(next_chat(*alice), "alice to allies: secret plan");
  alice->send_chat("mark");
  expect_nothing_before_marker(*bob, "mark");
  expect_nothing_before_marker(*carol, "mark");
}

TEST_F(Chat, PrivateLineToAPlayerReachesOnlyItsConnection)
{
  sync();
  alice->send_chat("bob:   hi there");
  EXPECT_EQ(next_chat(*alice), "->*bob* hi there");
  EXPECT_EQ(next_chat(*bob), "*alice* hi there");
  alice->send_chat("mark");
  expect_nothing_before_marker(*carol, "mark");
}

TEST_F(Chat, PlayerNamePrefixIsEnough)
{
  sync();
  alice->send_chat("ca: psst");
  EXPECT_EQ(next_chat(*carol), "*alice* psst");
}

TEST_F(Chat, PrivateLineToAConnectionUsesTwoColons)
{
  sync();
  alice->send_chat("carol:: psst");
  EXPECT_EQ(next_chat(*alice), "->*carol* psst");
  EXPECT_EQ(next_chat(*carol), "*alice* psst");
  alice->send_chat("mark");
  expect_nothing_before_marker(*bob, "mark");
}

TEST_F(Chat, PrivateLineToOneselfIsOnlyEchoed)
{
  sync();
  alice->send_chat("alice:: note to self");
  EXPECT_EQ(next_chat(*alice), "->*alice* note to self");
  alice->send_chat("mark");
  EXPECT_EQ(next_chat(*alice), "<alice> mark");
}

TEST_F(Chat, AmbiguousPlayerPrefixIsRefused)
{
  auto albert = logged_in("albert");

  sync();
  alice->send_chat("al: who?");
  EXPECT_EQ(next_chat(*alice), "Game: al is an ambiguous player name-prefix.");
  alice->send_chat("al:: who?");
  EXPECT_EQ(next_chat(*alice),
            "Game: al is an ambiguous connection name-prefix.");
}

TEST_F(Chat, UnknownAddresseeIsRefused)
{
  sync();
  alice->send_chat("zed: hi");
  EXPECT_EQ(next_chat(*alice),
            "Game: There is no player nor connection by the name zed.");
  alice->send_chat("zed:: hi");
  EXPECT_EQ(next_chat(*alice),
            "Game: There is no connection by the name zed.");
  alice->send_chat("mark");
  expect_nothing_before_marker(*bob, "mark");
}

TEST_F(Chat, AddressedNameIsCutTo31Characters)
{
  sync();
  alice->send_chat(std::string(40, 'z') + ": hi");
  EXPECT_EQ(next_chat(*alice),
            "Game: There is no player nor connection by the name "
                + std::string(31, 'z') + ".");
}

TEST_F(Chat, LostConnectionIsAnnouncedAndItsPlayerLeavesThePreGame)
{
  sync();
  carol.reset();
  EXPECT_EQ(next_chat(*alice),
            "Game: Lost connection: carol from 127.0.0.1 (player carol).");
  EXPECT_EQ(next_chat(*alice), "Game: carol has been removed from the game.");
  alice->send_chat("carol: are you there?");
  EXPECT_EQ(next_chat(*alice),
            "Game: There is no player nor connection by the name carol.");
}

}  // namespace
