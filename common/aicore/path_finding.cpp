/* Path finder: priority search over the tile map with turn modes, zones of
 * control, extra costs and danger handling (path_finding.h). */
#include "path_finding.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "log.h"
#include "map.h"
#include "mem.h"
#include "pqueue.h"
#include "terrain.h"
#include "unit.h"

namespace {

/* Initial size (and growth step) of both queues. */
constexpr int PF_QUEUE_SIZE = 100;

enum pf_node_status : std::uint8_t {
  NS_UNINIT = 0,   /* not yet in the open queue */
  NS_NEW = 1,      /* in the open queue */
  NS_WAITING = 2,  /* danger mode: a wait for the next turn is considered */
  NS_PROCESSED = 3 /* expanded */
};

/* One per map tile.  The tile data is set up the first time the search
 * touches the tile. */
struct pf_node {
  int cost;       /* fragments, counted from the start of the start turn */
  int extra_cost; /* accumulated extra cost */
  int extra_tile; /* the tile's own extra cost */
  std::int8_t dir_to_here;
  std::uint8_t node_known_type; /* enum known_type */
  std::uint8_t behavior;        /* enum tile_behavior */
  /* 2: city, ocean or free of enemy zones; 1: occupied; 0: neither. */
  std::uint8_t zoc_number;
  bool is_set_up;
};

/* One tile of a dangerous stretch, as recorded by the safe tile after
 * it. */
struct pf_danger_pos {
  std::int8_t dir;
  int cost;
  int extra_cost;
};

struct danger_node {
  bool is_dangerous;
  /* The unit waited for a new turn before the dangerous stretch that ends
   * here. */
  bool waited;
  int step;           /* positions from the start */
  int segment_length; /* length of the dangerous stretch ending here */
  /* Safe tiles: the stretch that leads here, last tile first. */
  std::vector<pf_danger_pos> danger_segment;
};

} // namespace

struct pf_map {
  int x, y;  /* the current tile: the one the last step returned */
  int index; /* its map index */
  struct pf_parameter params;
  struct pqueue *queue;
  std::vector<pf_node> lattice;
  std::vector<std::uint8_t> status; /* enum pf_node_status */
  /* Danger mode only. */
  struct pqueue *danger_queue;
  std::vector<danger_node> d_lattice;
  /* The tiles set up (with repeats): only they differ from a fresh map. */
  std::vector<int> touched;

  pf_map() = default;
  pf_map(const pf_map &) = delete;
  pf_map &operator=(const pf_map &) = delete;
  ~pf_map()
  {
    if (queue != nullptr) {
      pq_destroy(queue);
    }
    if (danger_queue != nullptr) {
      pq_destroy(danger_queue);
    }
  }
};

