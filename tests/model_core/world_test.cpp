/* Removal of units, cities and players from the world, and the player
 * queries that look at units and cities. */
#include <gtest/gtest.h>

#include <vector>

#include "city.h"
#include "fixture_world.h"
#include "game.h"
#include "idex.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

/* The test program's own id release: it records the ids. */
static std::vector<int> released_ids;

void dealloc_id(int id)
{
  // Appending keeps both the order of releases and repeats, so a test that compares the whole
  // vector also notices an id that is released twice.
  released_ids.push_back(id);
}

namespace {

class World : public ZyrWorldTest {
protected:
  void SetUp() override
  {
    ZyrWorldTest::SetUp();
    // The vector is static and outlives each test, so ids from an earlier test would spoil the
    // exact comparisons below. Clearing it after the base setup also drops ids released while the
    // fixture was being built.
    released_ids.clear();
  }
};

} // namespace

TEST_F(World, RemovingAUnitTakesItOutOfEveryList)
{
  struct player *p0 = get_player(0);
  struct city *home = fixture_add_city(p0, 4, 4, "Home");
  // Two units share tile, home and owner, so each list must shrink from two to one and keep the
  // right unit, not just end up empty.
  struct unit *punit = fixture_add_unit(p0, FX_UNIT_WARRIORS, 5, 4, home);
  struct unit *other = fixture_add_unit(p0, FX_UNIT_WARRIORS, 5, 4, home);
  // The id is copied first because punit is not read again once game_remove_unit has had it.
  int id = punit->id;

  game_remove_unit(punit);

  EXPECT_EQ(find_unit_by_id(id), nullptr);
  EXPECT_EQ(unit_list_size(&home->units_supported), 1);
  EXPECT_EQ(unit_list_get(&map_get_tile(5, 4)->units, 0), other);
  EXPECT_EQ(unit_list_size(&map_get_tile(5, 4)->units), 1);
  EXPECT_EQ(unit_list_size(&p0->units), 1);
  EXPECT_EQ(released_ids, std::vector<int>{id});

  /* The client keeps no id allocator. */
  is_server = false;
  // With is_server off the unit still leaves its home city's list, but its id is not released, so
  // the record keeps just the first one. The flag is global and must be switched back.
  game_remove_unit(other);
  is_server = true;
  EXPECT_EQ(released_ids, std::vector<int>{id});
  EXPECT_EQ(unit_list_size(&home->units_supported), 0);
}

TEST_F(World, RemovingAUnitWhoseHomeIsGone)
{
  struct player *p0 = get_player(0);
  struct unit *punit = fixture_add_unit(p0, FX_UNIT_SETTLERS, 1, 1);

  // No city here has this id, so the search for the home city comes up empty. Removal must still
  // unlink the unit from its owner and its tile.
  punit->homecity = 9999;
  game_remove_unit(punit);
  EXPECT_EQ(unit_list_size(&p0->units), 0);
  EXPECT_EQ(unit_list_size(&map_get_tile(1, 1)->units), 0);
}

TEST_F(World, RemovingACityReleasesItsTiles)
{
  struct player *p1 = get_player(1);
  /* At the top edge: the northern city-map rows are off the map. */
  struct city *pcity = fixture_add_city(p1, 5, 0, "Edge");
  int id = pcity->id;

  // These are city-map coordinates, whose centre (2, 2) is the city itself. For a city at (5, 0),
  // {1, 2} is one step west, tile (4, 0), and {3, 3} is one step south-east, tile (6, 1).
  fixture_city_work(pcity, {{1, 2}, {3, 3}});
  // If no tile were worked to begin with, the sweep after the removal would prove nothing, so the
  // test stops here in that case.
  ASSERT_EQ(map_get_tile(4, 0)->worked, pcity);
  ASSERT_EQ(map_get_tile(6, 1)->worked, pcity);

  game_remove_city(pcity);

  EXPECT_EQ(find_city_by_id(id), nullptr);
  EXPECT_EQ(map_get_city(5, 0), nullptr);
  EXPECT_EQ(city_list_size(&p1->cities), 0);
  // The sweep covers the whole map, not just the two tiles set above, so a pointer to the removed
  // city left on its own centre tile would show up too.
  whole_map_iterate(x, y) {
    EXPECT_EQ(map_get_tile(x, y)->worked, nullptr) << x << "," << y;
  } whole_map_iterate_end;
}

TEST_F(World, RemovingAPlayerRemovesItsUnitsAndCities)
{
  struct player *p2 = get_player(2);
  struct city *pcity = fixture_add_city(p2, 2, 2, "Gone");
  fixture_add_unit(p2, FX_UNIT_WARRIORS, 2, 2, pcity);
  fixture_add_unit(p2, FX_UNIT_SETTLERS, 3, 2);
  // A unit of another player on the same tile as the settlers: it must survive, which is why that
  // tile still counts one unit at the end.
  fixture_add_unit(get_player(0), FX_UNIT_SETTLERS, 3, 2);

  game_remove_player(p2);

  EXPECT_EQ(unit_list_size(&p2->units), 0);
  EXPECT_EQ(city_list_size(&p2->cities), 0);
  EXPECT_EQ(map_get_city(2, 2), nullptr);
  EXPECT_EQ(unit_list_size(&map_get_tile(3, 2)->units), 1);
  // Two units and one city go, yet two ids are expected: removing the city adds none to the
  // record.
  EXPECT_EQ(released_ids.size(), 2u);
  EXPECT_EQ(p2->island_improv, nullptr);
}

