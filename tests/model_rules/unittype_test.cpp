/* Unit types: names, upkeep, role lists, build and upgrade rules. */
#include <gtest/gtest.h>

#include <string>

#include "government.h"
#include "improvement.h"
#include "mem.h"
#include "rules_fixture.h"
#include "unit.h"
#include "unittype.h"

namespace {

using UnitTypeTest = RulesTest;

// The price starts from m, the new cost less half the old cost rounded down, and is 2 * m + m * m
// / 20 in whole numbers. For 10 to 40, m is 40 - 5 = 35, giving 70 + 61 = 131. When m is zero or
// negative, as for 40 to 10, the upgrade is free.
TEST_F(UnitTypeTest, UpgradePrice)
{
  struct {
    int from_cost, to_cost, price;
  } cases[] = {
      {10, 40, 131},                 /* m = 35: 70 + 1225 / 20 */
      {40, 10, 0},      {30, 15, 0}, /* m = 0 */
      {31, 16, 2},                   /* m = 1: 2 + 0 */
      {20, 20, 25},                  /* m = 10 */
      {0, 1000, 52000},
  };
  for (const auto &c : cases) {
    unit_types[FX_UNIT_WARRIORS].build_cost = c.from_cost;
    unit_types[FX_UNIT_SPEARMEN].build_cost = c.to_cost;
    EXPECT_EQ(
        unit_upgrade_price(get_player(0), FX_UNIT_WARRIORS, FX_UNIT_SPEARMEN),
        c.price)
        << c.from_cost << " -> " << c.to_cost;
  }
}

// The brackets hold attack, defence and moves. A unit with fuel also shows the moves it can make
// on a full tank: 10 moves with fuel 2 give (20). A fuel of zero or less leaves that part out.
TEST_F(UnitTypeTest, DisplayNames)
{
  EXPECT_STREQ(get_unit_name(FX_UNIT_WARRIORS), "Warriors [1/1/1]");
  EXPECT_STREQ(get_unit_name(FX_UNIT_FIGHTER), "Fighter [4/3/10(10)]");
  unit_types[FX_UNIT_FIGHTER].fuel = 2;
  EXPECT_STREQ(get_unit_name(FX_UNIT_FIGHTER), "Fighter [4/3/10(20)]");
  unit_types[FX_UNIT_FIGHTER].fuel = -1;
  EXPECT_STREQ(get_unit_name(FX_UNIT_FIGHTER), "Fighter [4/3/10]");
  /* Moves are whole moves of the thirds stored. */
  unit_types[FX_UNIT_WARRIORS].move_rate = 5;
  EXPECT_STREQ(get_unit_name(FX_UNIT_WARRIORS), "Warriors [1/1/1]");
}

// One function serves flags and roles, as their numbers do not overlap. The names run from the
// highest id down, with "and" before the last.
TEST_F(UnitTypeTest, FlagStringNamesUnitsFromTheLast)
{
  struct {
    int role;
    const char *text;
  } cases[] = {
      {L_DEFEND_OK, "Gunmen, Spearmen and Warriors"},
      {L_HUT, "Explorer and Warriors"},
      {L_BARBARIAN_LEADER, "Chief"},
      {F_NONMIL, "Explorer and Settlers"},
  };
  for (const auto &c : cases) {
    char *text = get_units_with_flag_string(c.role);
    ASSERT_NE(text, nullptr) << c.role;
    EXPECT_STREQ(text, c.text);
    // The text is allocated for the caller, who must free it with qv_free.
    qv_free(text);
  }
  // No matching unit gives null, not an empty string.
  EXPECT_EQ(get_units_with_flag_string(L_ATTACK_FAST), nullptr);
  EXPECT_EQ(get_units_with_flag_string(F_SPY), nullptr);
}

TEST_F(UnitTypeTest, RoleListsHoldExistingTypesInIdOrder)
{
  EXPECT_EQ(num_role_units(L_DEFEND_OK), 3);
  EXPECT_EQ(get_role_unit(L_DEFEND_OK, 0), FX_UNIT_WARRIORS);
  EXPECT_EQ(get_role_unit(L_DEFEND_OK, 1), FX_UNIT_SPEARMEN);
  // Index -1 asks for the last entry, which is the highest id.
  EXPECT_EQ(get_role_unit(L_DEFEND_OK, -1), FX_UNIT_GUNMEN);
  EXPECT_EQ(num_role_units(F_CITIES), 1);
  EXPECT_EQ(num_role_units(L_BARBARIAN_SEA_TECH), 0);

  /* A type that is not in the ruleset is never listed. */
  unit_types[FX_UNIT_GONE].flags |= uint64_t{1} << F_NONMIL;
  // Flag bits use the flag's own number, but role bits count from L_FIRST, so the offset has to be
  // taken off before shifting.
  unit_types[FX_UNIT_GONE].roles |= uint64_t{1} << (L_DEFEND_OK - L_FIRST);
  // The role lists are computed once and kept. Without this call the changed bits would have no
  // effect on them, and the counts below would prove nothing.
  role_unit_precalcs();
  EXPECT_EQ(num_role_units(F_NONMIL), 2);
  EXPECT_EQ(num_role_units(L_DEFEND_OK), 3);
  // unit_has_role reads just the type's bits, so it answers true even for a type that does not
  // exist. Callers need unit_type_exists as well.
  EXPECT_TRUE(unit_has_role(FX_UNIT_GONE, L_DEFEND_OK));
  EXPECT_FALSE(unit_type_exists(FX_UNIT_GONE));
  EXPECT_FALSE(unit_type_exists(FX_UNIT_COUNT));
  EXPECT_FALSE(unit_type_exists(-1));
}

TEST_F(UnitTypeTest, BestRoleUnitPrefersTheHighestBuildableId)
{
  struct player *p = get_player(0);

  // U_LAST means that no unit with the role can be built yet.
  EXPECT_EQ(best_role_unit_for_player(p, L_DEFEND_GOOD), U_LAST);
  EXPECT_EQ(best_role_unit_for_player(p, L_DEFEND_OK), FX_UNIT_WARRIORS);
  learn(p, {FX_TECH_METALWORK});
  // Metalwork opens the Spearmen, whose higher id beats the Warriors in the same role.
  EXPECT_EQ(best_role_unit_for_player(p, L_DEFEND_OK), FX_UNIT_SPEARMEN);
  EXPECT_EQ(best_role_unit_for_player(p, L_DEFEND_GOOD), FX_UNIT_SPEARMEN);
}

TEST_F(UnitTypeTest, ObsoletedTypesAndUpgrades)
{
  struct player *p = get_player(0);

  EXPECT_TRUE(can_player_build_unit(p, FX_UNIT_WARRIORS));
  EXPECT_TRUE(can_player_eventually_build_unit(p, FX_UNIT_WARRIORS));
  // No upgrade is reported as -1, since 0 could be a real unit type.
  EXPECT_EQ(can_upgrade_unittype(p, FX_UNIT_WARRIORS), -1);
  EXPECT_EQ(can_upgrade_unittype(p, FX_UNIT_SPEARMEN), -1); /* not direct */

  learn(p, {FX_TECH_METALWORK});
  // The direct check looks at the requirements alone. The plain one also refuses a type once a
  // unit that replaces it can be built.
  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_WARRIORS));
  EXPECT_FALSE(can_player_build_unit(p, FX_UNIT_WARRIORS));
  EXPECT_FALSE(can_player_eventually_build_unit(p, FX_UNIT_WARRIORS));
  EXPECT_EQ(can_upgrade_unittype(p, FX_UNIT_WARRIORS), FX_UNIT_SPEARMEN);

  learn(p, {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_POWDER});
  // The upgrade follows the whole chain and takes the furthest buildable type, so Warriors go
  // straight to Gunmen.
  EXPECT_EQ(can_upgrade_unittype(p, FX_UNIT_WARRIORS), FX_UNIT_GUNMEN);
  EXPECT_EQ(can_upgrade_unittype(p, FX_UNIT_SPEARMEN), FX_UNIT_GUNMEN);
  EXPECT_TRUE(can_player_build_unit(p, FX_UNIT_GUNMEN));
}

