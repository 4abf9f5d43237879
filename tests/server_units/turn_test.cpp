/* The units' turn: healing, fuel and carriers, the upgrade wonder, gold
 * upkeep; and the activities: shared terrain work, fortifying, pillage,
 * relocation after a land change, patrols and goto routes. */
#include <algorithm>

#include "city.h"
#include "draws.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "rand.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// Calls the server's unit functions directly, usually for a single unit or player, instead of
// running a whole turn, then checks the unit state and the messages sent to the player. Tests that
// need special rules change the global rule tables before they make their units or run the step.
// Where a step may destroy a unit, its id is saved first and looked up afterwards, because the
// pointer dies with the unit. Draining the connection just before a step keeps setup messages out
// of the texts checked after it.
class UnitTurnTest : public UnitsTest {};

struct heal_case {
  const char *what;
  int type;
  bool moved;
  bool fortified;
  bool in_city, barracks;
  // Added to the starting 2, so 8 means healed to the full 10 and -1 means the unit ends with 1.
  int expect_gain; /* from 2 hit points of 10 */
};

TEST_F(UnitTurnTest, HealingDependsOnWhereAndHowTheUnitSpentTheTurn)
{
  const heal_case cases[] = {
      {"in the open", FX_UNIT_WARRIORS, false, false, false, false, 1},
      {"fortified in the open", FX_UNIT_WARRIORS, false, true, false, false,
       2},
      {"moved", FX_UNIT_WARRIORS, true, false, false, false, 0},
      {"in a city", FX_UNIT_WARRIORS, false, false, true, false, 3},
      {"in a city with barracks", FX_UNIT_WARRIORS, false, false, true, true,
       8},
      {"helicopter in the open", FX_UNIT_GYRO, false, false, false, false, -1},
  };

  // The rows share the same two tiles, so each one has to clear away its unit and city before the
  // next begins.
  for (const heal_case &c : cases) {
    struct city *pcity =
        c.in_city ? add_city(me(), 6, 6, "Thornbury") : nullptr;

    // A row with barracks must also set in_city, otherwise there is no city to put the building
    // in.
    if (c.barracks) {
      fixture_give_building(pcity, B_BARRACKS);
    }
    struct unit *punit =
        add_unit(me(), c.type, c.in_city ? 6 : 3, c.in_city ? 6 : 3);

    punit->hp = 2;
    punit->moved = c.moved;
    if (c.fortified) {
      set_unit_activity(punit, ACTIVITY_FORTIFIED);
    }
    unit_restore_hitpoints(me(), punit);
    EXPECT_EQ(punit->hp, 2 + c.expect_gain) << c.what;
    // The call clears the flag even in the row that set it, so a move blocks healing for one turn
    // only.
    EXPECT_FALSE(punit->moved) << c.what;
    wipe_unit(punit);
    if (pcity) {
      game_remove_city(pcity);
    }
  }
}

// Both units stand in the open, where a turn heals 1 point. The first goes from 9 to 10 and wakes;
// the second was already at 10, so nothing changed for it and it sleeps on.
TEST_F(UnitTurnTest, ASentryWakesWhenItBecomesWholeNotWhenItWasWhole)
{
  struct unit *healing = add_unit(me(), FX_UNIT_WARRIORS, 3, 3);
  struct unit *whole = add_unit(me(), FX_UNIT_WARRIORS, 3, 3);

  healing->hp = 9;
  set_unit_activity(healing, ACTIVITY_SENTRY);
  set_unit_activity(whole, ACTIVITY_SENTRY);
  unit_restore_hitpoints(me(), healing);
  unit_restore_hitpoints(me(), whole);
  EXPECT_EQ(healing->hp, 10);
  EXPECT_EQ(healing->activity, ACTIVITY_IDLE);
  EXPECT_EQ(whole->activity, ACTIVITY_SENTRY);
}

