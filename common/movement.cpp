/* Movement: the move rate, move costs of one step and the cached per-tile
 * step costs, transport, zones of control and the test of one step. */
#include "movement.h"

#include <vector>

#include "city.h"
#include "game.h" /* is_server */
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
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
              (int)terrain_control.river_move_mode);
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
  qv_assert(is_normal_map_pos((x), (y)));
  qv_assert(!is_server
            || (tile0->terrain != T_UNKNOWN && tile1->terrain != T_UNKNOWN));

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

namespace {

/* The tiles of the latest changes of one kind: the change with the serial
 * base + i + 1 is entries[i].  Changes up to base are forgotten. */
class change_log {
public:
  unsigned int serial() const
  {
    return base_ + static_cast<unsigned int>(entries_.size());
  }
  void note(int index)
  {
    if (entries_.size() >= kKept) {
      /* Keep the newer half. */
      const size_t drop = entries_.size() / 2;

      entries_.erase(entries_.begin(),
                     entries_.begin() + static_cast<long>(drop));
      base_ += static_cast<unsigned int>(drop);
    }
    entries_.push_back(index);
  }
  /* Everything is new: no change before this one can be told. */
  void forget_all()
  {
    base_ = serial() + 1;
    entries_.clear();
  }
  int since(unsigned int serial, const int **indexes) const
  {
    if (serial < base_ || serial > this->serial()) {
      return -1;
    }
    *indexes = entries_.data() + (serial - base_);
    return static_cast<int>(this->serial() - serial);
  }

private:
  static constexpr size_t kKept = 4096;
  unsigned int base_ = 0;
  std::vector<int> entries_;
};

/* Tiles reset, and tiles whose pattern of sea steps changed. */
change_log cost_changes, sea_step_changes;

/* Bit d: the cached step in direction d is a sea step. */
unsigned int sea_step_bits(const struct tile *ptile)
{
  unsigned int bits = 0;

  for (int dir = 0; dir < 8; dir++) {
    if (ptile->move_cost[dir] == MOVE_COST_SEA) {
      bits |= 1U << dir;
    }
  }
  return bits;
}

} // namespace

unsigned int move_costs_serial()
{
  return cost_changes.serial();
}

int move_costs_changed_since(unsigned int serial, const int **indexes)
{
  return cost_changes.since(serial, indexes);
}

unsigned int sea_steps_serial()
{
  return sea_step_changes.serial();
}

int sea_steps_changed_since(unsigned int serial, const int **indexes)
{
  return sea_step_changes.since(serial, indexes);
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
  cost_changes.forget_all();
  sea_step_changes.forget_all();
  whole_map_iterate(x, y) {
    fill_move_costs(x, y, false);
  } whole_map_iterate_end;
}

/* The sea steps of a tile and the steps of its neighbours towards it, bit
 * 8 + d for the neighbour in direction d. */
static unsigned int sea_steps_around(int x, int y)
{
  unsigned int bits = sea_step_bits(map_get_tile(x, y));

  adjc_dir_iterate(x, y, x1, y1, dir) {
    if (map_get_tile(x1, y1)->move_cost[DIR_REVERSE(dir)] == MOVE_COST_SEA) {
      bits |= 1U << (8 + dir);
    }
  } adjc_dir_iterate_end;
  return bits;
}

void reset_move_costs(int x, int y)
{
  const unsigned int sea_before = sea_steps_around(x, y);

  debug_log_move_costs("Resetting move costs for", x, y, map_get_tile(x, y));
  fill_move_costs(x, y, true);
  cost_changes.note(map_pos_to_index(x, y));
  /* Only the steps from and to this tile changed: a search that used one
   * of them reached this tile. */
  if (sea_steps_around(x, y) != sea_before) {
    sea_step_changes.note(map_pos_to_index(x, y));
  }
  debug_log_move_costs("Reset move costs for", x, y, map_get_tile(x, y));
}

void debug_log_move_costs(const char *str, int x, int y,
                          const struct tile *tile0)
{
  freelog(LOG_DEBUG, "%s (%d, %d) [%x%x%x%x%x%x%x%x]", str, x, y,
          (unsigned int)tile0->move_cost[0], (unsigned int)tile0->move_cost[1],
          (unsigned int)tile0->move_cost[2], (unsigned int)tile0->move_cost[3],
          (unsigned int)tile0->move_cost[4], (unsigned int)tile0->move_cost[5],
          (unsigned int)tile0->move_cost[6],
          (unsigned int)tile0->move_cost[7]);
}

/* ---------------------------------------------------------------------- */
/* Move rate                                                               */

/* The type's rate scaled by the unit's share of its hit points; a type with
 * no hit points (refused by the ruleset loader) keeps its full rate. */
static int hp_scaled_move_rate(const struct unit *punit,
                               const struct unit_type *ptype)
{
  if (ptype->hp <= 0) {
    return ptype->move_rate;
  }
  return static_cast<int>(static_cast<long long>(ptype->move_rate) * punit->hp
                          / ptype->hp);
}