TEST_F(UnitTypeTest, ObsoleteChainThatLoopsEnds)
{
  struct player *p = get_player(0);

  // Makes a circle, Warriors to Spearmen and back. Any walk along the chain must stop by itself,
  // or this test would never finish.
  unit_types[FX_UNIT_SPEARMEN].obsoleted_by = FX_UNIT_WARRIORS;
  learn(p, {FX_TECH_METALWORK});
  /* Each is further along the other's chain. */
  EXPECT_FALSE(can_player_build_unit(p, FX_UNIT_WARRIORS));
  EXPECT_FALSE(can_player_build_unit(p, FX_UNIT_SPEARMEN));
  // Only asks that some upgrade is found. Which type is returned for a circular chain is left
  // open.
  EXPECT_NE(can_upgrade_unittype(p, FX_UNIT_WARRIORS), -1);
}

TEST_F(UnitTypeTest, NuclearUnitsWaitForTheWonderAnywhere)
{
  struct player *p = get_player(0);

  learn(p,
        {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_METALWORK, FX_TECH_COINAGE,
         FX_TECH_KINGSHIP, FX_TECH_POWDER, FX_TECH_ROCKETRY});
  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_FIGHTER));
  // The advances are all there, as the Fighter shows, so it is the wonder that is still lacking.
  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_NUKE));
  /* Built by another player's city. */
  game.global_wonders[B_MANHATTEN] = 999;
  // A non-zero city id in global_wonders is enough, whoever owns the city. The advances are still
  // asked of each player, and player 1 has learned none of these.
  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_NUKE));
  EXPECT_FALSE(can_player_build_unit_direct(get_player(1), FX_UNIT_NUKE));
}

