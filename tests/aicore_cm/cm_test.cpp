/* The city governor: its answers against a plain enumeration of every
 * arrangement, its tie breaks and rules for specialists, its caches, and
 * that a query leaves the city as it was. */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "city.h"
#include "cm.h"
#include "cm_fixture.h"
#include "fixture_world.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"

#include "log_capture.h"

namespace {

using stat_values = std::array<int, NUM_STATS>;

struct cm_parameter make_parameter(stat_values factor, int happy_factor,
                                   stat_values minimal,
                                   bool allow_disorder = false,
                                   bool allow_specialists = true,
                                   bool require_happy = false,
                                   enum factor_target target = FT_SURPLUS)
{
  struct cm_parameter p;

  for (int i = 0; i < NUM_STATS; i++) {
    p.factor[i] = factor[i];
    p.minimal_surplus[i] = minimal[i];
  }
  p.happy_factor = happy_factor;
  p.require_happy = require_happy;
  p.allow_disorder = allow_disorder;
  p.allow_specialists = allow_specialists;
  p.factor_target = target;
  return p;
}

/* The figures of one arrangement as the city refresh gives them. */
struct figures {
  int production[NUM_STATS];
  int surplus[NUM_STATS];
  bool disorder;
  bool happy;
};

figures read_figures(const struct city *pcity)
{
  figures f;

  f.surplus[FOOD] = pcity->food_surplus;
  f.surplus[SHIELD] = pcity->shield_surplus;
  f.surplus[TRADE] = pcity->trade_prod;
  f.surplus[GOLD] = city_gold_surplus(pcity);
  f.surplus[LUXURY] = pcity->luxury_total;
  f.surplus[SCIENCE] = pcity->science_total;
  f.production[FOOD] = pcity->food_prod;
  f.production[SHIELD] = pcity->shield_prod + pcity->shield_waste;
  f.production[TRADE] = pcity->trade_prod + pcity->corruption;
  f.production[GOLD] = pcity->tax_total;
  f.production[LUXURY] = pcity->luxury_total;
  f.production[SCIENCE] = pcity->science_total;
  f.disorder = city_unhappy(pcity);
  f.happy = city_happy(pcity);
  return f;
}

/* The tiles the city may work besides its centre. */
std::vector<std::pair<int, int>> workable_tiles(const struct city *pcity)
{
  std::vector<std::pair<int, int>> tiles;

  city_map_iterate(cx, cy) {
    int mx, my;

    if (!is_city_center(cx, cy) && city_map_to_map(&mx, &my, pcity, cx, cy)
        && pcity->city_map[cx][cy] != C_TILE_UNAVAILABLE) {
      tiles.emplace_back(cx, cy);
    }
  } city_map_iterate_end;
  return tiles;
}

/* Works exactly the tiles of `mask` (bits over `tiles`) with the given
 * specialists and refreshes the city. */
figures arrange(struct city *pcity,
                const std::vector<std::pair<int, int>> &tiles,
                unsigned int mask, int entertainers, int scientists,
                int taxmen)
{
  for (size_t i = 0; i < tiles.size(); i++) {
    pcity->city_map[tiles[i].first][tiles[i].second] =
        (mask & (1u << i)) ? C_TILE_WORKER : C_TILE_EMPTY;
  }
  pcity->ppl_elvis = entertainers;
  pcity->ppl_scientist = scientists;
  pcity->ppl_taxman = taxmen;
  generic_city_refresh(pcity, false, nullptr);
  return read_figures(pcity);
}

struct best_fitness {
  bool found = false;
  long long major = 0, minor = 0;
};

best_fitness fitness_of(const struct cm_parameter &p, const int surplus[],
                        bool happy)
{
  best_fitness f;

  f.found = true;
  for (int i = 0; i < NUM_STATS; i++) {
    f.major += static_cast<long long>(p.factor[i]) * surplus[i];
    f.minor += surplus[i];
  }
  if (happy) {
    f.major += p.happy_factor;
  }
  return f;
}

/* The best surplus fitness over every set of worked tiles and every split
 * of the other citizens, each evaluated by refreshing the city.  The city
 * is put back afterwards. */
best_fitness brute_force(struct city *pcity, const struct cm_parameter &p)
{
  const std::vector<std::pair<int, int>> tiles = workable_tiles(pcity);
  const int n = static_cast<int>(tiles.size());
  const int size = pcity->size;
  const int spare_citizens = std::max(0, size - n);
  const int saved[3] = {pcity->ppl_elvis, pcity->ppl_scientist,
                        pcity->ppl_taxman};
  enum city_tile_type saved_map[CITY_MAP_SIZE][CITY_MAP_SIZE];
  best_fitness best;

  std::copy(&pcity->city_map[0][0], &pcity->city_map[0][0] + 25,
            &saved_map[0][0]);
  for (unsigned int mask = 0; mask < (1u << n); mask++) {
    const int workers = __builtin_popcount(mask);

    if (workers > size) {
      continue;
    }
    const int specialists = size - workers;
    const int most = size >= 5 ? specialists : 0;

    if (!p.allow_specialists && specialists > spare_citizens) {
      continue;
    }
    for (int s = 0; s <= most; s++) {
      for (int t = 0; s + t <= most; t++) {
        const figures f =
            arrange(pcity, tiles, mask, specialists - s - t, s, t);
        bool valid =
            (p.allow_disorder || !f.disorder) && (!p.require_happy || f.happy);

        for (int i = 0; i < NUM_STATS; i++) {
          valid = valid && f.surplus[i] >= p.minimal_surplus[i];
        }
        if (!valid) {
          continue;
        }
        const best_fitness fit = fitness_of(p, f.surplus, f.happy);

        if (!best.found || fit.major > best.major
            || (fit.major == best.major && fit.minor > best.minor)) {
          best = fit;
        }
      }
    }
  }
  std::copy(&saved_map[0][0], &saved_map[0][0] + 25, &pcity->city_map[0][0]);
  pcity->ppl_elvis = saved[0];
  pcity->ppl_scientist = saved[1];
  pcity->ppl_taxman = saved[2];
  generic_city_refresh(pcity, false, nullptr);
  return best;
}

/* Applies a result to the city (restored afterwards) and checks that the
 * refresh gives the figures the governor reported. */
void expect_result_matches_refresh(struct city *pcity,
                                   const struct cm_result &r)
{
  ASSERT_TRUE(r.found_a_valid);
  const std::vector<std::pair<int, int>> tiles = workable_tiles(pcity);
  enum city_tile_type saved_map[CITY_MAP_SIZE][CITY_MAP_SIZE];
  const int saved[3] = {pcity->ppl_elvis, pcity->ppl_scientist,
                        pcity->ppl_taxman};
  unsigned int mask = 0;
  int workers = 0;

  std::copy(&pcity->city_map[0][0], &pcity->city_map[0][0] + 25,
            &saved_map[0][0]);
  EXPECT_TRUE(r.worker_positions_used[2][2]);
  city_map_iterate(cx, cy) {
    if (is_city_center(cx, cy) || !r.worker_positions_used[cx][cy]) {
      continue;
    }
    workers++;
    bool listed = false;

    for (size_t i = 0; i < tiles.size(); i++) {
      if (tiles[i] == std::make_pair(cx, cy)) {
        mask |= 1u << i;
        listed = true;
      }
    }
    EXPECT_TRUE(listed) << "works an unavailable tile " << cx << "," << cy;
  } city_map_iterate_end;
  EXPECT_EQ(pcity->size, workers + r.entertainers + r.scientists + r.taxmen);

  const figures f =
      arrange(pcity, tiles, mask, r.entertainers, r.scientists, r.taxmen);

  for (int i = 0; i < NUM_STATS; i++) {
    EXPECT_EQ(f.production[i], r.production[i])
        << cm_get_stat_name(static_cast<enum cm_stat>(i));
    EXPECT_EQ(f.surplus[i], r.surplus[i])
        << cm_get_stat_name(static_cast<enum cm_stat>(i));
  }
  EXPECT_EQ(f.disorder, r.disorder);
  EXPECT_EQ(f.happy, r.happy);

  std::copy(&saved_map[0][0], &saved_map[0][0] + 25, &pcity->city_map[0][0]);
  pcity->ppl_elvis = saved[0];
  pcity->ppl_scientist = saved[1];
  pcity->ppl_taxman = saved[2];
  generic_city_refresh(pcity, false, nullptr);
}

void expect_same_result(const struct cm_result &a, const struct cm_result &b)
{
  EXPECT_EQ(a.found_a_valid, b.found_a_valid);
  EXPECT_EQ(a.disorder, b.disorder);
  EXPECT_EQ(a.happy, b.happy);
  for (int i = 0; i < NUM_STATS; i++) {
    EXPECT_EQ(a.production[i], b.production[i]);
    EXPECT_EQ(a.surplus[i], b.surplus[i]);
  }
  for (int x = 0; x < CITY_MAP_SIZE; x++) {
    for (int y = 0; y < CITY_MAP_SIZE; y++) {
      EXPECT_EQ(a.worker_positions_used[x][y], b.worker_positions_used[x][y])
          << x << "," << y;
    }
  }
  EXPECT_EQ(a.entertainers, b.entertainers);
  EXPECT_EQ(a.scientists, b.scientists);
  EXPECT_EQ(a.taxmen, b.taxmen);
}

class CmTest : public ZyrWorldTest {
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
    ZyrWorldTest::SetUp();
    cm_fixture_terrain();
    set_rates(60, 40, 0);
  }

