/* The 73 settings: every row as operators and scripts know it, and for
 * each one its bounds and default accepted by "set" and one past each
 * bound refused with the range text. */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "commands_fixture.h"
#include "game.h"
#include "map.h"
#include "settings.h"
#include "stdinhand.h"

namespace {

// What one entry of the settings table should look like, written out independently of it. The rows
// below stand in the order of settings[], because the tests pair the two by index; a new option
// must be added at the same position in both.
struct expected_row {
  const char *name;
  enum sset_class sclass;
  // Compared with SSET_TO_CLIENT. An option without it is closed to connections below hack level,
  // which is why the tests here use a hack connection.
  bool to_client;
  enum sset_type type;
  // Wider than int on purpose: the tests compute min - 1 and max + 1, and 2147483647 + 1 would
  // overflow an int.
  long long min, max; /* for strings: max is the buffer size */
  // Booleans give 0 or 1 here, so that they can share the numeric checks with the integers.
  long long def;      /* for strings: unused */
  const char *sdef;   /* for strings */
};

// One-letter names keep the rows of the table narrow enough to line up in columns.
constexpr bool Y = true;
constexpr bool N = false;

/* clang-format off */
const expected_row expected[] = {
  {"xsize", SSET_MAP_SIZE, Y, SSET_INT, 40, 200, 80, nullptr},
  {"ysize", SSET_MAP_SIZE, Y, SSET_INT, 25, 100, 50, nullptr},
  {"topology", SSET_MAP_SIZE, Y, SSET_INT, 0, 3, 1, nullptr},
  {"generator", SSET_MAP_GEN, Y, SSET_INT, 1, 5, 1, nullptr},
  {"tinyisles", SSET_MAP_GEN, Y, SSET_BOOL, 0, 1, 0, nullptr},
  {"separatepoles", SSET_MAP_GEN, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"landmass", SSET_MAP_GEN, Y, SSET_INT, 15, 85, 30, nullptr},
  {"mountains", SSET_MAP_GEN, Y, SSET_INT, 10, 100, 30, nullptr},
  {"rivers", SSET_MAP_GEN, Y, SSET_INT, 0, 100, 5, nullptr},
  {"grass", SSET_MAP_GEN, Y, SSET_INT, 20, 100, 35, nullptr},
  {"forests", SSET_MAP_GEN, Y, SSET_INT, 0, 100, 20, nullptr},
  {"swamps", SSET_MAP_GEN, Y, SSET_INT, 0, 100, 5, nullptr},
  {"deserts", SSET_MAP_GEN, Y, SSET_INT, 0, 100, 5, nullptr},
  {"seed", SSET_MAP_GEN, N, SSET_INT, 0, 2147483647, 0, nullptr},
  {"randseed", SSET_MAP_ADD, N, SSET_INT, 0, 2147483647, 0, nullptr},
  {"specials", SSET_MAP_ADD, Y, SSET_INT, 0, 1000, 250, nullptr},
  {"huts", SSET_MAP_ADD, Y, SSET_INT, 0, 500, 50, nullptr},
  {"minplayers", SSET_PLAYERS, Y, SSET_INT, 1, 30, 1, nullptr},
  {"maxplayers", SSET_PLAYERS, Y, SSET_INT, 1, 30, 30, nullptr},
  {"aifill", SSET_PLAYERS, Y, SSET_INT, 0, 30, 0, nullptr},
  {"settlers", SSET_GAME_INIT, Y, SSET_INT, 1, 10, 2, nullptr},
  {"explorer", SSET_GAME_INIT, Y, SSET_INT, 0, 10, 1, nullptr},
  {"dispersion", SSET_GAME_INIT, Y, SSET_INT, 0, 10, 0, nullptr},
  {"gold", SSET_GAME_INIT, Y, SSET_INT, 0, 5000, 50, nullptr},
  {"techlevel", SSET_GAME_INIT, Y, SSET_INT, 0, 50, 0, nullptr},
  {"researchcost", SSET_RULES, Y, SSET_INT, 4, 100, 10, nullptr},
  {"techpenalty", SSET_RULES, Y, SSET_INT, 0, 100, 100, nullptr},
  {"diplcost", SSET_RULES, Y, SSET_INT, 0, 100, 0, nullptr},
  {"conquercost", SSET_RULES, Y, SSET_INT, 0, 100, 0, nullptr},
  {"freecost", SSET_RULES, Y, SSET_INT, 0, 100, 0, nullptr},
  {"foodbox", SSET_RULES, Y, SSET_INT, 5, 30, 10, nullptr},
  {"aqueductloss", SSET_RULES, Y, SSET_INT, 0, 100, 0, nullptr},
  {"fulltradesize", SSET_RULES, Y, SSET_INT, 1, 50, 1, nullptr},
  {"notradesize", SSET_RULES, Y, SSET_INT, 0, 49, 0, nullptr},
  {"unhappysize", SSET_RULES, Y, SSET_INT, 1, 6, 4, nullptr},
  {"angrycitizen", SSET_RULES, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"cityfactor", SSET_RULES, Y, SSET_INT, 6, 100, 14, nullptr},
  {"citymindist", SSET_RULES, Y, SSET_INT, 0, 5, 0, nullptr},
  {"rapturedelay", SSET_RULES, Y, SSET_INT, 1, 99, 1, nullptr},
  {"razechance", SSET_RULES, Y, SSET_INT, 0, 100, 20, nullptr},
  {"zyrstyle", SSET_RULES, Y, SSET_INT, 1, 2, 2, nullptr},
  {"occupychance", SSET_RULES, Y, SSET_INT, 0, 100, 0, nullptr},
  {"killcitizen", SSET_RULES, Y, SSET_INT, 0, 15, 1, nullptr},
  {"wtowervision", SSET_RULES, Y, SSET_INT, 1, 3, 2, nullptr},
  {"wtowerevision", SSET_RULES, Y, SSET_INT, 0, 2, 0, nullptr},
  {"borders", SSET_RULES, Y, SSET_INT, 0, 24, 7, nullptr},
  {"diplomacy", SSET_RULES, Y, SSET_INT, 0, 3, 0, nullptr},
  {"citynames", SSET_RULES, Y, SSET_INT, 0, 3, 1, nullptr},
  {"barbarians", SSET_RULES_FLEXIBLE, Y, SSET_INT, 0, 4, 2, nullptr},
  {"onsetbarbs", SSET_RULES_FLEXIBLE, Y, SSET_INT, -4000, 5000, -2000, nullptr},
  {"fogofwar", SSET_RULES_FLEXIBLE, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"diplchance", SSET_RULES_FLEXIBLE, Y, SSET_INT, 1, 99, 80, nullptr},
  {"spacerace", SSET_RULES_FLEXIBLE, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"civilwarsize", SSET_RULES_FLEXIBLE, Y, SSET_INT, 6, 1000, 10, nullptr},
  {"contactturns", SSET_RULES_FLEXIBLE, Y, SSET_INT, 0, 100, 20, nullptr},
  {"savepalace", SSET_RULES_FLEXIBLE, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"naturalcitynames", SSET_RULES_FLEXIBLE, Y, SSET_BOOL, 0, 1, 1, nullptr},
  {"allowtake", SSET_META, Y, SSET_STRING, 0, 16, 0, "HAhad"},
  {"autotoggle", SSET_META, Y, SSET_BOOL, 0, 1, 0, nullptr},
  {"endyear", SSET_META, Y, SSET_INT, -4000, 5000, 2000, nullptr},
  {"timeout", SSET_META, Y, SSET_INT, -1, 8639999, 0, nullptr},
  {"tcptimeout", SSET_META, Y, SSET_INT, 0, 120, 10, nullptr},
  {"netwait", SSET_META, Y, SSET_INT, 0, 20, 4, nullptr},
  {"pingtime", SSET_META, Y, SSET_INT, 1, 1800, 20, nullptr},
  {"pingtimeout", SSET_META, Y, SSET_INT, 60, 1800, 60, nullptr},
  {"turnblock", SSET_META, Y, SSET_BOOL, 0, 1, 0, nullptr},
  {"fixedlength", SSET_META, Y, SSET_BOOL, 0, 1, 0, nullptr},
  {"demography", SSET_META, Y, SSET_STRING, 0, 16, 0, "NASRLPEMOqrb"},
  {"saveturns", SSET_META, N, SSET_INT, 0, 200, 10, nullptr},
  {"compress", SSET_META, N, SSET_INT, 0, 9, 6, nullptr},
  {"savename", SSET_META, N, SSET_STRING, 0, 32, 0, "zyrgame"},
  {"scorelog", SSET_META, N, SSET_BOOL, 0, 1, 0, nullptr},
  {"gamelog", SSET_META, N, SSET_INT, 0, 40, 20, nullptr},
};
/* clang-format on */

/* The variable of a row as a number (booleans 0 or 1). */
long long value_of(const struct settings_s &op)
{
  // Meant for booleans and integers only. Any other type would be read through int_value, so
  // callers must skip the string rows first.
  return op.type == SSET_BOOL ? (*op.bool_value ? 1 : 0) : *op.int_value;
}

// Puts the server in a state where any option can be changed: no players, no map, and a connection
// with hack access. A refusal in these tests thus comes from the value or the name given, not from
// the state of the game or the caller's rights.
class SettingsTable : public CommandsTest {
protected:
  // With the three players the fixture otherwise creates, the maxplayers validator would refuse
  // the lower bound of 1.
  fixture_options options() const override
  {
    fixture_options o;

    o.nplayers = 0; /* maxplayers may go down to 1 */
    return o;
  }

