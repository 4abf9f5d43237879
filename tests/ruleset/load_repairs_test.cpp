/* Whole loads of the small ruleset: what lands in the tables, and the
 * ruleset mistakes that are logged and repaired instead of stopping the
 * server. */
#include <string>

#include <gtest/gtest.h>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "nation.h"
#include "ruleset.h"
#include "ruleset_test_util.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

// Loads the small ruleset in the test process itself and inspects the global tables afterwards.
// One long test pins down the unchanged ruleset; further tests alter a text, often through
// load_changed(), and check the repaired value, the logged message or both. The ids in the enums
// follow the order of sections in the ruleset files, with advances starting at 1 because 0 is
// "None", so moving a section there breaks the checks here. A later load replaces the tables, so
// pointers into them are taken after the load they belong to.
enum {
  ALPHA = 1,
  BETA = 2,
  GAMMA = 3,
  DELTA = 4,
  ZETA = 5,
  EPSILON = 6
};
enum {
  ANARCHY = 0,
  DESPOTISM = 1,
  MONARCHY = 2
};
enum {
  SETTLERS,
  WARRIORS,
  PIKEMEN,
  EXPLORER,
  TRIREME,
  GALLEON,
  PARATROOPERS
};
enum {
  EUROPEAN = 0,
  CLASSICAL = 1,
  INDUSTRIAL = 2
};
enum {
  NORTH = 0,
  SOUTH = 1,
  BARBARIAN = 2
};

class RulesetLoad : public RulesetTest {
protected:
  /* Loads the small ruleset after one change to one file. */
  void load_changed(const std::string &kind, const std::string &from,
                    const std::string &to)
  {
    // Each call begins with a fresh copy of the small ruleset, so changes do not add up: a test
    // that calls this twice sees just the second change after the second load.
    RulesetTexts texts = mini_ruleset();

    replace_once(texts[kind], from, to);
    use_mini(texts);
    load_rulesets();
  }
};

