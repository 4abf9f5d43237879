/* Bodyguards, ferries and caravans of the computer players: which charge
 * a defender picks, the escort link on both sides, boats that look for
 * cargo and carry their passenger in charge, and caravans for wonders. */
#include "advdomestic.h"
#include "advmilitary.h"
#include "ai_fixture.h"
#include "aidata.h"
#include "aiguard.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "gotohand.h"
#include "improvement.h"
#include "log_capture.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* A computer player who knows the map.  With sea(), columns 4-5 and 8-9
 * are ocean: land 0-3 is continent 1, land 6-7 continent 2. */
class AiGuardTest : public AiWorldTest {
protected:
  void SetUp() override
  {
    AiWorldTest::SetUp();
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
      pplayer->ai.control = true;
      pplayer->ai.fuzzy = 0; /* plain decisions, no draws */
      pplayer->ai.handicap = H_NONE;
    } players_iterate_end;
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known = ~0u;
      map_set_continent(x, y, 1);
    } whole_map_iterate_end;
    map.num_continents = 1;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    AiWorldTest::TearDown();
  }

  static void sea()
  {
    whole_map_iterate(x, y) {
      const bool ocean = x == 4 || x == 5 || x == 8 || x == 9;

      map_set_terrain(x, y, ocean ? T_OCEAN : T_GRASSLAND);
      map_set_continent(x, y, ocean ? 0 : x < 4 ? 1 : 2);
    } whole_map_iterate_end;
    map.num_continents = 2;
    initialize_move_costs();
  }

  static struct unit *add(int type, int x, int y, struct city *home = nullptr)
  {
    struct unit *punit = fixture_add_unit(me(), type, x, y, home);

    /* Its sight, as the server gives it: moves take it along. */
    unfog_area(me(), x, y, unit_type(punit)->vision_range);
    punit->moves_left = unit_move_rate(punit);
    return punit;
  }

  /* A city as the city rules keep it: every citizen placed. */
  static struct city *add_city(int x, int y, const char *name)
  {
    struct city *pcity = fixture_add_city(me(), x, y, name);

    pcity->ppl_elvis = pcity->size;
    initialize_move_costs(); /* ships may enter it */
    return pcity;
  }

  static int passengers() { return ai_data_get(me())->stats.passengers; }
};

/* ---- choosing a charge -------------------------------------------------- */

TEST_F(AiGuardTest,
       DefenderPicksTheWeakerUnitThatAskedAndLosesWantWithDistance)
{
  struct unit *guard = add(FX_UNIT_SPEARMEN, 1, 2);
  struct unit *settler = add(FX_UNIT_SETTLERS, 6, 2);
  struct unit *aunit = nullptr;
  struct city *acity = nullptr;

  settler->ai.bodyguard = -1;
  generate_warmap(nullptr, guard);

  const long long def = unit_def_rating_basic_sq(guard);
  const long long val = def - unit_def_rating_basic_sq(settler);
  /* Five turns away: halved twice. */
  const int turns = unit_move_turns(guard, 6, 2);

  ASSERT_EQ(turns, 5);
  EXPECT_EQ(look_for_charge(me(), guard, &aunit, &acity),
            static_cast<int>((val >> 2) * 100 / def));
  EXPECT_EQ(aunit, settler);
  EXPECT_EQ(acity, nullptr);

  /* One that does not ask is not a charge. */
  settler->ai.bodyguard = 0;
  EXPECT_EQ(look_for_charge(me(), guard, &aunit, &acity), 0);
  EXPECT_EQ(aunit, nullptr);
}

TEST_F(AiGuardTest, UnitsNotWorthGuarding)
{
  struct unit *guard = add(FX_UNIT_SPEARMEN, 1, 2);
  struct unit *aunit = nullptr;
  struct city *acity = nullptr;

  /* A warrior attacks no better; a zealot defends as well; a gyro flies
   * otherwise; the explorer is faster when the guard is slowed. */
  add(FX_UNIT_WARRIORS, 2, 2)->ai.bodyguard = -1;
  add(FX_UNIT_ZEALOT, 2, 3)->ai.bodyguard = -1;
  add(FX_UNIT_GYRO, 2, 4)->ai.bodyguard = -1;
  struct unit *explorer = add(FX_UNIT_EXPLORER, 3, 3);

  explorer->ai.bodyguard = -1;
  unit_type(explorer)->move_rate = 2 * SINGLE_MOVE;
  generate_warmap(nullptr, guard);

  EXPECT_EQ(look_for_charge(me(), guard, &aunit, &acity), 0);
  EXPECT_EQ(aunit, nullptr);

  /* Without a basic defence a unit never becomes a bodyguard. */
  unit_type(explorer)->move_rate = SINGLE_MOVE;
  ASSERT_GT(look_for_charge(me(), guard, &aunit, &acity), 0);
  unit_type(guard)->defense_strength = 0;
  EXPECT_EQ(look_for_charge(me(), guard, &aunit, &acity), 0);
  EXPECT_EQ(aunit, nullptr);
}

