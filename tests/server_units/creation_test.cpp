/* Creating and removing units, the change of type, the loss of a
 * transport at sea, and the unit packets each connection receives. */
#include <set>

#include "city.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "unit.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// Checks what happens to a unit record from creation to removal: its starting values, the lists it
// joins, how its state carries over a change of type, and what becomes of cargo when its ship is
// lost. The packet and text tests build the scene, empty the captures with drain_all(), make one
// change, and then read through seen(), types() or texts() what that change sent. Many tests edit
// the shared unit_types table in place, so the edit has to come before the call that depends on
// it.
class CreationTest : public UnitsTest {};

// moves_left and hp_left go unchanged into create_unit_full(), where -1 asks for the full value.
// The other fields, apart from the label and the spy switch, are results to expect.
struct create_case {
  const char *what;
  int moves_left;
  int hp_left;
  bool spy;
  bool moved, foul;
  int expect_moves, expect_hp;
};

TEST_F(CreationTest, MovesHitPointsAndTheMarksOfAUnitMadeFromAnother)
{
  // Zero or more moves mark the unit as moved, so 1 and 10 do while -1 and -2 do not. For a spy
  // anything but exactly -1 also sets foul, which is why -2 gives a foul unit that has not moved
  // and still has all 3 moves.
  const create_case cases[] = {
      {"fresh", -1, -1, false, false, false, 3, 10},
      {"fresh spy", -1, -1, true, false, false, 3, 10},
      {"spy that changed hands", 1, -1, true, true, true, 1, 10},
      {"spy with another negative value", -2, -1, true, false, true, 3, 10},
      {"moves above the rate are capped", 10, -1, false, true, false, 3, 10},
      {"damaged", -1, 4, false, false, false, 3, 4},
  };

  for (const create_case &c : cases) {
    // The flag is cleared for each row because the type table outlives the row; otherwise the spy
    // rows would make the later explorers spies too.
    unit_types[FX_UNIT_EXPLORER].flags &= ~(uint64_t{1} << F_SPY);
    if (c.spy) {
      unit_types[FX_UNIT_EXPLORER].flags |= uint64_t{1} << F_SPY;
    }
    struct unit *punit = create_unit_full(me(), 3, 3, FX_UNIT_EXPLORER, false,
                                          0, c.moves_left, c.hp_left);

    ASSERT_NE(punit, nullptr) << c.what;
    EXPECT_EQ(punit->moved, c.moved) << c.what;
    EXPECT_EQ(punit->foul, c.foul) << c.what;
    EXPECT_EQ(punit->moves_left, c.expect_moves) << c.what;
    EXPECT_EQ(punit->hp, c.expect_hp) << c.what;
    // A new unit must be found three ways: by id, on its tile and among its owner's units.
    EXPECT_EQ(find_unit_by_id(punit->id), punit) << c.what;
    EXPECT_EQ(unit_list_find(&map_get_tile(3, 3)->units, punit->id), punit);
    EXPECT_EQ(unit_list_find(&me()->units, punit->id), punit);
    wipe_unit(punit);
  }
}

TEST_F(CreationTest, AHomelessTypeJoinsNoCityWhateverHomeIsAsked)
{
  struct city *pcity = add_city(me(), 5, 5, "Ravensholm");
  struct unit *supported = add_unit(me(), FX_UNIT_WARRIORS, 5, 5, pcity);

  EXPECT_EQ(supported->homecity, pcity->id);
  EXPECT_EQ(unit_list_find(&pcity->units_supported, supported->id), supported);

  // Set between two calls with the same arguments, so the flag alone explains the different home.
  unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_NOHOME;
  struct unit *homeless = add_unit(me(), FX_UNIT_WARRIORS, 5, 5, pcity);

  EXPECT_EQ(homeless->homecity, 0);
  EXPECT_EQ(unit_list_find(&pcity->units_supported, homeless->id), nullptr);
}

TEST_F(CreationTest, OwnerGetsTheFullRecordOthersWhoSeeTheShortOne)
{
  CaptureConn *observer = add_observer();

  // This player loses sight of the tile before the unit appears, so nothing may reach it, neither
  // now nor at the removal.
  unknow(peaceful(), 4, 4);
  drain_all();

  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  const std::vector<Seen> mine = seen(conn(me()));
  const std::vector<Seen> theirs = seen(conn(enemy()));

  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].type, PACKET_UNIT_INFO);
  EXPECT_EQ(mine[0].info.id, punit->id);
  // The unit has no goto, which the record shows as 255 in both coordinates.
  EXPECT_EQ(mine[0].info.goto_dest_x, 255);
  EXPECT_EQ(mine[0].info.goto_dest_y, 255);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0].type, PACKET_SHORT_UNIT);
  EXPECT_EQ(theirs[0].short_unit.id, punit->id);
  EXPECT_EQ(theirs[0].short_unit.packet_use, UNIT_INFO_IDENTITY);
  EXPECT_TRUE(seen(conn(peaceful())).empty());
  EXPECT_EQ(types(observer), std::vector<enum packet_type>{PACKET_UNIT_INFO});

  /* Removal reaches those who see the tile, and the observer. */
  const int id = punit->id;

  // The id is copied beforehand because punit may not be read once wiped. The counts of one below
  // also rely on the earlier seen() and types() calls having taken the creation packets.
  wipe_unit(punit);
  for (CaptureConn *pconn : {conn(me()), conn(enemy()), observer}) {
    const std::vector<Seen> s = seen(pconn);

    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].type, PACKET_REMOVE_UNIT);
    EXPECT_EQ(s[0].removed, id);
  }
  EXPECT_TRUE(seen(conn(peaceful())).empty());
}