TEST_F(World, OwnedLookups)
{
  struct player *p0 = get_player(0), *p1 = get_player(1);
  struct city *mine = fixture_add_city(p0, 2, 2, "Mine");
  struct city *theirs = fixture_add_city(p1, 7, 5, "Theirs");
  struct unit *punit = fixture_add_unit(p1, FX_UNIT_WARRIORS, 7, 5);

  EXPECT_EQ(player_find_city_by_id(p0, mine->id), mine);
  // The id is valid, but its city belongs to p1. The per-player look-ups answer null for that,
  // just as for an id that does not exist.
  EXPECT_EQ(player_find_city_by_id(p0, theirs->id), nullptr);
  EXPECT_EQ(player_find_unit_by_id(p1, punit->id), punit);
  EXPECT_EQ(player_find_unit_by_id(p0, punit->id), nullptr);
  EXPECT_TRUE(player_owns_city(p0, mine));
  EXPECT_FALSE(player_owns_city(p0, theirs));
  // A null city or a null player counts as not owned, so callers may pass either.
  EXPECT_FALSE(player_owns_city(p0, nullptr));
  EXPECT_FALSE(player_owns_city(nullptr, mine));

  EXPECT_EQ(game_find_city_by_name("Theirs"), theirs);
  EXPECT_EQ(game_find_city_by_name("Nowhere"), nullptr);

  /* The 21-tile city map around (2, 2): offsets up to two, but not two in
   * both directions. */
  EXPECT_TRUE(player_in_city_radius(p0, 4, 3));
  // Offset (-2, 0) is inside and (4, 3) above, at (2, 1), is too, but (4, 4) is at (2, 2), a
  // cut-off corner. The city of p1 lies three rows from (2, 2), beyond its reach.
  EXPECT_TRUE(player_in_city_radius(p0, 0, 2));
  EXPECT_FALSE(player_in_city_radius(p0, 4, 4));
  EXPECT_FALSE(player_in_city_radius(p1, 2, 2));

  EXPECT_EQ(zyr_population(p0), city_population(mine));
}

TEST_F(World, PalaceAndWonders)
{
  struct player *p0 = get_player(0), *p1 = get_player(1);
  struct city *a = fixture_add_city(p0, 2, 2, "A");
  struct city *b = fixture_add_city(p0, 7, 2, "B");

  EXPECT_EQ(find_palace(p0), nullptr);
  fixture_give_building(b, B_PALACE);
  EXPECT_EQ(find_palace(p0), b);

  EXPECT_FALSE(player_owns_active_wonder(p0, B_QUENNET));
  fixture_give_building(a, B_QUENNET);
  EXPECT_TRUE(player_owns_active_wonder(p0, B_QUENNET));
  EXPECT_FALSE(player_owns_active_wonder(p1, B_QUENNET));

  /* The embassy wonder gives an embassy with everybody but barbarians. */
  EXPECT_TRUE(player_has_embassy(p0, p1));
  // The wonder stays active, so the answer changes only because of what p1 is.
  p1->ai.barbarian_type = LAND_BARBARIAN;
  EXPECT_FALSE(player_has_embassy(p0, p1));
  p1->ai.barbarian_type = NOT_A_BARBARIAN;

  /* The government-change wonders. */
  EXPECT_FALSE(player_owns_active_govchange_wonder(p0));
  fixture_give_building(a, B_PYRAMIDS);
  // Having the building is not enough: its variant must be 1 as well. The value is set to 0 first
  // so that the check does not depend on the ruleset, and again at the end because the table is
  // global.
  improvement_types[B_PYRAMIDS].variant = 0;
  EXPECT_FALSE(player_owns_active_govchange_wonder(p0));
  improvement_types[B_PYRAMIDS].variant = 1;
  EXPECT_TRUE(player_owns_active_govchange_wonder(p0));
  improvement_types[B_PYRAMIDS].variant = 0;
}

TEST_F(World, ExpectedIncome)
{
  struct player *p0 = get_player(0);
  struct city *a = fixture_add_city(p0, 2, 2, "A");
  struct unit *punit = fixture_add_unit(p0, FX_UNIT_WARRIORS, 2, 2, a);

  a->tax_total = 12;
  punit->upkeep_gold = 2;
  fixture_give_building(a, B_TEMPLE);
  // Upkeep is asked for and not written as a number, so the sums below hold for any temple cost in
  // the ruleset.
  int upkeep = improvement_upkeep(a, B_TEMPLE);
  EXPECT_EQ(player_get_expected_income(p0), 12 - upkeep - 2);

  /* Building capital turns shields into gold. */
  a->is_building_unit = false;
  a->currently_building = B_CAPITAL;
  // A surplus of 3 and a stock of 4 together add the 7 gold expected below.
  a->shield_surplus = 3;
  a->shield_stock = 4;
  EXPECT_EQ(player_get_expected_income(p0), 12 - upkeep - 2 + 7);
  a->is_building_unit = true;
  // The field holds a unit type or an improvement, and is_building_unit tells which. The same
  // number must therefore bring no gold once the flag is set.
  a->currently_building = B_CAPITAL; /* the unit with that id */
  EXPECT_EQ(player_get_expected_income(p0), 12 - upkeep - 2);
}

