/* Moving: the move request and its refusals, the random move with too few
 * moves, transport and boarding, sentries, and stacks after a change of
 * diplomatic state. */
#include "city.h"
#include "draws.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "rand.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// Adds no state to the base fixture. The tests place their units, drain the connections so that
// packets from the placing are gone, make the move and then read what each player's connection
// received.
class MoveTest : public UnitsTest {};

TEST_F(MoveTest, APlainMoveChangesTileAndTellsOwnerAndOnlookers)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  drain_all();
  // A diagonal step is one step. It costs all 3 fragments the unit starts with, hence the 0 moves
  // left below.
  EXPECT_TRUE(handle_unit_move_request(punit, 5, 5, false, false));
  EXPECT_TRUE(same_pos(punit->x, punit->y, 5, 5));
  EXPECT_EQ(punit->moves_left, 0);
  EXPECT_TRUE(punit->done_moving);
  EXPECT_TRUE(punit->moved);
  // The unit's own position and the unit lists of the tiles are separate records; a move must
  // change all of them together.
  EXPECT_EQ(unit_list_find(&map_get_tile(4, 4)->units, punit->id), nullptr);
  EXPECT_EQ(unit_list_find(&map_get_tile(5, 5)->units, punit->id), punit);

  const std::vector<Seen> mine = seen(conn(me()));

  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].info.x, 5);
  const std::vector<Seen> theirs = seen(conn(enemy()));

  // The onlooker gets one packet too, but the short form instead of the full unit information.
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0].type, PACKET_SHORT_UNIT);
}

/* One fragment left against a step of three: draws 0 or 1 of 0 to 3 let
 * the unit try; otherwise it loses its last fragment.  A unit with its
 * full moves may always try, and the draw is made all the same. */
TEST_F(MoveTest, TooFewMovesTryWithOneDrawOverTheCostPlusOne)
{
  for (RANDOM_TYPE value = 0; value < 4; value++) {
    struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

    // The step costs 3, so the draw is over 3 + 1 = 4 values. With 1 fragment left, 0 and 1 pass
    // while 2 and 3 fail.
    punit->moves_left = 1;
    DrawRecorder recorder({{4, value}});

    EXPECT_EQ(try_move_unit(punit, 5, 4), value <= 1) << value;
    // Passing charges nothing in this call, so the fragment is still there; failing takes it.
    EXPECT_EQ(punit->moves_left, value <= 1 ? 1 : 0) << value;
    EXPECT_TRUE(recorder.script_done());
    wipe_unit(punit);
  }

  struct unit *fresh = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  // 3 is a value that failed above; with full moves it no longer matters.
  DrawRecorder recorder({{4, 3}});

  EXPECT_TRUE(try_move_unit(fresh, 5, 4));
  EXPECT_TRUE(recorder.script_done());
  EXPECT_EQ(fresh->moves_left, 3);
}

// One refused step from (4, 4) to (5, 4), with what stands on the target tile.
struct refusal_case {
  const char *what;
  int mover;
  int occupant_player; /* -1 none */
  // Below 0 for no unit, as in the row that has only a city.
  int occupant_type;
  // The city belongs to occupant_player, so that field must be set as well.
  bool city;
  bool no_moves;
  const char *text; /* the first text the mover's owner gets */
};

TEST_F(MoveTest, RefusalsTellTheOwnerWhy)
{
  // Player 1 is at war with the mover's owner and player 3 is at peace.
  const refusal_case cases[] = {
      {"no moves", FX_UNIT_WARRIORS, -1, 0, false, true,
       "Game: This unit has no moves left."},
      {"peace partner's unit", FX_UNIT_WARRIORS, 3, FX_UNIT_WARRIORS, false,
       false,
       "Game: Can't attack Demetrios Halloway's unitbecause you are not at "
       "war with Demetrios Halloway."},
      {"non-military against a unit", FX_UNIT_SETTLERS, 1, FX_UNIT_WARRIORS,
       false, false, "Game: You can't attack there."},
      {"city of a peace partner", FX_UNIT_WARRIORS, 3, -1, true, false,
       "Game: Can't attack Lowbridge because you are not at war with "
       "Demetrios Halloway."},
  };

  for (const refusal_case &c : cases) {
    struct unit *punit = add_unit(me(), c.mover, 4, 4);
    struct city *pcity = nullptr;

    // Both tests are needed: the row without an occupant has type 0 but player -1, and the city
    // row has a player but type -1.
    if (c.occupant_player >= 0 && c.occupant_type >= 0) {
      add_unit(get_player(c.occupant_player), c.occupant_type, 5, 4);
    }
    if (c.city) {
      pcity = add_city(get_player(c.occupant_player), 5, 4, "Lowbridge");
    }
    if (c.no_moves) {
      punit->moves_left = 0;
    }
    drain_all();
    EXPECT_FALSE(handle_unit_move_request(punit, 5, 4, false, false))
        << c.what;
    EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 4)) << c.what;

    const std::vector<std::string> t = texts(conn(me()));

    // An assertion that ends the test, because t[0] must not be read from an empty vector.
    ASSERT_FALSE(t.empty()) << c.what;
    EXPECT_EQ(t[0], c.text) << c.what;
    for (const Seen &s : seen(conn(me()))) {
      EXPECT_NE(s.type, PACKET_UNIT_COMBAT) << c.what;
    }

    /* Clear the board for the next case. */
    clear_units(4, 4);
    clear_units(5, 4);
    // The units are cleared first; rows without a city leave pcity null.
    if (pcity) {
      game_remove_city(pcity);
    }
  }
}

