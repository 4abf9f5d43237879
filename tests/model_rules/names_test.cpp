/* Ruleset names of effects, ranges, flags, roles, specials and classes. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "government.h"
#include "improvement.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// Ties enum values to their ruleset spellings in two ways. The sampled rows fix the exact text of
// ten effect types, and the loop after them shows that the names are distinct. A lookup that
// matches nothing gives the past-the-end value EFT_LAST, so callers compare against that to detect
// a bad name.
TEST(RuleNames, EffectTypesAreTheEightyFourInOrder)
{
  struct {
    enum effect_type type;
    const char *name;
  } cases[] = {
      {EFT_ADV_PARASITE, "Adv_Parasite"},
      {EFT_FOOD_PCT, "Food_Pct"},
      {EFT_FOOD_INC_TILE, "Food_Inc_Tile"},
      {EFT_REVOLT_DIST_Pct, "Revolt_Dist_Pct"},
      {EFT_SLOW_NUKE_WINTER, "Slow_Nuke_Winter"},
      {EFT_SLOW_GLOBAL_WARM, "Slow_Global_Warm"},
      {EFT_SPACE_PART, "Space_Part"},
      {EFT_UPGRADE_ONE_LEAP, "Upgrade_One_Leap"},
      {EFT_UPGRADE_ALL_STEP, "Upgrade_All_Step"},
      {EFT_UPKEEP_FREE, "Upkeep_Free"},
  };
  // Stops the build when a type is added or removed: 84 values run from 0 to 83. The loop below
  // would follow a changed EFT_LAST without complaint.
  static_assert(EFT_LAST == 84 && EFT_UPKEEP_FREE == 83);
  for (const auto &c : cases) {
    EXPECT_STREQ(effect_type_name(c.type), c.name);
    EXPECT_EQ(effect_type_from_str(c.name), c.type);
  }
  /* Every name maps back to its own value (no duplicates, no gaps). */
  for (int i = 0; i < EFT_LAST; i++) {
    // ASSERT, not EXPECT, because the next line hands this pointer to the lookup.
    ASSERT_NE(effect_type_names[i], nullptr);
    // If entries 5 and 9 had the same text, the lookup could return only one of the two numbers,
    // and the other index would fail here.
    EXPECT_EQ(effect_type_from_str(effect_type_names[i]), i) << i;
  }
  // Case is ignored but the underscore counts, so the spelling with a blank below matches nothing.
  EXPECT_EQ(effect_type_from_str("space_PART"), EFT_SPACE_PART);
  EXPECT_EQ(effect_type_from_str("Space Part"), EFT_LAST);
  EXPECT_EQ(effect_type_name(EFT_LAST), nullptr);
}

TEST(RuleNames, RangesIgnoreCase)
{
  EXPECT_EQ(impr_range_from_str("island"), IR_ISLAND);
  EXPECT_EQ(impr_range_from_str("WORLD"), IR_WORLD);
  // The two range enums have separate name lists: "Local" is an effect range only, and "None" an
  // improvement range only.
  EXPECT_EQ(impr_range_from_str("Local"), IR_LAST);
  EXPECT_STREQ(impr_range_name(IR_NONE), "None");
  EXPECT_EQ(impr_range_name(IR_LAST), nullptr);
  EXPECT_EQ(effect_range_from_str("local"), EFR_LOCAL);
  EXPECT_EQ(effect_range_from_str("None"), EFR_LAST);
  EXPECT_STREQ(effect_range_name(EFR_PLAYER), "Player");
  EXPECT_EQ(effect_range_name(EFR_LAST), nullptr);
}