TEST_F(UnitTurnTest, AircraftBurnFuelAndCrashAwayFromABase)
{
  // Set before the planes are created, since they start with the fuel of their type: the one at
  // (2, 2) is never given fuel by hand and must burn from 2 to 1.
  unit_types[FX_UNIT_FIGHTER].fuel = 2;
  add_city(me(), 6, 6, "Skyreach");
  struct unit *in_city = add_unit(me(), FX_UNIT_FIGHTER, 6, 6);
  struct unit *far = add_unit(me(), FX_UNIT_FIGHTER, 2, 2);
  struct unit *last = add_unit(me(), FX_UNIT_FIGHTER, 12, 2);
  const int last_id = last->id;

  /* With its last fuel and no moves left the city is out of reach. */
  struct unit *homing = add_unit(me(), FX_UNIT_FIGHTER, 9, 6);
  const int homing_id = homing->id;

  // This one begins on its last fuel inside the city, so ending at 2 shows that it was refilled
  // rather than burnt.
  in_city->fuel = 1;
  last->fuel = 1;
  // Without moves it cannot fly back by itself. The homing plane also has 1 fuel but keeps its
  // moves, and that is what separates a crash from a return.
  last->moves_left = 0;
  homing->fuel = 1;
  drain_all();
  player_restore_units(me());

  EXPECT_EQ(in_city->fuel, 2);
  EXPECT_EQ(far->fuel, 1);
  EXPECT_EQ(find_unit_by_id(last_id), nullptr);
  const std::vector<std::string> t = texts(conn(me()));

  // One call reports on several planes, so the message is searched for anywhere in the list
  // instead of at a fixed place.
  EXPECT_NE(
      std::find(t.begin(), t.end(), "Game: Your Fighter has run out of fuel."),
      t.end());

  /* Within reach of the city it flies back to refuel. */
  homing = find_unit_by_id(homing_id);
  ASSERT_NE(homing, nullptr);
  EXPECT_EQ(homing->x, 6);
  EXPECT_EQ(homing->y, 6);
  EXPECT_NE(std::find(t.begin(), t.end(),
                      "Game: Your Fighter has returned to refuel."),
            t.end());
}

// Places go by least fuel first: the planes with 1, 2 and 2 take three, the whole plane with 3
// takes the fourth, and the damaged one with 3 and the one with 4 go without.
TEST_F(UnitTurnTest, ACarrierOfFourRefuelsTheFourWithLeastFuel)
{
  ocean(0, 0, 6, 6);
  // The one is 64 bits wide so that the shift is done at the width of the mask, whatever the
  // flag's number.
  unit_types[FX_UNIT_GALLEY].flags |= uint64_t{1} << F_CARRIER;
  unit_types[FX_UNIT_GALLEY].transport_capacity = 4;
  unit_types[FX_UNIT_FIGHTER].fuel = 5;
  add_unit(me(), FX_UNIT_GALLEY, 2, 2);

  /* Fuel, veteran, hit points; two ties are broken by veteran and by hit
   * points. */
  struct plane {
    int fuel;
    bool veteran;
    int hp;
    bool refuelled;
  };
  const plane planes[] = {{1, false, 10, true}, {3, false, 10, true},
                          {2, false, 10, true}, {4, false, 10, false},
                          {2, true, 10, true},  {3, false, 9, false}};
  // Kept in the order of the planes table, so that index i means the same plane in both.
  std::vector<struct unit *> units;

  /* One 3-fuel plane makes the fourth place: the other tie goes by hit
   * points. */
  for (const plane &p : planes) {
    struct unit *punit =
        create_unit(me(), 2, 2, FX_UNIT_FIGHTER, p.veteran, 0, -1);

    punit->fuel = p.fuel;
    punit->hp = p.hp;
    units.push_back(punit);
  }
  refuel_air_units_from_carriers(me());

  int refuelled = 0;

  for (size_t i = 0; i < units.size(); i++) {
    // No plane starts with 5, so a full tank can only come from the carrier.
    const bool full = units[i]->fuel == 5;

    refuelled += full ? 1 : 0;
    if (planes[i].refuelled) {
      EXPECT_TRUE(full) << i;
    }
  }
  // The loop checks just the planes that should be filled; a total of exactly four then proves
  // that the others were not.
  EXPECT_EQ(refuelled, 4);
  /* Of the two 3-fuel planes the whole one wins. */
  EXPECT_EQ(units[1]->fuel, 5);
  EXPECT_EQ(units[5]->fuel, 3);
}

