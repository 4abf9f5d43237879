/*
 * gotohand_warmap: the warmap's cost maps and the bucket queue that fills
 * them cheapest first.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "city.h"
#include "gotohand.h"
#include "gotohand_internal.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

struct move_cost_map warmap;

namespace {

/* ---- the bucket queue --------------------------------------------------- */

constexpr int ARRAY_SIZE = 10;

struct mappos_array {
  int first_pos; /* the next position to take */
  int last_pos;  /* the last position stored, -1 when empty */
  struct map_position pos[ARRAY_SIZE];
  struct mappos_array *next_array;
};

struct array_pointer {
  struct mappos_array *first_array;
  struct mappos_array *last_array;
};

/* Arrays are kept for later searches; the pool grows when a search needs
 * more than any search before it. */
std::vector<std::unique_ptr<mappos_array>> pool;
std::array<array_pointer, MAXCOST> cost_lookup;
size_t array_count; /* arrays of the pool handed out in this search */
int lowest_cost;    /* the bucket being emptied */
int highest_cost;   /* the highest bucket used */

struct mappos_array *get_empty_array()
{
  if (array_count == pool.size()) {
    pool.push_back(std::make_unique<mappos_array>());
  }
  struct mappos_array *parray = pool[array_count++].get();

  parray->first_pos = 0;
  parray->last_pos = -1;
  parray->next_array = nullptr;
  return parray;
}

/* ---- the arrays of the map ---------------------------------------------- */

std::vector<unsigned char> cost_store, seacost_store, vector_store;

/* Ids of what the map was made for: a record freed and another made at the
 * same address must not pass for it. */
int warcity_id, warunit_id;

int warmap_index(int x, int y)
{
  return map_pos_to_index(x, y);
}

const char *unit_type_name_or_null(const struct unit *punit)
{
  return punit ? unit_type(punit)->name : "NULL";
}

/* Step costs of land moves (see really_generate_warmap). */
int land_step_cost(const struct unit *punit, const struct player *owner,
                   bool igter, int x, int y, enum direction8 dir, int x1,
                   int y1)
{
  const struct tile *ptile = map_get_tile(x, y);
  const struct tile *ptile1 = map_get_tile(x1, y1);

  if (ptile1->terrain == T_OCEAN) {
    if (punit && ground_unit_transporter_capacity(x1, y1, owner) > 0) {
      return SINGLE_MOVE;
    }
    return -1;
  }
  if (ptile->terrain == T_OCEAN) {
    /* Landing. */
    if (igter) {
      return 1;
    }
    int cost = get_tile_type(ptile1->terrain)->movement_cost * SINGLE_MOVE;

    if (punit && cost > unit_type(punit)->move_rate) {
      cost = unit_type(punit)->move_rate;
    }
    return cost;
  }
  if (igter) {
    return ptile->move_cost[dir] != 0 ? SINGLE_MOVE : 0;
  }
  if (punit) {
    int cost = ptile->move_cost[dir];

    return cost < unit_type(punit)->move_rate ? cost
                                              : unit_type(punit)->move_rate;
  }
  /* For a city: the rounded mean of both directions. */
  int a = ptile->move_cost[dir];
  int b = ptile1->move_cost[DIR_REVERSE(dir)];

  return a > b ? (a + b + 1) / 2 : (a + b) / 2;
}

/* ---- searches kept ------------------------------------------------------- */

/* A search that depends on nothing but the tiles' cached step costs and
 * terrain (a city's land search, any sea search) is kept with the tiles it
 * reached; asked again from the same origin it is copied back instead of
 * searched anew, unless a tile next to one it reached changed since.  Such
 * a change is the only thing that can alter it: the search reads the step
 * costs and the terrain of the tiles it reached and of their neighbours
 * only. */
struct kept_search {
  unsigned int serial; /* move_costs_serial () when it was last valid */
  std::vector<std::pair<int, unsigned char>> reached; /* index, cost */
};

std::unordered_map<unsigned long long, kept_search> kept_searches;
/* Tiles written by the present search (with repeats). */
std::vector<int> written;
/* More kept searches than this are dropped all at once (a few bytes per
 * tile reached each; cities and ships are far fewer in a game). */
constexpr size_t kMaxKeptSearches = 4096;

unsigned long long kept_search_key(int index, enum unit_move_type move_type,
                                   int maxcost)
{
  return (static_cast<unsigned long long>(index) << 16)
         | (static_cast<unsigned long long>(move_type) << 8)
         | static_cast<unsigned long long>(maxcost);
}

