/* Computer players and skill levels, teams, take, observe, detach, away,
 * command access levels and cut. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands_fixture.h"
#include "game.h"
#include "player.h"
#include "sernet.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "stdinhand_internal.h"
#include "support.h"
#include "team.h"

namespace {

// Sends operator commands through the server's command handling and checks both the exact replies
// and the state left in players, connections and globals. The tests start from the fixture's
// players, with the first three renamed to alice, bob and carol. console() enters a line as the
// server prompt and reply() as a given connection, while conn_at() and add_conn() make connections
// by level or by attached player. The steps of a test share game, server_state and the access
// levels, so a later expectation often depends on an earlier command.
class PlayerCommands : public CommandsTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first because the players renamed below must already exist. Only the
    // names change: usernames such as user1 stay, and later tests rely on them.
    CommandsTest::SetUp();
    sz_strlcpy(get_player(0)->name, "alice");
    sz_strlcpy(get_player(1)->name, "bob");
    sz_strlcpy(get_player(2)->name, "carol");
  }
};

TEST_F(PlayerCommands, CreateTakesNamesUpTo31Characters)
{
  // 31 characters is the longest name accepted and 32 the shortest refused, so the pair pins both
  // sides of the limit.
  const std::string name31(31, 'n');
  const std::string name32(32, 'n');

  EXPECT_EQ(console("create " + name32),
            "That name exceeds the maximum of 31 chars.\n");
  EXPECT_EQ(game.nplayers, 3);
  EXPECT_EQ(console("create " + name31), "");
  ASSERT_EQ(game.nplayers, 4);

  // The new player gets the index after the existing 0 to 2. The ASSERT above ends the test if
  // none was added, before this pointer is used.
  struct player *p = get_player(3);
  EXPECT_EQ(std::string(p->name), name31);
  EXPECT_STREQ(p->username, "Unassigned");
  EXPECT_TRUE(p->was_created);
  EXPECT_TRUE(p->ai.control);
  // The level is compared with the server default, but the cost and handicap below are plain
  // numbers that belong to the default level in force. A changed default may need new numbers
  // here.
  EXPECT_EQ(p->ai.skill_level, game.skill_level);
  EXPECT_EQ(p->ai.science_cost, 100);
  EXPECT_EQ(p->ai.handicap, 749);
}

TEST_F(PlayerCommands, CreateRefusesDuplicatesAFullServerAndARunningGame)
{
  EXPECT_EQ(console("create"), "Can't use an empty name.\n");
  EXPECT_EQ(console("create alice"),
            "A player already exists by that name.\n");
  // No player is named user1, but it is bob's username, so a new player may not take a name that a
  // user already has.
  EXPECT_EQ(console("create user1"), "A user already exists by that name.\n");
  // Three players are present, so a limit of three makes the server full. It goes back to 30
  // before the next step, so that the state and not the count causes that refusal.
  game.max_players = 3;
  EXPECT_EQ(console("create dave"),
            "Can't add more players, server is full.\n");
  game.max_players = 30;
  server_state = RUN_GAME_STATE;
  EXPECT_EQ(console("create dave"),
            "Can't add AI players once the game has begun.\n");
  // None of the five refused commands may have added a player.
  EXPECT_EQ(game.nplayers, 3);
}

TEST_F(PlayerCommands, SkillLevelsSetOnePlayerOrEveryComputerPlayer)
{
  // alice stays human so that the test shows both the refusal for a named human player and her
  // being passed over by the form without a name.
  get_player(1)->ai.control = true;
  get_player(2)->ai.control = true;

  EXPECT_EQ(console("novice bob"),
            "Player 'bob' now has AI skill level 'novice'.\n");
  EXPECT_EQ(get_player(1)->ai.skill_level, 2);
  EXPECT_EQ(get_player(1)->ai.science_cost, 250);
  EXPECT_EQ(get_player(1)->ai.fuzzy, 400);
  EXPECT_EQ(get_player(1)->ai.expand, 10);

  EXPECT_EQ(console("hard alice"), "alice is not controlled by the AI.\n");
  EXPECT_EQ(console("hard zed"), "No player by the name of 'zed'.\n");

  // Without a name the level goes to the computer players in index order and then becomes the
  // default. alice is missing from the reply because she is human.
  EXPECT_EQ(console("normal"),
            "Player 'bob' now has AI skill level 'normal'.\n"
            "Player 'carol' now has AI skill level 'normal'.\n"
            "Default AI skill level set to 'normal'.\n");
  EXPECT_EQ(game.skill_level, 5);
  EXPECT_EQ(get_player(2)->ai.handicap, 225);
  EXPECT_EQ(console("experimental carol"),
            "Player 'carol' now has AI skill level 'experimental'.\n");
  // The handicap is set anew and not added to: carol's 225 from 'normal' gives way to 16.
  EXPECT_EQ(get_player(2)->ai.handicap, 16);

  // The range includes levels without a name, such as 4, so even there the cost must be positive.
  for (int level = 1; level <= 10; level++) {
    EXPECT_GT(science_cost_of_skill_level(level), 0) << level;
  }
  EXPECT_STREQ(name_of_skill_level(4), "UNKNOWN");
}

TEST_F(PlayerCommands, AitoggleGivesTheDefaultLevelToAPlayerWithoutOne)
{
  // Level 7 is 'hard'. bob has no level of his own, so coming under AI control gives him this
  // default, which accounts for the second line of the reply.
  game.skill_level = 7;
  const std::string out = console("aitoggle bob");

  EXPECT_EQ(out, "bob is now under AI control.\n"
                 "Player 'bob' now has AI skill level 'hard'.\n");
  EXPECT_TRUE(get_player(1)->ai.control);
  EXPECT_EQ(get_player(1)->ai.skill_level, 7);
  // The same command switches back. The reply is a single line, as no skill level is set on the
  // way to human control.
  EXPECT_EQ(console("aitoggle bob"), "bob is now under human control.\n");
  EXPECT_FALSE(get_player(1)->ai.control);

  // The barbarian type alone brings the refusal; carol is otherwise an ordinary player.
  get_player(2)->ai.barbarian_type = LAND_BARBARIAN;
  EXPECT_EQ(console("aitoggle carol"), "Cannot toggle a barbarian player.\n");
}

TEST_F(PlayerCommands, TeamsAreJoinedAndLeft)
{
  EXPECT_EQ(console("team alice red"), "Player alice set to team red.\n");
  // The quotes are not part of the name, so bob joins the team that alice is already in; the
  // comparison of team ids below proves it.
  EXPECT_EQ(console("team bob \"red\""), "Player bob set to team red.\n");
  EXPECT_EQ(get_player(0)->team, get_player(1)->team);
  // Leaving out the team name takes the player out of the team, while leaving out both names is an
  // error.
  EXPECT_EQ(console("team alice"), "Player alice is made teamless.\n");
  EXPECT_EQ(get_player(0)->team, TEAM_NONE);
  EXPECT_EQ(console("team"),
            "Undefined argument.  Usage: team <player> [team].\n");
  // Inside quotes the leading blank stays part of the name, and the name check turns it down.
  EXPECT_EQ(console("team alice \" x\""), "Bad team name.\n");
  server_state = RUN_GAME_STATE;
  EXPECT_EQ(console("team alice red"),
            "Cannot change teams once game has begun.\n");
}

TEST_F(PlayerCommands, CmdlevelFirstBelowTheDefaultLowersTheDefaultToo)
{
  // Both levels start at hack, so lowering only the first player's level would leave it below that
  // of new players. The rule is that first is at least default: 'ctrl first' pulls the default
  // down, and 'hack new' below pulls first up again.
  default_access_level = ALLOW_HACK;
  first_access_level = ALLOW_HACK;
  EXPECT_EQ(console("cmdlevel ctrl first"),
            "Command access level set to 'ctrl' for first player to grab "
            "it.\n"
            "Command access level set to 'ctrl' for new players.\n");
  EXPECT_EQ(default_access_level, ALLOW_CTRL);
  EXPECT_EQ(first_access_level, ALLOW_CTRL);

  EXPECT_EQ(console("cmdlevel hack new"),
            "Command access level set to 'hack' for new players.\n"
            "Command access level set to 'hack' for first player to grab "
            "it.\n");
  EXPECT_EQ(console("cmdlevel bogus"),
            "Error: command access level must be one of 'none', 'info', "
            "'ctrl', or 'hack'.\n");
}

TEST_F(PlayerCommands, CmdlevelSetsConnectionsByNameAndListsTheLevels)
{
  // Each connection is named after its starting level. In a line such as "cmdlevel hack hack" the
  // first word is the level and the second the connection.
  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  struct connection *hack = conn_at("hack", ALLOW_HACK);

  // This refusal comes from the check of the caller's level, before the command itself looks at
  // its arguments.
  EXPECT_EQ(reply(ctrl, "/cmdlevel hack"),
            texts{"/cmdlevel: You are not allowed to use this command."});
  EXPECT_EQ(reply(hack, "/cmdlevel info ctrl"),
            texts{"/cmdlevel: Command access level set to 'info' for "
                  "connection ctrl."});
  EXPECT_EQ(ctrl->access_level, ALLOW_INFO);

  // After the heading, the listing shows each connection in the form of a cmdlevel command. The
  // level for the first player comes last.
  const std::vector<std::string> lines = split_lines(console("cmdlevel"));
  EXPECT_EQ(lines[0], "Command access levels in effect:");
  EXPECT_TRUE(contains(lines, "cmdlevel info ctrl"));
  EXPECT_TRUE(contains(lines, "cmdlevel hack hack"));
  EXPECT_EQ(lines.back(), "Command access level for first player to take it: "
                          "ctrl");

  /* Without a name every connection and both server-wide levels. */
  EXPECT_EQ(split_lines(console("cmdlevel ctrl")).size(), 4u);
  // Two connections and two server-wide levels make the four lines. The change works both ways:
  // ctrl rises from info and hack comes down.
  EXPECT_EQ(ctrl->access_level, ALLOW_CTRL);
  EXPECT_EQ(hack->access_level, ALLOW_CTRL);
  EXPECT_EQ(default_access_level, ALLOW_CTRL);
}

