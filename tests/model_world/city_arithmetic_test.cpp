/* Rule arithmetic of cities, units and buildings checked against values
 * worked out by hand: every step of the tile output in one chain, the
 * "smaller part" tie rules of the tax split, temple, colosseum and
 * cathedral powers with the tithes, pollution, the carry-over of the
 * Hanging wonder, the variants of the Women's wonder, trade partners
 * refreshed after a change, walls and city distances, and a replaced
 * building coming back when its wonder goes obsolete. */
#include <gtest/gtest.h>

#include "city.h"
#include "combat.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

class CityArithmetic : public ZyrSidesTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 30;
    o.ysize = 20;
    return o;
  }

  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    /* One continent, so island-range wonders have a block to act in. */
    whole_map_iterate(x, y) {
      map_set_continent(x, y, 1);
    } whole_map_iterate_end;
    map.num_continents = 1;
    allot_island_improvs();
  }

  static struct government *gov() { return &governments[FX_GOV_DESPOTISM]; }
  static void refresh(struct city *pcity)
  {
    generic_city_refresh(pcity, false, nullptr);
  }
  static void set_rates(struct player *pplayer, int sci, int tax, int lux)
  {
    pplayer->economic.science = sci;
    pplayer->economic.tax = tax;
    pplayer->economic.luxury = lux;
  }
};

/* Every step applies, so a step out of order changes the result. */
TEST_F(CityArithmetic, TileOutputInStepOrder)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Chain");
  const int cx = 3, cy = 2; /* map (6, 5) */

  map_set_terrain(6, 5, T_HILLS);
  tile_types[T_HILLS].food = 2;
  tile_types[T_HILLS].shield = 2;
  tile_types[T_HILLS].trade = 1;
  tile_types[T_HILLS].mining_shield_incr = 3;
  tile_types[T_HILLS].irrigation_food_incr = 1;
  tile_types[T_HILLS].road_trade_incr = 1;
  terrain_control.rail_food_bonus = 50;
  terrain_control.rail_trade_bonus = 50;
  for (enum tile_special_type s :
       {S_MINE, S_IRRIGATION, S_FARMLAND, S_RIVER, S_ROAD, S_RAILROAD,
        S_POLLUTION, S_FALLOUT}) {
    map_set_special(6, 5, s);
  }
  for (int b : {B_TAVLOW, B_SUPERMARKET, B_COLLOSSUS, B_SUPERHIGHWAYS}) {
    fixture_give_building(pcity, b);
  }
  gov()->shield_bonus = 1;
  gov()->food_bonus = 1;
  gov()->trade_bonus = 1;
  gov()->shields_before_penalty = 8;
  gov()->food_before_penalty = 6;
  gov()->trade_before_penalty = 8;

  /* 2 + 3 mine = 5, rail +2 = 7, Tavlow 8, government 9, penalty 8,
   * pollution 4, fallout 2. */
  EXPECT_EQ(2, city_get_shields_tile(cx, cy, pcity));
  /* 2 + 1 irrigation = 3, farmland +1 = 4, rail +2 = 6, government 7,
   * penalty 6, pollution 3, fallout 2. */
  EXPECT_EQ(2, city_get_food_tile(cx, cy, pcity));
  /* 1 + 1 river + 1 road = 3, rail 4, government 5, Collossus 6,
   * highways 9, penalty 8, pollution 4, fallout 2. */
  EXPECT_EQ(2, city_get_trade_tile(cx, cy, pcity));

  /* Without dirt: the penalty is the last step before the centre rule. */
  map_clear_special(6, 5, S_POLLUTION);
  map_clear_special(6, 5, S_FALLOUT);
  EXPECT_EQ(8, city_get_shields_tile(cx, cy, pcity));
  EXPECT_EQ(6, city_get_food_tile(cx, cy, pcity));
  EXPECT_EQ(8, city_get_trade_tile(cx, cy, pcity));
}

struct tax_row {
  int trade, sci, tax, lux, want_sci, want_tax, want_lux;
};

/* Equal remainders with unequal parts: the smaller part gets the point. */
TEST_F(CityArithmetic, TaxSplitTieGoesToTheSmallerPart)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Taxes");
  const tax_row rows[] = {
      /* remainders 50, 50, 0: science 1 < tax 4 */
      {6, 25, 75, 0, 2, 4, 0},
      /* remainders 50, 50, 0: tax 1 < science 4 */
      {6, 75, 25, 0, 4, 2, 0},
      /* remainders 97, 6, 97, two left: luxury on the tie of equal
       * parts, then science alone above the rest */
      {9, 33, 34, 33, 3, 3, 3},
      /* remainders 50, 60, 90: luxury first, then tax */
      {3, 50, 20, 30, 1, 1, 1},
  };

  for (const tax_row &r : rows) {
    tile_types[T_GRASSLAND].trade = r.trade;
    set_rates(me(), r.sci, r.tax, r.lux);
    refresh(pcity);
    EXPECT_EQ(r.want_sci, pcity->science_total) << r.trade << " " << r.sci;
    EXPECT_EQ(r.want_tax, pcity->tax_total) << r.trade << " " << r.sci;
    EXPECT_EQ(r.want_lux, pcity->luxury_total) << r.trade << " " << r.sci;
  }
}

