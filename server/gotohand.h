/*
 * gotohand: the server's goto.
 *
 * - The warmap: the one global cost map of land and sea moves from an
 *   origin, filled cheapest first over a queue of cost buckets
 *   (gotohand_warmap.cpp).
 * - The goto path search, which marks every cheapest path to a
 *   destination in warmap.vector, and the choice of each single step among
 *   them by how safe the next tile is (gotohand_path.cpp).
 * - Moving a unit along its goto, the goto questions other rules ask, and
 *   whether an air unit can fly between two tiles (gotohand.cpp).
 *
 * Every search overwrites the warmap: use its result before the next one.
 */
#pragma once

#include "map.h"      /* enum direction8 */
#include "unittype.h" /* enum unit_move_type */

struct city;
struct player;
struct unit;

enum goto_move_restriction {
  GOTO_MOVE_ANY = 0,
  GOTO_MOVE_CARDINAL_ONLY = 1, /* north, west, east and south only */
  GOTO_MOVE_STRAIGHTEST = 2    /* the straightest step costs a third */
};

enum goto_result {
  GR_DIED = 0, /* the unit was destroyed on the way */
  GR_ARRIVED = 1,
  GR_OUT_OF_MOVEPOINTS = 2,
  GR_WAITING = 3, /* an air unit waits at a refuelling point */
  GR_FOUGHT = 4,  /* a human player's unit attacked on its way */
  GR_FAILED = 5
};

/* ---- the warmap -------------------------------------------------------- */

/* Costs are in thirds of a move and stay below MAXCOST, which marks an
 * unvisited tile. */
#define MAXCOST 255

struct move_cost_map {
  unsigned char *cost;    /* land, helicopter and air moves, per tile */
  unsigned char *seacost; /* sea moves */
  unsigned char *vector;  /* bit d: a chosen path leaves in direction d */
  struct city *warcity;   /* what the map was last made for, or none */
  struct unit *warunit;
  int orig_x, orig_y;
};

/* Only the searches of the goto module write into the cost arrays; the
 * rest of the server reads them. */
extern struct move_cost_map warmap;

/* Prepares the cost array of the move type for a search from the origin
 * (every tile unvisited, the origin 0) and empties the queue. */
void init_warmap(int orig_x, int orig_y, enum unit_move_type move_type);
/* Fills the land (LAND_MOVING) or sea (SEA_MOVING) costs from the city's
 * tile, or else the unit's. */
void really_generate_warmap(struct city *pcity, struct unit *punit,
                            enum unit_move_type move_type);
/* The cached entry: nothing is searched again for the city the map was
 * made for, or for the unit that has not moved since. */
void generate_warmap(struct city *pcity, struct unit *punit);
bool is_dist_finite(int dist);

/* ---- path search and step choice --------------------------------------- */

/* Marks in warmap.vector every cheapest path from the unit to the
 * destination; FALSE when there is none. */
bool find_the_shortest_path(struct unit *punit, int dest_x, int dest_y,
                            enum goto_move_restriction restriction);
/* The direction of the next step on one of those paths, or -1 when no step
 * is acceptable.  Needs find_the_shortest_path to the same destination
 * just before. */
int find_a_direction(struct unit *punit,
                     enum goto_move_restriction restriction, int dest_x,
                     int dest_y);
enum direction8 straightest_direction(int src_x, int src_y, int dest_x,
                                      int dest_y);
/* came_from: the direction set of (x, y) in the search. */
bool goto_zoc_ok(struct unit *punit, int x, int y, int x1, int y1,
                 unsigned char came_from);

/* ---- execution and questions -------------------------------------------- */

/* Moves the unit along its goto until it arrives, runs out of moves,
 * fights or cannot go on.  After GR_DIED the unit is gone. */
enum goto_result do_unit_goto(struct unit *punit,
                              enum goto_move_restriction restriction,
                              bool trigger_special_ability);
/* Whether a goto of the unit to (x, y) can make sense; omni lets the test
 * use tiles the owner does not see. */
bool goto_is_sane(struct unit *punit, int x, int y, bool omni);
/* Thirds of a move for the unit to reach (x, y) (MAXCOST when out of the
 * warmap's reach). */
int calculate_move_cost(struct unit *punit, int dest_x, int dest_y);
/* Tiles (whole moves) an air unit with `moves` tiles of flight has left on
 * arriving at dest from src, or -1. */
int air_can_move_between(int moves, int src_x, int src_y, int dest_x,
                         int dest_y, struct player *pplayer);
bool airspace_looks_safe(int x, int y, struct player *pplayer);
