/* City and unit packet handlers: the client's copies of cities and units,
 * combat and nuclear explosions. */
#include "packhand.h"

#include <cstring>
#include <initializer_list>

#include "agents.h"
#include "audio.h"
#include "city.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "climisc.h"
#include "clitext.h"
#include "control.h"
#include "game.h"
#include "idex.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "movement.h"
#include "nation.h"
#include "options.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* Cities and units need the rules and the map they refer to. */
bool world_is_ready(void)
{
  // The handlers that store a city or unit index the rule tables and map tiles directly, so the
  // map, unit types, improvements and governments must all be present first. Removal and combat
  // packets look records up by id and do not ask this.
  return !map_is_empty() && game.num_unit_types > 0 && game.num_impr_types > 0
         && game.government_count > 0;
}

bool valid_city_owner(int owner)
{
  // The player number is checked first because the next step uses it to index game.players.
  if (!packhand_valid_player(owner)) {
    return false;
  }

  const int gov = game.players[owner].government;

  /* The city rules read the owner's government. */
  return gov >= 0 && gov < game.government_count;
}

/* The checks of a city record that the stateless check of the wire layer
 * cannot make.  A city keeps its tile, and a tile holds one city. */
const char *bad_city_position(int id, int owner, int x, int y)
{
  // The order matters: the position is read from the map only after the rules, owner and
  // coordinates have passed. The returned text names the first failed check for the log, and
  // nullptr means the record is acceptable.
  if (!world_is_ready()) {
    return "no rules or map yet";
  }
  if (!valid_city_owner(owner)) {
    return "owner";
  }
  if (!packhand_valid_map_pos(x, y)) {
    return "position";
  }

  // A known city with a different owner passes here, because city_for_packet handles that case. A
  // different position does not: if city 7 stands at (10, 4), a record for 7 at (11, 4) is
  // refused, and so is a record for city 9 at (10, 4).
  struct city *pcity = find_city_by_id(id);

  if (pcity && !same_pos(pcity->x, pcity->y, x, y)) {
    return "position (a city does not move)";
  }

  struct city *other = map_get_city(x, y);

  if (other && other->id != id) {
    return "position (another city stands there)";
  }
  return nullptr;
}

bool valid_build_target(int id, bool is_unit)
{
  // Unit types and improvements are numbered separately from 0, so the flag decides which limit
  // applies. With 50 unit types and 60 improvements, id 55 is a valid improvement but not a valid
  // unit type.
  return is_unit ? id >= 0 && id < game.num_unit_types
                 : id >= 0 && id < game.num_impr_types;
}

// Acts just on a difference between the stored and the received state, so a repeated packet does
// not add or remove anything twice. The flag is raised but not cleared here, so a caller that
// passes one must set it to false beforehand; nullptr means the caller does not care.
void update_improvement_from_packet(struct city *pcity, int improvement,
                                    bool is_built, bool *impr_changed)
{
  if (is_built) {
    if (pcity->improvements[improvement] == I_NONE) {
      city_add_improvement(pcity, improvement);
      if (impr_changed) {
        *impr_changed = true;
      }
    }
  } else {
    if (pcity->improvements[improvement] != I_NONE) {
      city_remove_improvement(pcity, improvement);
      if (impr_changed) {
        *impr_changed = true;
      }
    }
  }
}

/* Finds the city of the id, dropping a copy whose owner changed; or makes
 * a new one.  *is_new and *changed_owner tell which. */
struct city *city_for_packet(int id, int owner, int x, int y, const char *name,
                             bool *is_new, bool *changed_owner)
{
  struct city *pcity = find_city_by_id(id);

  *is_new = false;
  *changed_owner = false;
  // A city that changed hands is rebuilt under its new owner rather than relinked, so both *is_new
  // and *changed_owner end up true. The caller then fills it as a new city but reports it to the
  // agents as a changed one.
  if (pcity && pcity->owner != owner) {
    client_remove_city(pcity);
    pcity = nullptr;
    *changed_owner = true;
  }
  if (!pcity) {
    *is_new = true;
    pcity = create_city_virtual(&game.players[owner], x, y, name);
    pcity->id = id;
    // Registering makes the city findable by id at once. Its place in the owner's list and on the
    // map tile is set later by handle_city_packet_common, after the caller has filled in the
    // fields.
    idex_register_city(pcity);
  }
  return pcity;
}

