/* The server's goto on a generated 160 x 100 map (the fractal generator,
 * default land share): 200 land units of four players, the first two at
 * war, spread over the land; every player knows the whole map.  Each
 * iteration serves the next unit in turn:
 * - BM_warmap: one land warmap from the unit (builds per second);
 * - BM_goto_search: the goto path search to a land tile about 12 tiles
 *   away on the unit's continent, then the choice of the first step
 *   (searches per second). */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_map.h"
#include "game.h"
#include "gotohand.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

/* is_server comes from tests/support/hooks.cpp; the server library
 * supplies the rest of what the shared code needs. */

namespace {

constexpr int NUM_UNITS = 200;

struct goto_job {
  struct unit *punit;
  int dest_x, dest_y;
};

struct bench_world {
  std::vector<goto_job> jobs;

  bench_world()
  {
    game_init();
    bench_terrain_rules();
    for (int t = T_FIRST; t < T_COUNT; t++) {
      tile_types[t].defense_bonus = 10;
    }

    struct unit_type *u = &unit_types[0];

    memset(u, 0, sizeof(*u));
    sz_strlcpy(u->name, "Warriors");
    u->move_type = LAND_MOVING;
    u->move_rate = SINGLE_MOVE;
    u->attack_strength = 1;
    u->defense_strength = 1;
    u->hp = 10;
    u->firepower = 1;
    u->tech_requirement = A_NONE;
    u->impr_requirement = B_LAST;
    u->obsoleted_by = -1;
    game.num_unit_types = 1;

    game.nplayers = 4;
    for (int i = 0; i < game.nplayers; i++) {
      struct player *pplayer = get_player(i);

      my_snprintf(pplayer->name, sizeof(pplayer->name), "Player%d", i);
      pplayer->is_alive = true;
      for (int j = 0; j < game.nplayers; j++) {
        pplayer->diplstates[j].type = DS_PEACE;
      }
    }
    get_player(0)->diplstates[1].type = DS_WAR;
    get_player(1)->diplstates[0].type = DS_WAR;

    bench_generate_map();
    initialize_move_costs();
    for (int i = 0; i < game.nplayers; i++) {
      player_map_allocate(get_player(i));
      map_know_all(get_player(i));
    }
    place_units();
  }

  /* Units on land tiles spread over the map in index order, owners in
   * turn; each gets a land goal on its continent about 12 tiles away. */
  void place_units()
  {
    std::vector<int> land;

    whole_map_iterate(x, y) {
      if (map_get_terrain(x, y) != T_OCEAN) {
        land.push_back(map_pos_to_index(x, y));
      }
    } whole_map_iterate_end;

    const size_t step = land.size() / NUM_UNITS;

    for (int i = 0; i < NUM_UNITS; i++) {
      int x, y;

      index_to_map_pos(&x, &y, land[static_cast<size_t>(i) * step]);

      struct player *owner = get_player(i % game.nplayers);
      struct unit *punit = create_unit_virtual(owner, nullptr, 0, false);

      punit->id = 1000 + i;
      punit->x = x;
      punit->y = y;
      unit_list_insert_back(&map_get_tile(x, y)->units, punit);
      unit_list_insert_back(&owner->units, punit);

      goto_job job = {punit, x, y};
      int best = -1;

      square_iterate(x, y, 12, dx, dy) {
        const int dist = real_map_distance(x, y, dx, dy);

        if (map_get_terrain(dx, dy) != T_OCEAN
            && map_get_continent(dx, dy) == map_get_continent(x, y)
            && dist > best) {
          best = dist;
          job.dest_x = dx;
          job.dest_y = dy;
        }
      } square_iterate_end;
      jobs.push_back(job);
    }
  }
};

bench_world &world()
{
  static bench_world w;

  return w;
}

void BM_warmap(benchmark::State &state)
{
  bench_world &w = world();
  size_t next = 0;

  for (auto _ : state) {
    struct unit *punit = w.jobs[next].punit;

    really_generate_warmap(nullptr, punit, LAND_MOVING);
    benchmark::DoNotOptimize(warmap.cost[0]);
    next = (next + 1) % w.jobs.size();
  }
  state.counters["builds"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_warmap);

void BM_goto_search(benchmark::State &state)
{
  bench_world &w = world();
  size_t next = 0;
  int found = 0;

  for (auto _ : state) {
    const goto_job &job = w.jobs[next];

    if (find_the_shortest_path(job.punit, job.dest_x, job.dest_y,
                               GOTO_MOVE_ANY)
        && !same_pos(job.punit->x, job.punit->y, job.dest_x, job.dest_y)) {
      benchmark::DoNotOptimize(
          find_a_direction(job.punit, GOTO_MOVE_ANY, job.dest_x, job.dest_y));
      found++;
    }
    next = (next + 1) % w.jobs.size();
  }
  state.counters["searches"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["found"] = benchmark::Counter(
      static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_goto_search);

} // namespace