  static struct player *me() { return get_player(0); }
  static void set_rates(int sci, int tax, int lux)
  {
    me()->economic.science = sci;
    me()->economic.tax = tax;
    me()->economic.luxury = lux;
  }

  /* A city on plain grassland (2 food) that may work only the listed
   * tiles, or every tile when none are listed. */
  static struct city *plain_city(int size,
                                 std::vector<std::pair<int, int>> only = {})
  {
    struct city *pcity = fixture_add_city(me(), 10, 10, "Plain");

    if (!only.empty()) {
      city_map_iterate(cx, cy) {
        if (!is_city_center(cx, cy)) {
          pcity->city_map[cx][cy] = C_TILE_UNAVAILABLE;
        }
      } city_map_iterate_end;
      for (const auto &t : only) {
        pcity->city_map[t.first][t.second] = C_TILE_EMPTY;
      }
    }
    pcity->size = size;
    pcity->ppl_elvis = size;
    generic_city_refresh(pcity, false, nullptr);
    return pcity;
  }

  /* Puts terrain and specials on the map tile under a city-map pair of a
   * city at (10, 10). */
  static void put_tile(int cx, int cy, enum tile_terrain_type t,
                       enum tile_special_type specials)
  {
    map_set_terrain(10 + cx - 2, 10 + cy - 2, t);
    map_get_tile(10 + cx - 2, 10 + cy - 2)->special = specials;
  }