// The last step of both city packets. It expects the fields of pcity to be filled already, since
// the dialogs, reports and map drawing started here read them; is_new decides whether the city
// must first be linked into the lists and the map.
void handle_city_packet_common(struct city *pcity, bool is_new, bool popup,
                               bool investigate)
{
  const bool ours =
      game.player_ptr && pcity->owner == game.player_ptr->player_no;

  (void)investigate;
  if (is_new) {
    // These lists must be initialised before the loop below inserts units into the first of them.
    unit_list_init(&pcity->units_supported);
    unit_list_init(&pcity->info_units_supported);
    unit_list_init(&pcity->info_units_present);
    city_list_insert(&city_owner(pcity)->cities, pcity);
    map_set_city(pcity->x, pcity->y, pcity);
    if (ours) {
      city_report_dialog_update();
    }
    // Units may arrive before their home city. handle_unit_packet_common then finds no city and
    // merely keeps the id in homecity, so the missing links are made here, across the units of all
    // players.
    for (int i = 0; i < game.nplayers; i++) {
      unit_list_iterate(game.players[i].units, punit) {
        if (punit->homecity == pcity->id) {
          unit_list_insert(&pcity->units_supported, punit);
        }
      } unit_list_iterate_end;
    }
  } else if (ours) {
    city_report_dialog_update_city(pcity);
  }

  // Grid lines and borders reach beyond the city's own tile, so a block of 5 by 5 tiles is redrawn
  // with the city in the middle: for a city at (10, 10) it runs from (8, 8) to (12, 12). Otherwise
  // its own tile is enough.
  if ((draw_map_grid || draw_borders) && can_client_change_view()) {
    update_map_canvas(pcity->x - 2, pcity->y - 2, 5, 5, false);
    queue_mapview_update(UPDATE_CITY_DESCRIPTIONS);
  } else {
    refresh_tile_mapcanvas(pcity->x, pcity->y, false);
  }

  // The mark is cleared once the workers have been handled, so the next packet for this city does
  // not repeat it.
  if (city_workers_display == pcity) {
    put_city_workers(pcity, -1);
    city_workers_display = nullptr;
  }

  // A player under AI control gets no dialog unless ai_popup_windows asks for it, even when the
  // caller requested a popup.
  if (popup && game.player_ptr
      && (!game.player_ptr->ai.control || ai_popup_windows)) {
    update_menus();
    if (!city_dialog_is_open(pcity)) {
      popup_city_dialog(pcity, false);
    }
  }

  // A new city is left out because any dialog it needs has just been requested above. Another
  // player's city is refreshed just when a popup was asked for, as for an investigation.
  if (!is_new && (ours || popup)) {
    refresh_city_dialog(pcity);
  }

  struct unit *focus = get_unit_in_focus();

  if (focus && same_pos(focus->x, focus->y, pcity->x, pcity->y)) {
    update_menus();
  }

  if (is_new) {
    freelog(LOG_DEBUG, "New %s city %s id %d (%d %d)",
            get_nation_name(city_owner(pcity)->nation), pcity->name, pcity->id,
            pcity->x, pcity->y);
  }
  // This comes after map_set_city, so that the costs are worked out with the city in place.
  // handle_remove_city does the same once the city has gone.
  reset_move_costs(pcity->x, pcity->y);
}

// Returns the name of the first bad field, or nullptr if all checks pass. Nothing is stored here,
// so a refused packet leaves the client's copy as it was.
const char *bad_city_info(const struct packet_city_info *packet)
{
  if (const char *bad =
          bad_city_position(packet->id, packet->owner, packet->x, packet->y)) {
    return bad;
  }
  if (packet->size < 0) {
    return "size";
  }
  if (!valid_build_target(packet->currently_building,
                          packet->is_building_unit)) {
    return "currently_building";
  }
  // Entries behind the first WEF_END are unused and not checked. A completely full worklist has no
  // end mark, so the loop limit stops it.
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int wid = packet->worklist.wlefs[i];

    if (wid == WEF_END) {
      break;
    }
    // Any entry that is neither the end mark nor WEF_UNIT is checked as an improvement.
    if (!valid_build_target(packet->worklist.wlids[i], wid == WEF_UNIT)) {
      return "worklist";
    }
  }
  return nullptr;
}

} // namespace

