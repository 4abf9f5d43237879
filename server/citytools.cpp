/*
 * citytools: founding, transfer, conquest and removal of cities, with the
 * units they support, their trade routes and the capital.
 */
#include "citytools.h"

#include <string>
#include <vector>

#include "aishared.h"
#include "barbarian.h"
#include "city.h"
#include "cityturn.h"
#include "game.h"
#include "gamelog.h"
#include "idex.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "sanitycheck.h"
#include "settlermap.h"
#include "spacerace.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Every city standing within city-map reach of the tile looks at it
 * again. */
void update_tile_status_around(int x, int y)
{
  // The city map is laid around the tile itself, not around a city. City maps are taken as
  // symmetric, so a city centre found at one of these offsets belongs to a city that has the tile
  // within its own map.
  city_map_iterate_outwards(cx, cy) {
    int x1, y1;

    if (!base_city_map_to_map(&x1, &y1, x, y, cx, cy)) {
      continue;
    }

    struct city *pcity = map_get_city(x1, y1);

    if (pcity) {
      update_city_tile_status_map(pcity, x, y);
    }
  } city_map_iterate_outwards_end;
}

bool is_coastal(int x, int y)
{
  return is_terrain_near_tile(x, y, T_OCEAN);
}

} // namespace

/* ---- trade routes --------------------------------------------------------- */

void remove_trade_route(struct city *pc1, struct city *pc2)
{
  // Both cities must exist, since each end of the route is stored as the other city's id. One pass
  // clears both sides because the two cities may hold the same route in different slots. A zero
  // marks a free slot, and calling this for cities without a shared route changes nothing.
  qv_assert(pc1 != nullptr && pc2 != nullptr);
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pc1->trade[i] == pc2->id) {
      pc1->trade[i] = 0;
    }
    if (pc2->trade[i] == pc1->id) {
      pc2->trade[i] = 0;
    }
  }
}

// Frees a slot in a city whose trade slots are full. The call that finds the smallest route also
// fills in slot, which is read only after a positive result. The partner loses its side too, so
// the route does not survive at one end.
void remove_smallest_trade_route(struct city *pcity)
{
  int slot;

  if (get_city_min_trade_route(pcity, &slot) <= 0) {
    return;
  }

  struct city *partner = find_city_by_id(pcity->trade[slot]);

  qv_assert(partner != nullptr);
  remove_trade_route(pcity, partner);
}

// Checks neither whether the two cities may trade nor whether they already do, so the caller has
// to test that first, as reestablish_city_trade_routes does. Making room can drop a route to a
// third city, which then loses its entry for this one.
void establish_trade_route(struct city *pc1, struct city *pc2)
{
  if (city_num_trade_routes(pc1) == NUM_TRADEROUTES) {
    remove_smallest_trade_route(pc1);
  }
  if (city_num_trade_routes(pc2) == NUM_TRADEROUTES) {
    remove_smallest_trade_route(pc2);
  }
  // The first free slot is searched separately for each city, as their free slots need not have
  // the same index. The break keeps the partner's id from filling all the remaining free slots.
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pc1->trade[i] == 0) {
      pc1->trade[i] = pc2->id;
      break;
    }
  }
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pc2->trade[i] == 0) {
      pc2->trade[i] = pc1->id;
      break;
    }
  }
}

// Cities holds NUM_TRADEROUTES ids, with 0 for an empty slot. It must be a copy and not
// pcity->trade itself, because establish_trade_route writes into that array while this loop is
// still reading the ids.
void reestablish_city_trade_routes(struct city *pcity, const int cities[])
{
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (cities[i] == 0) {
      continue;
    }

    struct city *partner = find_city_by_id(cities[i]);

    qv_assert(partner != nullptr);
    if (can_cities_trade(pcity, partner)
        && can_establish_trade_route(pcity, partner)) {
      establish_trade_route(pcity, partner);
    }
    // The partner is refreshed and sent to its owner even when the route was refused:
    // transfer_city has already removed the old route, so the partner's trade may have changed
    // either way. Refreshing pcity itself is left to the caller.
    city_refresh(partner);
    send_city_info(city_owner(partner), partner);
  }
}