TEST_F(RulesetLoad, SmallRulesetLoadsCleanly)
{
  LogCapture log(LOG_VERBOSE);

  use_mini(mini_ruleset());
  load_rulesets();

  EXPECT_TRUE(log.contains("Loading rulesets"));
  EXPECT_TRUE(log.at_most(LOG_ERROR).empty()) << log.dump();
  EXPECT_FALSE(log.contains("unused entry")) << log.dump();
  EXPECT_FALSE(log.contains("default ruleset directory")) << log.dump();

  /* Counts. */
  EXPECT_EQ(game.num_tech_types, 6);
  EXPECT_EQ(game.num_impr_types, 68);
  EXPECT_EQ(game.government_count, 3);
  EXPECT_EQ(game.num_unit_types, 7);
  EXPECT_EQ(game.styles_count, 3);
  EXPECT_EQ(game.nation_count, 3);
  EXPECT_EQ(game.playable_nation_count, 2);

  /* Advances: names kept untranslated, requirements, derived counts. */
  EXPECT_STREQ(advances[A_NONE].name_orig, "None");
  EXPECT_STREQ(advances[GAMMA].name_orig, "Gamma");
  EXPECT_EQ(advances[GAMMA].req[0], ALPHA);
  EXPECT_EQ(advances[GAMMA].req[1], BETA);
  // Counts the distinct advances on the way: Gamma, its needs Alpha and Beta, and Delta itself
  // make 4. Beta's need of Alpha adds nothing, as Alpha is counted once.
  EXPECT_EQ(advances[DELTA].num_reqs, 4);
  EXPECT_EQ(advances[BETA].root_req, A_NONE);
  EXPECT_EQ(advances[BETA].preset_cost, -1);
  EXPECT_STREQ(advances[BETA].graphic_str, "-");

  /* Buildings and b_special. */
  EXPECT_TRUE(improvement_types[B_APOLLO].is_wonder);
  EXPECT_FALSE(improvement_types[B_CAPITAL].is_wonder);
  EXPECT_EQ(improvement_types[B_BANK].tech_req, ALPHA);
  // Optional entries hold an end value instead of zero, since 0 may be a real id: A_LAST here, and
  // T_LAST and EFT_LAST at index 0 of an empty list below.
  EXPECT_EQ(improvement_types[B_AIRPORT].obsolete_by, A_LAST);
  EXPECT_EQ(improvement_types[B_AIRPORT].terr_gate[0], T_LAST);
  EXPECT_EQ(improvement_types[B_AIRPORT].effect[0].type, EFT_LAST);
  EXPECT_EQ(game.aqueduct_size, 8);
  EXPECT_EQ(game.sewer_size, 12);
  EXPECT_EQ(game.rtech.cathedral_plus, GAMMA);
  EXPECT_EQ(game.rtech.colosseum_plus, A_LAST);

  /* Governments. */
  EXPECT_EQ(game.default_government, DESPOTISM);
  EXPECT_EQ(game.government_when_anarchy, ANARCHY);
  EXPECT_EQ(game.ai_goal_government, MONARCHY);
  EXPECT_EQ(game.players[0].government, DESPOTISM);
  // One field, two kinds of content: a plain number, such as 3 for Anarchy, or the marker
  // G_CITY_SIZE_FREE when the file says "City_Size". Code that reads it must test for the marker
  // before using it as an amount.
  EXPECT_EQ(governments[DESPOTISM].free_shield, G_CITY_SIZE_FREE);
  EXPECT_EQ(governments[ANARCHY].free_shield, 3);
  EXPECT_EQ(governments[MONARCHY].required_tech, BETA);
  EXPECT_EQ(governments[MONARCHY].corruption_max_distance_cap, 30);
  EXPECT_EQ(governments[DESPOTISM].corruption_max_distance_cap, 36);
  // The ruleset gives bonuses as pairs, plain value first and celebration value second:
  // production_trade_bonus = 0, 1 makes this 1, and production_trade_penalty = 2, 3 makes the next
  // 3.
  EXPECT_EQ(governments[DESPOTISM].celeb_trade_bonus, 1);
  EXPECT_EQ(governments[DESPOTISM].celeb_trade_before_penalty, 3);
  EXPECT_EQ(governments[MONARCHY].empire_size_inc, 10);
  EXPECT_EQ(governments[DESPOTISM].empire_size_inc, 0);
  EXPECT_EQ(governments[MONARCHY].flags,
            (1u << G_HAS_SENATE) | (1u << G_RAPTURE_CITY_GROWTH));
  EXPECT_EQ(governments[ANARCHY].flags, 0u);
  EXPECT_EQ(governments[DESPOTISM].hints, 1u << G_FAVORS_GROWTH);
  EXPECT_EQ(governments[ANARCHY].subgoal, DESPOTISM);
  EXPECT_EQ(governments[MONARCHY].subgoal, -1);
  EXPECT_STREQ(governments[MONARCHY].helptext, "A crown.");
  EXPECT_EQ(ai_gov_tech_hints[0].tech, BETA);
  EXPECT_TRUE(ai_gov_tech_hints[0].done);
  EXPECT_EQ(ai_gov_tech_hints[1].tech, A_LAST);
  /* The default title, then the Northmen's own. */
  ASSERT_EQ(governments[MONARCHY].num_ruler_titles, 2);
  EXPECT_EQ(governments[MONARCHY].ruler_titles[0].nation, DEFAULT_TITLE);
  EXPECT_STREQ(governments[MONARCHY].ruler_titles[1].male_title, "Jarl");
  EXPECT_EQ(governments[MONARCHY].ruler_titles[1].nation, NORTH);

  /* Unit types, with moves in thirds and the paratrooper values that the
   * NonMil flag after Paratroopers leaves alone. */
  EXPECT_EQ(unit_types[WARRIORS].obsoleted_by, PIKEMEN);
  // Here "None" is stored as -1, while a missing advance or building is A_LAST or B_LAST. The end
  // value differs by table and has to be compared with the right one.
  EXPECT_EQ(unit_types[PIKEMEN].obsoleted_by, -1);
  EXPECT_EQ(unit_types[WARRIORS].move_rate, 3);
  EXPECT_EQ(unit_types[WARRIORS].impr_requirement, B_LAST);
  EXPECT_EQ(unit_types[TRIREME].move_type, SEA_MOVING);
  EXPECT_TRUE(unit_has_role(EXPLORER, L_HUT));
  EXPECT_TRUE(unit_type_flag(PARATROOPERS, F_NONMIL));
  EXPECT_EQ(unit_types[PARATROOPERS].paratroopers_range, 10);
  EXPECT_EQ(unit_types[PARATROOPERS].paratroopers_mr_req, 3);
  EXPECT_EQ(unit_types[WARRIORS].paratroopers_range, 0);
  EXPECT_EQ(game.rtech.partisan_req[0], BETA);
  EXPECT_EQ(game.rtech.partisan_req[1], A_LAST);
  /* The first ferryboat that is no trireme sets the navigation advance. */
  EXPECT_EQ(game.rtech.nav, GAMMA);
  // Derived, not read from an entry: the unit with the Partisan role is Pikemen, and their
  // tech_req is Beta.
  EXPECT_EQ(game.rtech.u_partisan, BETA);

  /* Terrain: "yes" irrigates into itself, "no" into nothing. */
  EXPECT_EQ(tile_types[T_HILLS].irrigation_result, T_HILLS);
  EXPECT_EQ(tile_types[T_ARCTIC].irrigation_result, T_LAST);
  EXPECT_EQ(tile_types[T_FOREST].irrigation_result, T_PLAINS);
  EXPECT_STREQ(tile_types[T_OCEAN].terrain_name_orig, "Ocean");
  EXPECT_TRUE(terrain_has_flag(T_OCEAN, TER_NO_BARBS));
  EXPECT_FALSE(terrain_has_flag(T_PLAINS, TER_NO_BARBS));
  EXPECT_EQ(terrain_control.river_style, R_AS_SPECIAL);
  EXPECT_EQ(terrain_control.fortress_defense_bonus, 100);
  // Without help text the pointer stays null, unlike a nation's legend below, which is an empty
  // string. Code that prints the two needs a null test for this one.
  EXPECT_EQ(terrain_control.river_help_text, nullptr);

  /* City styles. */
  EXPECT_EQ(city_styles[EUROPEAN].replaced_by, INDUSTRIAL);
  // -1 marks a style that nothing replaces. Following replaced_by must end at such a style, so a
  // loop is a fatal error (load_errors_test).
  EXPECT_EQ(city_styles[CLASSICAL].replaced_by, -1);
  EXPECT_EQ(city_styles[INDUSTRIAL].techreq, GAMMA);
  EXPECT_STREQ(city_styles[EUROPEAN].citizens_graphic, "-");
  EXPECT_STREQ(city_styles[EUROPEAN].citizens_graphic_alt, "generic");
  EXPECT_STREQ(city_styles[CLASSICAL].citizens_graphic, "ancient");
  EXPECT_EQ(game.add_to_size_limit, 8);

  /* Nations. */
  const struct nation_type *north = &nations[NORTH];
  EXPECT_STREQ(north->name_plural_orig, "Northmen");
  ASSERT_EQ(north->leader_count, 2);
  EXPECT_TRUE(north->leaders[0].is_male);
  EXPECT_FALSE(north->leaders[1].is_male);
  EXPECT_FALSE(nations[SOUTH].leaders[0].is_male);
  EXPECT_EQ(north->city_style, EUROPEAN);
  EXPECT_EQ(north->civilwar_nations[0], SOUTH);
  EXPECT_EQ(north->civilwar_nations[1], -1);
  EXPECT_EQ(north->init_techs[0], A_LAST);
  EXPECT_EQ(nations[SOUTH].init_techs[0], ALPHA);
  EXPECT_EQ(north->goals.tech[0], BETA);
  EXPECT_EQ(north->goals.tech[1], DELTA);
  // Goals end in A_UNSET, not A_LAST as init_techs do. A_NONE cannot end them either, as it can
  // stand in the middle of the list for a goal that was not recognised.
  EXPECT_EQ(north->goals.tech[2], A_UNSET);
  EXPECT_EQ(north->goals.wonder, B_KORVELL);
  EXPECT_EQ(north->goals.government, MONARCHY);
  EXPECT_STREQ(north->class_, "Test");
  EXPECT_STREQ(nations[SOUTH].legend, "");

  /* City names with terrain hints: "Rivermouth (river, !hills)". */
  const struct city_name *names = north->city_names;
  // In a city name's terrain table, 1 is a terrain asked for, -1 one to avoid and 0 no wish. The
  // river field works alike, so the -1 for Frostholm means that it avoids rivers.
  EXPECT_STREQ(names[0].name, "Frostholm");
  EXPECT_EQ(names[0].terrain[T_ARCTIC], 1);
  EXPECT_EQ(names[0].river, -1);
  EXPECT_STREQ(names[1].name, "Rivermouth");
  EXPECT_EQ(names[1].river, 1);
  EXPECT_EQ(names[1].terrain[T_HILLS], -1);
  for (int t = T_FIRST; t < T_COUNT; t++) {
    if (t != T_HILLS) {
      EXPECT_EQ(names[1].terrain[t], 0) << t;
    }
  }
  EXPECT_STREQ(names[2].name, "Plainstead");
  EXPECT_EQ(names[2].river, 0);
  EXPECT_EQ(names[3].name, nullptr);
  // Asserted, not expected: the next lines index the pointer and would crash on null.
  ASSERT_NE(misc_city_names, nullptr);
  EXPECT_STREQ(misc_city_names[1].name, "Spare Two");
  EXPECT_EQ(misc_city_names[2].name, nullptr);

  /* The game file. */
  EXPECT_EQ(game.rgame.min_dist_bw_cities, 2);
  // Words are stored as numbers: "Frighten" is 2 for hut_overflight and "nothing" 1; "Pollution"
  // is 1 for nuke_contamination and "Fallout" 2.
  EXPECT_EQ(game.rgame.hut_overflight, 2);
  EXPECT_EQ(game.rgame.nuke_contamination, 1);
  EXPECT_TRUE(game.rgame.pillage_select);
  EXPECT_EQ(game.rgame.tech_cost_style, 1);
  EXPECT_EQ(game.rgame.tech_leakage, 2);
  // global_init_techs = "" holds one empty name, which yields an empty list, closed at once by
  // A_LAST.
  EXPECT_EQ(game.rgame.global_init_techs[0], A_LAST);
}

