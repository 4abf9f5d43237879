/* Units: records, move rates, the step test, transport, zones of control,
 * activities, founding and joining cities, diplomats and texts. */
#include <gtest/gtest.h>

#include <string>

#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Shared base of the unit tests. A test places units and cities with the fixture helpers, edits
// unit records and the global rule tables (unit_types, advances, improvement_types, game) in
// place, and asks the unit functions for their answer. Such edits stay in force for the statements
// that follow, so the order of steps within a test matters.
class UnitTest : public ZyrSidesTest {
protected:
  // Adds one flag to a unit type and keeps those already set, so calls add up within a test. The
  // shifted 1 is 64 bits wide because shifting a plain int by 32 or more would be undefined.
  static void flag(int type, enum unit_flag_id f)
  {
    unit_types[type].flags |= uint64_t{1} << f;
  }
};

TEST_F(UnitTest, VirtualUnitDefaults)
{
  struct city *home = fixture_add_city(me(), 3, 3, "Home");
  // The home city supplies both the position (3, 3) and the homecity id. The id of the unit itself
  // stays 0.
  struct unit *punit = create_unit_virtual(me(), home, FX_UNIT_FIGHTER, true);

  EXPECT_EQ(0, punit->id);
  EXPECT_EQ(3, punit->x);
  EXPECT_EQ(3, punit->y);
  EXPECT_EQ(home->id, punit->homecity);
  EXPECT_TRUE(punit->veteran);
  EXPECT_EQ(30, punit->moves_left);
  EXPECT_EQ(10, punit->hp);
  EXPECT_EQ(1, punit->fuel);
  // Here -1 means unset. For the goto target 0 would not do, since column 0 is a real place on the
  // map.
  EXPECT_EQ(-1, punit->bribe_cost);
  EXPECT_EQ(-1, punit->transported_by);
  EXPECT_EQ(-1, punit->goto_dest.x);
  EXPECT_EQ(ACTIVITY_IDLE, punit->activity);
  EXPECT_EQ(S_NO_SPECIAL, punit->activity_target);
  EXPECT_EQ(nullptr, punit->pgr);
  // A virtual unit is released by hand with the counterpart of the call that made it.
  destroy_unit_virtual(punit);

  /* Outside a city; a barbarian's air unit has 5 turns of fuel. */
  enemy()->ai.barbarian_type = LAND_BARBARIAN;
  punit = create_unit_virtual(enemy(), nullptr, FX_UNIT_FIGHTER, false);
  // Without a home city there is no position to copy, so x is -1, while the missing home itself is
  // written as 0.
  EXPECT_EQ(-1, punit->x);
  EXPECT_EQ(0, punit->homecity);
  EXPECT_EQ(5, punit->fuel);
  destroy_unit_virtual(punit);
}

// One case for unit_move_rate(). The rate and type_hp overwrite the entry of the unit type, hp
// goes into the single unit, and rates count thirds of a move, so 3 is one full move.
struct move_rate_row {
  int type;
  int type_move_rate, type_hp, hp;
  int expected;
};

TEST_F(UnitTest, MoveRatesOfDamagedUnits)
{
  // The scaling is rate * hp / type_hp in whole numbers: 9 * 5 / 10 gives 4, and 9 * 1 / 10 gives
  // 0, which the minimum for land units raises to 3. For a ship 9 * 10 / 30 gives 3, raised to 6.
  // A type_hp of 0 must not reach the division.
  const move_rate_row rows[] = {
      /* Land units lose moves with hit points, but keep one move. */
      {FX_UNIT_EXPLORER, 3, 10, 10, 3},
      {FX_UNIT_EXPLORER, 3, 10, 5, 3}, /* 1 third raised to 3 */
      {FX_UNIT_EXPLORER, 9, 10, 5, 4},
      {FX_UNIT_EXPLORER, 9, 10, 1, 3},
      {FX_UNIT_EXPLORER, 0, 10, 10, 0}, /* an immobile type stays so */
      {FX_UNIT_EXPLORER, 9, 0, 5, 9},   /* no type hit points: no scaling */
      /* Ships keep at least two moves, or their full rate below 7. */
      {FX_UNIT_GALLEY, 9, 30, 30, 9},
      {FX_UNIT_GALLEY, 9, 30, 10, 6}, /* 3, then 6 */
      {FX_UNIT_GALLEY, 3, 30, 10, 3},
      {FX_UNIT_GALLEY, 6, 30, 1, 6},
      /* Air units do not slow down. */
      {FX_UNIT_FIGHTER, 30, 10, 1, 30},
      {FX_UNIT_GYRO, 18, 10, 1, 18},
  };
  for (const move_rate_row &r : rows) {
    // The type is rewritten before the unit is created, so creation and the rate calculation both
    // work from the values of this row.
    unit_types[r.type].move_rate = r.type_move_rate;
    unit_types[r.type].hp = r.type_hp;
    struct unit *punit = create_unit_virtual(me(), nullptr, r.type, false);

    // Creation fills in hp itself, so the damage has to be written afterwards.
    punit->hp = r.hp;
    EXPECT_EQ(r.expected, unit_move_rate(punit))
        << unit_name(r.type) << " rate " << r.type_move_rate << " hp " << r.hp
        << "/" << r.type_hp;
    destroy_unit_virtual(punit);
  }
}