/* ---- queries -------------------------------------------------------------- */

struct city *find_closest_owned_city(struct player *pplayer, int x, int y,
                                     bool sea_required, struct city *pexclcity)
{
  // Returns null when no city qualifies. The distance -1 stands for nothing found yet, so the
  // first suitable city is taken whatever its distance. Passing null for pexclcity excludes
  // nothing.
  struct city *best = nullptr;
  int best_dist = -1;

  city_list_iterate(&pplayer->cities, pcity) {
    if (pcity == pexclcity
        || (sea_required && !is_coastal(pcity->x, pcity->y))) {
      continue;
    }

    const int dist = real_map_distance(x, y, pcity->x, pcity->y);

    // The strict comparison leaves the earlier city in the player's list as the winner when two
    // are equally far away.
    if (best_dist == -1 || dist < best_dist) {
      best_dist = dist;
      best = pcity;
    }
  } city_list_iterate_end;
  return best;
}

/* ---- founding ------------------------------------------------------------- */

void create_city(struct player *pplayer, int x, int y, const char *name)
{
  freelog(LOG_DEBUG, "Creating city %s", name);
  gamelog(5, "%s (%i, %i) founded by the %s", name, x, y,
          get_nation_name_plural(pplayer->nation));

  if (terrain_control.may_road) {
    map_set_special(x, y, S_ROAD);
    if (player_knows_techs_with_flag(pplayer, TF_RAILROAD)) {
      map_set_special(x, y, S_RAILROAD);
    }
  }
  send_tile_info(nullptr, x, y);

  struct city *pcity = create_city_virtual(pplayer, x, y, name);

  pcity->ai.trade_want = 12;
  // The id has to be set before the city is registered, since the index finds cities by it. Later
  // steps depend on that lookup, for example when units or trade partners refer to a city by
  // number.
  pcity->id = get_next_id_number();
  idex_register_city(pcity);

  // The flag is raised along with the first palace, so a player who already has it set gets no
  // free palace with a further city. Replacing a lost palace is the job of build_free_palace.
  if (!pplayer->capital) {
    pplayer->capital = true;
    city_add_improvement(pcity, B_PALACE);
  }

  /* The city's own tile is known to its owner from the founding on,
   * however the founder came to stand there; the unfogging below then
   * sees it at once. */
  if (!map_is_known(x, y, pplayer)) {
    show_area(pplayer, x, y, 0);
  }
  // This view of the surroundings is given back by map_fog_pseudo_city_area when the city is
  // removed or changes hands. The two calls have to stay paired for the same player and position.
  map_unfog_pseudo_city_area(pplayer, x, y);
  map_set_city(x, y, pcity);
  city_list_insert_back(&pplayer->cities, pcity);
  add_city_to_minimap(x, y);

  // Every entry gets a starting state before workers are placed. The coordinate test comes first
  // so that city_can_work_tile is not asked about positions outside the valid city map. The centre
  // is then set to worked, and auto_arrange_workers deals with the rest.
  for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
    for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
      pcity->city_map[cx][cy] =
          is_valid_city_coords(cx, cy) && city_can_work_tile(pcity, cx, cy)
              ? C_TILE_EMPTY
              : C_TILE_UNAVAILABLE;
    }
  }
  map_update_borders_city_change(pcity);
  server_set_tile_city(pcity, CITY_MAP_RADIUS, CITY_MAP_RADIUS, C_TILE_WORKER);

  auto_arrange_workers(pcity);
  city_refresh(pcity);

  // Units standing in the fortress had the wider watchtower view, which ends when the fortress is
  // cleared below. The test therefore has to run before the clearing. For each unit the normal
  // view is added before the wider one is taken away, so that tiles covered by both stay in sight
  // throughout.
  if (player_knows_techs_with_flag(pplayer, TF_WATCHTOWER)
      && map_has_special(x, y, S_FORTRESS)) {
    unit_list_iterate(&map_get_tile(x, y)->units, punit) {
      unfog_area(unit_owner(punit), x, y, unit_type(punit)->vision_range);
      fog_area(unit_owner(punit), x, y, get_watchtower_vision(punit));
    } unit_list_iterate_end;
  }
  map_clear_special(x, y, S_FORTRESS);
  send_tile_info(nullptr, x, y);

  srv_ai_city_infrastructure_cache(pcity);
  reset_move_costs(x, y);

  pcity->synced = false;
  send_city_info(nullptr, pcity);
  sync_cities();

  notify_player_ex(pplayer, x, y, E_CITY_BUILD, "Game: You have founded %s",
                   pcity->name);
  maybe_make_contact(x, y, city_owner(pcity));

  // The ids are collected first and looked up again one by one, because handling one unit may
  // remove others from the tile. A unit that is gone by its turn is skipped.
  for (int id : unit_list_ids(&map_get_tile(x, y)->units)) {
    struct unit *punit = find_unit_by_id(id);

    if (!punit) {
      continue;
    }
    // Founding a city changes the tile under these units, so work that is no longer possible there
    // is stopped. Their home cities are refreshed as well, since a unit's standing inside a city
    // can alter what it costs its home.
    if (!can_unit_continue_current_activity(punit)) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    }

    struct city *home = find_city_by_id(punit->homecity);

    if (home) {
      city_refresh(home);
      send_city_info(city_owner(home), home);
    }
  }
  sanity_check_city(pcity);
}