TEST_F(UnitTypeTest, FanaticsUniqueAndBuildingRequirements)
{
  struct player *p = get_player(0);

  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_ZEALOT));
  p->government = FX_GOV_ZEALOTS;
  // The right to build depends on the government in force and ends as soon as that changes.
  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_ZEALOT));
  p->government = G_MAGIC;
  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_ZEALOT));
  // Put back so that the checks below do not run under G_MAGIC.
  p->government = FX_GOV_DESPOTISM;

  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_CHIEF));
  struct unit *chief = create_unit_virtual(p, nullptr, FX_UNIT_CHIEF, false);
  unit_list_insert(&p->units, chief);
  // The limit is one per player: the Chief in this player's unit list blocks a second one, while
  // player 1 can still build theirs.
  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_CHIEF));
  EXPECT_TRUE(can_player_build_unit_direct(get_player(1), FX_UNIT_CHIEF));
  // Taken off the list before it is destroyed, so that the list keeps no pointer to a freed unit.
  unit_list_unlink(&p->units, chief);
  destroy_unit_virtual(chief);

  /* The marine needs the advance of the port. */
  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_MARINE));
  learn(p, {FX_TECH_METALWORK, FX_TECH_COINAGE});
  EXPECT_TRUE(can_player_build_unit_direct(p, FX_UNIT_MARINE));
  unit_types[FX_UNIT_MARINE].impr_requirement = -5; /* bad outside value */
  // An id outside the improvements means that the unit cannot be built. It must not pass as having
  // no requirement, nor be used as an index.
  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_MARINE));

  EXPECT_FALSE(can_player_build_unit_direct(p, FX_UNIT_GONE));
}

TEST_F(UnitTypeTest, UpkeepUnderAGovernment)
{
  const struct unit_type *zealot = get_unit_type(FX_UNIT_ZEALOT);
  const struct unit_type *warriors = get_unit_type(FX_UNIT_WARRIORS);
  struct government *zealots = &governments[FX_GOV_ZEALOTS];
  struct government *kingship = &governments[FX_GOV_KINGSHIP];

  // Three different factors, so that a cost using the wrong one shows up as a wrong number.
  kingship->unit_shield_cost_factor = 2;
  kingship->unit_food_cost_factor = 3;
  kingship->unit_happy_cost_factor = 4;
  // Zealots cost no shields under their own government but pay the normal rate elsewhere: 1 * 2
  // under Kingship. Other units get no such relief.
  EXPECT_EQ(utype_shield_cost(zealot, zealots), 0);
  EXPECT_EQ(utype_shield_cost(warriors, zealots), 1);
  EXPECT_EQ(utype_shield_cost(zealot, kingship), 2);
  EXPECT_EQ(utype_gold_cost(warriors, kingship), 2);
  EXPECT_EQ(utype_food_cost(get_unit_type(FX_UNIT_SETTLERS), kingship), 3);
  EXPECT_EQ(utype_happy_cost(warriors, kingship), 4);
}

TEST_F(UnitTypeTest, KindsAndNames)
{
  EXPECT_TRUE(is_ground_unittype(FX_UNIT_SETTLERS));
  EXPECT_TRUE(is_water_unit(FX_UNIT_GALLEY));
  EXPECT_TRUE(is_heli_unittype(FX_UNIT_GYRO));
  EXPECT_TRUE(is_air_unittype(FX_UNIT_NUKE));
  // Helicopters form a group of their own and do not count as air units.
  EXPECT_FALSE(is_air_unittype(FX_UNIT_GYRO));
  EXPECT_EQ(find_unit_type_by_name("Galley"), FX_UNIT_GALLEY);
  // Unit names must match in case, unlike the flag and role names.
  EXPECT_EQ(find_unit_type_by_name("galley"), U_LAST);
  EXPECT_STREQ(unit_name(FX_UNIT_CHIEF), "Chief");
  EXPECT_EQ(unit_value(FX_UNIT_NUKE), 160);
  EXPECT_EQ(unit_pop_value(FX_UNIT_SETTLERS), 1);
  EXPECT_TRUE(unit_type_flag(FX_UNIT_NUKE, F_MISSILE));
  EXPECT_FALSE(unit_type_flag(FX_UNIT_NUKE, F_FIGHTER));
}

} // namespace
