/* Cities: the city map, tile output, building rules, production, trade
 * routes, and the full refresh (tax split, happiness, upkeep, corruption). */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "city.h"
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

// Fixture for the city tests: a small two-player world with fixed terrain values and short
// helpers. The tests write straight into global rule tables such as tile_types, governments and
// game, so a value set early in a test stays in force for its later steps, and the order of
// statements inside a test matters.
class CityTest : public ZyrWorldTest {
protected:
  // The coordinates in the tests count on this size. With xsize 30, columns 28 and 29 are the
  // western neighbours of column 0, which the wrap checks use.
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 30;
    o.ysize = 20;
    return o;
  }

  // The base set-up has to run first, because it makes the world whose terrain values are then
  // overwritten here. The other terrain fields keep what the base gave them.
  void SetUp() override
  {
    ZyrWorldTest::SetUp();
    /* The terrain values these tests count with. */
    set_terrain(T_GRASSLAND, 2, 0, 0, 1);
    // Forest gives 1 food and 2 shields. The special below replaces the 2 shields with 5 and is
    // not added to them.
    set_terrain(T_FOREST, 1, 2, 0, 0);
    set_terrain(T_OCEAN, 1, 0, 2, 0);
    tile_types[T_GRASSLAND].irrigation_food_incr = 1;
    tile_types[T_FOREST].shield_special_2 = 5;
  }

  // Sets the four basic values only; special, irrigation and mining values are left alone and must
  // be set separately where a test needs them.
  static void set_terrain(enum tile_terrain_type t, int food, int shield,
                          int trade, int road_trade)
  {
    tile_types[t].food = food;
    tile_types[t].shield = shield;
    tile_types[t].trade = trade;
    tile_types[t].road_trade_incr = road_trade;
  }

  struct player *me() { return get_player(0); }
  struct player *other() { return get_player(1); }
  struct government *gov() { return &governments[FX_GOV_DESPOTISM]; }

  // Recomputes one city without a callback for changed unit upkeep. Setting a field such as size
  // or a trade rate has no effect on the derived totals until this is called. The false leaves out
  // the wider refresh that also brings trade partners up to date.
  static void refresh(struct city *pcity)
  {
    generic_city_refresh(pcity, false, nullptr);
  }
  // Writes the rates directly, with no check that they add up to 100; one test uses this to feed
  // in 120.
  static void set_rates(struct player *pplayer, int sci, int tax, int lux)
  {
    pplayer->economic.science = sci;
    pplayer->economic.tax = tax;
    pplayer->economic.luxury = lux;
  }
};

/* ---------------------------------------------------------------------- */
/* City map                                                                */

TEST_F(CityTest, CityMapCoordinates)
{
  // City map coordinates run from 0 to 4 with the centre at (2, 2), and the four corners do not
  // belong to the city.
  EXPECT_TRUE(is_valid_city_coords(2, 2));
  EXPECT_TRUE(is_valid_city_coords(0, 1));
  for (auto c : {std::pair{0, 0}, {0, 4}, {4, 0}, {4, 4}, {5, 2}, {-1, 2}}) {
    EXPECT_FALSE(is_valid_city_coords(c.first, c.second));
  }
  EXPECT_TRUE(is_city_center(2, 2));

  /* The outward table holds each valid pair once, the centre first. */
  std::set<std::pair<int, int>> seen;
  for (const auto &idx : city_map_iterate_outwards_indices) {
    EXPECT_TRUE(is_valid_city_coords(idx.x, idx.y));
    seen.insert({idx.x, idx.y});
  }
  // 5 * 5 cells less the 4 corners leaves 21. The set drops repeated pairs, so this counts
  // distinct cells.
  EXPECT_EQ(21u, seen.size());
  EXPECT_EQ(2, city_map_iterate_outwards_indices[0].x);
  EXPECT_EQ(2, city_map_iterate_outwards_indices[0].y);

  /* Across the east-west wrap. */
  int cx, cy, mx, my;
  // The arguments are the city position, then the map tile. Column 29 is one step west of column
  // 0, so x becomes 2 - 1 = 1, and row 4 is one above row 5, so y becomes 1 as well.
  EXPECT_TRUE(base_map_to_city_map(&cx, &cy, 0, 5, 29, 4));
  EXPECT_EQ(1, cx);
  EXPECT_EQ(1, cy);
  EXPECT_FALSE(base_map_to_city_map(&cx, &cy, 0, 5, 28, 3)); /* corner */
  // The way back: cell 0 is two columns left of the centre, and 0 - 2 wraps to 28. Only x wraps,
  // so a city in row 0 has no tile for cell (2, 0), whose row would be -2.
  EXPECT_TRUE(base_city_map_to_map(&mx, &my, 0, 5, 0, 2));
  EXPECT_EQ(28, mx);
  EXPECT_EQ(5, my);
  EXPECT_FALSE(base_city_map_to_map(&mx, &my, 0, 0, 2, 0)); /* off map */
}

TEST_F(CityTest, WorkersAndTiles)
{
  // With the city in row 0, the city map rows 0 and 1 would lie on map rows -2 and -1. Cell (0, 0)
  // is a corner besides, and it too reads as unavailable.
  struct city *pcity = fixture_add_city(me(), 5, 0, "North");

  /* Rows above the map edge are unavailable. */
  EXPECT_EQ(C_TILE_UNAVAILABLE, get_worker_city(pcity, 2, 0));
  EXPECT_EQ(C_TILE_UNAVAILABLE, get_worker_city(pcity, 0, 0));
  EXPECT_EQ(C_TILE_WORKER, get_worker_city(pcity, 2, 2));
  EXPECT_TRUE(is_worker_here(pcity, 2, 2));
  // Coordinates outside the city map give false, so callers may ask without checking the range
  // first.
  EXPECT_FALSE(is_worker_here(pcity, 9, 9));

  // Cell (3, 3) is map tile (5 + 1, 0 + 1) = (6, 1). Setting a worker also records the city in the
  // tile's worked pointer, and emptying the cell must clear it again, or the tile would still
  // count as taken.
  set_worker_city(pcity, 3, 3, C_TILE_WORKER);
  EXPECT_EQ(pcity, map_get_tile(6, 1)->worked);
  enum city_tile_type type;
  struct city *worker;
  get_worker_on_map_position(6, 1, &type, &worker);
  EXPECT_EQ(C_TILE_WORKER, type);
  EXPECT_EQ(pcity, worker);
  set_worker_city(pcity, 3, 3, C_TILE_EMPTY);
  EXPECT_EQ(nullptr, map_get_tile(6, 1)->worked);
  get_worker_on_map_position(6, 1, &type, &worker);
  EXPECT_EQ(C_TILE_EMPTY, type);

  // Tile (6, 2) is one column and two rows from the city, inside its radius. The last argument
  // tells whether a city standing on the asked tile itself counts, which is why (5, 0) changes
  // from false to true. Tile (9, 0) is four columns away and out of reach.
  EXPECT_TRUE(city_exists_within_city_radius(6, 2, false));
  EXPECT_FALSE(city_exists_within_city_radius(5, 0, false));
  EXPECT_TRUE(city_exists_within_city_radius(5, 0, true));
  EXPECT_FALSE(city_exists_within_city_radius(9, 0, true));
  EXPECT_FALSE(is_valid_city_tile_type(3));
}