TEST_F(PlayerCommands, NobodyGrantsOrTakesMoreThanTheyHave)
{
  /* Connections of level ctrl that reach the routine itself. */
  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  struct connection *hack = conn_at("boss", ALLOW_HACK);

  // Throws away what the connection has received so far, so that the next comparison sees only the
  // reply to the command.
  texts_received(ctrl);
  cmdlevel_command(ctrl, "hack");
  EXPECT_EQ(texts_received(ctrl),
            texts{"/cmdlevel: Cannot increase command access level to "
                  "'hack'; you only have 'ctrl' yourself."});
  // The caller's level must be at least that of the connection it changes, even when lowering it.
  // One refusal gives two lines: the reason, then the connection left unchanged.
  cmdlevel_command(ctrl, "info boss");
  EXPECT_EQ(texts_received(ctrl),
            (texts{"/cmdlevel: Cannot decrease command access level 'hack' "
                   "for connection 'boss'; you only have 'ctrl'.",
                   "/cmdlevel: Command access level could not be set to "
                   "'info' for connection boss."}));
  EXPECT_EQ(ctrl->access_level, ALLOW_CTRL);
  EXPECT_EQ(hack->access_level, ALLOW_HACK);
}

TEST_F(PlayerCommands, FirstlevelIsGrabbedOnce)
{
  // Two connections of equal level compete, so only the order of the calls decides who gets ctrl.
  struct connection *a = conn_at("a", ALLOW_INFO);
  struct connection *b = conn_at("b", ALLOW_INFO);

  // The prompt has no connection whose level could be raised.
  EXPECT_EQ(console("firstlevel"),
            "The 'firstlevel' command makes no sense from the server command "
            "line.\n");
  EXPECT_EQ(reply(a, "/firstlevel"),
            texts{"/firstlevel: Command access level 'ctrl' has been grabbed "
                  "by connection a."});
  EXPECT_EQ(a->access_level, ALLOW_CTRL);
  // b is refused because another connection holds the level, a below because it holds the level
  // itself; the texts differ so that the user can tell.
  EXPECT_EQ(reply(b, "/firstlevel"),
            texts{"/firstlevel: Someone else already has command access "
                  "level 'ctrl' or better."});
  EXPECT_EQ(reply(a, "/firstlevel"),
            texts{"/firstlevel: You already have command access level "
                  "'ctrl' or better."});
  // With a holding ctrl, the next connection gets the level for new players and no longer the one
  // kept for the first.
  EXPECT_EQ(access_level_for_next_connection(), ALLOW_INFO);
}

