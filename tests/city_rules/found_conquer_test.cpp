/* Founding, conquest, transfer and removal of cities: the palace, loot and
 * its draws, units lost or rehomed, the free palace, renaming, trade
 * routes and ships leaving a removed city. */
#include <gtest/gtest.h>

#include <string>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"

namespace {

// Plays short scenes on live city, player and map structures: a test founds cities, forces sizes,
// gold, buildings and advances to known values, then calls one function such as
// handle_unit_enter_city, transfer_city or remove_city. The outcome is read back from the same
// structures and from the messages the players were sent. Messages pile up while a scene is
// prepared, so drain_all clears them before the step under test. Cities and units can vanish in
// that step, so their ids are saved first and looked up afterwards in place of the old pointers.
class FoundConquer : public CityTest {
protected:
  // The base set-up comes first, and these settings are laid over it. War is what lets an entering
  // unit take a city, savepalace gives the loser of a capital a new palace, and a razing draw
  // below razechance, here 20, destroys the building.
  void SetUp() override
  {
    CityTest::SetUp();
    fixture_set_diplstate(p(0), p(1), DS_WAR);
    game.savepalace = true;
    game.razechance = 20;
    terrain_control.may_road = true;
  }

  struct unit *unit_at(int player, int type, int x, int y, int home = 0)
  {
    return create_unit(p(player), x, y, type, false, home, -1);
  }