TEST_F(CityTest, VirtualCityDefaults)
{
  // The name has 34 characters and is cut to 31, leaving room for the terminator. The city is not
  // part of the world's lists, so the test that creates it must also remove it.
  struct city *pcity =
      create_city_virtual(me(), 3, 3, "A name that is far too long to fit");

  EXPECT_EQ(31u, strlen(pcity->name));
  EXPECT_EQ(1, pcity->size);
  EXPECT_EQ(1, pcity->ppl_content[4]);
  EXPECT_EQ(1, pcity->ppl_elvis);
  EXPECT_EQ(100, pcity->shield_bonus);
  EXPECT_TRUE(pcity->did_buy);
  EXPECT_EQ(game.year, pcity->turn_last_built);
  EXPECT_EQ(me()->player_no, pcity->original);
  // 15 sets the four lowest option bits; the air attack option is among them and the disband
  // option is not.
  EXPECT_EQ(15u, pcity->city_options);
  EXPECT_TRUE(is_city_option_set(pcity, CITYO_ATT_AIR));
  EXPECT_FALSE(is_city_option_set(pcity, CITYO_DISBAND));
  EXPECT_EQ(1, pcity->ai.trade_want);
  EXPECT_TRUE(worklist_is_empty(&pcity->worklist));
  EXPECT_TRUE(pcity->is_building_unit);
  EXPECT_EQ(FX_UNIT_WARRIORS, pcity->currently_building);
  EXPECT_EQ(0, unit_list_size(&pcity->units_supported));
  remove_city_virtual(pcity);

  /* Without a first-build unit the city starts on the capital. */
  unit_types[FX_UNIT_WARRIORS].roles = 0;
  // The units for each role are worked out ahead of time, so clearing the roles field counts only
  // after this call. It must come before the second city is created, since the choice of the first
  // build is made there.
  role_unit_precalcs();
  pcity = create_city_virtual(me(), 3, 3, "B");
  EXPECT_FALSE(pcity->is_building_unit);
  EXPECT_EQ(B_CAPITAL, pcity->currently_building);
  remove_city_virtual(pcity);
}

/* ---------------------------------------------------------------------- */
/* Tile output                                                             */

TEST_F(CityTest, CentreIsIrrigatedAutomatically)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Farm");

  map_set_special(5, 5, S_RIVER);
  /* Grassland 2 food + 1 for the automatic irrigation. */
  EXPECT_EQ(3, city_get_food_tile(2, 2, pcity));
  // Cell (2, 3) is map tile (5, 6), plain grassland. It shows that the automatic irrigation
  // belongs to the centre alone.
  EXPECT_EQ(2, city_get_food_tile(2, 3, pcity));
  /* The supermarket needs farmland, or the farmland advance on the
   * automatically irrigated centre. */
  fixture_give_building(pcity, B_SUPERMARKET);
  EXPECT_EQ(3, city_get_food_tile(2, 2, pcity));
  advances[FX_TECH_LETTERING].flags |= 1u << TF_FARMLAND;
  fixture_learn(me(), {FX_TECH_LETTERING});
  EXPECT_EQ(4, city_get_food_tile(2, 2, pcity)); /* 3 + 3 * 50 % */
  // The advance helps only the centre. This tile needs real irrigation for 2 + 1 = 3, and real
  // farmland before the supermarket adds half of that, rounded down: 3 + 1 = 4.
  EXPECT_EQ(2, city_get_food_tile(2, 3, pcity));
  map_set_special(5, 6, S_IRRIGATION);
  EXPECT_EQ(3, city_get_food_tile(2, 3, pcity));
  map_set_special(5, 6, S_FARMLAND);
  EXPECT_EQ(4, city_get_food_tile(2, 3, pcity));

  /* No automatic irrigation where irrigating changes the terrain, or when
   * the rules forbid irrigation. */
  terrain_control.may_irrigate = false;
  // Without the automatic irrigation the farmland bonus falls away too, so the centre drops from 4
  // to the bare 2 although the supermarket and the advance are still there.
  EXPECT_EQ(2, city_get_food_tile(2, 2, pcity));
}

TEST_F(CityTest, ShieldPenaltyAndBonuses)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Works");
  map_set_terrain(6, 5, T_FOREST); /* 2 shields, city map (3, 2) */
  map_set_terrain(6, 6, T_FOREST);
  map_set_special(6, 6, S_SPECIAL_2); /* 5 shields, city map (3, 3) */

  EXPECT_EQ(2, city_get_shields_tile(3, 2, pcity));
  EXPECT_EQ(5, city_get_shields_tile(3, 3, pcity));
  // The limit takes one shield from a tile that yields more than it: 2 is not above 2 and stays, 5
  // becomes 4. A limit of 0 switches the penalty off, which is why it is reset before the next
  // steps.
  gov()->shields_before_penalty = 2;
  EXPECT_EQ(2, city_get_shields_tile(3, 2, pcity));
  EXPECT_EQ(4, city_get_shields_tile(3, 3, pcity));
  gov()->shields_before_penalty = 0;

  /* Railroad +50 %, then the government's bonus, then pollution -50 %. */
  map_set_special(6, 5, S_RAILROAD);
  // 2 + 2 * 50 % = 3, then 3 + 1 = 4 with the bonus, then half of 4 is lost to pollution and 2
  // remain. The specials stay on the tile, so each check builds on the one before.
  EXPECT_EQ(3, city_get_shields_tile(3, 2, pcity));
  gov()->shield_bonus = 1;
  EXPECT_EQ(4, city_get_shields_tile(3, 2, pcity));
  map_set_special(6, 5, S_POLLUTION);
  EXPECT_EQ(2, city_get_shields_tile(3, 2, pcity));
  gov()->shield_bonus = 0;

  /* Grassland gives no shield, but the centre gets the minimum. */
  EXPECT_EQ(1, city_get_shields_tile(2, 2, pcity));
  EXPECT_EQ(0, city_get_shields_tile(2, 3, pcity));

  /* Celebration uses the other penalty. */
  gov()->celeb_shields_before_penalty = 3;
  // The last argument says whether the city celebrates. If so the limit of 3 applies and 5 becomes
  // 4; if not, the ordinary limit of 0 applies and nothing is taken.
  EXPECT_EQ(4, base_city_get_shields_tile(3, 3, pcity, true));
  EXPECT_EQ(5, base_city_get_shields_tile(3, 3, pcity, false));
}

TEST_F(CityTest, OceanBuildingsAndCollossus)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Coast");
  map_set_terrain(5, 4, T_OCEAN); /* city map (2, 1): 1 food, 2 trade */
  map_set_special(5, 6, S_ROAD);  /* grassland road: 1 trade */

  EXPECT_EQ(1, city_get_food_tile(2, 1, pcity));
  EXPECT_EQ(0, city_get_shields_tile(2, 1, pcity));
  EXPECT_EQ(2, city_get_trade_tile(2, 1, pcity));
  EXPECT_EQ(1, city_get_trade_tile(2, 3, pcity));
  EXPECT_EQ(0, city_get_trade_tile(3, 3, pcity));

  fixture_give_building(pcity, B_HARBOUR);
  fixture_give_building(pcity, B_OFFSHORE);
  // Each of the two buildings adds one to the ocean tile: food 1 + 1 for the harbour, shields 0 +
  // 1 for the offshore building.
  EXPECT_EQ(2, city_get_food_tile(2, 1, pcity));
  EXPECT_EQ(1, city_get_shields_tile(2, 1, pcity));

  /* The wonder adds one to every tile that has trade, land included. */
  fixture_give_building(pcity, B_COLLOSSUS);
  EXPECT_EQ(3, city_get_trade_tile(2, 1, pcity));
  EXPECT_EQ(2, city_get_trade_tile(2, 3, pcity));
  EXPECT_EQ(0, city_get_trade_tile(3, 3, pcity));

  /* Super highways on roads: +50 %. */
  fixture_give_building(pcity, B_SUPERHIGHWAYS);
  // The wonder's point is counted before the percentage: 1 road + 1 = 2, and half of that makes 3.
  // In the other order half of 1 would round to nothing and the tile would stop at 2.
  EXPECT_EQ(3, city_get_trade_tile(2, 3, pcity));

  /* River trade only on land. */
  map_set_special(5, 4, S_RIVER);
  // The ocean tile stays at 2 + 1 = 3 in spite of the river. The grassland tile gets 1 for the
  // river and 1 for the wonder; it has no road, so the highways add nothing.
  EXPECT_EQ(3, city_get_trade_tile(2, 1, pcity));
  map_set_special(6, 4, S_RIVER);
  EXPECT_EQ(2, city_get_trade_tile(3, 1, pcity));
}

TEST_F(CityTest, TileOutputWithoutCity)
{
  // These functions take map coordinates and no city, so neither buildings nor the centre rule
  // play a part. The loss to pollution is rounded down: 3 * 50 / 100 = 1, and 3 - 1 = 2 shields
  // remain.
  map_set_terrain(3, 3, T_FOREST);
  map_set_special(3, 3, S_RAILROAD);
  EXPECT_EQ(3, get_shields_tile(3, 3));
  map_set_special(3, 3, S_POLLUTION);
  EXPECT_EQ(2, get_shields_tile(3, 3));
  map_set_special(4, 4, S_IRRIGATION);
  EXPECT_EQ(3, get_food_tile(4, 4));
  map_set_special(4, 4, S_ROAD);
  map_set_special(4, 4, S_RIVER);
  EXPECT_EQ(2, get_trade_tile(4, 4));
}