/* A second load (the next game) starts from the new files alone. */
TEST_F(RulesetLoad, ReloadReplacesTables)
{
  use_mini(mini_ruleset());
  load_rulesets();
  load_changed("governments", "ruler_male_title = \"King\"",
               "ruler_male_title = \"Kaiser\"");

  EXPECT_EQ(game.government_count, 3);
  // Still 2 after the second load. Had the titles of the first load been kept, Kaiser and Jarl
  // would have come after King and Jarl, for 4.
  ASSERT_EQ(governments[MONARCHY].num_ruler_titles, 2);
  EXPECT_STREQ(governments[MONARCHY].ruler_titles[0].male_title, "Kaiser");
  EXPECT_EQ(nations[NORTH].leader_count, 2);
}

TEST_F(RulesetLoad, TechWithOneNeverHasNone)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("techs", "name = \"Delta\"\nreq1 = \"Gamma\"",
               "name = \"Delta\"\nreq1 = \"Never\"");
  // A requirement that is "Never" makes the other one "Never" as well. Delta's req2 was "None",
  // which alone would be harmless; both slots become A_LAST, so that a look at either one finds
  // the advance removed.
  EXPECT_EQ(advances[DELTA].req[0], A_LAST);
  EXPECT_EQ(advances[DELTA].req[1], A_LAST);
  EXPECT_FALSE(tech_exists(DELTA));
  EXPECT_TRUE(log.contains("for tech Delta: \"Never\" with non-\"Never\" ("));
  /* The paratroopers needed it and are gone with it. */
  EXPECT_FALSE(unit_type_exists(PARATROOPERS));
  EXPECT_TRUE(log.contains(
      "unit_type \"Paratroopers\" depends on removed tech \"Delta\" ("));
}

