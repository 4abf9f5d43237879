/* set, show, explain, help <option>, fix and unfix, the validators and the
 * settings page: who may change what, and when. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands_fixture.h"
#include "game.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "settings.h"
#include "srv_main.h"
#include "stdinhand.h"

namespace {

// Fixture for commands typed at the console or sent by a connection. The base set-up supplies
// players and a map, and on top of that one connection sits on player 0 so that tests can see what
// game connections are told. Tests on map settings call drop_map first where a change must
// succeed; tests on a running game set server_state and is_new_game themselves.
class SettingsCommands : public CommandsTest {
protected:
  void SetUp() override
  {
    CommandsTest::SetUp();
    /* A game connection to hear the announcements. */
    watcher = add_conn("watcher", get_player(0));
  }

  // Being attached to player 0 also matters to the autotoggle test, where that player must count
  // as controlled by somebody.
  struct connection *watcher = nullptr;
};

TEST_F(SettingsCommands, MapSizeIsRefusedOnceAMapExists)
{
  /* The fixture has a map. */
  EXPECT_EQ(console("set xsize 60"),
            "This setting can't be modified after the game has started.\n");
  EXPECT_NE(map.xsize, 60);
  // The same command is repeated with only the map gone, so the map alone decides the outcome. An
  // empty reply means success.
  drop_map();
  EXPECT_EQ(console("set xsize 60"), "");
  EXPECT_EQ(map.xsize, 60);
}

TEST_F(SettingsCommands,
       ChangesOfVisibleSettingsAreAnnouncedAndServerOnlyOnesAreNot)
{
  // The seed may not be changed while a map exists, so without this the command below would be
  // refused.
  drop_map();
  // Discards what the watcher has heard so far; the exact comparison below would otherwise trip
  // over older texts.
  texts_received(watcher);
  console("set seed 5");
  EXPECT_EQ(map.seed, 5);
  // Comparing the whole list proves an absence: the watcher hears the echo of the console command
  // but no "Option: seed has been set" line.
  EXPECT_EQ(texts_received(watcher), texts{"(server prompt): 'set seed 5'"});

  server_state = RUN_GAME_STATE;
  game.is_new_game = false;
  console("set timeout 60");
  EXPECT_EQ(game.timeout, 60);
  texts seen = texts_received(watcher);
  // Only this line is looked for, since the list may hold other texts such as the command echo.
  EXPECT_TRUE(contains(seen, "Option: timeout has been set to 60."));
}

TEST_F(SettingsCommands, RulesFixedAtTheStartAreRefusedInARunningGame)
{
  game.is_new_game = false; /* a map exists too */
  EXPECT_EQ(console("set gold 100"),
            "This setting can't be modified after the game has started.\n");
  // In the same state as the refused gold, barbarians is still taken, because it belongs to the
  // flexible rules and gold to the values used at game start.
  EXPECT_EQ(console("set barbarians 3"), "");
  EXPECT_EQ(game.barbarianrate, 3);
}

TEST_F(SettingsCommands, ValidatorsRefuseWithTheirOwnText)
{
  // 5 lies within the option's own range of 0 to 49, so the range check passes and the validator
  // answers: 5 is not smaller than the fulltradesize default of 1.
  EXPECT_EQ(console("set notradesize 5"),
            "notradesize must be always smaller than fulltradesize, keeping "
            "old value.\n");
  EXPECT_EQ(game.notradesize, 0);
  // Written directly to get two neighbouring values. Setting fulltradesize to 4 then makes both
  // equal, which shows that the comparison is strict.
  game.fulltradesize = 5;
  game.notradesize = 4;
  EXPECT_EQ(console("set fulltradesize 4"),
            "fulltradesize must be always bigger than notradesize, keeping "
            "old value.\n");
  EXPECT_EQ(game.fulltradesize, 5);

  /* Three players are present. */
  EXPECT_EQ(console("set maxplayers 2"),
            "Number of players is higher than requested value, keeping old "
            "value\n");
  // Exactly as many as the players present is still enough; 2 was one too few.
  EXPECT_EQ(console("set maxplayers 3"), "");

  EXPECT_EQ(console("set allowtake HAx"),
            "Allowed take string contains invalid\ncharacters.  Try \"help "
            "allowtake\".\n");
  // A digit must follow a letter, so one at the start is refused, and so is the second digit of
  // "H11" below. In "H1a4db" the 1 follows H and the 4 follows a, while d and b stand without a
  // digit.
  EXPECT_EQ(console("set allowtake 1H"),
            "Allowed take string contains invalid\ncharacters.  Try \"help "
            "allowtake\".\n");
  EXPECT_EQ(console("set allowtake H11"),
            "Allowed take string contains invalid\ncharacters.  Try \"help "
            "allowtake\".\n");
  EXPECT_EQ(console("set allowtake H1a4db"), "");
  EXPECT_STREQ(game.allow_take, "H1a4db");

  EXPECT_EQ(console("set demography NAz"),
            "Demography string contains invalid characters. Try \"help "
            "demography\".\n");
  // The new string replaces the default as a whole; it is not merged with it.
  EXPECT_EQ(console("set demography Nq"), "");
  EXPECT_STREQ(game.demography, "Nq");
}