TEST_F(CreationTest, OthersSeeGotoPatrolAndExploringAsIdle)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  const enum unit_activity shown_idle[] = {ACTIVITY_GOTO, ACTIVITY_EXPLORE,
                                           ACTIVITY_PATROL};

  for (enum unit_activity act : shown_idle) {
    set_unit_activity(punit, act);
    // Drained after the change of activity, so that element 0 is the record from send_unit_info().
    drain_all();
    send_unit_info(nullptr, punit);
    EXPECT_EQ(seen(conn(me()))[0].info.activity, act);
    EXPECT_EQ(seen(conn(enemy()))[0].short_unit.activity, ACTIVITY_IDLE);
  }
  // The counterpart: an activity outside the list reaches others as it is.
  set_unit_activity(punit, ACTIVITY_FORTIFYING);
  drain_all();
  send_unit_info(nullptr, punit);
  EXPECT_EQ(seen(conn(enemy()))[0].short_unit.activity, ACTIVITY_FORTIFYING);
}

TEST_F(CreationTest, TheSerialNumberSkipsZero)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct packet_short_unit packet = {};
  int previous = -1;
  bool wrapped = false;

  // More than 65535 rounds, so the counter passes its top wherever it starts.
  for (int i = 0; i < 70000; i++) {
    package_short_unit(punit, &packet, false, UNIT_INFO_CITY_PRESENT, 7, true);
    ASSERT_NE(packet.serial_num, 0);
    ASSERT_LE(packet.serial_num, 65535);
    if (previous == 65535) {
      EXPECT_EQ(packet.serial_num, 1);
      wrapped = true;
    }
    previous = packet.serial_num;
  }
  EXPECT_TRUE(wrapped);
  /* Without a new number the current one is kept. */
  package_short_unit(punit, &packet, false, UNIT_INFO_IDENTITY, 0, false);
  EXPECT_EQ(packet.serial_num, previous);
  // The packet is reused and held 7 from the loop, so 0 shows that the field is written again.
  EXPECT_EQ(packet.info_city_id, 0);
}

struct upgrade_case {
  int old_full, new_full, hp;
  int expect_hp;
};

TEST_F(CreationTest, UpgradingKeepsTheDamageRatioNeverBelowOneHitPoint)
{
  // The results fit hp * new_full / old_full in whole numbers, multiplied first: 5 * 20 / 10 = 10,
  // whereas 5 / 10 would already be 0.
  const upgrade_case cases[] = {
      {10, 20, 5, 10}, /* half of 20 */
      {10, 20, 10, 20},
      {30, 10, 1, 1}, /* 10 / 30 rounds to 0, raised to 1 */
      {10, 10, 7, 7},
  };

  for (const upgrade_case &c : cases) {
    unit_types[FX_UNIT_WARRIORS].hp = c.old_full;
    unit_types[FX_UNIT_SPEARMEN].hp = c.new_full;
    struct unit *punit =
        create_unit_full(me(), 4, 4, FX_UNIT_WARRIORS, true, 0, -1, c.hp);

    upgrade_unit(punit, FX_UNIT_SPEARMEN);
    EXPECT_EQ(punit->type, FX_UNIT_SPEARMEN);
    EXPECT_EQ(punit->hp, c.expect_hp) << c.old_full << "->" << c.new_full;
    EXPECT_TRUE(punit->veteran);
    wipe_unit(punit);
  }
}

TEST_F(CreationTest, UpgradingKeepsTheRatioOfMovesLeft)
{
  unit_types[FX_UNIT_GALLEY].move_rate = 6;
  // The ship stays on ocean after the change, so its new type must be a sea mover.
  unit_types[FX_UNIT_GUNMEN].move_type = SEA_MOVING;
  unit_types[FX_UNIT_GUNMEN].move_rate = 9;
  ocean(0, 0, 4, 4);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 1, 1);

  ship->moves_left = 4;
  upgrade_unit(ship, FX_UNIT_GUNMEN);
  // 36 / 6 = 6; dividing first would give 4 * 1 = 4.
  EXPECT_EQ(ship->moves_left, 4 * 9 / 6);
}