TEST_F(UnitTest, ShipMoveBonuses)
{
  struct city *pcity = fixture_add_city(me(), 3, 3, "Harbour");
  struct unit *ship = fixture_add_unit(me(), FX_UNIT_GALLEY, 3, 3);

  EXPECT_EQ(9, unit_move_rate(ship));
  fixture_give_building(pcity, B_LIGHTHOUSE);
  // Bonuses are added in thirds of a move: the base of 9 gains 3 from the lighthouse.
  EXPECT_EQ(12, unit_move_rate(ship));
  fixture_give_building(pcity, B_ORIVETH);
  EXPECT_EQ(18, unit_move_rate(ship)); /* variant 0: two moves */
  improvement_types[B_ORIVETH].variant = 1;
  // The variant is read at the time of the call. Variant 1 gives one move where variant 0 gave
  // two, so 9 + 3 + 3 makes 15, and the advances learned next add 3 more.
  EXPECT_EQ(15, unit_move_rate(ship));
  fixture_learn(me(), {FX_TECH_METALWORK, FX_TECH_COINAGE}); /* Boat_Fast */
  EXPECT_EQ(18, unit_move_rate(ship));
  /* Another player's ships get nothing from these wonders. */
  struct unit *other = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 6, 6);
  EXPECT_EQ(9, unit_move_rate(other));
}

TEST_F(UnitTest, IllegalMoveTypeIsAnsweredSafely)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_EXPLORER, 1, 1);

  unit_types[FX_UNIT_EXPLORER].move_type = static_cast<enum unit_move_type>(7);
  // A move type outside the enumeration is answered with 3, one full move.
  EXPECT_EQ(3, unit_move_rate(punit));
  // The table gets a valid move type back before the fixture is torn down.
  unit_types[FX_UNIT_EXPLORER].move_type = LAND_MOVING;
}

TEST_F(UnitTest, ActivityTexts)
{
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 1, 1);
  const struct {
    int moves;
    const char *text;
  } idle_rows[] = {
      {1, "Moves: 1/3"}, {4, "Moves: 1 1/3"}, {6, "Moves: 2"},
      {0, "Moves: 0"},   {2, "Moves: 2/3"},   {8, "Moves: 2 2/3"},
  };
  for (const auto &r : idle_rows) {
    // Moves are kept in thirds: 4 is one whole move and 1/3. A zero fraction is dropped, and so is
    // a zero whole part, unless both are zero and the text is a plain 0.
    settlers->moves_left = r.moves;
    EXPECT_STREQ(r.text, unit_activity_text(settlers)) << r.moves;
  }

  /* An air unit shows its reach over the fuel it has left first. */
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 1, 1);
  // The number in brackets is the whole moves left over all turns of fuel. With a rate of 30 and
  // one spare turn, 30 + 30 thirds give 20, 30 + 4 give 11 and 30 + 1 give 10, rounded down.
  fighter->fuel = 2;
  fighter->moves_left = 30;
  EXPECT_STREQ("Moves: (20)10", unit_activity_text(fighter));
  fighter->moves_left = 4;
  EXPECT_STREQ("Moves: (11)1 1/3", unit_activity_text(fighter));
  fighter->moves_left = 1;
  EXPECT_STREQ("Moves: (10)1/3", unit_activity_text(fighter));

  set_unit_activity_targeted(settlers, ACTIVITY_PILLAGE, S_ROAD);
  EXPECT_STREQ("Pillage: Road", unit_activity_text(settlers));
  // Setting the activity without a target has to clear the road chosen before, or the text would
  // go on naming it.
  set_unit_activity(settlers, ACTIVITY_PILLAGE);
  EXPECT_STREQ("Pillage", unit_activity_text(settlers));
  set_unit_activity(settlers, ACTIVITY_FORTIFIED);
  EXPECT_STREQ("Fortified", unit_activity_text(settlers));

  /* Values that cannot be activities are shown, not fatal. */
  for (int bad : {13, 18, 99, -1}) {
    // The value is written straight into the field, past set_unit_activity(), so that the text
    // lookup, the validity check and the permission test each have to cope with it.
    settlers->activity = static_cast<enum unit_activity>(bad);
    EXPECT_STREQ("Unknown", unit_activity_text(settlers)) << bad;
    EXPECT_STREQ("Unknown",
                 get_activity_text(static_cast<enum unit_activity>(bad)));
    EXPECT_FALSE(is_valid_unit_activity(bad));
    EXPECT_FALSE(
        can_unit_do_activity(settlers, static_cast<enum unit_activity>(bad)));
  }
  EXPECT_TRUE(is_valid_unit_activity(ACTIVITY_PATROL));
  EXPECT_STREQ("Irrigation", get_activity_text(ACTIVITY_IRRIGATE));
}

TEST_F(UnitTest, SetActivityResetsProgress)
{
  struct unit *punit = fixture_add_unit(me(), FX_UNIT_SETTLERS, 1, 1);

  punit->activity_count = 7;
  punit->connecting = true;
  punit->done_moving = true;
  // Starting a new activity discards the progress and ends connecting. The done_moving mark
  // outlives the change to road building and is cleared by going idle.
  set_unit_activity(punit, ACTIVITY_ROAD);
  EXPECT_EQ(0, punit->activity_count);
  EXPECT_FALSE(punit->connecting);
  EXPECT_TRUE(punit->done_moving);
  set_unit_activity(punit, ACTIVITY_IDLE);
  EXPECT_FALSE(punit->done_moving);
}

/* Marines and the other step rules; the boat is at (4, 1) in the ocean
 * column x = 4, the enemy city at (5, 1). */
class StepTest : public UnitTest {
protected:
  void SetUp() override
  {
    UnitTest::SetUp();
    // The column becomes ocean before the galley is placed in it. The arguments are left, top,
    // width and height, so x = 4 is sea for y from 0 to 7.
    fixture_fill_terrain(4, 0, 1, 8, T_OCEAN);
    boat = fixture_add_unit(me(), FX_UNIT_GALLEY, 4, 1);
    // At (6, 1) the city is two columns from the boat, out of reach of a single step.
    city = fixture_add_city(enemy(), 6, 1, "Target");
  }

  // Adds one of my units on the boat's tile and ties it to the boat by id. Sharing the tile alone
  // does not make a unit a passenger; transported_by does.
  struct unit *carried(int type)
  {
    struct unit *punit = fixture_add_unit(me(), type, 4, 1);

    punit->transported_by = boat->id;
    return punit;
  }

