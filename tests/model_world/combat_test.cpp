/* Combat odds, strengths, firepower and the choice of defender. */
#include <gtest/gtest.h>

#include "city.h"
#include "combat.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

struct win_row {
  int as, ahp, afp, ds, dhp, dfp;
  double expected;
};

TEST(WinChance, TableOfCases)
{
  const win_row rows[] = {
      {20, 10, 1, 10, 10, 1, 0.9352338272},
      {10, 10, 1, 10, 10, 1, 0.5},
      {0, 10, 1, 0, 10, 1, 0.5}, /* no strength on either side */
      {10, 20, 2, 10, 10, 1, 0.9992280602},
      {30, 10, 1, 10, 20, 2, 0.2466484411},
      {10, 0, 1, 10, 10, 1, 0.0}, /* a dead attacker never wins */
      {10, 10, 1, 10, 0, 1, 1.0}, /* nor does a dead defender */
      {0, 10, 1, 10, 10, 1, 0.0},
      {10, 10, 1, 0, 10, 1, 1.0},
      {10, 10, 0, 10, 10, 0, 0.5}, /* firepower 0 counts as 1 */
  };
  for (const win_row &r : rows) {
    EXPECT_NEAR(r.expected, win_chance(r.as, r.ahp, r.afp, r.ds, r.dhp, r.dfp),
                1e-9)
        << r.as << "," << r.ahp << "," << r.afp << " vs " << r.ds << ","
        << r.dhp << "," << r.dfp;
  }
  EXPECT_NEAR(0.93523, win_chance(20, 10, 1, 10, 10, 1), 5e-6);
}

using CombatTest = ZyrSidesTest;

TEST_F(CombatTest, AttackPowerOfTiredAndVeteranUnits)
{
  /* Zealots attack with 4. */
  EXPECT_EQ(40, base_get_attack_power(FX_UNIT_ZEALOT, false, 3));
  EXPECT_EQ(60, base_get_attack_power(FX_UNIT_ZEALOT, true, 3));
  EXPECT_EQ(20, base_get_attack_power(FX_UNIT_ZEALOT, true, 1));
  EXPECT_EQ(40, base_get_attack_power(FX_UNIT_ZEALOT, true, 2));
  EXPECT_EQ(0, base_get_attack_power(FX_UNIT_ZEALOT, true, 0));
  unit_types[FX_UNIT_ZEALOT].flags |= uint64_t{1} << F_IGTIRED;
  EXPECT_EQ(60, base_get_attack_power(FX_UNIT_ZEALOT, true, 1));
}

TEST_F(CombatTest, DefencePowerByTerrainAndRiver)
{
  map_set_terrain(3, 3, T_HILLS);
  struct unit *spear = fixture_add_unit(me(), FX_UNIT_SPEARMEN, 3, 3);

  EXPECT_EQ(20, base_get_defense_power(spear));
  EXPECT_EQ(40, get_defense_power(spear)); /* hills: 20 tenths */
  map_set_special(3, 3, S_RIVER);
  EXPECT_EQ(60, get_defense_power(spear)); /* river: +50 % of the factor */
  spear->veteran = true;
  EXPECT_EQ(30, base_get_defense_power(spear));
  EXPECT_EQ(90, get_defense_power(spear));

  /* Virtual defence on the same scale; 0 for a land type on ocean. */
  EXPECT_EQ(90, get_virtual_defense_power(U_LAST, FX_UNIT_SPEARMEN, 3, 3,
                                          false, true));
  map_set_terrain(5, 5, T_OCEAN);
  EXPECT_EQ(0, get_virtual_defense_power(U_LAST, FX_UNIT_SPEARMEN, 5, 5, false,
                                         false));
}

