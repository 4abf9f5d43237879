/* The operator command table and the game settings table, row by row and
 * field by field, against the reference tables in
 * tests/data/server_commands/ (commands.tsv, settings.tsv).  Operators and
 * their scripts rely on every name, level, class, bound, default and text
 * there; a row that drifts shows up here with its name. */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "connection.h"
#include "game.h"
#include "map.h"
#include "report.h"
#include "settings.h"
#include "stdinhand.h"

namespace {

using row = std::vector<std::string>;

/* The rows of a reference table: tab-separated fields, '#' lines are
 * comments. */
std::vector<row> read_table(const char *file)
{
  // The path starts from ZYR_SOURCE_DIR and not from the working directory of the test run.
  const std::string path =
      std::string(ZYR_SOURCE_DIR) + "/tests/data/server_commands/" + file;
  std::ifstream in(path);
  std::vector<row> rows;
  std::string line;

  // EXPECT is used because an ASSERT may only stand in a function returning void. If the file
  // can't be opened the result is empty, and the callers' check of the row count stops them.
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  while (std::getline(in, line)) {
    // The test for an empty line comes first, so that line[0] is read only when there is a
    // character.
    if (line.empty() || line[0] == '#') {
      continue;
    }
    row r;
    size_t start = 0;

    for (;;) {
      size_t tab = line.find('\t', start);

      // Without a further tab the length is npos minus start, more than is left, so substr takes
      // the rest of the line. Empty fields are kept: "a", tab, tab, "b" gives three fields, the
      // middle one empty. A row thus has one field more than it has tabs, which the column checks
      // rely on.
      r.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) {
        break;
      }
      start = tab + 1;
    }
    rows.push_back(r);
  }
  return rows;
}

