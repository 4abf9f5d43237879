/* Movement: the move rate, move costs of one step and the cached per-tile
 * step costs, transport, zones of control and the test of one step. */
#pragma once

#include "terrain.h"

struct player;
struct tile;
struct unit;
enum unit_activity : int; /* unit.h */

/* Movement is counted in thirds of a move. */
#define SINGLE_MOVE 3
/* Cached cost of a step no single unit type can make (and of off-map
 * directions). */
#define MOVE_COST_IMPOSSIBLE 72
/* Cached cost of a step between two sea positions. */
#define MOVE_COST_SEA (-3)

int tile_move_cost_ptrs(const struct unit *punit, const struct tile *t1,
                        const struct tile *t2, int x1, int y1, int x2, int y2);
int map_move_cost(const struct unit *punit, int x, int y);
int tile_move_cost_ai(const struct tile *tile0, const struct tile *tile1,
                      int x, int y, int x1, int y1, int maxcost);
void initialize_move_costs();
void reset_move_costs(int x, int y);
/* Every change of the cached step costs has a serial number: searches over
 * them can be kept and checked later against the tiles changed since.
 * `move_costs_serial` is the number of the latest change.
 * `move_costs_changed_since` gives the map indexes of the tiles whose
 * costs were reset after the serial (their neighbours' costs towards them
 * changed too), or -1 when it cannot tell (all costs were set anew, or the
 * changes are too old to be kept). */
unsigned int move_costs_serial();
int move_costs_changed_since(unsigned int serial, const int **indexes);
/* The same for the sea steps alone (the cached costs MOVE_COST_SEA): the
 * tiles reset where a step from or to the tile became or stopped being a
 * sea step.  Roads and other changes on land leave them alone. */
unsigned int sea_steps_serial();
int sea_steps_changed_since(unsigned int serial, const int **indexes);
void debug_log_move_costs(const char *str, int x, int y,
                          const struct tile *tile0);

enum unit_move_result : int {
  MR_OK = 0,
  MR_BAD_TYPE_FOR_CITY_TAKE_OVER = 1,
  MR_NO_WAR = 2,
  MR_ZOC = 3,
  MR_BAD_ACTIVITY = 4,
  MR_BAD_DESTINATION = 5,
  MR_BAD_MAP_POSITION = 6,
  MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_UNIT = 7,
  MR_NO_SEA_TRANSPORTER_CAPACITY = 8,
  MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_CITY = 9
};

int unit_move_rate(const struct unit *punit);

/* Transport. */
int get_transporter_capacity(const struct unit *punit);
bool is_ground_units_transport(const struct unit *punit);
bool is_air_units_transport(const struct unit *punit);
int ground_unit_transporter_capacity(int x, int y,
                                     const struct player *pplayer);
int missile_carrier_capacity(int x, int y, const struct player *pplayer,
                             bool count_units_with_extra_fuel);
int airunit_carrier_capacity(int x, int y, const struct player *pplayer,
                             bool count_units_with_extra_fuel);

/* Zones of control. */
bool unit_type_really_ignores_zoc(int type);
bool is_my_zoc(const struct player *unit_owner, int x0, int y0);
bool can_step_taken_wrt_to_zoc(int type, const struct player *unit_owner,
                               int src_x, int src_y, int dest_x, int dest_y);
bool zoc_ok_move_gen(const struct unit *punit, int x1, int y1, int x2, int y2);
bool zoc_ok_move(const struct unit *punit, int x, int y);

/* The test of one step. */
enum unit_move_result
test_unit_move_to_tile(int type, const struct player *unit_owner,
                       enum unit_activity activity, bool connecting, int src_x,
                       int src_y, int dest_x, int dest_y, bool igzoc);
bool can_unit_move_to_tile(const struct unit *punit, int dest_x, int dest_y,
                           bool igzoc);
