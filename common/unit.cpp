/*
 * Creates and frees unit records and answers what a unit may do from the tile it stands on, such
 * as working the land, pillaging, founding or joining a city, or acting as a diplomat. The tests
 * combine the unit type's flags with the map, the game settings and the owner's techs and
 * diplomacy, and return a verdict; carrying out the action is left to the caller. Activity checks
 * meet in can_unit_do_activity_targeted, which also looks at what the units on the same tile are
 * doing. Most tests look up the unit's tile, so a unit needs real map coordinates before they are
 * called.
 */
#include "unit.h"

#include <cstdlib>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "movement.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "unittype.h"

/* ---------------------------------------------------------------------- */
/* Lists                                                                   */

struct unit *unit_list_find(const struct unit_list *punitlist, int unit_id)
{
  unit_list_iterate(punitlist, punit) {
    if (punit->id == unit_id) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

/* genlist_sort hands the comparison pointers to the element pointers. */
int compar_unit_ord_map(const void *a, const void *b)
{
  const struct unit *ua = *static_cast<const struct unit *const *>(a);
  const struct unit *ub = *static_cast<const struct unit *const *>(b);

  // The sign of the difference gives the order: 2 against 5 yields -3, so the first unit sorts
  // earlier. The order numbers must stay close enough for the difference to fit an int.
  return ua->ord_map - ub->ord_map;
}

int compar_unit_ord_city(const void *a, const void *b)
{
  const struct unit *ua = *static_cast<const struct unit *const *>(a);
  const struct unit *ub = *static_cast<const struct unit *const *>(b);

  return ua->ord_city - ub->ord_city;
}

void unit_list_sort_ord_map(struct unit_list *punitlist)
{
  if (unit_list_size(punitlist) > 1) {
    unit_list_sort(punitlist, compar_unit_ord_map);
  }
}

void unit_list_sort_ord_city(struct unit_list *punitlist)
{
  if (unit_list_size(punitlist) > 1) {
    unit_list_sort(punitlist, compar_unit_ord_city);
  }
}

/* ---------------------------------------------------------------------- */
/* Validation of outside values                                            */

bool is_valid_unit_activity(int activity)
{
  return activity >= ACTIVITY_IDLE && activity < ACTIVITY_LAST
         && activity != ACTIVITY_UNKNOWN;
}

bool is_valid_diplomat_action(int action)
{
  // Holds only while DIPLOMAT_BRIBE is the lowest action and DIPLOMAT_ANY_ACTION the highest; an
  // action added outside that span would be refused.
  return action >= DIPLOMAT_BRIBE && action <= DIPLOMAT_ANY_ACTION;
}

/* ---------------------------------------------------------------------- */
/* Records                                                                 */

struct unit *create_unit_virtual(struct player *pplayer, struct city *pcity,
                                 int type, bool make_veteran)
{
  // The record is only filled in here: its id stays 0 and it is put on no tile and in no list. The
  // caller owns it and releases it with destroy_unit_virtual.
  auto *punit = static_cast<struct unit *>(qv_calloc(1, sizeof(struct unit)));
  struct unit_type *ptype = get_unit_type(type);

  punit->type = type;
  punit->id = 0;
  punit->owner = pplayer->player_no;
  if (pcity) {
    qv_assert(is_normal_map_pos(pcity->x, pcity->y));
    punit->x = pcity->x;
    punit->y = pcity->y;
    punit->homecity = pcity->id;
  } else {
    // Without a city the unit gets the placeholder position -1, -1 and no home, and the caller
    // must place it before asking anything about its tile.
    punit->x = -1;
    punit->y = -1;
    punit->homecity = 0;
  }
  punit->goto_dest.x = -1;
  punit->goto_dest.y = -1;
  punit->veteran = make_veteran;
  punit->hp = ptype->hp;
  // The rate is worked out from this half-filled record, so type, owner, veteran status and hit
  // points are stored first.
  punit->moves_left = unit_move_rate(punit);
  punit->unhappiness = 0;
  punit->upkeep = 0;
  punit->upkeep_food = 0;
  punit->upkeep_gold = 0;
  // Barbarian units get 5 turns of fuel whatever their type says.
  punit->fuel = is_barbarian(pplayer) ? 5 : ptype->fuel;
  punit->bribe_cost = -1;
  punit->ai.control = false;
  punit->ai.ai_role = AIUNIT_NONE;
  punit->ai.ferryboat = 0;
  punit->ai.passenger = 0;
  punit->ai.bodyguard = 0;
  punit->ai.charge = 0;
  punit->focus_status = FOCUS_AVAIL;
  punit->ord_map = 0;
  punit->ord_city = 0;
  punit->foul = false;
  punit->debug = false;
  punit->moved = false;
  punit->paradropped = false;
  punit->done_moving = false;
  // -1 means not carried; is_hiding_unit tests for exactly this value.
  punit->transported_by = -1;
  punit->occupy = 0;
  punit->pgr = nullptr;
  // Must come after moves_left is set, because going idle reads it to decide on done_moving.
  set_unit_activity(punit, ACTIVITY_IDLE);
  return punit;
}

void free_unit_goto_route(struct unit *punit)
{
  // The position array is an allocation of its own and has to go before the route that points to
  // it. Clearing pgr makes a second call harmless.
  if (punit->pgr) {
    qv_free(punit->pgr->pos);
    qv_free(punit->pgr);
    punit->pgr = nullptr;
  }
}

void destroy_unit_virtual(struct unit *punit)
{
  // Frees the route and the record but takes the unit out of no list. That has to happen
  // beforehand, or the list keeps a dangling pointer.
  free_unit_goto_route(punit);
  qv_free(punit);
}

struct player *unit_owner(const struct unit *punit)
{
  return get_player(punit->owner);
}

/* ---------------------------------------------------------------------- */
/* Kinds                                                                   */

bool is_ground_unit(const struct unit *punit)
{
  return unit_type(punit)->move_type == LAND_MOVING;
}

bool is_sailing_unit(const struct unit *punit)
{
  return unit_type(punit)->move_type == SEA_MOVING;
}

bool is_air_unit(const struct unit *punit)
{
  return unit_type(punit)->move_type == AIR_MOVING;
}

bool is_heli_unit(const struct unit *punit)
{
  return unit_type(punit)->move_type == HELI_MOVING;
}

bool is_military_unit(const struct unit *punit)
{
  return !unit_flag(punit, F_NONMIL);
}

bool is_diplomat_unit(const struct unit *punit)
{
  return unit_flag(punit, F_DIPLOMAT);
}

bool is_field_unit(const struct unit *punit)
{
  return unit_flag(punit, F_FIELDUNIT);
}

bool is_hiding_unit(const struct unit *punit)
{
  if (unit_flag(punit, F_PARTIAL_INVIS)) {
    return true;
  }
  // A partly invisible carrier hides its cargo too. Only the direct carrier is looked at, not a
  // carrier of the carrier, and an id that finds no unit counts as no carrier.
  if (punit->transported_by != -1) {
    struct unit *transporter = find_unit_by_id(punit->transported_by);

    if (transporter && unit_flag(transporter, F_PARTIAL_INVIS)) {
      return true;
    }
  }
  return false;
}

bool unit_can_defend_here(const struct unit *punit)
{
  return !(is_ground_unit(punit)
           && map_get_terrain(punit->x, punit->y) == T_OCEAN);
}

bool kills_citizen_after_attack(const struct unit *punit)
{
  int move_type = unit_type(punit)->move_type;

  // Move types outside this span have no bit in killcitizen, and the check also keeps the shift
  // count below from going negative.
  if (move_type < LAND_MOVING || move_type > AIR_MOVING) {
    return false;
  }
  // Each move type owns one bit, counted from value 1 at bit 0. With killcitizen 5, binary 101,
  // the types with values 1 and 3 kill a citizen and the type with value 2 does not.
  return (game.killcitizen >> (move_type - 1)) & 1;
}

bool unit_being_aggressive(const struct unit *punit)
{
  if (unit_type(punit)->attack_strength == 0) {
    return false;
  }
  if (map_get_city(punit->x, punit->y)) {
    return false;
  }
  // The fortress exemption below is for ground units only; other armed units outside a city are
  // aggressive even on a fortress tile. A ground unit in a fortress escapes only if a friendly
  // city is near.
  if (!is_ground_unit(punit)) {
    return true;
  }
  if (map_has_special(punit->x, punit->y, S_FORTRESS)) {
    return !is_unit_near_a_friendly_city(punit);
  }
  return true;
}

bool is_ground_threat(const struct player *pplayer, const struct unit *punit)
{
  // Diplomats count as a threat by their flag alone, without having to be military ground units.
  // Nobody is a threat unless the two players are at war.
  return pplayers_at_war(pplayer, unit_owner(punit))
         && (unit_flag(punit, F_DIPLOMAT)
             || (is_ground_unit(punit) && is_military_unit(punit)));
}

bool is_square_threatened(const struct player *pplayer, int x, int y)
{
  // Covers the tile itself and everything up to two steps away, at most 5 by 5 tiles, and stops at
  // the first threat found.
  square_iterate(x, y, 2, x1, y1) {
    unit_list_iterate(map_get_tile(x1, y1)->units, punit) {
      if (is_ground_threat(pplayer, punit)) {
        return true;
      }
    } unit_list_iterate_end;
  } square_iterate_end;
  return false;
}

int base_trireme_loss_pct(const struct player *pplayer)
{
  if (player_owns_active_wonder(pplayer, B_LIGHTHOUSE)) {
    return 0;
  }
  // The strongest protection is tested first, so a player with both loss-reducing techs gets 12
  // rather than 25.
  if (player_knows_techs_with_flag(pplayer, TF_REDUCE_TRIREME_LOSS2)) {
    return 12;
  }
  if (player_knows_techs_with_flag(pplayer, TF_REDUCE_TRIREME_LOSS1)) {
    return 25;
  }
  return 50;
}

int trireme_loss_pct(const struct player *pplayer, int x, int y)
{
  // The risk exists only on open sea: land tiles and ocean tiles along a coast give 0 whatever the
  // player owns.
  if (map_get_terrain(x, y) != T_OCEAN || is_coastline(x, y)) {
    return 0;
  }
  return base_trireme_loss_pct(pplayer);
}

/* ---------------------------------------------------------------------- */
/* Allegiance of the units on a tile                                       */

struct unit *is_allied_unit_tile(const struct tile *ptile,
                                 const struct player *pplayer)
{
  // One unit of a non-allied owner fails the whole tile. An empty tile gives nullptr as well, so
  // that result does not prove that strangers are present.
  struct unit *last = nullptr;

  unit_list_iterate(ptile->units, punit) {
    if (!pplayers_allied(unit_owner(punit), pplayer)) {
      return nullptr;
    }
    last = punit;
  } unit_list_iterate_end;
  return last;
}

struct unit *is_enemy_unit_tile(const struct tile *ptile,
                                const struct player *pplayer)
{
  unit_list_iterate(ptile->units, punit) {
    if (pplayers_at_war(unit_owner(punit), pplayer)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

struct unit *is_non_allied_unit_tile(const struct tile *ptile,
                                     const struct player *pplayer)
{
  // Wider than is_enemy_unit_tile: a unit whose owner is neither at war nor allied with pplayer is
  // found here but not there.
  unit_list_iterate(ptile->units, punit) {
    if (!pplayers_allied(unit_owner(punit), pplayer)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

struct unit *is_non_attack_unit_tile(const struct tile *ptile,
                                     const struct player *pplayer)
{
  unit_list_iterate(ptile->units, punit) {
    if (pplayers_non_attack(unit_owner(punit), pplayer)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* Activities                                                              */

void set_unit_activity(struct unit *punit, enum unit_activity new_activity)
{
  punit->activity = new_activity;
  // The work count restarts at zero even when the new activity equals the old one, so calling this
  // on a working unit throws its progress away.
  punit->activity_count = 0;
  punit->activity_target = S_NO_SPECIAL;
  punit->connecting = false;
  if (new_activity == ACTIVITY_IDLE && punit->moves_left > 0) {
    /* An idle unit with moves left has something to do again. */
    punit->done_moving = false;
  }
}

void set_unit_activity_targeted(struct unit *punit,
                                enum unit_activity new_activity,
                                enum tile_special_type new_target)
{
  // The target is stored afterwards because set_unit_activity resets it to S_NO_SPECIAL.
  set_unit_activity(punit, new_activity);
  punit->activity_target = new_target;
}

bool is_build_or_clean_activity(enum unit_activity activity)
{
  switch (activity) {
  case ACTIVITY_POLLUTION:
  case ACTIVITY_ROAD:
  case ACTIVITY_MINE:
  case ACTIVITY_IRRIGATE:
  case ACTIVITY_FORTRESS:
  case ACTIVITY_RAILROAD:
  case ACTIVITY_TRANSFORM:
  case ACTIVITY_AIRBASE:
  case ACTIVITY_FALLOUT:
    return true;
  default:
    return false;
  }
}

bool is_unit_activity_on_tile(enum unit_activity activity, int x, int y)
{
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity == activity) {
      return true;
    }
  } unit_list_iterate_end;
  return false;
}

enum tile_special_type get_unit_tile_pillage_set(int x, int y)
{
  // Collects the targets of all pillaging units as one bit set: one unit on S_ROAD (2) and another
  // on S_MINE (16) give 18. A pillager without a target adds nothing.
  enum tile_special_type tgt_ret = S_NO_SPECIAL;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity == ACTIVITY_PILLAGE) {
      tgt_ret |= punit->activity_target;
    }
  } unit_list_iterate_end;
  return tgt_ret;
}

/* Mining, irrigating and transforming with result r: may the terrain of the
 * unit's tile change into r (or be worked in place)? */
static bool terrain_change_allowed(int x, int y, enum tile_terrain_type r)
{
  enum tile_terrain_type t = map_get_terrain(x, y);

  // T_LAST as a result means this terrain cannot be worked in that way at all.
  if (r == T_LAST) {
    return false;
  }
  // An unchanged terrain means the improvement is built in place, so the neighbour requirements
  // for turning land into sea or back do not apply.
  if (r == t) {
    return true;
  }
  if (t == T_OCEAN && r != T_OCEAN) {
    return can_reclaim_ocean(x, y);
  }
  // Digging land into ocean is also refused under a city, which would otherwise end up standing on
  // an ocean tile.
  if (t != T_OCEAN && r == T_OCEAN) {
    return can_channel_land(x, y) && !map_get_city(x, y);
  }
  return true;
}

/* Could a road be built here now, leaving aside whether one exists? */
static bool road_possible(const struct unit *punit, const struct tile *ptile)
{
  const struct player *pplayer = unit_owner(punit);
  // A river can be a terrain of its own or a special on another terrain; both need the bridge
  // tech.
  bool on_river =
      (ptile->terrain == T_RIVER || tile_has_special(ptile, S_RIVER));

  // A road_time of 0 marks terrain that takes no road, so it is a rule here and not a job done
  // instantly.
  return terrain_control.may_road && unit_flag(punit, F_SETTLERS)
         && get_tile_type(ptile->terrain)->road_time != 0
         && (!on_river || player_knows_techs_with_flag(pplayer, TF_BRIDGE));
}

static bool can_unit_pillage(const struct unit *punit,
                             const struct tile *ptile,
                             enum tile_special_type target)
{
  enum tile_special_type pspresent = get_tile_infrastructure_set(ptile);

  if (pspresent == S_NO_SPECIAL || !is_ground_unit(punit)) {
    return false;
  }

  // This set includes the unit's own target if it is already pillaging. That is why
  // can_unit_continue_current_activity makes the unit idle before it asks.
  enum tile_special_type psworking =
      get_unit_tile_pillage_set(punit->x, punit->y);

  if (ptile->city && (target & (S_ROAD | S_RAILROAD)) != S_NO_SPECIAL) {
    return false;
  }
  // Without a target the question is only whether anything is left to take. With road and mine
  // present (18) and another unit on the road (2), the mine (16) remains and the answer is yes.
  if (target == S_NO_SPECIAL) {
    if (ptile->city) {
      /* Roads and railroads of a city cannot be pillaged. */
      pspresent &= ~(S_ROAD | S_RAILROAD);
    }
    return (pspresent & ~psworking) != S_NO_SPECIAL;
  }
  // When the rules do not let players choose, the target must equal the preferred one. The
  // preference is taken from everything present, including what others are already pillaging.
  if (!game.rgame.pillage_select
      && target != get_preferred_pillage(pspresent)) {
    return false;
  }
  // A target of several bits passes as soon as one of them is present and not yet being pillaged.
  return (pspresent & ~psworking & target) != S_NO_SPECIAL;
}

bool can_unit_do_activity_targeted(const struct unit *punit,
                                   enum unit_activity activity,
                                   enum tile_special_type target)
{
  const struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;
  const struct tile *ptile = map_get_tile(x, y);
  const struct tile_type *type = get_tile_type(ptile->terrain);
  const bool settler = unit_flag(punit, F_SETTLERS);

  switch (activity) {
  case ACTIVITY_IDLE:
  case ACTIVITY_SENTRY:
  case ACTIVITY_GOTO:
  case ACTIVITY_PATROL:
    return true;

  case ACTIVITY_FORTIFIED:
    /* Units reach it only through fortifying. */
    return false;

  case ACTIVITY_POLLUTION:
    return settler && tile_has_special(ptile, S_POLLUTION);

  case ACTIVITY_FALLOUT:
    return settler && tile_has_special(ptile, S_FALLOUT);

  case ACTIVITY_ROAD:
    return !tile_has_special(ptile, S_ROAD) && road_possible(punit, ptile);

  case ACTIVITY_RAILROAD:
    // Rail normally needs a finished road. A connecting unit is also accepted where a road could
    // be built first, and only then do road_time and the bridge tech matter.
    return terrain_control.may_road && settler
           && !tile_has_special(ptile, S_RAILROAD)
           && player_knows_techs_with_flag(pplayer, TF_RAILROAD)
           && (tile_has_special(ptile, S_ROAD)
               || (punit->connecting && road_possible(punit, ptile)));

  case ACTIVITY_MINE:
    // If mining keeps the terrain, it builds a mine and is refused once one exists; if it changes
    // the terrain, an existing mine is no obstacle. Mining and irrigating exclude each other on a
    // tile, and the unit's own current activity counts in that test.
    return terrain_control.may_mine && settler
           && terrain_change_allowed(x, y, type->mining_result)
           && (type->mining_result != ptile->terrain
               || !tile_has_special(ptile, S_MINE))
           && !is_unit_activity_on_tile(ACTIVITY_IRRIGATE, x, y);

  case ACTIVITY_IRRIGATE:
    // The first pass adds irrigation and a second one farmland, which needs its tech; a tile with
    // both is refused. Adjacent water is required only when the terrain stays the same, not when
    // irrigating converts it.
    return terrain_control.may_irrigate && settler
           && (!tile_has_special(ptile, S_IRRIGATION)
               || (!tile_has_special(ptile, S_FARMLAND)
                   && player_knows_techs_with_flag(pplayer, TF_FARMLAND)))
           && terrain_change_allowed(x, y, type->irrigation_result)
           && (type->irrigation_result != ptile->terrain
               || is_water_adjacent_to_tile(x, y))
           && !is_unit_activity_on_tile(ACTIVITY_MINE, x, y);

  case ACTIVITY_TRANSFORM:
    // A result equal to the present terrain is refused here, since transforming has no in-place
    // improvement to build as mining and irrigating do. The unit needs F_TRANSFORM, not
    // F_SETTLERS.
    return terrain_control.may_transform && type->transform_result != T_LAST
           && type->transform_result != ptile->terrain
           && terrain_change_allowed(x, y, type->transform_result)
           && unit_flag(punit, F_TRANSFORM);

  case ACTIVITY_FORTRESS:
    return settler && !ptile->city
           && player_knows_techs_with_flag(pplayer, TF_FORTRESS)
           && !tile_has_special(ptile, S_FORTRESS)
           && ptile->terrain != T_OCEAN;

  case ACTIVITY_AIRBASE:
    return unit_flag(punit, F_AIRBASE)
           && player_knows_techs_with_flag(pplayer, TF_AIRBASE)
           && !tile_has_special(ptile, S_AIRBASE) && ptile->terrain != T_OCEAN;

  case ACTIVITY_FORTIFYING:
    // A unit that is already fortified is refused, so the check for continuing has to clear its
    // activity first.
    return is_ground_unit(punit) && punit->activity != ACTIVITY_FORTIFIED
           && !settler && ptile->terrain != T_OCEAN;

  case ACTIVITY_EXPLORE:
    return is_ground_unit(punit) || is_sailing_unit(punit);

  case ACTIVITY_PILLAGE:
    // Pillaging is the only activity for which target makes a difference; the other cases ignore
    // it.
    return can_unit_pillage(punit, ptile, target);

  case ACTIVITY_UNKNOWN:
  case ACTIVITY_LAST:
    break;
  }
  // The switch has no default, so a value matching no case also lands here and is logged and
  // refused.
  freelog(LOG_ERROR, "Unknown activity %d in can_unit_do_activity_targeted()",
          static_cast<int>(activity));
  return false;
}

bool can_unit_do_activity(const struct unit *punit,
                          enum unit_activity activity)
{
  // For pillaging, S_NO_SPECIAL asks whether there is anything at all to pillage.
  return can_unit_do_activity_targeted(punit, activity, S_NO_SPECIAL);
}

bool can_unit_continue_current_activity(struct unit *punit)
{
  // The connect test looks at the unit's flag and the owner's techs but not at the tile, so a tile
  // that already has the improvement does not end the job.
  if (punit->connecting) {
    return can_unit_do_connect(punit, punit->activity);
  }

  enum unit_activity current = punit->activity;
  enum tile_special_type target = punit->activity_target;
  // ACTIVITY_FORTIFIED is refused as a new order, so a fortified unit is judged by the rules for
  // fortifying instead.
  enum unit_activity current2 =
      (current == ACTIVITY_FORTIFIED) ? ACTIVITY_FORTIFYING : current;

  // The unit is made idle for the length of the test. Otherwise it would count among the units on
  // its tile and block itself, for instance by its own pillage target.
  punit->activity = ACTIVITY_IDLE;
  punit->activity_target = S_NO_SPECIAL;
  bool result = can_unit_do_activity_targeted(punit, current2, target);
  // The fields are put back directly because set_unit_activity would reset activity_count and lose
  // the work done so far.
  punit->activity = current;
  punit->activity_target = target;
  return result;
}

bool can_unit_do_connect(const struct unit *punit, enum unit_activity activity)
{
  const struct player *pplayer = unit_owner(punit);

  if (!unit_flag(punit, F_SETTLERS)) {
    return false;
  }
  switch (activity) {
  case ACTIVITY_IDLE:
  case ACTIVITY_ROAD:
  case ACTIVITY_IRRIGATE:
    return true;
  case ACTIVITY_RAILROAD:
    return player_knows_techs_with_flag(pplayer, TF_RAILROAD);
  case ACTIVITY_FORTRESS:
    return player_knows_techs_with_flag(pplayer, TF_FORTRESS);
  default:
    return false;
  }
}

bool can_unit_do_auto(const struct unit *punit)
{
  if (unit_flag(punit, F_SETTLERS)) {
    return true;
  }
  // Fighting units can be put on auto only inside a city and only if they can attack; settlers
  // pass above wherever they are.
  return is_military_unit(punit) && unit_type(punit)->attack_strength > 0
         && map_get_city(punit->x, punit->y);
}

/* ---------------------------------------------------------------------- */
/* Cities                                                                  */

enum add_build_city_result
test_unit_add_or_build_city(const struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  // The tile decides the question: without a city the unit may found one, with a city it may only
  // join it. The tests return at the first obstacle, so their order decides which reason the
  // caller gets to see.
  if (!pcity) {
    if (!unit_flag(punit, F_CITIES)) {
      return AB_NOT_BUILD_UNIT;
    }
    if (punit->moves_left <= 0) {
      return AB_NO_MOVES_BUILD;
    }
    return city_can_be_built_here(punit->x, punit->y, punit)
               ? AB_BUILD_OK
               : AB_NOT_BUILD_LOC;
  }

  if (!unit_flag(punit, F_ADD_TO_CITY)) {
    return AB_NOT_ADDABLE_UNIT;
  }
  if (punit->moves_left <= 0) {
    return AB_NO_MOVES_ADD;
  }

  int pop_cost = unit_pop_value(punit->type);

  if (pop_cost <= 0) {
    /* A ruleset that lets a unit join cities at no population cost is
     * refused here rather than trusted. */
    freelog(LOG_ERROR, "%s joins cities but costs %d citizens.",
            unit_name(punit->type), pop_cost);
    return AB_NOT_ADDABLE_UNIT;
  }

  // The limits below apply to the size after joining and are inclusive. With aqueduct_size 8 and
  // no aqueduct, a unit worth 2 may join a city of 6, making 8, but not one of 7, making 9.
  int new_size = pcity->size + pop_cost;

  if (new_size > game.add_to_size_limit) {
    return AB_TOO_BIG;
  }
  if (pcity->owner != punit->owner) {
    return AB_NOT_OWNER;
  }
  // Where the rules have no aqueduct, its size limit is not applied either; the sewer test works
  // the same way.
  if (improvement_exists(B_AQUEDUCT) && !city_got_building(pcity, B_AQUEDUCT)
      && new_size > game.aqueduct_size) {
    return AB_NO_AQUEDUCT;
  }
  if (improvement_exists(B_SEWER) && !city_got_building(pcity, B_SEWER)
      && new_size > game.sewer_size) {
    return AB_NO_SEWER;
  }
  return AB_ADD_OK;
}

bool can_unit_build_city(const struct unit *punit)
{
  return test_unit_add_or_build_city(punit) == AB_BUILD_OK;
}

bool can_unit_add_to_city(const struct unit *punit)
{
  return test_unit_add_or_build_city(punit) == AB_ADD_OK;
}

bool can_unit_add_or_build_city(const struct unit *punit)
{
  enum add_build_city_result r = test_unit_add_or_build_city(punit);

  return r == AB_BUILD_OK || r == AB_ADD_OK;
}

bool can_unit_change_homecity(const struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  // The city may already be the unit's home; that does not make the answer false.
  return pcity && pcity->owner == punit->owner;
}

bool unit_can_help_build_wonder(const struct unit *punit,
                                const struct city *pcity)
{
  // The unit may stand in the city or next to it. currently_building is treated as an improvement
  // only after is_building_unit is ruled out, so those tests must keep their order. A stock equal
  // to the cost needs no more help: at a cost of 300, a stock of 299 passes and 300 does not.
  return real_map_distance(punit->x, punit->y, pcity->x, pcity->y) <= 1
         && unit_flag(punit, F_HELP_WONDER) && punit->owner == pcity->owner
         && !pcity->is_building_unit && is_wonder(pcity->currently_building)
         && pcity->shield_stock < improvement_value(pcity->currently_building);
}

bool unit_can_help_build_wonder_here(const struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  return pcity && unit_can_help_build_wonder(punit, pcity);
}

bool unit_can_est_traderoute_here(const struct unit *punit)
{
  if (!unit_flag(punit, F_TRADE_ROUTE)) {
    return false;
  }

  struct city *pcity = map_get_city(punit->x, punit->y);
  struct city *phomecity = find_city_by_id(punit->homecity);

  // Both the city on the tile and the home city must exist before can_cities_trade is asked about
  // the pair.
  return pcity && phomecity && can_cities_trade(phomecity, pcity);
}

bool unit_can_airlift_to(const struct unit *punit, const struct city *pcity)
{
  if (punit->moves_left <= 0) {
    return false;
  }

  struct city *acity = map_get_city(punit->x, punit->y);

  // Both ends need their airlift field set, and the destination must differ from the city the unit
  // is in.
  return acity && acity != pcity && acity->owner == pcity->owner
         && acity->airlift && pcity->airlift && is_ground_unit(punit);
}

bool can_unit_paradrop(const struct unit *punit)
{
  // The unit must start from an airbase or a city, and it is refused for as long as its
  // paradropped mark is set.
  return unit_flag(punit, F_PARATROOPERS) && !punit->paradropped
         && punit->moves_left >= unit_type(punit)->paratroopers_mr_req
         && (map_has_special(punit->x, punit->y, S_AIRBASE)
             || map_get_city(punit->x, punit->y));
}

/* ---------------------------------------------------------------------- */
/* Diplomats                                                               */

bool is_diplomat_action_available(const struct unit *pdiplomat,
                                  enum diplomat_actions action, int destx,
                                  int desty)
{
  // Comes first because the lookups below need a destination that is on the map.
  if (!is_normal_map_pos(destx, desty)) {
    return false;
  }
  // From an ocean tile, as when aboard a ship, moving is the only action left.
  if (action != DIPLOMAT_MOVE
      && map_get_terrain(pdiplomat->x, pdiplomat->y) == T_OCEAN) {
    return false;
  }

  struct player *pplayer = unit_owner(pdiplomat);
  struct city *pcity = map_get_city(destx, desty);

  if (pcity) {
    struct player *cplayer = city_owner(pcity);

    // The player's own cities are never a target, not even for DIPLOMAT_MOVE, and the city must be
    // at most one step away.
    if (pcity->owner == pdiplomat->owner
        || real_map_distance(pdiplomat->x, pdiplomat->y, pcity->x, pcity->y)
               > 1) {
      return false;
    }
    switch (action) {
    case DIPLOMAT_SABOTAGE:
      return pplayers_at_war(pplayer, cplayer);
    case DIPLOMAT_MOVE:
      return pplayers_allied(pplayer, cplayer);
    case DIPLOMAT_EMBASSY:
      return !is_barbarian(cplayer) && !player_has_embassy(pplayer, cplayer);
    case SPY_POISON:
      // A city of size 1 cannot be poisoned, and the action takes a spy as well as a state of war.
      return pcity->size >= 2 && unit_flag(pdiplomat, F_SPY)
             && pplayers_at_war(pplayer, cplayer);
    case DIPLOMAT_INVESTIGATE:
      return true;
    case DIPLOMAT_STEAL:
      return !is_barbarian(cplayer);
    case DIPLOMAT_INCITE:
      return !pplayers_allied(cplayer, pplayer);
    // Holds because investigating is open against every city that gets this far, so at least one
    // action is available.
    case DIPLOMAT_ANY_ACTION:
      return true;
    case SPY_GET_SABOTAGE_LIST:
      return unit_flag(pdiplomat, F_SPY) && pplayers_at_war(pplayer, cplayer);
    // Bribing or sabotaging a unit ends up here, so units inside a city cannot be singled out.
    default:
      return false;
    }
  }

  const struct tile *ptile = map_get_tile(destx, desty);

  // Outside cities only a unit standing alone can be a target; a stack or an empty tile rules out
  // every action.
  if (unit_list_size(&ptile->units) != 1) {
    return false;
  }

  struct unit *ptarget = unit_list_get(&ptile->units, 0);

  if ((action == SPY_SABOTAGE_UNIT || action == DIPLOMAT_ANY_ACTION)
      && unit_flag(pdiplomat, F_SPY)
      && pplayers_at_war(pplayer, unit_owner(ptarget))) {
    return true;
  }
  // DIPLOMAT_ANY_ACTION gets a second chance here. A spy not at war with the target's owner fails
  // the sabotage test above but still passes if the two are not allied, because bribing is
  // possible.
  if ((action == DIPLOMAT_BRIBE || action == DIPLOMAT_ANY_ACTION)
      && !pplayers_allied(unit_owner(ptarget), pplayer)) {
    return true;
  }
  return false;
}

bool diplomat_can_do_action(const struct unit *pdiplomat,
                            enum diplomat_actions action, int destx, int desty)
{
  if (!is_diplomat_action_available(pdiplomat, action, destx, desty)) {
    return false;
  }
  // Needed on top of the first test, which checks the distance for cities but not for a unit on
  // open ground.
  if (!same_pos(pdiplomat->x, pdiplomat->y, destx, desty)
      && !is_tiles_adjacent(pdiplomat->x, pdiplomat->y, destx, desty)) {
    return false;
  }
  return pdiplomat->moves_left > 0;
}

/* ---------------------------------------------------------------------- */
/* Texts                                                                   */

const char *get_activity_text(enum unit_activity activity)
{
  switch (activity) {
  case ACTIVITY_IDLE:
    return "Idle";
  case ACTIVITY_POLLUTION:
    return "Pollution";
  case ACTIVITY_ROAD:
    return "Road";
  case ACTIVITY_MINE:
    return "Mine";
  case ACTIVITY_IRRIGATE:
    return "Irrigation";
  case ACTIVITY_FORTIFIED:
    return "Fortified";
  case ACTIVITY_FORTRESS:
    return "Fortress";
  case ACTIVITY_SENTRY:
    return "Sentry";
  case ACTIVITY_RAILROAD:
    return "Railroad";
  case ACTIVITY_PILLAGE:
    return "Pillage";
  case ACTIVITY_GOTO:
    return "Goto";
  case ACTIVITY_EXPLORE:
    return "Explore";
  case ACTIVITY_TRANSFORM:
    return "Transform";
  case ACTIVITY_AIRBASE:
    return "Airbase";
  case ACTIVITY_FORTIFYING:
    return "Fortifying";
  case ACTIVITY_FALLOUT:
    return "Fallout";
  case ACTIVITY_PATROL:
    return "Patrol";
  case ACTIVITY_UNKNOWN:
  case ACTIVITY_LAST:
    break;
  }
  return "Unknown";
}

const char *unit_activity_text(const struct unit *punit)
{
  // The buffer is shared by all calls and overwritten by the next one, so a caller that needs two
  // texts at once has to copy the first.
  static char text[64];
  const char *moves_str = "Moves";

  switch (punit->activity) {
  case ACTIVITY_IDLE: {
    // Splits the moves into whole ones and a rest in fractions. With SINGLE_MOVE 3, a moves_left
    // of 7 gives w 2 and r 1, shown as "2 1/3".
    const int m = punit->moves_left, w = m / SINGLE_MOVE, r = m % SINGLE_MOVE;
    const struct unit_type *ptype = unit_type(punit);

    if (is_air_unit(punit) && ptype->fuel > 0) {
      // The reach counts the full turns of fuel after this one plus the whole moves left now. With
      // SINGLE_MOVE 3, move_rate 30, fuel 2 and moves_left 10, it is 10 * 1 + 3 = 13, shown as
      // "(13)3 1/3".
      int reach = (ptype->move_rate / SINGLE_MOVE) * (punit->fuel - 1) + w;

      if (r == 0) {
        my_snprintf(text, sizeof(text), "%s: (%d)%d", moves_str, reach, w);
      } else if (w > 0) {
        my_snprintf(text, sizeof(text), "%s: (%d)%d %d/%d", moves_str, reach,
                    w, r, SINGLE_MOVE);
      } else {
        my_snprintf(text, sizeof(text), "%s: (%d)%d/%d", moves_str, reach, r,
                    SINGLE_MOVE);
      }
    } else if (r == 0) {
      my_snprintf(text, sizeof(text), "%s: %d", moves_str, w);
    } else if (w > 0) {
      my_snprintf(text, sizeof(text), "%s: %d %d/%d", moves_str, w, r,
                  SINGLE_MOVE);
    } else {
      my_snprintf(text, sizeof(text), "%s: %d/%d", moves_str, r, SINGLE_MOVE);
    }
    return text;
  }
  case ACTIVITY_PILLAGE:
    // With no target chosen, there is nothing to name and the plain activity word is returned
    // instead.
    if (punit->activity_target != S_NO_SPECIAL) {
      my_snprintf(text, sizeof(text), "%s: %s",
                  get_activity_text(punit->activity),
                  map_get_infrastructure_text(punit->activity_target));
      return text;
    }
    return get_activity_text(punit->activity);
  case ACTIVITY_UNKNOWN:
  case ACTIVITY_LAST:
    break;
  default:
    // The value is checked first because get_activity_text would answer "Unknown" for a bad one
    // without logging it.
    if (is_valid_unit_activity(punit->activity)) {
      return get_activity_text(punit->activity);
    }
    break;
  }
  /* An activity value that slipped past validation is shown, not fatal. */
  freelog(LOG_ERROR, "Unknown unit activity %d in unit_activity_text()",
          static_cast<int>(punit->activity));
  return "Unknown";
}