TEST_F(SettingsCommands, AutotoggleHandsUncontrolledPlayersToTheComputer)
{
  /* Player 0 has the watcher; 1 and 2 nobody. */
  console("set autotoggle 1");
  // The option acts at once on players already in the game, not just on those who lose their
  // connection later.
  EXPECT_TRUE(game.auto_ai_toggle);
  EXPECT_FALSE(get_player(0)->ai.control);
  EXPECT_TRUE(get_player(1)->ai.control);
  EXPECT_TRUE(get_player(2)->ai.control);
  // A positive cost shows that the switch also set up the computer player's skill values and did
  // not merely flip the control flag.
  EXPECT_GT(get_player(1)->ai.science_cost, 0);
}

/* A value with a character that set does not take is refused whole
 * (taking the part before it would save to another name), as is an
 * empty save name. */
TEST_F(SettingsCommands, ValuesWithCharactersSetDoesNotTakeAreRefused)
{
  const std::string refused =
      "A value may hold only letters, digits and the characters '*', '+', "
      "'-' and '='.  Usage: set <option> <value>.\n";

  // A known name comes first so that a partly taken value would show: cutting "my.game" at the dot
  // would leave "my".
  console("set savename mygame");
  for (const char *line : {"set savename my.game", "set savename=a/b",
                           "set savename /tmp/x", "set savename two words"}) {
    EXPECT_EQ(console(line), refused) << line;
    EXPECT_STREQ(game.save_name, "mygame") << line;
  }
  // An empty value holds no wrong character, so it gets past that check and is refused with the
  // save name's own text.
  EXPECT_EQ(console("set savename"),
            "The save name prefix may not be empty.\n");
  EXPECT_STREQ(game.save_name, "mygame");
  // Refused for the dot before any number is read, so gold does not become 7.
  EXPECT_EQ(console("set gold 7.5"), refused);
  // Blanks around the name, the '=' and the value are skipped, so this still reads as gold and 70.
  console("set  gold = 70 ");
  EXPECT_EQ(game.gold, 70);
}

TEST_F(SettingsCommands, ShowLaysOutMarksBoundsAndDescriptions)
{
  // Without a map xsize may be changed, which the '+' mark in its row depends on.
  drop_map();
  const std::vector<std::string> lines = split_lines(console("show xs"));

  // Six lines stand above the options and one below, so a single match gives eight. Row 6 is
  // therefore the first option in the checks below, and the assertion keeps the indexing in
  // bounds.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], std::string(78, '-'));
  EXPECT_EQ(lines[1], "+ means you may change the option");
  EXPECT_EQ(lines[2], "= means the option is on its default value");
  EXPECT_EQ(lines[4], "Option        value   (min,max)      description");
  EXPECT_EQ(lines[6],
            "xsize         +=80    (40,200)       Map width in squares");
  EXPECT_EQ(lines[7], std::string(78, '-'));

  console("set xsize 41");
  console("set allowtake Hh");
  // Off its default the option loses the '=' but a blank keeps its place, so the values stay in
  // one column.
  EXPECT_EQ(split_lines(console("show xsize"))[6],
            "xsize         + 41    (40,200)       Map width in squares");
  // Strings are shown in quotes and have no bounds, but the bounds column is left blank so that
  // the description still lines up.
  EXPECT_EQ(split_lines(console("show allowtake"))[6],
            "allowtake     + \"Hh\"                 Players that users are "
            "allowed to take");
  EXPECT_EQ(split_lines(console("show fogofwar"))[6],
            "fogofwar      +=1     (0,1)          Whether to enable fog of "
            "war");
}

