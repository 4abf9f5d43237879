/* Path-finding presets per kind of unit (pf_tools.h). */
#include "pf_tools.h"

#include <cstdint>
#include <cstring>

#include "city.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "movement.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

bool is_ocean_tile(const struct tile *ptile)
{
  return ptile->terrain == T_OCEAN;
}

bool has_flag(const struct pf_parameter *param, enum unit_flag_id flag)
{
  // The one is widened to 64 bits before the shift, as unit_flags holds 64 bits: with a plain int,
  // a flag numbered 40 would be shifted out of range.
  return (param->unit_flags & (std::uint64_t{1} << flag)) != 0;
}

/* The cached cost of the step from the tile towards dir. */
int cached_cost(const struct tile *ptile, enum direction8 dir)
{
  return ptile->move_cost[dir];
}

/* A full move onto the tile's terrain. */
int terrain_move(const struct tile *ptile)
{
  // A terrain with movement_cost 2 gives 2 * SINGLE_MOVE fragments. Roads, rivers or rails play no
  // part here, unlike in the cached cost.
  return SINGLE_MOVE * get_tile_type(ptile->terrain)->movement_cost;
}

bool holds_non_allied_units(const struct tile *ptile,
                            const struct pf_parameter *param)
{
  return is_non_allied_unit_tile(ptile, param->owner) != nullptr;
}

bool is_non_allied_city(const struct tile *ptile,
                        const struct pf_parameter *param)
{
  return is_non_allied_city_tile(ptile, param->owner) != nullptr;
}

bool is_allied_city(const struct tile *ptile, const struct pf_parameter *param)
{
  return is_allied_city_tile(ptile, param->owner) != nullptr;
}

/* Land units board only where a transporter of the owner or an ally has
 * room. */
int board_cost(int x1, int y1, const struct pf_parameter *param)
{
  return ground_unit_transporter_capacity(x1, y1, param->owner) > 0
             ? SINGLE_MOVE
             : PF_IMPOSSIBLE_MC;
}

/* The values every preset takes from the unit, or FALSE (logged) when the
 * unit cannot move at all or is not a land or sea unit. */
bool fill_unit_basics(struct pf_parameter *parameter, const struct unit *punit,
                      const char *preset, const char *refusal)
{
  const struct unit_type *ptype = unit_type(punit);
  const int move_rate = unit_move_rate(punit);

  // Both checks come before the first write to the parameter, so a refused unit leaves it exactly
  // as the caller had it.
  if (ptype->move_type != LAND_MOVING && ptype->move_type != SEA_MOVING) {
    freelog(LOG_ERROR, "%s: %s %d for %s (unit %d): no path-finding preset",
            preset, refusal, static_cast<int>(ptype->move_type), ptype->name,
            punit->id);
    return false;
  }
  // Turns are counted by dividing moves by this rate, and pf_create_map gives no map for a rate of
  // 0 or less; refusing here lets the log name the unit.
  if (move_rate <= 0) {
    freelog(LOG_ERROR, "%s: %s (unit %d) has move rate %d: no search", preset,
            ptype->name, punit->id, move_rate);
    return false;
  }

  parameter->start_x = punit->x;
  parameter->start_y = punit->y;
  // These are the moves the unit has now, which may be fewer than move_rate; only the first turn
  // of the search is shortened by that.
  parameter->moves_left_initially = punit->moves_left;
  parameter->move_rate = move_rate;
  parameter->owner = unit_owner(punit);
  // The cost callbacks get the parameter and not the unit, so the type's flags travel in it;
  // land_move reads F_MARINES from here.
  parameter->unit_flags = ptype->flags;
  parameter->omniscience = !ai_handicap(parameter->owner, H_MAP);
  return true;
}

/* Land units respect zones of control unless their type ignores them. */
using mc_fn = int (*)(int, int, enum direction8, int, int,
                      struct pf_parameter *);
using tb_fn = enum tile_behavior (*)(int, int, enum known_type,
                                     struct pf_parameter *);
using zoc_fn = bool (*)(const struct player *, int, int);

zoc_fn land_zoc(const struct unit *punit)
{
  // A null callback switches the zone of control check off for the whole search.
  return unit_flag(punit, F_IGZOC) ? nullptr : is_my_zoc;
}