TEST_F(UnitTurnTest, TheUpgradeWonderOfVariantZeroUpgradesOneUnitWithOneDraw)
{
  struct city *pcity = add_city(me(), 6, 6, "Brightwater");

  fixture_give_building(pcity, B_FESKAR);
  fixture_learn(me(), {FX_TECH_METALWORK});
  struct unit *w1 = create_unit(me(), 3, 3, FX_UNIT_WARRIORS, true, 0, -1);
  struct unit *w2 = create_unit(me(), 3, 4, FX_UNIT_WARRIORS, true, 0, -1);

  // Both are preconditions: another variant of the wonder, or one that is not active, would make
  // the rest of the test meaningless.
  ASSERT_EQ(improvement_variant(B_FESKAR), 0);
  ASSERT_TRUE(player_owns_active_wonder(me(), B_FESKAR));
  drain_all();
  {
    // The script expects one draw with bound 2, for the two candidates, and answers 1, which picks
    // the second of them counting from 0. The block ends the recorder before the results are read.
    DrawRecorder recorder({{2, 1}});

    handle_feskar(me());
    EXPECT_TRUE(recorder.script_done());
  }

  /* The unit list is newest first: the second candidate is w1. */
  struct unit *chosen = w1;
  struct unit *other = w2;

  EXPECT_EQ(chosen->type, FX_UNIT_SPEARMEN);
  // Both Warriors were created as veterans, so this shows that the upgrade costs the unit its
  // veteran status.
  EXPECT_FALSE(chosen->veteran);
  EXPECT_EQ(other->type, FX_UNIT_WARRIORS);
  const std::vector<std::string> t = texts(conn(me()));

  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0],
            std::string("Game: ") + get_improvement_name(B_FESKAR)
                + " has upgraded Warriors to Spearmen near Brightwater.");
}

TEST_F(UnitTurnTest, AShipWhoseUpgradeLacksRoomForItsPassengersStrands)
{
  ocean(0, 0, 6, 6);
  unit_types[FX_UNIT_GALLEY].transport_capacity = 2;
  // Gunmen become a ship with room for 1, a smaller hull than the galley's 2. One passenger still
  // fits after the upgrade; the second makes 2 aboard for 1 place.
  unit_types[FX_UNIT_GUNMEN].move_type = SEA_MOVING;
  unit_types[FX_UNIT_GUNMEN].transport_capacity = 1;
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 2, 2);

  add_unit(me(), FX_UNIT_WARRIORS, 2, 2)->transported_by = ship->id;
  EXPECT_FALSE(upgrade_would_strand(ship, FX_UNIT_GUNMEN));
  add_unit(me(), FX_UNIT_WARRIORS, 2, 2)->transported_by = ship->id;
  EXPECT_TRUE(upgrade_would_strand(ship, FX_UNIT_GUNMEN));
}

