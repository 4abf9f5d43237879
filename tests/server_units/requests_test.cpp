/* The unit requests: activities from the unit packet and what the wire may
 * carry, disbanding, home cities, upgrades, unloading, founding errors and
 * waypoint routes. */
#include <string>

#include "city.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// Tests of the request handlers, called as if a player's packet had arrived. Each test fills a
// packet, passes it with the sending player to a handler, and checks the units, cities and texts
// that result.
class RequestsTest : public UnitsTest {
protected:
  // Gives a packet that matches the unit's present state. A test then alters one field, so that
  // field alone is the request.
  static struct packet_unit_info info_of(const struct unit *punit)
  {
    return unit_request_info(punit);
  }
};

TEST_F(RequestsTest, TheUnitPacketChangesActivityOrMovesOneStep)
{
  struct unit *punit = add_unit(me(), FX_UNIT_SETTLERS, 4, 4);
  struct packet_unit_info info = info_of(punit);

  info.activity = ACTIVITY_ROAD;
  handle_unit_info(me(), &info);
  EXPECT_EQ(punit->activity, ACTIVITY_ROAD);

  /* The same activity again changes nothing and sends nothing... */
  drain_all();
  handle_unit_info(me(), &info);
  EXPECT_TRUE(seen(conn(me())).empty());
  /* ...unless the unit was under automatic control, which it leaves. */
  punit->ai.control = true;
  // The packet still asks for the road the unit is building, so the end of automatic control is
  // the only change.
  handle_unit_info(me(), &info);
  EXPECT_FALSE(punit->ai.control);

  /* A working unit does not move; an idle one does. */
  info = info_of(punit);
  // The packet still carries the road activity, so it asks a working unit to move.
  info.x = 5;
  handle_unit_info(me(), &info);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 4));
  info = info_of(punit);
  // Stopping and moving take two packets: this one only changes the activity, and the next one,
  // with the same activity and a new x, moves the unit.
  info.activity = ACTIVITY_IDLE;
  handle_unit_info(me(), &info);
  EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
  info.x = 5;
  handle_unit_info(me(), &info);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 5, 4));

  /* Neither another player's unit nor a far tile. */
  struct unit *theirs = add_unit(enemy(), FX_UNIT_WARRIORS, 8, 8);
  struct packet_unit_info foreign = info_of(theirs);

  // The tile is next to the unit, so the distance cannot be the cause of the refusal; only the
  // owner is wrong.
  foreign.x = 9;
  handle_unit_info(me(), &foreign);
  EXPECT_TRUE(same_pos(theirs->x, theirs->y, 8, 8));
}

TEST_F(RequestsTest, ValuesFromTheWireAreCheckedBeforeUse)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  // Below the range, the unknown marker, the end marker itself and a value far beyond it.
  const int bad_activity[] = {-1, ACTIVITY_UNKNOWN, ACTIVITY_LAST, 1000};
  // Covers a negative value, values with more than one bit set, such as 3, and the largest 32-bit
  // integer.
  const int bad_target[] = {-1, 3, S_ROAD | S_MINE, 1 << 13, 0x7fffffff};

  for (int a : bad_activity) {
    // A fresh packet for each value, so nothing of the last attempt is carried over.
    struct packet_unit_info info = info_of(punit);

    info.activity = a;
    handle_unit_info(me(), &info);
    EXPECT_EQ(punit->activity, ACTIVITY_IDLE) << a;
  }
  for (int t : bad_target) {
    struct packet_unit_info info = info_of(punit);

    info.activity = ACTIVITY_PILLAGE;
    // The cast is needed to put a number that names no enumerator into the field.
    info.activity_target = static_cast<enum tile_special_type>(t);
    handle_unit_info(me(), &info);
    EXPECT_EQ(punit->activity, ACTIVITY_IDLE) << t;
  }

  struct packet_unit_info off_map = info_of(punit);

  off_map.x = -1;
  handle_unit_info(me(), &off_map);
  // Both coordinates now lie beyond the far edges, after the negative x of the first attempt.
  off_map.x = map.xsize + 5;
  off_map.y = map.ysize + 5;
  handle_unit_info(me(), &off_map);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 4));

  struct packet_unit_connect connect = {};

  connect.unit_id = punit->id;
  connect.activity_type = ACTIVITY_UNKNOWN;
  // The destination is a plain neighbouring tile, so only the activity can be at fault.
  connect.dest_x = 5;
  connect.dest_y = 4;
  handle_unit_connect(me(), &connect);
  EXPECT_FALSE(punit->connecting);
}