  /* The unit of the player on the tile, if any. */
  static struct unit *find_unit_of(int player, int x, int y)
  {
    // Stops at the first match in list order. It serves where an id is no use: a unit rehomed by a
    // transfer comes back under a new id.
    unit_list_iterate(&map_get_tile(x, y)->units, punit) {
      if (punit->owner == player) {
        return punit;
      }
    } unit_list_iterate_end;
    return nullptr;
  }
};

TEST_F(FoundConquer, OnlyTheFirstCityGetsAPalaceAndEveryCityARoad)
{
  map_set_special(4, 4, S_FORTRESS);

  struct city *first = found(0, 4, 4, "First");
  struct city *second = found(0, 10, 4, "Second");

  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(city_got_building(first, B_PALACE));
  EXPECT_FALSE(city_got_building(second, B_PALACE));
  EXPECT_TRUE(p(0)->capital);
  EXPECT_TRUE(map_has_special(4, 4, S_ROAD));
  EXPECT_FALSE(map_has_special(4, 4, S_FORTRESS));
  EXPECT_EQ(first->size, 1);
  // City map coordinates count from the corner of a 5 by 5 square, so (2, 2) is the city's own
  // tile.
  EXPECT_EQ(get_worker_city(first, 2, 2), C_TILE_WORKER);
  EXPECT_EQ(first->ai.trade_want, 12 - city_corruption(first, 12));

  const auto got = texts(0);

  EXPECT_TRUE(has_text(got, "Game: You have founded First"));
  EXPECT_TRUE(has_text(got, "Game: You have founded Second"));
}

/* A city founded where its founder knows nothing (however the founder got
 * there) knows its own tile from the start and works it; the tiles around
 * it wait until they are known. */
TEST_F(FoundConquer, ACityOnATileItsOwnerDoesNotKnowWorksItsCentre)
{
  const int x = 12, y = 3;

  square_iterate(x, y, 2, mx, my) {
    map_clear_known(mx, my, p(0));
  } square_iterate_end;

  struct city *pcity = found(0, x, y, "Unknown_Shore");

  ASSERT_NE(pcity, nullptr);
  EXPECT_TRUE(map_is_known(x, y, p(0)));
  EXPECT_GT(map_get_seen(x, y, p(0)), 0);
  EXPECT_EQ(get_worker_city(pcity, 2, 2), C_TILE_WORKER);
  EXPECT_FALSE(map_is_known(x + 1, y, p(0)));
  // City map (3, 2) is the tile at x + 1, here (13, 3): it is unknown, so no worker may be put
  // there.
  EXPECT_EQ(get_worker_city(pcity, 3, 2), C_TILE_UNAVAILABLE);
}

TEST_F(FoundConquer, NeighboursSeeTheTilesACityWorks)
{
  // The centres are three columns apart and the city maps reach two, so columns 5 and 6 lie within
  // reach of both.
  struct city *a = found(0, 4, 4, "A");
  struct city *b = found(0, 7, 4, "B");
  int bx, by;

  /* Every tile worked by one city is unavailable to the other. */
  city_map_iterate(cx, cy) {
    int mx, my;

    // Takes a tile of A to the map and then into B's coordinates; tiles outside B's area are
    // skipped. Map (5, 4) is (3, 2) for A and (0, 2) for B, while (5, 2) falls on a cut corner of
    // B's map.
    if (!city_map_to_map(&mx, &my, a, cx, cy)
        || !map_to_city_map(&bx, &by, b, mx, my)) {
      continue;
    }
    if (get_worker_city(a, cx, cy) == C_TILE_WORKER) {
      EXPECT_EQ(get_worker_city(b, bx, by), C_TILE_UNAVAILABLE)
          << mx << "," << my;
    } else if (get_worker_city(b, bx, by) == C_TILE_WORKER) {
      EXPECT_EQ(get_worker_city(a, cx, cy), C_TILE_UNAVAILABLE);
    } else {
      EXPECT_EQ(get_worker_city(a, cx, cy), C_TILE_EMPTY);
      EXPECT_EQ(get_worker_city(b, bx, by), C_TILE_EMPTY);
    }
  } city_map_iterate_end;

  /* When the first city goes, its tiles become available again. */
  remove_city(a);
  city_map_iterate(cx, cy) {
    // Just B is left to claim tiles here, so what it does not work must be empty; a tile still
    // unavailable would be a leftover of A's claim.
    if (!is_city_center(cx, cy)
        && get_worker_city(b, cx, cy) != C_TILE_WORKER) {
      int mx, my;

      ASSERT_TRUE(city_map_to_map(&mx, &my, b, cx, cy));
      EXPECT_EQ(get_worker_city(b, cx, cy), C_TILE_EMPTY) << mx << "," << my;
    }
  } city_map_iterate_end;
}

/* The worked case: player 0, at war, takes player 1's size-5 capital
 * while player 1 holds 1000 gold. */
TEST_F(FoundConquer, TakingASizeFiveCapital)
{
  struct city *capital = found(1, 4, 4, "Capital");
  struct city *other = found(1, 10, 4, "Other");

  set_size(capital, 5);
  city_add_improvement(capital, B_BARRACKS);
  ASSERT_TRUE(city_got_building(capital, B_PALACE));

  const int capital_id = capital->id;
  // Both units are supported by the capital but stand apart: (4, 7) is outside the cities, (10, 4)
  // is inside Other. Their place decides their fate once the capital changes hands.
  struct unit *outside = unit_at(1, FX_UNIT_WARRIORS, 4, 7, capital_id);
  struct unit *elsewhere = unit_at(1, FX_UNIT_WARRIORS, 10, 4, capital_id);
  const int outside_id = outside->id;
  const int elsewhere_id = elsewhere->id;

  p(1)->economic.gold = 1000;
  p(0)->economic.gold = 50;

  struct unit *attacker = unit_at(0, FX_UNIT_WARRIORS, 4, 4);

  drain_all();

  /* The draws in order: the loot, one razing draw per building that is
   * no wonder (the palace goes without one), the free palace's city. */
  {
    // Each pair is the bound a draw asks for and the result it is given, so the order of the draws
    // is pinned as well as their values. The barracks take the draw of 100, and the last bound is
    // 1 because Other is the one city left for the palace.
    DrawRecorder script({{51, 17}, {100, 5}, {1, 0}});

    handle_unit_enter_city(attacker, capital);
    EXPECT_TRUE(script.script_done());
  }

  // 17 is the scripted draw and 25 the part that owes nothing to chance, 42 in all: the winner
  // goes from 50 to 92 gold and the loser from 1000 to 958.
  const int loot = 17 + 25;

  capital = find_city_by_id(capital_id);
  ASSERT_NE(capital, nullptr);
  EXPECT_EQ(capital->owner, 0);
  EXPECT_EQ(capital->size, 4);
  EXPECT_EQ(p(0)->economic.gold, 50 + loot);
  EXPECT_EQ(p(1)->economic.gold, 1000 - loot);
  EXPECT_FALSE(city_got_building(capital, B_PALACE));
  EXPECT_FALSE(city_got_building(capital, B_BARRACKS)); /* 5 is below 20 */

  /* The unit outside is lost; the one in the other city is rehomed. */
  EXPECT_EQ(find_unit_by_id(outside_id), nullptr);
  EXPECT_EQ(find_unit_by_id(elsewhere_id), nullptr);

  struct unit *rehomed = find_unit_of(1, 10, 4);

  ASSERT_NE(rehomed, nullptr);
  EXPECT_EQ(rehomed->homecity, other->id);
  EXPECT_EQ(unit_list_size(&capital->units_supported), 0);

  /* The loser's new capital. */
  EXPECT_TRUE(city_got_building(other, B_PALACE));

  const auto winner = texts(0);
  const auto loser = texts(1);

  EXPECT_TRUE(has_text(winner, "Game: You conquer Capital, your lootings "
                               "accumulate to "
                                   + std::to_string(loot) + " gold!"));
  EXPECT_TRUE(has_text(loser, std::string("Game: ") + p(0)->name
                                  + " conquered Capital and looted "
                                  + std::to_string(loot)
                                  + " gold from the city."));
  EXPECT_TRUE(
      has_text(loser, "Game: Warriors lost along with control of Capital."));
  EXPECT_TRUE(has_text(loser, "Game: You lost your capital Capital. A new "
                              "palace was built in Other."));
  sanity_check_all_cities();
}

TEST_F(FoundConquer, LiberatingAndDestroying)
{
  struct city *home = found(0, 4, 4, "Home");

  set_size(home, 3);
  // Hands the city over without a fight to set the scene. Player 0 is still its founder, which
  // makes the later capture a liberation.
  transfer_city(p(1), home, -1, false, false, false);
  ASSERT_EQ(home->owner, 1);
  p(1)->economic.gold = 0;
  drain_all();

  /* Back to its founder, from a player without gold: no loot, though
   * myrand(1) is still drawn. */
  struct unit *liberator =
      create_unit(p(0), 4, 4, FX_UNIT_WARRIORS, false, 0, -1);
  {
    DrawRecorder recorder;

    handle_unit_enter_city(liberator, home);
    ASSERT_FALSE(recorder.draws().empty());
    EXPECT_EQ(recorder.draws()[0], (Draw{1, 0}));
  }
  EXPECT_EQ(home->owner, 0);
  EXPECT_EQ(home->size, 2);
  EXPECT_TRUE(has_text(texts(0), "Game: You have liberated Home! Lootings "
                                 "accumulate to 0 gold."));

  /* A size-1 city is destroyed, without loot. */
  struct city *village = found(1, 10, 4, "Village");
  const int village_id = village->id;
  // Gold is set so that loot would be noticed: it must still be 500 afterwards, and no draw may be
  // made.
  const int gold = p(1)->economic.gold = 500;
  struct unit *raider =
      create_unit(p(0), 10, 4, FX_UNIT_WARRIORS, false, 0, -1);

  drain_all();
  {
    DrawRecorder recorder;

    handle_unit_enter_city(raider, village);
    EXPECT_TRUE(recorder.draws().empty());
  }
  EXPECT_EQ(find_city_by_id(village_id), nullptr);
  EXPECT_EQ(p(1)->economic.gold, gold);
  EXPECT_TRUE(has_text(texts(0), "Game: You destroy Village completely."));
  EXPECT_TRUE(
      has_text(texts(1), std::string("Game: Village has been destroyed by ")
                             + p(0)->name + "."));
}

TEST_F(FoundConquer, NothingHappensWithoutWar)
{
  fixture_set_diplstate(p(0), p(1), DS_PEACE);

  struct city *pcity = found(1, 4, 4, "Calm");

  set_size(pcity, 3);

  struct unit *visitor =
      create_unit(p(0), 4, 4, FX_UNIT_WARRIORS, false, 0, -1);

  handle_unit_enter_city(visitor, pcity);
  EXPECT_EQ(pcity->owner, 1);
  EXPECT_EQ(pcity->size, 3);
}

TEST_F(FoundConquer, ATakenCityWhoseNameTheTakerUsesIsRenamed)
{
  // Rule 1 keeps names unique within one player's cities, so both Twins can be founded. The clash
  // arises at the transfer, and the city that arrives is the one renamed.
  game.allowed_city_names = 1;
  found(0, 4, 4, "Twin");

  struct city *theirs = found(1, 10, 4, "Twin");

  drain_all();
  transfer_city(p(0), theirs, -1, false, false, false);
  EXPECT_STREQ(theirs->name, "City no. 1");
  EXPECT_TRUE(has_text(texts(0), "You already had a city called Twin. The "
                                 "city was renamed to City no. 1."));
}

TEST_F(FoundConquer, TradeRoutesAreSymmetricAndGoWithTheCity)
{
  struct city *a = found(0, 2, 2, "A");
  struct city *b = found(0, 12, 8, "B");

  establish_trade_route(a, b);
  EXPECT_EQ(a->trade[0], b->id);
  EXPECT_EQ(b->trade[0], a->id);

  const int b_id = b->id;

  remove_city(b);
  EXPECT_EQ(find_city_by_id(b_id), nullptr);
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    EXPECT_EQ(a->trade[i], 0);
  }
}

