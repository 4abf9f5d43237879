/* PLACEHOLDER bodies until the city governor is built.  The query is a
 * plain greedy search, not the governor's: for each number of workers it
 * adds the tile that raises the weighted surplus most, fills the rest
 * with entertainers, and keeps the best arrangement that meets the
 * parameter.  No cache is kept. */
#include "cm.h"

#include <cstring>

#include "city.h"
#include "map.h"

void cm_init()
{
}

void cm_free()
{
}

void cm_clear_cache(struct city *pcity)
{
  (void) pcity;
}

namespace {

/* The city's figures with exactly the given tiles worked and every other
 * citizen an entertainer; the city is restored afterwards. */
void evaluate(struct city *pcity,
              const bool used[CITY_MAP_SIZE][CITY_MAP_SIZE],
              struct cm_result *result)
{
  /* The record is saved and restored byte for byte in place, so the
   * lists inside it stay what they were. */
  alignas(struct city) unsigned char saved[sizeof(struct city)];

  std::memcpy(saved, static_cast<void *>(pcity), sizeof(saved));

  int workers = 0;

  city_map_iterate(x, y) {
    if (is_city_center(x, y)) {
      continue;
    }
    if (pcity->city_map[x][y] == C_TILE_WORKER) {
      pcity->city_map[x][y] = C_TILE_EMPTY;
    }
    if (used[x][y]) {
      pcity->city_map[x][y] = C_TILE_WORKER;
      workers++;
    }
  } city_map_iterate_end;
  pcity->ppl_elvis = pcity->size - workers;
  pcity->ppl_scientist = 0;
  pcity->ppl_taxman = 0;
  generic_city_refresh(pcity, false, nullptr);

  std::memset(result, 0, sizeof(*result));
  std::memcpy(result->worker_positions_used, used,
              sizeof(result->worker_positions_used));
  result->entertainers = pcity->ppl_elvis;
  result->disorder = city_unhappy(pcity);
  result->happy = city_happy(pcity);
  result->surplus[FOOD] = pcity->food_surplus;
  result->surplus[SHIELD] = pcity->shield_surplus;
  result->surplus[TRADE] = pcity->trade_prod;
  result->surplus[GOLD] = city_gold_surplus(pcity);
  result->surplus[LUXURY] = pcity->luxury_total;
  result->surplus[SCIENCE] = pcity->science_total;
  result->production[FOOD] = pcity->food_prod;
  result->production[SHIELD] = pcity->shield_prod + pcity->shield_waste;
  result->production[TRADE] = pcity->trade_prod + pcity->corruption;
  result->production[GOLD] = pcity->tax_total;
  result->production[LUXURY] = pcity->luxury_total;
  result->production[SCIENCE] = pcity->science_total;

  std::memcpy(static_cast<void *>(pcity), saved, sizeof(saved));
}

long long fitness(const struct cm_parameter *parameter,
                  const struct cm_result *result)
{
  long long sum = 0;

  for (int i = 0; i < NUM_STATS; i++) {
    const int v = parameter->factor_target == FT_SURPLUS
                      ? result->surplus[i]
                      : parameter->minimal_surplus[i] - result->surplus[i];

    sum += static_cast<long long>(parameter->factor[i]) * v;
  }
  if (result->happy) {
    sum += parameter->happy_factor;
  }
  return sum;
}

bool is_valid(const struct cm_parameter *parameter,
              const struct cm_result *result, int size, int available)
{
  if (!parameter->allow_specialists
      && result->entertainers > MAX(0, size - available)) {
    return false;
  }
  if (result->disorder && !parameter->allow_disorder) {
    return false;
  }
  if (parameter->require_happy && !result->happy) {
    return false;
  }
  for (int i = 0; i < NUM_STATS; i++) {
    if (result->surplus[i] < parameter->minimal_surplus[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void cm_query_result(struct city *pcity, const struct cm_parameter *parameter,
                     struct cm_result *result)
{
  bool used[CITY_MAP_SIZE][CITY_MAP_SIZE] = {};
  int available = 0;

  city_map_iterate(x, y) {
    int mx, my;

    if (!is_city_center(x, y) && city_map_to_map(&mx, &my, pcity, x, y)
        && pcity->city_map[x][y] != C_TILE_UNAVAILABLE) {
      available++;
    }
  } city_map_iterate_end;

  struct cm_result best = {};
  struct cm_result current;
  bool found = false;

  for (int workers = 0;; workers++) {
    evaluate(pcity, used, &current);
    if (is_valid(parameter, &current, pcity->size, available)
        && (!found || fitness(parameter, &current) > fitness(parameter, &best))) {
      best = current;
      found = true;
    }
    if (workers >= pcity->size || workers >= available) {
      break;
    }

    /* The next worker goes to the tile that does most for the goals. */
    int best_x = -1, best_y = -1;
    long long best_fit = 0;

    city_map_iterate(x, y) {
      int mx, my;

      if (is_city_center(x, y) || used[x][y]
          || !city_map_to_map(&mx, &my, pcity, x, y)
          || pcity->city_map[x][y] == C_TILE_UNAVAILABLE) {
        continue;
      }
      used[x][y] = true;

      struct cm_result trial;

      evaluate(pcity, used, &trial);
      used[x][y] = false;

      const long long fit = fitness(parameter, &trial);

      if (best_x < 0 || fit > best_fit) {
        best_x = x;
        best_y = y;
        best_fit = fit;
      }
    } city_map_iterate_end;
    used[best_x][best_y] = true;
  }

  *result = best;
  result->found_a_valid = found;
}