TEST_F(CityArithmetic, ReligiousPowersAndTithes)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Faith");

  EXPECT_EQ(3, get_colosseum_power(pcity));
  EXPECT_EQ(3, get_cathedral_power(pcity)); /* 2 + 1 without the minus */
  game.rtech.cathedral_minus = FX_TECH_LETTERING;
  game.rtech.cathedral_plus = FX_TECH_METALWORK;
  game.rtech.colosseum_plus = FX_TECH_METALWORK;
  fixture_learn(me(), {FX_TECH_LETTERING});
  EXPECT_EQ(2, get_cathedral_power(pcity));
  fixture_learn(me(), {FX_TECH_METALWORK});
  EXPECT_EQ(3, get_cathedral_power(pcity));
  EXPECT_EQ(4, get_colosseum_power(pcity));

  /* Sarvenne doubles only with variant 1; with variant 0 it stands in for
   * a cathedral instead. */
  fixture_give_building(pcity, B_SARVENNE);
  EXPECT_EQ(3, get_cathedral_power(pcity));
  improvement_types[B_SARVENNE].variant = 1;
  EXPECT_EQ(6, get_cathedral_power(pcity));

  EXPECT_EQ(0, get_city_tithes_bonus(pcity));
  gov()->flags |= 1u << G_CONVERT_TITHES_TO_MONEY;
  fixture_give_building(pcity, B_TEMPLE);
  fixture_give_building(pcity, B_COLOSSEUM);
  EXPECT_EQ(1 + 4, get_city_tithes_bonus(pcity)); /* no cathedral effect */
  improvement_types[B_SARVENNE].variant = 0;
  EXPECT_EQ(1 + 4 + 3, get_city_tithes_bonus(pcity));
  fixture_give_building(pcity, B_DREOLT);
  fixture_give_building(pcity, B_CURE);
  EXPECT_EQ(1 + 4 + 3 + 2 + 1, get_city_tithes_bonus(pcity));
}

TEST_F(CityArithmetic, PollutionFromShieldsAndPopulation)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Smoke");

  tile_types[T_GRASSLAND].shield = 60;
  refresh(pcity);
  EXPECT_EQ(40, pcity->pollution); /* 60 - 20 */
  fixture_give_building(pcity, B_HYDRO);
  refresh(pcity);
  EXPECT_EQ(10, pcity->pollution); /* 60 / 2 - 20 */
  fixture_give_building(pcity, B_RECYCLING);
  refresh(pcity);
  EXPECT_EQ(0, pcity->pollution); /* 60 / 3 - 20 */
  city_remove_improvement(pcity, B_RECYCLING);
  city_remove_improvement(pcity, B_HYDRO);

  advances[FX_TECH_LETTERING].flags |= 1u << TF_POPULATION_POLLUTION_INC;
  advances[FX_TECH_METALWORK].flags |= 1u << TF_POPULATION_POLLUTION_INC;
  fixture_learn(me(), {FX_TECH_LETTERING, FX_TECH_METALWORK});
  pcity->size = 6;
  pcity->ppl_elvis = 6;
  refresh(pcity);
  EXPECT_EQ(43, pcity->pollution); /* 60 + 2 * 6 / 4 - 20 */
  fixture_give_building(pcity, B_MASS);
  refresh(pcity);
  EXPECT_EQ(40, pcity->pollution);
}

/* In its own city the Hanging wonder has three points; those that find no
 * content citizen make unhappy ones content. */
TEST_F(CityArithmetic, HangingPointsCarryOverInItsOwnCity)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Garden");

  game.unhappysize = 1;
  pcity->size = 4;
  tile_types[T_GRASSLAND].trade = 0;
  gov()->martial_law_max = 0;
  fixture_give_building(pcity, B_HANGING);
  refresh(pcity);
  EXPECT_EQ(1, pcity->ppl_happy[4]);
  EXPECT_EQ(2, pcity->ppl_content[4]);
  EXPECT_EQ(1, pcity->ppl_unhappy[4]);
}

/* A police station: with variant 0 of the Women's wonder it adds the happy
 * cost factor to the free upkeep, with variant 1 it takes one off each
 * unit's cost before the free upkeep. */