TEST_F(RulesetLoad, NoneFirstIsSwapped)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("techs", "name = \"Gamma\"\nreq1 = \"Alpha\"\nreq2 = \"Beta\"",
               "name = \"Gamma\"\nreq1 = \"None\"\nreq2 = \"Beta\"");
  EXPECT_EQ(advances[GAMMA].req[0], BETA);
  EXPECT_EQ(advances[GAMMA].req[1], A_NONE);
  EXPECT_TRUE(log.contains("tech Gamma: should have \"None\" second ("));
}

/* Epsilon (last) has a root requirement; Beta, earlier, needs Epsilon, so
 * the root passes to Beta and, only after starting over, on to Gamma and
 * Delta. */
TEST_F(RulesetLoad, RootRequirementsPassDown)
{
  RulesetTexts texts = mini_ruleset();

  replace_once(texts["techs"],
               "name = \"Beta\"\nreq1 = \"Alpha\"\nreq2 = \"None\"",
               "name = \"Beta\"\nreq1 = \"Alpha\"\nreq2 = \"Epsilon\"");
  texts["techs"] +=
      "\n[advance_epsilon]\nname = \"Epsilon\"\nreq1 = \"None\"\n"
      "req2 = \"None\"\nroot_req = \"Alpha\"\n";
  use_mini(texts);
  load_rulesets();

  EXPECT_EQ(advances[EPSILON].root_req, ALPHA);
  EXPECT_EQ(advances[BETA].root_req, ALPHA);
  EXPECT_EQ(advances[GAMMA].root_req, ALPHA);
  EXPECT_EQ(advances[DELTA].root_req, ALPHA);
  // A root does not become its own requirement: Alpha stays at A_NONE though four advances now
  // depend on it.
  EXPECT_EQ(advances[ALPHA].root_req, A_NONE);
  EXPECT_EQ(advances[A_NONE].root_req, A_NONE);
}

TEST_F(RulesetLoad, BadEffectIsDroppedOthersKeepOrder)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("buildings", "graphic = \"b.b16\"\n",
               "graphic = \"b.b16\"\n"
               "effect0.type = \"Tax_Bonus\"\neffect0.range = \"City\"\n"
               "effect0.amount = 50\n"
               "effect1.type = \"Trade_Bonus\"\neffect1.range = \"Nowhere\"\n"
               "effect2.type = \"Luxury_Bonus\"\neffect2.range = \"Player\"\n"
               "effect2.cond_gov = \"Monarchy\"\neffect2.aff_terr = \"None\"\n"
               "effect3.type = \"Science_Bonus\"\neffect3.range = \"City\"\n"
               "effect3.cond_adv = \"Omega\"\n");
  // Effects 1 and 3 are dropped for their unknown names and the rest close up: effect2 of the file
  // is e[1] in the table, and EFT_LAST follows at e[2]. The messages use the numbers of the file,
  // not of the table.
  const struct impr_effect *e = improvement_types[B_MARKETPLACE].effect;

  EXPECT_TRUE(log.contains(
      "for B16 effect[1].range couldn't match range \"Nowhere\" ("));
  EXPECT_TRUE(log.contains(
      "for B16 effect[3].cond_adv couldn't match tech \"Omega\" ("));
  EXPECT_EQ(e[0].type, EFT_TAX_BONUS);
  EXPECT_EQ(e[0].range, EFR_CITY);
  EXPECT_EQ(e[0].amount, 50);
  // Entries left out of effect0 mean "no condition", each with its own end value; for the
  // government that is government_count, one past the last id.
  EXPECT_EQ(e[0].cond_bldg, B_LAST);
  EXPECT_EQ(e[0].cond_gov, game.government_count);
  EXPECT_EQ(e[0].cond_adv, A_NONE);
  EXPECT_EQ(e[0].cond_eff, EFT_LAST);
  EXPECT_EQ(e[0].aff_unit, UCL_LAST);
  EXPECT_EQ(e[0].aff_terr, T_UNKNOWN);
  // 8191 is 2^13 - 1, the low thirteen bits set, and is what an effect without the entry gets.
  EXPECT_EQ(e[0].aff_spec, 8191);
  EXPECT_EQ(e[1].type, EFT_LUXURY_BONUS);
  EXPECT_EQ(e[1].cond_gov, MONARCHY);
  // An explicit "None" for aff_terr gives T_LAST, while leaving the entry out gives T_UNKNOWN, as
  // for e[0]. The two must be kept apart.
  EXPECT_EQ(e[1].aff_terr, T_LAST);
  EXPECT_EQ(e[2].type, EFT_LAST);
}

