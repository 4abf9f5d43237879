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

/* Step costs of land moves (see really_generate_warmap); index1 is the map
 * index of ptile1. */
int land_step_cost(const struct unit *punit, const struct player *owner,
                   bool igter, const struct tile *ptile, int dir,
                   const struct tile *ptile1, int index1)
{
  if (ptile1->terrain == T_OCEAN) {
    if (punit) {
      int x1, y1;

      index_to_map_pos(&x1, &y1, index1);
      if (ground_unit_transporter_capacity(x1, y1, owner) > 0) {
        return SINGLE_MOVE;
      }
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

/* ---- neighbours ---------------------------------------------------------- */

/* The map indexes of the eight neighbours of every tile in direction order,
 * -1 off the map; made again when the map's size or topology changed. */
std::vector<int> neighbour_store;
int neighbours_xsize = -1, neighbours_ysize = -1, neighbours_topology = -1;

void fit_neighbours()
{
  if (neighbours_xsize == map.xsize && neighbours_ysize == map.ysize
      && neighbours_topology == map.topology_id) {
    return;
  }
  neighbour_store.assign(static_cast<size_t>(map_num_tiles()) * 8, -1);
  whole_map_iterate(x, y) {
    const size_t base = static_cast<size_t>(warmap_index(x, y)) * 8;

    adjc_dir_iterate(x, y, x1, y1, dir) {
      neighbour_store[base + static_cast<size_t>(dir)] = warmap_index(x1, y1);
    } adjc_dir_iterate_end;
  } whole_map_iterate_end;
  neighbours_xsize = map.xsize;
  neighbours_ysize = map.ysize;
  neighbours_topology = map.topology_id;
}

/* The eight neighbour indexes of the tile (fit_neighbours made). */
const int *neighbours_of(int index)
{
  return neighbour_store.data() + static_cast<size_t>(index) * 8;
}

/* ---- what was written into the cost arrays -------------------------------- */

/* The tiles a search wrote into a cost array, when nothing else wrote into
 * it since: resetting them is enough to make the array unvisited again.
 * Other searches (paths, air moves) write where they like: after them the
 * whole array is reset. */
struct array_writes {
  bool known = true;
  std::vector<int> indexes;
  /* The array holds the kept search of this key and nothing else. */
  bool holds_kept = false;
  unsigned long long kept_key = 0;
};

array_writes cost_writes, seacost_writes;

array_writes &writes_for(enum unit_move_type move_type)
{
  return move_type == SEA_MOVING ? seacost_writes : cost_writes;
}

/* Every tile of the array unvisited; the writes known (none). */
void reset_costs(unsigned char *costs, array_writes &writes)
{
  if (writes.known) {
    for (int index : writes.indexes) {
      costs[index] = MAXCOST;
    }
  } else {
    std::fill(costs, costs + map_num_tiles(), MAXCOST);
  }
  writes.known = true;
  writes.indexes.clear();
  writes.holds_kept = false;
}

/* ---- searches kept ------------------------------------------------------- */

/* A search that depends on nothing but the tiles' cached step costs and
 * terrain (a city's land search, any sea search) is kept with the tiles it
 * reached; asked again from the same origin it is copied back instead of
 * searched anew, unless a change since may have altered it (see
 * kept_search_stale). */
struct kept_search {
  unsigned int serial; /* kept_serial () when it was last valid */
  std::vector<std::pair<int, unsigned char>> reached; /* index, cost */
};

std::unordered_map<unsigned long long, kept_search> kept_searches;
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

/* The serial of the changes a kept search of the move type depends on. */
unsigned int kept_serial(enum unit_move_type move_type)
{
  return move_type == SEA_MOVING ? sea_steps_serial() : move_costs_serial();
}

/* TRUE when a change since the search was kept may have altered it (costs
 * has the kept search copied in).  A land search reads the step costs and
 * the terrain of the tiles it reached and of their neighbours: a tile
 * reset on or next to a tile reached counts.  A sea search reads nothing
 * but which steps of the tiles it went on from are sea steps; a changed
 * sea step leads from or to a tile noted, and both of its ends are
 * reached when the search went on from one of them: a noted tile reached
 * counts. */
bool kept_search_stale(kept_search &kept, enum unit_move_type move_type,
                       const unsigned char *costs)
{
  const int *changed = nullptr;
  const int count = move_type == SEA_MOVING
                        ? sea_steps_changed_since(kept.serial, &changed)
                        : move_costs_changed_since(kept.serial, &changed);

  if (count < 0) {
    return true;
  }
  for (int i = 0; i < count; i++) {
    if (move_type == SEA_MOVING) {
      if (costs[changed[i]] != MAXCOST) {
        return true;
      }
      continue;
    }
    int x, y;

    index_to_map_pos(&x, &y, changed[i]);
    square_iterate(x, y, 1, x1, y1) {
      if (costs[warmap_index(x1, y1)] != MAXCOST) {
        return true;
      }
    } square_iterate_end;
  }
  kept.serial = kept_serial(move_type);
  return false;
}

/* ---- the searches ---------------------------------------------------------- */

/* Buckets of the land search, one per cost, and the queue of the sea
 * search, kept for their room. */
std::array<std::vector<int>, MAXCOST> land_buckets;
std::vector<int> sea_queue;

/* Cheapest bucket first, first in first out within a bucket: the order of
 * the map queue. */
void search_land(unsigned char *costs, std::vector<int> &written, int origin,
                 const struct unit *punit, const struct player *owner,
                 int maxcost)
{
  const bool igter = punit && unit_flag(punit, F_IGTER);
  int highest = 0;

  land_buckets[0].push_back(origin);
  for (int bucket = 0; bucket <= highest; bucket++) {
    std::vector<int> &entries = land_buckets[static_cast<size_t>(bucket)];

    for (size_t i = 0; i < entries.size(); i++) {
      const int index = entries[i];
      const int cost = costs[index];
      const struct tile *ptile = map.tiles + index;
      const int *adjacent = neighbours_of(index);

      for (int dir = 0; dir < 8; dir++) {
        const int index1 = adjacent[dir];

        if (index1 < 0 || cost >= costs[index1]) {
          continue;
        }
        const int step = land_step_cost(punit, owner, igter, ptile, dir,
                                        map.tiles + index1, index1);

        if (step < 0) {
          continue;
        }
        const int total = cost + step;

        if (total < costs[index1] && total < maxcost) {
          if (costs[index1] == MAXCOST) {
            written.push_back(index1);
          }
          costs[index1] = static_cast<unsigned char>(total);
          land_buckets[static_cast<size_t>(total)].push_back(index1);
          if (total > highest) {
            highest = total;
          }
        }
      }
    }
    entries.clear();
  }
}

/* Every step costs the same: first in first out is cheapest first. */
void search_sea(unsigned char *costs, std::vector<int> &written, int origin,
                int maxcost)
{
  sea_queue.clear();
  sea_queue.push_back(origin);
  for (size_t i = 0; i < sea_queue.size(); i++) {
    const int index = sea_queue[i];
    const int total = costs[index] + SINGLE_MOVE;

    if (total >= maxcost) {
      continue;
    }
    const struct tile *ptile = map.tiles + index;
    const int *adjacent = neighbours_of(index);

    for (int dir = 0; dir < 8; dir++) {
      const int index1 = adjacent[dir];

      if (index1 < 0 || total >= costs[index1]) {
        continue;
      }
      if (costs[index1] == MAXCOST) {
        written.push_back(index1);
      }
      costs[index1] = static_cast<unsigned char>(total);
      /* Coastal land and cities get a sea cost but lead nowhere. */
      if (ptile->move_cost[dir] == MOVE_COST_SEA) {
        sea_queue.push_back(index1);
      }
    }
  }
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
    cost_writes = array_writes{};
    seacost_writes = array_writes{};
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

  switch (move_type) {
  case LAND_MOVING:
  case HELI_MOVING:
  case AIR_MOVING:
  case SEA_MOVING:
    break;
  default:
    freelog(LOG_ERROR, "Bad move_type in init_warmap().");
    return;
  }

  unsigned char *costs = warmap_costs_for(move_type);
  array_writes &writes = writes_for(move_type);

  warmap.orig_x = orig_x;
  warmap.orig_y = orig_y;
  reset_costs(costs, writes);
  /* The caller's search writes where it likes. */
  writes.known = false;
  costs[warmap_index(orig_x, orig_y)] = 0;
}

void warmap_forget_searches(void)
{
  kept_searches.clear();
  for (array_writes *writes : {&cost_writes, &seacost_writes}) {
    *writes = array_writes{};
    writes->known = false;
  }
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
  warmap_fit_map();
  fit_neighbours();
  warmap.warcity = nullptr;
  warmap.warunit = nullptr;
  warmap.orig_x = orig_x;
  warmap.orig_y = orig_y;

  unsigned char *costs = warmap_costs_for(move_type);
  /* The tiles written, each once. */
  array_writes &writes = writes_for(move_type);
  const int origin = warmap_index(orig_x, orig_y);

  /* A unit's land search depends on the transporters at sea and on the
   * unit's type: searched every time. */
  const bool keep = move_type == SEA_MOVING || !punit;
  const unsigned long long key = kept_search_key(origin, move_type, maxcost);

  if (keep) {
    auto found = kept_searches.find(key);

    if (found != kept_searches.end()) {
      /* The array may still hold it from the last time. */
      if (!writes.holds_kept || writes.kept_key != key) {
        reset_costs(costs, writes);
        for (const auto &tile : found->second.reached) {
          costs[tile.first] = tile.second;
          writes.indexes.push_back(tile.first);
        }
        writes.holds_kept = true;
        writes.kept_key = key;
      }
      if (!kept_search_stale(found->second, move_type, costs)) {
        freelog(LOG_DEBUG, "Generated warmap for (%d,%d).", orig_x, orig_y);
        return;
      }
    }
  }
  reset_costs(costs, writes);
  costs[origin] = 0;
  writes.indexes.push_back(origin);
  if (move_type == LAND_MOVING) {
    search_land(costs, writes.indexes, origin, punit, owner, maxcost);
  } else {
    search_sea(costs, writes.indexes, origin, maxcost);
  }
  if (keep) {
    if (kept_searches.size() >= kMaxKeptSearches) {
      kept_searches.clear();
      /* What the other array holds is kept no more. */
      cost_writes.holds_kept = false;
      seacost_writes.holds_kept = false;
    }
    kept_search &kept = kept_searches[key];

    kept.serial = kept_serial(move_type);
    kept.reached.clear();
    for (int index : writes.indexes) {
      kept.reached.emplace_back(index, costs[index]);
    }
    writes.holds_kept = true;
    writes.kept_key = key;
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