namespace {

/* Maps given back, kept for the next searches (all on one thread). */
constexpr size_t kSpareMaps = 4;
std::vector<std::unique_ptr<struct pf_map>> spare_maps;

bool danger_mode(const struct pf_map *pf_map)
{
  return pf_map->params.is_pos_dangerous != nullptr;
}

/* Index of a position the neighbour iteration gave (already normal). */
int pf_index(int x, int y)
{
  int nat_x, nat_y;

  map_to_native_pos(&nat_x, &nat_y, x, y);
  return native_pos_to_index(nat_x, nat_y);
}

int get_turn(const struct pf_map *pf_map, int cost)
{
  /* A unit that starts with more than its move rate has a negative cost
   * in its first turn. */
  return cost < 0 ? 0 : cost / pf_map->params.move_rate;
}

int get_moves_left(const struct pf_map *pf_map, int cost)
{
  const int move_rate = pf_map->params.move_rate;

  return cost < 0 ? move_rate - cost : move_rate - (cost % move_rate);
}

/* Fragments dominate, extra cost breaks ties.  In 64 bits: a long search
 * passes 32767 fragments (or a large extra cost) easily. */
std::int64_t get_total_CC(const struct pf_map *pf_map, int cost,
                          int extra_cost)
{
  return std::int64_t{cost} * 65536
         + std::int64_t{extra_cost} * pf_map->params.move_rate;
}

/* The step back against a recorded direction; fatal (with the caller's
 * message) when the direction leads off the map or is no direction. */
void step_back(int *x, int *y, int dir_to_here, const char *message)
{
  if (dir_to_here < 0 || dir_to_here > 7
      || !map_step(*x, *y,
                   static_cast<enum direction8>(DIR_REVERSE(dir_to_here)), x,
                   y)) {
    die("%s", message);
  }
}

void init_danger_node(struct pf_map *pf_map, int index, int x, int y)
{
  danger_node *d_node = &pf_map->d_lattice[index];
  const enum known_type known =
      static_cast<enum known_type>(pf_map->lattice[index].node_known_type);

  if (pf_map->params.is_pos_dangerous == nullptr) {
    freelog(LOG_ERROR,
            "PF: init_danger_node called withoutis_pos_dangerous callback");
    d_node->is_dangerous = false;
  } else {
    d_node->is_dangerous =
        pf_map->params.is_pos_dangerous(x, y, known, &pf_map->params);
  }
  d_node->waited = false;
  d_node->step = 0;
  d_node->segment_length = 0;
  d_node->danger_segment.clear();
}

/* Sets up a tile the first time the search touches it. */
void init_node(struct pf_map *pf_map, int index, int x, int y)
{
  struct pf_parameter *params = &pf_map->params;
  pf_node *node = &pf_map->lattice[index];
  const enum known_type known =
      params->omniscience ? TILE_KNOWN : map_get_known(x, y, params->owner);

  node->node_known_type = static_cast<std::uint8_t>(known);
  node->behavior = static_cast<std::uint8_t>(
      params->get_TB != nullptr ? params->get_TB(x, y, known, params)
                                : TB_NORMAL);
  if (params->get_zoc != nullptr) {
    const struct tile *ptile = map.tiles + index;

    if (ptile->city != nullptr || ptile->terrain == T_OCEAN
        || params->get_zoc(params->owner, x, y)) {
      node->zoc_number = 2;
    } else if (unit_list_size(&ptile->units) > 0) {
      node->zoc_number = 1;
    } else {
      node->zoc_number = 0;
    }
  }
  if (params->get_EC != nullptr) {
    node->extra_tile = params->get_EC(x, y, known, params);
  }
  node->is_set_up = true;
  pf_map->touched.push_back(index);

  if (danger_mode(pf_map)) {
    init_danger_node(pf_map, index, x, y);
  }
}

/* The step cost c under the turn mode, on the tile of the given cost. */
int adjust_cost(const struct pf_map *pf_map, int cost, int current_cost)
{
  const int move_rate = pf_map->params.move_rate;

  qv_assert(cost >= 0);

  switch (pf_map->params.turn_mode) {
  case TM_NONE:
    break;
  case TM_CAPPED:
    cost = MIN(cost, move_rate);
    break;
  case TM_BEST_TIME:
    cost = MIN(cost, get_moves_left(pf_map, current_cost));
    break;
  case TM_WORST_TIME: {
    const int moves_left = get_moves_left(pf_map, current_cost);

    cost = MIN(cost, move_rate);
    if (cost > moves_left) {
      /* The rest of the turn is lost. */
      cost += moves_left;
    }
    break;
  }
  default:
    die("unknown TM");
  }
  return cost;
}

/* The step cost in danger mode, or -1 when the step is refused: a turn
 * must not end on a dangerous tile. */
int danger_adjust_cost(const struct pf_map *pf_map, int cost, bool to_danger,
                       int moves_left)
{
  cost = MIN(cost, pf_map->params.move_rate);

  if (pf_map->params.turn_mode == TM_BEST_TIME) {
    if (to_danger && cost >= moves_left) {
      return -1;
    }
  } else if (cost > moves_left || (to_danger && cost == moves_left)) {
    return -1;
  }
  return cost;
}

/* Whether the search has reached the tile (it may still be expanded). */
bool is_reached(const struct pf_map *pf_map, int index)
{
  const int status = pf_map->status[index];

  return status == NS_PROCESSED || status == NS_WAITING
         || index == pf_map->index;
}

void set_current(struct pf_map *pf_map, int index)
{
  pf_map->index = index;
  index_to_map_pos(&pf_map->x, &pf_map->y, index);
}

/* A position from a cost, an extra cost and a direction; the direction to
 * the next position is left at -1. */
void make_position(const struct pf_map *pf_map, int x, int y, int cost,
                   int extra_cost, int dir_to_here, struct pf_position *pos)
{
  const struct pf_parameter *params = &pf_map->params;

  pos->x = x;
  pos->y = y;
  pos->total_EC = extra_cost;
  pos->total_MC = cost - params->move_rate + params->moves_left_initially;
  switch (params->turn_mode) {
  case TM_BEST_TIME:
  case TM_WORST_TIME:
    pos->turn = get_turn(pf_map, cost);
    pos->moves_left = get_moves_left(pf_map, cost);
    break;
  case TM_NONE:
  case TM_CAPPED:
    pos->turn = -1;
    pos->moves_left = -1;
    break;
  default:
    die("unknown TC");
  }
  pos->dir_to_here = dir_to_here;
  pos->dir_to_next_pos = -1;
}

void fill_position(const struct pf_map *pf_map, int index, int x, int y,
                   struct pf_position *pos)
{
  const pf_node *node = &pf_map->lattice[index];