void handle_city_info(struct packet_city_info *packet)
{
  // The check must come before city_for_packet, which may already remove or create a city.
  if (const char *bad = bad_city_info(packet)) {
    packhand_log_bad("Received bad city info for city %d (%s); ignored",
                     packet->id, bad);
    return;
  }

  bool is_new, changed_owner;
  struct city *pcity =
      city_for_packet(packet->id, packet->owner, packet->x, packet->y,
                      packet->name, &is_new, &changed_owner);
  bool update_descriptions = is_new;

  // The old values are compared before the assignments below overwrite them. Each case depends on
  // the option that puts the value on the map, so a change in food stock does not redraw
  // descriptions unless both names and growth are shown.
  if (!is_new) {
    if (draw_city_names && strcmp(pcity->name, packet->name) != 0) {
      update_descriptions = true;
    } else if (draw_city_productions
               && (pcity->is_building_unit != packet->is_building_unit
                   || pcity->currently_building != packet->currently_building
                   || pcity->shield_surplus != packet->shield_surplus
                   || pcity->shield_stock != packet->shield_stock)) {
      update_descriptions = true;
    } else if (draw_city_names && draw_city_growth
               && (pcity->food_stock != packet->food_stock
                   || pcity->food_surplus != packet->food_surplus)) {
      update_descriptions = true;
    }
  }

  // For a known city these three assignments change nothing: bad_city_position refuses a moved
  // city and city_for_packet replaces one with another owner. That is why no list or tile link has
  // to be updated here.
  pcity->owner = packet->owner;
  pcity->x = packet->x;
  pcity->y = packet->y;
  utf8_strlcpy(pcity->name, packet->name);
  pcity->size = packet->size;
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    pcity->ppl_happy[i] = packet->ppl_happy[i];
    pcity->ppl_content[i] = packet->ppl_content[i];
    pcity->ppl_unhappy[i] = packet->ppl_unhappy[i];
    pcity->ppl_angry[i] = packet->ppl_angry[i];
  }
  pcity->ppl_elvis = packet->ppl_elvis;
  pcity->ppl_scientist = packet->ppl_scientist;
  pcity->ppl_taxman = packet->ppl_taxman;
  pcity->city_options = static_cast<unsigned int>(packet->city_options);
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    pcity->trade[i] = packet->trade[i];
    pcity->trade_value[i] = packet->trade_value[i];
  }
  pcity->food_prod = packet->food_prod;
  pcity->food_surplus = packet->food_surplus;
  pcity->shield_prod = packet->shield_prod;
  pcity->shield_surplus = packet->shield_surplus;
  pcity->trade_prod = packet->trade_prod;
  pcity->tile_trade = packet->tile_trade;
  pcity->corruption = packet->corruption;
  pcity->shield_waste = packet->shield_waste;
  pcity->luxury_total = packet->luxury_total;
  pcity->tax_total = packet->tax_total;
  pcity->science_total = packet->science_total;
  pcity->food_stock = packet->food_stock;
  pcity->shield_stock = packet->shield_stock;
  pcity->pollution = packet->pollution;
  pcity->is_building_unit = packet->is_building_unit;
  pcity->currently_building = packet->currently_building;
  pcity->did_buy = packet->did_buy;
  pcity->did_sell = packet->did_sell;
  pcity->was_happy = packet->was_happy;
  pcity->airlift = packet->airlift;
  pcity->turn_last_built = packet->turn_last_built;
  pcity->turn_founded = packet->turn_founded;
  pcity->changed_from_id = packet->changed_from_id;
  pcity->changed_from_is_unit = packet->changed_from_is_unit;
  pcity->before_change_shields = packet->before_change_shields;
  pcity->disbanded_shields = packet->disbanded_shields;
  pcity->caravan_shields = packet->caravan_shields;

  // A new city needs a defined state first, because update_improvement_from_packet reads the old
  // entry to decide whether anything changes. The whole array up to B_LAST is set, although the
  // loop below may stop earlier at the number of improvements in the rules.
  if (is_new) {
    init_worklist(&pcity->worklist);
    improvement_status_init(pcity->improvements, B_LAST);
  }
  copy_worklist(&pcity->worklist, &packet->worklist);

  /* The city map: a cell that lies off the map can only be unavailable. */
  const size_t map_len = strnlen(packet->city_map, PACKET_CITY_MAP_LEN);

  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      int map_x, map_y;
      const bool valid = is_valid_city_coords(x, y);
      // The test of valid comes first so that coordinates outside the city's area are not
      // converted. Here the conversion matters for its result, whether the cell lies on the map,
      // and not for the map coordinates it yields.
      const bool real = valid && city_map_to_map(&map_x, &map_y, pcity, x, y);

      // This gives the whole array a start value, including the cells outside the city's area,
      // which the next test skips and which therefore stay unavailable.
      if (is_new) {
        pcity->city_map[x][y] = real ? C_TILE_EMPTY : C_TILE_UNAVAILABLE;
      }
      if (!valid) {
        continue;
      }

      // The cells are stored row by row as digits. If CITY_MAP_SIZE is 5, cell (2, 1) is character
      // 1 * 5 + 2 = 7, and a '1' there gives type 1. Cells beyond the end of a short string count
      // as empty, and the limit in strnlen keeps the reading inside the array even without a
      // terminator.
      const size_t i = static_cast<size_t>(y * CITY_MAP_SIZE + x);
      int type = i < map_len ? packet->city_map[i] - '0' : C_TILE_EMPTY;

      if (!is_valid_city_tile_type(type)) {
        packhand_log_bad("Received bad city map cell '%c' for %s",
                         packet->city_map[i], pcity->name);
        type = C_TILE_EMPTY;
      }
      if (!real) {
        type = C_TILE_UNAVAILABLE;
      }
      // For a new city the call is made even when the type equals the start value set above, so
      // set_worker_city runs for each valid cell.
      if (pcity->city_map[x][y] != type || is_new) {
        set_worker_city(pcity, x, y, static_cast<enum city_tile_type>(type));
      }
    }
  }

  const size_t impr_len =
      strnlen(packet->improvements, PACKET_IMPROVEMENTS_LEN);

  // Character i tells whether improvement i is built, and a string that ends early means the rest
  // are not. "1101" gives improvements 0, 1 and 3. The index is limited both by the rules and by
  // the size of the city's array.
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    const bool built =
        static_cast<size_t>(i) < impr_len && packet->improvements[i] == '1';

    // The sound is meant for a building gained by a city already known; a new city would otherwise
    // play one for each building it has. The test must come before the update, which changes the
    // entry it reads.
    if (!is_new && built && pcity->improvements[i] == I_NONE) {
      const struct impr_type *pimpr = get_improvement_type(i);

      audio_play_sound(pimpr->soundtag, pimpr->soundtag_alt);
    }
    update_improvement_from_packet(pcity, i, built, nullptr);
  }

  // The full packet is not used as a source for these three flags: they are derived from the units
  // on the tile and from the city fields just copied, so they must follow the copying.
  // handle_short_city takes them directly from its packet.
  pcity->client.occupied =
      unit_list_size(&map_get_tile(pcity->x, pcity->y)->units) > 0;
  pcity->client.happy = city_happy(pcity);
  pcity->client.unhappy = city_unhappy(pcity);

  // There are two reasons for a dialog: one of our cities is new here and popup_new_cities is set,
  // or a diplomat investigates the city. A city that passed to us counts as new, since
  // city_for_packet rebuilt it.
  const bool popup =
      (is_new && can_client_change_view() && game.player_ptr
       && pcity->owner == game.player_ptr->player_no && popup_new_cities)
      || packet->diplomat_investigate;

  // A city rebuilt after a change of owner is a new record here, but the agents are told of a
  // change and not of a new city.
  if (is_new && !changed_owner) {
    agents_city_new(pcity);
  } else {
    agents_city_changed(pcity);
  }

  handle_city_packet_common(pcity, is_new, popup,
                            packet->diplomat_investigate);

  if (update_descriptions && tile_visible_mapcanvas(pcity->x, pcity->y)) {
    queue_mapview_update(UPDATE_CITY_DESCRIPTIONS);
  }
}