/* The attack and overlap presets: capped turns and no extra cost. */
void fill_capped(struct pf_parameter *parameter, mc_fn get_MC, tb_fn get_TB,
                 zoc_fn get_zoc)
{
  // is_pos_dangerous is not touched here, so each caller has to set it itself afterwards.
  parameter->turn_mode = TM_CAPPED;
  parameter->get_MC = get_MC;
  parameter->get_TB = get_TB;
  parameter->get_EC = nullptr;
  parameter->get_zoc = get_zoc;
}

/* Triremes at risk of loss never end a turn out of sight of land. */
void fill_trireme_danger(struct pf_parameter *parameter,
                         const struct unit *punit, bool worst_time)
{
  // Both branches write is_pos_dangerous, because any non-null value turns danger mode on and a
  // reused parameter could still carry one from an earlier unit.
  if (unit_flag(punit, F_TRIREME)
      && base_trireme_loss_pct(parameter->owner) >= 1) {
    if (worst_time) {
      // Danger mode has to know where a turn ends, which TM_CAPPED does not track. This replaces
      // whatever turn mode the caller had chosen.
      parameter->turn_mode = TM_WORST_TIME;
    }
    parameter->is_pos_dangerous = trireme_is_pos_dangerous;
  } else {
    parameter->is_pos_dangerous = nullptr;
  }
}

} // namespace

// Meant to run before a unit preset, not after it: it clears unit_flags and sets omniscience,
// which would undo what fill_unit_basics took from the unit. The start, move rate, owner, get_MC,
// get_zoc and is_pos_dangerous are not set here.
void pft_fill_default_parameter(struct pf_parameter *parameter)
{
  parameter->turn_mode = TM_CAPPED;
  parameter->get_TB = nullptr;
  parameter->get_EC = nullptr;
  parameter->unit_flags = 0;
  parameter->omniscience = true;
}

// Leaves get_TB and get_EC as they are, and turn_mode too unless the unit is a trireme at risk, so
// these must already hold valid values, for instance from pft_fill_default_parameter. A caller may
// then add its own get_TB, such as no_fights_or_unknown. On FALSE nothing has been changed.
bool pft_fill_unit_parameter(struct pf_parameter *parameter,
                             const struct unit *punit)
{
  if (!fill_unit_basics(parameter, punit, "pft_fill_unit_parameter",
                        "unknown move_type")) {
    return false;
  }

  if (is_ground_unit(punit)) {
    parameter->get_MC =
        unit_flag(punit, F_IGTER) ? igter_move_unit : normal_move_unit;
    parameter->get_zoc = land_zoc(punit);
  } else {
    parameter->get_MC =
        unit_flag(punit, F_NO_LAND_ATTACK) ? seamove_no_bombard : seamove;
    parameter->get_zoc = nullptr;
  }
  fill_trireme_danger(parameter, punit, true);
  return true;
}

bool pft_fill_unit_attack_param(struct pf_parameter *parameter,
                                const struct unit *punit)
{
  if (!fill_unit_basics(parameter, punit, "pft_fill_unit_attack_param",
                        "Unsupported move_type")) {
    return false;
  }

  const bool land = is_ground_unit(punit);

  fill_capped(parameter, land ? land_attack_move : sea_attack_move, nullptr,
              land ? land_zoc(punit) : nullptr);
  // An attack range takes no account of trireme losses, so open sea counts as reachable; the
  // explicit null also clears a leftover callback.
  parameter->is_pos_dangerous = nullptr;
  return true;
}

bool pft_fill_unit_overlap_param(struct pf_parameter *parameter,
                                 const struct unit *punit)
{
  if (!fill_unit_basics(parameter, punit, "pft_fill_unit_overlap_param",
                        "Unsupported move_type")) {
    return false;
  }

  const bool land = is_ground_unit(punit);

  // Zones of control are ignored for land units as well, so the overlap area can be wider than
  // what the unit could really walk.
  fill_capped(parameter, land ? land_overlap_move : sea_overlap_move,
              land ? dont_cross_ocean : nullptr, nullptr);
  /* Under TM_CAPPED such a map gives positions only: danger paths need
   * turns. */
  fill_trireme_danger(parameter, punit, false);
  return true;
}