/* ---- removal -------------------------------------------------------------- */

void remove_city(struct city *pcity)
{
  // Owner, position, palace and name are copied now because they are needed after the city has
  // been destroyed. The palace in particular must be noted before the loop below strips the
  // buildings.
  struct player *powner = city_owner(pcity);
  const int x = pcity->x;
  const int y = pcity->y;
  const bool had_palace = city_got_building(pcity, B_PALACE);
  const std::string city_name = pcity->name;

  gamelog(6, "%s lose %s (%i,%i)", get_nation_name_plural(powner->nation),
          pcity->name, x, y);

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      city_remove_improvement(pcity, id);
    }
  }

  /* Supported units standing in another city of the owner move their home
   * there; every supported unit then leaves. */
  for (int id : unit_list_ids(&pcity->units_supported)) {
    // Removing one unit may take others with it, such as cargo on a ship, so each id is looked up
    // again before use.
    struct unit *punit = find_unit_by_id(id);

    if (!punit) {
      continue;
    }

    struct city *new_home = map_get_city(punit->x, punit->y);

    // Units standing in the dying city itself do not count as having found a new home, and neither
    // do units in an ally's city. They are wiped without a replacement.
    if (new_home && new_home != pcity && city_owner(new_home) == powner) {
      freelog(LOG_VERBOSE, "Changed homecity of %s in %s",
              unit_name(punit->type), new_home->name);
      notify_player(powner, "Game: Changed homecity of %s in %s.",
                    unit_name(punit->type), new_home->name);
      // The change of home is made by creating a copy with the same type, veteran status, moves
      // left and hit points. The original is then wiped below like the other supported units, so
      // without this copy the unit would be lost.
      create_unit_full(powner, punit->x, punit->y, punit->type, punit->veteran,
                       new_home->id, punit->moves_left, punit->hp);
    }
    wipe_unit(punit);
  }

  /* Ships get out to the first neighbouring ocean tile they may enter:
   * rows from north to south, west to east within a row. */
  for (;;) {
    // Each pass deals with one ship and then searches the tile afresh, because moving or wiping a
    // ship changes the unit list. The loop ends once no ship is found, so a pass must get its ship
    // off the tile one way or the other.
    struct unit *pship = nullptr;

    unit_list_iterate(&map_get_tile(x, y)->units, punit) {
      if (is_sailing_unit(punit)) {
        pship = punit;
        break;
      }
    } unit_list_iterate_end;
    if (!pship) {
      break;
    }

    const int ship_id = pship->id;
    struct player *ship_owner = unit_owner(pship);
    bool moved = false;

    handle_unit_activity_request(pship, ACTIVITY_IDLE);
    for (int dy = -1; dy <= 1 && !moved; dy++) {
      for (int dx = -1; dx <= 1 && !moved; dx++) {
        int x1 = x + dx, y1 = y + dy;

        if ((dx == 0 && dy == 0) || !normalize_map_pos(&x1, &y1)) {
          continue;
        }
        // The tests go from cheap to binding: ocean, then whether the move is possible, then the
        // move itself. Only a move that really succeeded sets moved, which ends both loops. A
        // refused attempt goes on to the next neighbour, starting from the north-west.
        if (map_get_terrain(x1, y1) == T_OCEAN
            && could_unit_move_to_tile(pship, x1, y1) == 1
            && handle_unit_move_request(pship, x1, y1, false, true)) {
          moved = true;
          notify_player(ship_owner,
                        "Game: Moved %s out of disbanded city %s "
                        "to avoid being landlocked.",
                        unit_name(pship->type), city_name.c_str());
        }
      }
    }
    if (!moved) {
      notify_player(ship_owner,
                    "Game: When %s was disbanded your %s could not get out, "
                    "and it was therefore stranded.",
                    city_name.c_str(), unit_name(pship->type));
      if (find_unit_by_id(ship_id)) {
        wipe_unit(pship);
      }
    }
  }

  // Partners must drop their side while this city still exists and its id is at hand. Otherwise
  // they would keep the id of a removed city, and a later lookup of that partner would fail its
  // assertion.
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pcity->trade[i] != 0) {
      struct city *partner = find_city_by_id(pcity->trade[i]);

      qv_assert(partner != nullptr);
      remove_trade_route(pcity, partner);
    }
  }

  // The city is gone after this call. What follows works from the saved position, owner and name,
  // and clearing the pointer guards against using it by mistake.
  game_remove_city(pcity);
  pcity = nullptr;
  map_update_borders_city_destroyed(x, y);

  // Only players who see the tile at this moment have their picture of it checked. The others
  // learn nothing here about the city's end.
  players_iterate(other) {
    if (map_is_known_and_seen(x, y, other)) {
      reality_check_city(other, x, y);
    }
  } players_iterate_end;

  map_fog_pseudo_city_area(powner, x, y);
  reset_move_costs(x, y);

  /* The tiles the city worked become available to its neighbours. */
  city_map_checked_iterate(x, y, cx, cy, mx, my) {
    update_tile_status_around(mx, my);
  } city_map_checked_iterate_end;

  // This comes after the city has left its owner's list, so the random choice cannot fall on it.
  // With no other city left, build_free_palace does nothing.
  if (had_palace && game.savepalace) {
    build_free_palace(powner, city_name.c_str());
  }
  sync_cities();
}