void handle_short_city(struct packet_short_city *packet)
{
  // As in handle_city_info, everything is checked before city_for_packet may replace or create the
  // city.
  if (const char *bad =
          bad_city_position(packet->id, packet->owner, packet->x, packet->y)) {
    packhand_log_bad("Received bad short city %d (%s); ignored", packet->id,
                     bad);
    return;
  }
  if (packet->size < 0) {
    packhand_log_bad("Received bad short city %d (size); ignored", packet->id);
    return;
  }

  bool is_new, changed_owner;
  struct city *pcity =
      city_for_packet(packet->id, packet->owner, packet->x, packet->y,
                      packet->name, &is_new, &changed_owner);
  // The name must be compared before it is copied below.
  const bool update_descriptions =
      !is_new && draw_city_names && strcmp(pcity->name, packet->name) != 0;

  pcity->owner = packet->owner;
  pcity->x = packet->x;
  pcity->y = packet->y;
  utf8_strlcpy(pcity->name, packet->name);
  pcity->size = packet->size;
  pcity->tile_trade = packet->tile_trade;
  pcity->client.occupied = packet->occupied;
  pcity->client.happy = packet->happy;
  pcity->client.unhappy = packet->unhappy;

  /* The citizens are not known: they are made up from the flags. */
  pcity->ppl_happy[4] = 0;
  pcity->ppl_content[4] = 0;
  pcity->ppl_unhappy[4] = 0;
  pcity->ppl_angry[4] = 0;
  // The whole population goes into one group so that the counts agree with the flags: a happy city
  // of size 8 gets 8 happy citizens and 0 in the other groups. If both flags were set, happy would
  // win.
  if (packet->happy) {
    pcity->ppl_happy[4] = pcity->size;
  } else if (packet->unhappy) {
    pcity->ppl_unhappy[4] = pcity->size;
  } else {
    pcity->ppl_content[4] = pcity->size;
  }

  if (is_new) {
    improvement_status_init(pcity->improvements, B_LAST);
  }
  // The packet tells of just these two improvements, so what is known of the others is left as it
  // was. The test against the rules keeps the index within the improvements they define.
  if (B_PALACE < game.num_impr_types) {
    update_improvement_from_packet(pcity, B_PALACE, packet->capital, nullptr);
  }
  if (B_CITY < game.num_impr_types) {
    update_improvement_from_packet(pcity, B_CITY, packet->walls, nullptr);
  }

  if (is_new) {
    init_worklist(&pcity->worklist);
  }
  // From here on the values that this packet does not carry are reset, so that figures from an
  // earlier full packet do not remain in a city now known in less detail.
  pcity->ppl_elvis = 0;
  pcity->ppl_scientist = 0;
  pcity->ppl_taxman = 0;
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    pcity->trade[i] = 0;
    pcity->trade_value[i] = 0;
  }
  pcity->food_prod = 0;
  pcity->food_surplus = 0;
  pcity->shield_prod = 0;
  pcity->shield_surplus = 0;
  pcity->trade_prod = 0;
  pcity->corruption = 0;
  pcity->luxury_total = 0;
  pcity->tax_total = 0;
  pcity->science_total = 0;
  pcity->food_stock = 0;
  pcity->shield_stock = 0;
  pcity->pollution = 0;
  pcity->city_options = 0;
  pcity->is_building_unit = false;
  pcity->currently_building = 0;
  init_worklist(&pcity->worklist);
  pcity->airlift = false;
  pcity->did_buy = false;
  pcity->did_sell = false;
  pcity->was_happy = false;
  // No city map is sent, so worker positions from an earlier full packet are dropped: each valid
  // cell becomes empty if it lies on the map and unavailable if not. Cells outside the city's area
  // are written directly, without set_worker_city.
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      int map_x, map_y;

      if (!is_valid_city_coords(x, y)) {
        pcity->city_map[x][y] = C_TILE_UNAVAILABLE;
      } else if (city_map_to_map(&map_x, &map_y, pcity, x, y)) {
        set_worker_city(pcity, x, y, C_TILE_EMPTY);
      } else {
        set_worker_city(pcity, x, y, C_TILE_UNAVAILABLE);
      }
    }
  }

  if (is_new && !changed_owner) {
    agents_city_new(pcity);
  } else {
    agents_city_changed(pcity);
  }

  // No popup is requested, so this packet does not open a dialog; an open one is refreshed just
  // for a city of ours.
  handle_city_packet_common(pcity, is_new, false, false);

  if (update_descriptions && tile_visible_mapcanvas(pcity->x, pcity->y)) {
    queue_mapview_update(UPDATE_CITY_DESCRIPTIONS);
  }
}