/* ---------------------------------------------------------------------- */
/* Production                                                              */

TEST_F(CityTest, BuyCost)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Buyer");
  improvement_types[B_PYRAMIDS].build_cost = 300;
  improvement_types[B_TEMPLE].build_cost = 40;
  unit_types[FX_UNIT_SETTLERS].build_cost = 30;

  // The price depends on the shields still lacking. The wonder costs 4 gold for each, 200 * 4 =
  // 800, and the temple 2, 30 * 2 = 60. A unit costs 2 * n + n * n / 20, so the last shield costs
  // 2 + 0 = 2. An empty stock doubles the price, as in 300 * 4 * 2 = 2400, and a stock at or above
  // the cost gives 0, not a negative price.
  const struct {
    bool is_unit;
    int id, stock, cost;
  } rows[] = {
      {false, B_PYRAMIDS, 100, 800},
      {false, B_PYRAMIDS, 0, 2400},
      {false, B_PYRAMIDS, 300, 0},
      {false, B_PYRAMIDS, 350, 0},
      {false, B_TEMPLE, 10, 60},
      {false, B_TEMPLE, 0, 160},
      {true, FX_UNIT_SETTLERS, 10, 2 * 20 + 400 / 20},
      {true, FX_UNIT_SETTLERS, 0, 2 * (2 * 30 + 900 / 20)},
      {true, FX_UNIT_SETTLERS, 29, 2},
  };
  for (const auto &r : rows) {
    pcity->is_building_unit = r.is_unit;
    pcity->currently_building = r.id;
    pcity->shield_stock = r.stock;
    EXPECT_EQ(r.cost, city_buy_cost(pcity)) << r.id << " stock " << r.stock;
  }

  /* A huge unit cost does not overflow. */
  unit_types[FX_UNIT_SETTLERS].build_cost = 1000000;
  // By the unit formula the price would be about 2 * 50000000000, far beyond an int, so the result
  // stops at INT_MAX.
  pcity->is_building_unit = true;
  pcity->currently_building = FX_UNIT_SETTLERS;
  pcity->shield_stock = 0;
  EXPECT_EQ(INT_MAX, city_buy_cost(pcity));
}

TEST_F(CityTest, ChangeProductionPenalty)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Changer");

  // The stock is rebuilt from three parts that are treated differently: shields from disbanded
  // units count in full, those present before the change may be halved, and caravan shields count
  // in full only for a wonder. The odd values 21 and 9 show that the halves round down, to 10 and
  // 4.
  pcity->changed_from_is_unit = true;
  pcity->changed_from_id = FX_UNIT_WARRIORS;
  pcity->before_change_shields = 21;
  pcity->disbanded_shields = 5;
  pcity->caravan_shields = 9;
  // Far enough in the past that the exemption for a recent completion, checked at the end of the
  // test, does not apply yet.
  pcity->turn_last_built = game.year - 100;

  /* Same class: nothing lost but the caravans' half. */
  EXPECT_EQ(5 + 21 + 4, city_change_production_penalty(pcity, FX_UNIT_SETTLERS,
                                                       true, false));
  /* Unit to building: half of the stock. */
  EXPECT_EQ(5 + 10 + 4,
            city_change_production_penalty(pcity, B_TEMPLE, false, false));
  /* Unit to wonder: caravans count whole. */
  EXPECT_EQ(5 + 10 + 9,
            city_change_production_penalty(pcity, B_PYRAMIDS, false, true));
  // The last argument of the call above is true, which stores the result in the city. The calls
  // with false only work out what would be left.
  EXPECT_EQ(24, pcity->shield_stock);

  /* Something completed last turn: no class penalty. */
  pcity->turn_last_built = game.year;
  EXPECT_EQ(5 + 21 + 4,
            city_change_production_penalty(pcity, B_TEMPLE, false, false));
}

TEST_F(CityTest, TurnsToBuildAndGrow)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Grower");
  improvement_types[B_TEMPLE].build_cost = 40;

  // The city already works on the temple, so no change penalty disturbs the counts below.
  pcity->changed_from_is_unit = false;
  pcity->changed_from_id = B_TEMPLE;
  pcity->before_change_shields = 10;
  pcity->shield_surplus = 0;
  // With no surplus the building is never finished, which is reported as 999. With a surplus of 4
  // the count rounds up: (40 - 10) / 4 = 7.5 gives 8. The last argument tells whether the stock
  // counts; without it 40 / 4 = 10.
  EXPECT_EQ(999, city_turns_to_build(pcity, B_TEMPLE, false, true));
  pcity->shield_surplus = 4;
  EXPECT_EQ(8, city_turns_to_build(pcity, B_TEMPLE, false, true));
  EXPECT_EQ(10, city_turns_to_build(pcity, B_TEMPLE, false, false));
  pcity->before_change_shields = 40;
  // The stock already covers the cost, yet the answer is 1 and not 0, because completion waits for
  // the turn change.
  EXPECT_EQ(1, city_turns_to_build(pcity, B_TEMPLE, false, true));

  /* Granary: 1 * 10 + size * 100 * 10 / 100. */
  EXPECT_EQ(20, city_granary_size(1));
  EXPECT_EQ(60, city_granary_size(5));
  pcity->food_stock = 5;
  pcity->food_surplus = 3;
  // The size 1 granary holds 20, so (20 - 5) / 3 = 5 turns. With a deficit the answer is negative
  // and counts the turns until food runs short: 10 food lasts three turns at 3 each and fails in
  // the fourth, hence -4. A surplus of 0 gives a very large number that stands for never.
  EXPECT_EQ(5, city_turns_to_grow(pcity));
  pcity->food_stock = 10;
  pcity->food_surplus = -3;
  EXPECT_EQ(-4, city_turns_to_grow(pcity));
  pcity->food_surplus = 0;
  EXPECT_EQ(1000000000, city_turns_to_grow(pcity));

  pcity->size = 4;
  EXPECT_EQ(100, city_population(pcity));
}

/* ---------------------------------------------------------------------- */
/* Trade routes                                                            */

TEST_F(CityTest, TradeRoutes)
{
  struct city *a = fixture_add_city(me(), 2, 2, "A");
  struct city *b = fixture_add_city(me(), 10, 2, "B"); /* distance 8 */
  struct city *c = fixture_add_city(me(), 11, 2, "C"); /* distance 9 */
  struct city *d = fixture_add_city(other(), 4, 2, "D");

  // Two cities of one owner need a distance of at least 9, while the city of another player may
  // trade from only 2 tiles away. A city cannot trade with itself, and a null partner is refused
  // quietly.
  EXPECT_FALSE(can_cities_trade(a, b));
  EXPECT_TRUE(can_cities_trade(a, c));
  EXPECT_TRUE(can_cities_trade(a, d));
  EXPECT_FALSE(can_cities_trade(a, a));
  EXPECT_FALSE(can_cities_trade(a, nullptr));

  /* Value: (20 + 12 + 4) / 8 = 4, doubled across continents, halved for
   * one owner. */
  a->tile_trade = 20;
  d->tile_trade = 12;
  c->tile_trade = 12;
  // The continent numbers are set by hand so that one pair differs and the other agrees. 36 / 8 is
  // cut to 4; the foreign city overseas gives 4 * 2 = 8 and the own city on the same continent 4 /
  // 2 = 2.
  map_set_continent(2, 2, 1);
  map_set_continent(4, 2, 2);
  map_set_continent(11, 2, 1);
  EXPECT_EQ(8, trade_between_cities(a, d));
  EXPECT_EQ(2, trade_between_cities(a, c));
  map_set_continent(4, 2, 1);
  EXPECT_EQ(4, trade_between_cities(a, d));
  EXPECT_EQ(0, trade_between_cities(a, nullptr));

  EXPECT_TRUE(can_establish_trade_route(a, d));
  // The route is written on one side only, yet it is found when asked from either city, so the
  // lookup has to search both trade lists.
  a->trade[1] = d->id;
  EXPECT_TRUE(have_cities_trade_route(a, d));
  EXPECT_TRUE(have_cities_trade_route(d, a));
  EXPECT_FALSE(can_establish_trade_route(a, d));
  EXPECT_FALSE(can_establish_trade_route(a, b)); /* cannot trade at all */
  EXPECT_EQ(1, city_num_trade_routes(a));

  /* A full city replaces only a weaker route. */
  a->trade[0] = 9001;
  a->trade[2] = 9002;
  a->trade[3] = 9003;
  a->trade_value[0] = 5;
  a->trade_value[1] = 3;
  a->trade_value[2] = 3;
  a->trade_value[3] = 7;
  int slot = -1;
  // Slots 1 and 2 both hold the lowest value 3, and the first of them is reported. A caller that
  // replaces a route would overwrite this slot.
  EXPECT_EQ(3, get_city_min_trade_route(a, &slot));
  EXPECT_EQ(1, slot);
  EXPECT_FALSE(can_establish_trade_route(a, c)); /* 2 is not above 3 */
  // The new route must be worth strictly more than the weakest one: 64 / 8 / 2 = 4 beats 3, where
  // the earlier value of 2 did not.
  c->tile_trade = 40;
  EXPECT_TRUE(can_establish_trade_route(a, c)); /* (40 + 20 + 4) / 8 / 2 */
}

