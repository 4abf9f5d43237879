/*
 * airgoto: refuelling routes of air units (airgoto.h).
 */
#include "airgoto.h"

#include <cstdint>
#include <vector>

#include "city.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "pqueue.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* No route found yet. */
constexpr int NO_ROUTE_TURNS = 300;

// What one search shares. Both coming_from and the queued indexes refer to entries of points, so
// the vector must not grow once the search has begun.
struct player_refuel_list {
  std::vector<struct refuel> points; /* entry 0 is the start */
  struct player *pplayer = nullptr;
  int max_moves = 0;      /* whole moves on a full tank */
  int moves_per_turn = 0; /* whole moves per turn */
};

player_refuel_list refuels;

void add_refuel_point(int x, int y, enum refuel_type type, int turns,
                      int moves_left)
{
  struct refuel point;

  point.type = type;
  point.listed = RLS_NOT_YET;
  point.x = static_cast<unsigned int>(x);
  point.y = static_cast<unsigned int>(y);
  point.turns = turns;
  point.moves_left = moves_left;
  point.coming_from = nullptr;
  refuels.points.push_back(point);
}

/* Entry 0 is left for the start; then every refuelling point in map
 * index order. */
void make_list_of_refuel_points(struct player *pplayer, bool cities_only,
                                int moves_per_turn, int max_moves)
{
  refuels.points.clear();
  refuels.points.resize(1);
  refuels.pplayer = pplayer;
  refuels.moves_per_turn = moves_per_turn;
  refuels.max_moves = max_moves;

  whole_map_iterate(x, y) {
    const struct tile *ptile = map_get_tile(x, y);

    // Cities are tested first, so an allied city's tile that also has an air base is listed once,
    // as FUEL_CITY.
    if (is_allied_city_tile(ptile, pplayer)
        && !is_non_allied_unit_tile(ptile, pplayer)) {
      add_refuel_point(x, y, FUEL_CITY, NO_ROUTE_TURNS, 0);
    } else if (!cities_only && tile_has_special(ptile, S_AIRBASE)
               && !is_non_allied_unit_tile(ptile, pplayer)) {
      add_refuel_point(x, y, FUEL_AIRBASE, NO_ROUTE_TURNS, 0);
    }
  } whole_map_iterate_end;
}

pq_data_t point_index(const struct refuel *point)
{
  return static_cast<pq_data_t>(point - refuels.points.data());
}

// Assumes that moves left stay below 256, so that one turn outweighs them: 2 turns with 5 left
// give -507, ahead of 3 turns with 200 left at -568.
pq_priority_t point_priority(const struct refuel *point)
{
  /* Fewer turns first, then more moves left. */
  return point->moves_left - 256 * static_cast<pq_priority_t>(point->turns);
}

} // namespace

struct pqueue *refuel_iterate_init(struct player *pplayer, int x, int y,
                                   int dest_x, int dest_y, bool cities_only,
                                   int moves_left, int moves_per_turn,
                                   int max_fuel)
{
  make_list_of_refuel_points(pplayer, cities_only, moves_per_turn,
                             moves_per_turn * max_fuel);

  struct refuel &start = refuels.points[0];

  start.type = FUEL_START;
  start.listed = RLS_ALREADY_NOT;
  start.x = static_cast<unsigned int>(x);
  start.y = static_cast<unsigned int>(y);
  start.turns = 0;
  start.moves_left = moves_left;
  start.coming_from = nullptr;

  // When the unit is already at the destination no FUEL_GOAL is listed, and
  // find_air_first_destination reports no route.
  if (!same_pos(x, y, dest_x, dest_y)) {
    add_refuel_point(dest_x, dest_y, FUEL_GOAL, NO_ROUTE_TURNS, 0);
  }
  /* Indexes go into the queue as its 16-bit data. */
  qv_assert(refuels.points.size() <= INT16_MAX);

  struct pqueue *rp_queue = pq_create(200);

  // The entry is looked up anew because adding points may move the vector's storage, after which
  // the reference start is no longer valid.
  refuel_iterate_process(rp_queue, &refuels.points[0]);

  /* Standing in a city or on an air base: that point comes first. */
  pq_data_t next;

  if (pq_peek(rp_queue, &next)) {
    struct refuel *point = &refuels.points[static_cast<size_t>(next)];

    if (same_pos(static_cast<int>(point->x), static_cast<int>(point->y), x,
                 y)) {
      // Taken out here without refuel_iterate_next, so the point has to be marked final by hand
      // before its hops on a full tank are queued.
      pq_remove(rp_queue, &next);
      point->listed = RLS_ALREADY_NOT;
      refuel_iterate_process(rp_queue, point);
    }
  }
  return rp_queue;
}

struct refuel *refuel_iterate_next(struct pqueue *rp_queue)
{
  pq_data_t next;

  // An improved point is queued again while its older entry stays in the queue. The best entry
  // comes out first; the later ones find the point final and are dropped.
  while (pq_remove(rp_queue, &next)) {
    struct refuel *point = &refuels.points[static_cast<size_t>(next)];

    if (point->listed != RLS_ALREADY_NOT) {
      point->listed = RLS_ALREADY_NOT;
      return point;
    }
  }
  return nullptr;
}