// Joins src to the end of dest and returns the result, with the tile they share stored once. src
// is only read and stays with its owner, and must hold at least one position. With no dest the
// result is a separate copy that the caller must destroy, so always go on with the returned
// pointer.
struct pf_path *pft_concat(struct pf_path *dest, const struct pf_path *src)
{
  if (dest == nullptr) {
    struct pf_path *copy =
        static_cast<struct pf_path *>(qv_malloc(sizeof(*copy)));

    copy->length = src->length;
    copy->positions = static_cast<struct pf_position *>(qv_malloc(
        sizeof(*copy->positions) * static_cast<size_t>(src->length)));
    memcpy(copy->positions, src->positions,
           sizeof(*copy->positions) * static_cast<size_t>(src->length));
    return copy;
  }

  struct pf_position *last = &dest->positions[dest->length - 1];
  const struct pf_position *first = &src->positions[0];
  const int old_length = dest->length;

  qv_assert(last->x == first->x);
  qv_assert(last->y == first->y);
  // The second search must have started with the moves the first path ended with. Paths made
  // without turns pass, since both sides then hold -1.
  qv_assert(last->moves_left == first->moves_left);

  /* The shared position stays as dest has it, and now leads on. */
  last->dir_to_next_pos = first->dir_to_next_pos;
  // The shared tile is counted once: 4 positions joined with 3 make 6, and the 2 after the shared
  // one are copied to index 4 onward. A src of one position adds nothing. The link in last is
  // written before this point because qv_realloc may move the array and leave last dangling.
  dest->length = old_length + src->length - 1;
  dest->positions = static_cast<struct pf_position *>(
      qv_realloc(dest->positions, sizeof(*dest->positions)
                                      * static_cast<size_t>(dest->length)));
  memcpy(dest->positions + old_length, src->positions + 1,
         sizeof(*dest->positions) * static_cast<size_t>(src->length - 1));
  return dest;
}

int seamove(int x, int y, enum direction8 dir, int x1, int y1,
            struct pf_parameter *param)
{
  // MOVE_COST_SEA marks a step as open to ships and is only compared with, never charged; the
  // price of such a step is SINGLE_MOVE.
  if (cached_cost(map_get_tile(x, y), dir) == MOVE_COST_SEA) {
    return SINGLE_MOVE;
  }

  const struct tile *ptile1 = map_get_tile(x1, y1);

  /* An attack from the sea. */
  if (holds_non_allied_units(ptile1, param)
      || is_non_allied_city(ptile1, param)) {
    return SINGLE_MOVE;
  }
  return PF_IMPOSSIBLE_MC;
}

int seamove_no_bombard(int x, int y, enum direction8 dir, int x1, int y1,
                       struct pf_parameter *param)
{
  if (cached_cost(map_get_tile(x, y), dir) != MOVE_COST_SEA) {
    return PF_IMPOSSIBLE_MC;
  }
  // The sea marker alone is not enough, as a step into a city can carry it too. Non-allied units
  // on the target are not checked, so a fight at sea remains possible.
  if (is_non_allied_city(map_get_tile(x1, y1), param)) {
    return PF_IMPOSSIBLE_MC;
  }
  return SINGLE_MOVE;
}

