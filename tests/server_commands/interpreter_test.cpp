/* The interpreter: comments, prefix matching, access levels, the echo and
 * the routing of replies, help and lists. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands_fixture.h"
#include "console.h"
#include "game.h"
#include "player.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"

namespace {

class Interpreter : public CommandsTest {
protected:
  void SetUp() override
  {
    // The base fixture comes first because it provides the players. Only the names change here;
    // the user names stay, which is why the list further down still shows user1 and user2.
    CommandsTest::SetUp();
    sz_strlcpy(get_player(0)->name, "alice");
    sz_strlcpy(get_player(1)->name, "bob");
    sz_strlcpy(get_player(2)->name, "carol");
  }
};

TEST_F(Interpreter, BlankAndCommentLinesDoNothing)
{
  EXPECT_EQ(console(""), "");
  EXPECT_EQ(console("   \t "), "");
  EXPECT_EQ(console("  # set gold 99"), "");
  // The gold would be 99 if the text behind the comment sign had been run.
  EXPECT_EQ(game.gold, 50);

  struct connection *c = conn_at("c", ALLOW_INFO);
  // An empty list means that the connection gets neither an answer nor an echo of its line.
  EXPECT_EQ(reply(c, "#"), texts{});
}

TEST_F(Interpreter, AConnectionWithoutRightsIsRefusedEvenForAComment)
{
  struct connection *none = conn_at("none", ALLOW_NONE);

  // The refusal is the same for an empty line, a comment and a real command, so the access level
  // is checked before the text is looked at. It names /help whatever was typed.
  for (const char *line : {"", "# hi", "/help"}) {
    EXPECT_EQ(reply(none, line),
              texts{"/help: Sorry, you are not allowed to use server "
                    "commands."});
  }
}

TEST_F(Interpreter, UniquePrefixesRunTheCommandAndAmbiguousOnesTheFirst)
{
  // "sh" fits show alone, while "s" fits several commands. The flag decides what happens then:
  // false reports the ambiguity, true takes the first match, which is start. Case doesn't matter,
  // and text that runs on past a command's full name is no prefix of it.
  EXPECT_EQ(command_named("sh", false), CMD_SHOW);
  EXPECT_EQ(command_named("s", false), CMD_AMBIGUOUS);
  EXPECT_EQ(command_named("s", true), CMD_START_GAME);
  EXPECT_EQ(command_named("SET", false), CMD_SET);
  EXPECT_EQ(command_named("timeoutincreasex", false), CMD_UNRECOGNIZED);

  /* "s" starts the game, with a warning. */
  game.min_players = 1;
  const std::string out = console("s");
  // Searching at position 0 only makes this a test of how the output begins, as more may follow
  // the warning.
  EXPECT_EQ(out.rfind("Warning: 's' interpreted as 'start', but it is "
                      "ambiguous.  Try 'help'.\n",
                      0),
            0u)
      << out;
  // Shows that the command really ran after its warning.
  EXPECT_EQ(server_state, SELECT_RACES_STATE);

  struct connection *c = conn_at("c", ALLOW_INFO);
  // A connection sees a slash before command names and the command in front of the reply; the
  // console sees neither.
  EXPECT_EQ(reply(c, "/frobnicate"),
            texts{"/(unknown): Unknown command.  Try '/help'."});
  EXPECT_EQ(console("frobnicate"), "Unknown command.  Try 'help'.\n");
  // The command is recognized here but lies above the connection's level, which gives a different
  // answer from an unknown one.
  EXPECT_EQ(reply(c, "/quit"),
            texts{"/quit: You are not allowed to use this command."});
}

