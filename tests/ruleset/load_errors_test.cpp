/* Ruleset errors that stop the server: each case changes one line of the
 * small ruleset and expects exit status 1 with the fatal message. */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "datafile.h"
#include "game.h"
#include "registry.h"
#include "ruleset.h"
#include "ruleset_internal.h"
#include "ruleset_test_util.h"
#include "support.h"

namespace {

// Turns each row of a table of mistakes into a death test: one text of the small ruleset is
// edited, written out and loaded, and the child process must exit with status 1 and print the
// row's message. A second fixture holds the cases that no single replacement can express, such as
// a generated file of advances, an absent file, a syntax error and directory names that leave the
// data path. Those last look-ups return null instead of exiting, so they run without a child.
struct FatalCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char *name;
  const char *kind; /* file to change */
  // A key that recurs in many sections is made unique by the lines around it. The trireme's
  // move_rate = 1 is quoted down to hitpoints = 13, a value that singles out its section.
  const char *from; /* unique text of that file ... */
  // May add lines or whole sections too: the cases that exceed a count of terrains, buildings or
  // effects insert new text and repeat what was matched.
  const char *to;   /* ... and its replacement */
  // A part of the output is enough. Many messages stop at " (" because the file's path comes next,
  // and that differs from run to run.
  const char *message;
};