  // Takes the unit's state apart for the rule function, which returns the reason for a refusal and
  // not just yes or no as can_unit_move_to_tile() does. Zones of control apply unless igzoc is
  // passed as true.
  static enum unit_move_result step(const struct unit *punit, int x, int y,
                                    bool igzoc = false)
  {
    return test_unit_move_to_tile(punit->type, unit_owner(punit),
                                  punit->activity, punit->connecting, punit->x,
                                  punit->y, x, y, igzoc);
  }

  struct unit *boat = nullptr;
  struct city *city = nullptr;
};

TEST_F(StepTest, MarinesTakeAnEmptyCityFromABoat)
{
  struct unit *marine = carried(FX_UNIT_MARINE);
  struct unit *warriors = carried(FX_UNIT_WARRIORS);

  /* Move the city next to the boat. */
  map_set_city(6, 1, nullptr);
  // The position is held twice, in the map tile and in the city record, so both have to change
  // together.
  city->x = 5;
  map_set_city(5, 1, city);

  EXPECT_EQ(MR_OK, step(marine, 5, 1));
  // Same boat, same empty city: the unit type alone decides who may take it from the sea.
  EXPECT_EQ(MR_BAD_TYPE_FOR_CITY_TAKE_OVER, step(warriors, 5, 1));

  /* An occupied enemy city is an occupied tile first. */
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 5, 1);
  // The check for foreign units comes before the one for the type, so the warriors now get a
  // different reason than above.
  EXPECT_EQ(MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_UNIT, step(marine, 5, 1));
  EXPECT_EQ(MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_UNIT, step(warriors, 5, 1));
  // Ignoring zones of control, as the last argument asks, does not open an occupied tile.
  EXPECT_FALSE(can_unit_move_to_tile(marine, 5, 1, true));
}

TEST_F(StepTest, RulesInTheirOrder)
{
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3);

  /* Activity first, even before the position. */
  warriors->activity = ACTIVITY_FORTIFIED;
  // Row -1 lies off the map, so two rules are broken at once and the result shows which one is
  // tested first.
  EXPECT_EQ(MR_BAD_ACTIVITY, step(warriors, 3, -1));
  // Connecting lifts the activity rule even though the unit is still fortified. ACTIVITY_GOTO
  // passes without it.
  warriors->connecting = true;
  EXPECT_EQ(MR_OK, step(warriors, 2, 2));
  warriors->connecting = false;
  warriors->activity = ACTIVITY_GOTO;
  EXPECT_EQ(MR_OK, step(warriors, 2, 2));
  warriors->activity = ACTIVITY_IDLE;

  EXPECT_EQ(MR_BAD_MAP_POSITION, step(warriors, 3, -1));
  // A step must reach a neighbouring tile: (3, 5) is two rows away, and the unit's own tile is
  // refused in the same way.
  EXPECT_EQ(MR_BAD_DESTINATION, step(warriors, 3, 5));
  EXPECT_EQ(MR_BAD_DESTINATION, step(warriors, 3, 3));

  /* Into the ocean: only with room on a boat. */
  struct unit *landed = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 1);
  EXPECT_EQ(MR_OK, step(landed, 4, 1));
  // The galley has room for two, so these passengers fill it and the step that was allowed a
  // moment ago fails.
  carried(FX_UNIT_WARRIORS);
  carried(FX_UNIT_WARRIORS);
  EXPECT_EQ(MR_NO_SEA_TRANSPORTER_CAPACITY, step(landed, 4, 1));
  // There is no boat at all on (4, 2), and that gives the same answer as a full one.
  EXPECT_EQ(MR_NO_SEA_TRANSPORTER_CAPACITY, step(landed, 4, 2));

  /* Ships stay at sea unless they enter an allied city. */
  EXPECT_EQ(MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_CITY, step(boat, 5, 1));
  EXPECT_EQ(MR_OK, step(boat, 4, 0));
  // The allied port makes the difference. The land tile at (5, 1), which holds no city, was
  // refused just above with the same result that a foreign city gives.
  fixture_add_city(friend_(), 5, 2, "Port");
  EXPECT_EQ(MR_OK, step(boat, 5, 2));

  /* Units and cities of players at peace cannot be entered. */
  fixture_set_diplstate(me(), enemy(), DS_PEACE);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 7, 5);
  struct unit *next = fixture_add_unit(me(), FX_UNIT_WARRIORS, 6, 5);
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 7, 6);
  EXPECT_EQ(MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_UNIT, step(next, 7, 5));
  struct unit *by_city = fixture_add_unit(me(), FX_UNIT_WARRIORS, 7, 2);
  // The city stands empty, so the rule about foreign units does not answer first and the peace
  // itself is named as the reason.
  EXPECT_EQ(MR_NO_WAR, step(by_city, 6, 1));
}

TEST_F(StepTest, WrappedDestinationIsNormalised)
{
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 0, 5);

  // The map is ten columns wide, so column -1 turns into 9, which borders column 0. Without
  // wrapping first, both steps would look off the map or far away.
  EXPECT_EQ(MR_OK, step(warriors, -1, 5));
  EXPECT_EQ(MR_OK, step(warriors, 9, 6));
}