  static int worked_tiles(const struct cm_result &r)
  {
    int n = 0;

    city_map_iterate(cx, cy) {
      if (!is_city_center(cx, cy) && r.worker_positions_used[cx][cy]) {
        n++;
      }
    } city_map_iterate_end;
    return n;
  }
};

/* ---------------------------------------------------------------------- */
/* Small services                                                          */

TEST_F(CmTest, StatNames)
{
  const std::pair<enum cm_stat, const char *> names[] = {
      {FOOD, "Food"}, {SHIELD, "Shield"}, {TRADE, "Trade"},
      {GOLD, "Gold"}, {LUXURY, "Luxury"}, {SCIENCE, "Science"}};

  for (const auto &n : names) {
    EXPECT_STREQ(n.second, cm_get_stat_name(n.first));
  }
  EXPECT_DEATH(cm_get_stat_name(NUM_STATS),
               "Unknown stat value in cm_get_stat_name: 6");
  EXPECT_DEATH(cm_get_stat_name(static_cast<enum cm_stat>(-1)),
               "Unknown stat value in cm_get_stat_name: -1");
}

TEST_F(CmTest, ParametersCopyAndCompareEveryMember)
{
  const struct cm_parameter base =
      make_parameter({1, 2, 3, 4, 5, 6}, 7, {-1, -2, -3, -4, -5, -6});
  const std::vector<void (*)(struct cm_parameter *)> changes = {
      [](struct cm_parameter *p) { p->minimal_surplus[SCIENCE]++; },
      [](struct cm_parameter *p) { p->minimal_surplus[FOOD]++; },
      [](struct cm_parameter *p) { p->factor[GOLD]++; },
      [](struct cm_parameter *p) { p->require_happy = true; },
      [](struct cm_parameter *p) { p->allow_disorder = true; },
      [](struct cm_parameter *p) { p->allow_specialists = false; },
      [](struct cm_parameter *p) { p->factor_target = FT_EXTRA; },
      [](struct cm_parameter *p) { p->happy_factor = 0; },
  };
  struct cm_parameter copy;

  cm_copy_parameter(&copy, &base);
  EXPECT_TRUE(cm_are_parameter_equal(&copy, &base));
  for (size_t i = 0; i < changes.size(); i++) {
    cm_copy_parameter(&copy, &base);
    changes[i](&copy);
    EXPECT_FALSE(cm_are_parameter_equal(&copy, &base)) << "change " << i;
    EXPECT_FALSE(cm_are_parameter_equal(&base, &copy)) << "change " << i;
  }
}

/* ---------------------------------------------------------------------- */
/* Rules of the search                                                     */

TEST_F(CmTest, NoArrangementMeetsTheMinimums)
{
  struct city *pcity = plain_city(4);
  struct cm_result r;
  const struct cm_parameter p =
      make_parameter({1, 1, 1, 1, 1, 1}, 0, {100, 0, 0, 0, 0, 0});

  r.found_a_valid = true;
  cm_query_result(pcity, &p, &r);
  EXPECT_FALSE(r.found_a_valid);
  EXPECT_EQ(0, r.entertainers + r.scientists + r.taxmen);
  EXPECT_EQ(0, worked_tiles(r));

  /* The same city with a reachable minimum. */
  const struct cm_parameter q =
      make_parameter({1, 1, 1, 1, 1, 1}, 0, {1, 0, 0, 0, 0, 0});
  cm_query_result(pcity, &q, &r);
  EXPECT_TRUE(r.found_a_valid);
  expect_result_matches_refresh(pcity, r);
}

/* Scientists and taxmen exist from size 5 on: below, every specialist is
 * an entertainer however much science or gold is wanted. */
TEST_F(CmTest, SmallCitiesHaveOnlyEntertainers)
{
  const struct {
    int size;
    enum cm_stat wanted;
    int scientists, taxmen;
  } rows[] = {{3, SCIENCE, 0, 0}, {4, SCIENCE, 0, 0}, {4, GOLD, 0, 0},
              {5, SCIENCE, 5, 0}, {5, GOLD, 0, 5},    {6, SCIENCE, 6, 0}};

  game.unhappysize = 8; /* nobody unhappy */
  for (const auto &row : rows) {
    struct city *pcity = plain_city(row.size, {{1, 2}});
    stat_values factor = {0, 0, 0, 0, 0, 0};
    factor[row.wanted] = 10;
    const struct cm_parameter p =
        make_parameter(factor, 0, {-20, -20, -20, -20, -20, -20});
    struct cm_result r;

    cm_query_result(pcity, &p, &r);
    ASSERT_TRUE(r.found_a_valid) << row.size;
    EXPECT_EQ(row.scientists, r.scientists) << row.size;
    EXPECT_EQ(row.taxmen, r.taxmen) << row.size;
    EXPECT_EQ(row.size,
              worked_tiles(r) + r.entertainers + r.scientists + r.taxmen);
    expect_result_matches_refresh(pcity, r);
    cm_clear_cache(pcity);
    game_remove_city(pcity);
  }
}