TEST_F(UnitTurnTest, GoldUpkeepDisbandsWhatTheTreasuryCannotPay)
{
  struct city *pcity = add_city(me(), 6, 6, "Coinfield");
  // The city passed last becomes the unit's home, which puts the unit on the supported list that
  // the upkeep goes through.
  struct unit *unpaid = add_unit(me(), FX_UNIT_WARRIORS, 6, 6, pcity);
  struct unit *paid = add_unit(me(), FX_UNIT_WARRIORS, 6, 6, pcity);
  struct unit *free_unit = add_unit(me(), FX_UNIT_WARRIORS, 6, 6, pcity);
  const int unpaid_id = unpaid->id, free_id = free_unit->id;

  /* The supported list is newest first: the free one, then the paid one,
   * then the unpaid one. */
  paid->upkeep_gold = 3;
  unpaid->upkeep_gold = 3;
  free_unit->upkeep_gold = 0;
  // Enough for one upkeep of 3 but not for two: the free unit leaves 4, the paid one leaves 1, and
  // the last cannot be met from 1, so that unit goes and the 1 stays.
  me()->economic.gold = 4;
  (void)free_id;
  drain_all();
  pay_for_units(me(), pcity);
  EXPECT_EQ(me()->economic.gold, 1);
  EXPECT_NE(find_unit_by_id(paid->id), nullptr);
  EXPECT_EQ(find_unit_by_id(unpaid_id), nullptr);
  EXPECT_EQ(texts(conn(me())),
            std::vector<std::string>{"Not enough gold. Warriors disbanded"});

  /* Below zero already: who owes gold goes, who owes nothing stays. */
  me()->economic.gold = -5;
  paid->upkeep_gold = 3;
  free_unit->upkeep_gold = 0;
  const int paid_id = paid->id;

  pay_for_units(me(), pcity);
  EXPECT_EQ(find_unit_by_id(paid_id), nullptr);
  EXPECT_NE(find_unit_by_id(free_id), nullptr);
  // The disbanded unit is not charged as well, so the debt does not grow by its 3.
  EXPECT_EQ(me()->economic.gold, -5);
}

/* Grassland roads take 2 turns of work in the fixture; a settler works 1
 * per turn. */
TEST_F(UnitTurnTest, TwoWorkersOfDifferentPlayersBuildARoadInHalfTheTime)
{
  ASSERT_EQ(map_build_road_time(3, 3), 2);
  struct unit *mine = add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  struct unit *theirs = add_unit(friend_(), FX_UNIT_SETTLERS, 3, 3);
  struct unit *alone = add_unit(me(), FX_UNIT_SETTLERS, 8, 3);

  for (struct unit *w : {mine, theirs, alone}) {
    handle_unit_activity_request(w, ACTIVITY_ROAD);
    ASSERT_EQ(w->activity, ACTIVITY_ROAD);
  }
  // Each update adds one worker's turn, and the work of all road builders on the tile is summed
  // whoever owns them. Mine makes 1 of 2, theirs completes it and both are released; the lone
  // worker needs a second update to reach 2.
  update_unit_activity(mine);
  update_unit_activity(alone);
  EXPECT_FALSE(map_has_special(3, 3, S_ROAD));
  update_unit_activity(theirs);
  EXPECT_TRUE(map_has_special(3, 3, S_ROAD));
  EXPECT_EQ(mine->activity, ACTIVITY_IDLE);
  EXPECT_EQ(theirs->activity, ACTIVITY_IDLE);

  EXPECT_FALSE(map_has_special(8, 3, S_ROAD));
  update_unit_activity(alone);
  EXPECT_TRUE(map_has_special(8, 3, S_ROAD));
}

TEST_F(UnitTurnTest, RailroadWorkCountsTowardARoad)
{
  /* A connecting railroad builder on a tile without a road lays road. */
  advances[FX_TECH_LETTERING].flags |= 1u << TF_RAILROAD;
  fixture_learn(me(), {FX_TECH_LETTERING});
  struct unit *road = add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  struct unit *rail = add_unit(me(), FX_UNIT_SETTLERS, 3, 3);

  set_unit_activity(road, ACTIVITY_ROAD);
  set_unit_activity(rail, ACTIVITY_RAILROAD);
  rail->connecting = true;
  // The railroad builder goes first and adds 1, so the road worker's own 1 reaches the 2 needed
  // and its update is the one that finishes the road.
  update_unit_activity(rail);
  update_unit_activity(road);
  EXPECT_TRUE(map_has_special(3, 3, S_ROAD));
  /* Only the road workers are released. */
  EXPECT_EQ(road->activity, ACTIVITY_IDLE);
  EXPECT_EQ(rail->activity, ACTIVITY_RAILROAD);
}

