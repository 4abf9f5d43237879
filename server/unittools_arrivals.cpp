/*
 * unittools: units that arrive or vanish in special ways: nuclear
 * detonations, airlifts between cities, paradrops and the partisans that
 * rise around a conquered city.
 */
#include "unittools.h"
#include "unittools_internal.h"

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "combat.h"
#include "events.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "maphand.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"

/* ---- nuclear detonations --------------------------------------------- */

namespace {

/* The name a victim of pplayer's nuke reads for the one who fired it. */
const char *nuker_name(const struct player *pplayer,
                       const struct player *victim)
{
  return pplayer == victim ? "yourself" : pplayer->name;
}

} // namespace

// Units go first, then the city, then the ground. The caller passes a normal position, and a tile
// with neither units nor a city still gets its chance of waste.
void do_nuke_tile(struct player *pplayer, int x, int y)
{
  // The loop runs over a copy of the ids because removing a unit changes the tile's own list. An
  // id that no longer yields a unit here is skipped.
  for (int id : tile_unit_ids(x, y)) {
    struct unit *punit = unit_still_at(id, x, y);

    if (!punit) {
      continue;
    }
    struct player *owner = unit_owner(punit);

    notify_player_ex(owner, x, y, E_UNIT_LOST,
                     "Game: Your %s was nuked by %s.", unit_name(punit->type),
                     nuker_name(pplayer, owner));
    // A player caught in their own blast gets only the first message, which names "yourself".
    if (owner != pplayer) {
      notify_player_ex(pplayer, x, y, E_UNIT_WIN, "Game: %s's %s was nuked.",
                       owner->name, unit_name(punit->type));
    }
    // Cargo needs no special care, since every unit on the tile has its own turn in this loop and
    // its own message. The messages come before this call because they read the unit's type.
    wipe_unit_spec_safe(punit, false);
  }

  if (struct city *pcity = map_get_city(x, y)) {
    struct player *owner = city_owner(pcity);

    notify_player_ex(owner, x, y, E_CITY_NUKED, "Game: %s was nuked by %s.",
                     pcity->name, nuker_name(pplayer, owner));
    if (owner != pplayer) {
      notify_player_ex(pplayer, x, y, E_CITY_NUKED, "Game: You nuked %s.",
                       pcity->name);
    }
    // The division rounds down, so a city of size 7 loses 3 and keeps 4, and a city of size 1 is
    // asked to give up 0.
    city_reduce_size(pcity, pcity->size / 2);
  }

  /* Ocean tiles make no draw. */
  if (!is_ocean_tile(x, y) && myrand(2) == 1) {
    // Only the setting 1 leaves pollution; every other value leaves fallout. The draw has already
    // been made at this point, so waste already lying here does not alter the sequence of random
    // numbers.
    const enum tile_special_type waste =
        game.rgame.nuke_contamination == 1 ? S_POLLUTION : S_FALLOUT;

    if (!map_has_special(x, y, waste)) {
      map_set_special(x, y, waste);
      send_tile_info(nullptr, x, y);
    }
  }
}

void do_nuclear_explosion(struct player *pplayer, int x, int y)
{
  // Each tile is handled on its own, the centre included, so losses are reported tile by tile
  // before the general announcement goes out to all connections.
  square_iterate(x, y, 1, x1, y1) {
    do_nuke_tile(pplayer, x1, y1);
  } square_iterate_end;

  notify_conn_ex(&game.game_connections, x, y, E_NUKE,
                 "Game: %s detonated a nuke!", pplayer->name);
}

/* ---- airlifts ---------------------------------------------------------- */

bool do_airline(struct unit *punit, struct city *city2)
{
  struct city *city1 = map_get_city(punit->x, punit->y);

  // The unit must stand in a city, and nothing has been changed yet when the lift is refused.
  if (!city1 || !unit_can_airlift_to(punit, city2)) {
    return false;
  }
  // The move may have consequences for units and cities, so the ids are kept and the cities are
  // looked up again before their information is sent.
  const int city1_id = city1->id, city2_id = city2->id;

  // One lift uses up the airlift of both cities, the one it leaves and the one it reaches.
  city1->airlift = false;
  city2->airlift = false;
  notify_player_ex(unit_owner(punit), city2->x, city2->y, E_NOEVENT,
                   "Game: %s transported succesfully.",
                   unit_name(punit->type));
  // The cost is all the moves the unit has left. Its survival is not checked, so punit must not be
  // used after this call, and a caller that gets TRUE should look the unit up by id.
  move_unit(punit, city2->x, city2->y, false, false, punit->moves_left);

  for (int id : {city1_id, city2_id}) {
    if (struct city *pcity = find_city_by_id(id)) {
      send_city_info(city_owner(pcity), pcity);
    }
  }
  return true;
}