TEST_F(RequestsTest, APatrolSetWithoutARouteStopsAtTheEndOfTheTurn)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct packet_unit_info info = info_of(punit);

  info.activity = ACTIVITY_PATROL;
  handle_unit_info(me(), &info);
  // The packet may set a patrol without a route; only the update below finds nothing to follow and
  // ends it.
  ASSERT_EQ(punit->activity, ACTIVITY_PATROL);
  update_unit_activity(punit);
  EXPECT_EQ(punit->activity, ACTIVITY_IDLE);
}

TEST_F(RequestsTest, DisbandingInAnAlliedCityGivesItHalfTheCost)
{
  struct city *theirs = add_city(friend_(), 4, 4, "Kingsmere");
  struct unit *punit = add_unit(me(), FX_UNIT_GUNMEN, 4, 4);
  struct packet_unit_request req = {};

  theirs->shield_stock = 5;
  req.unit_id = punit->id;
  handle_unit_disband(me(), &req);
  // Gunmen cost 40, so the stock goes from 5 to 5 + 20 = 25.
  EXPECT_EQ(theirs->shield_stock, 5 + 40 / 2);
  // The 20 shields are also counted apart from the stock.
  EXPECT_EQ(theirs->disbanded_shields, 40 / 2);
  EXPECT_EQ(unit_list_size(&me()->units), 0);

  // The flags are a 64-bit mask, so the 1 must be 64 bits wide before the shift.
  unit_types[FX_UNIT_CHIEF].flags |= uint64_t{1} << F_UNDISBANDABLE;
  struct unit *chief = add_unit(me(), FX_UNIT_CHIEF, 6, 6);

  req.unit_id = chief->id;
  drain_all();
  handle_unit_disband(me(), &req);
  EXPECT_NE(find_unit_by_id(chief->id), nullptr);
  EXPECT_EQ(texts(conn(me())),
            std::vector<std::string>{"Game: Chief refuses to disband!"});
}

// One request to make the target city the unit's home, with the state it starts from and whether
// the home may change.
struct homecity_case {
  const char *what;
  // True puts the unit at (6, 6) in the target city, false at (7, 6) beside it.
  bool in_city;
  bool nohome;
  bool same_home;
  bool changes;
};

TEST_F(RequestsTest, AHomeCityChangesOnlyInANewCityWhereTheUnitStands)
{
  const homecity_case cases[] = {
      {"in a new city", true, false, false, true},
      {"next to the city", false, false, false, false},
      {"homeless type", true, true, false, false},
      {"already its home", true, false, true, false},
  };

  for (const homecity_case &c : cases) {
    struct city *old_home = add_city(me(), 2, 2, "Oldhaven");
    struct city *target = add_city(me(), 6, 6, "Newhaven");
    struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, c.in_city ? 6 : 7, 6,
                                  c.same_home ? target : old_home);

    if (c.nohome) {
      // Set after the unit was made, so the unit still has a home that the request could change.
      unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_NOHOME;
    }
    struct packet_unit_request req = {};

    req.unit_id = punit->id;
    req.city_id = target->id;
    handle_unit_change_homecity(me(), &req);
    if (c.changes) {
      EXPECT_EQ(punit->homecity, target->id) << c.what;
      // The unit's field and the two cities' support lists have to agree: the unit enters the new
      // list and leaves the old one.
      EXPECT_EQ(unit_list_find(&target->units_supported, punit->id), punit);
      EXPECT_EQ(unit_list_find(&old_home->units_supported, punit->id),
                nullptr);
    } else {
      EXPECT_EQ(punit->homecity, c.same_home ? target->id : old_home->id)
          << c.what;
      // When the target was the home from the start it supports this one unit, and asking again
      // must not list it twice.
      EXPECT_EQ(unit_list_size(&target->units_supported), c.same_home ? 1 : 0)
          << c.what;
    }
    // The type table is shared by all rows, so the flag must not stay set for the next one.
    unit_types[FX_UNIT_WARRIORS].flags &= ~(uint64_t{1} << F_NOHOME);
    wipe_unit(punit);
    game_remove_city(old_home);
    game_remove_city(target);
  }
}

