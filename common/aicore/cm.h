/* City governor: finds the best arrangement of a city's workers and
 * specialists for weighted goals and minimal surpluses.
 *
 * PLACEHOLDER until the governor is built: the records and calls the
 * server's worker arrangement uses, with a plain search (see cm.cpp). */
#ifndef ZYR_CM_H
#define ZYR_CM_H

#include "city.h" /* CITY_MAP_SIZE */

enum cm_stat { FOOD = 0, SHIELD, TRADE, GOLD, LUXURY, SCIENCE, NUM_STATS };

enum factor_target { FT_SURPLUS = 0, FT_EXTRA = 1 };

struct cm_parameter {
  int minimal_surplus[NUM_STATS];
  bool require_happy;
  bool allow_disorder;
  bool allow_specialists;
  enum factor_target factor_target;
  int factor[NUM_STATS];
  int happy_factor;
};

struct cm_result {
  bool found_a_valid, disorder, happy;
  int production[NUM_STATS];
  int surplus[NUM_STATS];
  bool worker_positions_used[CITY_MAP_SIZE][CITY_MAP_SIZE];
  int entertainers, scientists, taxmen;
};

/* Empties the governor's caches and counters. */
void cm_init();
/* Frees the governor's caches. */
void cm_free();

/* The best arrangement for the parameter; found_a_valid is false when none
 * meets it.  The city is not changed. */
void cm_query_result(struct city *pcity, const struct cm_parameter *parameter,
                     struct cm_result *result);
/* Drops what is cached for the city. */
void cm_clear_cache(struct city *pcity);

#endif /* ZYR_CM_H */