TEST_F(CmTest, SpecialistsOnlyWhereTilesRunOut)
{
  /* Grassland has no trade: only entertainers bring luxury. */
  const struct cm_parameter lux_allowed =
      make_parameter({0, 0, 0, 0, 10, 0}, 0, {-20, -20, -20, -20, -20, -20});
  struct cm_parameter lux_refused = lux_allowed;
  lux_refused.allow_specialists = false;
  struct city *pcity = plain_city(3);
  struct cm_result r;

  cm_query_result(pcity, &lux_allowed, &r);
  ASSERT_TRUE(r.found_a_valid);
  EXPECT_EQ(3, r.entertainers);
  EXPECT_EQ(0, worked_tiles(r));

  cm_query_result(pcity, &lux_refused, &r);
  ASSERT_TRUE(r.found_a_valid);
  EXPECT_EQ(0, r.entertainers);
  EXPECT_EQ(3, worked_tiles(r));

  /* With one workable tile two citizens must be specialists. */
  cm_clear_cache(pcity);
  game_remove_city(pcity);
  pcity = plain_city(3, {{3, 2}});
  cm_query_result(pcity, &lux_refused, &r);
  ASSERT_TRUE(r.found_a_valid);
  EXPECT_EQ(2, r.entertainers);
  EXPECT_TRUE(r.worker_positions_used[3][2]);
}

/* Equal weighted fitness: the larger sum of surpluses wins, and with that
 * equal too the first arrangement found (outward order of the tiles). */
TEST_F(CmTest, TieBreaks)
{
  /* City-map (1, 2) is the first tile outwards, (2, 1) the second.  Every
   * other tile is grassland (2/0/0), beaten by both candidates. */
  struct tile_def {
    enum tile_terrain_type t;
    enum tile_special_type s;
  };
  const tile_def fish = {T_OCEAN, S_SPECIAL_1};               /* 3/0/2 */
  const tile_def plains = {T_PLAINS, S_SPECIAL_1};            /* 3/1/0 */
  const tile_def pheasant = {T_FOREST, S_SPECIAL_1};          /* 3/2/0 */
  const tile_def farm = {T_GRASSLAND, S_IRRIGATION | S_ROAD}; /* 3/0/1 */
  const struct {
    tile_def first, second;
    int want_x, want_y;
  } rows[] = {
      /* Food ties; fish's trade adds 2 + 2 gold to the sum, plains 1. */
      {plains, fish, 2, 1},
      {fish, plains, 1, 2},
      /* Food and the sum tie (shields 2 against trade 1 + gold 1). */
      {pheasant, farm, 1, 2},
      {farm, pheasant, 1, 2},
  };

  set_rates(0, 100, 0);
  for (const auto &row : rows) {
    put_tile(1, 2, row.first.t, row.first.s);
    put_tile(2, 1, row.second.t, row.second.s);
    struct city *pcity = plain_city(1);
    const struct cm_parameter p =
        make_parameter({1, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0});
    struct cm_result r;

    cm_query_result(pcity, &p, &r);
    ASSERT_TRUE(r.found_a_valid);
    EXPECT_EQ(1, worked_tiles(r));
    EXPECT_TRUE(r.worker_positions_used[row.want_x][row.want_y])
        << row.want_x << "," << row.want_y;
    expect_result_matches_refresh(pcity, r);
    cm_clear_cache(pcity);
    game_remove_city(pcity);
  }
}

/* Under FT_EXTRA the weight applies to minimum minus surplus: a positive
 * weight on gold prefers the arrangement whose gold is nearest the
 * minimum. */
TEST_F(CmTest, ExtraTargetWeighsMinimumMinusSurplus)
{
  set_rates(0, 100, 0);
  put_tile(1, 2, T_OCEAN, S_SPECIAL_1);  /* 3/0/2: 2 gold */
  put_tile(2, 1, T_FOREST, S_SPECIAL_1); /* 3/2/0: no gold */
  const struct {
    enum factor_target target;
    int want_x, want_y;
  } rows[] = {{FT_SURPLUS, 1, 2}, {FT_EXTRA, 2, 1}};

  for (const auto &row : rows) {
    struct city *pcity = plain_city(1);
    const struct cm_parameter p = make_parameter(
        {0, 0, 0, 1, 0, 0}, 0, {-100, -100, -100, -10, -100, -100}, false,
        true, false, row.target);
    struct cm_result r;

    cm_query_result(pcity, &p, &r);
    ASSERT_TRUE(r.found_a_valid);
    EXPECT_EQ(1, worked_tiles(r)) << row.target;
    EXPECT_TRUE(r.worker_positions_used[row.want_x][row.want_y]) << row.target;
    cm_clear_cache(pcity);
    game_remove_city(pcity);
  }
}

/* Disorder allowed: the figures assembled from the caches for a city in
 * disorder carry its cuts (no science or tax, no food or shield surplus),
 * whatever a city in order with the same trade and specialists gets. */
TEST_F(CmTest, DisorderFiguresFromTheCaches)
{
  const struct cm_parameter trade_only = make_parameter(
      {0, 0, 1, 0, 0, 0}, 0, {-100, -100, -100, -100, -100, -100}, true, true);
  const struct cm_parameter science_too = make_parameter(
      {0, 1, 1, 2, 0, 3}, 0, {-100, -100, -100, -100, -100, -100}, true, true);

  int riots = 0;

  set_rates(30, 30, 40);
  game.unhappysize = 3;
  for (int size = 5; size <= 8; size++) {
    struct city *pcity = cm_fixture_city(me(), 10, 10, size, 11, 90u + size);
    struct cm_result r;

    cm_query_result(pcity, &trade_only, &r);
    ASSERT_TRUE(r.found_a_valid);
    riots += r.disorder ? 1 : 0;
    expect_result_matches_refresh(pcity, r);

    /* The same caches serve the second query. */
    cm_query_result(pcity, &science_too, &r);
    expect_result_matches_refresh(pcity, r);
    const best_fitness want = brute_force(pcity, science_too);
    const best_fitness got = fitness_of(science_too, r.surplus, r.happy);
    EXPECT_EQ(want.major, got.major) << size;
    EXPECT_EQ(want.minor, got.minor) << size;
    cm_clear_cache(pcity);
    game_remove_city(pcity);
  }
  EXPECT_GE(riots, 2);
}

