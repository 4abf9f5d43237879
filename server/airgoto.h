/*
 * airgoto: refuelling routes of air units.  The refuelling points a
 * player may use (allied cities and, unless only cities are asked for, air
 * bases without units of others) are searched best first, a hop costing
 * whole turns; the first hop of the best route is where the unit flies
 * next.
 *
 * There is one list of points: only one search may be under way at a time.
 */
#pragma once

struct player;
struct pqueue;
struct unit;

enum refuel_type {
  FUEL_START = 0, /* the unit's position */
  FUEL_GOAL = 1,  /* the destination */
  FUEL_CITY = 2,
  FUEL_AIRBASE = 3
};

enum refuel_list_status {
  RLS_NOT_YET = 0,
  RLS_YES = 1,        /* queued */
  RLS_ALREADY_NOT = 2 /* taken out of the queue: final */
};

struct refuel {
  enum refuel_type type;
  enum refuel_list_status listed;
  unsigned int x, y;
  int turns;      /* turns to reach it; 300: no route found yet */
  int moves_left; /* whole moves left on arrival */
  struct refuel *coming_from;
};

/* Builds the points and queues what the start reaches; moves are whole
 * moves (tiles). */
struct pqueue *refuel_iterate_init(struct player *pplayer, int x, int y,
                                   int dest_x, int dest_y, bool cities_only,
                                   int moves_left, int moves_per_turn,
                                   int max_fuel);
/* The next point that becomes final, or none. */
struct refuel *refuel_iterate_next(struct pqueue *rp_queue);
/* Queues the points that the point reaches better than known so far. */
void refuel_iterate_process(struct pqueue *rp_queue, struct refuel *pfrom);
void refuel_iterate_end(struct pqueue *rp_queue);

int get_refuel_x(const struct refuel *pRefuel);
int get_refuel_y(const struct refuel *pRefuel);
int get_turns_to_refuel(const struct refuel *pRefuel);

/* TRUE when a route to (*dest_x, *dest_y) exists; the destination is then
 * the first refuelling stop of the route (or itself when the unit reaches
 * it directly). */
bool find_air_first_destination(struct unit *punit, int *dest_x, int *dest_y);