TEST_F(AiGuardTest, CityInDangerIsNamedBesideTheUnit)
{
  struct city *pcity = add_city(3, 2, "Threatened");
  struct unit *guard = add(FX_UNIT_SPEARMEN, 1, 2);
  struct unit *settler = add(FX_UNIT_SETTLERS, 2, 2);
  struct unit *aunit = nullptr;
  struct city *acity = nullptr;

  settler->ai.bodyguard = -1;
  generate_warmap(nullptr, guard);
  const long long def = unit_def_rating_basic_sq(guard);

  pcity->ai.urgency = 1;
  pcity->ai.danger = static_cast<int>(def) * 8;
  const long long city_val =
      (pcity->ai.danger
       - static_cast<long long>(assess_defense_quadratic(pcity)))
      >> unit_move_turns(guard, 3, 2);

  ASSERT_GT(city_val, def);
  EXPECT_EQ(look_for_charge(me(), guard, &aunit, &acity),
            static_cast<int>(city_val * 100 / def));
  EXPECT_EQ(acity, pcity);
  EXPECT_EQ(aunit, settler)
      << "the unit stays named; the job finder prefers the city";

  /* No urgency: the city is not a charge. */
  pcity->ai.urgency = 0;
  (void)look_for_charge(me(), guard, &aunit, &acity);
  EXPECT_EQ(acity, nullptr);
}

/* ---- the escort --------------------------------------------------------- */

TEST_F(AiGuardTest, EscortLinksOnArrivalFollowsAndIsReleased)
{
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 2);
  struct unit *guard = add(FX_UNIT_SPEARMEN, 2, 2);

  settler->ai.bodyguard = -1;
  ai_unit_new_role(guard, AIUNIT_ESCORT, settler->x, settler->y);
  guard->ai.charge = settler->id;

  /* On its way the charge does not know it yet. */
  ai_military_bodyguard(me(), guard);
  ASSERT_TRUE(same_pos(guard->x, guard->y, 3, 2));
  EXPECT_EQ(settler->ai.bodyguard, guard->id) << "linked on arrival";
  EXPECT_EQ(guard->ai.ai_role, AIUNIT_ESCORT);

  /* The job finder keeps the escort. */
  guard->moves_left = unit_move_rate(guard);
  ai_military_findjob(me(), guard);
  EXPECT_EQ(guard->ai.ai_role, AIUNIT_ESCORT);
  EXPECT_EQ(guard->ai.charge, settler->id);

  /* The charge's step pulls the bodyguard along. */
  ASSERT_TRUE(ai_unit_move(settler, 2, 3));
  EXPECT_TRUE(same_pos(guard->x, guard->y, 2, 3));

  /* The charge without a task releases it. */
  ai_unit_new_role(settler, AIUNIT_NONE, -1, -1);
  EXPECT_EQ(guard->ai.ai_role, AIUNIT_NONE);
  EXPECT_EQ(guard->ai.charge, 0);
  EXPECT_EQ(settler->ai.bodyguard, 0);
}

TEST_F(AiGuardTest, LostBodyguardAndLostChargeAreNoticed)
{
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 2);
  struct unit *guard = add(FX_UNIT_SPEARMEN, 3, 2);

  settler->ai.bodyguard = -1;
  ai_unit_new_role(guard, AIUNIT_ESCORT, 3, 2);
  guard->ai.charge = settler->id;
  ai_military_bodyguard(me(), guard);
  ASSERT_EQ(settler->ai.bodyguard, guard->id);

  /* The guard's removal releases the link. */
  const int guard_id = guard->id;

  wipe_unit(guard);
  ASSERT_EQ(find_unit_by_id(guard_id), nullptr);
  EXPECT_EQ(settler->ai.bodyguard, 0);

  /* A link to a unit that is no more: the charge asks for a new one at
   * its next turn, even without moves. */
  settler->ai.bodyguard = guard_id;
  settler->moves_left = 0;
  ai_manage_unit(me(), settler);
  EXPECT_EQ(settler->ai.bodyguard, -1);

  /* A bodyguard whose charge is gone gives up its job. */
  struct unit *other = add(FX_UNIT_SPEARMEN, 1, 1);

  ai_unit_new_role(other, AIUNIT_ESCORT, 1, 1);
  other->ai.charge = 99999;
  ai_military_bodyguard(me(), other);
  EXPECT_EQ(other->ai.ai_role, AIUNIT_NONE);
  EXPECT_EQ(other->ai.charge, 0);
}