/* Tiles without trade: every tile set has the city centre's trade, so a
 * city in order with 2 workers, 3 entertainers and a scientist shares its
 * science figure with one in disorder with 3 workers, 2 entertainers and
 * a scientist.  The second must still get no science. */
TEST_F(CmTest, DisorderSharesNoScienceWithOrder)
{
  tile_types[T_GRASSLAND].food = 2;
  tile_types[T_GRASSLAND].shield = 1;
  tile_types[T_GRASSLAND].trade = 0;
  map_set_special(10, 10, S_ROAD); /* trade 1 on the centre */
  game.unhappysize = 3;
  set_rates(100, 0, 0);
  struct city *pcity = plain_city(6);
  const struct cm_parameter p =
      make_parameter({0, 10, 0, 0, 0, 1}, 0,
                     {-100, -100, -100, -100, -100, -100}, true, true);
  struct cm_result r;

  cm_query_result(pcity, &p, &r);
  expect_result_matches_refresh(pcity, r);
  const best_fitness want = brute_force(pcity, p);
  const best_fitness got = fitness_of(p, r.surplus, r.happy);
  EXPECT_EQ(want.major, got.major);
  EXPECT_EQ(want.minor, got.minor);
}

/* ---------------------------------------------------------------------- */
/* Against every arrangement                                               */

struct brute_case {
  int size;
  bool rich; /* buildings, a trade route, units, corruption and waste */
};

void PrintTo(const brute_case &bc, std::ostream *os)
{
  *os << "size " << bc.size << (bc.rich ? " rich" : " plain");
}

class CmBruteForceTest : public CmTest,
                         public ::testing::WithParamInterface<brute_case> {};

TEST_P(CmBruteForceTest, SameBestFitnessAsEveryArrangement)
{
  const brute_case bc = GetParam();
  /* Up to size 4 every tile is workable; beyond, 11 of them keep the
   * enumeration small. */
  const int available = bc.size <= 4 ? 20 : 11;
  const unsigned int seed = 1000u + 17u * bc.size + (bc.rich ? 5u : 0u);
  struct government *gov = &governments[FX_GOV_DESPOTISM];

  set_rates(50, 30, 20);
  if (bc.rich) {
    set_rates(40, 40, 20);
    gov->corruption_level = 20;
    gov->corruption_modifier = 30;
    gov->corruption_distance_factor = 1;
    gov->waste_level = 10;
    gov->waste_modifier = 30;
    gov->waste_distance_factor = 1;
  }
  struct city *pcity = cm_fixture_city(me(), 10, 10, bc.size, available, seed);

  if (bc.rich) {
    struct city *partner = fixture_add_city(get_player(1), 22, 4, "Partner");

    partner->size = 6;
    generic_city_refresh(partner, false, nullptr);
    pcity->trade[0] = partner->id;
    partner->trade[0] = pcity->id;
    fixture_give_building(pcity, B_MARKETPLACE);
    fixture_give_building(pcity, B_LIBRARY);
    fixture_give_building(pcity, B_TEMPLE);
    for (int i = 0; i < 4; i++) {
      fixture_add_unit(me(), FX_UNIT_WARRIORS, 10, 10, pcity);
    }
    fixture_add_unit(me(), FX_UNIT_SETTLERS, 11, 10, pcity);
    generic_city_refresh(pcity, false, nullptr);
  }

  const int food = bc.size == 1 ? 20 : 10;
  const struct cm_parameter parameters[] = {
      /* What the server asks first. */
      make_parameter({food, 5, 10, 3, 1, 8}, 3, {1, 1, 0, 0, 0, 0}),
      /* Its last resort for a human player. */
      make_parameter({1, 1, 1, 1, 1, 1}, 0, {-20, -20, -20, -20, -20, -20},
                     true, false),
      /* A celebration. */
      make_parameter({2, 1, 0, 0, 5, 2}, 10, {0, 0, 0, -5, 0, 0}, false, true,
                     true),
      /* Science above all, with disorder allowed. */
      make_parameter({0, 0, 0, 0, 0, 10}, 0, {0, 0, 0, -50, 0, 0}, true, true),
      /* Order kept at any cost. */
      make_parameter({4, 2, 3, 2, 1, 3}, 0, {-20, -20, -20, -20, -20, -20}),
      /* Gold and science, with order. */
      make_parameter({1, 1, 0, 6, 0, 4}, 0, {-20, -20, 0, -20, 0, 0}),
  };

  for (size_t i = 0; i < sizeof(parameters) / sizeof(parameters[0]); i++) {
    const struct cm_parameter &p = parameters[i];
    struct cm_result r;

    cm_query_result(pcity, &p, &r);
    const best_fitness want = brute_force(pcity, p);

    ASSERT_EQ(want.found, r.found_a_valid) << "parameter " << i;
    if (!want.found) {
      continue;
    }
    const best_fitness got = fitness_of(p, r.surplus, r.happy);

    EXPECT_EQ(want.major, got.major) << "parameter " << i;
    EXPECT_EQ(want.minor, got.minor) << "parameter " << i;
    expect_result_matches_refresh(pcity, r);
    if (!p.allow_disorder) {
      EXPECT_FALSE(r.disorder) << "parameter " << i;
    }
    if (p.require_happy) {
      EXPECT_TRUE(r.happy) << "parameter " << i;
    }
  }
}