TEST_F(PlayerCommands, TakeByAnInfoClientNamesOnlyThePlayer)
{
  struct connection *info = conn_at("guest", ALLOW_INFO);

  // At info level the form with a connection name is closed, even when the client names itself, so
  // the usage shown leaves that form out.
  EXPECT_EQ(reply(info, "/take guest bob"),
            texts{"/take: Usage: take <player-name>"});
  EXPECT_EQ(reply(info, "/take"),
            texts{"/take: Usage: take [connection-name] <player-name>"});
  // The prompt has no connection of its own to attach, so a single name is not enough.
  EXPECT_EQ(console("take bob"),
            "Usage: take [connection-name] <player-name>\n");
}

TEST_F(PlayerCommands, TakeInPregameRenamesThePlayerAndPushesTheOwnerAside)
{
  struct connection *owner = add_conn("bobuser", get_player(1));
  struct connection *guest = conn_at("guest", ALLOW_INFO);

  // Clears the owner's earlier messages, so that the last check finds only what the take caused.
  texts_received(owner);
  /* Attached now, it hears its success twice, as every game connection
   * does. */
  EXPECT_EQ(reply(guest, "/take bob"),
            (texts{"/take: guest now controls guest",
                   "Game: guest now controls guest"}));
  EXPECT_EQ(guest->player, get_player(1));
  // In pregame the player takes over the user's name, and it does so before the reply is built;
  // that is why the reply says guest and not bob.
  EXPECT_STREQ(get_player(1)->name, "guest");
  EXPECT_STREQ(get_player(1)->username, "guest");
  EXPECT_EQ(owner->player, nullptr);
  // The owner's notice still says bob, so it is written before the player is renamed.
  EXPECT_TRUE(contains(texts_received(owner), "being detached from bob."));
}