/* ---- palace and razing ---------------------------------------------------- */

void build_free_palace(struct player *pplayer, const char *old_capital_name)
{
  const int ncities = city_list_size(&pplayer->cities);

  if (ncities == 0) {
    return;
  }
  // The caller must have removed the old palace first, or the player would end up with two.
  qv_assert(find_palace(pplayer) == nullptr);

  // myrand(ncities) gives an index from 0 to ncities - 1, so with 4 cities the draw is 0 to 3 and
  // each has the same chance. Size and position play no part.
  struct city *pnew =
      city_list_get(&pplayer->cities, static_cast<int>(myrand(ncities)));

  city_add_improvement(pnew, B_PALACE);
  send_player_cities(pplayer);
  notify_player(
      pplayer, "Game: You lost your capital %s. A new palace was built in %s.",
      old_capital_name, pnew->name);
  send_city_info(nullptr, pnew);
}

// In transfer_city this runs after the owner has been changed, so the barbarian test looks at the
// conqueror and not at the loser. It also runs before surviving buildings get their effects back,
// and what is razed here is not restored.
void raze_city(struct city *pcity)
{
  int razechance = game.razechance;

  // The palace goes without a draw. The other buildings are drawn for one at a time and wonders
  // are spared. With a razechance of 20, draws from 0 to 19 out of 0 to 99 destroy a building; for
  // land barbarians the limit rises to 50.
  city_remove_improvement(pcity, B_PALACE);
  if (is_land_barbarian(city_owner(pcity))) {
    razechance += 30;
  }
  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id) && !is_wonder(id)
        && static_cast<int>(myrand(100)) < razechance) {
      city_remove_improvement(pcity, id);
    }
  }
  // Both the record of earlier production and the collected shields are dropped, so the new owner
  // starts building from nothing.
  nullify_prechange_production(pcity);
  pcity->shield_stock = 0;
}