/* A galley of mine sinks at sea carrying three units; a friend's galley
 * there has one free place. */
class SinkingTest : public UnitsTest {
protected:
  void SetUp() override
  {
    UnitsTest::SetUp();
    unit_types[FX_UNIT_GALLEY].transport_capacity = 3;
    /* The friend's ship, of room 2. */
    unit_types[FX_UNIT_GUNMEN].move_type = SEA_MOVING;
    unit_types[FX_UNIT_GUNMEN].transport_capacity = 2;
    unit_types[FX_UNIT_CHIEF].flags |= uint64_t{1} << F_UNDISBANDABLE;
    ocean(0, 0, 6, 6);
  }

  // Marks the unit as cargo directly, without any loading code. The carrier must stand on (2, 2)
  // as well, and is recorded by id, not by pointer.
  struct unit *carried(struct player *pplayer, int type, struct unit *by)
  {
    struct unit *punit = add_unit(pplayer, type, 2, 2);

    punit->transported_by = by->id;
    return punit;
  }
};

TEST_F(SinkingTest, OnlyTheExcessIsLostOrdinaryUnitsFirst)
{
  struct unit *theirs = add_unit(friend_(), FX_UNIT_GUNMEN, 2, 2);

  carried(friend_(), FX_UNIT_WARRIORS, theirs);

  struct unit *mine = add_unit(me(), FX_UNIT_GALLEY, 2, 2);
  struct unit *w1 = carried(me(), FX_UNIT_WARRIORS, mine);
  // Created between the two warriors, so that being first or last in a list cannot explain its
  // survival.
  struct unit *keeper = carried(me(), FX_UNIT_CHIEF, mine);
  struct unit *w2 = carried(me(), FX_UNIT_WARRIORS, mine);
  const int w1_id = w1->id, w2_id = w2->id, keeper_id = keeper->id;

  drain_all();
  wipe_unit(mine);

  /* Room for one of the three: both ordinary units go, the undisbandable
   * one boards the friend's ship. */
  EXPECT_EQ(find_unit_by_id(w1_id), nullptr);
  EXPECT_EQ(find_unit_by_id(w2_id), nullptr);
  ASSERT_NE(find_unit_by_id(keeper_id), nullptr);
  EXPECT_EQ(find_unit_by_id(keeper_id)->transported_by, theirs->id);
  // The friend's own warriors and the newcomer: the passenger already aboard keeps its place.
  EXPECT_EQ(get_transporter_occupancy(theirs), 2);
  /* Ordinary units go without a word. */
  EXPECT_TRUE(texts(conn(me())).empty());
}

TEST_F(SinkingTest, UndisbandableCargoWithoutACoastalCityIsLostWithTheText)
{
  // No city and no second ship are added, so the cargo has nowhere to go.
  struct unit *mine = add_unit(me(), FX_UNIT_GALLEY, 2, 2);
  struct unit *chief = carried(me(), FX_UNIT_CHIEF, mine);
  const int chief_id = chief->id;

  drain_all();
  wipe_unit(mine);

  EXPECT_EQ(find_unit_by_id(chief_id), nullptr);
  EXPECT_EQ(texts(conn(me())), std::vector<std::string>{
                                   "Game: Chief lost when Galley was lost."});
  EXPECT_TRUE(unit_list_size(&map_get_tile(2, 2)->units) == 0);
}

TEST_F(SinkingTest, WithoutWipingCargoTheCargoIsOnlyUnmarked)
{
  struct unit *mine = add_unit(me(), FX_UNIT_GALLEY, 2, 2);
  struct unit *w = carried(me(), FX_UNIT_WARRIORS, mine);
  const int id = w->id;

  // With false the cargo outlives the ship even on ocean; its transported_by must still be reset
  // to -1, or it would name a ship that is gone.
  wipe_unit_spec_safe(mine, false);
  ASSERT_NE(find_unit_by_id(id), nullptr);
  EXPECT_EQ(find_unit_by_id(id)->transported_by, -1);
}

TEST_F(CreationTest, LosingAGameLossUnitTellsEveryoneAndKillsTheOwner)
{
  unit_types[FX_UNIT_CHIEF].flags |= uint64_t{1} << F_GAMELOSS;
  struct unit *chief = add_unit(me(), FX_UNIT_CHIEF, 4, 4);

  me()->is_alive = true;
  drain_all();
  wipe_unit(chief);

  EXPECT_TRUE(me()->is_dying);
  const std::vector<std::string> mine = texts(conn(me()));

  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], std::string("Unable to defend Chief, ") + me()->name
                         + " has lost the game.");
  EXPECT_EQ(mine[1],
            "Losing Chief meant losing the game! Be more careful next time!");
  // Others get the public announcement alone; the second line above is for the owner.
  EXPECT_EQ(texts(conn(enemy())).size(), 1u);
}

} // namespace