TEST_F(CombatTest, DefenceMultipliersInOrder)
{
  unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_HORSE;
  unit_types[FX_UNIT_GUNMEN].flags |= uint64_t{1} << F_AEGIS;
  struct city *walled = fixture_add_city(enemy(), 2, 2, "Walled");
  fixture_give_building(walled, B_CITY);
  fixture_add_city(enemy(), 7, 2, "Open");
  map_set_special(5, 6, S_FORTRESS);

  struct row {
    int att, def, x, y;
    bool fortified;
    int expected;
  } rows[] = {
      /* Pikemen against horse, walls, then fortified in a city. */
      {FX_UNIT_WARRIORS, FX_UNIT_SPEARMEN, 2, 2, true, 100 * 2 * 3 * 3 / 2},
      /* Without the horse flag: walls and the city bonus only. */
      {FX_UNIT_ZEALOT, FX_UNIT_SPEARMEN, 2, 2, false, 100 * 3 * 3 / 2},
      /* Open city: the city bonus only, fortified or not. */
      {FX_UNIT_ZEALOT, FX_UNIT_SPEARMEN, 7, 2, true, 150},
      /* Fortress outside a city: +100 %, then only when fortified. */
      {FX_UNIT_ZEALOT, FX_UNIT_SPEARMEN, 5, 6, false, 200},
      {FX_UNIT_ZEALOT, FX_UNIT_SPEARMEN, 5, 6, true, 300},
      /* Open ground. */
      {FX_UNIT_ZEALOT, FX_UNIT_SPEARMEN, 0, 6, false, 100},
      /* AEGIS against air, fighter against helicopter. */
      {FX_UNIT_FIGHTER, FX_UNIT_GUNMEN, 0, 6, false, 500},
      {FX_UNIT_FIGHTER, FX_UNIT_GYRO, 0, 6, false, 50},
      /* Air attackers ignore walls. */
      {FX_UNIT_FIGHTER, FX_UNIT_SPEARMEN, 2, 2, false, 150},
      /* No attacker type: only fortress and city bonuses. */
      {U_LAST, FX_UNIT_SPEARMEN, 2, 2, false, 150},
  };
  for (const row &r : rows) {
    EXPECT_EQ(r.expected,
              defence_multiplication(r.att, r.def, r.x, r.y, 100, r.fortified))
        << r.att << " vs " << r.def << " at " << r.x << "," << r.y;
  }

  fixture_give_building(walled, B_SAM);
  EXPECT_EQ(100 * 2 * 3 / 2,
            defence_multiplication(FX_UNIT_FIGHTER, FX_UNIT_SPEARMEN, 2, 2,
                                   100, false));
  fixture_give_building(walled, B_SDI);
  EXPECT_EQ(100 * 2 * 2 * 3 / 2,
            defence_multiplication(FX_UNIT_NUKE, FX_UNIT_SPEARMEN, 2, 2, 100,
                                   false));
  /* Ships are stopped by coastal defences, and by walls only with the
   * walls' variant 1. */
  fixture_give_building(walled, B_COASTAL);
  EXPECT_EQ(100 * 2 * 3 / 2,
            defence_multiplication(FX_UNIT_GALLEY, FX_UNIT_SPEARMEN, 2, 2, 100,
                                   false));
  improvement_types[B_CITY].variant = 1;
  EXPECT_EQ(100 * 2 * 3 * 3 / 2,
            defence_multiplication(FX_UNIT_GALLEY, FX_UNIT_SPEARMEN, 2, 2, 100,
                                   false));
}