TEST_F(SettingsCommands, ShowOfAPrefixListsEveryMatch)
{
  std::vector<std::string> lines = split_lines(console("show s"));
  int listed = 0;

  // Starts after the six heading lines and stops before the closing rule. Ten matches make 17
  // lines, so i runs from 6 to 15.
  for (size_t i = 6; i + 1 < lines.size(); i++) {
    EXPECT_EQ(lines[i][0], 's') << lines[i];
    listed++;
  }
  /* separatepoles, swamps, seed, specials, settlers, spacerace,
   * savepalace, saveturns, savename, scorelog */
  EXPECT_EQ(listed, 10);
  // For show an ambiguous prefix is a way to list options, unlike for set or fix; only a name
  // without any match is an error.
  EXPECT_EQ(console("show nosuch"), "Unknown option 'nosuch'.\n");
  /* The whole table without argument. */
  EXPECT_EQ(split_lines(console("show")).size(), 7u + SETTINGS_NUM);
}

TEST_F(SettingsCommands, CtrlConnectionsNeitherSeeNorSetServerOnlySettings)
{
  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  const texts all = reply(ctrl, "/show");

  for (const char *hidden : {"seed", "randseed", "saveturns", "compress",
                             "savename", "scorelog", "gamelog"}) {
    for (const std::string &line : all) {
      // rfind from position 0 tests whether the line starts with the name. The blank after it
      // keeps one option from matching another with a longer name.
      EXPECT_NE(line.rfind(std::string("/show: ") + hidden + " ", 0), 0u)
          << line;
    }
    EXPECT_EQ(reply(ctrl, std::string("/set ") + hidden + " 1"),
              texts{"/set: You are not allowed to set this option."});
  }
  // Seven lines of frame plus the 73 options less the seven hidden ones: 73 lines for this caller.
  EXPECT_EQ(all.size(), 7u + SETTINGS_NUM - 7);
  EXPECT_EQ(reply(ctrl, "/show seed"),
            texts{"/show: Sorry, you do not have access to view option "
                  "'seed'."});
  EXPECT_EQ(reply(ctrl, "/set gold 60"), texts{});
  EXPECT_EQ(game.gold, 60);

  /* Info connections may set nothing, and ctrl commands are beyond them
   * anyway. */
  struct connection *info = conn_at("info", ALLOW_INFO);
  // The refusal is about the command, not the option: the access level is too low for set,
  // whatever is to be set.
  EXPECT_EQ(reply(info, "/set gold 61"),
            texts{"/set: You are not allowed to use this command."});
}

TEST_F(SettingsCommands, FixedSettingsAreProtectedOnceTheGameRuns)
{
  EXPECT_EQ(console("fix timeout"),
            "Option: 'timeout' now cannot be modified after the game has "
            "started.\n");
  // The flags are indexed like the settings table, so the number from lookup_option fits both. It
  // is negative for an unknown or ambiguous name, which must not be used as an index.
  EXPECT_TRUE(sset_is_fixed[lookup_option("timeout")]);
  /* Before the game it may still be set. */
  EXPECT_EQ(console("set timeout 30"), "");
  EXPECT_EQ(game.timeout, 30);

  // A running game alone does not close timeout, so the refusal that follows comes from the fix.
  server_state = RUN_GAME_STATE;
  game.is_new_game = false;
  EXPECT_EQ(console("set timeout 60"),
            "This setting is protected from being modified after the game "
            "has started.\n");
  EXPECT_EQ(game.timeout, 30);
  EXPECT_EQ(console("unfix timeout"),
            "This command may only be used before the game has started.\n");
}