TEST_F(MoveTest, AStackHoldingAPeacePartnersUnitIsNotAttacked)
{
  struct unit *att = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);

  // The enemy's unit alone would be a lawful target; the peace partner's unit on the same tile has
  // to protect the whole stack.
  add_unit(enemy(), FX_UNIT_WARRIORS, 5, 4);
  add_unit(peaceful(), FX_UNIT_WARRIORS, 5, 4);
  drain_all();

  EXPECT_FALSE(handle_unit_move_request(att, 5, 4, false, false));
  EXPECT_EQ(unit_list_size(&map_get_tile(5, 4)->units), 2);
  // All three parties are checked, since a fight could be reported to any of them.
  for (CaptureConn *pconn : {conn(me()), conn(enemy()), conn(peaceful())}) {
    for (const Seen &s : seen(pconn)) {
      EXPECT_NE(s.type, PACKET_UNIT_COMBAT);
    }
  }
}

TEST_F(MoveTest, ShipsMayNotTakeAnEmptyCityButHelicoptersMay)
{
  // The galley at (4, 4) needs water under it, while the city next to it at (5, 4) is on land.
  ocean(3, 3, 2, 3);
  // No unit defends the city, so the refusal concerns taking it and not a fight.
  add_city(enemy(), 5, 4, "Saltmarsh");
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 4, 4);

  drain_all();
  EXPECT_FALSE(handle_unit_move_request(ship, 5, 4, false, false));
  EXPECT_EQ(texts(conn(me()))[0],
            "Game: This type of troops cannot take over a city.");

  // Comes from the other side at (6, 4), so the ship can stay where it is.
  struct unit *gyro = add_unit(me(), FX_UNIT_GYRO, 6, 4);

  EXPECT_TRUE(handle_unit_move_request(gyro, 5, 4, false, false));
  EXPECT_TRUE(same_pos(gyro->x, gyro->y, 5, 4));
}

TEST_F(MoveTest, AGroundUnitBoardingAtSeaIsSentriedAndHiddenFromOthers)
{
  ocean(5, 3, 3, 3);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 5, 4);
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  drain_all();
  EXPECT_TRUE(handle_unit_move_request(punit, 5, 4, false, false));
  // No separate loading request is made: stepping onto the ship's tile sets the carrier and the
  // sentry state.
  EXPECT_EQ(punit->transported_by, ship->id);
  EXPECT_EQ(punit->activity, ACTIVITY_SENTRY);
  EXPECT_EQ(get_transporter_occupancy(ship), 1);

  bool removed = false;

  // The enemy saw the unit ashore, so it has to be told to remove it. Other packets may come as
  // well, hence the search through all of them.
  for (const Seen &s : seen(conn(enemy()))) {
    removed =
        removed || (s.type == PACKET_REMOVE_UNIT && s.removed == punit->id);
  }
  EXPECT_TRUE(removed);

  /* With shared vision the friend keeps seeing it. */
  struct unit *other = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  // The field is a mask with one bit for each player number.
  me()->gives_shared_vision |= 1u << friend_()->player_no;
  drain_all();
  EXPECT_TRUE(handle_unit_move_request(other, 5, 4, false, false));
  for (const Seen &s : seen(conn(friend_()))) {
    EXPECT_NE(s.type, PACKET_REMOVE_UNIT);
  }
}