  if (!is_reached(pf_map, index)) {
    die("pf_construct_path to an unreached destination");
  }
  make_position(pf_map, x, y, node->cost, node->extra_cost, node->dir_to_here,
                pos);
}

struct pf_path *new_path(int length)
{
  struct pf_path *path =
      static_cast<struct pf_path *>(qv_malloc(sizeof(*path)));

  path->length = length;
  path->positions = static_cast<struct pf_position *>(
      qv_malloc(sizeof(*path->positions) * static_cast<size_t>(length)));
  return path;
}

/* Each position's direction to the next one is the next one's direction
 * to here; -1 on the last. */
void link_path(struct pf_path *path)
{
  for (int i = 0; i < path->length - 1; i++) {
    path->positions[i].dir_to_next_pos = path->positions[i + 1].dir_to_here;
  }
  path->positions[path->length - 1].dir_to_next_pos = -1;
}

/* The path to a reached tile, without danger. */
struct pf_path *construct_path(const struct pf_map *pf_map, int dest_x,
                               int dest_y)
{
  const struct pf_parameter *params = &pf_map->params;
  const int dest_index = pf_index(dest_x, dest_y);
  const int max_length = map_num_tiles();
  int length = 1;
  int x = dest_x, y = dest_y;

  if (!is_reached(pf_map, dest_index)) {
    die("construct_path to an unreached destination");
  }

  /* Count the positions. */
  while (x != params->start_x || y != params->start_y) {
    step_back(&x, &y, pf_map->lattice[pf_index(x, y)].dir_to_here,
              "pf_next_get_path: wrong directions recorded!");
    if (++length > max_length) {
      die("pf_next_get_path: wrong directions recorded!");
    }
  }

  struct pf_path *path = new_path(length);

  x = dest_x;
  y = dest_y;
  for (int i = length - 1; i >= 0; i--) {
    const int index = pf_index(x, y);

    fill_position(pf_map, index, x, y, &path->positions[i]);
    if (i > 0) {
      step_back(&x, &y, pf_map->lattice[index].dir_to_here,
                "pf_next_get_path: wrong directions recorded!");
    }
  }
  link_path(path);
  return path;
}

/* The path to a reached safe tile in danger mode: dangerous tiles come from
 * the danger segments of the safe tiles after them, and a wait before a
 * dangerous stretch is an extra position on the same tile. */
struct pf_path *danger_construct_path(const struct pf_map *pf_map, int dest_x,
                                      int dest_y)
{
  const struct pf_parameter *params = &pf_map->params;
  const int dest_index = pf_index(dest_x, dest_y);
  int x = dest_x, y = dest_y;
  int index = dest_index;

  if (params->turn_mode != TM_BEST_TIME
      && params->turn_mode != TM_WORST_TIME) {
    die("illegal TM in path-finding with danger");
  }
  if (!is_reached(pf_map, dest_index)) {
    die("construct_path to an unreached destination");
  }

  struct pf_path *path = new_path(pf_map->d_lattice[dest_index].step + 1);
  int i = path->length - 1;

  for (;;) {
    const pf_node *node = &pf_map->lattice[index];
    const danger_node *d_node = &pf_map->d_lattice[index];

    if (i < 0) {
      die("danger_get_path: cannot get to the starting point!");
    }
    fill_position(pf_map, index, x, y, &path->positions[i]);
    if (x == params->start_x && y == params->start_y) {
      break;
    }

    /* Back over the dangerous stretch before this safe tile. */
    step_back(&x, &y, node->dir_to_here,
              "danger_get_path: wrong directions recorded!");
    for (const pf_danger_pos &dpos : d_node->danger_segment) {
      if (--i < 0) {
        die("danger_get_path: cannot get to the starting point!");
      }
      make_position(pf_map, x, y, dpos.cost, dpos.extra_cost, dpos.dir,
                    &path->positions[i]);
      step_back(&x, &y, dpos.dir,
                "danger_get_path: wrong directions recorded!");
    }
    index = pf_index(x, y);

    if (d_node->waited) {
      /* The wait on the safe tile before the stretch. */
      const pf_node *before = &pf_map->lattice[index];
      const int turn = get_turn(pf_map, before->cost);
      struct pf_position *wait;

      if (--i < 0) {
        die("danger_get_path: cannot get to the starting point!");
      }
      wait = &path->positions[i];
      make_position(pf_map, x, y, before->cost, before->extra_cost, -1, wait);
      wait->turn = turn + 1;
      wait->moves_left = params->move_rate;
      wait->total_MC = params->move_rate * turn + params->moves_left_initially;
    }
    i--;
  }
  if (i != 0) {
    die("danger_get_path: cannot get to the starting point!");
  }
  link_path(path);
  return path;
}

/* The cost of the step from the current tile into a set-up neighbour, as
 * the unit pays it (before the turn mode), or -1 when the step is refused:
 * a tile never entered, a zone of control, an impossible move.  Unknown
 * tiles cost nothing, and no callback is asked about them. */
int step_cost(struct pf_map *pf_map, const pf_node *node, const pf_node *node1,
              int x1, int y1, enum direction8 dir)
{
  struct pf_parameter *params = &pf_map->params;
  int cost;

  if (node1->behavior == TB_IGNORE) {
    return -1;
  }
  if (params->get_zoc != nullptr && node->zoc_number < 2
      && node1->zoc_number == 0) {
    return -1;
  }
  if (node1->node_known_type == TILE_UNKNOWN) {
    return 0;
  }
  cost = params->get_MC(pf_map->x, pf_map->y, dir, x1, y1, params);
  if (cost == PF_IMPOSSIBLE_MC) {
    return -1;
  }
  qv_assert(cost >= 0);
  return cost;
}

/* The extra cost gathered on reaching the neighbour. */
int step_extra_cost(const struct pf_map *pf_map, const pf_node *node,
                    const pf_node *node1)
{
  return pf_map->params.get_EC != nullptr
             ? node->extra_cost + node1->extra_tile
             : 0;
}

/* The neighbour is reached by a better way: the step that got there. */
void set_node(pf_node *node1, int cost, int extra_cost, enum direction8 dir)
{
  node1->cost = cost;
  node1->extra_cost = extra_cost;
  node1->dir_to_here = static_cast<std::int8_t>(dir);
}

/* Expands the current tile and moves to the next one; without danger. */
bool normal_iterate_map(struct pf_map *pf_map)
{
  const pf_node *node = &pf_map->lattice[pf_map->index];

  pf_map->status[pf_map->index] = NS_PROCESSED;

  if (node->behavior != TB_DONT_LEAVE) {
    adjc_dir_iterate(pf_map->x, pf_map->y, x1, y1, dir) {
      const int index1 = pf_index(x1, y1);
      pf_node *node1 = &pf_map->lattice[index1];
      int cost, extra_cost;
      std::int64_t total_cost;

      if (pf_map->status[index1] == NS_PROCESSED) {
        continue;
      }
      if (!node1->is_set_up) {
        init_node(pf_map, index1, x1, y1);
      }
      cost = step_cost(pf_map, node, node1, x1, y1, dir);
      if (cost < 0) {
        continue;
      }
      /* (A free step into an unknown tile stays free in every mode.) */
      cost = node->cost + adjust_cost(pf_map, cost, node->cost);
      extra_cost = step_extra_cost(pf_map, node, node1);
      total_cost = get_total_CC(pf_map, cost, extra_cost);

      if (pf_map->status[index1] == NS_NEW
          && total_cost
                 >= get_total_CC(pf_map, node1->cost, node1->extra_cost)) {
        continue;
      }
      set_node(node1, cost, extra_cost, dir);
      pf_map->status[index1] = NS_NEW;
      pq_insert(pf_map->queue, static_cast<pq_data_t>(index1), -total_cost);
    } adjc_dir_iterate_end;
  }

  /* The best open tile; stale entries of processed tiles are dropped. */
  pq_data_t index;

  while (pq_remove(pf_map->queue, &index)) {
    if (pf_map->status[index] == NS_NEW) {
      set_current(pf_map, index);
      return true;
    }
  }
  return false;
}

/* Records on a safe tile the dangerous stretch that leads to it from the
 * current (dangerous) tile, last tile first. */
void create_danger_segment(struct pf_map *pf_map, danger_node *d_node1,
                           int length)
{
  int x = pf_map->x, y = pf_map->y;
  int index = pf_map->index;

  d_node1->danger_segment.clear();
  d_node1->danger_segment.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; i++) {
    const pf_node *node = &pf_map->lattice[index];

    d_node1->danger_segment.push_back(
        {node->dir_to_here, node->cost, node->extra_cost});
    /* The first tile of the stretch tells whether the unit waited before
     * it. */
    d_node1->waited = pf_map->d_lattice[index].waited;
    if (i < length - 1) {
      step_back(&x, &y, node->dir_to_here,
                "danger_get_path: wrong directions recorded!");
      index = pf_index(x, y);
    }
  }
}