/* TRUE when a change since the search was kept may have altered it: a
 * changed tile on or next to a tile it reached (costs has the kept search
 * copied in). */
bool kept_search_stale(kept_search &kept, const unsigned char *costs)
{
  const int *changed = nullptr;
  const int count = move_costs_changed_since(kept.serial, &changed);

  if (count < 0) {
    return true;
  }
  for (int i = 0; i < count; i++) {
    int x, y;

    index_to_map_pos(&x, &y, changed[i]);
    square_iterate(x, y, 1, x1, y1) {
      if (costs[warmap_index(x1, y1)] != MAXCOST) {
        return true;
      }
    } square_iterate_end;
  }
  kept.serial = move_costs_serial();
  return false;
}

} // namespace

/* ---- queue --------------------------------------------------------------- */

void init_queue(void)
{
  for (array_pointer &bucket : cost_lookup) {
    bucket.first_array = nullptr;
    bucket.last_array = nullptr;
  }
  array_count = 0;
  lowest_cost = 0;
  highest_cost = 0;
}

void add_to_mapqueue(int cost, int x, int y)
{
  qv_assert(cost < MAXCOST && cost >= 0);
  freelog(LOG_DEBUG, "adding cost:%i at %i,%i", cost, x, y);

  array_pointer &bucket = cost_lookup[static_cast<size_t>(cost)];
  struct mappos_array *our_array = bucket.last_array;

  if (!bucket.first_array) {
    our_array = get_empty_array();
    bucket.first_array = our_array;
    bucket.last_array = our_array;
  } else if (our_array->last_pos == ARRAY_SIZE - 1) {
    our_array->next_array = get_empty_array();
    our_array = our_array->next_array;
    bucket.last_array = our_array;
  }
  our_array->last_pos++;
  our_array->pos[our_array->last_pos].x = x;
  our_array->pos[our_array->last_pos].y = y;
  if (cost > highest_cost) {
    highest_cost = cost;
  }
}

bool get_from_mapqueue(int *x, int *y)
{
  freelog(LOG_DEBUG, "trying get");
  while (lowest_cost < MAXCOST && lowest_cost <= highest_cost) {
    array_pointer &bucket = cost_lookup[static_cast<size_t>(lowest_cost)];

    while (bucket.first_array) {
      struct mappos_array *our_array = bucket.first_array;

      if (our_array->first_pos <= our_array->last_pos) {
        *x = our_array->pos[our_array->first_pos].x;
        *y = our_array->pos[our_array->first_pos].y;
        our_array->first_pos++;
        return true;
      }
      bucket.first_array = our_array->next_array;
    }
    bucket.last_array = nullptr;
    lowest_cost++;
  }
  return false;
}

/* ---- the map --------------------------------------------------------------- */

void warmap_fit_map(void)
{
  const size_t tiles = static_cast<size_t>(map_num_tiles());

  if (cost_store.size() != tiles) {
    kept_searches.clear();
    cost_store.assign(tiles, MAXCOST);
    seacost_store.assign(tiles, MAXCOST);
    vector_store.assign(tiles, 0);
    warmap.cost = cost_store.data();
    warmap.seacost = seacost_store.data();
    warmap.vector = vector_store.data();
    warmap.warcity = nullptr;
    warmap.warunit = nullptr;
  }
}

unsigned char *warmap_costs_for(enum unit_move_type move_type)
{
  return move_type == SEA_MOVING ? warmap.seacost : warmap.cost;
}

bool is_dist_finite(int dist)
{
  return dist < MAXCOST;
}

void init_warmap(int orig_x, int orig_y, enum unit_move_type move_type)
{
  warmap_fit_map();
  init_queue();
  /* Whatever the map was made for, it is overwritten now; generate_warmap
   * names its city or unit again when it made the map. */
  warmap.warcity = nullptr;
  warmap.warunit = nullptr;

  unsigned char *costs;

  switch (move_type) {
  case LAND_MOVING:
  case HELI_MOVING:
  case AIR_MOVING:
    costs = warmap.cost;
    break;
  case SEA_MOVING:
    costs = warmap.seacost;
    break;
  default:
    freelog(LOG_ERROR, "Bad move_type in init_warmap().");
    return;
  }
  warmap.orig_x = orig_x;
  warmap.orig_y = orig_y;
  std::fill(costs, costs + map_num_tiles(), MAXCOST);
  costs[warmap_index(orig_x, orig_y)] = 0;
}

void really_generate_warmap(struct city *pcity, struct unit *punit,
                            enum unit_move_type move_type)
{
  qv_assert(pcity || punit);

  int maxcost = 74;