int unit_move_rate(const struct unit *punit)
{
  const struct unit_type *ptype = unit_type(punit);
  const struct player *pplayer = unit_owner(punit);
  int move_rate = 0;

  switch (ptype->move_type) {
  case LAND_MOVING:
    move_rate = hp_scaled_move_rate(punit, ptype);
    break;
  case SEA_MOVING:
    move_rate = hp_scaled_move_rate(punit, ptype);
    if (player_owns_active_wonder(pplayer, B_LIGHTHOUSE)) {
      move_rate += SINGLE_MOVE;
    }
    if (player_owns_active_wonder(pplayer, B_ORIVETH)) {
      move_rate += (improvement_variant(B_ORIVETH) == 1) ? SINGLE_MOVE
                                                         : 2 * SINGLE_MOVE;
    }
    if (player_knows_techs_with_flag(pplayer, TF_BOAT_FAST)) {
      move_rate += SINGLE_MOVE;
    }
    if (move_rate < 2 * SINGLE_MOVE) {
      move_rate = MIN(2 * SINGLE_MOVE, ptype->move_rate);
    }
    break;
  case HELI_MOVING:
  case AIR_MOVING:
    move_rate = ptype->move_rate;
    break;
  default:
    /* The move type comes from the ruleset; a bad one is answered with the
     * type's plain rate instead of stopping the program. */
    freelog(LOG_ERROR, "In common/unit:unit_move_rate: illegal move type %d",
            static_cast<int>(ptype->move_type));
    move_rate = ptype->move_rate;
    break;
  }

  if (move_rate < SINGLE_MOVE && ptype->move_rate > 0) {
    move_rate = SINGLE_MOVE;
  }
  return move_rate;
}

/* ---------------------------------------------------------------------- */
/* Transport                                                               */

int get_transporter_capacity(const struct unit *punit)
{
  return unit_type(punit)->transport_capacity;
}

bool is_ground_units_transport(const struct unit *punit)
{
  return get_transporter_capacity(punit) > 0 && !unit_flag(punit, F_CARRIER)
         && !unit_flag(punit, F_MISSILE_CARRIER);
}

bool is_air_units_transport(const struct unit *punit)
{
  return get_transporter_capacity(punit) > 0
         && (unit_flag(punit, F_CARRIER)
             || unit_flag(punit, F_MISSILE_CARRIER));
}

int ground_unit_transporter_capacity(int x, int y,
                                     const struct player *pplayer)
{
  const bool ocean = (map_get_terrain(x, y) == T_OCEAN);
  int availability = 0;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (unit_owner(punit) != pplayer
        && !pplayers_allied(unit_owner(punit), pplayer)) {
      continue;
    }
    if (is_ground_units_transport(punit)
        && !(is_ground_unit(punit) && ocean)) {
      availability += get_transporter_capacity(punit);
    } else if (is_ground_unit(punit)) {
      availability--;
    }
  } unit_list_iterate_end;
  return availability;
}

/* The general (carrier) and missile slot sums of the player's own units on
 * a tile.  A unit with both carrier flags counts as a general carrier; an
 * air unit is counted against the room whatever its own flags. */
static void carrier_slot_sums(int x, int y, const struct player *pplayer,
                              bool count_units_with_extra_fuel, int *airall,
                              int *misonly)
{
  const bool ocean = (map_get_terrain(x, y) == T_OCEAN);

  *airall = 0;
  *misonly = 0;
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (unit_owner(punit) != pplayer) {
      continue;
    }
    const bool carried_ground = is_ground_unit(punit) && ocean;

    if (unit_flag(punit, F_CARRIER)) {
      if (!carried_ground) {
        *airall += get_transporter_capacity(punit);
      }
    } else if (unit_flag(punit, F_MISSILE_CARRIER)) {
      if (!carried_ground) {
        *misonly += get_transporter_capacity(punit);
      }
    }
    if (is_air_unit(punit)
        && (count_units_with_extra_fuel || punit->fuel <= 1)) {
      if (unit_flag(punit, F_MISSILE)) {
        (*misonly)--;
      } else {
        (*airall)--;
      }
    }
  } unit_list_iterate_end;
}

int missile_carrier_capacity(int x, int y, const struct player *pplayer,
                             bool count_units_with_extra_fuel)
{
  int airall, misonly;

  carrier_slot_sums(x, y, pplayer, count_units_with_extra_fuel, &airall,
                    &misonly);
  return (airall >= 0) ? misonly + airall : misonly;
}

int airunit_carrier_capacity(int x, int y, const struct player *pplayer,
                             bool count_units_with_extra_fuel)
{
  int airall, misonly;

  carrier_slot_sums(x, y, pplayer, count_units_with_extra_fuel, &airall,
                    &misonly);
  return (misonly < 0) ? airall + misonly : airall;
}

/* ---------------------------------------------------------------------- */
/* Zones of control                                                        */