/* Expands the current tile in danger mode (a waiting tile from the start
 * of the next turn), then closes it. */
void danger_expand(struct pf_map *pf_map)
{
  struct pf_parameter *params = &pf_map->params;
  const int index = pf_map->index;
  const pf_node *node = &pf_map->lattice[index];
  const danger_node *d_node = &pf_map->d_lattice[index];
  const bool waiting = pf_map->status[index] == NS_WAITING;
  const int loc_cost =
      waiting ? node->cost + get_moves_left(pf_map, node->cost) : node->cost;
  const int loc_step = waiting ? d_node->step + 1 : d_node->step;
  const int loc_moves_left = get_moves_left(pf_map, loc_cost);

  if (node->behavior != TB_DONT_LEAVE) {
    adjc_dir_iterate(pf_map->x, pf_map->y, x1, y1, dir) {
      const int index1 = pf_index(x1, y1);
      pf_node *node1 = &pf_map->lattice[index1];
      danger_node *d_node1 = &pf_map->d_lattice[index1];
      const int status1 = pf_map->status[index1];
      int cost, extra_cost;

      if (!node1->is_set_up) {
        init_node(pf_map, index1, x1, y1);
      }
      if ((status1 == NS_PROCESSED || status1 == NS_WAITING)
          && !d_node1->is_dangerous) {
        continue;
      }
      cost = step_cost(pf_map, node, node1, x1, y1, dir);
      if (cost < 0) {
        continue;
      }
      cost = danger_adjust_cost(pf_map, cost, d_node1->is_dangerous,
                                loc_moves_left);
      if (cost < 0) {
        continue;
      }
      cost += loc_cost;
      extra_cost = step_extra_cost(pf_map, node, node1);

      if (!d_node1->is_dangerous) {
        const std::int64_t total_cost = get_total_CC(pf_map, cost, extra_cost);

        if (status1 != NS_UNINIT
            && total_cost
                   >= get_total_CC(pf_map, node1->cost, node1->extra_cost)) {
          continue;
        }
        set_node(node1, cost, extra_cost, dir);
        /* A wait before a safe tile adds no position to the path. */
        d_node1->step = d_node->step + 1;
        if (d_node->is_dangerous) {
          create_danger_segment(pf_map, d_node1, d_node->segment_length);
        } else {
          d_node1->danger_segment.clear();
          d_node1->waited = false;
        }
        pf_map->status[index1] = NS_NEW;
        pq_insert(pf_map->queue, static_cast<pq_data_t>(index1), -total_cost);
      } else {
        if (!(status1 == NS_UNINIT
              || get_moves_left(pf_map, cost)
                     > get_moves_left(pf_map, node1->cost)
              || (status1 == NS_PROCESSED
                  && get_total_CC(pf_map, cost, extra_cost) < get_total_CC(
                         pf_map, node1->cost, node1->extra_cost)))) {
          continue;
        }
        set_node(node1, cost, extra_cost, dir);
        d_node1->step = loc_step + 1;
        d_node1->segment_length =
            d_node->is_dangerous ? d_node->segment_length + 1 : 1;
        d_node1->waited = waiting;
        pf_map->status[index1] = NS_NEW;
        pq_insert(pf_map->danger_queue, static_cast<pq_data_t>(index1),
                  -std::int64_t{cost});
      }
    } adjc_dir_iterate_end;
  }

  /* Close the tile.  A safe tile with part of its turn used is looked at
   * again from the start of the next turn. */
  if (d_node->is_dangerous || waiting) {
    pf_map->status[index] = NS_PROCESSED;
  } else if (get_moves_left(pf_map, node->cost) < params->move_rate) {
    pf_map->status[index] = NS_WAITING;
    pq_insert(pf_map->queue, static_cast<pq_data_t>(index),
              -get_total_CC(pf_map,
                            node->cost + get_moves_left(pf_map, node->cost),
                            node->extra_cost));
  } else {
    pf_map->status[index] = NS_PROCESSED;
  }
}