std::vector<brute_case> brute_cases()
{
  std::vector<brute_case> cases;

  for (int size = 1; size <= 8; size++) {
    cases.push_back({size, false});
    cases.push_back({size, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CmBruteForceTest, ::testing::ValuesIn(brute_cases()),
    [](const ::testing::TestParamInfo<brute_case> &param_info) {
      return "Size" + std::to_string(param_info.param.size)
             + (param_info.param.rich ? "Rich" : "Plain");
    });

/* ---------------------------------------------------------------------- */
/* Caches and side effects                                                 */

TEST_F(CmTest, RepeatedQueryHitsTheCache)
{
  set_rates(40, 40, 20);
  struct city *pcity = cm_fixture_city(me(), 10, 10, 8, 20, 7);
  struct city *other = cm_fixture_city(me(), 20, 12, 6, 20, 8);
  const struct cm_parameter p =
      make_parameter({10, 5, 10, 3, 1, 8}, 3, {1, 1, 0, 0, 0, 0});
  const struct cm_parameter q = make_parameter(
      {1, 4, 0, 2, 0, 9}, 0, {-20, -20, -20, -20, -20, -20}, true);
  struct cm_cache_counts before, after;
  struct cm_result first, again, other_parameter, fresh;

  cm_query_result(pcity, &p, &first);
  ASSERT_TRUE(first.found_a_valid);
  cm_get_cache_counts(&before);
  cm_query_result(pcity, &p, &again);
  cm_get_cache_counts(&after);
  expect_same_result(first, again);
  EXPECT_EQ(before.queries + 1, after.queries);
  EXPECT_EQ(before.cache3_hits + 1, after.cache3_hits);
  EXPECT_EQ(before.cache3_misses, after.cache3_misses);
  /* Every figure came from cache1: nothing was computed again. */
  EXPECT_EQ(before.cache1_misses, after.cache1_misses);
  EXPECT_EQ(before.cache2_misses, after.cache2_misses);
  EXPECT_LT(before.cache1_hits, after.cache1_hits);

  /* Another parameter on the same caches answers as a fresh search. */
  cm_query_result(pcity, &q, &other_parameter);
  cm_clear_cache(pcity);
  cm_get_cache_counts(&before);
  cm_query_result(pcity, &q, &fresh);
  cm_get_cache_counts(&after);
  EXPECT_EQ(before.cache3_misses + 1, after.cache3_misses);
  expect_same_result(fresh, other_parameter);

  /* One city at a time: clearing another city's cache keeps it, a query
   * for another city replaces it. */
  cm_clear_cache(other);
  cm_get_cache_counts(&before);
  cm_query_result(pcity, &q, &again);
  cm_query_result(other, &q, &again);
  cm_query_result(pcity, &q, &again);
  cm_get_cache_counts(&after);
  EXPECT_EQ(before.cache3_hits + 1, after.cache3_hits);
  EXPECT_EQ(before.cache3_misses + 2, after.cache3_misses);
  expect_same_result(fresh, again);

  /* A grown city is not mistaken for its old self. */
  pcity->size++;
  pcity->ppl_elvis++;
  cm_get_cache_counts(&before);
  cm_query_result(pcity, &q, &again);
  cm_get_cache_counts(&after);
  EXPECT_EQ(before.cache3_misses + 1, after.cache3_misses);
  expect_result_matches_refresh(pcity, again);

  /* cm_init starts the counters afresh. */
  cm_free();
  cm_init();
  cm_get_cache_counts(&after);
  EXPECT_EQ(0, after.queries);
  cm_query_result(pcity, &q, &fresh);
  cm_get_cache_counts(&after);
  EXPECT_EQ(1, after.cache3_misses);
  expect_same_result(fresh, again);
}

TEST_F(CmTest, QueryLeavesTheCityAndItsTilesAlone)
{
  set_rates(40, 40, 20);
  struct city *pcity = cm_fixture_city(me(), 10, 10, 7, 20, 11);

  fixture_give_building(pcity, B_MARKETPLACE);
  for (int i = 0; i < 5; i++) {
    fixture_add_unit(me(), FX_UNIT_WARRIORS, 10, 10, pcity);
  }
  /* Work two tiles through the map, as the server does; the units' upkeep
   * stays as it was before this refresh. */
  set_worker_city(pcity, 1, 2, C_TILE_WORKER);
  set_worker_city(pcity, 3, 3, C_TILE_WORKER);
  pcity->ppl_elvis = 5;
  generic_city_refresh(pcity, false, nullptr);
  unit_list_iterate(pcity->units_supported, punit) {
    punit->upkeep = 7;
  } unit_list_iterate_end;

  struct snapshot {
    enum city_tile_type city_map[CITY_MAP_SIZE][CITY_MAP_SIZE];
    std::vector<int> figures;
    std::vector<const struct city *> worked;
    std::vector<int> upkeep;
  };
  auto take = [&]() {
    snapshot s;
    std::copy(&pcity->city_map[0][0], &pcity->city_map[0][0] + 25,
              &s.city_map[0][0]);
    for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
      s.figures.insert(s.figures.end(),
                       {pcity->ppl_happy[i], pcity->ppl_content[i],
                        pcity->ppl_unhappy[i], pcity->ppl_angry[i]});
    }
    s.figures.insert(
        s.figures.end(),
        {pcity->ppl_elvis,      pcity->ppl_scientist, pcity->ppl_taxman,
         pcity->food_prod,      pcity->food_surplus,  pcity->shield_prod,
         pcity->shield_surplus, pcity->shield_waste,  pcity->trade_prod,
         pcity->corruption,     pcity->tile_trade,    pcity->shield_bonus,
         pcity->tax_bonus,      pcity->science_bonus, pcity->luxury_total,
         pcity->tax_total,      pcity->science_total, pcity->pollution,
         pcity->trade_value[0], pcity->size});
    whole_map_iterate(x, y) {
      s.worked.push_back(map_get_tile(x, y)->worked);
    } whole_map_iterate_end;
    unit_list_iterate(pcity->units_supported, punit) {
      s.upkeep.insert(s.upkeep.end(),
                      {punit->unhappiness, punit->upkeep, punit->upkeep_food,
                       punit->upkeep_gold});
    } unit_list_iterate_end;
    return s;
  };
  const snapshot before = take();
  const struct cm_parameter p =
      make_parameter({10, 5, 10, 3, 1, 8}, 3, {1, 1, 0, 0, 0, 0});
  struct cm_result r;

  cm_query_result(pcity, &p, &r);
  ASSERT_TRUE(r.found_a_valid);
  const snapshot after = take();

  for (int x = 0; x < CITY_MAP_SIZE; x++) {
    for (int y = 0; y < CITY_MAP_SIZE; y++) {
      EXPECT_EQ(before.city_map[x][y], after.city_map[x][y]) << x << "," << y;
    }
  }
  EXPECT_EQ(before.figures, after.figures);
  EXPECT_EQ(before.worked, after.worked);
  EXPECT_EQ(before.upkeep, after.upkeep);
}

/* A city whose tiles all yield 6 in total, split every way: no tile set
 * beats another of its size, so the groups overflow their nominal 150
 * slots.  They grow, with a warning, and the search goes on. */
TEST_F(CmTest, FullCombinationGroupGrows)
{
  /* The 28 outputs with food + shields + trade = 6, as plain terrain and
   * its two specials; tile k of the city map gets output k. */
  static const enum tile_special_type specials[] = {S_NO_SPECIAL, S_SPECIAL_1,
                                                    S_SPECIAL_2};
  int j = 0;

  for (int f = 0; f <= 6; f++) {
    for (int s = 0; f + s <= 6; s++, j++) {
      struct tile_type *type = &tile_types[j / 3];
      const int trade = 6 - f - s;

      switch (j % 3) {
      case 0:
        type->food = f;
        type->shield = s;
        type->trade = trade;
        break;
      case 1:
        type->food_special_1 = f;
        type->shield_special_1 = s;
        type->trade_special_1 = trade;
        break;
      default:
        type->food_special_2 = f;
        type->shield_special_2 = s;
        type->trade_special_2 = trade;
        break;
      }
    }
  }
  for (int t = T_FIRST; t < T_COUNT; t++) {
    tile_types[t].road_trade_incr = 0;
    tile_types[t].irrigation_food_incr = 0;
    tile_types[t].mining_shield_incr = 0;
  }
  terrain_control.river_trade_incr = 0;
  int k = 0;
  city_map_iterate(cx, cy) {
    if (!is_city_center(cx, cy)) {
      const int output = k * 28 / 20;

      put_tile(cx, cy, static_cast<enum tile_terrain_type>(output / 3),
               specials[output % 3]);
      k++;
    }
  } city_map_iterate_end;
  game.unhappysize = 12;
  struct city *pcity = plain_city(12);
  const struct cm_parameter p = make_parameter(
      {1, 1, 1, 0, 0, 0}, 0, {-100, -100, -100, -100, -100, -100}, true, true);
  struct cm_result r;
  int most = 0;
  {
    LogCapture log(LOG_NORMAL);

    cm_query_result(pcity, &p, &r);
    for (const std::string &line : log.lines()) {
      int used, of;

      if (std::sscanf(line.c_str(),
                      "Warning: there are currently %d out of %d combinations "
                      "used",
                      &used, &of)
          == 2) {
        EXPECT_EQ(150, of);
        EXPECT_GT(used, 135);
        EXPECT_GT(used, most); /* each new high once */
        most = used;
      }
    }
  }
  EXPECT_GT(most, 150);
  ASSERT_TRUE(r.found_a_valid);
  EXPECT_EQ(12, worked_tiles(r));
  expect_result_matches_refresh(pcity, r);
}

/* ---------------------------------------------------------------------- */
/* Many cities                                                             */

class CmManyCitiesTest : public CmTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 80;
    o.ysize = 64;
    return o;
  }
};