// Some rows sit one step past a limit. Move rates are held in thirds in one byte, so 85 is the
// highest (85 * 3 = 255) and 86 is refused; 32768 is one more than a signed two-byte field holds;
// effect0 to effect16 are 17 effects against 16. Zero hitpoints or a zero move rate is inside the
// range of the number check and is caught by a separate check, with another message. Loops are
// closed with what the file has: Delta needs Gamma and Gamma needs Alpha, so Alpha needing Delta
// completes a circle.
const FatalCase fatal_cases[] = {
    /* Unit types. */
    {"UnitHitpointsZero", "units", "hitpoints = 10", "hitpoints = 0",
     "for unit_type \"Warriors\" (section unit_warriors): hitpoints is 0 but "
     "must be at least 1 ("},
    {"UnitFirepowerZero", "units", "hitpoints = 12\nfirepower = 1",
     "hitpoints = 12\nfirepower = 0",
     "for unit_type \"Explorer\": firepower is 0 but must be at least 1.\n"
     "Set the unit's attack strength to 0 if you want it to not have any "
     "attack ability. ("},
    {"UnitMoveRateZero", "units",
     "move_rate = 1\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "move_rate = 0\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "for unit_type \"Trireme\" (section unit_trireme): move_rate is 0 but "
     "must be at least 1 ("},
    {"UnitBadMoveType", "units",
     "move_type = \"Sea\"\ngraphic = \"u.galleon\"",
     "move_type = \"Hover\"\ngraphic = \"u.galleon\"",
     "for unit_type \"Galleon\": bad move_type Hover ("},
    {"UnitObsoleteCycle", "units",
     "name = \"Pikemen\"\ntech_req = \"Beta\"\nobsolete_by = \"None\"",
     "name = \"Pikemen\"\ntech_req = \"Beta\"\nobsolete_by = \"Warriors\"",
     "unit_type \"Warriors\" (section unit_warriors): obsolete_by leads back "
     "to itself ("},
    {"UnitSelfObsolete", "units",
     "name = \"Galleon\"\ntech_req = \"Gamma\"\nobsolete_by = \"None\"",
     "name = \"Galleon\"\ntech_req = \"Gamma\"\nobsolete_by = \"Galleon\"",
     "unit_type \"Galleon\" (section unit_galleon): obsolete_by leads back "
     "to itself ("},
    {"NoHutRole", "units", "\"Explorer\", \"Hut\", \"HutTech\"",
     "\"Explorer\", \"HutTech\"", "No role=hut units? ("},
    {"NoCitiesFlag", "units", "\"Settlers\", \"Cities\", \"NonMil\"",
     "\"Settlers\", \"NonMil\"", "No flag=cities units? ("},
    {"NoBarbarianSeaRole", "units", "\"Ferryboat\", \"BarbarianSea\"",
     "\"Ferryboat\"", "No role=sea raider barbarian units? ("},
    {"FirstBuildNeedsTech", "units",
     "name = \"Warriors\"\ntech_req = \"None\"",
     "name = \"Warriors\"\ntech_req = \"Alpha\"",
     "First role=firstbuild unit (Warriors) should have req None ("},
    {"BarbarianBoatOnLand", "units",
     "move_type = \"Sea\"\ngraphic = \"u.trireme\"",
     "move_type = \"Land\"\ngraphic = \"u.trireme\"",
     "Barbarian boat (Trireme) needs to be a sea unit ("},
    {"PartisanTechUnknown", "units", "partisan_req = \"Beta\"",
     "partisan_req = \"Omega\"",
     "For u_specials partisan_req (0) couldn't match tech \"Omega\" ("},
    /* Advances. */
    {"TechCycle", "techs", "name = \"Alpha\"\nreq1 = \"None\"",
     "name = \"Alpha\"\nreq1 = \"Delta\"",
     "tech \"Alpha\" (section advance_alpha) requires itself through its "
     "requirements ("},
    {"TechNeedsRemovedTech", "techs",
     "name = \"Delta\"\nreq1 = \"Gamma\"\nreq2 = \"None\"",
     "name = \"Delta\"\nreq1 = \"Gamma\"\nreq2 = \"Zeta\"",
     "tech \"Delta\": req2 leads to removed tech \"Zeta\" ("},
    /* Governments. */
    {"MaxRateBelow50", "governments", "max_single_rate = 70",
     "max_single_rate = 40",
     "government Monarchy (section government_monarchy): max_single_rate is "
     "40 but must be at least 50 ("},
    {"CorruptionModifierZero", "governments",
     "corruption_level = 0\ncorruption_modifier = 0",
     "corruption_level = 5\ncorruption_modifier = 0",
     "government Anarchy (section government_anarchy): corruption_modifier is "
     "0 while corruption_level is 5 ("},
    {"WasteModifierZero", "governments",
     "waste_level = 30\nwaste_modifier = 2",
     "waste_level = 30\nwaste_modifier = 0",
     "government Anarchy (section government_anarchy): waste_modifier is 0 "
     "while waste_level is 30 ("},
    {"UnknownGovernmentFlag", "governments", "flags = \"Has_Senate\"",
     "flags = \"Has_Senat\"",
     "government Monarchy has unknown flag Has_Senat"},
    {"UnknownDefaultGovernment", "governments", "default = \"Despotism\"",
     "default = \"Tyranny\"",
     "for governments.default couldn't match government \"Tyranny\" ("},
    {"BadCityCost", "governments", "unit_free_shield = \"City_Size\"",
     "unit_free_shield = \"Town_Size\"",
     "Bad unit_free_shield \"Town_Size\" for government_despotism ("},
    /* Terrain. */
    {"MovementCostAbove42", "terrain",
     "graphic = \"t.Ocean\"\ngraphic_alt = \"-\"\nmovement_cost = 2",
     "graphic = \"t.Ocean\"\ngraphic_alt = \"-\"\nmovement_cost = 43",
     "terrain Ocean (section terrain_Ocean): movement_cost is 43 but may be "
     "at most 42 ("},
    {"ThirteenTerrains", "terrain", "[terrain_Tundra]",
     "[terrain_Tundra2]\nterrain_name = \"Tundra2\"\n[terrain_Tundra]",
     "Bad number of terrains 13 ("},
    {"UnknownTerrainFlag", "terrain", "flags = \"NoBarbs\"",
     "flags = \"NoBarb\"", "Terrain Ocean has unknown flag NoBarb"},
    /* City styles. */
    {"StyleCycle", "cities", "tech = \"Gamma\"\nreplaced_by = \"-\"",
     "tech = \"Gamma\"\nreplaced_by = \"European\"",
     "City style European (section citystyle_european): replaced_by leads "
     "back to itself ("},
    {"StyleReplacementMissing", "cities",
     "tech = \"Gamma\"\nreplaced_by = \"-\"",
     "tech = \"Gamma\"\nreplaced_by = \"Modern\"",
     "Style Industrial replacement Modern not found"},
    {"StyleTechUnknown", "cities", "tech = \"Gamma\"", "tech = \"Omega\"",
     "for Industrial tech couldn't match tech \"Omega\" ("},
    /* Nations. */
    {"NationTwice", "nations", "plural = \"Southmen\"",
     "plural = \"Northmen\"",
     "Nation Southman (the Northmen) defined twice; in section nation0 and "
     "section nation1"},
    {"LeaderTwice", "nations", "leader = \"Ama\"", "leader = \"Ulf\"",
     "Nation Southman: leader Ulf defined more than once"},
    {"LeaderSexCount", "nations", "leader_sex = \"female\"",
     "leader_sex = \"female\", \"Male\"",
     "Nation Southman: the leader sex count (2) is not equal to the number of "
     "leaders (1)"},
    {"InitTechUnknown", "nations", "init_techs = \"Alpha\"",
     "init_techs = \"Omega\"",
     "For nation_south init_techs (0) couldn't match tech \"Omega\" ("},
    {"InitTechRemoved", "nations", "init_techs = \"Alpha\"",
     "init_techs = \"Zeta\"",
     "For nation_south init_techs (0) tech \"Zeta\" is removed ("},
    /* Buildings. */
    {"TooManyEffects", "buildings", "graphic = \"b.b05\"\n",
     "graphic = \"b.b05\"\n"
     "effect0.type = \"Prod_Bonus\"\neffect1.type = \"Prod_Bonus\"\n"
     "effect2.type = \"Prod_Bonus\"\neffect3.type = \"Prod_Bonus\"\n"
     "effect4.type = \"Prod_Bonus\"\neffect5.type = \"Prod_Bonus\"\n"
     "effect6.type = \"Prod_Bonus\"\neffect7.type = \"Prod_Bonus\"\n"
     "effect8.type = \"Prod_Bonus\"\neffect9.type = \"Prod_Bonus\"\n"
     "effect10.type = \"Prod_Bonus\"\neffect11.type = \"Prod_Bonus\"\n"
     "effect12.type = \"Prod_Bonus\"\neffect13.type = \"Prod_Bonus\"\n"
     "effect14.type = \"Prod_Bonus\"\neffect15.type = \"Prod_Bonus\"\n"
     "effect16.type = \"Prod_Bonus\"\n",
     "For B05 maximum number of effects (16) exceeded"},
    {"SixtyNineBuildings", "buildings", "[building_b67]",
     "[building_b68]\nname = \"B68\"\n[building_b67]",
     "Bad number of buildings 69 ("},
    /* Numbers: each is bounded to what its uses and its packet field
     * hold; a value out of range, a number the tokenizer could not read
     * and a string are refused, naming the file, section and entry. */
    {"VisionRadiusHuge", "game", "init_vis_radius_sq = 5",
     "init_vis_radius_sq = 2147483647",
     "Entry init_vis_radius_sq of section [zyrstyle] in "},
    {"MoveRateOverflowsItsThirds", "units",
     "move_rate = 1\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "move_rate = 1000000000\nvision_range = 2\ntransport_cap = 0\n"
     "hitpoints = 13",
     "Entry move_rate of section [unit_trireme] in "},
    {"MoveRateOverItsByte", "units",
     "move_rate = 1\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "move_rate = 86\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     " is 86, not a whole number from 0 to 85."},
    {"RiverStyleNegative", "terrain", "river_style = 2", "river_style = -7",
     " is -7, not a whole number from 1 to 2."},
    {"BuildCostBeyondInt", "units",
     "build_cost = 10\npop_cost = 0\nattack = 1\ndefense = 1\n"
     "move_rate = 1\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "build_cost = 99999999999\npop_cost = 0\nattack = 1\ndefense = 1\n"
     "move_rate = 1\nvision_range = 2\ntransport_cap = 0\nhitpoints = 13",
     "Entry build_cost of section [unit_trireme] in "},
    {"HitpointsAString", "units", "hitpoints = 10", "hitpoints = \"ten\"",
     " is \"ten\", not a whole number from 0 to 255."},
    {"WonderFlagNotBoolean", "buildings", "is_wonder = 0\nbuild_cost = 40\n",
     "is_wonder = 2\nbuild_cost = 40\n",
     "Entry is_wonder of section [building_b00] in "},
    {"HintFactorNegative", "governments", "turns_factor = 2",
     "turns_factor = -2",
     "Entry ai_tech_hints0.turns_factor of section [governments] in "},
    {"CelebrationBonusOverItsByte", "governments",
     "production_trade_bonus = 0, 1\nproduction_shield_bonus = 0, 0\n"
     "production_food_bonus = 0, 0\nproduction_trade_penalty = 2, 3",
     "production_trade_bonus = 0, 256\nproduction_shield_bonus = 0, 0\n"
     "production_food_bonus = 0, 0\nproduction_trade_penalty = 2, 3",
     "Entry production_trade_bonus,1 of section [government_despotism] in "},
    {"EffectAmountOverTwoBytes", "buildings", "graphic = \"b.b05\"\n",
     "graphic = \"b.b05\"\neffect0.type = \"Prod_Bonus\"\n"
     "effect0.amount = 32768\n",
     "Entry effect0.amount of section [building_b05] in "},
    {"FreeUpkeepOverItsByte", "governments",
     "unit_free_shield = \"City_Size\"", "unit_free_shield = 300",
     "Entry unit_free_shield of section [government_despotism] in "},
    /* These were repaired once; now a value out of range stops. */
    {"MinDistBelowOne", "game", "min_dist_bw_cities = 2",
     "min_dist_bw_cities = 0", " is 0, not a whole number from 1 to 255."},
    {"GranaryIniNegative", "game", "granary_food_ini = 1",
     "granary_food_ini = -4", " is -4, not a whole number from 0 to 255."},
    {"GranaryIncNegative", "game", "granary_food_inc = 100",
     "granary_food_inc = -1", " is -1, not a whole number from 0 to 255."},
    {"TechCostStyleThree", "game", "tech_cost_style = 1",
     "tech_cost_style = 3", " is 3, not a whole number from 0 to 2."},
    {"TechLeakageFour", "game", "tech_leakage = 2", "tech_leakage = 4",
     " is 4, not a whole number from 0 to 3."},
    /* File options. */
    {"GameOptionsTooOld", "game", "options = \"+1.11.1\"",
     "options = \"+1.9\"", "Ruleset datafile appears incompatible:"},
    {"GameOptionsTooNew", "game", "options = \"+1.11.1\"",
     "options = \"+1.11.1 +1.12\"",
     "Ruleset datafile claims required option(s) which we don't support:"},
    {"GameGlobalTechsTooLong", "game", "global_init_techs = \"\"",
     "global_init_techs = \"Alpha\", \"Alpha\", \"Alpha\", \"Alpha\", "
     "\"Alpha\", \"Alpha\", \"Alpha\", \"Alpha\", \"Alpha\", \"Alpha\", "
     "\"Alpha\"",
     "String vector options.global_init_techs too long (11, max 10) ("},
};