TEST_F(MoveTest, ALoadedShipCarriesItsCargoAlong)
{
  ocean(4, 2, 5, 5);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 5, 4);
  struct unit *w1 = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);
  // Cargo of another player is carried along just like the owner's.
  struct unit *w2 = add_unit(friend_(), FX_UNIT_WARRIORS, 5, 4);

  // The link is set by hand, so the test depends on the carrying and not on the boarding.
  w1->transported_by = ship->id;
  w2->transported_by = ship->id;
  // Only w1 is given a goto; the move has to cancel it.
  set_unit_activity(w1, ACTIVITY_GOTO);

  EXPECT_TRUE(handle_unit_move_request(ship, 6, 4, false, false));
  for (struct unit *w : {w1, w2}) {
    EXPECT_TRUE(same_pos(w->x, w->y, 6, 4));
    EXPECT_EQ(w->transported_by, ship->id);
    EXPECT_EQ(unit_list_find(&map_get_tile(6, 4)->units, w->id), w);
  }
  /* Cargo on goto stops; cargo pays no moves. */
  EXPECT_EQ(w1->activity, ACTIVITY_IDLE);
  EXPECT_EQ(w2->moves_left, 3);
  // The ship and both passengers must have left the old tile's list.
  EXPECT_EQ(unit_list_size(&map_get_tile(5, 4)->units), 0);
}

TEST_F(MoveTest, AShipLeavingACityTakesSentriedUnitsOnlyFromLand)
{
  ocean(6, 3, 3, 3);
  add_city(me(), 5, 4, "Harbourford");
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 5, 4);
  struct unit *sentried = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);
  struct unit *idle = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);

  set_unit_activity(sentried, ACTIVITY_SENTRY);

  // With false nobody is taken, not even the sentried unit; with true the sentried one boards and
  // the idle one does not.
  assign_units_to_transporter(ship, false);
  EXPECT_EQ(get_transporter_occupancy(ship), 0);

  assign_units_to_transporter(ship, true);
  EXPECT_EQ(sentried->transported_by, ship->id);
  // -1 stands for no transporter.
  EXPECT_EQ(idle->transported_by, -1);

  /* An idle ship takes them on its move. */
  EXPECT_TRUE(handle_unit_move_request(ship, 6, 4, false, false));
  EXPECT_TRUE(same_pos(sentried->x, sentried->y, 6, 4));
  EXPECT_TRUE(same_pos(idle->x, idle->y, 5, 4));
}

TEST_F(MoveTest, MovingEndsFortificationButNotAConnectingWorker)
{
  struct unit *fort = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct unit *worker = add_unit(me(), FX_UNIT_SETTLERS, 4, 4);

  set_unit_activity(fort, ACTIVITY_FORTIFIED);
  set_unit_activity(worker, ACTIVITY_ROAD);
  // Both units have an activity when they move; this flag is what lets the worker keep its own.
  worker->connecting = true;
  // Calls move_unit directly with a cost of 3, so the checks of the move request on busy units do
  // not come into play.
  move_unit(fort, 5, 4, true, false, 3);
  move_unit(worker, 5, 4, true, false, 3);
  EXPECT_EQ(fort->activity, ACTIVITY_IDLE);
  EXPECT_EQ(worker->activity, ACTIVITY_ROAD);
}

// The mover steps from (5, 4) to (6, 4) and the sentry stands at (x, 4). At x = 7 it is one tile
// from the mover's new place, at x = 8 two tiles.
struct sentry_case {
  const char *what;
  int owner;
  int x;
  bool wakes;
};

TEST_F(MoveTest, SentriesWakeOnlyForEnemiesTheySee)
{
  /* The fixture's warriors see one tile around them. */
  const sentry_case cases[] = {
      {"enemy within sight", 1, 7, true},
      {"enemy out of sight", 1, 8, false},
      {"ally", 2, 7, false},
  };

  for (const sentry_case &c : cases) {
    struct player *owner = get_player(c.owner);
    struct unit *sentry = add_unit(owner, FX_UNIT_WARRIORS, c.x, 4);

    set_unit_activity(sentry, ACTIVITY_SENTRY);
    // At (5, 4) the mover is still two tiles from the nearest sentry, outside its sight, so only
    // the step can wake it.
    struct unit *mover = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);

    move_unit(mover, 6, 4, true, false, 3);
    EXPECT_EQ(sentry->activity == ACTIVITY_IDLE, c.wakes) << c.what;
    // Both units go, or they would stand in the way of the next row.
    wipe_unit(mover);
    wipe_unit(sentry);
  }
}

