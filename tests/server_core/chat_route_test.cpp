/* Chat routing cases that need more than one connection per player, or
 * players without connections. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "handchat.h"
#include "player.h"
#include "server_fixture.h"
#include "support.h"

namespace {

using texts = std::vector<std::string>;

// Lines go in through handle_chat_msg as if a client had sent them, and the checks read what
// arrives at the far end of each connection. Reading takes the messages away, so a second read of
// the same connection sees just the newer ones. Bob has a name but no connection until a test adds
// one.
class ChatRoute : public ServerCoreTest {
protected:
  void SetUp() override
  {
    ServerCoreTest::SetUp();
    sz_strlcpy(get_player(0)->name, "alice");
    sz_strlcpy(get_player(1)->name, "bob");
    // The routing refuses this name as anonymous, which AnonymousPlayerNameIsRefused relies on.
    sz_strlcpy(get_player(2)->name, "noname");
    alice = add_conn("alice", get_player(0));
  }

  void say(struct connection *from, const std::string &line)
  {
    struct packet_generic_message msg = {};

    sz_strlcpy(msg.message, line.c_str());
    handle_chat_msg(from, &msg);
  }

  struct connection *alice;
};

TEST_F(ChatRoute, PlayerWithTwoConnectionsGetsTheLineOnBoth)
{
  struct connection *bob1 = add_conn("bob1", get_player(1));
  // The second connection is an observer of the same player. A private line is expected to reach
  // it just like the controlling one.
  struct connection *bob2 = add_conn("bob2", get_player(1), true);

  say(alice, "bob: both of you");
  EXPECT_EQ(texts_received(alice), texts{"->[bob] both of you"});
  EXPECT_EQ(texts_received(bob1), texts{"[alice] both of you"});
  EXPECT_EQ(texts_received(bob2), texts{"[alice] both of you"});
}

TEST_F(ChatRoute, PlayerWithoutConnectionsIsNotConnected)
{
  say(alice, "bob: hello?");
  EXPECT_EQ(texts_received(alice), texts{"Game: bob is not connected."});
}

TEST_F(ChatRoute, AnonymousPlayerNameIsRefused)
{
  say(alice, "noname: hi");
  EXPECT_EQ(texts_received(alice),
            texts{"Game: noname is an anonymous name. Use connection name"});
}

TEST_F(ChatRoute, ConnectionWithoutAPlayerChatsUnderItsUserName)
{
  struct connection *guest = add_conn("guest", nullptr);

  say(guest, "hi all");
  EXPECT_EQ(texts_received(alice), texts{"<(guest)> hi all"});
  /* It is not a game connection itself, so its own line does not come
   * back, and its allies line reaches no one. */
  EXPECT_TRUE(texts_received(guest).empty());
  // The reads above have emptied both captures, so the checks below see nothing but the effect of
  // this line.
  say(guest, ".allies?");
  EXPECT_TRUE(texts_received(alice).empty());
  EXPECT_TRUE(texts_received(guest).empty());
}

TEST_F(ChatRoute, AlliesLineReachesAlliedPlayers)
{
  struct connection *bob = add_conn("bob", get_player(1));

  // The alliance is set before the line is sent, as it is what makes bob a receiver. The sender
  // gets the line back in the same wording.
  fixture_set_diplstate(get_player(0), get_player(1), DS_ALLIANCE);
  say(alice, ". attack at dawn");
  EXPECT_EQ(texts_received(alice), texts{"alice to allies: attack at dawn"});
  EXPECT_EQ(texts_received(bob), texts{"alice to allies: attack at dawn"});
}

} // namespace
