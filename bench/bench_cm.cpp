/* The city governor: one query for a city of size 4, 8 or 16 that may work
 * all 20 tiles of painted terrain, with a temple, marketplace, library and
 * colosseum, under the weights the server asks for first.  "Cold" clears
 * the caches before every query, as the server does whenever a city
 * changes, and takes the next of six cities of the size each time; "Warm"
 * repeats a query on the caches it left. */
#include <benchmark/benchmark.h>

#include <vector>

#include "city.h"
#include "cm.h"
#include "cm_fixture.h"
#include "fixture_world.h"
#include "improvement.h"
#include "player.h"

namespace {

constexpr int CITIES_PER_SIZE = 6;

struct world {
  std::vector<struct city *> cities[3]; /* sizes 4, 8, 16 */

  world()
  {
    fixture_options o;

    o.xsize = 60;
    o.ysize = 40;
    fixture_setup(o);
    fixture_world_install();
    cm_fixture_terrain();

    struct player *pplayer = get_player(0);

    pplayer->economic.science = 40;
    pplayer->economic.tax = 30;
    pplayer->economic.luxury = 30;
    const int sizes[3] = {4, 8, 16};

    for (int s = 0; s < 3; s++) {
      for (int i = 0; i < CITIES_PER_SIZE; i++) {
        struct city *pcity =
            cm_fixture_city(pplayer, 4 + 8 * i, 5 + 12 * s, sizes[s], 20,
                            7919u * (s + 1) + 31u * i);

        for (int b : {B_TEMPLE, B_MARKETPLACE, B_LIBRARY, B_COLOSSEUM}) {
          fixture_give_building(pcity, b);
        }
        generic_city_refresh(pcity, false, nullptr);
        cities[s].push_back(pcity);
      }
    }
  }
};

world &the_world()
{
  static world w;
  return w;
}

struct cm_parameter server_parameter()
{
  struct cm_parameter p = {};
  const int factor[NUM_STATS] = {10, 5, 10, 3, 1, 8};

  for (int i = 0; i < NUM_STATS; i++) {
    p.factor[i] = factor[i];
    p.minimal_surplus[i] = 0;
  }
  p.minimal_surplus[FOOD] = 1;
  p.minimal_surplus[SHIELD] = 1;
  p.happy_factor = 3;
  p.allow_disorder = false;
  p.allow_specialists = true;
  p.require_happy = false;
  p.factor_target = FT_SURPLUS;
  return p;
}

/* Counts what the queries of one benchmark found and computed. */
struct query_tally {
  int found = 0;
  long long refreshes = 0;

  void query(struct city *pcity, const struct cm_parameter &p)
  {
    struct cm_cache_counts before, after;
    struct cm_result r;

    cm_get_cache_counts(&before);
    cm_query_result(pcity, &p, &r);
    cm_get_cache_counts(&after);
    refreshes += after.cache2_misses - before.cache2_misses;
    found += r.found_a_valid ? 1 : 0;
    benchmark::DoNotOptimize(r);
  }
  void report(benchmark::State &state, int city_size) const
  {
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] =
        benchmark::Counter(found, benchmark::Counter::kAvgIterations);
    /* City refreshes per query: the figures no cache knew. */
    state.counters["refreshes"] = benchmark::Counter(
        static_cast<double>(refreshes), benchmark::Counter::kAvgIterations);
    state.counters["city_size"] = city_size;
  }
};

/* A query with the caches cleared first, each iteration for the next of
 * the six cities of the size. */
void BM_QueryCold(benchmark::State &state)
{
  std::vector<struct city *> &cities = the_world().cities[state.range(0)];
  const struct cm_parameter p = server_parameter();
  query_tally tally;
  size_t next = 0;

  for (auto _ : state) {
    struct city *pcity = cities[next];

    if (++next == cities.size()) {
      next = 0;
    }
    cm_clear_cache(pcity);
    tally.query(pcity, p);
  }
  tally.report(state, cities[0]->size);
}
BENCHMARK(BM_QueryCold)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

/* The same query repeated on the caches it left: the first city of the
 * size that has an arrangement meeting the minimums, queried once before
 * the timing starts. */
void BM_QueryWarm(benchmark::State &state)
{
  const struct cm_parameter p = server_parameter();
  struct city *pcity = nullptr;
  query_tally tally;

  for (struct city *candidate : the_world().cities[state.range(0)]) {
    cm_clear_cache(candidate);
    tally.query(candidate, p);
    if (tally.found > 0) {
      pcity = candidate;
      break;
    }
  }
  if (!pcity) {
    state.SkipWithError("no city of this size has an arrangement");
    return;
  }
  tally = query_tally();
  for (auto _ : state) {
    tally.query(pcity, p);
  }
  tally.report(state, pcity->size);
}
BENCHMARK(BM_QueryWarm)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