TEST_F(Interpreter, CommentsAreCutOutsideQuotesAndNotAfterABackslash)
{
  char a[] = "'a#b' # remark";
  // The text is shortened in place, so each case needs a writable array. The blank before the
  // comment sign stays.
  cut_comment(a);
  EXPECT_STREQ(a, "'a#b' ");

  char b[] = "x\\#y # z";
  // In memory the text is x\#y, with a single backslash. It protects the sign and is itself kept.
  cut_comment(b);
  EXPECT_STREQ(b, "x\\#y ");

  char c[] = "\"it's # fine\" #gone";
  // An apostrophe within double quotes opens no quote of its own. If it did, the closing double
  // quote would be missed and the remark at the end kept.
  cut_comment(c);
  EXPECT_STREQ(c, "\"it's # fine\" ");

  char d[] = "#all";
  cut_comment(d);
  EXPECT_STREQ(d, "");

  /* In a command line: the team name survives, the remark does not. */
  console("team alice 'red#1' # a remark");
  // Checked first, because the next line uses the team without testing for null. The quotes are
  // gone from the stored name.
  ASSERT_NE(get_player(0)->team, TEAM_NONE);
  EXPECT_STREQ(team_get_by_id(get_player(0)->team)->name, "red#1");
}

TEST_F(Interpreter, ASuccessIsEchoedRepliedAndAnnounced)
{
  struct connection *op = conn_at("op", ALLOW_CTRL, get_player(0));
  struct connection *other = add_conn("other", get_player(1));

  // Drops what arrived while the connections were set up, so only messages from the command are
  // compared.
  texts_received(other);
  // The operator gets three lines: the echo, the reply and the announcement. The other player gets
  // the echo and the announcement, but not the reply. The parentheses keep the commas in the list
  // from splitting the macro's arguments.
  EXPECT_EQ(
      reply(op, "/team bob blue"),
      (texts{"op: 'team bob blue'", "/team: Player bob set to team blue.",
             "Game: Player bob set to team blue."}));
  EXPECT_EQ(
      texts_received(other),
      (texts{"op: 'team bob blue'", "Game: Player bob set to team blue."}));
}

TEST_F(Interpreter, InfoCommandsAreNotEchoed)
{
  struct connection *op = conn_at("op", ALLOW_CTRL, get_player(0));
  const texts seen = reply(op, "/list");

  ASSERT_FALSE(seen.empty());
  // An echo would come first, so finding the reply at the front proves there was none.
  EXPECT_EQ(seen[0], "/list: List of players:");
}

TEST_F(Interpreter, TheConsoleSeesWhatAClientAskedForWithoutControlCharacters)
{
  struct connection *c = conn_at("c", ALLOW_INFO);
  StdoutCapture out;
  std::string line = "/help x\033[2J\ty";

  // Called directly, since the helper that runs a line for a connection throws the console echo
  // away, and the echo is what this test reads.
  handle_stdin_input(c, line.data());
  const std::string text = out.text();
  EXPECT_EQ(text.find('\033'), std::string::npos);
  // The escape character and the tab each turn into a question mark, while the printable rest of
  // the sequence stays.
  EXPECT_EQ(text.rfind("c: '/help x?[2J?y'\n", 0), 0u) << text;
}

TEST_F(Interpreter, RepliesNeverUseTheTextAsAFormat)
{
  struct connection *c = conn_at("c", ALLOW_INFO);

  // If the argument served as a format, %s and %n would read or write through arguments that were
  // not passed. They have to come back as plain text.
  EXPECT_EQ(reply(c, "/help %s%n%s"),
            texts{"/help: No match for help argument '%s%n%s'."});
  EXPECT_EQ(console("show %zz%n"), "Unknown option 'zz'.\n");
}