/* ---- transfer ------------------------------------------------------------- */

void transfer_unit(struct unit *punit, struct city *tocity, bool verbose)
{
  // The original unit is left in place: this reports the change and creates a copy that belongs to
  // tocity and its owner. The caller has to wipe the original afterwards, as transfer_city_units
  // does, or both would exist. When both owners are the same, the effect is just a new home city.
  struct player *from_player = unit_owner(punit);
  struct player *to_player = city_owner(tocity);

  if (from_player == to_player) {
    freelog(LOG_VERBOSE, "Changed homecity of %s's %s to %s",
            from_player->name, unit_name(punit->type), tocity->name);
    if (verbose) {
      notify_player(from_player, "Game: Changed homecity of %s to %s.",
                    unit_name(punit->type), tocity->name);
    }
  } else {
    struct city *in_city = map_get_city(punit->x, punit->y);

    if (in_city) {
      freelog(LOG_VERBOSE, "Transfered %s in %s from %s to %s",
              unit_name(punit->type), in_city->name, from_player->name,
              to_player->name);
      if (verbose) {
        notify_player(from_player, "Game: Transfered %s in %s from %s to %s.",
                      unit_name(punit->type), in_city->name, from_player->name,
                      to_player->name);
      }
    } else {
      freelog(LOG_VERBOSE, "Transfered %s from %s to %s",
              unit_name(punit->type), from_player->name, to_player->name);
      if (verbose) {
        notify_player(from_player, "Game: Transfered %s from %s to %s.",
                      unit_name(punit->type), from_player->name,
                      to_player->name);
      }
    }
  }

  struct unit *pnew = create_unit_full(to_player, punit->x, punit->y,
                                       punit->type, punit->veteran, tocity->id,
                                       punit->moves_left, punit->hp);

  if (pnew) {
    pnew->transported_by = punit->transported_by;
  }
}

// Works in two passes: first the units on the city's tile, then whatever remains in units, the
// city's former supported units. By now the city belongs to pplayer while those units still belong
// to pvictim. A negative kill_outside hands over units at any distance; otherwise units farther
// away than that are lost.
void transfer_city_units(struct player *pplayer, struct player *pvictim,
                         struct unit_list *units, struct city *pcity,
                         struct city *exclude_city, int kill_outside,
                         bool verbose)
{
  const int x = pcity->x;
  const int y = pcity->y;

  if (pplayer != pvictim) {
    for (int id : unit_list_ids(&map_get_tile(x, y)->units)) {
      struct unit *vunit = find_unit_by_id(id);

      if (!vunit) {
        continue;
      }
      // The victim's units in the city change sides along with it, wherever they were supported
      // from. Each is unlinked from units before being wiped, because the second pass reads that
      // list and would otherwise meet a unit that no longer exists.
      if (unit_owner(vunit) == pvictim) {
        transfer_unit(vunit, pcity, verbose);
        unit_list_unlink(units, vunit);
        wipe_unit(vunit);
      } else if (!pplayers_allied(pplayer, unit_owner(vunit))) {
        unit_list_unlink(units, vunit);
        bounce_unit(vunit, verbose);
      }
    }
  }

  for (int id : unit_list_ids(units)) {
    struct unit *vunit = find_unit_by_id(id);

    if (!vunit) {
      continue;
    }

    struct city *new_home = map_get_city(vunit->x, vunit->y);

    /* A unit standing in another city of its own owner is homed there; a
     * city of somebody else (an ally) does not take over the unit. */
    if (new_home && new_home != exclude_city
        && city_owner(new_home) == unit_owner(vunit)) {
      // Owner and new home match here, so the unit stays with the losing player and merely gets
      // another home city. The next branch is the one that hands units over to the new owner of
      // pcity.
      transfer_unit(vunit, new_home, verbose);
    } else if (kill_outside < 0
               || real_map_distance(vunit->x, vunit->y, x, y)
                      <= kill_outside) {
      transfer_unit(vunit, pcity, verbose);
    } else {
      freelog(LOG_VERBOSE, "Lost %s's %s at (%d,%d) when %s was lost.",
              unit_owner(vunit)->name, unit_name(vunit->type), vunit->x,
              vunit->y, pcity->name);
      if (verbose) {
        notify_player_ex(unit_owner(vunit), vunit->x, vunit->y, E_UNIT_LOST,
                         "Game: %s lost along with control of %s.",
                         unit_name(vunit->type), pcity->name);
      }
    }
    /* The unit is always wiped, so it leaves the list first. */
    unit_list_unlink(units, vunit);
    wipe_unit(vunit);
  }
}

