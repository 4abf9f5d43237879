/* Chat routing: public, allies, private to a player or a connection, and
 * the refusals.  Players have names of the full length a login takes. */
#include <gtest/gtest.h>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;

const std::string ALICE = e2e::full_length_name("alice");
const std::string ALBERT = e2e::full_length_name("albert");
const std::string BOB = e2e::full_length_name("bob");
const std::string CAROL = e2e::full_length_name("carol");

class Chat : public ServerTest {
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    alice = logged_in(ALICE);
    bob = logged_in(BOB);
    carol = logged_in(CAROL);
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
      ASSERT_TRUE(c->wait_for_chat_text("<" + ALICE + "> " + marker))
          << marker;
    }
  }

  /* Proves that the client got nothing since the last sync: its next chat
   * line is the next marker. */
  void expect_nothing_before_marker(Client &c, const std::string &marker)
  {
    EXPECT_EQ(next_chat(c), "<" + ALICE + "> " + marker);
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
    EXPECT_EQ(next_chat(*c), "<" + ALICE + "> hello all");
  }
  EXPECT_FALSE(stranger.wait_for(PACKET_CHAT_MSG, 300));
}

TEST_F(Chat, LinesThatAreNotAddressesArePublic)
{
  sync();
  for (const char *line : {":-) hi", "well, note: this", "a b:: c"}) {
    alice->send_chat(line);
    EXPECT_EQ(next_chat(*bob), "<" + ALICE + "> " + line);
  }
}

TEST_F(Chat, ControlCharacterCutsTheRestOfTheLine)
{
  sync();
  alice->send_chat("abc\x07"
                   "def");
  EXPECT_EQ(next_chat(*bob), "<" + ALICE + "> abc");
  /* A C1 control and bytes that are no UTF-8 cut it too. */
  alice->send_chat("ghi\xc2\x9b"
                   "jkl");
  EXPECT_EQ(next_chat(*bob), "<" + ALICE + "> ghi");
  alice->send_chat("mno\xe9pqr");
  EXPECT_EQ(next_chat(*bob), "<" + ALICE + "> mno");
}

/* UTF-8 text is kept whole, bytes 0x80-0x9f inside its characters too. */
TEST_F(Chat, Utf8LinesArriveWhole)
{
  const std::string line = "\xc5\x81\xc3\xb3"
                           "d\xc5\xba \xe6\x97\xa5\xe6\x9c\xac "
                           "\xf0\x9f\x98\x80 \xc2\xa0!";

  sync();
  alice->send_chat(line);
  EXPECT_EQ(next_chat(*bob), "<" + ALICE + "> " + line);
}

/* A name of the full 31 characters logs in and chats under the whole of
 * it, and is the whole address of a private line. */
TEST_F(Chat, FullLengthNamesAreKeptWhole)
{
  ASSERT_EQ(ALICE.size(), 31u);
  sync();
  bob->send_chat(ALICE + ": hello");
  EXPECT_EQ(next_chat(*bob), "->*" + ALICE + "* hello");
  EXPECT_EQ(next_chat(*alice), "*" + BOB + "* hello");
  alice->send_chat("/list");
  EXPECT_TRUE(alice->wait_for_chat([](const std::string &t) {
    return t.find(ALICE + " (user " + ALICE + ", Human") != std::string::npos;
  }));
}

TEST_F(Chat, AlliesLineOfAPlayerWithoutAlliesReachesOnlyItself)
{
  sync();
  alice->send_chat(".  secret plan");
  EXPECT_EQ(next_chat(*alice), ALICE + " to allies: secret plan");
  alice->send_chat("mark");
  expect_nothing_before_marker(*bob, "mark");
  expect_nothing_before_marker(*carol, "mark");
}

TEST_F(Chat, PrivateLineToAPlayerReachesOnlyItsConnection)
{
  sync();
  alice->send_chat(BOB + ":   hi there");
  EXPECT_EQ(next_chat(*alice), "->*" + BOB + "* hi there");
  EXPECT_EQ(next_chat(*bob), "*" + ALICE + "* hi there");
  alice->send_chat("mark");
  expect_nothing_before_marker(*carol, "mark");
}

TEST_F(Chat, PlayerNamePrefixIsEnough)
{
  sync();
  alice->send_chat("ca: psst");
  EXPECT_EQ(next_chat(*carol), "*" + ALICE + "* psst");
}

TEST_F(Chat, PrivateLineToAConnectionUsesTwoColons)
{
  sync();
  alice->send_chat(CAROL + ":: psst");
  EXPECT_EQ(next_chat(*alice), "->*" + CAROL + "* psst");
  EXPECT_EQ(next_chat(*carol), "*" + ALICE + "* psst");
  alice->send_chat("mark");
  expect_nothing_before_marker(*bob, "mark");
}

TEST_F(Chat, PrivateLineToOneselfIsOnlyEchoed)
{
  sync();
  alice->send_chat(ALICE + ":: note to self");
  EXPECT_EQ(next_chat(*alice), "->*" + ALICE + "* note to self");
  alice->send_chat("mark");
  EXPECT_EQ(next_chat(*alice), "<" + ALICE + "> mark");
}

TEST_F(Chat, AmbiguousPlayerPrefixIsRefused)
{
  auto albert = logged_in(ALBERT);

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
  EXPECT_EQ(next_chat(*alice), "Game: Lost connection: " + CAROL
                                   + " from 127.0.0.1 (player " + CAROL
                                   + ").");
  EXPECT_EQ(next_chat(*alice),
            "Game: " + CAROL + " has been removed from the game.");
  alice->send_chat(CAROL + ": are you there?");
  EXPECT_EQ(next_chat(*alice),
            "Game: There is no player nor connection by the name " + CAROL
                + ".");
}

} // namespace