bool unit_type_really_ignores_zoc(int type)
{
  return !is_ground_unittype(type) || unit_type_flag(type, F_IGZOC);
}

bool is_my_zoc(const struct player *unit_owner, int x0, int y0)
{
  adjc_iterate(x0, y0, ax, ay) {
    if (map_get_terrain(ax, ay) == T_OCEAN) {
      continue;
    }
    if (is_non_allied_unit_tile(map_get_tile(ax, ay), unit_owner)) {
      return false;
    }
    if (!is_server) {
      /* The client does not see the units inside foreign cities; an
       * occupied-looking or fogged city counts as a zone of control. */
      struct city *pcity =
          is_non_allied_city_tile(map_get_tile(ax, ay), unit_owner);

      if (pcity
          && (pcity->client.occupied
              || map_get_known(ax, ay, const_cast<struct player *>(unit_owner))
                     == TILE_KNOWN_FOGGED)) {
        return false;
      }
    }
  } adjc_iterate_end;
  return true;
}

bool can_step_taken_wrt_to_zoc(int type, const struct player *unit_owner,
                               int src_x, int src_y, int dest_x, int dest_y)
{
  if (unit_type_really_ignores_zoc(type)) {
    return true;
  }
  if (is_allied_unit_tile(map_get_tile(dest_x, dest_y), unit_owner)) {
    return true;
  }
  if (map_get_city(src_x, src_y) || map_get_city(dest_x, dest_y)) {
    return true;
  }
  if (map_get_terrain(src_x, src_y) == T_OCEAN
      || map_get_terrain(dest_x, dest_y) == T_OCEAN) {
    return true;
  }
  return is_my_zoc(unit_owner, src_x, src_y)
         || is_my_zoc(unit_owner, dest_x, dest_y);
}

bool zoc_ok_move_gen(const struct unit *punit, int x1, int y1, int x2, int y2)
{
  return can_step_taken_wrt_to_zoc(punit->type, unit_owner(punit), x1, y1, x2,
                                   y2);
}

bool zoc_ok_move(const struct unit *punit, int x, int y)
{
  return zoc_ok_move_gen(punit, punit->x, punit->y, x, y);
}

/* ---------------------------------------------------------------------- */
/* The test of one step                                                    */

enum unit_move_result
test_unit_move_to_tile(int type, const struct player *unit_owner,
                       enum unit_activity activity, bool connecting, int src_x,
                       int src_y, int dest_x, int dest_y, bool igzoc)
{
  /* 1. */
  if (activity != ACTIVITY_IDLE && activity != ACTIVITY_GOTO
      && activity != ACTIVITY_PATROL && !connecting) {
    return MR_BAD_ACTIVITY;
  }

  /* 2. */
  if (!normalize_map_pos(&dest_x, &dest_y)) {
    return MR_BAD_MAP_POSITION;
  }

  /* 3. */
  if (!is_tiles_adjacent(src_x, src_y, dest_x, dest_y)) {
    return MR_BAD_DESTINATION;
  }

  struct tile *pfromtile = map_get_tile(src_x, src_y);
  struct tile *ptotile = map_get_tile(dest_x, dest_y);

  /* 4. */
  if (is_non_allied_unit_tile(ptotile, unit_owner)) {
    return MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_UNIT;
  }

  /* 5. */
  if (is_ground_unittype(type)) {
    if (ptotile->terrain == T_OCEAN
        && ground_unit_transporter_capacity(dest_x, dest_y, unit_owner) <= 0) {
      return MR_NO_SEA_TRANSPORTER_CAPACITY;
    }
    if (pfromtile->terrain == T_OCEAN
        && is_enemy_city_tile(ptotile, unit_owner)
        && !unit_type_flag(type, F_MARINES)) {
      return MR_BAD_TYPE_FOR_CITY_TAKE_OVER;
    }
  }

  /* 6. */
  if (is_water_unit(type)) {
    if (ptotile->terrain != T_OCEAN && ptotile->terrain != T_UNKNOWN
        && !is_allied_city_tile(ptotile, unit_owner)) {
      return MR_DESTINATION_OCCUPIED_BY_NON_ALLIED_CITY;
    }
  }

  /* 7. */
  if (is_non_attack_unit_tile(ptotile, unit_owner)
      || is_non_attack_city_tile(ptotile, unit_owner)) {
    return MR_NO_WAR;
  }

  /* 8. */
  if (igzoc) {
    return MR_OK;
  }
  return can_step_taken_wrt_to_zoc(type, unit_owner, src_x, src_y, dest_x,
                                   dest_y)
             ? MR_OK
             : MR_ZOC;
}

bool can_unit_move_to_tile(const struct unit *punit, int dest_x, int dest_y,
                           bool igzoc)
{
  return test_unit_move_to_tile(punit->type, unit_owner(punit),
                                punit->activity, punit->connecting, punit->x,
                                punit->y, dest_x, dest_y, igzoc)
         == MR_OK;
}