/* pf_next in danger mode: waiting and dangerous tiles are expanded at once;
 * the next safe tile is returned. */
bool danger_iterate_map(struct pf_map *pf_map)
{
  for (;;) {
    pq_data_t index;

    danger_expand(pf_map);

    /* Dangerous tiles first. */
    do {
      if (!pq_remove(pf_map->danger_queue, &index)
          && !pq_remove(pf_map->queue, &index)) {
        return false;
      }
    } while (pf_map->status[index] == NS_PROCESSED);

    set_current(pf_map, index);
    if (pf_map->status[index] == NS_WAITING) {
      freelog(LOG_DEBUG, "Considering waiting at (%d, %d)", pf_map->x,
              pf_map->y);
    } else if (pf_map->d_lattice[index].is_dangerous) {
      freelog(LOG_DEBUG, "Reached dangerous tile (%d, %d)", pf_map->x,
              pf_map->y);
    } else {
      return true;
    }
  }
}

/* Runs the search until the tile is reached; FALSE when it ends first. */
bool run_to(struct pf_map *pf_map, int index)
{
  if (is_reached(pf_map, index)) {
    return true;
  }
  while (pf_next(pf_map)) {
    if (is_reached(pf_map, index)) {
      return true;
    }
  }
  return false;
}

} // namespace