void handle_remove_city(struct packet_generic_integer *packet)
{
  struct city *pcity = find_city_by_id(packet->value);

  // An id the client has no city for is ignored without a message.
  if (!pcity) {
    return;
  }

  // The position is saved because pcity must not be used after client_remove_city, while the move
  // costs have to be reset once the city is off the map.
  const int x = pcity->x, y = pcity->y;

  // The agents are told first, while the record still exists.
  agents_city_remove(pcity);
  client_remove_city(pcity);
  reset_move_costs(x, y);
  if (get_unit_in_focus()) {
    update_menus();
  }
}

/* ---- units ------------------------------------------------------------- */

namespace {

// The checks that hold for any unit record, including units that are merely listed for a city.
// Whether the tile is known is left to bad_world_unit.
const char *bad_unit_fields(int owner, int type, int x, int y, int activity)
{
  if (!world_is_ready()) {
    return "no rules or map yet";
  }
  if (!packhand_valid_player(owner)) {
    return "owner";
  }
  // The range is tested before unit_type_exists gets the number, and a number within the range may
  // still be refused by it.
  if (type < 0 || type >= game.num_unit_types || !unit_type_exists(type)) {
    return "type";
  }
  if (!packhand_valid_map_pos(x, y)) {
    return "position";
  }
  if (!is_valid_unit_activity(activity)) {
    return "activity";
  }
  return nullptr;
}

/* A unit in the world stands on a tile the server has shown us: the map,
 * the texts and the goto rules read that tile's terrain. */
const char *bad_world_unit(int owner, int type, int x, int y, int activity)
{
  if (const char *bad = bad_unit_fields(owner, type, x, y, activity)) {
    return bad;
  }
  // Just an unknown tile is refused; one that is known but not currently seen passes.
  // handle_unit_packet_common later removes an already known unit that ends up on such a tile.
  if (map_get_known(x, y, game.player_ptr) == TILE_UNKNOWN) {
    return "tile not known";
  }
  return nullptr;
}

// Returns a loose record that is in no id index, player list or tile list. The caller owns it
// until handle_unit_packet_common either adopts it or asks for it to be freed. Owner and type must
// have been checked, since the owner is used as an index here.
struct unit *unpackage_unit(struct packet_unit_info *packet)
{
  struct unit *punit = create_unit_virtual(
      &game.players[packet->owner], nullptr, packet->type, packet->veteran);

  punit->id = packet->id;
  punit->x = packet->x;
  punit->y = packet->y;
  punit->homecity = packet->homecity;
  punit->moves_left = packet->movesleft;
  punit->hp = packet->hp;
  punit->activity = static_cast<enum unit_activity>(packet->activity);
  punit->activity_count = packet->activity_count;
  punit->unhappiness = packet->unhappiness;
  punit->upkeep = packet->upkeep;
  punit->upkeep_food = packet->upkeep_food;
  punit->upkeep_gold = packet->upkeep_gold;
  punit->ai.control = packet->ai;
  punit->fuel = packet->fuel;
  // A destination off the map means there is none, and it is stored as (-1, -1). The caravan test
  // in handle_unit_packet_common relies on x being -1 in that case.
  if (is_normal_map_pos(packet->goto_dest_x, packet->goto_dest_y)) {
    punit->goto_dest.x = packet->goto_dest_x;
    punit->goto_dest.y = packet->goto_dest_y;
  } else {
    punit->goto_dest.x = -1;
    punit->goto_dest.y = -1;
  }
  punit->activity_target = packet->activity_target;
  punit->paradropped = packet->paradropped;
  punit->connecting = packet->connecting;
  punit->done_moving = packet->done_moving;
  punit->occupy = packet->occupy;
  /* The packet says only whether the unit is carried, not by whom: a
   * carried unit gets CARRIED_BY_UNSEEN, which is no unit's id; one not
   * carried has no transporter (-1), as in every other unit record. */
  punit->transported_by = packet->carried ? CARRIED_BY_UNSEEN : -1;
  return punit;
}

// The short packet carries fewer fields, so the others keep what create_unit_virtual gave them.
// Ownership is as for unpackage_unit, except that a unit listed for a city ends up in that city's
// list.
struct unit *unpackage_short_unit(struct packet_short_unit *packet)
{
  struct unit *punit = create_unit_virtual(&game.players[packet->owner],
                                           nullptr, packet->type, false);