TEST_F(RulesetLoad, BuildingListsLeaveOutUnknownNames)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("buildings", "graphic = \"b.b13\"\n",
               "graphic = \"b.b13\"\nterr_gate = \"Ocean\", \"Lava\"\n"
               "spec_gate = \"River\"\nequiv_dupl = \"B23\", \"B99\"\n"
               "equiv_repl = \"\"\n");
  const struct impr_type *b = &improvement_types[B_HARBOUR];

  EXPECT_EQ(b->terr_gate[0], T_OCEAN);
  // "Lava" is left out and the list closed right after "Ocean", so an unknown name leaves no gap
  // that a reader could take for a value.
  EXPECT_EQ(b->terr_gate[1], T_LAST);
  EXPECT_EQ(b->spec_gate[0], S_RIVER);
  EXPECT_EQ(b->spec_gate[1], S_NO_SPECIAL);
  EXPECT_EQ(b->equiv_dupl[0], B_PORT);
  EXPECT_EQ(b->equiv_dupl[1], B_LAST);
  EXPECT_EQ(b->equiv_repl[0], B_LAST);
  EXPECT_TRUE(
      log.contains("for B13 terr_gate[1] couldn't match terrain \"Lava\" ("));
  EXPECT_TRUE(log.contains(
      "for B13 equiv_dupl[1] couldn't match improvement \"B99\" ("));
  /* An empty name names nothing and is not an error. */
  EXPECT_EQ(log.at_most(LOG_ERROR).size(), 2u) << log.dump();
}

TEST_F(RulesetLoad, BuildingWithRemovedTechIsRemoved)
{
  LogCapture log(LOG_VERBOSE);

  // The long match is needed to hit one building: build_cost = 42 is what sets B02 apart, and the
  // quoted text runs from the line to change down to it.
  load_changed("buildings",
               "tech_req = \"Alpha\"\nbldg_req = \"None\"\n"
               "equiv_range = \"City\"\nobsolete_by = \"None\"\n"
               "is_wonder = 0\nbuild_cost = 42\n",
               "tech_req = \"Zeta\"\nbldg_req = \"None\"\n"
               "equiv_range = \"City\"\nobsolete_by = \"None\"\n"
               "is_wonder = 0\nbuild_cost = 42\n");
  EXPECT_TRUE(
      log.contains("improvement \"B02\": depends on removed tech \"Zeta\" ("));
  EXPECT_EQ(improvement_types[B_BANK].tech_req, A_LAST);
  EXPECT_FALSE(improvement_exists(B_BANK));
}

TEST_F(RulesetLoad, BuildingWithUnknownTechIsNeverAvailable)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("buildings",
               "tech_req = \"Alpha\"\nbldg_req = \"None\"\n"
               "equiv_range = \"City\"\nobsolete_by = \"None\"\n"
               "is_wonder = 0\nbuild_cost = 42\n",
               "tech_req = \"Omega\"\nbldg_req = \"None\"\n"
               "equiv_range = \"City\"\nobsolete_by = \"Zeta\"\n"
               "is_wonder = 0\nbuild_cost = 42\n");
  /* No such advance at all: logged, and "never" instead. */
  EXPECT_TRUE(
      log.contains("for B02 tech_req couldn't match tech \"Omega\" ("));
  // The replacement also names the removed Zeta in obsolete_by. Both fields end up as A_LAST, but
  // with opposite sense: the building can never be built, and it would never go out of date.
  EXPECT_EQ(improvement_types[B_BANK].tech_req, A_LAST);
  EXPECT_EQ(improvement_types[B_BANK].obsolete_by, A_LAST);
  EXPECT_FALSE(improvement_exists(B_BANK));
}

TEST_F(RulesetLoad, TerrainResultWithoutMatch)
{
  LogCapture log(LOG_VERBOSE);

  // Just the case of the first letter changes. The failed look-up leaves T_UNKNOWN, which differs
  // from the T_LAST that "no" gives.
  load_changed("terrain", "irrigation_result = \"Plains\"",
               "irrigation_result = \"plains\"");
  /* Names of result terrains match exactly. */
  EXPECT_EQ(tile_types[T_FOREST].irrigation_result, T_UNKNOWN);
  EXPECT_TRUE(log.contains("for terrain Forest irrigation_result couldn't "
                           "match terrain \"plains\" ("));
}