/* ---- paradrops --------------------------------------------------------- */

namespace {

/* A city of a player pplayer may not attack (neutral, cease-fire,
 * peace) at the normal position, or none. */
struct city *non_attack_city_at(int x, int y, const struct player *pplayer)
{
  struct city *pcity = map_get_city(x, y);

  return pcity && pplayers_non_attack(pplayer, city_owner(pcity)) ? pcity
                                                                  : nullptr;
}

} // namespace

// The checks come in two stages. The first judges by what the player knows and refuses with FALSE,
// leaving the unit where it is. The second looks at the real tile, and there a bad choice costs
// the unit and returns TRUE. Turning a second-stage loss into a refusal would tell the player what
// lies on a tile they cannot see.
bool do_paradrop(struct unit *punit, int dest_x, int dest_y)
{
  struct player *pplayer = unit_owner(punit);
  const struct unit_type *ptype = unit_type(punit);

  // This rewrites the destination in place, and all the map lookups below rely on the normal
  // position.
  if (!normalize_map_pos(&dest_x, &dest_y)) {
    return false;
  }
  if (!unit_flag(punit, F_PARATROOPERS)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: This unit type can not be paradropped.");
    return false;
  }
  if (!can_unit_paradrop(punit)) {
    return false;
  }
  if (!map_is_known(dest_x, dest_y, pplayer)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: The destination location is not known.");
    return false;
  }
  // This reads the terrain on the player's own map, which may differ from the real one; the real
  // terrain is tested further down.
  if (map_get_player_tile(dest_x, dest_y, pplayer)->terrain == T_OCEAN
      && is_ground_unit(punit)) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: This unit cannot paradrop into ocean.");
    return false;
  }
  struct tile *pdest = map_get_tile(dest_x, dest_y);

  // The diplomatic refusal applies only while the player sees the tile. On a known but unseen tile
  // the drop goes ahead and the second stage decides.
  if (map_is_known_and_seen(dest_x, dest_y, pplayer)
      && (non_attack_city_at(dest_x, dest_y, pplayer)
          || is_non_attack_unit_tile(pdest, pplayer))) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: Cannot attack unless you declare war first.");
    return false;
  }
  const int distance = real_map_distance(punit->x, punit->y, dest_x, dest_y);

  // A target exactly at the range is allowed: with a range of 10, distance 10 passes and 11 is
  // refused.
  if (distance > ptype->paratroopers_range) {
    notify_player_ex(pplayer, punit->x, punit->y, E_NOEVENT,
                     "Game: The distance to the target (%i) is greater than "
                     "the unit's range (%i).",
                     distance, ptype->paratroopers_range);
    return false;
  }

  // A ground unit gets here only when the player's map did not show ocean at the target. The area
  // is revealed so that the owner sees why the unit was lost.
  if (is_ocean_tile(dest_x, dest_y) && is_ground_unit(punit)) {
    show_area(pplayer, dest_x, dest_y, ptype->vision_range);
    notify_player_ex(pplayer, dest_x, dest_y, E_UNIT_LOST,
                     "Game: Your %s paradropped into the ocean and was lost.",
                     ptype->name);
    server_remove_unit(punit);
    return true;
  }
  // Units of players at war are not refused earlier even when seen, so dropping onto them ends
  // here. A city of a player at war with no units in it matches neither test, and the drop goes on
  // to move_unit.
  if (non_attack_city_at(dest_x, dest_y, pplayer)
      || is_non_allied_unit_tile(pdest, pplayer)) {
    show_area(pplayer, dest_x, dest_y, ptype->vision_range);
    maybe_make_contact(dest_x, dest_y, pplayer);
    notify_player_ex(pplayer, dest_x, dest_y, E_UNIT_LOST_ATT,
                     "Game: Your %s was killed by enemy units at the "
                     "paradrop destination.",
                     ptype->name);
    server_remove_unit(punit);
    return true;
  }

  // The mark is set before the move because the unit may not survive its arrival.
  punit->paradropped = true;
  return move_unit(punit, dest_x, dest_y, false, false,
                   ptype->paratroopers_mr_sub);
}