  punit->id = packet->id;
  punit->x = packet->x;
  punit->y = packet->y;
  punit->veteran = packet->veteran;
  punit->hp = packet->hp;
  punit->activity = static_cast<enum unit_activity>(packet->activity);
  punit->occupy = packet->occupied ? 1 : 0;
  punit->transported_by = -1;
  return punit;
}

void refresh_home_city_dialog(const struct unit *punit)
{
  // The city is searched among those of the unit's owner, so a unit without a home, or with one
  // the client does not know, refreshes nothing.
  struct city *pcity =
      player_find_city_by_id(unit_owner(punit), punit->homecity);

  if (pcity) {
    refresh_city_dialog(pcity);
  }
}

/* Returns true when the caller must free packet_unit. */
bool handle_unit_packet_common(struct unit *packet_unit, bool carried)
{
  // The comparisons below mostly raise these flags instead of redrawing at once, so that several
  // changes in one packet lead to one repaint of the tile and one refresh of the home city's
  // dialog.
  bool repaint_unit = false, repaint_city = false, check_focus = false;
  bool moved = false;
  int old_x = -1, old_y = -1;
  struct unit *focus = get_unit_in_focus();
  const bool ai_me = game.player_ptr && game.player_ptr->ai.control;
  const bool ours =
      game.player_ptr && packet_unit->owner == game.player_ptr->player_no;

  struct unit *punit =
      player_find_unit_by_id(unit_owner(packet_unit), packet_unit->id);

  if (!punit) {
    /* A unit known under another owner changed hands: the old copy goes. */
    struct unit *other = find_unit_by_id(packet_unit->id);

    if (other) {
      agents_unit_remove(other);
      client_remove_unit(other);
      // Removing the old copy may have changed the focus or freed the unit it pointed to, so the
      // pointer is fetched again.
      focus = get_unit_in_focus();
    }
  }

  // For a known unit the record is compared with our copy and then copied field by field. The
  // record itself is not kept, so each way out of this branch returns true.
  if (punit) {
    punit->activity_count = packet_unit->activity_count;
    punit->transported_by = packet_unit->transported_by;
    punit->occupy = packet_unit->occupy;

    if (punit->ai.control != packet_unit->ai.control) {
      punit->ai.control = packet_unit->ai.control;
      repaint_unit = true;
      if (punit->ai.control && punit == focus) {
        check_focus = true;
      }
    }

    if (punit->activity != packet_unit->activity
        || punit->activity_target != packet_unit->activity_target) {
      // A unit in focus that has been given something to do no longer waits for orders, so the
      // focus is checked at the end.
      if (punit == focus && packet_unit->activity != ACTIVITY_IDLE) {
        check_focus = true;
      }
      repaint_unit = true;

      // One of our sentried units that becomes idle takes the focus, unless the current focus unit
      // is on the same tile. This reads the old activity and so must precede the assignment below;
      // check_focus is cleared so that the focus is not reconsidered straight away.
      if (wakeup_focus && !ai_me && ours && punit->activity == ACTIVITY_SENTRY
          && packet_unit->activity == ACTIVITY_IDLE
          && (!focus
              || !same_pos(focus->x, focus->y, packet_unit->x,
                           packet_unit->y))) {
        set_unit_focus(punit);
        focus = punit;
        check_focus = false;
        if (!tile_visible_and_not_on_border_mapcanvas(punit->x, punit->y)) {
          center_tile_mapcanvas(punit->x, punit->y);
        }
      }

      punit->activity = packet_unit->activity;
      punit->activity_target = packet_unit->activity_target;
      if (ours) {
        refresh_unit_city_dialogs(punit);
      }
      if (punit == focus) {
        update_menus();
      }
    }

    if (punit->homecity != packet_unit->homecity) {
      struct city *pcity =
          player_find_city_by_id(unit_owner(punit), punit->homecity);

      // The old home is refreshed here because the later refresh through repaint_city looks up the
      // new homecity and would not reach it.
      if (pcity) {
        unit_list_unlink(&pcity->units_supported, punit);
        refresh_city_dialog(pcity);
      }
      punit->homecity = packet_unit->homecity;
      pcity = player_find_city_by_id(unit_owner(punit), punit->homecity);
      if (pcity) {
        unit_list_insert(&pcity->units_supported, punit);
        repaint_city = true;
      }
    }

    if (punit->hp != packet_unit->hp) {
      punit->hp = packet_unit->hp;
      repaint_unit = true;
    }

    if (punit->type != packet_unit->type) {
      struct city *pcity = map_get_city(punit->x, punit->y);

      if (pcity && pcity->id != punit->homecity) {
        refresh_city_dialog(pcity);
      }
      punit->type = packet_unit->type;
      repaint_unit = true;
      repaint_city = true;
      if (punit == focus) {
        update_menus();
      }
    }

    // The new moves are compared here but copied near the end, after the unit has been moved.
    if (punit == focus && punit->moves_left != packet_unit->moves_left) {
      check_focus = true;
    }

    if (!same_pos(punit->x, punit->y, packet_unit->x, packet_unit->y)) {
      old_x = punit->x;
      old_y = punit->y;

      // The old city is remembered by id and looked up again after the move, so that no pointer to
      // it has to stay valid across do_move_unit. An id of 0 means there was no city.
      struct city *old_city = map_get_city(old_x, old_y);
      const int old_city_id = old_city ? old_city->id : 0;

      moved = true;
      do_move_unit(punit, packet_unit, carried);

      // A unit that moved out of sight is dropped. The tile position comes from the packet's
      // record, which outlives our copy, and punit must not be used after the removal.
      if (!game.player_ptr
          || !can_player_see_unit_at(game.player_ptr, punit, packet_unit->x,
                                     packet_unit->y)) {
        const int px = packet_unit->x, py = packet_unit->y;

        client_remove_unit(punit);
        refresh_tile_mapcanvas(px, py, true);
        return true;
      }
      update_unit_focus();

      old_city = find_city_by_id(old_city_id);
      if (old_city) {
        // The unit has left, so the old tile is counted again, while the city it entered is
        // certainly occupied. A home city is refreshed later through repaint_city; any other city
        // is refreshed here.
        old_city->client.occupied =
            unit_list_size(&map_get_tile(old_x, old_y)->units) > 0;
        if (old_city->id == punit->homecity) {
          repaint_city = true;
        } else {
          refresh_city_dialog(old_city);
        }
      }

      struct city *new_city = map_get_city(punit->x, punit->y);

      if (new_city) {
        new_city->client.occupied = true;
        if (new_city->id == punit->homecity) {
          repaint_city = true;
        } else {
          refresh_city_dialog(new_city);
        }

        // The player is asked just when the journey ends here. With a destination of (20, 8),
        // passing through a city at (18, 8) asks nothing, while arriving at (20, 8) does. The
        // destination tested is still the one from before this packet, because goto_dest is copied
        // further down.
        if ((unit_flag(punit, F_TRADE_ROUTE)
             || unit_flag(punit, F_HELP_WONDER))
            && (!ai_me || ai_popup_windows) && ours
            && (punit->goto_dest.x == -1
                || same_pos(punit->goto_dest.x, punit->goto_dest.y,
                            new_city->x, new_city->y))
            && (unit_can_help_build_wonder_here(punit)
                || unit_can_est_traderoute_here(punit))) {
          process_caravan_arrival(punit);
        }
      }
      // The drawing is left to do_move_unit, so the tile is not painted a second time at the end.
      repaint_unit = false;
    }

    if (punit->unhappiness != packet_unit->unhappiness) {
      punit->unhappiness = packet_unit->unhappiness;
      repaint_city = true;
    }
    if (punit->upkeep != packet_unit->upkeep) {
      punit->upkeep = packet_unit->upkeep;
      repaint_city = true;
    }
    if (punit->upkeep_food != packet_unit->upkeep_food) {
      punit->upkeep_food = packet_unit->upkeep_food;
      repaint_city = true;
    }
    if (punit->upkeep_gold != packet_unit->upkeep_gold) {
      punit->upkeep_gold = packet_unit->upkeep_gold;
      repaint_city = true;
    }
    // This waits until the home city and upkeep fields have been copied, so the dialog shows the
    // new values.
    if (repaint_city) {
      refresh_home_city_dialog(punit);
    }

    punit->veteran = packet_unit->veteran;
    punit->moves_left = packet_unit->moves_left;
    punit->fuel = packet_unit->fuel;
    punit->bribe_cost = 0;
    punit->goto_dest = packet_unit->goto_dest;
    punit->paradropped = packet_unit->paradropped;
    punit->connecting = packet_unit->connecting;
    if (punit->done_moving != packet_unit->done_moving) {
      punit->done_moving = packet_unit->done_moving;
      check_focus = true;
    }

    // The visibility test above runs just for a unit that moved. This one also catches a unit that
    // stayed where it was while its tile went out of sight.
    if (map_get_known(punit->x, punit->y, game.player_ptr) != TILE_KNOWN) {
      const int px = packet_unit->x, py = packet_unit->y;

      client_remove_unit(punit);
      refresh_tile_mapcanvas(px, py, true);
      return true;
    }
    agents_unit_changed(punit);
  } else {
    /* A new unit: the packet's record becomes our copy. */
    punit = packet_unit;
    // The unit is entered in the id index, its owner's list and its tile's list. From here on the
    // record belongs to the client, so the caller must not free it.
    idex_register_unit(punit);
    unit_list_insert(&unit_owner(punit)->units, punit);
    unit_list_insert(&map_get_tile(punit->x, punit->y)->units, punit);

    struct city *home =
        player_find_city_by_id(unit_owner(punit), punit->homecity);

    // If the home city is not known yet, handle_city_packet_common makes this link when the city
    // arrives.
    if (home) {
      unit_list_insert(&home->units_supported, punit);
    }
    freelog(LOG_DEBUG, "New %s %s id %d (%d %d) hc %d %s",
            get_nation_name(unit_owner(punit)->nation), unit_name(punit->type),
            punit->id, punit->x, punit->y, punit->homecity,
            home ? home->name : "(unknown)");

    repaint_unit = !carried;
    agents_unit_new(punit);

    if (struct city *pcity = map_get_city(punit->x, punit->y)) {
      pcity->client.occupied = true;
    }
  }

  // The steps above may have moved the focus or removed the unit that had it, so it is read again.
  // The label is also updated when the unit shares the focus unit's tile or has just left it.
  focus = get_unit_in_focus();
  if (punit == focus) {
    update_unit_info_label(punit);
  } else if (focus
             && (same_pos(focus->x, focus->y, punit->x, punit->y)
                 || (moved && same_pos(focus->x, focus->y, old_x, old_y)))) {
    update_unit_info_label(focus);
  }

  if (repaint_unit) {
    refresh_tile_mapcanvas(punit->x, punit->y, false);
  }

  // Besides the changes flagged above, having no unit in focus is reason enough to look for one,
  // but not while an AI plays for us.
  if ((check_focus || !get_unit_in_focus()) && !ai_me) {
    update_unit_focus();
  }
  // This is false just when the record was adopted as a new unit.
  return punit != packet_unit;
}

} // namespace