TEST_F(Interpreter, HelpForAnAmbiguousArgumentAndForACommand)
{
  EXPECT_EQ(console("help s"), "Help argument 's' is ambiguous.\n");
  EXPECT_EQ(console("help zz"), "No match for help argument 'zz'.\n");

  const std::vector<std::string> lines = split_lines(console("help cmdlevel"));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Command: cmdlevel  -  Query or set command access "
                      "level access.");
  EXPECT_EQ(lines[1], "Synopsis: cmdlevel");
  EXPECT_EQ(lines[2], "          cmdlevel <level>");
  EXPECT_EQ(lines[5], "          cmdlevel <level> <connection-name>");
  EXPECT_EQ(lines[6], "Level: hack");
  EXPECT_EQ(lines[7], "Description:");
  EXPECT_TRUE(contains(lines, "  none    - no commands"));
  EXPECT_TRUE(contains(lines, "  hack    - *all* commands - dangerous!"));

  /* A multi-line short help. */
  EXPECT_EQ(split_lines(console("help rulesetdir"))[1],
            " without any arguments will show you the currently selected "
            "ruleset.");
  /* The introduction fits the console. */
  for (const std::string &l : split_lines(console("help"))) {
    EXPECT_LE(l.size(), 78u) << l;
  }
}

TEST_F(Interpreter, HelpCommandsListsWhatTheCallerMayUse)
{
  struct connection *info = conn_at("info", ALLOW_INFO);
  const texts seen = reply(info, "/help commands");

  // Three heading lines, three rows and a closing line. The nine commands allowed at this level
  // stand four to a row, so they fill rows of 4, 4 and 1. For the console 40 commands make ten
  // rows.
  ASSERT_EQ(seen.size(), 3u + 3u + 1u);
  EXPECT_EQ(seen[1], "/help: The following server commands are available:");
  /* help list explain show take observe detach away firstlevel */
  EXPECT_EQ(seen[3], "/help: help               list               explain  "
                     "          show               ");
  EXPECT_EQ(seen[4], "/help: take               observe            detach   "
                     "          away               ");
  EXPECT_EQ(seen[5], "/help: firstlevel         ");

  /* The console sees all 40. */
  EXPECT_EQ(split_lines(console("help commands")).size(), 3u + 10u + 1u);
}

TEST_F(Interpreter, ListShowsPlayersAndConnections)
{
  // One player for each kind of entry: alice is human and connected, bob is computer-controlled at
  // level 3, shown as easy, and carol is dead.
  get_player(1)->ai.control = true;
  get_player(1)->ai.skill_level = 3;
  get_player(2)->is_alive = false;
  struct connection *c = add_conn("alice", get_player(0));
  (void)c;

  const std::vector<std::string> lines = split_lines(console("list"));
  // The heading and the line below it, alice with her connection, bob, carol and a closing line
  // make seven.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "List of players:");
  EXPECT_EQ(lines[2], "alice (user alice, Human) 1 connection:");
  // Only the beginning is compared, because the buffer size that follows is not fixed by this
  // test.
  EXPECT_EQ(lines[3].rfind("  alice from 127.0.0.1 (command access level "
                           "info), bufsize=",
                           0),
            0u)
      << lines[3];
  EXPECT_EQ(lines[4], "bob (user user1, AI, difficulty level easy)");
  EXPECT_EQ(lines[5], "carol (user user2, Human, Dead)");

  // A single letter is enough to choose the list of connections, while one that fits no list is
  // refused.
  EXPECT_EQ(split_lines(console("list c"))[0],
            "List of connections to server:");
  EXPECT_EQ(console("list x"), "Bad list argument: 'x'.  Try 'help list'.\n");
}

TEST_F(Interpreter, RfcStylePrefixesEveryReplyWithItsStatus)
{
  // The command switches the style over, so the second call below brings back the plain replies.
  console("rfcstyle");
  // The refused value carries status 300 and the accepted command after it 100, so a program can
  // tell failure from success by the number alone.
  EXPECT_EQ(console("set gold 9999"),
            "300 Value out of range (minimum: 0, maximum: 5000).\n");
  EXPECT_EQ(console("team alice"), "100 Player alice is made teamless.\n");
  console("rfcstyle");
  EXPECT_EQ(console("team alice"), "Player alice is made teamless.\n");
}

} // namespace