TEST(RuleNames, UnitFlagsRolesClassesAndMoveTypes)
{
  // Flags (0 to 35) and roles (64 to 81) share one number space without overlap, so a plain int
  // can carry either.
  static_assert(F_LAST == 36 && L_FIRST == 64 && L_LAST == 82);
  struct {
    int value;
    const char *name;
  } flags[] = {
      {F_TRADE_ROUTE, "TradeRoute"},
      {F_IGZOC, "IgZOC"},
      {F_AEGIS, "AEGIS"},
      {F_PARTIAL_INVIS, "Partial_Invis"},
      {F_MISSILE_CARRIER, "Missile_Carrier"},
      {F_NO_LAND_ATTACK, "No_Land_Attack"},
      {F_ADD_TO_CITY, "AddToCity"},
      {F_NOHOME, "NoHome"},
  };
  for (const auto &f : flags) {
    EXPECT_STREQ(unit_flag_names[f.value], f.name);
    EXPECT_EQ(unit_flag_from_str(f.name), f.value);
  }
  // Proves that the names are distinct. Only the literal strings above tie a flag to a spelling.
  for (int i = 0; i < F_LAST; i++) {
    EXPECT_EQ(unit_flag_from_str(unit_flag_names[i]), i);
  }
  EXPECT_EQ(unit_flag_from_str("igzoc"), F_IGZOC);
  EXPECT_EQ(unit_flag_from_str("Flying"), F_LAST);

  EXPECT_EQ(unit_role_from_str("FirstBuild"), L_FIRSTBUILD);
  EXPECT_EQ(unit_role_from_str("barbarianseatech"), L_BARBARIAN_SEA_TECH);
  EXPECT_EQ(unit_role_from_str("BarbarianBuildTech"), L_BARBARIAN_BUILD_TECH);
  EXPECT_EQ(unit_role_from_str("Settlers"), L_LAST);
  // role_names starts at L_FIRST, so role 64 reads entry 0 and role 81 reads entry 17.
  for (int r = L_FIRST; r < L_LAST; r++) {
    EXPECT_EQ(unit_role_from_str(role_names[r - L_FIRST]), r);
  }

  EXPECT_EQ(unit_class_from_str("helicopter"), UCL_HELICOPTER);
  EXPECT_EQ(unit_class_from_str("Heli"), UCL_LAST);
  EXPECT_STREQ(unit_class_name(UCL_SEA), "Sea");
  // Past the end this gives an empty string, where the effect and range names give null.
  EXPECT_STREQ(unit_class_name(UCL_LAST), "");

  EXPECT_EQ(unit_move_type_from_str("land"), LAND_MOVING);
  EXPECT_EQ(unit_move_type_from_str("Air"), AIR_MOVING);
  // A unit class name is no move type, and here the result for no match is 0.
  EXPECT_EQ(unit_move_type_from_str("Helicopter"), 0);
}

TEST(RuleNames, SpecialsAndTerrainFlags)
{
  static const char *const names[] = {
      "Special1",  "Road",    "Irrigation", "Railroad", "Mine",
      "Pollution", "Hut",     "Fortress",   "Special2", "River",
      "Farmland",  "Airbase", "Fallout"};
  for (int i = 0; i < S_NUM_SPECIALS; i++) {
    // The names stand in bit order: index 1, "Road", is the value 2 and index 12, "Fallout", is
    // 4096.
    EXPECT_EQ(get_special_by_name(names[i]), 1 << i);
    EXPECT_STREQ(get_special_name(static_cast<tile_special_type>(1 << i)),
                 names[i]);
  }
  /* Case-sensitive, and an empty set has no name. */
  EXPECT_EQ(get_special_by_name("road"), S_NO_SPECIAL);
  EXPECT_EQ(get_special_name(S_NO_SPECIAL), nullptr);
  // With several bits set, one name comes back: Road (bit 1) ahead of Mine (bit 4).
  EXPECT_STREQ(get_special_name(S_MINE | S_ROAD), "Road");

  EXPECT_EQ(terrain_flag_from_str("nobarbs"), TER_NO_BARBS);
  EXPECT_EQ(terrain_flag_from_str("NoBarb"), TER_LAST);
}

TEST(RuleNames, TechAndGovernmentFlags)
{
  EXPECT_EQ(tech_flag_from_str("population_pollution_inc"),
            TF_POPULATION_POLLUTION_INC);
  EXPECT_EQ(tech_flag_from_str("Build_Airborne"), TF_BUILD_AIRBORNE);
  EXPECT_EQ(tech_flag_from_str("Airborne"), TF_LAST);

  EXPECT_EQ(government_flag_from_str("build_veteran_diplomats"),
            G_BUILD_VETERAN_DIPLOMAT);
  EXPECT_EQ(government_flag_from_str("Reduced_Research"), G_REDUCED_RESEARCH);
  // Flags and hints fail with different end values, G_LAST_FLAG and G_LAST_HINT.
  EXPECT_EQ(government_flag_from_str("Is_Nice"), G_LAST_FLAG);
  EXPECT_EQ(government_hint_from_str("favors_growth"), G_FAVORS_GROWTH);
  EXPECT_EQ(government_hint_from_str("Has_Senate"), G_LAST_HINT);
}