TEST_F(CityTest, CaravanBonus)
{
  // The distance is the sum of both axes, 6 + 2 = 8. The 18 in the formula is that distance plus
  // 10, and the 24 it is multiplied with is the trade of both cities, 10 + 14.
  struct city *a = fixture_add_city(me(), 2, 2, "A");
  struct city *d = fixture_add_city(other(), 8, 4, "D"); /* distance 8 */

  a->trade_prod = 10;
  d->trade_prod = 14;
  /* (24 * 18 / 24) * 3 = 54. */
  EXPECT_EQ(54, get_caravan_enter_city_trade_bonus(a, d));
  // Each flagged advance known to the owner of the first city leaves two thirds of the bonus: 54,
  // 36, 24.
  advances[FX_TECH_LETTERING].flags |= 1u << TF_TRADE_REVENUE_REDUCE;
  advances[FX_TECH_SCRIPT].flags |= 1u << TF_TRADE_REVENUE_REDUCE;
  fixture_learn(me(), {FX_TECH_LETTERING});
  EXPECT_EQ(36, get_caravan_enter_city_trade_bonus(a, d));
  fixture_learn(me(), {FX_TECH_SCRIPT});
  EXPECT_EQ(24, get_caravan_enter_city_trade_bonus(a, d));
  /* The other owner's advances do not count. */
  EXPECT_EQ(54, get_caravan_enter_city_trade_bonus(d, a));
}

/* ---------------------------------------------------------------------- */
/* Refresh: tax split                                                      */

struct tax_row {
  // One case of the split: the trade of the city, the three rates in percent, and the whole points
  // expected for each part.
  int trade, sci, tax, lux;
  int want_sci, want_tax, want_lux;
};

TEST_F(CityTest, TaxSplitOfTrade)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Taxes");
  // Each part first gets trade * rate / 100 rounded down, and the points left over go one by one
  // to the largest remainders. For 3 trade at 30, 30, 40 the shares are 0, 0 and 1 with remainders
  // 90, 90 and 20, so two points are left and go to science and tax.
  const tax_row rows[] = {
      {7, 60, 30, 10, 4, 2, 1},  /* remainders 20, 10, 70: luxury */
      {10, 60, 30, 10, 6, 3, 1}, /* exact */
      {5, 40, 30, 30, 2, 1, 2},  /* tax and luxury tie: luxury */
      {1, 50, 50, 0, 0, 1, 0},   /* science and tax tie: tax */
      {3, 30, 30, 40, 1, 1, 1},  /* two rounds */
      {9, 100, 0, 0, 9, 0, 0},   {0, 60, 30, 10, 0, 0, 0},
  };

  for (const tax_row &r : rows) {
    // The size 1 city works only its centre, so the trade of grassland is the trade of the whole
    // city. That holds as long as no test row relies on a second worked tile.
    tile_types[T_GRASSLAND].trade = r.trade;
    set_rates(me(), r.sci, r.tax, r.lux);
    refresh(pcity);
    EXPECT_EQ(r.trade, pcity->trade_prod);
    EXPECT_EQ(r.want_sci, pcity->science_total) << r.trade << " " << r.sci;
    EXPECT_EQ(r.want_tax, pcity->tax_total) << r.trade << " " << r.sci;
    EXPECT_EQ(r.want_lux, pcity->luxury_total) << r.trade << " " << r.sci;
  }
}

TEST_F(CityTest, TaxSplitUnderAnarchyAndReducedResearch)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Taxes");

  tile_types[T_GRASSLAND].trade = 7;
  set_rates(me(), 60, 30, 10);
  // Under anarchy the rates are ignored and the whole trade becomes luxury, so all 7 points end up
  // there.
  me()->government = FX_GOV_ANARCHY;
  refresh(pcity);
  EXPECT_EQ(0, pcity->science_total);
  EXPECT_EQ(0, pcity->tax_total);
  EXPECT_EQ(7, pcity->luxury_total);

  me()->government = FX_GOV_DESPOTISM;
  gov()->flags |= 1u << G_REDUCED_RESEARCH;
  // The flag limits science to 50, and the 20 above it go to tax, making 20 + 20 = 40. Of 10 trade
  // that is 5, 4 and 1; the halved bonus then turns the 5 science into 5 * 50 / 100 = 2.
  set_rates(me(), 70, 20, 10);
  tile_types[T_GRASSLAND].trade = 10;
  refresh(pcity);
  /* Science 50, tax 40; the science bonus is halved to 50 %. */
  EXPECT_EQ(2, pcity->science_total);
  EXPECT_EQ(4, pcity->tax_total);
  EXPECT_EQ(1, pcity->luxury_total);

  /* Rates that do not add up (refused where they enter) still give every
   * trade point to some part instead of looping. */
  gov()->flags = 0;
  set_rates(me(), 120, 0, 0);
  refresh(pcity);
  EXPECT_EQ(10,
            pcity->science_total + pcity->tax_total + pcity->luxury_total + 0);
}

TEST_F(CityTest, SpecialistsAndBuildingBonuses)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Bonus");

  tile_types[T_GRASSLAND].trade = 10;
  set_rates(me(), 50, 50, 0);
  // The specialists add fixed amounts before the building percentages apply: 3 science for the
  // scientist, 3 gold for the taxman and 2 luxury for the elvis. The three are listed in the
  // fields below, and the fourth citizen is no specialist.
  pcity->size = 4;
  pcity->ppl_elvis = 1;
  pcity->ppl_scientist = 1;
  pcity->ppl_taxman = 1;
  fixture_give_building(pcity, B_MARKETPLACE);
  fixture_give_building(pcity, B_LIBRARY);
  refresh(pcity);
  /* Science (5 + 3) * 150 %, tax (5 + 3) * 150 %, luxury 2 * 150 %. */
  EXPECT_EQ(12, pcity->science_total);
  EXPECT_EQ(12, pcity->tax_total);
  EXPECT_EQ(3, pcity->luxury_total);
  EXPECT_EQ(3, city_specialists(pcity));
}

TEST_F(CityTest, BonusPercentages)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Bonus");

  EXPECT_EQ(100, get_city_shield_bonus(pcity));
  fixture_give_building(pcity, B_POWER);
  // The power building does nothing without a factory. Once the factory stands, both together give
  // 75 over the base, and the next building adds another 75, so the order in which they are built
  // does not matter.
  EXPECT_EQ(100, get_city_shield_bonus(pcity));
  fixture_give_building(pcity, B_FACTORY);
  EXPECT_EQ(175, get_city_shield_bonus(pcity));
  fixture_give_building(pcity, B_MFG);
  EXPECT_EQ(250, get_city_shield_bonus(pcity));

  EXPECT_EQ(100, get_city_tax_bonus(pcity));
  fixture_give_building(pcity, B_BANK); /* no marketplace: nothing */
  EXPECT_EQ(100, get_city_tax_bonus(pcity));
  fixture_give_building(pcity, B_MARKETPLACE);
  // The bank built earlier starts to count as soon as the marketplace exists, so the two together
  // raise the bonus by 100 at once.
  EXPECT_EQ(200, get_city_tax_bonus(pcity));
  fixture_give_building(pcity, B_STOCK);
  EXPECT_EQ(250, get_city_tax_bonus(pcity));

  /* University and research lab count on top of a library only. */
  fixture_give_building(pcity, B_UNIVERSITY);
  fixture_give_building(pcity, B_RESEARCH);
  EXPECT_EQ(100, get_city_science_bonus(pcity));
  fixture_give_building(pcity, B_LIBRARY);
  EXPECT_EQ(250, get_city_science_bonus(pcity));
  fixture_give_building(pcity, B_ILVARTH);
  fixture_give_building(pcity, B_UNTHAR);
  EXPECT_EQ(400, get_city_science_bonus(pcity));
  // The whole percentage is halved, base included: 400 becomes 200, just as a city without
  // buildings falls from 100 to 50.
  gov()->flags |= 1u << G_REDUCED_RESEARCH;
  EXPECT_EQ(200, get_city_science_bonus(pcity));
}