// The order of steps matters: units and building effects are detached under the old owner,
// ownership changes in the middle, and units, trade, workers and buildings are then settled under
// the new owner. ptaker must not own the city already. kill_outside is passed on to
// transfer_city_units, and raze decides whether raze_city runs.
void transfer_city(struct player *ptaker, struct city *pcity, int kill_outside,
                   bool transfer_unit_verbose, bool resolve_stack, bool raze)
{
  struct player *pgiver = city_owner(pcity);
  const bool had_palace = city_got_building(pcity, B_PALACE);
  const int x = pcity->x;
  const int y = pcity->y;

  qv_assert(pgiver != ptaker);

  /* 2: the supported units wait outside the city's list. */
  struct unit_list old_city_units;

  unit_list_init(&old_city_units);
  unit_list_iterate(&pcity->units_supported, punit) {
    unit_list_insert(&old_city_units, punit);
    // The units keep their old owner but have no home while the city changes hands. The city's own
    // list is emptied only after the loop, so that it is not altered while being walked.
    punit->homecity = 0;
    send_unit_info(nullptr, punit);
  } unit_list_iterate_end;
  unit_list_unlink_all(&pcity->units_supported);

  /* 3: the buildings stay, without their effects for now: removed from
   * the owner's and the island's records, but still marked in the city's
   * own (razing sees them; their effects come back in step 13). */
  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      city_remove_improvement(pcity, id);
      pcity->improvements[id] = I_ACTIVE;
    }
  }

  /* 4 */
  give_citymap_from_player_to_player(pcity, pgiver, ptaker);
  // The new owner gains sight here, while the old owner's view is withdrawn only in step 17. Both
  // can therefore follow the changes in between.
  map_unfog_pseudo_city_area(ptaker, x, y);

  /* 5 */
  const std::string old_name = pcity->name;

  // The search has to come before the city joins the new owner's list, or it would find the city
  // itself and rename it for no reason. The old name is copied beforehand because the message
  // needs both names.
  if (game.allowed_city_names == 1
      && city_list_find_name(&ptaker->cities, pcity->name)) {
    sz_strlcpy(pcity->name, city_name_suggestion(ptaker, x, y));
    notify_player_ex(ptaker, x, y, E_NOEVENT,
                     "You already had a city called %s. The city was "
                     "renamed to %s.",
                     old_name.c_str(), pcity->name);
  }

  /* 6 */
  city_list_unlink(&pgiver->cities, pcity);
  // The owner is stored as a player number, and from here on city_owner gives the new player. The
  // borders are updated only after both city lists and this number agree.
  pcity->owner = ptaker->player_no;
  city_list_insert_back(&ptaker->cities, pcity);
  map_update_borders_city_change(pcity);

  /* 7 */
  transfer_city_units(ptaker, pgiver, &old_city_units, pcity, nullptr,
                      kill_outside, transfer_unit_verbose);
  unit_list_unlink_all(&old_city_units);
  reset_move_costs(x, y);

  /* 8 */
  if (resolve_stack && !pplayers_allied(pgiver, ptaker)) {
    resolve_unit_stacks(pgiver, ptaker, transfer_unit_verbose);
  }

  /* 9 */
  int old_trade_routes[NUM_TRADEROUTES];

  // remove_trade_route clears slots in pcity->trade, so the old partners are copied first. Routes
  // are then judged again under the new owner. If the copy holds 7 and then 9 and only 9 is still
  // allowed, city 9 ends up in the first slot.
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    old_trade_routes[i] = pcity->trade[i];
  }
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (old_trade_routes[i] != 0) {
      struct city *partner = find_city_by_id(old_trade_routes[i]);

      qv_assert(partner != nullptr);
      remove_trade_route(pcity, partner);
    }
  }
  reestablish_city_trade_routes(pcity, old_trade_routes);
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    struct city *partner = find_city_by_id(pcity->trade[i]);

    if (pcity->trade[i] != 0 && partner) {
      update_dumb_city(ptaker, partner);
      send_city_info(ptaker, partner);
    }
  }

  /* 10 */
  city_refresh(pcity);
  maybe_make_contact(x, y, ptaker);

  /* 11 */
  city_map_checked_iterate(x, y, cx, cy, mx, my) {
    // A change of owner and borders can change which tiles the city may use, so their status is
    // worked out again before workers are placed on them.
    update_city_tile_status_map(pcity, mx, my);
  } city_map_checked_iterate_end;
  auto_arrange_workers(pcity);
  srv_ai_city_infrastructure_cache(pcity);

  /* 12, 13 */
  if (raze) {
    raze_city(pcity);
  }
  // Only buildings still marked after razing are added again, and since the owner has already
  // changed, their effects now count for the new one.
  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      city_add_improvement(pcity, id);
    }
  }

  /* 14 */
  if ((pcity->is_building_unit
       && !can_build_unit_direct(pcity, pcity->currently_building))
      || (!pcity->is_building_unit
          && !can_build_improvement(pcity, pcity->currently_building))) {
    // The new owner may be unable to build what the old one had chosen. This is judged after
    // razing and restoring, because what can be built may depend on the buildings present.
    advisor_choose_build(ptaker, pcity);
  }

  /* 15 */
  send_city_info(nullptr, pcity);
  remove_obsolete_buildings_city(pcity, true);

  /* 16 */
  if (terrain_control.may_road
      && player_knows_techs_with_flag(ptaker, TF_RAILROAD)
      && !map_has_special(x, y, S_RAILROAD)) {
    notify_player(ptaker,
                  "Game: The people in %s are stunned by your technological "
                  "insight!\n      Workers spontaneously gather and upgrade "
                  "the city with railroads.",
                  pcity->name);
    map_set_special(x, y, S_RAILROAD);
    send_tile_info(nullptr, x, y);
  }

  /* 17 */
  map_fog_pseudo_city_area(pgiver, x, y);
  gamelog(6, "%s lose %s (%i,%i)", get_nation_name_plural(pgiver->nation),
          pcity->name, x, y);

  /* 18 */
  if (had_palace && game.savepalace) {
    build_free_palace(pgiver, pcity->name);
  }

  /* 19 */
  sanity_check_city(pcity);
  sync_cities();
}