void handle_unit_info(struct packet_unit_info *packet)
{
  if (const char *bad = bad_world_unit(packet->owner, packet->type, packet->x,
                                       packet->y, packet->activity)) {
    packhand_log_bad("Received bad unit info for unit %d (%s); ignored",
                     packet->id, bad);
    return;
  }
  // A full record for another player's unit is logged but still processed.
  if (game.player_ptr && packet->owner != game.player_ptr->player_no) {
    packhand_log_bad("Got packet_unit_info for unit of %s.",
                     game.players[packet->owner].name);
  }

  struct unit *punit = unpackage_unit(packet);

  // A true result means the record was merely read, so it is freed here; otherwise it is now the
  // client's own unit.
  if (handle_unit_packet_common(punit, packet->carried)) {
    destroy_unit_virtual(punit);
  }
}

void handle_short_unit(struct packet_short_unit *packet)
{
  // This check suits both uses of the packet. The stricter one, which needs a known tile, follows
  // below for units that stand in the world.
  if (const char *bad = bad_unit_fields(packet->owner, packet->type, packet->x,
                                        packet->y, packet->activity)) {
    packhand_log_bad("Received bad short unit %d (%s); ignored", packet->id,
                     bad);
    return;
  }

  // The number is kept between calls to tell where a new series of listed units begins. With
  // serials 5, 5, 6, the first packet clears the city's old lists, the second adds to them and the
  // third clears them again.
  static int last_serial_num = 0;

  if (packet->packet_use == UNIT_INFO_CITY_SUPPORTED
      || packet->packet_use == UNIT_INFO_CITY_PRESENT) {
    struct city *pcity = find_city_by_id(packet->info_city_id);

    if (!pcity) {
      return;
    }
    if (packet->serial_num != last_serial_num) {
      last_serial_num = packet->serial_num;
      city_free_info_units(pcity);
    }

    // A listed unit goes into the city's own list and not into the id index or a tile list, so it
    // does not become a unit in the world and its tile need not be known.
    struct unit *punit = unpackage_short_unit(packet);

    if (packet->packet_use == UNIT_INFO_CITY_SUPPORTED) {
      unit_list_insert(&pcity->info_units_supported, punit);
    } else {
      unit_list_insert(&pcity->info_units_present, punit);
    }
    return;
  }

  if (const char *bad = bad_world_unit(packet->owner, packet->type, packet->x,
                                       packet->y, packet->activity)) {
    packhand_log_bad("Received bad short unit %d (%s); ignored", packet->id,
                     bad);
    return;
  }
  if (game.player_ptr && packet->owner == game.player_ptr->player_no) {
    packhand_log_bad("Got packet_short_unit for own unit.");
  }

  struct unit *punit = unpackage_short_unit(packet);

  if (handle_unit_packet_common(punit, packet->carried)) {
    destroy_unit_virtual(punit);
  }
}