/* ---------------------------------------------------------------------- */
/* Refresh: happiness                                                      */

TEST_F(CityTest, HappinessOfSizeFourCityWithLuxuryFive)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Happy");

  // Three citizens are content by nature, so the fourth starts unhappy. The index of the ppl
  // fields is a stage of the refresh: 0 at birth, 1 after luxury, 2 after buildings, 3 after
  // martial law and units abroad, 4 after wonders, which is the final mood.
  game.unhappysize = 3;
  EXPECT_EQ(3, content_citizens(me()));
  pcity->size = 4;
  tile_types[T_GRASSLAND].trade = 5;
  set_rates(me(), 0, 0, 100);
  refresh(pcity);

  EXPECT_EQ(5, pcity->luxury_total);
  EXPECT_EQ(0, pcity->ppl_happy[0]);
  EXPECT_EQ(3, pcity->ppl_content[0]);
  EXPECT_EQ(1, pcity->ppl_unhappy[0]);
  EXPECT_EQ(0, pcity->ppl_angry[0]);
  // Making a content citizen happy costs 2 luxury and content citizens come first. Five points pay
  // for two of them; the one left over buys nothing, so the unhappy citizen stays as he is.
  EXPECT_EQ(2, pcity->ppl_happy[1]);
  EXPECT_EQ(1, pcity->ppl_content[1]);
  EXPECT_EQ(1, pcity->ppl_unhappy[1]);
  EXPECT_EQ(0, pcity->ppl_angry[1]);
  /* Nothing else changes the mood. */
  EXPECT_EQ(2, pcity->ppl_happy[4]);
  EXPECT_EQ(1, pcity->ppl_unhappy[4]);
  // Two happy citizens of four would be enough, but a single unhappy one rules out a celebration.
  // The city is not in disorder either, since the happy outnumber the unhappy.
  EXPECT_FALSE(city_happy(pcity));
  EXPECT_FALSE(city_unhappy(pcity));
}

struct luxury_row {
  // The inputs: how many citizens are content by nature, the city size, and the luxury, which each
  // row feeds in as trade.
  int unhappysize, size, luxury;
  int happy, content, unhappy, angry; /* stage 1 */
};

TEST_F(CityTest, LuxuryLadder)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Lux");
  const luxury_row rows[] = {
      {0, 1, 4, 1, 0, 0, 0}, /* 1 unhappy becomes happy with 4 */
      {0, 1, 3, 0, 1, 0, 0}, /* with 3 only content */
      {0, 2, 6, 1, 1, 0, 0},
      {-1, 2, 2, 0, 0, 2, 0}, /* angry first become unhappy */
      {-1, 2, 1, 0, 0, 1, 1},
      {4, 3, 7, 3, 0, 0, 0},
  };
  // With the whole trade going to luxury, the trade value of the centre tile is exactly the luxury
  // of the row.
  set_rates(me(), 0, 0, 100);
  for (const luxury_row &r : rows) {
    game.unhappysize = r.unhappysize;
    pcity->size = r.size;
    tile_types[T_GRASSLAND].trade = r.luxury;
    refresh(pcity);
    EXPECT_EQ(r.happy, pcity->ppl_happy[1]) << r.size << " " << r.luxury;
    EXPECT_EQ(r.content, pcity->ppl_content[1]) << r.size << " " << r.luxury;
    EXPECT_EQ(r.unhappy, pcity->ppl_unhappy[1]) << r.size << " " << r.luxury;
    EXPECT_EQ(r.angry, pcity->ppl_angry[1]) << r.size << " " << r.luxury;
  }

  /* Without angry citizens in the game there are none. */
  game.angrycitizen = false;
  // One citizen fewer than none is content by nature, which would normally make someone angry.
  // With the option off both citizens are merely unhappy.
  game.unhappysize = -1;
  pcity->size = 2;
  tile_types[T_GRASSLAND].trade = 0;
  refresh(pcity);
  EXPECT_EQ(0, pcity->ppl_angry[0]);
  EXPECT_EQ(2, pcity->ppl_unhappy[0]);
}

TEST_F(CityTest, EmpireSize)
{
  game.unhappysize = 4;
  game.cityfactor = 2;
  // Up to cityfactor + empire_size_mod = 2 cities cost nothing. The third city costs one content
  // citizen, and each further 2 cities cost another, so the fifth brings the count to 2.
  gov()->empire_size_mod = 0;
  gov()->empire_size_inc = 2;
  EXPECT_EQ(4, content_citizens(me()));
  fixture_add_city(me(), 2, 2, "1");
  fixture_add_city(me(), 6, 2, "2");
  EXPECT_EQ(4, content_citizens(me()));
  fixture_add_city(me(), 10, 2, "3");
  EXPECT_EQ(3, content_citizens(me()));
  fixture_add_city(me(), 14, 2, "4");
  EXPECT_EQ(3, content_citizens(me()));
  fixture_add_city(me(), 18, 2, "5");
  EXPECT_EQ(2, content_citizens(me()));
  // An increment of 0 leaves just the first step, 4 - 1 = 3, and must not be divided by. A
  // modifier of 3 then moves the threshold to 2 + 3 = 5, which five cities do not exceed.
  gov()->empire_size_inc = 0;
  EXPECT_EQ(3, content_citizens(me()));
  gov()->empire_size_mod = 3;
  EXPECT_EQ(4, content_citizens(me()));
}

TEST_F(CityTest, BuildingsMartialLawAndWonders)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Calm");

  // Nobody is content by nature, so each content citizen seen below comes from the one effect that
  // was just added.
  game.unhappysize = 0;
  pcity->size = 6;
  tile_types[T_GRASSLAND].trade = 0;
  refresh(pcity);
  EXPECT_EQ(6, pcity->ppl_unhappy[4]);

  /* A temple makes one content (two with the temple advance). */
  fixture_give_building(pcity, B_TEMPLE);
  refresh(pcity);
  EXPECT_EQ(1, pcity->ppl_content[2]);
  game.rtech.temple_plus = FX_TECH_LETTERING;
  fixture_learn(me(), {FX_TECH_LETTERING});
  refresh(pcity);
  EXPECT_EQ(2, pcity->ppl_content[2]);

  /* Martial law: at most 3 units, one citizen each. */
  for (int i = 0; i < 4; i++) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 5);
  }
  fixture_add_unit(me(), FX_UNIT_SETTLERS, 5, 5); /* not military */
  refresh(pcity);
  // 2 from the temple and 3 from martial law. With the fourth warrior or the settlers counted as
  // well, nobody would be left unhappy.
  EXPECT_EQ(5, pcity->ppl_content[3]);
  EXPECT_EQ(1, pcity->ppl_unhappy[3]);

  /* The hanging wonder elsewhere makes one content citizen happy. */
  struct city *garden = fixture_add_city(me(), 12, 12, "Garden");
  fixture_give_building(garden, B_HANGING);
  refresh(pcity);
  EXPECT_EQ(1, pcity->ppl_happy[4]);
  EXPECT_EQ(4, pcity->ppl_content[4]);
  EXPECT_EQ(1, pcity->ppl_unhappy[4]);

  /* Ombrith ends all unhappiness, in its own city only. */
  fixture_give_building(garden, B_OMBRITH);
  refresh(pcity);
  EXPECT_EQ(1, pcity->ppl_unhappy[4]);
  fixture_give_building(pcity, B_OMBRITH);
  refresh(pcity);
  EXPECT_EQ(0, pcity->ppl_unhappy[4]);
  EXPECT_EQ(5, pcity->ppl_content[4]);
}

