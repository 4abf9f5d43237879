/* City governor: finds the arrangement of a city's citizens (worked tiles
 * and entertainers, scientists and taxmen) that meets minimal surpluses and
 * maximises a weighted fitness.
 *
 * The governor enumerates sets of worked tiles by number of workers, keeps
 * only the sets that no other set beats in food, shields and trade, tries
 * every split of the remaining citizens into specialists and evaluates each
 * candidate as the city refresh does.  Three caches avoid recomputation; they
 * belong to one city at a time and stay until cm_clear_cache() for that
 * city or a query for another city. */
#pragma once

#include "city.h" /* CITY_MAP_SIZE */

struct city;

/* The six figures of a city the governor weighs; also the index of every
 * per-stat array below. */
enum cm_stat : int {
  FOOD = 0,
  SHIELD = 1,
  TRADE = 2,
  GOLD = 3,
  LUXURY = 4,
  SCIENCE = 5,
  NUM_STATS = 6
};

/* What the weights apply to: the surplus itself, or how far the surplus
 * is from its minimum (minimum minus surplus). */
enum factor_target : int {
  FT_SURPLUS = 0,
  FT_EXTRA = 1
};

/* A request to the governor; a plain value. */
struct cm_parameter {
  int minimal_surplus[NUM_STATS];
  bool require_happy;
  bool allow_disorder;
  bool allow_specialists;
  enum factor_target factor_target;
  int factor[NUM_STATS];
  int happy_factor;
};

/* The governor's answer, owned by the caller. */
struct cm_result {
  bool found_a_valid;
  bool disorder;
  bool happy;
  int production[NUM_STATS];
  int surplus[NUM_STATS];
  bool worker_positions_used[CITY_MAP_SIZE][CITY_MAP_SIZE]; /* [x][y] */
  int entertainers;
  int scientists;
  int taxmen;
};

/* Empties the caches and counters and creates the timer. */
void cm_init();
/* Frees the timer and every cache. */
void cm_free();

/* The best arrangement of the city's citizens for the parameter;
 * found_a_valid is false when no arrangement meets it.  The city is left
 * as it was (it is changed and restored while candidates are computed). */
void cm_query_result(struct city *pcity, const struct cm_parameter *parameter,
                     struct cm_result *result);
/* Drops the cached data when it belongs to the city.  Call it whenever the
 * city or its surroundings change: tiles, size, buildings, trade routes,
 * tax rates. */
void cm_clear_cache(const struct city *pcity);

bool cm_are_parameter_equal(const struct cm_parameter *const p1,
                            const struct cm_parameter *const p2);
void cm_copy_parameter(struct cm_parameter *dest,
                       const struct cm_parameter *const src);
/* "Food", "Shield", "Trade", "Gold", "Luxury", "Science"; any other value
 * is fatal. */
const char *cm_get_stat_name(enum cm_stat stat);

/* The governor's counters since cm_init(), for diagnostics and tests. */
struct cm_cache_counts {
  int queries;
  int cache1_hits, cache1_misses; /* results of one arrangement */
  int cache2_hits, cache2_misses; /* figures shared across tile sets */
  int cache3_hits, cache3_misses; /* the tile sets of the city */
};
void cm_get_cache_counts(struct cm_cache_counts *counts);
