/* Move costs of one step, and the cached per-tile step costs. */
#include "movement.h"

#include "game.h" /* is_server */
#include "log.h"
#include "map.h"
#include "unit.h"
#include "unittype.h"

int tile_move_cost_ptrs(const struct unit *punit, const struct tile *t1,
                        const struct tile *t2, int x1, int y1, int x2, int y2)
{
  /* Only ground units are helped by roads, rails and rivers. */
  if (punit && !is_ground_unit(punit)) {
    return SINGLE_MOVE;
  }
  if (tile_has_special(t1, S_RAILROAD) && tile_has_special(t2, S_RAILROAD)) {
    return 0;
  }
  if (punit && unit_flag(punit, F_IGTER)) {
    return SINGLE_MOVE / 3;
  }
  if (tile_has_special(t1, S_ROAD) && tile_has_special(t2, S_ROAD)) {
    return SINGLE_MOVE / 3;
  }

  /* Both ends must be river terrain, or both carry the river special; one
   * of each is no river step. */
  if ((t1->terrain == T_RIVER && t2->terrain == T_RIVER)
      || (tile_has_special(t1, S_RIVER) && tile_has_special(t2, S_RIVER))) {
    bool cardinal_move;

    switch (terrain_control.river_move_mode) {
    case RMV_NORMAL:
      break;
    case RMV_FAST_STRICT:
      cardinal_move = is_move_cardinal(x1, y1, x2, y2);
      if (cardinal_move) {
        return SINGLE_MOVE / 3;
      }
      break;
    case RMV_FAST_RELAXED:
      cardinal_move = is_move_cardinal(x1, y1, x2, y2);
      if (cardinal_move) {
        return SINGLE_MOVE / 3;
      }
      return 2 * SINGLE_MOVE / 3;
    case RMV_FAST_ALWAYS:
      return SINGLE_MOVE / 3;
    default:
      freelog(LOG_ERROR, "Bad river_move_mode %d",
              (int) terrain_control.river_move_mode);
      break;
    }
  }

  return get_tile_type(t2->terrain)->movement_cost * SINGLE_MOVE;
}

int map_move_cost(const struct unit *punit, int x, int y)
{
  return tile_move_cost_ptrs(punit, map_get_tile(punit->x, punit->y),
                             map_get_tile(x, y), punit->x, punit->y, x, y);
}

int tile_move_cost_ai(const struct tile *tile0, const struct tile *tile1,
                      int x, int y, int x1, int y1, int maxcost)
{
  qv_assert(is_normal_map_pos((x),(y)));
  qv_assert(!is_server || (tile0->terrain != T_UNKNOWN && tile1->terrain != T_UNKNOWN));

  /* A sea step: between two oceans, or between ocean and a city (which
   * ships may enter) or an unknown tile (which may be ocean). */
  if (tile0->terrain == T_OCEAN
      && (tile1->city || tile1->terrain == T_OCEAN
          || tile1->terrain == T_UNKNOWN)) {
    return MOVE_COST_SEA;
  }
  if (tile1->terrain == T_OCEAN
      && (tile0->city || tile0->terrain == T_UNKNOWN)) {
    return MOVE_COST_SEA;
  }
  /* Between land and sea no single unit type can step. */
  if (tile0->terrain == T_OCEAN || tile1->terrain == T_OCEAN) {
    return maxcost;
  }
  return tile_move_cost_ptrs(nullptr, tile0, tile1, x, y, x1, y1);
}

/* Fills the eight cached costs of one tile; with `both` also the opposite
 * entries of its neighbours. */
static void fill_move_costs(int x, int y, bool both)
{
  struct tile *tile0 = map_get_tile(x, y);

  for (int dir = 0; dir < 8; dir++) {
    tile0->move_cost[dir] = MOVE_COST_IMPOSSIBLE;
  }
  adjc_dir_iterate(x, y, x1, y1, dir) {
    struct tile *tile1 = map_get_tile(x1, y1);

    tile0->move_cost[dir] = static_cast<std::int8_t>(
        tile_move_cost_ai(tile0, tile1, x, y, x1, y1, MOVE_COST_IMPOSSIBLE));
    if (both) {
      tile1->move_cost[DIR_REVERSE(dir)] = static_cast<std::int8_t>(
          tile_move_cost_ai(tile1, tile0, x1, y1, x, y, MOVE_COST_IMPOSSIBLE));
    }
  } adjc_dir_iterate_end;
}

void initialize_move_costs()
{
  whole_map_iterate(x, y) {
    fill_move_costs(x, y, false);
  } whole_map_iterate_end;
}

void reset_move_costs(int x, int y)
{
  debug_log_move_costs("Resetting move costs for", x, y, map_get_tile(x, y));
  fill_move_costs(x, y, true);
  debug_log_move_costs("Reset move costs for", x, y, map_get_tile(x, y));
}

void debug_log_move_costs(const char *str, int x, int y,
                          const struct tile *tile0)
{
  freelog(LOG_DEBUG, "%s (%d, %d) [%x%x%x%x%x%x%x%x]", str, x, y,
          (unsigned int) tile0->move_cost[0], (unsigned int) tile0->move_cost[1],
          (unsigned int) tile0->move_cost[2], (unsigned int) tile0->move_cost[3],
          (unsigned int) tile0->move_cost[4], (unsigned int) tile0->move_cost[5],
          (unsigned int) tile0->move_cost[6], (unsigned int) tile0->move_cost[7]);
}