TEST_F(MoveTest, AfterATreatyEndsForeignUnitsLeaveTheCities)
{
  // The alliance comes first so that the guest may stand in the friend's city; the peace set below
  // takes that right away.
  TestWorld::set_diplstate(me(), friend_(), DS_ALLIANCE);
  struct city *theirs = add_city(friend_(), 5, 5, "Greywater");
  struct city *home = add_city(me(), 10, 5, "Ashcombe");
  struct unit *guest = add_unit(me(), FX_UNIT_WARRIORS, 5, 5);
  struct unit *homeless_guest = add_unit(enemy(), FX_UNIT_WARRIORS, 2, 2);

  (void)theirs;
  (void)homeless_guest;
  TestWorld::set_diplstate(me(), friend_(), DS_PEACE);
  // The state was changed by hand, so the clearing of the stacks has to be called here too.
  resolve_unit_stacks(me(), friend_(), true);
  // Ashcombe is the only city of the guest's owner, so the destination is certain.
  EXPECT_TRUE(same_pos(guest->x, guest->y, home->x, home->y));
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Teleported your Warriors to Ashcombe.");

  /* Without a city of its own a unit is disbanded. */
  TestWorld::set_diplstate(enemy(), friend_(), DS_ALLIANCE);
  struct unit *lost = add_unit(enemy(), FX_UNIT_WARRIORS, 5, 5);
  // Kept because the unit is destroyed below and its pointer must not be read afterwards.
  const int lost_id = lost->id;

  TestWorld::set_diplstate(enemy(), friend_(), DS_WAR);
  drain_all();
  resolve_unit_stacks(enemy(), friend_(), true);
  EXPECT_EQ(find_unit_by_id(lost_id), nullptr);
  EXPECT_EQ(texts(conn(enemy())).front(), "Game: Disbanded your Warriors.");
}

} // namespace

namespace {

class OnlookerTest : public UnitsTest {};

/* Whoever saw the unit where it was or sees it where it is gets it. */
TEST_F(OnlookerTest, AMoveIsJudgedAtBothTiles)
{
  // Only the two tiles ahead are hidden from this player; the starting tile at (5, 4) stays in
  // view.
  unknow(peaceful(), 6, 4);
  unknow(peaceful(), 7, 4);
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);

  // A rate of 9 is enough for three steps of 3. The unit already exists, so its moves are raised
  // separately.
  unit_types[FX_UNIT_WARRIORS].move_rate = 9;
  punit->moves_left = 9;
  drain_all();

  ASSERT_TRUE(handle_unit_move_request(punit, 6, 4, false, false));
  // The step goes from a seen tile to an unseen one. Seeing the start is enough, and the packet
  // already holds the new position.
  const std::vector<Seen> leaving = seen(conn(peaceful()));

  ASSERT_EQ(leaving.size(), 1u);
  EXPECT_EQ(leaving[0].type, PACKET_SHORT_UNIT);
  EXPECT_EQ(leaving[0].short_unit.x, 6);

  ASSERT_TRUE(handle_unit_move_request(punit, 7, 4, false, false));
  // Neither (6, 4) nor (7, 4) is seen, so nothing may be sent.
  EXPECT_TRUE(seen(conn(peaceful())).empty());
  /* Who sees both tiles got both moves. */
  EXPECT_EQ(seen(conn(enemy())).size(), 2u);
}

} // namespace

namespace {

// Adds no state of its own; it covers a move that ends in a change of a city's owner.
class ConquestTest : public UnitsTest {};

TEST_F(ConquestTest, ALandUnitEnteringAnEmptyEnemyCityTakesIt)
{
  struct city *pcity = add_city(enemy(), 5, 4, "Thistlewick");
  const int city_id = pcity->id;

  pcity->size = 3;
  // Keeps the citizens in step with the size: three people, all counted here.
  pcity->ppl_elvis = 3;
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);

  EXPECT_TRUE(handle_unit_move_request(punit, 5, 4, false, false));
  EXPECT_TRUE(same_pos(punit->x, punit->y, 5, 4));

  /* A city above size 1 changes hands. */
  struct city *taken = map_get_city(5, 4);

  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(city_owner(taken), me());
  // The city can still be found by its old id after the change of owner.
  EXPECT_NE(find_city_by_id(city_id), nullptr);
}

} // namespace