TEST_F(AiGuardTest, SecondBodyguardDoesNotReplaceTheFirst)
{
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 2);
  struct unit *first = add(FX_UNIT_SPEARMEN, 3, 2);
  struct unit *second = add(FX_UNIT_SPEARMEN, 3, 2);

  settler->ai.bodyguard = -1;
  for (struct unit *guard : {first, second}) {
    ai_unit_new_role(guard, AIUNIT_ESCORT, 3, 2);
    guard->ai.charge = settler->id;
    ai_military_bodyguard(me(), guard);
  }
  EXPECT_EQ(settler->ai.bodyguard, first->id);
}

/* ---- ferries ------------------------------------------------------------ */

TEST_F(AiGuardTest, FerryLooksForCargoOnlyWhenSomeoneWaits)
{
  sea();
  struct unit *boat = add(FX_UNIT_GALLEY, 4, 6);
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 2);

  {
    LogCapture log;

    EXPECT_FALSE(ai_ferry_findcargo(boat));
    EXPECT_FALSE(log.contains("looking for cargo"));
  }

  ai_set_ferry(settler, nullptr);
  ai_set_ferry(settler, nullptr);
  ASSERT_EQ(passengers(), 1) << "a wish counts once";

  EXPECT_TRUE(ai_ferry_findcargo(boat));
  EXPECT_EQ(boat->ai.passenger, settler->id);
  EXPECT_EQ(settler->ai.ferryboat, boat->id);
  EXPECT_EQ(passengers(), 0);
  EXPECT_TRUE(same_pos(boat->goto_dest.x, boat->goto_dest.y, 3, 2));

  /* A count with nobody in reach is logged as false. */
  ai_data_get(me())->stats.passengers = 1;
  LogCapture log;

  EXPECT_FALSE(ai_ferry_findcargo(boat));
  EXPECT_TRUE(log.contains(
      LOG_ERROR, "AI Passengers counting reported false positive 1"));
}

TEST_F(AiGuardTest, SettlerIsAppointedOverAnEscortAndSteersItself)
{
  sea();
  add_city(3, 3, "Harbour");
  struct unit *boat = add(FX_UNIT_GALLEY, 3, 3);
  struct unit *escort = add(FX_UNIT_SPEARMEN, 3, 3);
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 3);

  escort->ai.ai_role = AIUNIT_ESCORT;
  ai_set_ferry(escort, nullptr);
  ai_set_ferry(settler, nullptr);
  ASSERT_EQ(passengers(), 2);

  ai_manage_ferryboat(me(), boat);
  EXPECT_EQ(boat->ai.passenger, settler->id);
  EXPECT_EQ(settler->ai.ferryboat, boat->id);
  EXPECT_EQ(passengers(), 1) << "only the settler's wish is met";
  EXPECT_TRUE(same_pos(boat->x, boat->y, 3, 3));
  EXPECT_EQ(boat->moves_left, unit_move_rate(boat)) << "waits for the settler";

  /* Alone with the escort, the boat appoints it. */
  ai_clear_ferry(settler);
  wipe_unit(settler);
  boat->ai.passenger = 0;
  escort->moves_left = 0; /* handed control, it does nothing */
  ai_manage_ferryboat(me(), boat);
  EXPECT_EQ(boat->ai.passenger, escort->id);
}

TEST_F(AiGuardTest, DamagedBoatInACityWaits)
{
  sea();
  add_city(3, 3, "Harbour");
  struct unit *boat = add(FX_UNIT_GALLEY, 3, 3);
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 3);

  ai_set_ferry(settler, nullptr);
  boat->hp = unit_type(boat)->hp - 1;
  ai_manage_ferryboat(me(), boat);
  EXPECT_EQ(boat->ai.passenger, 0);
  EXPECT_EQ(settler->ai.ferryboat, -1);
}

TEST_F(AiGuardTest, SettlerBoardsCrossesAndLandsThenTheBoatIsFree)
{
  sea();
  struct city *home = add_city(3, 3, "Harbour");
  struct unit *boat = add(FX_UNIT_GALLEY, 3, 3);
  struct unit *settler = add(FX_UNIT_SETTLERS, 3, 3, home);
  const int boat_id = boat->id;

  generate_warmap(home, settler);
  ASSERT_TRUE(ai_gothere(me(), settler, 6, 3));
  EXPECT_TRUE(same_pos(settler->x, settler->y, 6, 3)) << "walked ashore";
  EXPECT_EQ(settler->transported_by, -1);
  EXPECT_TRUE(is_tiles_adjacent(boat->x, boat->y, 6, 3));
  EXPECT_EQ(map_get_terrain(boat->x, boat->y), T_OCEAN);

  /* Its passenger gone ashore, the boat is free again. */
  boat->moves_left = unit_move_rate(boat);
  ai_manage_ferryboat(me(), boat);
  boat = find_unit_by_id(boat_id);
  ASSERT_NE(boat, nullptr);
  EXPECT_EQ(boat->ai.passenger, -1);
}