TEST_F(RequestsTest, UpgradingAllOfATypeStopsAtTheFirstItCannotPayFor)
{
  fixture_learn(me(), {FX_TECH_METALWORK});
  add_city(me(), 4, 4, "Steelford");
  struct unit *units[3];

  // A reference to the array element, so the new pointer is stored in the array and not in a copy.
  for (struct unit *&punit : units) {
    punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  }
  // Stands in no city, so the request must pass it over and not charge for it.
  struct unit *outside = add_unit(me(), FX_UNIT_WARRIORS, 8, 8);
  const int price =
      unit_upgrade_price(me(), FX_UNIT_WARRIORS, FX_UNIT_SPEARMEN);

  ASSERT_EQ(price, 41); /* m = 20 - 5: 2 * 15 + 225 / 20 */
  // 2 * 41 + 5 = 87 gold pays for two upgrades and leaves 5, too little for the third.
  me()->economic.gold = 2 * price + 5;
  drain_all();

  struct packet_unittype_info packet = {};

  packet.type = FX_UNIT_WARRIORS;
  handle_upgrade_unittype_request(me(), &packet);

  /* The player's list is newest first. */
  EXPECT_EQ(outside->type, FX_UNIT_WARRIORS);
  // So units[2] and units[1] are served first, and the money runs out at units[0].
  EXPECT_EQ(units[2]->type, FX_UNIT_SPEARMEN);
  EXPECT_EQ(units[1]->type, FX_UNIT_SPEARMEN);
  EXPECT_EQ(units[0]->type, FX_UNIT_WARRIORS);
  EXPECT_EQ(me()->economic.gold, 5);
  const std::vector<std::string> t = texts(conn(me()));

  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), "Game: 2 Warriors upgraded to Spearmen for 82 gold.");

  // With 5 gold left not even one upgrade can be paid, and the player is told so.
  handle_upgrade_unittype_request(me(), &packet);
  EXPECT_EQ(texts(conn(me())).back(), "Game: No units could be upgraded.");
  // For this type the player has no upgrade at all, which gives a different refusal.
  packet.type = FX_UNIT_GUNMEN;
  handle_upgrade_unittype_request(me(), &packet);
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Illegal packet, can't upgrade Gunmen (yet).");
}

TEST_F(RequestsTest, UpgradingOneUnitNeedsTheCityAndTheGold)
{
  fixture_learn(me(), {FX_TECH_METALWORK});
  struct city *pcity = add_city(me(), 4, 4, "Steelford");
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 5, 4);
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  req.city_id = pcity->id;
  // One short of the price of 41, so both conditions fail at first; the text shows that the place
  // is checked before the gold.
  me()->economic.gold = 40;
  drain_all();
  handle_unit_upgrade_request(me(), &req);
  EXPECT_EQ(texts(conn(me())).back(), "Game: Illegal move, unit not in city!");

  // Puts the unit into the city at no cost in moves, which leaves the gold as the only obstacle.
  move_unit(punit, 4, 4, false, false, 0);
  handle_unit_upgrade_request(me(), &req);
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Insufficient funds, upgrade costs 41.");
  // The exact price is enough and leaves nothing.
  me()->economic.gold = 41;
  handle_unit_upgrade_request(me(), &req);
  EXPECT_EQ(texts(conn(me())).back(),
            "Game: Warriors upgraded to Spearmen for 41 gold.");
  EXPECT_EQ(punit->type, FX_UNIT_SPEARMEN);
  EXPECT_EQ(me()->economic.gold, 0);
}

TEST_F(RequestsTest, UnloadingWakesTheSentriedCargoTheTransporterCarries)
{
  ocean(3, 3, 3, 3);
  struct unit *ship = add_unit(me(), FX_UNIT_GALLEY, 4, 4);
  struct unit *cargo = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  // Sentried on the same tile but with no link to the ship. It must sleep on, because unloading
  // goes by the carrier and not by the tile.
  struct unit *plane = add_unit(me(), FX_UNIT_FIGHTER, 4, 4);

  cargo->transported_by = ship->id;
  set_unit_activity(cargo, ACTIVITY_SENTRY);
  set_unit_activity(plane, ACTIVITY_SENTRY);

  struct packet_unit_request req = {};

  req.unit_id = ship->id;
  handle_unit_unload_request(me(), &req);
  EXPECT_EQ(cargo->activity, ACTIVITY_IDLE);
  EXPECT_EQ(plane->activity, ACTIVITY_SENTRY);
}