TEST_F(FoundConquer, ShipsLeaveARemovedCityByTheFirstOceanNeighbour)
{
  /* Ocean to the north-east and south-west: rows run north to south, so
   * the north-east tile comes first. */
  map_set_terrain(5, 3, T_OCEAN);
  map_set_terrain(3, 5, T_OCEAN);

  struct city *port = found(0, 4, 4, "Port");
  struct unit *ship = create_unit(p(0), 4, 4, FX_UNIT_GALLEY, false, 0, -1);
  const int ship_id = ship->id;

  drain_all();
  remove_city(port);
  ship = find_unit_by_id(ship_id);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->x, 5);
  EXPECT_EQ(ship->y, 3);
  EXPECT_TRUE(has_text(texts(0), "Game: Moved Galley out of disbanded city "
                                 "Port to avoid being landlocked."));

  /* Inland, the ship is stranded. */
  struct city *inland = found(0, 10, 8, "Inland");
  struct unit *stuck = create_unit(p(0), 10, 8, FX_UNIT_GALLEY, false, 0, -1);
  const int stuck_id = stuck->id;

  drain_all();
  remove_city(inland);
  EXPECT_EQ(find_unit_by_id(stuck_id), nullptr);
  EXPECT_TRUE(has_text(texts(0), "Game: When Inland was disbanded your Galley "
                                 "could not get out, and it was therefore "
                                 "stranded."));
}