TEST_F(PlayerCommands, AllowtakeWithDigitOneProtectsConnectedPlayers)
{
  // The allowtake string is tested here for a game that is no longer new.
  game.is_new_game = false;
  server_state = GAME_OVER_STATE; /* no catch-up packets to send */
  // The letter says which kind of player is open, here human ones, and the digit after it narrows
  // what may be done with them.
  sz_strlcpy(game.allow_take, "h1");
  add_conn("bobuser", get_player(1));

  char msg[1536];

  // The second argument is false for taking and true for observing. With digit 1 only taking bob
  // is refused, because he has a connection; carol has none, and both may be observed.
  EXPECT_FALSE(is_allowed_to_take(get_player(1), false, msg, sizeof(msg)));
  EXPECT_STREQ(
      msg, "Sorry, one can't take players already connected in this game.");
  EXPECT_TRUE(is_allowed_to_take(get_player(2), false, msg, sizeof(msg)));
  EXPECT_TRUE(is_allowed_to_take(get_player(1), true, msg, sizeof(msg)));
  EXPECT_TRUE(is_allowed_to_take(get_player(2), true, msg, sizeof(msg)));

  struct connection *guest = conn_at("guest", ALLOW_INFO);
  EXPECT_EQ(reply(guest, "/take bob"),
            texts{"/take: Sorry, one can't take players already connected in "
                  "this game."});

  // Once under AI control alice is no longer covered by 'h', so even observing is refused,
  // although digit 1 allows it for humans.
  get_player(0)->ai.control = true;
  EXPECT_FALSE(is_allowed_to_take(get_player(0), true, msg, sizeof(msg)));
  EXPECT_STREQ(msg, "Sorry, one can't observe AI players in this game.");

  // Digit 3 forbids observing and digit 4 forbids taking, even for carol, who has no connection.
  sz_strlcpy(game.allow_take, "h3");
  EXPECT_FALSE(is_allowed_to_take(get_player(2), true, msg, sizeof(msg)));
  EXPECT_STREQ(msg, "Sorry, one can't observe in this game.");
  sz_strlcpy(game.allow_take, "h4");
  EXPECT_FALSE(is_allowed_to_take(get_player(2), false, msg, sizeof(msg)));
  EXPECT_STREQ(msg, "Sorry, one can't take players in this game.");
  // The setting and the player are the same as in the step before, yet the text changes: a dead
  // player is judged as dead and not as human.
  get_player(2)->is_alive = false;
  EXPECT_FALSE(is_allowed_to_take(get_player(2), false, msg, sizeof(msg)));
  EXPECT_STREQ(msg, "Sorry, one can't take dead players in this game.");
}