void handle_remove_unit(struct packet_generic_integer *packet)
{
  struct unit *punit = find_unit_by_id(packet->value);

  if (!punit) {
    return;
  }
  // The agents are told while the unit still exists.
  agents_unit_remove(punit);
  client_remove_unit(punit);
}

void handle_unit_combat(struct packet_unit_combat *packet)
{
  struct unit *punit0 = find_unit_by_id(packet->attacker_unit_id);
  struct unit *punit1 = find_unit_by_id(packet->defender_unit_id);

  // Either unit may be unknown to the client, and then no fight is shown; the clean-up at the end
  // still runs for the other.
  if (punit0 && punit1) {
    bool show = tile_visible_mapcanvas(punit0->x, punit0->y)
                && tile_visible_mapcanvas(punit1->x, punit1->y);

    // The view has room for one centre, so it goes to our own unit if that attacks, and otherwise
    // to the defender.
    if (!show && auto_center_on_combat) {
      if (game.player_ptr && punit0->owner == game.player_ptr->player_no) {
        center_tile_mapcanvas(punit0->x, punit0->y);
      } else {
        center_tile_mapcanvas(punit1->x, punit1->y);
      }
      show = true;
    }

    if (show) {
      const struct unit_type *type0 = unit_type(punit0);
      const struct unit_type *type1 = unit_type(punit1);

      audio_play_sound(type0->sound_fight, type0->sound_fight_alt);
      audio_play_sound(type1->sound_fight, type1->sound_fight_alt);

      if (do_combat_animation) {
        // Pending map changes are put on the screen before the animation starts.
        flush_dirty();
        decrease_unit_hp_smooth(punit0, packet->attacker_hp, punit1,
                                packet->defender_hp);
      } else {
        // Without the animation the final hit points are set in one step and both tiles are
        // redrawn at once.
        punit0->hp = packet->attacker_hp;
        punit1->hp = packet->defender_hp;
        set_units_in_combat(nullptr, nullptr);
        refresh_tile_mapcanvas(punit0->x, punit0->y, true);
        refresh_tile_mapcanvas(punit1->x, punit1->y, true);
      }
    }
  }

  /* Units whose tile is not seen any more go; look them up again, the
   * animation may have taken long. */
  for (int id : {packet->attacker_unit_id, packet->defender_unit_id}) {
    struct unit *punit = find_unit_by_id(id);

    if (punit
        && map_get_known(punit->x, punit->y, game.player_ptr) != TILE_KNOWN) {
      client_remove_unit(punit);
    }
  }
}

void handle_nuke_tile(struct packet_nuke_tile *packet)
{
  if (!packhand_valid_map_pos(packet->x, packet->y)) {
    packhand_log_bad("Received nuke for bad position (%d, %d)", packet->x,
                     packet->y);
    return;
  }
  // Pending drawing is flushed first, so that the map on the screen is up to date when the
  // mushroom is drawn over it.
  flush_dirty();
  put_nuke_mushroom_pixmaps(packet->x, packet->y);
}