TEST_F(StepTest, ZonesOfControl)
{
  /* Enemies next to both tiles of a land step. */
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 7, 4);
  // Each enemy covers one end of the step: (8, 3) touches (7, 4) and (8, 6) touches (7, 5), but
  // neither touches both. A step is refused when both its ends are controlled.
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 8, 3);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 8, 6);

  EXPECT_EQ(MR_ZOC, step(warriors, 7, 5));
  // The same step passes once zones are ignored, so the zone was the single obstacle.
  EXPECT_EQ(MR_OK, step(warriors, 7, 5, true));
  EXPECT_FALSE(can_unit_move_to_tile(warriors, 7, 5, false));
  EXPECT_TRUE(can_unit_move_to_tile(warriors, 7, 5, true));
  EXPECT_FALSE(zoc_ok_move(warriors, 7, 5));

  /* Away from the second enemy the step is free. */
  EXPECT_EQ(MR_OK, step(warriors, 6, 4));

  /* An allied unit at the destination opens the step. */
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 7, 5);
  EXPECT_EQ(MR_OK, step(warriors, 7, 5));

  /* So do a city at either end, and types that ignore zones of control. */
  struct unit *explorer = fixture_add_unit(me(), FX_UNIT_EXPLORER, 7, 4);
  // Here one enemy is enough, because (8, 3) borders the start as well as the destination.
  EXPECT_EQ(MR_ZOC, step(explorer, 8, 4));
  fixture_add_city(me(), 8, 4, "Gate");
  EXPECT_EQ(MR_OK, step(explorer, 8, 4));
  // The city at (8, 4) is not an end of the next step, and (8, 5) lies beside the enemy at (8, 6),
  // so the flag alone opens the way.
  flag(FX_UNIT_EXPLORER, F_IGZOC);
  EXPECT_EQ(MR_OK, step(explorer, 8, 5));
  // The galley is a ship and ignores zones although this test gives it no flag.
  EXPECT_TRUE(unit_type_really_ignores_zoc(FX_UNIT_GALLEY));
  EXPECT_FALSE(unit_type_really_ignores_zoc(FX_UNIT_WARRIORS));

  /* Enemies at sea exert no zone of control. */
  fixture_add_unit(enemy(), FX_UNIT_GALLEY, 4, 5);
  // The enemy galley and the enemy warriors added next both stand beside (3, 5). The first is in
  // the ocean column and leaves the tile mine; the second is on land and takes it.
  EXPECT_TRUE(is_my_zoc(me(), 3, 5));
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 2, 5);
  EXPECT_FALSE(is_my_zoc(me(), 3, 5));
}

TEST_F(StepTest, ZoneOfControlOfCitiesSeenByTheClient)
{
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 7, 4);

  /* The enemy city at (6, 1) is far; put one next to both tiles. */
  struct city *pcity = fixture_add_city(enemy(), 8, 5, "Fog");
  EXPECT_EQ(MR_OK, step(warriors, 7, 5));
  // From here on the code answers as the client, which judges a foreign city by its occupied mark.
  // As the server it found the city empty and let the step through.
  is_server = false;
  // No unit was added to the city, so the mark alone creates the zone.
  pcity->client.occupied = true;
  EXPECT_FALSE(is_my_zoc(me(), 7, 4));
  pcity->client.occupied = false;
  EXPECT_TRUE(is_my_zoc(me(), 7, 4)); /* unknown tile, not fogged */
  // is_server is a global switch, so it goes back to true before the test ends.
  is_server = true;
  EXPECT_TRUE(is_my_zoc(me(), 7, 4));
}

TEST_F(UnitTest, CarrierRoomCountsOnlyAircraftThatNeedIt)
{
  // One row of sea, x from 0 to 2 at y = 4, so that the ship stands on water.
  fixture_fill_terrain(0, 4, 3, 1, T_OCEAN);
  flag(FX_UNIT_GALLEY, F_CARRIER);
  // Two places make the sums below easy to follow, as each aircraft counted takes one.
  unit_types[FX_UNIT_GALLEY].transport_capacity = 2;
  fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 4);
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 1, 4);
  struct unit *bomber = fixture_add_unit(me(), FX_UNIT_FIGHTER, 1, 4);

  fighter->fuel = 1;
  bomber->fuel = 2;
  // With the last argument false, an aircraft with more than one turn of fuel is left out: 2 - 1 =
  // 1. With true both planes count and 2 - 2 leaves 0.
  EXPECT_EQ(1, airunit_carrier_capacity(1, 4, me(), false));
  EXPECT_EQ(0, airunit_carrier_capacity(1, 4, me(), true));
  /* Another player's aircraft do not use my carrier. */
  fixture_add_unit(friend_(), FX_UNIT_FIGHTER, 1, 4);
  EXPECT_EQ(1, airunit_carrier_capacity(1, 4, me(), false));

  /* Missiles use missile room first, general room after. */
  struct unit *nuke = fixture_add_unit(me(), FX_UNIT_NUKE, 1, 4);
  // No ship here has room set aside for missiles, so the nuke brings missile room to -1. That
  // shortage is made good from the general room, which is why the room for aircraft falls as well.
  nuke->fuel = 1;
  EXPECT_EQ(0, missile_carrier_capacity(1, 4, me(), false)); /* -1 + 1 */
  EXPECT_EQ(0, airunit_carrier_capacity(1, 4, me(), false)); /* 1 + -1 */
  EXPECT_EQ(-1, missile_carrier_capacity(1, 4, me(), true)); /* -1 + 0 */

  // F_CARRIER makes the ship a transport for aircraft and rules it out as one for ground units,
  // although its capacity is set.
  EXPECT_TRUE(
      is_air_units_transport(unit_list_get(&map_get_tile(1, 4)->units, 0)));
  EXPECT_FALSE(
      is_ground_units_transport(unit_list_get(&map_get_tile(1, 4)->units, 0)));
}

TEST_F(UnitTest, GroundTransportRoomCountsAllies)
{
  map_set_terrain(2, 2, T_OCEAN);
  fixture_add_unit(me(), FX_UNIT_GALLEY, 2, 2);
  EXPECT_EQ(2, ground_unit_transporter_capacity(2, 2, me()));
  // An allied passenger uses up a place like one of my own, without being tied to the boat by
  // transported_by.
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 2, 2);
  EXPECT_EQ(1, ground_unit_transporter_capacity(2, 2, me()));
  EXPECT_EQ(1, ground_unit_transporter_capacity(2, 2, friend_()));
  /* The enemy sees no room at all on my boat. */
  EXPECT_EQ(0, ground_unit_transporter_capacity(2, 2, enemy()));
}