class RulesetFatal : public RulesetTest,
                     public ::testing::WithParamInterface<FatalCase> {
protected:
  void SetUp() override
  {
    // Must be set before the body reaches EXPECT_EXIT. In this style the child is a fresh run of
    // the program that repeats the test up to that point, so what comes earlier happens in parent
    // and child alike.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RulesetTest::SetUp();
  }
};

TEST_P(RulesetFatal, StopsWithMessage)
{
  const FatalCase &c = GetParam();
  RulesetTexts texts = mini_ruleset();

  // The edit is made to the text in memory, so it has to come before use_mini() puts the texts
  // where the loader finds them. Swapped, the load would see the unchanged ruleset and not exit.
  replace_once(texts[c.kind], c.from, c.to);
  use_mini(texts);

  // The load runs in the child, so the exit does not end the test program and the parent's tables
  // stay as they were. The message goes through literal_re() because EXPECT_EXIT takes a regular
  // expression, in which the brackets and dots of the messages would have other meanings.
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              literal_re(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Rulesets, RulesetFatal, ::testing::ValuesIn(fatal_cases),
    [](const ::testing::TestParamInfo<FatalCase> &param_info) {
      // Without this function the cases would be named by index, and inserting a row would rename
      // those after it.
      return std::string(param_info.param.name);
    });

class RulesetFiles : public RulesetTest {
protected:
  void SetUp() override
  {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RulesetTest::SetUp();
  }
};

/* The ids above 196 are fixed meanings; 196 advances still load. */
TEST_F(RulesetFiles, AdvanceCountLimit)
{
  std::string many =
      "[datafile]\ndescription = \"many\"\noptions = \"+1.9\"\n";
  // Names T0 to T195 make exactly the allowed 196 advances. None of them requires another, so the
  // count is the one thing being tried.
  for (int i = 0; i < 196; i++) {
    many += "[advance_" + std::to_string(i) + "]\nname = \"T"
            + std::to_string(i) + "\"\nreq1 = \"None\"\nreq2 = \"None\"\n";
  }
  struct section_file file;

  load_text(&file, "t196.ruleset", many);
  load_tech_names(&file);
  load_ruleset_techs(&file);
  // Id 0 is the built-in "None", so 196 advances from the file fill ids 1 to 196 and the count is
  // 197.
  EXPECT_EQ(game.num_tech_types, 197);
  EXPECT_TRUE(tech_exists(196));

  many += "[advance_196]\nname = \"T196\"\nreq1 = \"None\"\nreq2 = \"None\"\n";
  load_text(&file, "t197.ruleset", many);
  // The count is checked while names are read, so load_ruleset_techs() is not needed to reach the
  // error.
  EXPECT_EXIT(load_tech_names(&file), ::testing::ExitedWithCode(1),
              literal_re("Too many advances (197, max 196) ("));
  // The exit took place in the child; the parent still holds the second file it opened and has to
  // release it.
  section_file_free(&file);
}

TEST_F(RulesetFiles, MissingFileWithoutDefault)
{
  RulesetTexts texts = mini_ruleset();

  // A text taken out of the set is a file that is not written for the directory, while the others
  // remain, so the game file is the one the loader misses.
  texts.erase("game");
  use_mini(texts);
  // The environment is changed inside the statement, so the change is confined to the child and
  // later tests keep their data path. datafile_free() comes after setenv() and before the load, so
  // that the path is worked out again from the new value.
  EXPECT_EXIT(
      {
        /* Only the scratch directory: no default ruleset to fall back to. */
        setenv("QUORVAN_PATH", scratch.c_str(), 1);
        datafile_free();
        load_rulesets();
      },
      ::testing::ExitedWithCode(1),
      literal_re("Could not find a readable \"game\" ruleset file."));
}

TEST_F(RulesetFiles, UnparsableFile)
{
  RulesetTexts texts = mini_ruleset();

  // Two mistakes in one: the section header lacks its closing bracket and the string its closing
  // quote. Being appended, they leave the rest of the cities file as it was.
  texts["cities"] += "\n[citystyle_broken\nname = \"x\n";
  use_mini(texts);
  // Written as a pattern, not through literal_re(), since the scratch directory before
  // mini/cities.ruleset varies.
  EXPECT_EXIT(load_rulesets(), ::testing::ExitedWithCode(1),
              "Could not load ruleset file \".*mini/cities\\.ruleset\"\\.");
}

/* A directory name from a saved game or a client command stays inside the
 * data path. */
TEST_F(RulesetFiles, DirectoryOutsideDataPathRefused)
{
  use_mini(mini_ruleset());
  setenv("QUORVAN_PATH", scratch.c_str(), 1);
  // The look-ups below are made in this process, and the path is narrowed to the scratch directory
  // for them; without datafile_free() an earlier path could still be in use.
  datafile_free();
  // Both forms are refused: one climbs out with "..", the other starts at the root. The caller
  // gets null and nothing exits.
  EXPECT_EQ(valid_ruleset_filename("../mini", "techs"), nullptr);
  EXPECT_EQ(valid_ruleset_filename("/etc", "techs"), nullptr);
  // The plain name resolves under the same path, which shows that look-ups work in this set-up at
  // all.
  EXPECT_NE(valid_ruleset_filename("mini", "techs"), nullptr);
}

} // namespace