  if (punit && unit_flag(punit, F_SETTLERS)
      && unit_type(punit)->move_rate == SINGLE_MOVE) {
    maxcost = 37;
  }

  int orig_x, orig_y;
  struct player *owner;

  if (pcity) {
    orig_x = pcity->x;
    orig_y = pcity->y;
    owner = city_owner(pcity);
  } else {
    orig_x = punit->x;
    orig_y = punit->y;
    owner = unit_owner(punit);
  }
  if (move_type != LAND_MOVING && move_type != SEA_MOVING) {
    die("Bad/unimplemented move_type in really_generate_warmap().");
  }
  init_warmap(orig_x, orig_y, move_type);

  unsigned char *costs = warmap_costs_for(move_type);
  /* A unit's land search depends on the transporters at sea and on the
   * unit's type: searched every time. */
  const bool keep = move_type == SEA_MOVING || !punit;
  const unsigned long long key =
      kept_search_key(warmap_index(orig_x, orig_y), move_type, maxcost);

  if (keep) {
    auto found = kept_searches.find(key);

    if (found != kept_searches.end()) {
      for (const auto &tile : found->second.reached) {
        costs[tile.first] = tile.second;
      }
      if (!kept_search_stale(found->second, costs)) {
        freelog(LOG_DEBUG, "Generated warmap for (%d,%d).", orig_x, orig_y);
        return;
      }
      init_warmap(orig_x, orig_y, move_type);
    }
  }
  add_to_mapqueue(0, orig_x, orig_y);
  written.clear();
  written.push_back(warmap_index(orig_x, orig_y));

  const bool igter = punit && unit_flag(punit, F_IGTER);
  int x, y;

  while (get_from_mapqueue(&x, &y)) {
    const int cost = costs[warmap_index(x, y)];
    const struct tile *ptile = map_get_tile(x, y);

    adjc_dir_iterate(x, y, x1, y1, dir) {
      const int index1 = warmap_index(x1, y1);

      if (move_type == LAND_MOVING) {
        if (cost >= costs[index1]) {
          continue;
        }
        const int step =
            land_step_cost(punit, owner, igter, x, y, dir, x1, y1);

        if (step < 0) {
          continue;
        }
        const int total = cost + step;

        if (total < costs[index1] && total < maxcost) {
          costs[index1] = static_cast<unsigned char>(total);
          written.push_back(index1);
          add_to_mapqueue(total, x1, y1);
        }
      } else {
        const int total = cost + SINGLE_MOVE;

        if (total < costs[index1] && total < maxcost) {
          costs[index1] = static_cast<unsigned char>(total);
          written.push_back(index1);
          /* Coastal land and cities get a sea cost but lead nowhere. */
          if (ptile->move_cost[dir] == MOVE_COST_SEA) {
            add_to_mapqueue(total, x1, y1);
          }
        }
      }
    } adjc_dir_iterate_end;
  }
  if (keep) {
    if (kept_searches.size() >= kMaxKeptSearches) {
      kept_searches.clear();
    }
    kept_search &kept = kept_searches[key];

    kept.serial = move_costs_serial();
    kept.reached.clear();
    /* A tile written twice is kept twice, with its final cost. */
    for (int index : written) {
      kept.reached.emplace_back(index, costs[index]);
    }
  }
  freelog(LOG_DEBUG, "Generated warmap for (%d,%d).", orig_x, orig_y);
}

void generate_warmap(struct city *pcity, struct unit *punit)
{
  freelog(LOG_DEBUG, "Generating warmap, pcity = %s, punit = %s",
          pcity ? pcity->name : "NULL", unit_type_name_or_null(punit));

  if (punit) {
    if (pcity && pcity == warmap.warcity && pcity->id == warcity_id) {
      return;
    }
    if (punit == warmap.warunit && punit->id == warunit_id
        && same_pos(punit->x, punit->y, warmap.orig_x, warmap.orig_y)) {
      const unsigned char *costs =
          is_sailing_unit(punit) ? warmap.seacost : warmap.cost;

      if (costs[warmap_index(punit->x, punit->y)] == 0) {
        return;
      }
    }
    really_generate_warmap(nullptr, punit,
                           is_sailing_unit(punit) ? SEA_MOVING : LAND_MOVING);
  } else {
    really_generate_warmap(pcity, nullptr, LAND_MOVING);
    really_generate_warmap(pcity, nullptr, SEA_MOVING);
  }
  warmap.warcity = pcity;
  warmap.warunit = punit;
  warcity_id = pcity ? pcity->id : 0;
  warunit_id = punit ? punit->id : 0;
}