TEST_F(SettingsCommands, FixRefusesWhatCanNeverChangeAndWhatTheCallerMayNotSet)
{
  // Gold is closed in a running game anyway, so fixing it would add nothing and is refused.
  EXPECT_EQ(console("fix gold"),
            "Option 'gold' can never be modified after the game has "
            "started.\n");
  EXPECT_EQ(console("fix"), "Need an argument.  Usage: fix <option-name>.\n");
  // Fix and unfix act on one option, so a prefix shared by several is an error.
  EXPECT_EQ(console("unfix s"), "Ambiguous option name.\n");
  EXPECT_EQ(console("fix nosuch"), "Unknown option name.\n");

  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  EXPECT_EQ(reply(ctrl, "/fix savename"),
            texts{"/fix: You are not allowed to set option 'savename', so "
                  "you may not prevent it from being set, either."});
  EXPECT_EQ(reply(ctrl, "/unfix savename"),
            texts{"/unfix: You are not allowed to set option 'savename', "
                  "so you may not allow it to be set, either."});

  /* A success line is news for the game connections. */
  texts_received(watcher);
  EXPECT_EQ(reply(ctrl, "/fix endyear"),
            texts{"/fix: Option: 'endyear' now cannot be modified after the "
                  "game has started."});
  // The caller gets the line as a reply to the command, while the game connections get the same
  // text with "Game: " in front.
  EXPECT_TRUE(contains(texts_received(watcher),
                       "Game: Option: 'endyear' now cannot be modified after "
                       "the game has started."));
}

TEST_F(SettingsCommands, ExplainAndHelpShowTheOptionAndItsValues)
{
  const std::vector<std::string> lines =
      split_lines(console("explain civilwarsize"));

  // Title, description heading, status and value make the least possible output; the lines between
  // are the help text. The loop below skips the last two lines, and the checks after it index from
  // the end.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Option: civilwarsize  -  Minimum number of cities for "
                      "civil war");
  EXPECT_EQ(lines[1], "Description:");
  for (size_t i = 2; i + 2 < lines.size(); i++) {
    EXPECT_EQ(lines[i].rfind("  ", 0), 0u) << lines[i];
    // The two blanks of indentation count towards the limit of 78 columns, the same width as the
    // rules drawn by show.
    EXPECT_LE(lines[i].size(), 78u);
  }
  EXPECT_EQ(lines[lines.size() - 2], "Status: changeable");
  EXPECT_EQ(lines.back(), "Value: 10, Minimum: 6, Default: 10, Maximum: 1000");
  EXPECT_EQ(console("help civilwarsize"), console("explain civilwarsize"));

  EXPECT_EQ(split_lines(console("explain xsize"))[0],
            "Option: xsize  -  Map width in squares");
  EXPECT_TRUE(contains(split_lines(console("explain xsize")),
                       "Status: fixed")); /* a map exists */
  // Strings have no minimum or maximum, so their value line carries just these two parts.
  EXPECT_TRUE(contains(split_lines(console("explain savename")),
                       "Value: \"zyrgame\", Default: \"zyrgame\""));
  EXPECT_EQ(console("explain nosuch"), "No explanation for that yet.\n");
  EXPECT_EQ(console("explain s"), "Ambiguous option name.\n");

  /* A ctrl connection learns about a hidden option but not its value. */
  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  const texts about_seed = reply(ctrl, "/explain seed");
  // The status is the last line here, where a caller who may see the option gets a value line
  // after it.
  EXPECT_EQ(about_seed.back(), "/explain: Status: fixed");
}

TEST_F(SettingsCommands, OptionListShowsWhatTheCallerMaySee)
{
  std::vector<std::string> lines = split_lines(console("explain"));

  // Three heading lines, four names to a row rounded up, and a closing line: (73 + 3) / 4 is 19,
  // so 23 lines.
  ASSERT_EQ(lines.size(), 3u + (SETTINGS_NUM + 3) / 4 + 1);
  EXPECT_EQ(lines[1],
            "Explanations are available for the following server options:");
  EXPECT_EQ(lines[3], "xsize              ysize              topology       "
                      "    generator          ");

  struct connection *ctrl = conn_at("ctrl", ALLOW_CTRL);
  // With seven options hidden, 66 names fill (66 + 3) / 4 = 17 rows, so 21 lines. "help options"
  // gives the same list as explain without an argument.
  EXPECT_EQ(reply(ctrl, "/help options").size(),
            3u + (SETTINGS_NUM - 7 + 3) / 4 + 1);
}

} // namespace