TEST_F(UnitTurnTest, WorkIsCountedBeforeTheMovesComeBack)
{
  struct unit *tired = add_unit(me(), FX_UNIT_SETTLERS, 3, 3);
  struct unit *fort = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  set_unit_activity(tired, ACTIVITY_ROAD);
  tired->moves_left = 0;
  update_unit_activity(tired);
  // Work depends on the moves left from the turn just played. Had the moves been restored first,
  // the tired settler would have counted work that it had no strength for.
  EXPECT_EQ(tired->activity_count, 0);
  EXPECT_EQ(tired->moves_left, 3);

  handle_unit_activity_request(fort, ACTIVITY_FORTIFYING);
  update_unit_activity(fort);
  EXPECT_EQ(fort->activity, ACTIVITY_FORTIFIED);
}

TEST_F(UnitTurnTest, PillageRemovesThePreferredSpecialOrAllTargetsAtOnce)
{
  map_set_special(3, 3, S_ROAD);
  map_set_special(3, 3, S_MINE);
  // Asked of the game before anything is removed, because the choice depends on the specials
  // present and one of them is about to go.
  const enum tile_special_type first =
      get_preferred_pillage(get_tile_infrastructure_set(map_get_tile(3, 3)));
  struct unit *p1 = add_unit(me(), FX_UNIT_WARRIORS, 3, 3);

  handle_unit_activity_request(p1, ACTIVITY_PILLAGE);
  ASSERT_EQ(p1->activity, ACTIVITY_PILLAGE);
  update_unit_activity(p1);
  EXPECT_FALSE(map_has_special(3, 3, first));
  EXPECT_EQ(p1->activity, ACTIVITY_IDLE);

  /* Targeted: everybody on the same special stops together. */
  map_set_special(6, 3, S_IRRIGATION);
  struct unit *t1 = add_unit(me(), FX_UNIT_WARRIORS, 6, 3);
  struct unit *t2 = add_unit(friend_(), FX_UNIT_WARRIORS, 6, 3);

  set_unit_activity_targeted(t1, ACTIVITY_PILLAGE, S_IRRIGATION);
  set_unit_activity_targeted(t2, ACTIVITY_PILLAGE, S_IRRIGATION);
  // Only the first unit is updated, yet the second must be idle too: finishing the job releases
  // everyone with the same target.
  update_unit_activity(t1);
  EXPECT_FALSE(map_has_special(6, 3, S_IRRIGATION));
  EXPECT_EQ(t1->activity, ACTIVITY_IDLE);
  EXPECT_EQ(t2->activity, ACTIVITY_IDLE);
}

TEST_F(UnitTurnTest, LandTurnedToOceanMovesUnitsToLandThenShipsElseDisbands)
{
  /* A swamp becomes ocean in the fixture; the ring around it is ocean but
   * for one land tile held by the enemy and one ship of mine with room for
   * one. */
  ocean(4, 4, 3, 3);
  map_set_terrain(5, 5, T_SWAMP);
  // One turn of work is enough, so the single update below completes the change.
  tile_types[T_SWAMP].transform_time = 1;
  terrain_control.land_channel_requirement = 3;
  unit_types[FX_UNIT_SETTLERS].flags |= uint64_t{1} << F_TRANSFORM;
  unit_types[FX_UNIT_GALLEY].transport_capacity = 1;
  map_set_terrain(6, 5, T_GRASSLAND);
  // The enemy on the only neighbouring land tile closes it to my units, which leaves the ship as
  // the only refuge.
  add_unit(enemy(), FX_UNIT_WARRIORS, 6, 5);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 4, 4);
  struct unit *worker = add_unit(me(), FX_UNIT_SETTLERS, 5, 5);
  // Created after the worker and so ahead of it on the tile's list; it gets the one place aboard.
  // The worker is disbanded by its own work, and its pointer is dead after the update.
  struct unit *second = add_unit(me(), FX_UNIT_WARRIORS, 5, 5);
  const int worker_id = worker->id, second_id = second->id;

  handle_unit_activity_request(worker, ACTIVITY_TRANSFORM);
  ASSERT_EQ(worker->activity, ACTIVITY_TRANSFORM);
  drain_all();
  update_unit_activity(worker);

  EXPECT_EQ(map_get_terrain(5, 5), T_OCEAN);
  EXPECT_EQ(unit_list_size(&map_get_tile(5, 5)->units), 0);
  /* The first one on the tile embarked, the next found no room. */
  struct unit *embarked = find_unit_by_id(second_id);
  const std::vector<std::string> t = texts(conn(me()));

  ASSERT_NE(embarked, nullptr);
  EXPECT_EQ(embarked->transported_by, ship->id);
  EXPECT_EQ(find_unit_by_id(worker_id), nullptr);
  EXPECT_NE(std::find(t.begin(), t.end(),
                      "Game: Embarked your Warriors due to changing land to "
                      "sea."),
            t.end());
  EXPECT_NE(std::find(t.begin(), t.end(),
                      "Game: Disbanded your Settlers due to changing land to "
                      "sea."),
            t.end());
}