TEST_F(CityArithmetic, PoliceByWomensVariant)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Home");

  game.unhappysize = 4;
  pcity->size = 3;
  tile_types[T_GRASSLAND].trade = 0;
  gov()->martial_law_max = 0;
  unit_types[FX_UNIT_WARRIORS].happy_cost = 2;
  struct unit *away = fixture_add_unit(me(), FX_UNIT_WARRIORS, 15, 15, pcity);
  struct unit *away2 = fixture_add_unit(me(), FX_UNIT_WARRIORS, 16, 15, pcity);

  refresh(pcity);
  EXPECT_EQ(2, away->unhappiness);
  EXPECT_EQ(2, away2->unhappiness);
  EXPECT_EQ(0, pcity->ppl_content[3]);

  fixture_give_building(pcity, B_POLICE);
  refresh(pcity);
  EXPECT_EQ(1, away->unhappiness); /* one free, for the first unit only */
  EXPECT_EQ(2, away2->unhappiness);

  improvement_types[B_WOMENS].variant = 1;
  refresh(pcity);
  EXPECT_EQ(1, away->unhappiness); /* one less for every unit */
  EXPECT_EQ(1, away2->unhappiness);
  EXPECT_EQ(1, pcity->ppl_content[3]);
}

TEST_F(CityArithmetic, TradePartnersFollowAChangeOfTileTrade)
{
  struct city *a = fixture_add_city(me(), 2, 2, "A");
  struct city *b = fixture_add_city(enemy(), 20, 10, "B");

  a->trade[0] = b->id;
  b->trade[0] = a->id;
  tile_types[T_GRASSLAND].trade = 4;
  refresh(a);
  refresh(b);
  EXPECT_EQ(1, a->trade_value[0]); /* (4 + 4 + 4) / 8 */
  EXPECT_EQ(5, a->trade_prod);

  tile_types[T_GRASSLAND].road_trade_incr = 8;
  map_set_special(2, 2, S_ROAD);
  generic_city_refresh(a, true, nullptr);
  EXPECT_EQ(12, a->tile_trade);
  EXPECT_EQ(2, a->trade_value[0]); /* (12 + 4 + 4) / 8 */
  EXPECT_EQ(2, b->trade_value[0]); /* refreshed as a partner */
  EXPECT_EQ(6, b->trade_prod);
}

TEST_F(CityArithmetic, WallsAndWhoIgnoresThem)
{
  struct unit *ship = fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 1);
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 1, 1);
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 1);

  EXPECT_TRUE(unit_really_ignores_citywalls(ship));
  EXPECT_TRUE(unit_really_ignores_citywalls(fighter));
  EXPECT_FALSE(unit_really_ignores_citywalls(warriors));
  improvement_types[B_CITY].variant = 1;
  EXPECT_FALSE(unit_really_ignores_citywalls(ship));

  struct city *pcity = fixture_add_city(me(), 1, 1, "Walled");
  EXPECT_FALSE(unit_behind_walls(warriors));
  fixture_give_building(pcity, B_CITY);
  EXPECT_TRUE(unit_behind_walls(warriors));
}

TEST_F(CityArithmetic, CitiesKeepTheirDistance)
{
  fixture_add_city(me(), 5, 5, "First");

  game.rgame.min_dist_bw_cities = 3; /* square of radius 2 */
  EXPECT_FALSE(city_can_be_built_here(7, 7, nullptr));
  EXPECT_FALSE(city_can_be_built_here(3, 5, nullptr));
  EXPECT_TRUE(city_can_be_built_here(8, 5, nullptr));
  game.rgame.min_dist_bw_cities = 1; /* only the tile itself */
  EXPECT_TRUE(city_can_be_built_here(6, 5, nullptr));
  EXPECT_FALSE(city_can_be_built_here(5, 5, nullptr));

  map_set_terrain(9, 9, T_OCEAN);
  struct unit *settlers = fixture_add_unit(me(), FX_UNIT_SETTLERS, 9, 8);
  struct unit *galley = fixture_add_unit(me(), FX_UNIT_GALLEY, 9, 9);
  EXPECT_FALSE(city_can_be_built_here(9, 9, settlers));
  EXPECT_TRUE(city_can_be_built_here(9, 9, galley));
  EXPECT_FALSE(city_can_be_built_here(9, 8, galley));
}

/* A building made redundant by a wonder is active again once the wonder
 * goes obsolete, even when somebody else learns the advance. */
TEST_F(CityArithmetic, ObsoleteWonderFreesTheBuildingItReplaced)
{
  struct city *a = fixture_add_city(me(), 5, 5, "Walls");
  struct city *b = fixture_add_city(me(), 15, 5, "Wonder");

  fixture_give_building(a, B_CITY);
  EXPECT_EQ(I_ACTIVE, a->improvements[B_CITY]);
  fixture_give_building(b, B_WALL);
  EXPECT_EQ(I_REDUNDANT, a->improvements[B_CITY]);

  improvement_types[B_WALL].obsolete_by = FX_TECH_LETTERING;
  fixture_learn(enemy(), {FX_TECH_LETTERING});
  EXPECT_EQ(I_OBSOLETE, b->improvements[B_WALL]);
  EXPECT_EQ(I_OBSOLETE, me()->improvements[B_WALL]);
  EXPECT_EQ(I_ACTIVE, a->improvements[B_CITY]);
  EXPECT_FALSE(city_affected_by_wonder(a, B_WALL));
}

} // namespace