// Tries a hop from pfrom to each listed point and records those that improve, as in Dijkstra's
// algorithm. Each hop adds at least one turn, so a point taken out in priority order is not
// bettered later.
void refuel_iterate_process(struct pqueue *rp_queue, struct refuel *pfrom)
{
  // Only the start flies on what is left in its tank; a stop at another point refills it to
  // max_moves.
  const int moves =
      pfrom->type == FUEL_START ? pfrom->moves_left : refuels.max_moves;
  const int from_x = static_cast<int>(pfrom->x);
  const int from_y = static_cast<int>(pfrom->y);

  for (size_t i = 1; i < refuels.points.size(); i++) {
    struct refuel *point = &refuels.points[i];
    const int to_x = static_cast<int>(point->x);
    const int to_y = static_cast<int>(point->y);
    const int moves_left = air_can_move_between(moves, from_x, from_y, to_x,
                                                to_y, refuels.pplayer);

    if (moves_left == -1) {
      continue;
    }

    // Rounds the moves used up to whole turns, with at least one: at 10 moves per turn, 10 used
    // cost (10 - 1) / 10 + 1 = 1 turn, 11 cost 2 and 0 cost 1. A moves_per_turn of 0 would divide
    // by zero, which is why find_air_first_destination refuses it.
    const int turns = pfrom->turns
                      + (moves - moves_left - (moves != moves_left ? 1 : 0))
                            / refuels.moves_per_turn
                      + 1;

    freelog(LOG_DEBUG, "Considering: (%i,%i)->(%i,%i), in (%d %d)", from_x,
            from_y, to_x, to_y, turns, moves_left);
    freelog(LOG_DEBUG, "\t\t compared to (%d %d)", point->turns,
            point->moves_left);
    // An unreached point holds 300 turns and 0 moves, so a route of fewer turns replaces it. On
    // equal turns, more moves left win.
    if (turns < point->turns
        || (turns == point->turns && point->moves_left < moves_left)) {
      if (point->listed == RLS_ALREADY_NOT) {
        freelog(LOG_ERROR, "Found a shorter route to a node: (%i,%i)", to_x,
                to_y);
        qv_assert(false);
      }
      point->coming_from = pfrom;
      point->moves_left = moves_left;
      point->turns = turns;
      point->listed = RLS_YES;
      pq_insert(rp_queue, point_index(point), point_priority(point));
      freelog(LOG_DEBUG, "Recorded (%i,%i) from (%i,%i) in (%d %d)", to_x,
              to_y, from_x, from_y, turns, moves_left);
    }
  }
}

void refuel_iterate_end(struct pqueue *rp_queue)
{
  // Only the queue goes; the points stay in refuels until the next refuel_iterate_init.
  pq_destroy(rp_queue);
}

int get_refuel_x(const struct refuel *pRefuel)
{
  return static_cast<int>(pRefuel->x);
}

int get_refuel_y(const struct refuel *pRefuel)
{
  return static_cast<int>(pRefuel->y);
}

int get_turns_to_refuel(const struct refuel *pRefuel)
{
  return pRefuel->turns;
}

// Searches until the goal becomes final, then follows coming_from back. The start's range is the
// fuel turns after this one plus the rest of this turn: with 10 moves per turn, fuel 2 and 4 whole
// moves left, 10 * 1 + 4 = 14.
bool find_air_first_destination(struct unit *punit, int *dest_x, int *dest_y)
{
  const struct unit_type *ptype = unit_type(punit);
  const int moves_per_turn = ptype->move_rate / SINGLE_MOVE;
  const int max_fuel = ptype->fuel;
  /* Every whole move the unit can fly before it must land. */
  const int moves_left =
      moves_per_turn * (punit->fuel - 1) + punit->moves_left / SINGLE_MOVE;

  if (moves_per_turn <= 0) {
    /* The turns of a hop are counted in whole moves per turn. */
    freelog(LOG_ERROR, "%s flies less than a move per turn: no air route.",
            ptype->name);
    return false;
  }

  struct pqueue *rp_queue = refuel_iterate_init(
      unit_owner(punit), punit->x, punit->y, *dest_x, *dest_y, false,
      moves_left, moves_per_turn, max_fuel);
  struct refuel *point;
  struct refuel *goal = nullptr;

  while ((point = refuel_iterate_next(rp_queue))) {
    freelog(LOG_DEBUG, "Next point (%d, %d), priority %d", get_refuel_x(point),
            get_refuel_y(point), static_cast<int>(point_priority(point)));
    // The goal counts only once it is taken out of the queue: while it is merely queued, a better
    // route may still turn up.
    if (point->type == FUEL_GOAL) {
      goal = point;
      break;
    }
    refuel_iterate_process(rp_queue, point);
  }

  if (!goal) {
    freelog(LOG_DEBUG, "Didn't find a route...");
    refuel_iterate_end(rp_queue);
    return false;
  }

  /* Back from the goal to the first hop after the start. */
  point = goal;
  // For a route start, A, B, goal this stops at A; a goal reached directly ends the loop at once
  // and is itself the answer.
  while (point->coming_from && point->coming_from->type != FUEL_START) {
    freelog(LOG_DEBUG, "(%i,%i) ->", get_refuel_x(point), get_refuel_y(point));
    point = point->coming_from;
  }
  *dest_x = get_refuel_x(point);
  *dest_y = get_refuel_y(point);
  freelog(LOG_DEBUG, "Found a route!");
  refuel_iterate_end(rp_queue);
  return true;
}