struct pf_map *pf_create_map(const struct pf_parameter *parameter)
{
  const int start_x = parameter->start_x, start_y = parameter->start_y;
  const int num_tiles = map_num_tiles();

  qv_assert(parameter->get_MC != nullptr);
  if (parameter->move_rate <= 0) {
    freelog(LOG_ERROR, "PF: no search for a unit with move rate %d",
            parameter->move_rate);
    return nullptr;
  }
  CHECK_MAP_POS(start_x, start_y);
  /* The queues hold map indexes as 16-bit values. */
  qv_assert(num_tiles <= INT16_MAX + 1);

  struct pf_map *pf_map;

  /* A map given back earlier keeps its arrays, reset where its search set
   * tiles up: a search costs the tiles it visits, not the map's size. */
  if (!spare_maps.empty()) {
    pf_map = spare_maps.back().release();
    spare_maps.pop_back();
  } else {
    pf_map = new struct pf_map();
  }
  pf_map->params = *parameter;
  /* A map given back is as fresh as a new one where its size fits. */
  if (pf_map->lattice.size() != static_cast<size_t>(num_tiles)) {
    pf_map->lattice.assign(static_cast<size_t>(num_tiles), pf_node{});
    pf_map->status.assign(static_cast<size_t>(num_tiles), NS_UNINIT);
    pf_map->d_lattice.clear();
  }
  pf_map->queue = pq_create(PF_QUEUE_SIZE);
  pf_map->danger_queue = nullptr;
  if (danger_mode(pf_map)) {
    pf_map->danger_queue = pq_create(PF_QUEUE_SIZE);
    if (pf_map->d_lattice.size() != static_cast<size_t>(num_tiles)) {
      pf_map->d_lattice.assign(static_cast<size_t>(num_tiles), danger_node{});
    }
  }