TEST_F(CityTest, HangingWithoutContentHelpsTheUnhappy)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Sad");
  struct city *garden = fixture_add_city(me(), 12, 12, "Garden");

  game.unhappysize = 0;
  pcity->size = 2;
  tile_types[T_GRASSLAND].trade = 0;
  // There is no content citizen to make happy, so the wonder's point turns one unhappy citizen
  // content instead.
  fixture_give_building(garden, B_HANGING);
  refresh(pcity);
  EXPECT_EQ(0, pcity->ppl_happy[4]);
  EXPECT_EQ(1, pcity->ppl_content[4]);
  EXPECT_EQ(1, pcity->ppl_unhappy[4]);
  /* In its own city it counts three times. */
  garden->size = 4;
  refresh(garden);
  EXPECT_EQ(3, garden->ppl_content[4]);
}

TEST_F(CityTest, DisorderKeepsDeficitsOnly)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Riot");

  game.unhappysize = 0;
  tile_types[T_GRASSLAND].trade = 4;
  // In order, the 4 trade would give 2 tax and 2 science. In disorder both are dropped, and so is
  // the one shield of the centre.
  set_rates(me(), 50, 50, 0);
  pcity->size = 1;
  pcity->ppl_elvis = 0;
  refresh(pcity);
  EXPECT_TRUE(city_unhappy(pcity));
  /* Food 2 (+1 centre irrigation) for 1 citizen: surplus cut to 0. */
  EXPECT_EQ(3, pcity->food_prod);
  EXPECT_EQ(0, pcity->food_surplus);
  EXPECT_EQ(0, pcity->shield_surplus);
  EXPECT_EQ(0, pcity->tax_total);
  EXPECT_EQ(0, pcity->science_total);

  // Three citizens eat 2 food each. The surplus of 3 - 6 = -3 is kept although the city is in
  // disorder, so a rioting city can still starve.
  pcity->size = 3;
  refresh(pcity);
  EXPECT_EQ(3 - 6, pcity->food_surplus);
}

TEST_F(CityTest, CelebrationAndRapture)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Party");

  pcity->size = 3;
  // The final stage of the mood is written by hand and no refresh follows, because a refresh would
  // overwrite it.
  pcity->ppl_happy[4] = 2;
  pcity->ppl_content[4] = 1;
  pcity->ppl_unhappy[4] = 0;
  pcity->ppl_angry[4] = 0;
  EXPECT_TRUE(city_happy(pcity));
  EXPECT_FALSE(base_city_celebrating(pcity));
  // Being happy now is not enough: the city must also have been happy before, and it needs a size
  // of at least 3.
  pcity->was_happy = true;
  EXPECT_TRUE(city_celebrating(pcity));
  pcity->size = 2;
  EXPECT_FALSE(base_city_celebrating(pcity));

  pcity->rapture = 2;
  pcity->food_surplus = 1;
  EXPECT_FALSE(city_rapture_grow(pcity));
  // Growth needs this government flag, a food surplus and a rapture count that the delay divides
  // evenly: 2 with a delay of 2 passes, 3 does not. A delay of 0 is taken as 1, which avoids a
  // division by zero.
  gov()->flags |= 1u << G_RAPTURE_CITY_GROWTH;
  game.rapturedelay = 2;
  EXPECT_TRUE(city_rapture_grow(pcity));
  pcity->rapture = 3;
  EXPECT_FALSE(city_rapture_grow(pcity));
  game.rapturedelay = 0; /* guarded: every turn */
  EXPECT_TRUE(city_rapture_grow(pcity));
}

/* ---------------------------------------------------------------------- */
/* Refresh: upkeep                                                         */

std::vector<int> notified;

// Callback for the refresh that records which units it reports. It gets no context argument, so it
// writes to the shared vector above, and a test must clear that vector before each refresh it
// wants to watch.
void note_unit(struct player *, struct unit *punit)
{
  notified.push_back(punit->id);
}

TEST_F(CityTest, UnitUpkeepWithFreeUnitsAndCallback)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Base");
  map_set_terrain(6, 5, T_FOREST);
  // Cell (3, 2) is the forest at (6, 5). It brings the city to 1 + 2 = 3 shields and 3 + 1 = 4
  // food.
  fixture_city_work(pcity, {{3, 2}});
  pcity->size = 1;
  std::vector<struct unit *> units;
  for (int i = 0; i < 4; i++) {
    units.push_back(fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 5, pcity));
  }
  units.push_back(fixture_add_unit(me(), FX_UNIT_SETTLERS, 5, 5, pcity));

  notified.clear();
  generic_city_refresh(pcity, false, note_unit);
  /* Three shields are free; the fourth warrior and the settlers pay one
   * shield each, the settlers one food too. */
  EXPECT_EQ(3, pcity->shield_prod); /* centre 1 + forest 2 */
  EXPECT_EQ(1, pcity->shield_surplus);
  EXPECT_EQ(0, units[2]->upkeep);
  // The free shields are handed out in the order the units were added, so the first three warriors
  // use them up.
  EXPECT_EQ(1, units[3]->upkeep);
  EXPECT_EQ(1, units[4]->upkeep);
  EXPECT_EQ(1, units[4]->upkeep_food);
  EXPECT_EQ(3 + 1 - 2 - 1, pcity->food_surplus);
  EXPECT_EQ((std::vector<int>{units[3]->id, units[4]->id}), notified);

  /* Nothing changed: nobody is told again. */
  notified.clear();
  // The callback fires only for units whose upkeep differs from the value stored by the previous
  // refresh.
  generic_city_refresh(pcity, false, note_unit);
  EXPECT_TRUE(notified.empty());

  /* Gold upkeep under kingship (factor 2) counts in the gold surplus. */
  me()->government = FX_GOV_KINGSHIP;
  refresh(pcity);
  // Each of the five units costs 1 * 2 gold under this government, which makes the 10 taken from
  // the taxes below.
  EXPECT_EQ(2, units[0]->upkeep_gold);
  EXPECT_EQ(pcity->tax_total - 5 * 2, city_gold_surplus(pcity));

  /* A free amount of 127 means the city size. */
  governments[FX_GOV_KINGSHIP].free_gold = G_CITY_SIZE_FREE;
  // The 3 free gold are used up unit by unit: the first takes 2 and pays nothing, the second takes
  // the last one and pays 1, and the third pays the full 2.
  pcity->size = 3;
  refresh(pcity);
  EXPECT_EQ(0, units[0]->upkeep_gold);
  EXPECT_EQ(1, units[1]->upkeep_gold);
  EXPECT_EQ(2, units[2]->upkeep_gold);
}

TEST_F(CityTest, AggressiveUnitsMakeCitizensUnhappy)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Home");
  game.unhappysize = 4;
  pcity->size = 3;
  tile_types[T_GRASSLAND].trade = 0;
  struct unit *away = fixture_add_unit(me(), FX_UNIT_WARRIORS, 15, 15, pcity);
  struct unit *home = fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 5, pcity);

  // Without this the warriors standing in the city would make the unhappy citizen content again by
  // martial law, and the effect of the unit abroad would not show at stage 3.
  gov()->martial_law_max = 0;
  refresh(pcity);
  EXPECT_EQ(1, away->unhappiness);
  EXPECT_EQ(0, home->unhappiness);
  EXPECT_EQ(2, pcity->ppl_content[3]);
  EXPECT_EQ(1, pcity->ppl_unhappy[3]);

  /* A free happy upkeep absorbs it; a police station adds the factor. */
  gov()->free_happy = 1;
  refresh(pcity);
  EXPECT_EQ(0, away->unhappiness);
  gov()->free_happy = 0;
  fixture_give_building(pcity, B_POLICE);
  refresh(pcity);
  EXPECT_EQ(0, away->unhappiness);

  /* A field unit near home costs one even when not aggressive. */
  unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_FIELDUNIT;
  unit_types[FX_UNIT_WARRIORS].happy_cost = 2;
  city_remove_improvement(pcity, B_POLICE);
  refresh(pcity);
  // The unit abroad costs its happy_cost of 2. The one at home is not aggressive, so as a field
  // unit it costs a flat 1, whatever its happy_cost is.
  EXPECT_EQ(2, away->unhappiness);
  EXPECT_EQ(1, home->unhappiness);
}

/* ---------------------------------------------------------------------- */
/* Corruption and waste                                                    */