  void SetUp() override
  {
    CommandsTest::SetUp();
    // Must follow the base set-up, which is what creates the map.
    drop_map(); /* every class may change */
    // Ctrl access would not do: the rows marked N, such as seed and savename, are refused at that
    // level.
    hack = conn_at("op", ALLOW_HACK);
  }

  /* The reply lines of "set name value" from a hack connection. */
  texts set(const std::string &name, const std::string &value)
  {
    // Replies come back with "/set: " in front of each line, which is why the expected texts carry
    // it. A successful set gives an empty list, and an empty value just leaves a blank at the end
    // of the command.
    return reply(hack, "/set " + name + " " + value);
  }

  struct connection *hack = nullptr;
};

TEST_F(SettingsTable, EveryRowHasItsNameClassVisibilityTypeBoundsAndDefault)
{
  ASSERT_EQ(SETTINGS_NUM, 73);
  // The loop reads expected[i] for each setting, so it must not run if the lengths differ: a
  // shorter list would be read past its end.
  ASSERT_EQ(std::size(expected), static_cast<size_t>(SETTINGS_NUM));
  // The table ends with an entry without a name, one past the last counted option, for code that
  // walks it without the count.
  EXPECT_EQ(settings[SETTINGS_NUM].name, nullptr);
  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s &op = settings[i];
    const expected_row &e = expected[i];

    // Adds the option's name to any failure in this pass, since the checks themselves do not say
    // which row they are on.
    SCOPED_TRACE(e.name);
    // Stops at the first wrong name, because a missing or moved row shifts all later ones and
    // their failures would say nothing useful.
    ASSERT_STREQ(op.name, e.name);
    EXPECT_EQ(op.sclass, e.sclass);
    // The table holds an enum and the expected row a bool, so the comparison turns the first into
    // the second.
    EXPECT_EQ(op.to_client == SSET_TO_CLIENT, e.to_client);
    EXPECT_EQ(op.type, e.type);
    EXPECT_NE(op.short_help, nullptr);
    // Only the fields that belong to the type are looked at; bounds and default of the other types
    // mean nothing for the row.
    switch (e.type) {
    case SSET_BOOL:
      EXPECT_EQ(op.bool_default_value ? 1 : 0, e.def);
      break;
    case SSET_INT:
      EXPECT_EQ(op.int_min_value, e.min);
      EXPECT_EQ(op.int_max_value, e.max);
      EXPECT_EQ(op.int_default_value, e.def);
      break;
    case SSET_STRING:
      // This is the size of the buffer and not the longest text: 16 leaves room for 15 characters
      // and the closing null.
      EXPECT_EQ(op.string_value_size, static_cast<size_t>(e.max));
      EXPECT_STREQ(op.string_default_value, e.sdef);
      break;
    }
  }
}