  pf_map->x = start_x;
  pf_map->y = start_y;
  pf_map->index = map_pos_to_index(start_x, start_y);

  const int index = pf_map->index;
  pf_node *start = &pf_map->lattice[index];

  init_node(pf_map, index, start_x, start_y);
  start->cost = parameter->move_rate - parameter->moves_left_initially;
  start->extra_cost = 0;
  start->dir_to_here = -1;
  pf_map->status[index] = NS_NEW;
  if (danger_mode(pf_map)) {
    /* The unit stands there: the start counts as safe. */
    pf_map->d_lattice[index].is_dangerous = false;
  }
  return pf_map;
}

void pf_destroy_map(struct pf_map *pf_map)
{
  if (pf_map == nullptr) {
    return;
  }
  if (spare_maps.size() >= kSpareMaps) {
    delete pf_map;
    return;
  }
  pq_destroy(pf_map->queue);
  pf_map->queue = nullptr;
  if (pf_map->danger_queue != nullptr) {
    pq_destroy(pf_map->danger_queue);
    pf_map->danger_queue = nullptr;
  }
  /* Back to a fresh map: only the tiles the search set up. */
  for (int index : pf_map->touched) {
    const size_t i = static_cast<size_t>(index);

    pf_map->lattice[i] = pf_node{};
    pf_map->status[i] = NS_UNINIT;
    if (i < pf_map->d_lattice.size()) {
      pf_map->d_lattice[i] = danger_node{};
    }
  }
  pf_map->touched.clear();
  spare_maps.emplace_back(pf_map);
}

bool pf_next(struct pf_map *pf_map)
{
  return danger_mode(pf_map) ? danger_iterate_map(pf_map)
                             : normal_iterate_map(pf_map);
}

void pf_next_get_position(const struct pf_map *pf_map, struct pf_position *pos)
{
  fill_position(pf_map, pf_map->index, pf_map->x, pf_map->y, pos);
}

struct pf_path *pf_next_get_path(const struct pf_map *pf_map)
{
  return danger_mode(pf_map)
             ? danger_construct_path(pf_map, pf_map->x, pf_map->y)
             : construct_path(pf_map, pf_map->x, pf_map->y);
}

bool pf_get_position(struct pf_map *pf_map, int x, int y,
                     struct pf_position *pos)
{
  const int index = map_pos_to_index(x, y);

  if (!run_to(pf_map, index)) {
    return false;
  }
  fill_position(pf_map, index, x, y, pos);
  return true;
}

struct pf_path *pf_get_path(struct pf_map *pf_map, int x, int y)
{
  const int index = map_pos_to_index(x, y);

  if (!run_to(pf_map, index)) {
    return nullptr;
  }
  if (danger_mode(pf_map)) {
    if (pf_map->d_lattice[index].is_dangerous) {
      return nullptr;
    }
    return danger_construct_path(pf_map, x, y);
  }
  return construct_path(pf_map, x, y);
}

struct pf_position *pf_last_position(struct pf_path *path)
{
  qv_assert(path != nullptr && path->length > 0);
  return &path->positions[path->length - 1];
}

void pf_destroy_path(struct pf_path *path)
{
  if (path != nullptr) {
    qv_free(path->positions);
    qv_free(path);
  }
}

struct pf_parameter *pf_get_parameter(struct pf_map *pf_map)
{
  return &pf_map->params;
}

void pf_print_path(int log_level, const struct pf_path *path)
{
  if (path == nullptr) {
    freelog(log_level, "PF: path is NULL");
    return;
  }
  freelog(log_level, "PF: path (at %p) consists of %d positions:",
          static_cast<const void *>(path), path->length);
  for (int i = 0; i < path->length; i++) {
    const struct pf_position *pos = &path->positions[i];

    freelog(log_level,
            "PF:   %2d/%2d: (%2d,%2d) dir=%-2s cost=%2d (%2d, %d) EC=%d",
            i + 1, path->length, pos->x, pos->y,
            dir_get_name(static_cast<enum direction8>(pos->dir_to_next_pos)),
            pos->total_MC, pos->turn, pos->moves_left, pos->total_EC);
  }
}