TEST_F(UnitTurnTest,
       APatrolLoopsBetweenItsWaypointsAndStopsOnSightOfForeigners)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 3, 3);
  struct packet_goto_route route = {};

  route.unit_id = punit->id;
  route.length = 2;
  route.pos[0] = {4, 3};
  route.pos[1] = {3, 3};
  handle_patrol_route(me(), &route);
  ASSERT_NE(punit->pgr, nullptr);
  EXPECT_EQ(punit->activity, ACTIVITY_PATROL);
  // The order starts the walk at once instead of waiting for the next turn, and this first step
  // uses up the unit's moves.
  EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 3));
  EXPECT_EQ(punit->moves_left, 0);

  /* Next turn: back to the start; the patrol keeps both waypoints. */
  update_unit_activity(punit);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 3, 3));
  ASSERT_NE(punit->pgr, nullptr);
  // The route is a ring buffer, so the last index may be lower than the first; adding the length
  // keeps the difference from going negative. With length 3, first 2 and last 1, (1 - 2 + 3) % 3
  // gives 2 waypoints.
  const int left =
      (punit->pgr->last_index - punit->pgr->first_index + punit->pgr->length)
      % punit->pgr->length;

  EXPECT_EQ(left, 2);

  /* A foreign unit comes into sight. */
  add_unit(enemy(), FX_UNIT_WARRIORS, 4, 4);
  // No update is called here: the arrival of the enemy next to the patrol is enough to cancel it
  // and drop its route.
  EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
  EXPECT_EQ(punit->pgr, nullptr);
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Your Warriors cancelled patrol order because it "
            "encountered a foreign unit.");
}

TEST_F(UnitTurnTest, AGotoRouteStopsBeforeAWaypointHeldByTheEnemy)
{
  // Plenty of moves, so that the enemy on the second waypoint ends the walk and not exhaustion.
  unit_types[FX_UNIT_WARRIORS].move_rate = 9;
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 3, 3);
  struct packet_goto_route route = {};

  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 3);
  route.unit_id = punit->id;
  route.length = 3;
  route.pos[0] = {4, 3};
  route.pos[1] = {5, 3};
  route.pos[2] = {6, 3};
  drain_all();
  handle_goto_route(me(), &route);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 3));
  EXPECT_EQ(punit->activity, ACTIVITY_GOTO);
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Warriors aborted GOTO as there are units in the way.");
}

TEST_F(UnitTurnTest, EveryTriremeDrawsForItsLossEvenNextToLand)
{
  ocean(0, 0, 4, 4);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 3, 3);

  ASSERT_EQ(trireme_loss_pct(me(), 3, 3), 0);
  // Created after the ship and the check of the odds, so that it records just the draws made by
  // the restore.
  DrawRecorder recorder;

  player_restore_units(me());
  EXPECT_NE(find_unit_by_id(ship->id), nullptr);
  // The chance of loss is 0 and the ship survives any result, but the draw must still be made:
  // leaving it out would shift every later number of a seeded game.
  EXPECT_EQ(recorder.bounds(), std::vector<RANDOM_TYPE>{100});
}

} // namespace