TEST_F(RulesetLoad, NationStyleNeedingTechFallsBack)
{
  LogCapture log(LOG_VERBOSE);

  // Industrial exists but needs Gamma. A nation's style must be usable from the beginning, so the
  // default, European, takes its place.
  load_changed("nations", "city_style = \"Classical\"",
               "city_style = \"Industrial\"");
  EXPECT_EQ(nations[SOUTH].city_style, EUROPEAN);
  EXPECT_TRUE(log.contains("Nation Southman: city style Industrial is not "
                           "available from beginning; using default."));
}

TEST_F(RulesetLoad, NationStyleUnknownFallsBack)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("nations", "city_style = \"Classical\"",
               "city_style = \"Baroque\"");
  EXPECT_EQ(nations[SOUTH].city_style, EUROPEAN);
  EXPECT_TRUE(log.contains(
      "Nation Southman: city style Baroque is unknown, using default."));
  EXPECT_TRUE(log.at_most(LOG_ERROR).empty()) << log.dump();
}

TEST_F(RulesetLoad, NationGoalsAndRepairs)
{
  LogCapture log(LOG_VERBOSE);

  load_changed(
      "nations",
      "tech_goals = \"Gamma\"\nwonder = \"B41\"\n"
      "government = \"Despotism\"",
      "tech_goals = \"Omega\", \"Zeta\", \"Gamma\"\nwonder = \"B20\"\n"
      "government = \"Theocracy\"\n"
      "ruler_titles0.government = \"Republic\"\n"
      "ruler_titles0.male_title = \"Consul\"\n"
      "ruler_titles0.female_title = \"Consul\"\n"
      "ruler_titles1.government = \"Monarchy\"\n"
      "ruler_titles1.male_title = \"Oba\"\n"
      "ruler_titles1.female_title = \"Iyoba\"\n"
      "civilwar_nations = \"Northman\", \"Westman\"");
  const struct nation_type *south = &nations[SOUTH];

  /* Each goal keeps its position; unmatched and removed ones are "None". */
  EXPECT_EQ(south->goals.tech[0], A_NONE);
  EXPECT_EQ(south->goals.tech[1], A_NONE);
  EXPECT_EQ(south->goals.tech[2], GAMMA);
  EXPECT_EQ(south->goals.tech[3], A_UNSET);
  EXPECT_TRUE(
      log.contains("Could not match tech goal \"Omega\" for the Southmen"));
  EXPECT_TRUE(
      log.contains("Goal tech \"Zeta\" for the Southmen doesn't exist"));
  // B20 is a known building, so the look-up succeeds; it is the test for a wonder that fails, and
  // B_LAST stands for no goal.
  EXPECT_EQ(south->goals.wonder, B_LAST);
  EXPECT_TRUE(log.contains("Goal wonder \"B20\" for Southmen not a wonder"));
  EXPECT_EQ(south->goals.government, game.government_when_anarchy);
  EXPECT_TRUE(log.contains(
      "Didn't match goal government name \"Theocracy\" for Southmen"));
  EXPECT_TRUE(log.contains("Nation Southman: government Republic not found"));
  // The default, the Northmen's and now the Southmen's. The title for the unknown Republic is
  // passed over and reading goes on with ruler_titles1.
  ASSERT_EQ(governments[MONARCHY].num_ruler_titles, 3);
  EXPECT_EQ(governments[MONARCHY].ruler_titles[2].nation, SOUTH);
  EXPECT_STREQ(governments[MONARCHY].ruler_titles[2].female_title, "Iyoba");
  EXPECT_EQ(south->civilwar_nations[0], NORTH);
  EXPECT_EQ(south->civilwar_nations[1], -1);
  EXPECT_TRUE(log.contains(
      "Civil war nation Westman for nation Southman not defined."));
}

TEST_F(RulesetLoad, TooManyLeadersKeepsTwoHundred)
{
  RulesetTexts texts = mini_ruleset();
  std::string leaders = "leader = ";
  std::string sexes = "leader_sex = ";

  // Even numbers are male and odd ones female. The two lists must stay equally long, as unequal
  // counts are fatal.
  for (int i = 0; i < 205; i++) {
    leaders +=
        std::string(i ? ", " : "") + "\"Chief " + std::to_string(i) + "\"";
    sexes += std::string(i ? ", " : "") + (i % 2 ? "\"Female\"" : "\"Male\"");
  }
  replace_once(texts["nations"],
               "leader = \"Barbarian Chief\"\nleader_sex = \"Male\"",
               leaders + "\n" + sexes);
  use_mini(texts);
  LogCapture log(LOG_VERBOSE);

  load_rulesets();
  EXPECT_EQ(nations[BARBARIAN].leader_count, 200);
  // Leader 199 is the last one kept; being odd, it is female, which shows that names and sexes are
  // still paired up at the cut.
  EXPECT_FALSE(nations[BARBARIAN].leaders[199].is_male);
  EXPECT_TRUE(log.contains(
      "Nation Barbarian: too many leaders; only using 200 of 205"));
}