TEST_F(PlayerCommands, ObserveAttachesWithoutTakingTheUserName)
{
  struct connection *guest = conn_at("guest", ALLOW_INFO);

  EXPECT_EQ(reply(guest, "/observe bob"),
            (texts{"/observe: guest now observes bob",
                   "Game: guest now observes bob"}));
  EXPECT_EQ(guest->player, get_player(1));
  // An observer is attached to the player without owning it, so the username stays user1 and the
  // player does not count as connected.
  EXPECT_TRUE(guest->observer);
  EXPECT_STREQ(get_player(1)->username, "user1");
  EXPECT_FALSE(get_player(1)->is_connected);
  EXPECT_EQ(reply(guest, "/observe bob"),
            texts{"/observe: guest is already observing bob."});

  // aliceuser controls alice, and switching to observing would give her up. In pregame that would
  // remove her, so the command refuses.
  struct connection *owner = add_conn("aliceuser", get_player(0));
  EXPECT_EQ(reply(owner, "/observe alice"),
            texts{"/observe: aliceuser already controls alice. Using "
                  "'observe' would remove alice"});
  EXPECT_EQ(reply(guest, "/observe x y"),
            texts{"/observe: Usage: observe [player-name]"});
}

TEST_F(PlayerCommands, DetachInPregameRemovesAPlayerNobodyControlsAnyMore)
{
  struct connection *owner = add_conn("bobuser", get_player(1));
  // The observer is there to show that removing a player also detaches those who only watch it.
  struct connection *watcher = add_conn("w", get_player(1), true);

  EXPECT_TRUE(contains(reply(owner, "/detach"),
                       "/detach: bobuser detaching from bob"));
  EXPECT_EQ(owner->player, nullptr);
  EXPECT_EQ(game.nplayers, 2);
  // Removal closes the gap in the player list: carol moves from index 2 to 1. An index or pointer
  // to bob from before the command no longer refers to him.
  EXPECT_STREQ(get_player(1)->name, "carol");
  EXPECT_EQ(watcher->player, nullptr);
  EXPECT_TRUE(contains(texts_received(watcher), "detaching from bob."));

  /* A created player stays, only its user goes. */
  console("create robo");
  // Looked up by name, because the index of a new player depends on the removals before it.
  struct player *robo = find_player_by_name("robo");
  ASSERT_NE(robo, nullptr);
  struct connection *c = add_conn("cuser", robo);
  EXPECT_STREQ(robo->username, "cuser");
  EXPECT_EQ(console("detach cuser"), "cuser detaching from robo\n");
  // Getting the same pointer back shows that the player was kept and not removed and made again.
  ASSERT_EQ(find_player_by_name("robo"), robo);
  EXPECT_STREQ(robo->username, "Unassigned");
  EXPECT_EQ(c->player, nullptr);
}

TEST_F(PlayerCommands, DetachRefusals)
{
  // a is attached to nobody and b to alice, so the refusals below have separate causes: no right
  // to detach others, and nothing to detach from.
  struct connection *a = conn_at("a", ALLOW_INFO);
  struct connection *b = add_conn("b", get_player(0));
  (void)b;

  EXPECT_EQ(console("detach"), "Usage: detach <connection-name>\n");
  EXPECT_EQ(reply(a, "/detach b"),
            texts{"/detach: You can not detach other users."});
  EXPECT_EQ(reply(a, "/detach"),
            texts{"/detach: a is not attached to any player."});
  EXPECT_EQ(console("detach zz"), "No connection by the name of 'zz'.\n");
}