/* ---- conquest ------------------------------------------------------------- */

void handle_unit_enter_city(struct unit *punit, struct city *pcity)
{
  struct player *pplayer = unit_owner(punit);
  struct player *cplayer = city_owner(pcity);

  // Outside war, entering a city has no consequences here, so allied and peaceful visits end at
  // once.
  if (!pplayers_at_war(pplayer, cplayer)) {
    return;
  }

  const bool has_palace = city_got_building(pcity, B_PALACE);

  if (has_palace
      && (cplayer->spaceship.state == SSHIP_STARTED
          || cplayer->spaceship.state == SSHIP_LAUNCHED)) {
    spaceship_lost(cplayer);
  }

  // A civil war needs a free place for another player, so at least one of the MAX_NUM_PLAYERS
  // places must not be taken by a non-barbarian. The decision is made now, while the loser still
  // holds the city and its palace, but carried out at the very end. With a civilwarsize of 10, a
  // player with exactly 10 cities still qualifies although one is about to go.
  int non_barbarians = 0;

  players_iterate(other) {
    if (!is_barbarian(other)) {
      non_barbarians++;
    }
  } players_iterate_end;

  /* The draw of civil_war_triggered comes last, only when everything
   * else holds. */
  const bool do_civil_war =
      has_palace && city_list_size(&cplayer->cities) >= game.civilwarsize
      && game.nplayers < game.nation_count && game.civilwarsize <= 999
      && non_barbarians <= MAX_NUM_PLAYERS - 1 && civil_war_triggered(cplayer);

  const int x = pcity->x;
  const int y = pcity->y;

  // Conquest costs a city one size point, so a city of size 1 would have nothing left and is
  // destroyed instead. The messages and log entry come first, as they need the city's name.
  if (pcity->size <= 1) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: You destroy %s completely.", pcity->name);
    notify_player_ex(cplayer, x, y, E_CITY_LOST,
                     "Game: %s has been destroyed by %s.", pcity->name,
                     pplayer->name);
    gamelog(6, "%s (%s) (%i,%i) destroyed by %s", pcity->name,
            get_nation_name(cplayer->nation), x, y,
            get_nation_name_plural(pplayer->nation));
    remove_city_from_minimap(x, y);
    remove_city(pcity);
  } else {
    // A loser with 1000 gold and a city of size 8 pays 1000 * 8 / 200 = 40 plus a draw from 0 to
    // 50, so 40 to 90 gold. The added 1 keeps the draw's range above zero for a nearly empty
    // treasury, and the wider type keeps the product from overflowing.
    const int coins = cplayer->economic.gold;
    const int loot =
        static_cast<int>(myrand(coins / 20 + 1))
        + static_cast<int>(static_cast<long long>(coins) * pcity->size / 200);

    pplayer->economic.gold += loot;
    cplayer->economic.gold -= loot;
    send_player_info(cplayer, cplayer);

    // original holds a player number, and when it is the conqueror's the event is reported as a
    // liberation. Only the wording and the log entry differ; the loot is the same.
    if (pcity->original == pplayer->player_no) {
      notify_player_ex(pplayer, x, y, E_NOEVENT,
                       "Game: You have liberated %s! Lootings accumulate to "
                       "%d gold.",
                       pcity->name, loot);
      notify_player_ex(cplayer, x, y, E_CITY_LOST,
                       "Game: %s liberated %s and looted %d gold from the "
                       "city.",
                       pplayer->name, pcity->name, loot);
      gamelog(10, "%s (%s) (%i,%i) liberated by %s", pcity->name,
              get_nation_name(cplayer->nation), x, y,
              get_nation_name_plural(pplayer->nation));
    } else {
      notify_player_ex(pplayer, x, y, E_NOEVENT,
                       "Game: You conquer %s, your lootings accumulate to %d "
                       "gold!",
                       pcity->name, loot);
      notify_player_ex(cplayer, x, y, E_CITY_LOST,
                       "Game: %s conquered %s and looted %d gold from the "
                       "city.",
                       pplayer->name, pcity->name, loot);
      gamelog(10, "%s (%s) (%i,%i) conquered by %s", pcity->name,
              get_nation_name(cplayer->nation), x, y,
              get_nation_name_plural(pplayer->nation));
    }

    // The technology is taken before the transfer, so transfer_city already counts it when it
    // looks for railroad knowledge. Partisans are also raised now, while the city still belongs to
    // the loser.
    get_a_tech(pplayer, cplayer);
    make_partisans(pcity);

    const int city_id = pcity->id;

    // With kill_outside at 0, the loser's units supported by this city survive on their old side
    // only if they stand in another city of their owner. Units elsewhere in the field are lost.
    transfer_city(pplayer, pcity, 0, true, true, true);
    // The city is looked up again by id rather than trusting the pointer across the transfer. Its
    // size was at least 2 in this branch, so losing one point does not empty it.
    pcity = find_city_by_id(city_id);
    if (pcity) {
      city_reduce_size(pcity, 1);
    }
    send_player_info(pplayer, pplayer);
  }

  // The split comes last, so the captured city is no longer among those that can be divided.
  if (do_civil_war) {
    civil_war(cplayer);
  }
}