/* "\n" in a reference field stands for a line break; "-" for no text. */
std::string unescape(const std::string &s)
{
  std::string out;

  for (size_t i = 0; i < s.size(); i++) {
    // The bound is checked before the next character is read, so a backslash at the very end is
    // copied as it is. Only the pair backslash and n is replaced: "a\nb" written with four
    // characters becomes three.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      i++;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Turns a null pointer into the "-" the tables use for no text, so both sides can be compared as
// strings. An empty string stays empty and remains distinct from null.
std::string text_or_dash(const char *s)
{
  return s ? std::string(s) : std::string("-");
}

// The class value is the index into names, so the list must keep the order of the enum and have an
// entry for each value below SSET_LAST. A value outside the range gives "?".
const char *class_name(enum sset_class c)
{
  static const char *const names[] = {"MAP_SIZE",       "MAP_GEN",   "MAP_ADD",
                                      "PLAYERS",        "GAME_INIT", "RULES",
                                      "RULES_FLEXIBLE", "META"};

  return c >= 0 && c < SSET_LAST ? names[c] : "?";
}

// There is no default label, so a compiler that warns about unhandled enum values will point here
// when a type is added.
const char *type_name(enum sset_type t)
{
  switch (t) {
  case SSET_BOOL:
    return "bool";
  case SSET_INT:
    return "int";
  case SSET_STRING:
    return "string";
  }
  return "?";
}

// Identifies a validator by its address. The setting's type decides which member is read; as plain
// pointers, functions of all three kinds can be looked up in one map.
std::string validator_name(const struct settings_s &op)
{
  const void *f = nullptr;

  switch (op.type) {
  case SSET_BOOL:
    f = reinterpret_cast<const void *>(op.bool_validate);
    break;
  case SSET_INT:
    f = reinterpret_cast<const void *>(op.int_validate);
    break;
  case SSET_STRING:
    f = reinterpret_cast<const void *>(op.string_validate);
    break;
  }
  // A null key means that the setting has no validator. A new validator must be added here, or its
  // setting is reported as "(another function)" and fails the comparison.
  const std::map<const void *, std::string> known = {
      {nullptr, "-"},
      {reinterpret_cast<const void *>(valid_max_players), "valid_max_players"},
      {reinterpret_cast<const void *>(valid_notradesize), "valid_notradesize"},
      {reinterpret_cast<const void *>(valid_fulltradesize),
       "valid_fulltradesize"},
      {reinterpret_cast<const void *>(autotoggle), "autotoggle"},
      {reinterpret_cast<const void *>(is_valid_allowtake),
       "is_valid_allowtake"},
      {reinterpret_cast<const void *>(is_valid_demography),
       "is_valid_demography"},
      {reinterpret_cast<const void *>(is_valid_save_name),
       "is_valid_save_name"},
  };
  auto it = known.find(f);

  return it == known.end() ? std::string("(another function)") : it->second;
}

// Column numbers of settings.tsv, in file order. S_FIELDS comes last and so equals the number of
// columns, 11; a new column must be added at the same place here and in the file.
enum settings_field {
  S_INDEX,
  S_NAME,
  S_CLASS,
  S_TO_CLIENTS,
  S_TYPE,
  S_MIN,
  // Holds the upper bound of an int setting, the buffer size of a string setting and 1 for a bool.
  S_MAX_OR_SIZE,
  S_DEFAULT,
  S_VALIDATOR,
  S_CHANGES,
  S_SHORT_HELP,
  S_FIELDS
};

// Column numbers of commands.tsv, kept the same way, with C_FIELDS equal to 6.
enum command_field {
  C_FIELD_ID,
  C_FIELD_NAME,
  C_FIELD_LEVEL,
  C_FIELD_SYNOPSIS,
  C_FIELD_SHORT_HELP,
  C_FIELD_EXTRA_HELP,
  C_FIELDS
};

// Starts each test with an initialised game, no map and the new-game flag set, since these two
// conditions decide whether a setting may be changed.
class ReferenceTable : public ::testing::Test {
protected:
  void SetUp() override
  {
    game_init();
    map_free();
    game.is_new_game = true;
  }

  void TearDown() override { game_free(); }
};

TEST_F(ReferenceTable, EverySettingRowMatches)
{
  const std::vector<row> rows = read_table("settings.tsv");

  // ASSERT ends the test on a wrong count, which keeps rows[i] in the loop within bounds.
  ASSERT_EQ(rows.size(), static_cast<size_t>(SETTINGS_NUM));
  // The settings array has one entry beyond the last setting, and its null name marks the end.
  EXPECT_EQ(settings[SETTINGS_NUM].name, nullptr) << "end row has a name";

  for (int i = 0; i < SETTINGS_NUM; i++) {
    const row &r = rows[i];
    const struct settings_s &op = settings[i];

    // Checked before any column is used, as a short row would be indexed past its end.
    ASSERT_EQ(r.size(), static_cast<size_t>(S_FIELDS))
        << "reference row " << i;
    // Adds the setting's name to each failure reported in this pass of the loop.
    SCOPED_TRACE(r[S_NAME]);
    EXPECT_EQ(std::stoi(r[S_INDEX]), i);
    EXPECT_EQ(text_or_dash(op.name), r[S_NAME]);
    EXPECT_STREQ(class_name(op.sclass), r[S_CLASS].c_str());
    EXPECT_EQ(op.to_client == SSET_TO_CLIENT ? "yes" : "no", r[S_TO_CLIENTS]);
    EXPECT_STREQ(type_name(op.type), r[S_TYPE].c_str());
    switch (op.type) {
    case SSET_BOOL:
      // For a bool the bounds are not taken from the settings entry; the table simply has to say 0
      // and 1.
      EXPECT_EQ(r[S_MIN], "0");
      EXPECT_EQ(r[S_MAX_OR_SIZE], "1");
      EXPECT_EQ(std::to_string(op.bool_default_value ? 1 : 0), r[S_DEFAULT]);
      break;
    case SSET_INT:
      EXPECT_EQ(std::to_string(op.int_min_value), r[S_MIN]);
      EXPECT_EQ(std::to_string(op.int_max_value), r[S_MAX_OR_SIZE]);
      EXPECT_EQ(std::to_string(op.int_default_value), r[S_DEFAULT]);
      break;
    case SSET_STRING:
      EXPECT_EQ(r[S_MIN], "-");
      EXPECT_EQ(std::to_string(op.string_value_size), r[S_MAX_OR_SIZE]);
      EXPECT_EQ(text_or_dash(op.string_default_value), r[S_DEFAULT]);
      break;
    }
    EXPECT_EQ(validator_name(op), r[S_VALIDATOR]);
    // Help texts can span several lines, so the reference field is unescaped before it is
    // compared.
    EXPECT_EQ(text_or_dash(op.short_help), unescape(r[S_SHORT_HELP]));
  }
}

TEST_F(ReferenceTable, ServerOnlySettingsNeedHackToSetAndToSee)
{
  const std::vector<row> rows = read_table("settings.tsv");
  // The empty braces set each connection to zero, so the access level assigned below is the only
  // thing that tells them apart.
  struct connection info {
  }, ctrl{}, hack{}, none{};

  none.access_level = ALLOW_NONE;
  info.access_level = ALLOW_INFO;
  ctrl.access_level = ALLOW_CTRL;
  hack.access_level = ALLOW_HACK;

  ASSERT_EQ(rows.size(), static_cast<size_t>(SETTINGS_NUM));
  for (int i = 0; i < SETTINGS_NUM; i++) {
    const bool to_clients = rows[i][S_TO_CLIENTS] == "yes";

    SCOPED_TRACE(rows[i][S_NAME]);
    // A null caller stands for the server prompt and may set and see each setting, as may hack.
    EXPECT_TRUE(may_set_option(nullptr, i));
    EXPECT_TRUE(may_set_option(&hack, i));
    EXPECT_EQ(may_set_option(&ctrl, i), to_clients);
    EXPECT_FALSE(may_set_option(&info, i));
    EXPECT_FALSE(may_set_option(&none, i));

    EXPECT_TRUE(may_view_option(nullptr, i));
    EXPECT_TRUE(may_view_option(&hack, i));
    EXPECT_EQ(may_view_option(&ctrl, i), to_clients);
    // Seeing and setting part ways at info: it sees the settings sent to clients but may set none,
    // while ctrl may do both with them.
    EXPECT_EQ(may_view_option(&info, i), to_clients);
  }
}

TEST_F(ReferenceTable, EachSettingChangesOnlyInItsPhase)
{
  /* before-map: only while no map exists; before-start: also with a map
   * while the game is new; always: also in a running game, and only these
   * may be fixed and unfixed. */
  const std::vector<row> rows = read_table("settings.tsv");

  ASSERT_EQ(rows.size(), static_cast<size_t>(SETTINGS_NUM));
  for (int i = 0; i < SETTINGS_NUM; i++) {
    const std::string &changes = rows[i][S_CHANGES];

    SCOPED_TRACE(rows[i][S_NAME]);
    ASSERT_TRUE(changes == "before-map" || changes == "before-start"
                || changes == "always")
        << changes;

    // Each pass ends with a map and a running game, so both are reset before the next setting is
    // tried.
    map_free();
    game.is_new_game = true;
    EXPECT_TRUE(sset_is_changeable(i)) << "no map yet";

    map_allocate();
    // From here on the existence of a map shuts out the before-map settings; before-start and
    // always still pass.
    EXPECT_EQ(sset_is_changeable(i), changes != "before-map")
        << "map made, game still new";

    game.is_new_game = false;
    EXPECT_EQ(sset_is_changeable(i), changes == "always") << "game running";

    // This answer follows the phase column alone and does not depend on whether the setting is
    // sent to clients.
    EXPECT_EQ(sset_is_runtime_changeable_by_client(i), changes == "always");
  }
}

TEST_F(ReferenceTable, EveryCommandRowMatches)
{
  const std::vector<row> rows = read_table("commands.tsv");

  ASSERT_EQ(rows.size(), static_cast<size_t>(CMD_NUM));
  for (int i = 0; i < CMD_NUM; i++) {
    const row &r = rows[i];
    const struct command &c = commands[i];

    ASSERT_EQ(r.size(), static_cast<size_t>(C_FIELDS))
        << "reference row " << i;
    SCOPED_TRACE(r[C_FIELD_NAME]);
    EXPECT_EQ(std::stoi(r[C_FIELD_ID]), i);
    EXPECT_EQ(text_or_dash(c.name), r[C_FIELD_NAME]);
    EXPECT_STREQ(cmdlevel_name(c.level), r[C_FIELD_LEVEL].c_str());
    EXPECT_EQ(text_or_dash(c.synopsis), unescape(r[C_FIELD_SYNOPSIS]));
    EXPECT_EQ(text_or_dash(c.short_help), unescape(r[C_FIELD_SHORT_HELP]));
    // Only the presence of the longer help is compared, not its text.
    EXPECT_EQ(c.extra_help != nullptr ? "yes" : "no", r[C_FIELD_EXTRA_HELP]);
    /* Table order is the order of matching: each name finds its own row. */
    EXPECT_EQ(command_named(r[C_FIELD_NAME].c_str(), false), i);
  }
}

TEST_F(ReferenceTable, EachCommandNeedsItsLevel)
{
  const std::vector<row> rows = read_table("commands.tsv");
  const enum cmdlevel_id levels[] = {ALLOW_NONE, ALLOW_INFO, ALLOW_CTRL,
                                     ALLOW_HACK};

  ASSERT_EQ(rows.size(), static_cast<size_t>(CMD_NUM));
  for (int i = 0; i < CMD_NUM; i++) {
    // The needed level comes from the reference table and not from the command table, so the check
    // is independent of the row under test. Comparing with >= relies on the levels rising from
    // none to hack: a ctrl command passes for ctrl and hack and fails for none and info.
    const enum cmdlevel_id need =
        cmdlevel_named(rows[i][C_FIELD_LEVEL].c_str());

    SCOPED_TRACE(rows[i][C_FIELD_NAME]);
    EXPECT_TRUE(may_use(nullptr, static_cast<enum command_id>(i)));
    for (enum cmdlevel_id lvl : levels) {
      // A new zeroed connection for each level, so nothing carries over from the one before.
      struct connection pc {};

      pc.access_level = lvl;
      EXPECT_EQ(may_use(&pc, static_cast<enum command_id>(i)), lvl >= need)
          << cmdlevel_name(lvl);
    }
  }
}

} // namespace