TEST_F(FoundConquer, ClosestOwnedCity)
{
  // Gives Coastal, at (12, 4), an ocean neighbour. Seen from (4, 4), Near is 2 tiles off and
  // Coastal 8, so Coastal is the answer just when the sea is required or Near is excluded.
  map_set_terrain(13, 4, T_OCEAN);

  struct city *near = found(0, 6, 4, "Near");
  struct city *coastal = found(0, 12, 4, "Coastal");

  EXPECT_EQ(find_closest_owned_city(p(0), 4, 4, false, nullptr), near);
  EXPECT_EQ(find_closest_owned_city(p(0), 4, 4, true, nullptr), coastal);
  EXPECT_EQ(find_closest_owned_city(p(0), 4, 4, false, near), coastal);
  EXPECT_EQ(find_closest_owned_city(p(1), 4, 4, false, nullptr), nullptr);
}

TEST_F(FoundConquer,
       ATransferMovesWonderEffectsSellsObsoleteBuildingsAndFixesProduction)
{
  found(1, 10, 6, "Seat");

  struct city *pcity = found(1, 4, 4, "Prize");

  set_size(pcity, 3);
  fixture_give_building(pcity, B_PYRAMIDS);
  city_add_improvement(pcity, B_BARRACKS);
  ASSERT_NE(p(1)->improvements[B_PYRAMIDS], I_NONE);
  /* The taker cannot build what the city builds, and its advances make
   * the barracks obsolete. */
  fixture_learn(p(0), {FX_TECH_METALWORK, FX_TECH_LETTERING, FX_TECH_SCRIPT,
                       FX_TECH_POWDER});
  fixture_learn(p(1), {FX_TECH_LETTERING, FX_TECH_SCRIPT, FX_TECH_COINAGE,
                       FX_TECH_METALWORK});
  pcity->is_building_unit = true;
  pcity->currently_building = FX_UNIT_MARINE;
  city_add_improvement(pcity, B_PORT);
  ASSERT_TRUE(can_build_unit_direct(pcity, FX_UNIT_MARINE));
  // From here the marine depends on an advance that player 1 has and the taker lacks, so the
  // transfer must drop it as the target. Keeping it would leave the city on a unit its owner
  // cannot build.
  get_unit_type(FX_UNIT_MARINE)->tech_requirement = FX_TECH_COINAGE;
  drain_all();

  transfer_city(p(0), pcity, -1, true, false, false);
  EXPECT_EQ(pcity->owner, 0);
  // The players' own tables of improvements must follow the wonder, or the old owner would keep
  // its effects.
  EXPECT_NE(p(0)->improvements[B_PYRAMIDS], I_NONE);
  EXPECT_EQ(p(1)->improvements[B_PYRAMIDS], I_NONE);
  EXPECT_TRUE(city_got_building(pcity, B_PYRAMIDS));
  EXPECT_EQ(game.global_wonders[B_PYRAMIDS], pcity->id);
  EXPECT_FALSE(city_got_building(pcity, B_BARRACKS));
  EXPECT_TRUE(has_text(
      texts(0), "Game: Prize is selling Barracks (obsolete) for "
                    + std::to_string(improvement_value(B_BARRACKS)) + "."));
  EXPECT_FALSE(pcity->is_building_unit);
  EXPECT_TRUE(can_build_improvement(pcity, pcity->currently_building));
  sanity_check_all_cities();
}

} // namespace