TEST_F(World, FocusStatusOfEveryUnitBecomesAvailable)
{
  struct player *p0 = get_player(0);
  struct unit *a = fixture_add_unit(p0, FX_UNIT_WARRIORS, 2, 2);
  struct unit *b = fixture_add_unit(p0, FX_UNIT_WARRIORS, 2, 3);

  // Two different starting states show that the reset does not depend on the old value.
  a->focus_status = FOCUS_DONE;
  b->focus_status = FOCUS_WAIT;
  player_set_unit_focus_status(p0);
  EXPECT_EQ(a->focus_status, FOCUS_AVAIL);
  EXPECT_EQ(b->focus_status, FOCUS_AVAIL);
}

namespace {

/* A hiding unit type for the visibility rules. */
class Visibility : public World {
protected:
  void SetUp() override
  {
    World::SetUp();
    // The unit type table is global, so the flags are saved before the bit is added and put back
    // in TearDown.
    saved_flags_ = unit_types[FX_UNIT_EXPLORER].flags;
    // The one is 64 bits wide to match the flags field; shifting a plain int would fail for high
    // flag numbers.
    unit_types[FX_UNIT_EXPLORER].flags |= uint64_t{1} << F_PARTIAL_INVIS;
  }
  void TearDown() override
  {
    unit_types[FX_UNIT_EXPLORER].flags = saved_flags_;
    World::TearDown();
  }

  uint64_t saved_flags_ = 0;
};

} // namespace

TEST_F(Visibility, HidingUnitsAreSeenOnlyFromNextDoor)
{
  struct player *me = get_player(0), *enemy = get_player(1);
  struct unit *sub = fixture_add_unit(enemy, FX_UNIT_EXPLORER, 5, 5);
  struct unit *plain = fixture_add_unit(enemy, FX_UNIT_WARRIORS, 5, 3);

  ASSERT_TRUE(is_hiding_unit(sub));
  EXPECT_TRUE(player_can_see_unit(me, plain));
  EXPECT_FALSE(player_can_see_unit(me, sub));
  EXPECT_TRUE(player_can_see_unit(enemy, sub)); /* its owner */

  /* Two tiles away from every unit and city of mine: hidden. */
  struct unit *mine = fixture_add_unit(me, FX_UNIT_WARRIORS, 7, 5);
  EXPECT_FALSE(player_can_see_unit(me, sub));

  /* Right next to it: seen. */
  mine->x = 6;
  // Changing x alone does not move the unit. The tile lists are kept separately, so both must be
  // brought in line before visibility is asked.
  unit_list_unlink(&map_get_tile(7, 5)->units, mine);
  unit_list_insert(&map_get_tile(6, 5)->units, mine);
  EXPECT_TRUE(player_can_see_unit(me, sub));

  /* An ally's city next to it counts too. */
  game_remove_unit(mine);
  // Once the neighbour is gone the unit is hidden again: having been seen is not remembered.
  EXPECT_FALSE(player_can_see_unit(me, sub));
  struct player *ally = get_player(2);
  fixture_add_city(ally, 4, 4, "Watch");
  // The city at (4, 4) touches (5, 5) diagonally, but without the alliance it does not help.
  EXPECT_FALSE(player_can_see_unit(me, sub));
  fixture_set_diplstate(me, ally, DS_ALLIANCE);
  EXPECT_TRUE(player_can_see_unit(me, sub));

  /* Allies see each other's hiding units anywhere. */
  fixture_set_diplstate(me, enemy, DS_ALLIANCE);
  EXPECT_TRUE(player_can_see_unit_at_location(me, sub, 0, 0));
}

TEST_F(Visibility, SeeingAUnitNeedsTheTileInSight)
{
  struct player *me = get_player(0), *other = get_player(1);
  struct unit *punit = fixture_add_unit(other, FX_UNIT_WARRIORS, 3, 3);
  const std::uint32_t my_bit = 1u << me->player_no;

  EXPECT_FALSE(can_player_see_unit_at(me, punit, 3, 3));
  // Each player has one bit in the tile's known mask. Setting it is the sole change between the
  // refusal above and the success below.
  map_get_tile(3, 3)->known |= my_bit;
  EXPECT_TRUE(can_player_see_unit_at(me, punit, 3, 3));

  /* In a city only its allies see the units. */
  fixture_add_city(other, 3, 3, "Inside");
  // The tile is still known, so the city alone causes this refusal.
  EXPECT_FALSE(can_player_see_unit_at(me, punit, 3, 3));
  fixture_set_diplstate(me, other, DS_ALLIANCE);
  EXPECT_TRUE(can_player_see_unit_at(me, punit, 3, 3));
}