TEST_F(CityTest, TradeLossBySize)
{
  struct city *pcity = fixture_add_city(me(), 5, 5, "Small");
  // Up to notradesize the whole trade is lost and from fulltradesize on none. In between the loss
  // is trade * (full - size) / (full - no), rounded down: for 2 and 5 a city of size 3 loses 10 *
  // 2 / 3 = 6 and one of size 4 loses 10 * 1 / 3 = 3.
  const struct {
    int notradesize, fulltradesize, size, loss;
  } rows[] = {
      {0, 1, 1, 0}, /* the default: nobody loses */
      {2, 5, 1, 10},
      {2, 5, 2, 10},
      {2, 5, 3, 6},
      {2, 5, 4, 3},
      {2, 5, 5, 0},
      /* Unordered sizes from outside are clamped: full = no + 1. */
      {3, 3, 3, 10},
      {3, 3, 4, 0},
      {4, 2, 4, 10},
      {-3, -5, 1, 0},
  };
  for (const auto &r : rows) {
    game.notradesize = r.notradesize;
    game.fulltradesize = r.fulltradesize;
    pcity->size = r.size;
    EXPECT_EQ(r.loss, city_corruption(pcity, 10))
        << r.notradesize << "/" << r.fulltradesize << " size " << r.size;
  }

  int no = 5, full = 5;
  // The clamp changes its arguments in place and keeps full above no, so the difference used as a
  // divisor is at least 1.
  city_clamp_trade_sizes(&no, &full);
  EXPECT_EQ(5, no);
  EXPECT_EQ(6, full);
}

TEST_F(CityTest, CorruptionAndWasteByDistance)
{
  struct city *capital = fixture_add_city(me(), 2, 2, "Capital");
  struct city *pcity = fixture_add_city(me(), 12, 2, "Far");
  struct government *g = gov();

  g->corruption_level = 20;
  g->corruption_modifier = 1;
  g->extra_corruption_distance = 5;
  g->corruption_distance_factor = 1;
  g->corruption_max_distance_cap = 36;
  /* No palace: the cap, 20 * 100 * (5 + 36) / 100 = 820, capped at 100. */
  EXPECT_EQ(100, city_corruption(pcity, 100));
  // The distance is counted to the city with the palace, so until now there was none to measure
  // and the cap stood in for it.
  fixture_give_building(capital, B_PALACE);
  /* Distance 10: 20 * 100 * 15 / 100 = 300 -> 100; with trade 10: 30. */
  EXPECT_EQ(10, city_corruption(pcity, 10));
  g->corruption_level = 2;
  EXPECT_EQ(3, city_corruption(pcity, 10)); /* 2 * 10 * 15 / 100 */
  fixture_give_building(pcity, B_COURTHOUSE);
  EXPECT_EQ(1, city_corruption(pcity, 10)); /* 300 / 2 / 100 */
  // A fixed distance takes the place of the real 10 tiles, so building or losing a palace makes no
  // difference while it is set. The extra 5 is still added, giving 50.
  g->fixed_corruption_distance = 45;
  EXPECT_EQ(5, city_corruption(pcity, 10)); /* 2 * 10 * 50 / 2 / 100 */
  /* A modifier of 0 is guarded. */
  g->corruption_modifier = 0;
  EXPECT_EQ(5, city_corruption(pcity, 10));

  // Waste has its own set of fields. The fixed distance set above for corruption does not touch
  // it, so the real distance of 10 counts here.
  g->waste_level = 10;
  g->waste_modifier = 1;
  g->waste_distance_factor = 1;
  g->waste_max_distance_cap = 36;
  /* 20 * (0 + 10) * 10 / 1 / 200 (courthouse) = 10. */
  EXPECT_EQ(10, city_waste(pcity, 20));
  // 5 * 10 * 10 / 200 = 2.5, rounded down. The result is also held to the shields given, as the
  // next check shows.
  EXPECT_EQ(2, city_waste(pcity, 5));
  g->waste_level = 100;
  EXPECT_EQ(5, city_waste(pcity, 5)); /* 25, clamped to the shields */
  g->waste_level = 10;
  // A modifier of 0 acts as 1 and gives the same 10 as before.
  g->waste_modifier = 0;
  EXPECT_EQ(10, city_waste(pcity, 20));
  g->waste_level = 0;
  EXPECT_EQ(0, city_waste(pcity, 20));
}

/* ---------------------------------------------------------------------- */
/* Buildings and wonders                                                   */

TEST_F(CityTest, WondersActAtTheirRange)
{
  struct city *mine = fixture_add_city(me(), 2, 2, "Mine");
  struct city *mine2 = fixture_add_city(me(), 12, 12, "Mine2");
  struct city *theirs = fixture_add_city(other(), 20, 2, "Theirs");

  // The wonder gives the owner's other cities the effect of the building it replaces. The effect
  // query answers true for them, while the building query stays false because nothing stands
  // there; code that sells or destroys buildings needs the second one.
  fixture_give_building(mine, B_WALL);
  EXPECT_TRUE(city_affected_by_wonder(mine2, B_WALL));
  EXPECT_FALSE(city_affected_by_wonder(theirs, B_WALL));
  EXPECT_TRUE(city_got_citywalls(mine2));
  EXPECT_TRUE(wonder_replacement(mine2, B_CITY));
  EXPECT_TRUE(city_got_effect(mine2, B_CITY));
  EXPECT_FALSE(city_got_building(mine2, B_CITY));

  /* Wonders that act only in their own city. */
  fixture_give_building(mine, B_COLLOSSUS);
  EXPECT_TRUE(city_affected_by_wonder(mine, B_COLLOSSUS));
  EXPECT_FALSE(city_affected_by_wonder(mine2, B_COLLOSSUS));

  /* The bomb project acts for everybody. */
  fixture_give_building(mine, B_MANHATTEN);
  EXPECT_TRUE(city_affected_by_wonder(theirs, B_MANHATTEN));

  /* Variant 1 of Gastrem acts on its continent only. */
  fixture_give_building(mine, B_GASTREM);
  // The two cities are put on different continents, which variant 0 ignores. After the switch to
  // variant 1 only the wonder's own continent is served.
  map_set_continent(2, 2, 1);
  map_set_continent(12, 12, 2);
  EXPECT_TRUE(city_affected_by_wonder(mine2, B_GASTREM));
  improvement_types[B_GASTREM].variant = 1;
  EXPECT_FALSE(city_affected_by_wonder(mine2, B_GASTREM));
  EXPECT_TRUE(city_affected_by_wonder(mine, B_GASTREM));

  /* An obsolete wonder does nothing. */
  fixture_give_building(mine, B_PYRAMIDS);
  EXPECT_TRUE(wonder_replacement(mine2, B_GRANARY));
  // It is the other player who learns the advances, and my wonder still stops working:
  // obsolescence follows what anyone in the world knows. The replaced granary effect goes with it.
  fixture_learn(other(), {FX_TECH_METALWORK, FX_TECH_LETTERING, FX_TECH_SCRIPT,
                          FX_TECH_POWDER});
  EXPECT_FALSE(city_affected_by_wonder(mine, B_PYRAMIDS));
  EXPECT_FALSE(wonder_replacement(mine2, B_GRANARY));

  /* No wonder, or a building that is none. */
  EXPECT_FALSE(city_affected_by_wonder(mine, B_TEMPLE));
  // B_LAST is one past the table and serves as the value for no building, so these functions must
  // refuse it before they index anything.
  EXPECT_FALSE(city_affected_by_wonder(mine, B_LAST));
  EXPECT_FALSE(wonder_replacement(mine, B_LAST));
}

