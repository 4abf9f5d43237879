/* start, endgame, score, wall, rename, the dynamic timeout, saving and
 * loading, command scripts, the ruleset directory, the metaserver and AI
 * debugging. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "commands_fixture.h"
#include "datafile.h"
#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "map.h"
#include "player.h"
#include "settings.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"

namespace {

/* A fresh directory for the files of one test, removed afterwards. */
class TempDir {
public:
  TempDir()
  {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal. Its result points into the array, and path_ takes a copy before the array goes
    // away.
    char tmpl[] = "/tmp/zyr-commands-XXXXXX";

    path_ = mkdtemp(tmpl);
  }
  ~TempDir()
  {
    // The single quotes keep the path one word for the shell.
    std::string cmd = "rm -rf '" + path_ + "'";

    if (system(cmd.c_str()) != 0) {
      /* nothing to do */
    }
  }
  // Only builds the path. The file itself need not exist, which the tests for missing files use.
  std::string file(const std::string &name) const
  {
    return path_ + "/" + name;
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

// Reads the bytes unchanged, so carriage returns and line breaks can be compared exactly. A file
// that can't be opened gives an empty string and not an error.
std::string read_text(const std::string &name)
{
  std::ifstream in(name, std::ios::binary);

  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Replaces earlier content. The stream is closed on return, so the server can read the complete
// file straight away.
void write_text(const std::string &name, const std::string &text)
{
  std::ofstream out(name, std::ios::binary);

  out << text;
}

// The test framework builds a new fixture object for each test, so each one gets its own
// directory, removed together with the object.
class ServerCommands : public CommandsTest {
protected:
  TempDir dir;
};

TEST_F(ServerCommands, TimeoutincreaseSetsWhatIsANumberAndSaysWhatIsNot)
{
  // Starts at a value other than 1, so that the reset by the command can be seen.
  game.timeoutcounter = 7;
  // An argument that is not a number is reported by its position and shows up as 0, while the
  // other three still take effect.
  EXPECT_EQ(console("timeoutincrease 5 x 10 2"),
            "Invalid argument 2.\nDynamic timeout set to 5 0 10 2\n");
  EXPECT_EQ(game.timeoutint, 5);
  EXPECT_EQ(game.timeoutintinc, 0);
  EXPECT_EQ(game.timeoutinc, 10);
  EXPECT_EQ(game.timeoutincmult, 2);
  EXPECT_EQ(game.timeoutcounter, 1);
  EXPECT_EQ(console("timeoutincrease"),
            "Usage: timeoutincrease <turn> <turnadd> <value> <valuemult>.\n");
  // Commas separate the arguments just as blanks do.
  EXPECT_EQ(console("timeoutincrease 1,2,3,4"),
            "Dynamic timeout set to 1 2 3 4\n");
}

TEST_F(ServerCommands, StartEndgameAndScoreDependOnTheState)
{
  // One more than the three players present, so start must refuse and leave the state alone.
  game.min_players = 4;
  EXPECT_EQ(console("start"), "Not enough players, game will not start.\n");
  EXPECT_EQ(server_state, PRE_GAME_STATE);
  EXPECT_EQ(console("score"),
            "The game must be running before you can see the score.\n");
  EXPECT_EQ(console("endgame"), "Cannot end the game: no game running.\n");

  server_state = SELECT_RACES_STATE;
  EXPECT_EQ(console("start"),
            "Cannot start the game: it has already been started.\n");
  server_state = GAME_OVER_STATE;
  EXPECT_EQ(console("start"), "Cannot start the game: the game is waiting "
                              "for all clients to disconnect.\n");
  server_state = RUN_GAME_STATE;
  EXPECT_EQ(console("start"),
            "Cannot start the game: it is already running.\n");
  // Cleared first, so that finding it true afterwards is the work of endgame.
  force_end_of_sniff = false;
  EXPECT_EQ(console("endgame"), "Ending the game. The server will restart "
                                "once all clients have disconnected.\n");
  EXPECT_EQ(server_state, GAME_OVER_STATE);
  EXPECT_TRUE(force_end_of_sniff);
  // This flag is global and would otherwise carry over into later tests.
  force_end_of_sniff = false;
}

TEST_F(ServerCommands, StartCutsPlayersDownToTheStartPositions)
{
  // Two start positions for three players: start has to lower max_players to 2 and drop one player
  // before it moves on to choosing races.
  map.fixed_start_positions = true;
  map.num_start_positions = 2;
  // Keeps the minimum below the two players left, so that start is not refused for having too few.
  game.min_players = 1;
  console("start");
  EXPECT_EQ(game.max_players, 2);
  EXPECT_EQ(game.nplayers, 2);
  EXPECT_EQ(server_state, SELECT_RACES_STATE);
  // The flag and the map fields are globals and are put back for the tests that follow.
  force_end_of_sniff = false;
  map.fixed_start_positions = false;
  map.num_start_positions = 0;
}

TEST_F(ServerCommands, WallAndRename)
{
  struct connection *c = add_conn("c", get_player(0));

  texts_received(c);
  console("wall tea is ready");
  const std::vector<ChatSeen> seen = chats_received(c);
  // ASSERT guards the two index accesses below.
  ASSERT_EQ(seen.size(), 2u);
  // A wall reaches the client twice: first as the echo of the command typed at the prompt, then as
  // the message itself, which alone carries the wall event.
  EXPECT_EQ(seen[0].text, "(server prompt): 'wall tea is ready'");
  EXPECT_EQ(seen[1].text, "Server Operator: tea is ready");
  EXPECT_EQ(seen[1].event, E_MESSAGE_WALL);
  EXPECT_EQ(console("rename x"),
            "Sorry, the 'rename' command is not implemented yet.\n");
}

TEST_F(ServerCommands, WriteThenReadRestoresEverythingItWrote)
{
  const std::string first = dir.file("first.serv");
  const std::string second = dir.file("second.serv");

  // The map size can only be set while there is no map.
  drop_map();
  console("cmdlevel hack new");
  console("cmdlevel hack first");
  console("hard");
  console("set xsize 44");
  // The largest 32-bit signed value, and below it a negative one, show that numbers survive being
  // written and read back at the edges.
  console("set seed 2147483647");
  console("set onsetbarbs -4000");
  console("set fogofwar 0");
  console("set allowtake H1d");
  console("set savename mygame");
  console("set gamelog 40");
  // Fixed in the opposite order to the one expected in the file, which shows that the file does
  // not follow the order of the commands.
  console("fix timeout");
  console("fix civilwarsize");
  console("write " + first);

  const std::string text = read_text(first);
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with these lines. Their order matters: levels and skill come before the settings.
  EXPECT_EQ(text.rfind("#QUORVAN SERVER COMMAND FILE, version 1.14.99-devel\n"
                       "# These are server options saved from a running "
                       "zyrserver.\n"
                       "cmdlevel hack new\ncmdlevel hack first\nhard\n"
                       "set xsize 44\n",
                       0),
            0u)
      << text;
  // The line breaks on both sides make the search match a whole line and not a part of one.
  EXPECT_NE(text.find("\nset seed 2147483647\n"), std::string::npos);
  EXPECT_NE(text.find("\nset onsetbarbs -4000\n"), std::string::npos);
  EXPECT_NE(text.find("\nset allowtake H1d\n"), std::string::npos);
  EXPECT_NE(text.find("\nfix civilwarsize\nfix timeout\nrulesetdir default\n"),
            std::string::npos);
  // Five opening lines (two comments, two access levels, the skill level), one line for each
  // setting, two fixed ones and the ruleset directory.
  EXPECT_EQ(split_lines(text).size(), 5u + SETTINGS_NUM + 2 + 1);

  /* Back to a fresh server: every setting at its default, no marks. */
  default_access_level = ALLOW_INFO;
  first_access_level = ALLOW_CTRL;
  // Clears the marks, so that the fixed setting found after the read must come from the file.
  std::fill_n(sset_is_fixed, SETTINGS_NUM, false);
  game.skill_level = game_defaults.skill_level;
  // Writes the defaults straight through the value pointers and not with set, so no validator or
  // phase check can get in the way.
  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s &op = settings[i];

    switch (op.type) {
    case SSET_BOOL:
      *op.bool_value = op.bool_default_value;
      break;
    case SSET_INT:
      *op.int_value = op.int_default_value;
      break;
    case SSET_STRING:
      mystrlcpy(op.string_value, op.string_default_value,
                op.string_value_size);
      break;
    }
  }

  std::string name = first;
  console("read " + name);
  EXPECT_EQ(default_access_level, ALLOW_HACK);
  EXPECT_EQ(game.skill_level, 7);
  EXPECT_EQ(map.xsize, 44);
  EXPECT_EQ(map.seed, 2147483647);
  EXPECT_FALSE(game.fogofwar);
  EXPECT_STREQ(game.allow_take, "H1d");
  EXPECT_EQ(gamelog_level, 40);
  EXPECT_TRUE(sset_is_fixed[lookup_option("civilwarsize")]);

  // Writing again and comparing whole files covers the settings not checked one by one: a value
  // lost in reading would show up as a difference.
  console("write " + second);
  EXPECT_EQ(read_text(second), text);
}

TEST_F(ServerCommands, ScriptsRunAsTheConsoleAndMayNotReadThemselves)
{
  const std::string a = dir.file("a.serv");
  const std::string b = dir.file("b.serv");

  // Mixes a CR LF line ending with a comment after a value; neither may end up in the number.
  write_text(a, "set gold 77\r\nread " + b + "\nset gold 78 # after b\n");
  // b tries to read a, which is still open, and then itself under another spelling, so comparing
  // path texts alone would not be enough to notice the loop.
  write_text(b, "set explorer 3\nread " + a + "\nread " + dir.path()
                    + "/./b.serv\n");

  const std::string out = console("read " + a);
  // 78 comes from the last line of a, so the outer script went on after the nested one had
  // returned.
  EXPECT_EQ(game.gold, 78);
  EXPECT_EQ(game.explorer, 3);
  EXPECT_NE(out.find("Script file '" + a + "' is already being read."),
            std::string::npos)
      << out;
  // Different first and last positions mean that the text occurs at least twice, once for each
  // refused read.
  EXPECT_NE(out.find("is already being read."), out.rfind("is already being "
                                                          "read."));

  EXPECT_EQ(console("read " + dir.file("missing")),
            "Cannot read command line scriptfile '" + dir.file("missing")
                + "'.\n");
  char name[] = "/nonexistent/x";
  // Called directly because the return value can't be seen in the console output.
  EXPECT_FALSE(read_init_script(nullptr, name));
}

TEST_F(ServerCommands, TheTailOfAnOverlongScriptLineIsNoCommand)
{
  const std::string a = dir.file("long.serv");

  /* The buffer takes 510 characters of a line; what follows them here
   * would read as a command of its own. */
  write_text(a,
             "set gold 91\nwall " + std::string(505, 'x') + "set gold 90\n");
  console("read " + a);
  // "wall " and 505 characters make exactly 510, so "set gold 90" starts right where the buffer
  // ends. If the rest of the line were read as a new one, gold would be 90.
  EXPECT_EQ(game.gold, 91);
}

TEST_F(ServerCommands, ClientsNameOnlyPlainFiles)
{
  struct connection *hack = conn_at("hack", ALLOW_HACK);
  const texts refusal{"/save: A client may only name a plain file: no '/', "
                      "no leading '.' and no '..'."};

  // The cases cover a parent directory, an absolute path, a leading dot, a subdirectory and two
  // dots inside a name. The last is refused although it leads nowhere else: ".." may not occur
  // anywhere in the name.
  for (const char *bad : {"../x", "/tmp/x", ".hidden", "a/b", "a..b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(reply(hack, std::string("/save ") + bad), refusal);
  }
  // write, read and load must apply the same rule as save; only the command name in front of the
  // text differs.
  EXPECT_EQ(reply(hack, "/write ../x"),
            texts{"/write: A client may only name a plain file: no '/', no "
                  "leading '.' and no '..'."});
  EXPECT_EQ(reply(hack, "/read /etc/passwd"),
            texts{"/read: A client may only name a plain file: no '/', no "
                  "leading '.' and no '..'."});
  EXPECT_EQ(reply(hack, "/load ../x"),
            texts{"/load: A client may only name a plain file: no '/', no "
                  "leading '.' and no '..'."});

  /* The console names any path. */
  console("write " + dir.file("ok.serv"));
  // read_text gives an empty string for a missing file, so text here means that the file was
  // written.
  EXPECT_FALSE(read_text(dir.file("ok.serv")).empty());
}

TEST_F(ServerCommands, SaveAndLoadRefusals)
{
  server_state = SELECT_RACES_STATE;
  EXPECT_EQ(console("save x"), "The game cannot be saved before it is "
                               "started.\n");
  EXPECT_EQ(console("load"), "Usage: load <filename>\n");
  // The file does not exist, but the reply is about the state, which is therefore checked before
  // the file is opened.
  EXPECT_EQ(console("load " + dir.file("x")),
            "Can't load a game while another is running.\n");
  server_state = PRE_GAME_STATE;
  write_text(dir.file("bad.sav"), "this is [ not a section file\n");
  EXPECT_EQ(console("load " + dir.file("bad.sav")),
            "Couldn't load savefile: " + dir.file("bad.sav") + "\n");
  // A file that can't be parsed and one that is missing get the same answer.
  EXPECT_EQ(console("load " + dir.file("none.sav")),
            "Couldn't load savefile: " + dir.file("none.sav") + "\n");
}

TEST_F(ServerCommands, LoadingReplacesTheGameAndKeepsTheConnections)
{
  struct connection *c = add_conn("c", get_player(0));

  // The smallest save used here: a game section with nothing but a version.
  write_text(dir.file("game.sav"), "[game]\nversion=11499\n");
  const std::string out = console("load " + dir.file("game.sav"));
  // Only the start of the output is compared, since more lines may follow it.
  EXPECT_EQ(
      out.rfind("Loading saved game: " + dir.file("game.sav") + "...\n", 0),
      0u)
      << out;
  // The pointer from before the load is still good, because the game is replaced around the
  // connections.
  EXPECT_TRUE(c->used);
  EXPECT_TRUE(c->established);
  EXPECT_EQ(conn_list_size(&game.est_connections), 1);
  /* Attached again only to a player of its own name. */
  if (c->player) {
    EXPECT_STREQ(c->player->username, "c");
  }
}

TEST_F(ServerCommands, RulesetdirFindsTheDirectoryAlongTheDataPath)
{
  mkdir(dir.file("myrules").c_str(), 0700);
  // The dot in this name is what separates the two kinds of caller below: a client may not use it,
  // the console may.
  mkdir(dir.file("my.rules").c_str(), 0700);
  setenv("QUORVAN_PATH", dir.path().c_str(), 1);
  // Drops the stored data path, so that the variable just set is taken into account.
  datafile_free();

  EXPECT_EQ(console("rulesetdir"),
            "Current ruleset directory is \"default\"\n");
  EXPECT_EQ(console("rulesetdir nosuch"),
            "Ruleset directory \"nosuch\" not found\n");
  EXPECT_EQ(console("rulesetdir myrules"),
            "Ruleset directory set to \"myrules\"\n");
  EXPECT_STREQ(game.rulesetdir, "myrules");

  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  const texts refusal{"/rulesetdir: A ruleset directory name from a client "
                      "may hold only letters, digits, '_' and '-'."};
  // The directory exists, so the refusal is about the characters in the name and not about a
  // failed search.
  EXPECT_EQ(reply(ctrl, "/rulesetdir my.rules"), refusal);
  EXPECT_EQ(reply(ctrl, "/rulesetdir ../myrules"), refusal);
  EXPECT_STREQ(game.rulesetdir, "myrules");
  EXPECT_EQ(console("rulesetdir my.rules"),
            "Ruleset directory set to \"my.rules\"\n");

  // Takes the variable back and drops the stored path again, so that later tests don't search a
  // directory that is about to be removed.
  unsetenv("QUORVAN_PATH");
  datafile_free();
}

TEST_F(ServerCommands, MetaserverCommandsWithoutReporting)
{
  EXPECT_EQ(console("metaconnection"), "Metaserver connection is closed.\n");
  EXPECT_EQ(console("metaconnection ?"), "Metaserver connection is closed.\n");
  EXPECT_EQ(console("metaconnection down"),
            "Metaserver connection is already closed.\n");
  EXPECT_EQ(console("metaconnection sideways"),
            "Argument must be 'u', 'up', 'd', 'down', or '?'.\n");
  EXPECT_EQ(console("metainfo a fine game"),
            "Not reporting to the metaserver.\n");
  // The text is stored even though nothing is being reported.
  EXPECT_STREQ(srvarg.metaserver_info_line, "a fine game");

  struct connection *c = add_conn("c", get_player(0));
  texts_received(c);
  console("metaserver meta.example.org:4000");
  // The argument is split at the colon into address and port, and the notice to clients joins them
  // again in brackets.
  EXPECT_STREQ(srvarg.metaserver_addr, "meta.example.org");
  EXPECT_EQ(srvarg.metaserver_port, 4000);
  EXPECT_TRUE(contains(texts_received(c),
                       "Metaserver is now [meta.example.org:4000]."));
}

TEST_F(ServerCommands, DebugOnlyInARunningGameAndWithCheckedArguments)
{
  EXPECT_EQ(console("debug player alice"),
            "Can only use this command once game has begun.\n");
  server_state = RUN_GAME_STATE;
  EXPECT_EQ(console("debug"),
            "Undefined arguments. Usage: debug <player <player> | city <x> "
            "<y> | units <x> <y> | unit <id>>.\n");
  // This fixture keeps the default player names, so index 1 is Player1 here. The command is a
  // toggle: the second call turns debugging off again.
  EXPECT_EQ(console("debug player Player1"), "Player1 debugged\n");
  EXPECT_TRUE(get_player(1)->debug);
  EXPECT_EQ(console("debug player Player1"), "Player1 no longer debugged\n");
  EXPECT_EQ(console("debug city 1 y"), "Value 2 & 3 must be integer.\n");
  // 999 is a proper number, so it passes the first check and fails only as a position on the map.
  EXPECT_EQ(console("debug city 1 999"), "Bad map coordinates.\n");
  EXPECT_EQ(console("debug city 1 1"), "No city at this coordinate.\n");
  // The value does not fit a 32-bit int and is refused as no integer, not cut down to some other
  // coordinate.
  EXPECT_EQ(console("debug units 99999999999 1"),
            "Value 2 & 3 must be integer.\n");
  EXPECT_EQ(console("debug unit x"), "Value 2 must be integer.\n");
  EXPECT_EQ(console("debug unit 4711"), "Unit 4711 does not exist.\n");
  server_state = PRE_GAME_STATE;
}

} // namespace