TEST_F(UnitTest, TriremeLossAndHiding)
{
  fixture_fill_terrain(0, 0, 10, 8, T_OCEAN);
  map_set_terrain(1, 1, T_GRASSLAND);
  // Two kinds of place are free of risk, land and sea beside land; the diagonal neighbour (2, 2)
  // counts as beside. Open sea at (5, 5) costs 50 percent.
  EXPECT_EQ(0, trireme_loss_pct(me(), 1, 1)); /* land */
  EXPECT_EQ(0, trireme_loss_pct(me(), 2, 2)); /* next to land */
  EXPECT_EQ(50, trireme_loss_pct(me(), 5, 5));
  struct city *pcity = fixture_add_city(me(), 1, 1, "Light");
  fixture_give_building(pcity, B_LIGHTHOUSE);
  // The wonder removes the risk for its owner alone; the enemy's base chance stays at 50.
  EXPECT_EQ(0, trireme_loss_pct(me(), 5, 5));
  EXPECT_EQ(50, base_trireme_loss_pct(enemy()));

  flag(FX_UNIT_GALLEY, F_PARTIAL_INVIS);
  struct unit *sub = fixture_add_unit(me(), FX_UNIT_GALLEY, 5, 5);
  // Standing on the same tile as the hidden ship does not hide the warriors. They are hidden once
  // transported_by names that ship.
  struct unit *cargo = fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 5);
  EXPECT_TRUE(is_hiding_unit(sub));
  EXPECT_FALSE(is_hiding_unit(cargo));
  cargo->transported_by = sub->id;
  EXPECT_TRUE(is_hiding_unit(cargo));
  EXPECT_FALSE(unit_can_defend_here(cargo));
  EXPECT_TRUE(unit_can_defend_here(sub));
}

TEST_F(UnitTest, AggressionAndThreats)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Home");
  // The four zealots share type and home city, so their different answers come from where they
  // stand.
  struct unit *inside = fixture_add_unit(me(), FX_UNIT_ZEALOT, 2, 2, pcity);
  struct unit *near_fort = fixture_add_unit(me(), FX_UNIT_ZEALOT, 4, 2, pcity);
  struct unit *far_fort = fixture_add_unit(me(), FX_UNIT_ZEALOT, 6, 6, pcity);
  struct unit *field = fixture_add_unit(me(), FX_UNIT_ZEALOT, 6, 5, pcity);
  struct unit *settler = fixture_add_unit(me(), FX_UNIT_SETTLERS, 6, 5, pcity);

  map_set_special(4, 2, S_FORTRESS);
  map_set_special(6, 6, S_FORTRESS);
  EXPECT_FALSE(unit_being_aggressive(inside));
  // The fortress at (4, 2) is two tiles from the city and excuses its unit. The one at (6, 6) is
  // four tiles away and does not.
  EXPECT_FALSE(unit_being_aggressive(near_fort));
  EXPECT_TRUE(unit_being_aggressive(far_fort));
  EXPECT_TRUE(unit_being_aggressive(field));
  // The settlers share a tile with the aggressive unit, so here the type decides and not the
  // place.
  EXPECT_FALSE(unit_being_aggressive(settler));

  EXPECT_TRUE(is_ground_threat(enemy(), field));
  EXPECT_FALSE(is_ground_threat(enemy(), settler));
  EXPECT_FALSE(is_ground_threat(friend_(), field));
  // (8, 7) is two columns and two rows from the unit in the field, within its reach. (9, 1) is too
  // far off, and an ally is not threatened at all.
  EXPECT_TRUE(is_square_threatened(enemy(), 8, 7));
  EXPECT_FALSE(is_square_threatened(enemy(), 9, 1));
  EXPECT_FALSE(is_square_threatened(friend_(), 8, 7));
  EXPECT_TRUE(kills_citizen_after_attack(field)); /* killcitizen 1: land */
  EXPECT_TRUE(can_unit_do_auto(settler));
  // Settlers may go on automatic in the open, while a military unit gets this inside a city and
  // not in the field.
  EXPECT_TRUE(can_unit_do_auto(inside));
  EXPECT_FALSE(can_unit_do_auto(field));
}

TEST_F(UnitTest, RoadsBridgesAndRailroads)
{
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3);

  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_ROAD));
  // A river blocks the road until the owner knows an advance that allows bridges.
  map_set_special(3, 3, S_RIVER);
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_ROAD));
  fixture_learn(me(), {FX_TECH_METALWORK}); /* Bridge */
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_ROAD));

  /* Railroads need the advance and a road, or a connecting settler that
   * could build the road now. */
  advances[FX_TECH_LETTERING].flags |= 1u << TF_RAILROAD;
  // Marking the advance as the railroad one is not enough, because the player has not learned it.
  // After learning it, the missing road is what still stands in the way.
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_RAILROAD));
  fixture_learn(me(), {FX_TECH_LETTERING});
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_RAILROAD));
  // Connecting stands in for the missing road. It is switched off again before a real road is
  // laid, so that each condition is seen by itself.
  settlers->connecting = true;
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_RAILROAD));
  settlers->connecting = false;
  map_set_special(3, 3, S_ROAD);
  // The finished road rules out a second one and at the same time opens the way for the railroad.
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_ROAD));
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_RAILROAD));

  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3);
  EXPECT_FALSE(can_unit_do_activity(warriors, ACTIVITY_ROAD));
}