TEST_F(CityTest, UpkeepOfBuildings)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Upkeep");

  improvement_types[B_TEMPLE].upkeep = 1;
  improvement_types[B_LIBRARY].upkeep = 2;
  fixture_give_building(pcity, B_TEMPLE);
  fixture_give_building(pcity, B_LIBRARY);
  EXPECT_EQ(1, improvement_upkeep(pcity, B_TEMPLE));
  EXPECT_EQ(0, improvement_upkeep(pcity, B_PYRAMIDS));
  EXPECT_EQ(0, improvement_upkeep(pcity, B_LAST));
  pcity->tax_total = 10;
  // 10 tax less 1 for the temple and 2 for the library.
  EXPECT_EQ(7, city_gold_surplus(pcity));

  fixture_give_building(pcity, B_KORVELL);
  // The wonder pays for buildings whose upkeep is 1 and leaves the dearer library to the city, so
  // the surplus is 10 - 2 = 8. The last argument false below asks for the cost as if the wonder
  // were not there.
  EXPECT_EQ(0, improvement_upkeep(pcity, B_TEMPLE));
  EXPECT_EQ(2, improvement_upkeep(pcity, B_LIBRARY));
  EXPECT_EQ(1, improvement_upkeep_korvell(pcity, B_TEMPLE, false));
  EXPECT_EQ(8, city_gold_surplus(pcity));

  /* Tithes: temples cost nothing and pay instead. */
  gov()->flags |= 1u << G_CONVERT_TITHES_TO_MONEY;
  EXPECT_EQ(0, improvement_upkeep_korvell(pcity, B_TEMPLE, false));
  EXPECT_EQ(1, get_city_tithes_bonus(pcity));
}

TEST_F(CityTest, BuildingAndUnitRules)
{
  map_set_terrain(3, 2, T_OCEAN);
  struct city *coast = fixture_add_city(me(), 2, 2, "Coast");
  struct city *inland = fixture_add_city(me(), 12, 12, "Inland");

  // The ocean at (3, 2) touches this city, which opens the harbour's terrain gate. The inland city
  // has no ocean beside it.
  EXPECT_TRUE(can_build_improvement(coast, B_HARBOUR));
  EXPECT_FALSE(can_build_improvement(inland, B_HARBOUR)); /* gate */
  EXPECT_TRUE(city_has_terr_spec_gate(inland, B_TEMPLE));
  // One river tile next to the city is enough for this gate.
  map_set_special(13, 12, S_RIVER);
  EXPECT_TRUE(city_has_terr_spec_gate(inland, B_HYDRO));
  EXPECT_FALSE(can_build_improvement(coast, B_BANK)); /* needs a market */
  fixture_give_building(coast, B_MARKETPLACE);
  EXPECT_TRUE(can_build_improvement(coast, B_BANK));
  EXPECT_FALSE(can_build_improvement(coast, B_MARKETPLACE)); /* has it */
  EXPECT_FALSE(can_build_improvement(coast, B_PORT));        /* advance */
  // The eventual check overlooks an advance that is merely not known yet. Terrain is different: an
  // inland city fails it for the galley as well.
  EXPECT_TRUE(can_eventually_build_improvement(coast, B_PORT));

  EXPECT_TRUE(can_build_unit(coast, FX_UNIT_GALLEY));
  EXPECT_FALSE(can_build_unit(inland, FX_UNIT_GALLEY));
  EXPECT_FALSE(can_eventually_build_unit(inland, FX_UNIT_GALLEY));
  EXPECT_TRUE(can_build_unit(inland, FX_UNIT_WARRIORS));
  // This advance makes spearmen available, and they replace warriors in the ordinary check. The
  // direct check skips that replacement and still allows them.
  fixture_learn(me(), {FX_TECH_METALWORK});
  EXPECT_FALSE(can_build_unit(inland, FX_UNIT_WARRIORS)); /* spearmen */
  EXPECT_TRUE(can_build_unit_direct(inland, FX_UNIT_WARRIORS));
  EXPECT_FALSE(can_build_unit_direct(inland, FX_UNIT_MARINE)); /* port */

  /* A requirement outside the building table is refused, not asserted. */
  unit_types[FX_UNIT_EXPLORER].impr_requirement = 250;
  EXPECT_FALSE(can_build_unit_direct(inland, FX_UNIT_EXPLORER));
  /* A cyclic upgrade chain ends. */
  unit_types[FX_UNIT_SPEARMEN].obsoleted_by = FX_UNIT_WARRIORS;
  unit_types[FX_UNIT_WARRIORS].obsoleted_by = FX_UNIT_SPEARMEN;
  EXPECT_FALSE(can_build_unit(inland, FX_UNIT_WARRIORS));
}

TEST_F(CityTest, ImprovementNames)
{
  struct city *pcity = fixture_add_city(me(), 2, 2, "Names");

  // Without a city the suffix of a wonder tells whether it is still free or already built
  // somewhere. With a city it tells the state there: obsolete, or replaced by a wonder.
  EXPECT_STREQ("Pyramids(w)", get_impr_name_ex(nullptr, B_PYRAMIDS));
  fixture_give_building(pcity, B_PYRAMIDS);
  EXPECT_STREQ("Pyramids(B)", get_impr_name_ex(nullptr, B_PYRAMIDS));
  EXPECT_STREQ("Temple", get_impr_name_ex(nullptr, B_TEMPLE));
  EXPECT_STREQ("Temple", get_impr_name_ex(pcity, B_TEMPLE));
  fixture_learn(me(), {FX_TECH_METALWORK, FX_TECH_LETTERING, FX_TECH_SCRIPT,
                       FX_TECH_POWDER});
  EXPECT_STREQ("Barracks(O)", get_impr_name_ex(pcity, B_BARRACKS));
  fixture_give_building(pcity, B_WALL);
  EXPECT_STREQ("City Walls(*)", get_impr_name_ex(pcity, B_CITY));
}

TEST_F(CityTest, StylesFollowTheirChain)
{
  city_styles_alloc(3);
  for (int i = 0; i < 3; i++) {
    my_snprintf(city_styles[i].name, sizeof(city_styles[i].name), "Style%d",
                i);
    // The styles form the chain 0, 1, 2, and -1 ends it.
    city_styles[i].replaced_by = i + 1 < 3 ? i + 1 : -1;
  }
  city_styles[0].techreq = A_NONE;
  city_styles[1].techreq = FX_TECH_LETTERING;
  city_styles[2].techreq = FX_TECH_METALWORK;
  struct city *pcity = fixture_add_city(me(), 2, 2, "Styled");

  EXPECT_EQ(1, get_style_by_name("Style1"));
  // Style names are matched with their case, unlike the city names looked up in the next test.
  EXPECT_EQ(-1, get_style_by_name("style1"));
  EXPECT_EQ(0, get_city_style(pcity));
  // Only the advance of the last style is asked for here, and the walk still reaches it, so a
  // style further along can win without a check of the steps between.
  fixture_learn(me(), {FX_TECH_METALWORK});
  EXPECT_EQ(2, get_city_style(pcity)); /* the last known along the chain */
  city_styles[2].replaced_by = 0;      /* a cycle in the chain ends too */
  // With the cycle it is left open which style comes out; what counts is that the call returns and
  // gives an index inside the table.
  int style = get_player_city_style(me());
  EXPECT_TRUE(style >= 0 && style < 3);
}

TEST_F(CityTest, ListsAndAllegiance)
{
  struct city *a = fixture_add_city(me(), 2, 2, "Alpha");
  struct city *b = fixture_add_city(other(), 6, 2, "beta");

  EXPECT_EQ(a, city_list_find_id(&me()->cities, a->id));
  EXPECT_EQ(nullptr, city_list_find_id(&me()->cities, 0));
  EXPECT_EQ(b, city_list_find_name(&other()->cities, "BETA"));
  // The function compares through pointers to city pointers, as a sort over an array of cities
  // needs.
  EXPECT_LT(city_name_compare(&a, &b), 0);

  fixture_set_diplstate(me(), other(), DS_WAR);
  // These queries return the city itself, or null when the relation does not hold. A player's own
  // city counts as allied to him, while the one he is at war with is both enemy and non-allied.
  EXPECT_EQ(b, is_enemy_city_tile(map_get_tile(6, 2), me()));
  EXPECT_EQ(b, is_non_allied_city_tile(map_get_tile(6, 2), me()));
  EXPECT_EQ(nullptr, is_allied_city_tile(map_get_tile(6, 2), me()));
  EXPECT_EQ(a, is_allied_city_tile(map_get_tile(2, 2), me()));
  fixture_set_diplstate(me(), other(), DS_PEACE);
  EXPECT_EQ(b, is_non_attack_city_tile(map_get_tile(6, 2), me()));
  // Tile (5, 5) is three steps from my city on both axes and still near; (6, 6) is four steps away
  // and no longer is.
  EXPECT_TRUE(is_friendly_city_near(me(), 5, 5));
  EXPECT_FALSE(is_friendly_city_near(me(), 6, 6));
}

} // namespace
