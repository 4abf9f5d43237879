/* The path finder on a generated 160 x 100 map (the fractal generator,
 * default land share, four players): whole-map searches from a start
 * position with the unit presets, for a land unit (zones of control,
 * capped and best-time turns), an IgTer unit, a ship, and a trireme at
 * risk (danger mode with waits).  "nodes" is the number of tiles the
 * search returned per second (in danger mode the search also expands the
 * dangerous tiles it never returns, and safe tiles a second time for a
 * wait); each iteration creates and destroys its map. */
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "bench_map.h"
#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "rand.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

/* The program hooks come from tests/support/hooks.cpp. */

/* The emergency save of the start-position placement. */
void save_game(const char *filename)
{
  (void)filename;
}

namespace {

enum bench_unit {
  BU_WARRIORS,
  BU_EXPLORER,
  BU_FRIGATE,
  BU_TRIREME,
  BU_COUNT
};

void setup_unit_type(int id, const char *name, enum unit_move_type move_type,
                     int moves, std::initializer_list<int> flags)
{
  struct unit_type *u = &unit_types[id];

  memset(u, 0, sizeof(*u));
  sz_strlcpy(u->name, name);
  u->move_type = move_type;
  u->move_rate = moves * SINGLE_MOVE;
  u->hp = 10;
  u->firepower = 1;
  u->tech_requirement = A_NONE;
  u->impr_requirement = B_LAST;
  u->obsoleted_by = -1;
  u->transport_capacity = move_type == SEA_MOVING ? 2 : 0;
  for (int f : flags) {
    u->flags |= uint64_t{1} << f;
  }
}

/* The world every benchmark runs on, built once: the rules the presets
 * read, then the map. */
struct bench_world {
  bench_world()
  {
    game_init();
    bench_terrain_rules();
    setup_unit_type(BU_WARRIORS, "Warriors", LAND_MOVING, 1, {});
    setup_unit_type(BU_EXPLORER, "Explorer", LAND_MOVING, 1, {F_IGTER});
    setup_unit_type(BU_FRIGATE, "Frigate", SEA_MOVING, 4, {});
    setup_unit_type(BU_TRIREME, "Trireme", SEA_MOVING, 3, {F_TRIREME});
    game.num_unit_types = BU_COUNT;
    game.nplayers = 4;

    bench_generate_map();
    create_start_positions();
    initialize_move_costs();
  }
};

void setup_world()
{
  static const bench_world world;

  (void)world;
}

/* A land unit stands on the start position on the largest continent, a
 * ship on the first coastal ocean tile near it or, failing that, on the
 * map. */
void start_tile(enum unit_move_type move_type, int *x, int *y)
{
  std::vector<int> sizes(static_cast<size_t>(map.num_continents) + 1, 0);
  struct map_position start = map.start_positions[0];

  whole_map_iterate(wx, wy) {
    sizes[map_get_continent(wx, wy)]++;
  } whole_map_iterate_end;
  for (int i = 0; i < map.num_start_positions; i++) {
    const struct map_position p = map.start_positions[i];

    if (sizes[map_get_continent(p.x, p.y)]
        > sizes[map_get_continent(start.x, start.y)]) {
      start = p;
    }
  }

  *x = start.x;
  *y = start.y;
  if (move_type == LAND_MOVING) {
    return;
  }
  square_iterate(start.x, start.y, 3, sx, sy) {
    if (map_get_terrain(sx, sy) == T_OCEAN && is_coastline(sx, sy)) {
      *x = sx;
      *y = sy;
      return;
    }
  } square_iterate_end;
  whole_map_iterate(wx, wy) {
    if (map_get_terrain(wx, wy) == T_OCEAN && is_coastline(wx, wy)) {
      *x = wx;
      *y = wy;
      return;
    }
  } whole_map_iterate_end;
}

void BM_pf_whole_map(benchmark::State &state)
{
  const int type = static_cast<int>(state.range(0));
  const enum turn_mode mode = static_cast<enum turn_mode>(state.range(1));
  struct unit *punit;
  struct pf_parameter param;
  int64_t nodes = 0;
  int x, y;

  setup_world();
  punit = create_unit_virtual(get_player(0), nullptr, type, false);
  start_tile(unit_types[type].move_type, &x, &y);
  punit->x = x;
  punit->y = y;
  pft_fill_default_parameter(&param);
  if (!pft_fill_unit_parameter(&param, punit)) {
    state.SkipWithError("no preset");
    return;
  }
  param.omniscience = true;
  if (param.is_pos_dangerous == nullptr) {
    param.turn_mode = mode;
  }

  for (auto _ : state) {
    struct pf_map *pfm = pf_create_map(&param);
    struct pf_position pos;

    do {
      pf_next_get_position(pfm, &pos);
      nodes++;
    } while (pf_next(pfm));
    benchmark::DoNotOptimize(pos);
    pf_destroy_map(pfm);
  }
  destroy_unit_virtual(punit);
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes),
                                               benchmark::Counter::kIsRate);
  state.counters["per_search"] = benchmark::Counter(
      static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.SetLabel(param.is_pos_dangerous != nullptr ? "danger" : "");
}

/* A goto of a land unit: the path to a tile some 20 tiles away. */
void BM_pf_goto_path(benchmark::State &state)
{
  struct unit *punit;
  struct pf_parameter param;
  int dest_x = -1, dest_y = -1;

  setup_world();
  punit = create_unit_virtual(get_player(0), nullptr, BU_WARRIORS, false);
  start_tile(LAND_MOVING, &punit->x, &punit->y);
  pft_fill_default_parameter(&param);
  pft_fill_unit_parameter(&param, punit);
  param.omniscience = true;
  param.turn_mode = TM_BEST_TIME;

  /* The farthest reached tile of at most 20 moves from the start. */
  {
    struct pf_map *pfm = pf_create_map(&param);
    struct pf_position pos;

    do {
      pf_next_get_position(pfm, &pos);
      if (pos.total_MC <= 20 * SINGLE_MOVE) {
        dest_x = pos.x;
        dest_y = pos.y;
      }
    } while (pf_next(pfm));
    pf_destroy_map(pfm);
  }

  for (auto _ : state) {
    struct pf_map *pfm = pf_create_map(&param);
    struct pf_path *path = pf_get_path(pfm, dest_x, dest_y);

    benchmark::DoNotOptimize(path);
    pf_destroy_path(path);
    pf_destroy_map(pfm);
  }
  destroy_unit_virtual(punit);
}

} // namespace

/* Arguments: unit (warriors, explorer, frigate, trireme), turn mode
 * (capped, best time; the trireme always runs worst time with danger). */
BENCHMARK(BM_pf_whole_map)
    ->Args({BU_WARRIORS, TM_CAPPED})
    ->Args({BU_WARRIORS, TM_BEST_TIME})
    ->Args({BU_EXPLORER, TM_BEST_TIME})
    ->Args({BU_FRIGATE, TM_BEST_TIME})
    ->Args({BU_TRIREME, TM_WORST_TIME})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pf_goto_path)->Unit(benchmark::kMicrosecond);