TEST_F(RulesetLoad, LongNamesAreCut)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("nations", "leader = \"Ama\"",
               "leader = \"Ama Who Has A Name Longer Than Thirty-One\"");
  EXPECT_EQ(std::string(nations[SOUTH].leaders[0].name).size(), 31u);

  load_changed("units", "name = \"Explorer\"",
               "name = \"Explorer Of The Farthest Reaches Beyond\"");
  EXPECT_EQ(std::string(unit_types[EXPLORER].name).size(), 31u);
  EXPECT_TRUE(log.contains("Name \"Explorer Of The Farthest Reaches Beyond\" "
                           "too long; truncating."));
}

TEST_F(RulesetLoad, CityNameListParsing)
{
  LogCapture log(LOG_VERBOSE);

  // Four names for four paths: blanks around the parts, an unclosed parenthesis, hints without a
  // name, and a name over 31 characters.
  load_changed("nations", "cities = \"Camp\"",
               "cities = \"  Lakeside ( Ocean , ! Swamp, lava ) \", "
               "\"Bogtown (swamp\", \"(river)\", "
               "\"Averyveryveryveryverylongcityname\"");
  const struct city_name *names = nations[BARBARIAN].city_names;

  EXPECT_STREQ(names[0].name, "Lakeside");
  EXPECT_EQ(names[0].terrain[T_OCEAN], 1);
  EXPECT_EQ(names[0].terrain[T_SWAMP], -1);
  EXPECT_TRUE(
      log.contains("Unreadable terrain description lava in city name "
                   "ruleset \"nation_barbarian.cities\" - skipping it."));
  /* An unmatched parenthesis keeps the name without preferences. */
  EXPECT_STREQ(names[1].name, "Bogtown");
  EXPECT_EQ(names[1].terrain[T_SWAMP], 0);
  EXPECT_TRUE(
      log.contains("Badly formed city name Bogtown (swamp in city name "
                   "ruleset \"nation_barbarian.cities\": unmatched "
                   "parenthesis."));
  /* No name at all is left out. */
  EXPECT_TRUE(log.contains("Empty city name (river)"));
  // The fourth name is at index 2, because "(river)" in front of it took no slot.
  EXPECT_EQ(std::string(names[2].name).size(), 31u);
  EXPECT_TRUE(log.contains("City name Averyveryveryveryverylongcityname in "
                           "ruleset for nation_barbarian.cities is too long - "
                           "shortening it."));
  EXPECT_EQ(names[3].name, nullptr);
}

TEST_F(RulesetLoad, CityMinDistSettingWins)
{
  // Set before the load, because the loader looks at it then: the setting of 3 takes precedence
  // over min_dist_bw_cities = 2 in the file.
  game.citymindist = 3;
  use_mini(mini_ruleset());
  load_rulesets();
  EXPECT_EQ(game.rgame.min_dist_bw_cities, 3);
}

struct GameRepair {
  const char *from;
  const char *to;
  const char *message;
};

/* Names that match nothing are repaired; numbers out of their range stop
 * the server (load_errors_test). */
const GameRepair game_repairs[] = {
    {"hut_overflight = \"Frighten\"", "hut_overflight = \"Explode\"",
     "Bad value Explode for hut_overflight. Using \"Frighten\"."},
    {"nuke_contamination = \"Pollution\"", "nuke_contamination = \"Glow\"",
     "Bad value Glow for nuke_contamination. Using \"Pollution\"."},
};

TEST_F(RulesetLoad, GameValuesRepaired)
{
  for (const GameRepair &r : game_repairs) {
    SCOPED_TRACE(r.to);
    // A new log for each row, so that a message of the row before cannot satisfy the check.
    LogCapture log(LOG_VERBOSE);

    load_changed("game", r.from, r.to);
    EXPECT_TRUE(log.contains(r.message)) << log.dump();
  }
}

TEST_F(RulesetLoad, GameRepairedValues)
{
  load_changed("game", "hut_overflight = \"Frighten\"",
               "hut_overflight = \"nothing\"");
  EXPECT_EQ(game.rgame.hut_overflight, 1);
  load_changed("game", "nuke_contamination = \"Pollution\"",
               "nuke_contamination = \"FALLOUT\"");
  // Upper case is accepted: the value becomes 2, where an unmatched word would have been repaired
  // to 1 for "Pollution".
  EXPECT_EQ(game.rgame.nuke_contamination, 2);

  /* No initial amount and an increase that rounds to nothing. */
  game.foodbox = 10;
  // With foodbox 10, an increase of 9 percent is 10 * 9 / 100 = 0 in whole numbers, and with
  // nothing to start from the granary would have no size, so 100 is put in. At 10 percent the
  // result is 1, and the value stays.
  load_changed("game", "granary_food_ini = 1\ngranary_food_inc = 100",
               "granary_food_ini = 0\ngranary_food_inc = 9");
  EXPECT_EQ(game.rgame.granary_food_inc, 100);
  load_changed("game", "granary_food_ini = 1\ngranary_food_inc = 100",
               "granary_food_ini = 0\ngranary_food_inc = 10");
  EXPECT_EQ(game.rgame.granary_food_inc, 10);
}