TEST_F(UnitTest, IrrigationFarmlandAndMines)
{
  /* Grassland irrigates in place; water from the river at (4, 3). */
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3);

  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_IRRIGATE));
  // The river is on the neighbouring tile; water beside the field is enough.
  map_set_special(4, 3, S_RIVER);
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_IRRIGATE));

  /* An irrigated tile needs the farmland advance; farmland is final. */
  map_set_special(3, 3, S_IRRIGATION);
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_IRRIGATE));
  // The flag tells the rules which advance brings farmland. The player must then learn it, here
  // together with the advance given before it in the list.
  advances[FX_TECH_SCRIPT].flags |= 1u << TF_FARMLAND;
  fixture_learn(me(), {FX_TECH_LETTERING, FX_TECH_SCRIPT});
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_IRRIGATE));
  map_set_special(3, 3, S_FARMLAND);
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_IRRIGATE));

  /* Grassland mines into forest; not while somebody irrigates here. */
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_MINE));
  struct unit *other = fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  // The two jobs would work against each other on one tile, so a second unit's activity blocks the
  // first even though the terrain would allow mining.
  set_unit_activity(other, ACTIVITY_IRRIGATE);
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_MINE));
  EXPECT_TRUE(is_unit_activity_on_tile(ACTIVITY_IRRIGATE, 3, 3));

  /* Hills mine in place, but only once. */
  map_set_terrain(5, 5, T_HILLS);
  struct unit *miner = fixture_add_unit(me(), FX_UNIT_SETTLERS, 5, 5);
  EXPECT_TRUE(can_unit_do_activity(miner, ACTIVITY_MINE));
  // The terrain is still hills after mining, so it is the mine on the tile that prevents a repeat.
  map_set_special(5, 5, S_MINE);
  EXPECT_FALSE(can_unit_do_activity(miner, ACTIVITY_MINE));

  /* Arctic can neither be irrigated nor mined. */
  map_set_terrain(7, 7, T_ARCTIC);
  struct unit *cold = fixture_add_unit(me(), FX_UNIT_SETTLERS, 7, 7);
  EXPECT_FALSE(can_unit_do_activity(cold, ACTIVITY_MINE));
  EXPECT_FALSE(can_unit_do_activity(cold, ACTIVITY_IRRIGATE));
}

TEST_F(UnitTest, TransformFortressFortify)
{
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3);

  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_TRANSFORM));
  // The same settlers on the same tile are refused before the flag is set and accepted after it.
  flag(FX_UNIT_SETTLERS, F_TRANSFORM);
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_TRANSFORM));
  /* Swamp would become ocean: channels need ocean neighbours (3). */
  map_set_terrain(3, 3, T_SWAMP);
  // The flag is still set, so this refusal is due to the terrain.
  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_TRANSFORM));

  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_FORTRESS));
  advances[FX_TECH_LETTERING].flags |= 1u << TF_FORTRESS;
  fixture_learn(me(), {FX_TECH_LETTERING});
  EXPECT_TRUE(can_unit_do_activity(settlers, ACTIVITY_FORTRESS));
  EXPECT_TRUE(can_unit_do_connect(settlers, ACTIVITY_FORTRESS));
  EXPECT_FALSE(can_unit_do_connect(settlers, ACTIVITY_RAILROAD));
  EXPECT_FALSE(can_unit_do_connect(warriors, ACTIVITY_ROAD));

  EXPECT_FALSE(can_unit_do_activity(settlers, ACTIVITY_FORTIFYING));
  EXPECT_TRUE(can_unit_do_activity(warriors, ACTIVITY_FORTIFYING));
  // An idle unit asks for fortifying; the fortified state itself cannot be requested directly. A
  // unit already in it may stay, as the check further down shows.
  EXPECT_FALSE(can_unit_do_activity(warriors, ACTIVITY_FORTIFIED));

  /* A fortified unit may go on being fortified. */
  set_unit_activity(warriors, ACTIVITY_FORTIFIED);
  EXPECT_TRUE(can_unit_continue_current_activity(warriors));
  // Asking must not alter the unit. The activity is compared after a yes here and after a no for
  // road building below.
  EXPECT_EQ(ACTIVITY_FORTIFIED, warriors->activity);
  set_unit_activity(warriors, ACTIVITY_ROAD);
  EXPECT_FALSE(can_unit_continue_current_activity(warriors));
  EXPECT_EQ(ACTIVITY_ROAD, warriors->activity);
}

TEST_F(UnitTest, PillageRules)
{
  struct unit *warriors = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);

  // The bare tile offers nothing to destroy. The road and the mine added next give the raider two
  // possible targets.
  EXPECT_FALSE(can_unit_do_activity(warriors, ACTIVITY_PILLAGE));
  map_set_special(3, 3, S_ROAD);
  map_set_special(3, 3, S_MINE);
  EXPECT_TRUE(can_unit_do_activity(warriors, ACTIVITY_PILLAGE));
  /* Without free choice only the preferred target (the mine). */
  EXPECT_TRUE(
      can_unit_do_activity_targeted(warriors, ACTIVITY_PILLAGE, S_MINE));
  EXPECT_FALSE(
      can_unit_do_activity_targeted(warriors, ACTIVITY_PILLAGE, S_ROAD));
  // With free choice the road becomes a legal target too, although the mine is still the preferred
  // one.
  game.rgame.pillage_select = true;
  EXPECT_TRUE(
      can_unit_do_activity_targeted(warriors, ACTIVITY_PILLAGE, S_ROAD));

  /* What others already pillage is taken. */
  struct unit *other = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 3);
  // Naming a target reserves it: get_unit_tile_pillage_set() reports the mine as being taken, and
  // a second unit can no longer choose it.
  set_unit_activity_targeted(other, ACTIVITY_PILLAGE, S_MINE);
  EXPECT_EQ(S_MINE, get_unit_tile_pillage_set(3, 3));
  EXPECT_FALSE(
      can_unit_do_activity_targeted(warriors, ACTIVITY_PILLAGE, S_MINE));
  // Without a named target the answer is still yes, because the road remains.
  EXPECT_TRUE(can_unit_do_activity(warriors, ACTIVITY_PILLAGE));

  /* In a city roads and railroads are never pillaged. */
  fixture_add_city(me(), 6, 6, "Roads");
  map_set_special(6, 6, S_ROAD);
  struct unit *raider = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 6, 6);
  EXPECT_FALSE(can_unit_do_activity(raider, ACTIVITY_PILLAGE));
  EXPECT_FALSE(
      can_unit_do_activity_targeted(raider, ACTIVITY_PILLAGE, S_ROAD));
  // A fortress is not protected by the city, so there is something to pillage on this tile again.
  map_set_special(6, 6, S_FORTRESS);
  EXPECT_TRUE(can_unit_do_activity(raider, ACTIVITY_PILLAGE));

  /* Ships cannot pillage. */
  map_set_terrain(0, 7, T_OCEAN);
  // The road gives the tile a target, so the refusal is due to the ship and not to an empty tile.
  map_set_special(0, 7, S_ROAD);
  struct unit *boat = fixture_add_unit(enemy(), FX_UNIT_GALLEY, 0, 7);
  EXPECT_FALSE(can_unit_do_activity(boat, ACTIVITY_PILLAGE));
}