TEST_F(SettingsTable, TheGameStartsWithEveryVariableAtItsDefault)
{
  /* game_init and the map defaults give the values the table calls
   * defaults; the fixture's map size is put back by drop_map. */
  for (int i = 0; i < SETTINGS_NUM; i++) {
    // No command has been given yet, so the variables hold what game start left in them. Comparing
    // them with the table catches a default changed in one place but not in the other.
    const struct settings_s &op = settings[i];

    SCOPED_TRACE(op.name);
    if (op.type == SSET_STRING) {
      EXPECT_STREQ(op.string_value, op.string_default_value);
    } else if (op.type == SSET_BOOL) {
      EXPECT_EQ(*op.bool_value, op.bool_default_value);
    } else if (strcmp(op.name, "randseed") != 0
               && strcmp(op.name, "seed") != 0) {
      /* (the model fixture seeds its own generator) */
      EXPECT_EQ(*op.int_value, op.int_default_value);
    }
  }
}

TEST_F(SettingsTable, BoundsAndDefaultAreAcceptedAndOnePastEachIsRefused)
{
  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s &op = settings[i];
    const expected_row &e = expected[i];

    SCOPED_TRACE(e.name);
    if (e.type == SSET_STRING) {
      continue; /* below */
    }
    /* notradesize must stay below fulltradesize: give each room. */
    if (strcmp(e.name, "fulltradesize") == 0) {
      // The lower bound of fulltradesize is 1, which the validator takes only while notradesize is
      // 0.
      game.notradesize = 0;
    }
    if (strcmp(e.name, "notradesize") == 0) {
      // The fulltradesize row comes earlier and ends on its default of 1, which would make the
      // validator refuse anything but 0 here. With 50, even the upper bound of 49 is strictly
      // smaller.
      game.fulltradesize = 50;
    }

    // Built from the expected row and not from the settings table, so a wrong bound there cannot
    // confirm itself.
    const std::string range =
        "/set: Value out of range (minimum: " + std::to_string(e.min)
        + ", maximum: " + std::to_string(e.max) + ").";

    // The default comes last on purpose: it puts the option back before the next row is tried, so
    // extreme values do not pile up and upset later validators.
    for (long long v : {e.min, e.max, e.def}) {
      EXPECT_TRUE(set(e.name, std::to_string(v)).empty());
      // An empty reply alone would not show that the value arrived, so the variable behind the
      // option is read too.
      EXPECT_EQ(value_of(op), v);
    }
    const long long before = value_of(op);

    EXPECT_EQ(set(e.name, std::to_string(e.min - 1)), texts{range});
    // For seed this is 2147483648, which no longer fits a 32-bit int and must still get the range
    // text.
    EXPECT_EQ(set(e.name, std::to_string(e.max + 1)), texts{range});
    // Neither refused value may have reached the variable, which still holds the default set last.
    EXPECT_EQ(value_of(op), before);
  }
}