TEST_F(RulesetLoad, LeakageNeedsCostStyle)
{
  LogCapture log(LOG_VERBOSE);

  // The file keeps tech_leakage = 2, which is valid by itself; it is the pair with cost style 0
  // that is refused, and the leakage is set to 0.
  load_changed("game", "tech_cost_style = 1", "tech_cost_style = 0");
  EXPECT_EQ(game.rgame.tech_cost_style, 0);
  EXPECT_EQ(game.rgame.tech_leakage, 0);
  EXPECT_TRUE(
      log.contains("Only tech_leakage 0 supported with tech_cost_style 0."));
  EXPECT_TRUE(log.contains("Switching to tech_leakage 0."));
}

TEST_F(RulesetLoad, BadNamesInListsAreLogged)
{
  LogCapture log(LOG_VERBOSE);

  load_changed("units", "\"Settlers\", \"Cities\", \"NonMil\"",
               "\"Settlers\", \"Cities\", \"NonMil\", \"Flying\"");
  EXPECT_TRUE(
      log.contains("for unit_type \"Settlers\": bad flag name \"Flying\" ("));
  // The same log runs on through these loads, and each check looks for a name that occurs in just
  // one of them.
  load_changed("units", "\"DefendGood\", \"Partisan\", \"BarbarianTech\"",
               "\"DefendGood\", \"Partisan\", \"BarbarianTech\", \"Scout\"");
  EXPECT_TRUE(
      log.contains("for unit_type \"Pikemen\": bad role name \"Scout\" ("));
  load_changed(
      "techs",
      "name = \"Beta\"\nreq1 = \"Alpha\"\nreq2 = \"None\"\nflags = \"\"",
      "name = \"Beta\"\nreq1 = \"Alpha\"\nreq2 = \"None\"\nflags = "
      "\"Bridge\", \"Ladder\"");
  EXPECT_TRUE(
      log.contains("for advance_type \"Beta\": bad flag name \"Ladder\" ("));
  EXPECT_TRUE(tech_flag(BETA, TF_BRIDGE));
  load_changed("governments", "subgoal = \"Monarchy\"",
               "subgoal = \"Empire\"");
  EXPECT_TRUE(log.contains(
      "Bad subgoal government \"Empire\" for gov \"Despotism\" ("));
  EXPECT_EQ(governments[DESPOTISM].subgoal, -1);
}

/* A directory that lacks a file takes it from the directory named
 * default. */
TEST_F(RulesetLoad, MissingFileComesFromDefault)
{
  RulesetTexts texts = mini_ruleset();

  write_texts("default", texts);
  std::string game_text = texts["game"];
  // The 7 tells the two game files apart: default has 5, so 7 after the load proves that the
  // directory's own file goes first and that the fallback is per file, not for the whole
  // directory.
  replace_once(game_text, "init_vis_radius_sq = 5", "init_vis_radius_sq = 7");
  write_ruleset("partial", "game", game_text);
  sz_strlcpy(game.rulesetdir, "partial");

  LogCapture log(LOG_VERBOSE);
  load_rulesets();
  EXPECT_TRUE(log.contains(
      "Trying to load file from default ruleset directory instead."));
  EXPECT_EQ(game.num_tech_types, 6);
  EXPECT_EQ(game.rgame.init_vis_radius_sq, 7);
  EXPECT_TRUE(log.at_most(LOG_ERROR).empty()) << log.dump();
}

TEST_F(RulesetLoad, AlternativeFileNames)
{
  RulesetTexts texts = mini_ruleset();

  write_texts("alt", texts);
  std::string game_text = texts["game"];
  replace_once(game_text, "init_vis_radius_sq = 5", "init_vis_radius_sq = 9");
  // The alternative form puts the directory's name in front of the file's, "alt" and "game" giving
  // alt_game, one level up.
  write_ruleset(".", "alt_game", game_text);
  /* Only the game file is missing from the directory, and there is no
   * default directory in the scratch data path. */
  std::remove((scratch + "/alt/game.ruleset").c_str());
  setenv("QUORVAN_PATH", scratch.c_str(), 1);
  // Without this the path from before setenv() could still be in use, and a default directory
  // found there would supply the game file.
  datafile_free();
  sz_strlcpy(game.rulesetdir, "alt");

  LogCapture log(LOG_VERBOSE);
  load_rulesets();
  EXPECT_TRUE(log.contains("Trying alternative ruleset filename syntax."));
  EXPECT_EQ(game.rgame.init_vis_radius_sq, 9);
}

} // namespace