/* Cities drawn at random (size, workable tiles, buildings, wonders, a
 * trade route, units at home and in the field, celebration, government
 * with its free upkeep, flags, corruption and waste, tax rates, content
 * base, angry citizens), each queried with
 * random parameters on the caches the previous query left, as the
 * computer players do, and again after a change of rates.  Every answer
 * is what a refresh of its arrangement gives, and the answers together
 * are those the governor gave when it refreshed the city for every
 * candidate: their digest (arrangements, figures, specialists) was
 * recorded then. */
TEST_F(CmManyCitiesTest, AnswersAsWhenEveryCandidateWasRefreshed)
{
  static const int buildings[] = {
      B_TEMPLE,    B_MARKETPLACE, B_LIBRARY,     B_COLOSSEUM,  B_COURTHOUSE,
      B_FACTORY,   B_BANK,        B_STOCK,       B_UNIVERSITY, B_HARBOUR,
      B_CATHEDRAL, B_POLICE,      B_SUPERMARKET, B_OFFSHORE,   B_MFG,
      B_POWER,     B_PALACE,      B_RESEARCH};
  static const int wonders[] = {B_HANGING, B_DREOLT, B_CURE,   B_ORACLE,
                                B_OMBRITH, B_TAVLOW, B_UNTHAR, B_ILVARTH,
                                B_GASTREM, B_KORVELL};
  std::mt19937 rng(20261228u);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  unsigned long long digest = 14695981039346656037ull;
  auto mix = [&](long long v) {
    digest ^= static_cast<unsigned long long>(v);
    digest *= 1099511628211ull;
  };
  auto mix_result = [&](const struct cm_result &r) {
    mix(r.found_a_valid);
    if (!r.found_a_valid) {
      return;
    }
    mix(r.disorder);
    mix(r.happy);
    for (int i = 0; i < NUM_STATS; i++) {
      mix(r.production[i]);
      mix(r.surplus[i]);
    }
    city_map_iterate(cx, cy) {
      mix(r.worker_positions_used[cx][cy]);
    } city_map_iterate_end;
    mix(r.entertainers);
    mix(r.scientists);
    mix(r.taxmen);
  };
  auto random_parameter = [&]() {
    stat_values factor, minimal;

    for (int i = 0; i < NUM_STATS; i++) {
      factor[i] = pick(11);
      minimal[i] = pick(5) == 0 ? pick(3) : -pick(30);
    }
    return make_parameter(factor, pick(11), minimal, pick(4) == 0,
                          pick(4) != 0, pick(6) == 0,
                          pick(4) == 0 ? FT_EXTRA : FT_SURPLUS);
  };
  auto random_rates = [&]() {
    const int sci = 10 * pick(11);
    const int lux = 10 * pick(11 - sci / 10);

    set_rates(sci, 100 - sci - lux, lux);
  };
  int found = 0, riots = 0, with_specialists = 0, queries = 0;
  /* One land mass, so that buildings of island range may be given. */
  whole_map_iterate(mx, my) {
    map_get_tile(mx, my)->continent = 1;
  } whole_map_iterate_end;
  struct city *partner = fixture_add_city(get_player(1), 3, 3, "Partner");

  partner->size = 8;
  generic_city_refresh(partner, false, nullptr);
  for (int n = 1; n < 130; n++) {
    const int x = 3 + 6 * (n % 13);
    const int y = 3 + 6 * (n / 13);
    struct government *gov = &governments[pick(FX_GOV_COUNT)];

    me()->government = gov->index;
    gov->corruption_level = pick(40);
    gov->corruption_modifier = 10 + pick(40);
    gov->corruption_distance_factor = pick(3);
    gov->waste_level = pick(20);
    gov->waste_modifier = 10 + pick(40);
    gov->waste_distance_factor = pick(3);
    gov->free_happy = pick(3);
    gov->free_food = pick(2);
    gov->free_shield = pick(4);
    gov->unit_gold_cost_factor = pick(3);
    for (int flag : {G_NO_UNHAPPY_CITIZENS, G_CONVERT_TITHES_TO_MONEY,
                     G_REDUCED_RESEARCH}) {
      if (pick(4) == 0) {
        gov->flags |= 1u << flag;
      } else {
        gov->flags &= ~(1u << flag);
      }
    }
    random_rates();
    game.unhappysize = 1 + pick(5);
    game.angrycitizen = pick(2) == 0;

    const int size = 1 + pick(16);
    const int available = 6 + pick(15);
    struct city *pcity = cm_fixture_city(me(), x, y, size, available,
                                         static_cast<unsigned int>(rng()));

    for (int b : buildings) {
      if (pick(3) == 0) {
        fixture_give_building(pcity, b);
      }
    }
    for (int w : wonders) {
      if (pick(12) == 0) {
        fixture_give_building(pcity, w);
      }
    }
    if (pick(2) == 0) {
      pcity->trade[0] = partner->id;
    }
    pcity->was_happy = pick(4) == 0;
    for (int i = pick(5); i > 0; i--) {
      fixture_add_unit(me(), FX_UNIT_WARRIORS, x, y, pcity);
    }
    for (int i = pick(3); i > 0; i--) {
      fixture_add_unit(me(), FX_UNIT_WARRIORS, x + 1, y + 2, pcity);
    }
    if (pick(2) == 0) {
      fixture_add_unit(me(), FX_UNIT_SETTLERS, x - 1, y, pcity);
    }
    generic_city_refresh(pcity, false, nullptr);

    for (int q = 0; q < 8; q++) {
      if (q == 7) {
        /* The rates change: the caches go, as the server drops them. */
        random_rates();
        cm_clear_cache(pcity);
      } else if (pick(4) == 0) {
        cm_clear_cache(pcity);
      }
      const struct cm_parameter p = random_parameter();
      struct cm_result r;

      cm_query_result(pcity, &p, &r);
      queries++;
      mix_result(r);
      if (r.found_a_valid) {
        found++;
        riots += r.disorder ? 1 : 0;
        with_specialists += (r.scientists + r.taxmen > 0) ? 1 : 0;
        expect_result_matches_refresh(pcity, r);
      }
    }
    cm_clear_cache(pcity);
  }
  /* The draw reaches what it is meant to. */
  EXPECT_GT(found, queries / 3);
  EXPECT_GT(riots, 0);
  EXPECT_GT(with_specialists, 0);
  EXPECT_EQ(0x21200d23bb67bae1ull, digest)
      << "found " << found << " of " << queries;
}

} // namespace