TEST_F(UnitTest, AddingToAndBuildingCities)
{
  flag(FX_UNIT_SETTLERS, F_ADD_TO_CITY);
  game.add_to_size_limit = 10;
  struct city *pcity = fixture_add_city(me(), 2, 2, "Big");
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 2, 2);

  // The size after joining is what counts. The settlers add 1 citizen: 7 + 1 = 8 still fits
  // without an aqueduct, while 8 + 1 = 9 does not.
  pcity->size = 7;
  EXPECT_EQ(AB_ADD_OK, test_unit_add_or_build_city(settlers));
  pcity->size = 8;
  EXPECT_EQ(AB_NO_AQUEDUCT, test_unit_add_or_build_city(settlers));
  fixture_give_building(pcity, B_AQUEDUCT);
  EXPECT_EQ(AB_ADD_OK, test_unit_add_or_build_city(settlers));
  // 10 + 1 = 11 passes the limit of 10 for joining, and the aqueduct does not help.
  pcity->size = 10;
  EXPECT_EQ(AB_TOO_BIG, test_unit_add_or_build_city(settlers));
  pcity->size = 8;
  // Lowering the sewer size to 8 makes 8 + 1 = 9 need a sewer. It is raised to 12 afterwards so
  // that the next refusal can come from the missing moves.
  game.sewer_size = 8;
  EXPECT_EQ(AB_NO_SEWER, test_unit_add_or_build_city(settlers));
  game.sewer_size = 12;
  settlers->moves_left = 0;
  EXPECT_EQ(AB_NO_MOVES_ADD, test_unit_add_or_build_city(settlers));
  settlers->moves_left = 3;

  struct unit *theirs = fixture_add_unit(friend_(), FX_UNIT_SETTLERS, 2, 2);
  // An alliance is not enough: the unit and the city must have the same owner.
  EXPECT_EQ(AB_NOT_OWNER, test_unit_add_or_build_city(theirs));
  /* A joining unit that costs no citizens is refused, not asserted. */
  unit_types[FX_UNIT_SETTLERS].pop_cost = 0;
  EXPECT_EQ(AB_NOT_ADDABLE_UNIT, test_unit_add_or_build_city(settlers));
  unit_types[FX_UNIT_SETTLERS].pop_cost = 1;
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 2);
  EXPECT_EQ(AB_NOT_ADDABLE_UNIT, test_unit_add_or_build_city(warriors));

  /* Founding: away from other cities (minimum distance 2). */
  struct unit *founder = fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  EXPECT_EQ(AB_NOT_BUILD_LOC, test_unit_add_or_build_city(founder));
  // One column further on, the founder is two tiles from the city and meets the minimum distance.
  // Moving the record is enough here, as the check reads the unit's coordinates.
  founder->x = 4;
  EXPECT_EQ(AB_BUILD_OK, test_unit_add_or_build_city(founder));
  EXPECT_TRUE(can_unit_build_city(founder));
  EXPECT_TRUE(can_unit_add_or_build_city(founder));
  founder->moves_left = 0;
  EXPECT_EQ(AB_NO_MOVES_BUILD, test_unit_add_or_build_city(founder));
  // Away from the city the question changes from joining to founding, so the same warriors get the
  // answer for builders.
  warriors->x = 5;
  EXPECT_EQ(AB_NOT_BUILD_UNIT, test_unit_add_or_build_city(warriors));
  // The founder has its moves back and has not moved, so raising the minimum to 3 is what makes
  // distance 2 too short.
  game.rgame.min_dist_bw_cities = 3;
  founder->moves_left = 3;
  EXPECT_EQ(AB_NOT_BUILD_LOC, test_unit_add_or_build_city(founder));
}