TEST_F(PlayerCommands, AwayNeedsAControlledPlayer)
{
  EXPECT_EQ(console("away"), "This command is client only.\n");

  struct connection *lone = conn_at("lone", ALLOW_INFO);
  EXPECT_EQ(reply(lone, "/away"),
            texts{"/away: You do not control a player, so you cannot go "
                  "away."});
  // An observer has a player but does not control it, so it gets the same refusal as a connection
  // without one.
  struct connection *obs = add_conn("obs", get_player(2), true);
  EXPECT_EQ(reply(obs, "/away"),
            texts{"/away: You do not control a player, so you cannot go "
                  "away."});
  // The refused request must not have handed carol to the computer.
  EXPECT_FALSE(get_player(2)->ai.control);

  struct connection *a = add_conn("auser", get_player(0));
  EXPECT_EQ(reply(a, "/away now"), texts{"Usage: away"});
  EXPECT_EQ(reply(a, "/away"), texts{"alice set to away mode."});
  EXPECT_TRUE(get_player(0)->ai.control);
  // While its user is away the player is run by the AI at level 1. The same command without
  // arguments ends it.
  EXPECT_EQ(get_player(0)->ai.skill_level, 1);
  EXPECT_EQ(get_player(0)->ai.handicap, 2);
  EXPECT_EQ(reply(a, "/away"), texts{"alice returned to game."});
  EXPECT_FALSE(get_player(0)->ai.control);
}

TEST_F(PlayerCommands, CuttingOnesOwnConnectionLeavesNothingPointingAtIt)
{
  struct connection *self = add_conn("selfish", get_player(0));
  // The id is copied before the cut, since the lookup below needs it once the connection is
  // closed.
  const int id = self->id;

  // Gives the connection a level at which it may use cut.
  self->access_level = ALLOW_CTRL;
  // Sent without collecting a reply, because the command closes the very connection that would
  // receive it.
  as(self, "/cut selfish");
  EXPECT_FALSE(self->used);
  EXPECT_EQ(find_conn_by_id(id), nullptr);
  EXPECT_EQ(conn_list_size(&game.game_connections), 0);
  /* Cut in pregame of a new game: the player went with its connection. */
  EXPECT_EQ(find_player_by_name("alice"), nullptr);
}

TEST_F(PlayerCommands, CutInARunningGameLeavesThePlayerWithoutItsUser)
{
  // With the game no longer new, a cut keeps the player and only resets its username, unlike the
  // pregame cut in the test before.
  server_state = GAME_OVER_STATE;
  game.is_new_game = false;
  struct connection *c = add_conn("bobuser", get_player(1));
  // "bob" is not a full connection name; it finds bobuser as an unambiguous beginning.
  EXPECT_EQ(console("cut bob"), "Cutting connection bobuser.\n");
  EXPECT_FALSE(c->used);
  EXPECT_STREQ(get_player(1)->username, "Unassigned");

  /* An observer's cut leaves the controller's user name alone. */
  add_conn("aliceuser", get_player(0));
  add_conn("peek", get_player(0), true);
  console("cut peek");
  EXPECT_STREQ(get_player(0)->username, "aliceuser");
}

TEST_F(PlayerCommands, RemoveAnswersOnlyACallerThatIsStillThere)
{
  // The caller is attached to the player it removes. It must lose the player but keep its
  // connection, or it could not get the answer.
  struct connection *op = conn_at("op", ALLOW_CTRL, get_player(0));
  const texts seen = reply(op, "/remove alice");

  EXPECT_EQ(find_player_by_name("alice"), nullptr);
  EXPECT_EQ(op->player, nullptr);
  EXPECT_TRUE(op->used);
  EXPECT_TRUE(contains(seen, "/remove: Removed player alice from the game."));

  server_state = RUN_GAME_STATE;
  game.is_new_game = false;
  EXPECT_EQ(console("remove bob"),
            "Players cannot be removed once the game has started.\n");
  // The beginning of a name is enough here too: "b" finds bob.
  EXPECT_EQ(console("remove b"),
            "Players cannot be removed once the game has started.\n");
  // The name is looked up before the state is checked, so an unknown name gets this text even in a
  // running game.
  EXPECT_EQ(console("remove zz"), "No player by the name of 'zz'.\n");
}

} // namespace