TEST_F(CombatTest, ModifiedFirepower)
{
  unit_types[FX_UNIT_GALLEY].firepower = 2;
  unit_types[FX_UNIT_SPEARMEN].firepower = 3;
  map_set_terrain(4, 0, T_OCEAN);
  struct unit *ship = fixture_add_unit(me(), FX_UNIT_GALLEY, 4, 0);
  struct unit *spear = fixture_add_unit(enemy(), FX_UNIT_SPEARMEN, 4, 1);
  int afp, dfp;

  /* Shore bombardment: both fight with firepower 1. */
  get_modified_firepower(ship, spear, &afp, &dfp);
  EXPECT_EQ(1, afp);
  EXPECT_EQ(1, dfp);

  /* A ship in a city: the attacker's firepower doubles, its own is 1. */
  fixture_add_city(enemy(), 7, 0, "Port");
  struct unit *docked = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 7, 0);
  struct unit *attacker = fixture_add_unit(me(), FX_UNIT_SPEARMEN, 6, 0);
  get_modified_firepower(attacker, docked, &afp, &dfp);
  EXPECT_EQ(6, afp);
  EXPECT_EQ(1, dfp);

  /* A helicopter hit by a fighter. */
  unit_types[FX_UNIT_GYRO].firepower = 2;
  struct unit *gyro = fixture_add_unit(enemy(), FX_UNIT_GYRO, 1, 5);
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 0, 5);
  get_modified_firepower(fighter, gyro, &afp, &dfp);
  EXPECT_EQ(1, afp);
  EXPECT_EQ(1, dfp);

  /* The rating uses the modified firepowers. */
  EXPECT_EQ(get_total_defense_power(attacker, docked) * ((10 + 6 - 1) / 6) * 1,
            get_defense_rating(attacker, docked));
}

TEST_F(CombatTest, DefenderChoiceCheaperThenRating)
{
  /* Against a nuke every defender is certain to lose: equal odds. */
  struct unit *nuke = fixture_add_unit(me(), FX_UNIT_NUKE, 5, 3);
  struct unit *settlers = fixture_add_unit(enemy(), FX_UNIT_SETTLERS, 5, 4);
  struct unit *warriors = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  (void)settlers;
  EXPECT_EQ(warriors, get_defender(nuke, 5, 4));

  /* Equal cost: the higher defence rating (a veteran), only when strictly
   * better. */
  struct unit *w1 = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 4);
  struct unit *w2 =
      fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 4, nullptr, true);
  struct unit *w3 =
      fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 4, nullptr, true);
  (void)w1;
  (void)w3;
  EXPECT_EQ(w2, get_defender(nuke, 6, 4));

  /* Against a normal attacker the better odds win over the price. */
  struct unit *zealot = fixture_add_unit(me(), FX_UNIT_ZEALOT, 5, 5);
  struct unit *gunmen = fixture_add_unit(enemy(), FX_UNIT_GUNMEN, 6, 5);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 5);
  EXPECT_EQ(gunmen, get_defender(zealot, 6, 5));
}

TEST_F(CombatTest, DefenderNoneWhenNobodyCanDefend)
{
  map_set_terrain(2, 6, T_OCEAN);
  struct unit *zealot = fixture_add_unit(me(), FX_UNIT_ZEALOT, 1, 6);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 2, 6); /* carried at sea */
  EXPECT_EQ(nullptr, get_defender(zealot, 2, 6));
  EXPECT_EQ(nullptr, get_defender(zealot, 3, 6)); /* empty tile */

  struct unit *galley = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 2, 6);
  EXPECT_EQ(galley, get_defender(zealot, 2, 6));
}

TEST_F(CombatTest, AttackerNoneWithAlliedUnitInStack)
{
  struct unit *defender = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct unit *weak = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  struct unit *strong = fixture_add_unit(enemy(), FX_UNIT_ZEALOT, 5, 4);

  (void)weak;
  EXPECT_EQ(strong, get_attacker(defender, 5, 4));
  fixture_add_unit(friend_(), FX_UNIT_SETTLERS, 5, 4);
  EXPECT_EQ(nullptr, get_attacker(defender, 5, 4));
}

TEST_F(CombatTest, WhoMayAttackATile)
{
  /* An empty enemy city may be attacked, an empty tile not. */
  fixture_add_city(enemy(), 2, 2, "Empty");
  EXPECT_TRUE(can_player_attack_tile(me(), 2, 2));
  EXPECT_FALSE(can_player_attack_tile(me(), 4, 4));

  /* A city of a player at peace, or a stack with a non-enemy, may not. */
  fixture_set_diplstate(me(), enemy(), DS_PEACE);
  EXPECT_FALSE(can_player_attack_tile(me(), 2, 2));
  fixture_set_diplstate(me(), enemy(), DS_WAR);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 6);
  EXPECT_TRUE(can_player_attack_tile(me(), 6, 6));
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 6, 6);
  EXPECT_FALSE(can_player_attack_tile(me(), 6, 6));
}