/* ---- caravans ----------------------------------------------------------- */

class AiCaravanTest : public AiGuardTest {
protected:
  void SetUp() override
  {
    AiGuardTest::SetUp();
    unit_types[FX_UNIT_EXPLORER].flags |= uint64_t{1} << F_HELP_WONDER;
    role_unit_precalcs();
    wonder_city = add_city(1, 2, "Wonders");
    wonder_city->is_building_unit = false;
    wonder_city->currently_building = B_COLLOSSUS;
    wonder_city->shield_surplus = 1;
  }

  struct city *wonder_city = nullptr;
};

TEST_F(AiCaravanTest, WonderCityIsTheFirstOnTheContinentBuildingAWonder)
{
  sea();
  struct city *other = add_city(6, 2, "Overseas");

  other->is_building_unit = false;
  other->currently_building = B_PYRAMIDS;
  EXPECT_EQ(wonder_on_continent(me(), 1), wonder_city);
  EXPECT_EQ(wonder_on_continent(me(), 2), other);
  other->currently_building = B_BARRACKS;
  EXPECT_EQ(wonder_on_continent(me(), 2), nullptr);
  other->is_building_unit = true;
  other->currently_building = FX_UNIT_EXPLORER;
  EXPECT_EQ(wonder_on_continent(me(), 2), nullptr);
}

TEST_F(AiCaravanTest, CaravanGoesToTheWonderAndHelpsThere)
{
  struct unit *caravan = add(FX_UNIT_EXPLORER, 4, 2);
  const int id = caravan->id;

  ai_manage_caravan(me(), caravan);
  ASSERT_LT(real_map_distance(caravan->x, caravan->y, 1, 2), 3)
      << "on its way";

  while (find_unit_by_id(id) && !same_pos(caravan->x, caravan->y, 1, 2)) {
    caravan->moves_left = unit_move_rate(caravan);
    ai_manage_caravan(me(), caravan);
  }
  ASSERT_NE(find_unit_by_id(id), nullptr);
  const int stock = wonder_city->shield_stock;

  ai_manage_caravan(me(), caravan);
  EXPECT_EQ(find_unit_by_id(id), nullptr) << "used up";
  EXPECT_EQ(wonder_city->shield_stock,
            stock + unit_types[FX_UNIT_EXPLORER].build_cost);
  EXPECT_EQ(wonder_city->caravan_shields,
            unit_types[FX_UNIT_EXPLORER].build_cost);
}

TEST_F(AiCaravanTest, NearlyDoneWonderOrABusyCaravanGetsNoHelp)
{
  struct unit *caravan = add(FX_UNIT_EXPLORER, 1, 2);
  const int id = caravan->id;

  /* Two turns of surplus finish it: the caravan looks for trade (none). */
  wonder_city->shield_surplus = 5;
  wonder_city->shield_stock = improvement_value(B_COLLOSSUS) - 10;
  ai_manage_caravan(me(), caravan);
  ASSERT_NE(find_unit_by_id(id), nullptr);
  EXPECT_EQ(wonder_city->shield_stock, improvement_value(B_COLLOSSUS) - 10);

  wonder_city->shield_surplus = 1;
  caravan->ai.ai_role = AIUNIT_ATTACK;
  ai_manage_caravan(me(), caravan);
  EXPECT_NE(find_unit_by_id(id), nullptr)
      << "a caravan with a task is left alone";
}

TEST_F(AiCaravanTest, AnotherCityBuildsCaravansForTheWonder)
{
  struct city *helper = add_city(3, 5, "Helper");

  helper->ai.building_want[B_COLLOSSUS] = 150;
  helper->ai.distance_to_wonder_city = 3;
  /* A poorer site than the wonder city's: it builds no wonder itself. */
  wonder_city->ai.downtown = 10;
  helper->ai.downtown = 1;

  struct ai_choice choice;

  domestic_advisor_choose_build(me(), helper, &choice);
  EXPECT_EQ(choice.type, CT_NONMIL);
  EXPECT_EQ(choice.choice, FX_UNIT_EXPLORER);
  EXPECT_EQ(choice.want, 150 - 3 * 8 / unit_types[FX_UNIT_EXPLORER].move_rate);
}

} // namespace