// One refused request to build or join, with the single text the owner must get.
struct build_error_case {
  const char *what;
  int type;
  // The same request founds a city on open land and joins one where a city stands; this picks
  // between the two.
  bool in_city;
  int moves;
  const char *text;
};

TEST_F(RequestsTest, FoundingAndJoiningRefusalsSayWhy)
{
  const build_error_case cases[] = {
      {"not a founder", FX_UNIT_WARRIORS, false, 3,
       "Game: Only Settlers can build a city."},
      {"no moves", FX_UNIT_SETTLERS, false, 0,
       "Game: Settlers unit has no moves left to build city."},
      {"cannot join", FX_UNIT_WARRIORS, true, 3, "Game: Can't add to a city."},
      {"too big", FX_UNIT_SETTLERS, true, 3,
       "Game: Joinville is too big to add Settlers."},
  };

  // Lets Settlers pass the check on joining, so that their row reaches the check on size. Warriors
  // do not have the flag and stop earlier.
  unit_types[FX_UNIT_SETTLERS].flags |= uint64_t{1} << F_ADD_TO_CITY;
  for (const build_error_case &c : cases) {
    struct city *pcity =
        c.in_city ? add_city(me(), 4, 4, "Joinville") : nullptr;

    if (pcity) {
      // Already at the limit, so any added citizens would be too many.
      pcity->size = game.add_to_size_limit;
    }
    struct unit *punit = add_unit(me(), c.type, 4, 4);
    struct packet_unit_request req = {};

    punit->moves_left = c.moves;
    req.unit_id = punit->id;
    sz_strlcpy(req.name, "Newtown");
    drain_all();
    handle_unit_build_city(me(), &req);
    const std::vector<std::string> t = texts(conn(me()));

    // Exactly one text: a refusal gives one reason and not a list of them.
    ASSERT_EQ(t.size(), 1u) << c.what;
    EXPECT_EQ(t[0], c.text) << c.what;
    // A refused founder or joiner is not used up.
    EXPECT_NE(find_unit_by_id(punit->id), nullptr) << c.what;
    wipe_unit(punit);
    if (pcity) {
      game_remove_city(pcity);
    }
  }
}

TEST_F(RequestsTest, AFounderWithASillyNameIsRefused)
{
  struct unit *punit = add_unit(me(), FX_UNIT_SETTLERS, 4, 4);
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  sz_strlcpy(req.name, "");
  drain_all();
  handle_unit_build_city(me(), &req);
  EXPECT_EQ(texts(conn(me())),
            std::vector<std::string>{
                "Game: Let's not build a city with such a stupid name."});
  // The request ends before the unit is spent, so the player can try again with another name.
  EXPECT_NE(find_unit_by_id(punit->id), nullptr);
}

TEST_F(RequestsTest, RoutesOffTheMapOrOfBadLengthAreIgnoredWhole)
{
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 4, 4);
  struct packet_goto_route route = {};

  route.unit_id = punit->id;
  route.length = 0;
  EXPECT_FALSE(check_route(me(), &route));
  route.length = 2;
  route.pos[0] = {5, 4};
  // Rows run from 0 to ysize - 1, so this is the first one off the map. The position before it is
  // good, yet the whole route is refused.
  route.pos[1] = {5, map.ysize};
  EXPECT_FALSE(check_route(me(), &route));
  // One more than the longest route allowed.
  route.length = MAX_LEN_ROUTE + 1;
  EXPECT_FALSE(check_route(me(), &route));
  // The handler must drop the route as a whole: nothing is stored on the unit and it does not take
  // even the first step.
  handle_goto_route(me(), &route);
  EXPECT_EQ(punit->pgr, nullptr);
  EXPECT_TRUE(same_pos(punit->x, punit->y, 4, 4));

  route.length = 1;
  // The length and the position are now good, so only the owner of the unit is wrong.
  route.unit_id = add_unit(enemy(), FX_UNIT_WARRIORS, 8, 8)->id;
  EXPECT_FALSE(check_route(me(), &route));
}

} // namespace