TEST_F(CombatTest, WhichUnitMayAttackWhichUnit)
{
  map_set_terrain(0, 0, T_OCEAN);
  map_set_terrain(1, 0, T_OCEAN);
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 0, 1);
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 0, 1);
  struct unit *zealot = fixture_add_unit(me(), FX_UNIT_ZEALOT, 0, 1);
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 0, 1);
  struct unit *at_sea = fixture_add_unit(me(), FX_UNIT_WARRIORS, 0, 0);
  struct unit *marine = fixture_add_unit(me(), FX_UNIT_MARINE, 0, 0);
  struct unit *ground = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 1, 1);
  struct unit *boat = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 1, 0);
  struct unit *plane = fixture_add_unit(enemy(), FX_UNIT_FIGHTER, 1, 2);

  EXPECT_TRUE(can_unit_attack_unit_at_tile(warriors, ground, 1, 1));
  EXPECT_FALSE(can_unit_attack_unit_at_tile(settlers, ground, 1, 1));
  EXPECT_FALSE(can_unit_attack_unit_at_tile(warriors, boat, 1, 0));
  EXPECT_FALSE(can_unit_attack_unit_at_tile(zealot, plane, 1, 2));
  EXPECT_TRUE(can_unit_attack_unit_at_tile(fighter, plane, 1, 2));
  map_set_special(1, 2, S_AIRBASE);
  EXPECT_TRUE(can_unit_attack_unit_at_tile(zealot, plane, 1, 2));
  EXPECT_FALSE(can_unit_attack_unit_at_tile(at_sea, ground, 1, 1));
  EXPECT_TRUE(can_unit_attack_unit_at_tile(marine, ground, 1, 1));
  unit_types[FX_UNIT_ZEALOT].flags |= uint64_t{1} << F_NO_LAND_ATTACK;
  EXPECT_FALSE(can_unit_attack_unit_at_tile(zealot, ground, 1, 1));

  EXPECT_TRUE(can_unit_attack_tile(warriors, 1, 1));
  EXPECT_TRUE(can_unit_attack_all_at_tile(warriors, 5, 5));
  EXPECT_TRUE(is_stack_vulnerable(1, 1));
  EXPECT_FALSE(is_stack_vulnerable(1, 2)); /* airbase */
}

TEST_F(CombatTest, UnitWinChanceUsesTotalPowers)
{
  struct unit *zealot = fixture_add_unit(me(), FX_UNIT_ZEALOT, 4, 4);
  struct unit *warriors = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);

  /* 40 against 10 on grassland, 10 hp and firepower 1 each. */
  EXPECT_DOUBLE_EQ(win_chance(40, 10, 1, 10, 10, 1),
                   unit_win_chance(zealot, warriors));
  warriors->activity = ACTIVITY_FORTIFIED;
  EXPECT_DOUBLE_EQ(win_chance(40, 10, 1, 15, 10, 1),
                   unit_win_chance(zealot, warriors));
}

TEST_F(CombatTest, SdiDefenceCloseFindsNonAlliedCity)
{
  struct city *pcity = fixture_add_city(enemy(), 6, 3, "Shield");

  EXPECT_EQ(nullptr, sdi_defense_close(me(), 5, 3));
  fixture_give_building(pcity, B_SDI);
  EXPECT_EQ(pcity, sdi_defense_close(me(), 4, 3));
  EXPECT_EQ(nullptr, sdi_defense_close(me(), 3, 3));
  EXPECT_EQ(nullptr, sdi_defense_close(enemy(), 5, 3));
}

} // namespace