TEST_F(SettingsTable, StringsUpToTheirBufferAreAcceptedAndOneMoreIsRefused)
{
  const texts too_long{
      "/set: String value too long.  Usage: set <option> <value>."};

  for (int i = 0; i < SETTINGS_NUM; i++) {
    const struct settings_s &op = settings[i];

    if (op.type != SSET_STRING) {
      continue;
    }
    SCOPED_TRACE(op.name);

    /* A value the validator takes, as long as the buffer allows. */
    const char fill = strcmp(op.name, "allowtake") == 0    ? 'H'
                      : strcmp(op.name, "demography") == 0 ? 'N'
                                                           : 'x';
    // One less than the buffer, for the closing null: 15 times 'H' for allowtake, 31 times 'x' for
    // savename. The fill differs because two of the options have validators that take certain
    // letters only.
    const std::string longest(op.string_value_size - 1, fill);

    EXPECT_TRUE(set(op.name, longest).empty());
    EXPECT_EQ(std::string(op.string_value), longest);
    // The extra character is one the validator accepts, so length is the only ground for refusal.
    // The text matters here, because a value cut to fit the buffer would look just like the one
    // already stored.
    EXPECT_EQ(set(op.name, longest + fill), too_long);
    EXPECT_EQ(std::string(op.string_value), longest);
    // Puts the default back, and shows that it passes the option's own validator like any other
    // value.
    EXPECT_TRUE(set(op.name, op.string_default_value).empty());
    EXPECT_STREQ(op.string_value, op.string_default_value);
  }
}

TEST_F(SettingsTable, ValuesThatAreNoIntegersAreRefused)
{
  // No digit at all, a letter after the digits, a sign alone, two signs, and nothing. All of them
  // consist of characters that set lets through, so it is the integer check that answers.
  for (const char *v : {"x", "5x", "+", "--3", ""}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(set("gold", v), texts{"/set: Value must be an integer."});
    // Booleans are read as integers as well, so they give the same text and not one of their own.
    EXPECT_EQ(set("fogofwar", v), texts{"/set: Value must be an integer."});
  }
  // Still the default, so none of the refused values was taken in part; "5x" did not become 5.
  EXPECT_EQ(game.gold, 50);
  /* A number beyond any int is out of range, not wrapped. */
  EXPECT_EQ(set("seed", "99999999999999999999999"),
            texts{"/set: Value out of range (minimum: 0, maximum: "
                  "2147483647)."});
  // A single leading plus sign is part of a valid number, unlike the lone "+" above.
  EXPECT_EQ(set("gold", "+7"), texts{});
  EXPECT_EQ(game.gold, 7);
}

TEST_F(SettingsTable, NamesAreMatchedByPrefixInTableOrder)
{
  // The result is the option's index in the table, or a negative code: -1 for no match and -2 for
  // several.
  EXPECT_EQ(lookup_option("xsize"), 0);
  // Case is ignored, and two letters are enough because no other option starts with them.
  EXPECT_EQ(lookup_option("XS"), 0);
  EXPECT_EQ(lookup_option("s"), -2);
  // The last row, SETTINGS_NUM - 1, which shows that the search reaches the end of the table.
  EXPECT_EQ(lookup_option("gamelog"), 72);
  // An empty string is a prefix of every name, but it counts as no match and not as ambiguous.
  EXPECT_EQ(lookup_option(""), -1);
  EXPECT_EQ(lookup_option("nosuch"), -1);
  // Here set turns the code -2 into its text, and below -1 into another; in both cases no option
  // is changed.
  EXPECT_EQ(set("s", "1"), texts{"/set: Ambiguous option name."});
  EXPECT_EQ(set("nosuch", "1"),
            texts{"/set: Undefined argument.  Usage: set <option> <value>."});
}

} // namespace