namespace {

// Makes the explorer type a trader and gives the player a home city with some trade. The tests
// then send a caravan from home_ to a foreign city and check slots, gold and texts.
class CaravanTest : public UnitsTest {
protected:
  void SetUp() override
  {
    UnitsTest::SetUp();
    unit_types[FX_UNIT_EXPLORER].flags |= uint64_t{1} << F_TRADE_ROUTE;
    home_ = add_city(me(), 1, 1, "Homestead");
    home_->trade_prod = 10;
  }
  // Set anew in SetUp for each test; the city belongs to the game's world, so the fixture does not
  // free it.
  struct city *home_ = nullptr;
};

TEST_F(CaravanTest, AFullHomeWithBetterRoutesStillPaysAThirdAndUsesTheCaravan)
{
  const char *names[] = {"Ashby", "Birchmoor", "Coldwell", "Dunmere"};

  // Takes up every slot of the home city with a route worth 1000, so the new one cannot replace
  // any. There must be at least as many names as slots.
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    struct city *partner = add_city(me(), 1 + 3 * i, 8, names[i]);

    home_->trade[i] = partner->id;
    home_->trade_value[i] = 1000;
  }
  struct city *dest = add_city(peaceful(), 6, 4, "Farport");

  dest->trade_prod = 10;
  struct unit *caravan = add_unit(me(), FX_UNIT_EXPLORER, 5, 4, home_);
  const int id = caravan->id;
  // A third, rounded up: a bonus of 10 would give (10 + 2) / 3 = 4. It is worked out before the
  // move, while both cities are as the handler will find them.
  const int revenue =
      (get_caravan_enter_city_trade_bonus(home_, dest) + 2) / 3;

  // From zero, the gold at the end is the revenue itself.
  me()->economic.gold = 0;
  drain_all();
  /* Moving into the foreign city is the trade; the caravan does not
   * walk in. */
  EXPECT_TRUE(handle_unit_move_request(caravan, 6, 4, false, false));
  EXPECT_EQ(find_unit_by_id(id), nullptr);
  EXPECT_EQ(me()->economic.gold, revenue);
  // No route is made on the other side either, although the destination has room.
  EXPECT_EQ(city_num_trade_routes(dest), 0);
  EXPECT_EQ(texts(conn(me())),
            (std::vector<std::string>{
                "Game: Sorry, your Explorer cannot establish a trade route "
                "here!",
                "      The city of Homestead already has 4 better trade "
                "routes!",
                "Game: Your Explorer from Homestead has arrived in Farport, "
                "and revenues amount to "
                    + std::to_string(revenue) + " in gold and research."}));
}

TEST_F(CaravanTest, ANewRouteTakesTheFirstFreeSlotOfBothCities)
{
  struct city *dest = add_city(peaceful(), 6, 4, "Farport");
  struct unit *caravan = add_unit(me(), FX_UNIT_EXPLORER, 6, 5, home_);
  struct packet_unit_request req = {};

  home_->trade[0] = 9999; /* a route to a city now gone keeps its slot */
  req.unit_id = caravan->id;
  req.city_id = dest->id;
  EXPECT_TRUE(handle_unit_establish_trade(me(), &req));
  // Slot 0 is taken, so home uses slot 1 while the destination uses its slot 0. The two ends of a
  // route need not share an index.
  EXPECT_EQ(home_->trade[1], dest->id);
  EXPECT_EQ(dest->trade[0], home_->id);
}

TEST_F(CaravanTest, IntoAnAlliedCityACaravanSimplyMoves)
{
  // The only difference from the peace partner's city is the alliance: the caravan walks in and is
  // not used up.
  add_city(friend_(), 6, 4, "Allyton");
  struct unit *caravan = add_unit(me(), FX_UNIT_EXPLORER, 5, 4, home_);

  EXPECT_TRUE(handle_unit_move_request(caravan, 6, 4, false, false));
  EXPECT_TRUE(same_pos(caravan->x, caravan->y, 6, 4));
}

} // namespace
