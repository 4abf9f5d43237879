/* Move costs of one step, and the cached per-tile step costs. */
#ifndef ZYR_MOVEMENT_H
#define ZYR_MOVEMENT_H

#include "terrain.h"

struct tile;
struct unit;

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
void debug_log_move_costs(const char *str, int x, int y,
                          const struct tile *tile0);

#endif /* ZYR_MOVEMENT_H */
