/* The game's own default ruleset, and the fixtures of tests/data/ruleset
 * that change one of its files. */
#include <string>

#include <gtest/gtest.h>

#include "client_decode.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "nation.h"
#include "packets.h"
#include "registry.h"
#include "ruleset.h"
#include "ruleset_internal.h"
#include "ruleset_test_util.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

// Loads the default ruleset from the data directory and checks the filled tables, the packets sent
// to a client and the log. Other tests point game.rulesetdir at a fixture directory and expect
// either a fatal exit or a load completed from the default files. Tests of the default ruleset are
// skipped when it is absent; the one on swapped requirements uses a plain fixture and runs
// regardless.
class DefaultRuleset : public RulesetTest {
protected:
  void SetUp() override
  {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RulesetTest::SetUp();
    if (!have_default_ruleset()) {
      GTEST_SKIP() << "no default ruleset in " << data_dir();
    }
  }
};

TEST_F(DefaultRuleset, LoadsWithoutErrorOrUnusedEntry)
{
  LogCapture log(LOG_VERBOSE);

  sz_strlcpy(game.rulesetdir, "default");
  load_rulesets();

  EXPECT_TRUE(log.at_most(LOG_ERROR).empty()) << log.dump();
  // Both ends of the words are left off, so that "Unused entry" and "unused entries" match alike.
  EXPECT_FALSE(log.contains("nused entr")) << log.dump();
  EXPECT_FALSE(log.contains("default ruleset directory")) << log.dump();

  EXPECT_EQ(game.num_impr_types, B_LAST_ENUM);
  EXPECT_GE(game.num_tech_types, 2);
  EXPECT_LE(game.num_tech_types, A_UNKNOWN);
  EXPECT_GE(game.playable_nation_count, 30);
  for (int b = 0; b < B_LAST_ENUM; b++) {
    // Wonders are one unbroken run of ids, B_APOLLO to B_WOMENS; a building with is_wonder set
    // outside it, or clear inside it, fails here.
    EXPECT_EQ(improvement_types[b].is_wonder, b >= B_APOLLO && b <= B_WOMENS)
        << improvement_types[b].name;
  }
  for (int t = T_FIRST; t < T_COUNT; t++) {
    EXPECT_NE(tile_types[t].terrain_name[0], '\0') << t;
  }
  /* Every advance flag is used by some advance, so no rule is off. */
  for (int flag = 0; flag < TF_LAST; flag++) {
    // The search starts at advance 0 and gives A_LAST when no advance has the flag.
    EXPECT_NE(find_tech_by_flag(0, static_cast<enum tech_flag_id>(flag)),
              A_LAST)
        << tech_flag_names[flag];
  }
  /* The rules look these roles up, beside those the loader demands. */
  for (int role : {L_HUT_TECH, L_PARTISAN, L_DEFEND_OK, L_DEFEND_GOOD,
                   L_ATTACK_FAST, L_ATTACK_STRONG}) {
    // Role ids start at L_FIRST, but role_names starts at 0, hence the subtraction.
    EXPECT_GT(num_role_units(role), 0) << role_names[role - L_FIRST];
  }
}

/* Every ruleset packet of the default ruleset fits one frame, and the
 * client decodes them all. */
TEST_F(DefaultRuleset, EveryPacketFitsAFrame)
{
  FakeConn client(ruleset_peer());

  sz_strlcpy(game.rulesetdir, "default");
  load_rulesets();
  send_rulesets(client.pc->self);
  std::vector<Decoded> packets = decode_all(client.take());

  EXPECT_EQ(types_of(packets), expected_ruleset_types());
  // One decoded packet per frame sent: with equal counts, the size check below covers the same
  // packets that were decoded.
  ASSERT_EQ(client.sent.size(), packets.size());
  for (const Sent &s : client.sent) {
    EXPECT_LT(s.size, MAX_LEN_PACKET) << "packet type " << s.type;
  }
}

TEST_F(DefaultRuleset, SixtySevenBuildingsStop)
{
  sz_strlcpy(game.rulesetdir, "bad67");
  // The pattern is written by hand because the path before bad67 depends on where the data
  // directory is; the parentheses are escaped as they would group otherwise.
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              "Bad number of buildings 67 \\(.*bad67/buildings\\.ruleset\\)");
}

TEST_F(DefaultRuleset, MissingHutRoleStops)
{
  sz_strlcpy(game.rulesetdir, "nohut");
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              "No role=hut units\\? \\(.*nohut/units\\.ruleset\\)");
}

TEST_F(DefaultRuleset, ObsoleteCycleStops)
{
  sz_strlcpy(game.rulesetdir, "unitcycle");
  EXPECT_EXIT(
      load_rulesets(), ::testing::ExitedWithCode(1),
      literal_re("unit_type \"Fixture Warriors\" (section "
                 "unit_fx_warriors): obsolete_by leads back to itself (")
          + ".*unitcycle/units\\.ruleset\\)");
}

TEST_F(DefaultRuleset, MissingFilesComeFromDefault)
{
  LogCapture log(LOG_VERBOSE);

  sz_strlcpy(game.rulesetdir, "fallback");
  load_rulesets();
  EXPECT_TRUE(log.contains(
      "Trying to load file from default ruleset directory instead."));
  EXPECT_EQ(game.rgame.init_vis_radius_sq, 13);
  EXPECT_EQ(game.num_impr_types, B_LAST_ENUM);
  EXPECT_TRUE(log.at_most(LOG_ERROR).empty()) << log.dump();
}

/* The swap fixture needs nothing of the default ruleset. */
class RulesetFixtureFile : public RulesetTest {};

TEST_F(RulesetFixtureFile, RequirementsSwapped)
{
  LogCapture log(LOG_VERBOSE);
  struct section_file file;

  sz_strlcpy(game.rulesetdir, "swap");
  openload_ruleset_file(&file, "techs");
  // Names come first: load_ruleset_techs() resolves req1 and req2 by name, and a requirement may
  // be defined further down the file.
  load_tech_names(&file);
  load_ruleset_techs(&file);

  int writing = find_tech_by_name("Writing");
  ASSERT_NE(writing, A_LAST);
  EXPECT_EQ(advances[writing].req[0], find_tech_by_name("Counting"));
  EXPECT_EQ(advances[writing].req[1], A_NONE);
  EXPECT_TRUE(log.contains("tech Writing: should have \"None\" second ("))
      << log.dump();
}

} // namespace