namespace {

/* The presets of a land unit's step differ in what boarding, a fight and
 * landing cost. */
enum class land_step {
  // Boarding needs room on a boat, and marines landing against opposition pay for the terrain.
  NORMAL,
  // Boarding needs room on a boat, and a fight costs one SINGLE_MOVE whatever the terrain.
  ATTACK,
  // Boarding needs no boat, and units or cities in the way are ignored.
  OVERLAP
};

int land_move(int x, int y, enum direction8 dir, int x1, int y1,
              const struct pf_parameter *param, land_step preset)
{
  const struct tile *ptile = map_get_tile(x, y);
  const struct tile *ptile1 = map_get_tile(x1, y1);

  // The target is tested first, so this covers both boarding from land and changing from one ocean
  // tile to another.
  if (is_ocean_tile(ptile1)) {
    return preset == land_step::OVERLAP ? SINGLE_MOVE
                                        : board_cost(x1, y1, param);
  }
  if (!is_ocean_tile(ptile)) {
    if (preset == land_step::ATTACK) {
      /* No moving on after a fight. */
      if (holds_non_allied_units(ptile, param)) {
        return PF_IMPOSSIBLE_MC;
      }
      if (holds_non_allied_units(ptile1, param)) {
        return SINGLE_MOVE; /* the attack */
      }
    }
    // Under NORMAL and OVERLAP, non-allied units on the target do not alter the cost; a caller
    // that wants to keep clear of them sets no_fights_or_unknown as get_TB.
    return cached_cost(ptile, dir);
  }
  /* Landing from a boat: onto non-allied units or into a non-allied city
   * only for marines, which attack it (or, moving normally, land there). */
  if (preset != land_step::OVERLAP
      && (holds_non_allied_units(ptile1, param)
          || is_non_allied_city(ptile1, param))) {
    if (!has_flag(param, F_MARINES)) {
      return PF_IMPOSSIBLE_MC;
    }
    // For marines landing on defended terrain of movement_cost 3, ATTACK charges one SINGLE_MOVE
    // and NORMAL three.
    return preset == land_step::ATTACK ? SINGLE_MOVE : terrain_move(ptile1);
  }
  return terrain_move(ptile1);
}

/* A sea unit moves at sea (with stop_after_fight not on from a tile of
 * non-allied units) and leaves an allied city towards the sea. */
int sea_move(int x, int y, int x1, int y1, const struct pf_parameter *param,
             bool stop_after_fight)
{
  const struct tile *ptile = map_get_tile(x, y);

  // From the sea the target is not looked at, so a ship may also step onto land. That tile is then
  // a dead end, as the code below lets a ship leave land only from an allied city and only to
  // ocean. The range thus reaches one tile inland.
  if (is_ocean_tile(ptile)) {
    return stop_after_fight && holds_non_allied_units(ptile, param)
               ? PF_IMPOSSIBLE_MC
               : SINGLE_MOVE;
  }
  if (is_allied_city(ptile, param) && is_ocean_tile(map_get_tile(x1, y1))) {
    return SINGLE_MOVE;
  }
  return PF_IMPOSSIBLE_MC;
}

} // namespace

int normal_move_unit(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param)
{
  return land_move(x, y, dir, x1, y1, param, land_step::NORMAL);
}

int igter_move_unit(int x, int y, enum direction8 dir, int x1, int y1,
                    struct pf_parameter *param)
{
  const int cost = normal_move_unit(x, y, dir, x1, y1, param);

  // Tested first, or the fixed cost below would turn a forbidden step into a cheap one.
  if (cost == PF_IMPOSSIBLE_MC) {
    return PF_IMPOSSIBLE_MC;
  }
  /* A free land step (railroad) stays free. */
  if (cost == 0 && !is_ocean_tile(map_get_tile(x, y))
      && !is_ocean_tile(map_get_tile(x1, y1))) {
    return 0;
  }
  // One fragment for any other step, boarding and landing included: a cost of 2 * SINGLE_MOVE
  // becomes 1.
  return 1;
}

int land_attack_move(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param)
{
  return land_move(x, y, dir, x1, y1, param, land_step::ATTACK);
}

int sea_attack_move(int x, int y, enum direction8 dir, int x1, int y1,
                    struct pf_parameter *param)
{
  (void)dir;
  return sea_move(x, y, x1, y1, param, true);
}

int land_overlap_move(int x, int y, enum direction8 dir, int x1, int y1,
                      struct pf_parameter *param)
{
  return land_move(x, y, dir, x1, y1, param, land_step::OVERLAP);
}

int sea_overlap_move(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param)
{
  (void)dir;
  return sea_move(x, y, x1, y1, param, false);
}

enum tile_behavior dont_cross_ocean(int x, int y, enum known_type known,
                                    struct pf_parameter *param)
{
  (void)known;
  (void)param;
  // Works together with land_overlap_move, which lets a land unit enter ocean without a boat: the
  // first ocean tile off the coast is reached, but the search does not spread on from it.
  return map_get_terrain(x, y) == T_OCEAN ? TB_DONT_LEAVE : TB_NORMAL;
}

enum tile_behavior no_fights_or_unknown(int x, int y, enum known_type known,
                                        struct pf_parameter *param)
{
  const struct tile *ptile = map_get_tile(x, y);

  // An allied city or a tile with only allied units stays TB_NORMAL and can be passed through.
  if (known == TILE_UNKNOWN || holds_non_allied_units(ptile, param)
      || is_non_allied_city(ptile, param)) {
    return TB_IGNORE;
  }
  return TB_NORMAL;
}

bool trireme_is_pos_dangerous(int x, int y, enum known_type known,
                              struct pf_parameter *param)
{
  (void)known;
  (void)param;
  // Land tiles, and so cities on land, are never dangerous, and neither is ocean that is_coastline
  // accepts; a trireme may end its turn on those.
  return map_get_terrain(x, y) == T_OCEAN && !is_coastline(x, y);
}