TEST_F(UnitTest, HomeWonderTradeAirliftParadrop)
{
  struct city *home = fixture_add_city(me(), 1, 1, "Home");
  struct city *far_away = fixture_add_city(me(), 6, 6, "Far");
  // The unit stands in one city and belongs to the other, which both the change of home and the
  // trade route depend on.
  struct unit *caravan = fixture_add_unit(me(), FX_UNIT_WARRIORS, 6, 6, home);

  EXPECT_TRUE(can_unit_change_homecity(caravan));
  flag(FX_UNIT_WARRIORS, F_TRADE_ROUTE);
  flag(FX_UNIT_WARRIORS, F_HELP_WONDER);
  /* map_distance 10 > 8: cities of one owner can trade. */
  EXPECT_TRUE(unit_can_est_traderoute_here(caravan));
  // The home city is the other end of the route, so a unit without one cannot set it up.
  caravan->homecity = 0;
  EXPECT_FALSE(unit_can_est_traderoute_here(caravan));

  far_away->is_building_unit = false;
  far_away->currently_building = B_PYRAMIDS;
  // Help is accepted while the wonder still lacks shields. With 200 in stock nothing is left to
  // add.
  far_away->shield_stock = 10;
  EXPECT_TRUE(unit_can_help_build_wonder_here(caravan));
  far_away->shield_stock = 200;
  EXPECT_FALSE(unit_can_help_build_wonder_here(caravan));
  far_away->shield_stock = 10;
  // The x coordinate alone moves the unit away: at 8 it is too far from the city, at 7 it is on a
  // neighbouring tile and may help.
  caravan->x = 8; /* two tiles away */
  EXPECT_FALSE(unit_can_help_build_wonder(caravan, far_away));
  caravan->x = 7;
  EXPECT_TRUE(unit_can_help_build_wonder(caravan, far_away));
  // The airlift below starts from the city under the unit, so it goes back to (6, 6).
  caravan->x = 6;

  home->airlift = true;
  far_away->airlift = true;
  EXPECT_TRUE(unit_can_airlift_to(caravan, home));
  // A city is no destination for a unit already in it, even with its airlift ready.
  EXPECT_FALSE(unit_can_airlift_to(caravan, far_away));
  home->airlift = false;
  EXPECT_FALSE(unit_can_airlift_to(caravan, home));

  flag(FX_UNIT_WARRIORS, F_PARATROOPERS);
  // The type asks for 3 thirds of a move, which the fresh unit has. Once it is marked as
  // paradropped it may not jump again.
  unit_types[FX_UNIT_WARRIORS].paratroopers_mr_req = 3;
  EXPECT_TRUE(can_unit_paradrop(caravan));
  caravan->paradropped = true;
  EXPECT_FALSE(can_unit_paradrop(caravan));
}

TEST_F(UnitTest, DiplomatActions)
{
  flag(FX_UNIT_EXPLORER, F_DIPLOMAT);
  struct city *target = fixture_add_city(enemy(), 5, 5, "Target");
  struct unit *dipl = fixture_add_unit(me(), FX_UNIT_EXPLORER, 4, 4);

  EXPECT_TRUE(is_diplomat_unit(dipl));
  EXPECT_TRUE(diplomat_can_do_action(dipl, DIPLOMAT_EMBASSY, 5, 5));
  EXPECT_TRUE(diplomat_can_do_action(dipl, DIPLOMAT_SABOTAGE, 5, 5));
  // Poisoning is kept for spies, so plain F_DIPLOMAT does not allow it; with F_SPY added below,
  // the same action passes.
  EXPECT_FALSE(diplomat_can_do_action(dipl, SPY_POISON, 5, 5));
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_MOVE, 5, 5));
  EXPECT_TRUE(diplomat_can_do_action(dipl, DIPLOMAT_INCITE, 5, 5));
  // The embassy mask now has the enemy's bit, so there is no second embassy to set up.
  me()->embassy |= 1u << enemy()->player_no;
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_EMBASSY, 5, 5));
  flag(FX_UNIT_EXPLORER, F_SPY);
  target->size = 2;
  EXPECT_TRUE(diplomat_can_do_action(dipl, SPY_POISON, 5, 5));
  EXPECT_TRUE(diplomat_can_do_action(dipl, SPY_GET_SABOTAGE_LIST, 5, 5));
  // This separates the two questions: without moves the action cannot be carried out, yet it still
  // counts as available at that target.
  dipl->moves_left = 0;
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_INVESTIGATE, 5, 5));
  EXPECT_TRUE(is_diplomat_action_available(dipl, DIPLOMAT_INVESTIGATE, 5, 5));
  dipl->moves_left = 3;

  /* A lone unit may be bribed or sabotaged; two may not. */
  struct unit *lone = fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 4);
  EXPECT_TRUE(diplomat_can_do_action(dipl, DIPLOMAT_BRIBE, 3, 4));
  EXPECT_TRUE(diplomat_can_do_action(dipl, SPY_SABOTAGE_UNIT, 3, 4));
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 3, 4);
  // The second unit on the tile is the one change since the bribe was allowed.
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_BRIBE, 3, 4));
  (void)lone;

  /* My own cities are no target; from the sea only moving is possible. */
  fixture_add_city(me(), 3, 3, "Mine");
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_INVESTIGATE, 3, 3));
  map_set_terrain(4, 4, T_OCEAN);
  // The target city and the moves are as before; turning the diplomat's own tile into ocean is
  // what rules out the investigation.
  EXPECT_FALSE(diplomat_can_do_action(dipl, DIPLOMAT_INVESTIGATE, 5, 5));
  // Row -3 is off the map, so even plain moving is refused.
  EXPECT_FALSE(is_diplomat_action_available(dipl, DIPLOMAT_MOVE, 4, -3));
  EXPECT_FALSE(is_valid_diplomat_action(11));
  EXPECT_TRUE(is_valid_diplomat_action(DIPLOMAT_ANY_ACTION));
}

TEST_F(UnitTest, ListFindAndSort)
{
  struct unit *a = fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 1);
  struct unit *b = fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 1);
  struct unit *c = fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 1);
  // Points at the tile's own list, so the sorts below rearrange the units on the map tile itself.
  struct unit_list *list = &map_get_tile(1, 1)->units;

  EXPECT_EQ(b, unit_list_find(list, b->id));
  // An id that is not in the list gives a null pointer.
  EXPECT_EQ(nullptr, unit_list_find(list, 4242));
  a->ord_map = 3;
  b->ord_map = 1;
  c->ord_map = 2;
  // The order is ascending: the keys 3, 1 and 2 for a, b and c put b first, then c, then a.
  unit_list_sort_ord_map(list);
  EXPECT_EQ(b, unit_list_get(list, 0));
  EXPECT_EQ(c, unit_list_get(list, 1));
  EXPECT_EQ(a, unit_list_get(list, 2));
  // These keys ask for a, c, b, which differs from the order just made, so the second sort must
  // read ord_city and not ord_map.
  a->ord_city = 0;
  b->ord_city = 2;
  c->ord_city = 1;
  unit_list_sort_ord_city(list);
  EXPECT_EQ(a, unit_list_get(list, 0));
  EXPECT_EQ(c, unit_list_get(list, 1));
}

} // namespace