/* ---- partisans --------------------------------------------------------- */

bool find_a_good_partisan_spot(struct city *pcity, int u_type, int *x, int *y)
{
  int bestvalue = 0;
  const int continent = map_get_continent(pcity->x, pcity->y);

  // The scan goes from the centre outwards and a later tile must be strictly better, so on equal
  // values the tile found first wins.
  city_map_iterate_outwards(cx, cy) {
    int x1, y1;

    // The conversion has to come first, since x1 and y1 are usable only when it succeeds. Occupied
    // tiles are ruled out, so partisans placed one after another spread over different tiles.
    if (!city_map_to_map(&x1, &y1, pcity, cx, cy) || is_ocean_tile(x1, y1)
        || map_get_city(x1, y1)
        || unit_list_size(&map_get_tile(x1, y1)->units) > 0) {
      continue;
    }
    int value =
        get_virtual_defense_power(U_LAST, u_type, x1, y1, false, false) * 10;

    if (map_get_continent(x1, y1) != continent) {
      value >>= 1;
    }
    // Up to a third is taken off at random. A value of 300 ends between 201 and 300; the same tile
    // on another continent is halved to 150 and ends between 101 and 150, so it cannot beat the
    // first.
    value -= static_cast<int>(myrand(static_cast<RANDOM_TYPE>(value / 3)));
    if (value > bestvalue) {
      *x = x1;
      *y = y1;
      bestvalue = value;
    }
  } city_map_iterate_outwards_end;
  // When no tile scored above zero, *x and *y keep what the caller had in them.
  return bestvalue > 0;
}

// The caller must have made sure that a unit type with the partisan role exists, as make_partisans
// does; it is not checked here.
void place_partisans(struct city *pcity, int count)
{
  const int u_type = get_role_unit(L_PARTISAN, 0);
  int x = -1, y = -1;

  // Each pass is one attempt, so a count of 3 gives at most three partisans. The loop ends early
  // when no free spot is left, and a failed creation still uses up an attempt.
  while (count-- > 0 && find_a_good_partisan_spot(pcity, u_type, &x, &y)) {
    struct unit *punit =
        create_unit(city_owner(pcity), x, y, u_type, false, 0, -1);

    if (punit && can_unit_do_activity(punit, ACTIVITY_FORTIFYING)) {
      // The partisan is fortified at once, without passing through the fortifying activity. The
      // change is made directly on the unit, so it has to be sent out afterwards.
      punit->activity = ACTIVITY_FORTIFIED;
      send_unit_info(nullptr, punit);
    }
  }
}

// This must run while the city still belongs to the loser: the original owner, the government, the
// advances and the ownership of the new units are all taken from the present owner.
void make_partisans(struct city *pcity)
{
  const int u_partisan = game.rtech.u_partisan;

  // The order matters, because tech_exists has to approve u_partisan before it is used as an index
  // into global_advances.
  if (num_role_units(L_PARTISAN) <= 0 || !tech_exists(u_partisan)
      || game.global_advances[u_partisan] == 0
      || pcity->original != pcity->owner
      || !government_has_flag(get_gov_pcity(pcity), G_INSPIRES_PARTISANS)) {
    return;
  }
  // The list ends at the first A_LAST, so one that starts with it demands nothing. Otherwise the
  // city's owner must know every advance before that mark.
  for (int tech : game.rtech.partisan_req) {
    if (tech == A_LAST) {
      break;
    }
    if (get_invention(city_owner(pcity), tech) != TECH_KNOWN) {
      return;
    }
  }

  // A city of size 8 draws 0 to 4 and so raises 1 to 5 partisans, and size 1 always raises one.
  // The cap of 8 first matters at size 16, where the result can be 9.
  const int partisans =
      static_cast<int>(myrand(static_cast<RANDOM_TYPE>(pcity->size / 2 + 1)))
      + 1;

  place_partisans(pcity, MIN(partisans, 8));
}
