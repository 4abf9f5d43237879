/* Client utilities. */
#include "climisc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "chatline_common.h"
#include "city.h"
#include "citydlg_common.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "climisc_items.h"
#include "clinet.h"
#include "clitext.h"
#include "connection.h"
#include "control.h"
#include "diptreaty.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "messagewin_common.h"
#include "movement.h"
#include "nation.h"
#include "packets.h"
#include "packhand.h"
#include "player.h"
#include "plrdlg_common.h"
#include "repodlgs_common.h"
#include "shared.h"
#include "spaceship.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

// Applies removals of units, cities and players to the client's copy of the game together with the
// views that show them, and turns client state into icon steps, panel texts and requests. The
// removal functions save what they need from an object, drop references to it, remove it, and only
// then refresh the dialogs and the map. The text builders write into the caller's buffer or into a
// static one. Bulk production changes go out as one buffered batch, and the reports then stay
// frozen until the last request is answered.
void client_remove_unit(struct unit *punit)
{
  // Position and home city are copied first because punit must not be read once game_remove_unit
  // has run, yet both are needed for the refreshes at the end.
  const int x = punit->x, y = punit->y;
  const int hc = punit->homecity;
  struct unit *focus = get_unit_in_focus();

  freelog(LOG_DEBUG, "removing unit %d, %s %s (%d %d) hcity %d", punit->id,
          get_nation_name(unit_owner(punit)->nation), unit_name(punit->type),
          punit->x, punit->y, hc);

  // A unit in focus is taken out of focus before its removal, so the focus never points to a unit
  // that is gone. update_unit_focus comes after the removal, when the unit can no longer be found
  // in the game.
  if (focus == punit) {
    set_unit_focus(nullptr);
    game_remove_unit(punit);
    update_unit_focus();
  } else {
    game_remove_unit(punit);
    focus = get_unit_in_focus();
    // The focus unit's label is redrawn only if the removed unit stood on the same tile.
    if (focus && same_pos(focus->x, focus->y, x, y)) {
      update_unit_info_label(focus);
    }
  }

  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    refresh_city_dialog(pcity);
    freelog(LOG_DEBUG, "map city %s, %s, (%d %d)", pcity->name,
            get_nation_name(city_owner(pcity)->nation), pcity->x, pcity->y);
  }

  // The home city is looked up among our own cities only, so a foreign unit, or a client without a
  // player, gives null here. If the unit stood in its home city, that dialog is refreshed twice.
  pcity =
      game.player_ptr ? player_find_city_by_id(game.player_ptr, hc) : nullptr;
  if (pcity) {
    refresh_city_dialog(pcity);
    freelog(LOG_DEBUG, "home city %s, %s, (%d %d)", pcity->name,
            get_nation_name(city_owner(pcity)->nation), pcity->x, pcity->y);
  }

  refresh_tile_mapcanvas(x, y, false);
}

void city_free_info_units(struct city *pcity)
{
  // Both lists are emptied from the front until their size is 0. Each unit is unlinked before it
  // is destroyed, so a list never holds a pointer to a destroyed unit.
  for (struct unit_list *list :
       {&pcity->info_units_supported, &pcity->info_units_present}) {
    while (unit_list_size(list) > 0) {
      struct unit *punit = unit_list_get(list, 0);

      unit_list_unlink(list, punit);
      destroy_unit_virtual(punit);
    }
  }
}

void client_remove_city(struct city *pcity)
{
  // Saved for the map refresh, which runs after the city is gone.
  const int x = pcity->x, y = pcity->y;

  freelog(LOG_DEBUG, "removing city %s, %s, (%d %d)", pcity->name,
          get_nation_name(city_owner(pcity)->nation), x, y);

  // The bound B_LAST applies as well as the ruleset's count, so the index stays within the
  // building range even if the count is larger.
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (city_got_building(pcity, i)) {
      city_remove_improvement(pcity, i);
    }
  }
  // The dialog, the worker display pointer and the info units all depend on pcity, so they are
  // released while it still exists. The report and the tile are updated after the removal so that
  // they no longer show the city.
  popdown_city_dialog(pcity);
  if (city_workers_display == pcity) {
    city_workers_display = nullptr;
  }
  city_free_info_units(pcity);
  game_remove_city(pcity);
  city_report_dialog_update();
  refresh_tile_mapcanvas(x, y, false);
}

void client_remove_player(int plrno)
{
  /* Borders: the slots above the removed one move down by one. */
  if (!map_is_empty()) {
    // Tiles point to their owner's slot in game.players, so these pointers must follow the
    // renumbering. The end is taken from the player count as it stands before the removal. With 5
    // players and slot 2 removed, tiles of slot 2 lose their owner, and those of slots 3 and 4
    // then point to 2 and 3.
    struct player *removed = &game.players[plrno];
    struct player *end = &game.players[game.nplayers];

    whole_map_iterate(x, y) {
      struct tile *ptile = map_get_tile(x, y);

      if (ptile->owner == removed) {
        ptile->owner = nullptr;
      } else if (ptile->owner > removed && ptile->owner < end) {
        ptile->owner--;
      }
    } whole_map_iterate_end;
  }

  // Removal comes before renumbering, since plrno names the departing player only until the slots
  // move.
  game_remove_player(get_player(plrno));
  game_renumber_players(plrno);

  /* The cities and units of the moved players name their new slot. */
  for (int i = plrno; i < game.nplayers; i++) {
    // Units and cities store the owner as an index, not a pointer, so each one in a moved slot is
    // rewritten. Slots below plrno keep their numbers and are skipped.
    unit_list_iterate(game.players[i].units, punit) {
      punit->owner = i;
    } unit_list_iterate_end;
    city_list_iterate(game.players[i].cities, pcity) {
      pcity->owner = i;
    } city_list_iterate_end;
  }
}

void create_event(int x, int y, enum event_type event, const char *format, ...)
{
  // Zeroed, so fields not set below do not carry stack contents into the handler.
  struct packet_generic_message packet = {};
  // Larger than the message limit: vsnprintf cuts by bytes and may split a character at the very
  // end, while the final cut on a character boundary is left to utf8_strlcpy.
  char text[MAX_LEN_MSG + 64];
  va_list ap;

  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);

  utf8_strlcpy(packet.message, text);
  packet.x = x;
  packet.y = y;
  packet.event = event;
  handle_chat_msg(&packet);
}

void center_on_something(void)
{
  // Without a usable view or a map there is nothing to centre on. The order of preference after
  // this is the focus unit, the palace, the first city, the first unit, the nearest known tile and
  // finally the map centre.
  if (!can_client_change_view() || map_is_empty()) {
    return;
  }

  struct unit *punit = get_unit_in_focus();
  struct city *pcity = nullptr;

  if (punit) {
    center_tile_mapcanvas(punit->x, punit->y);
    return;
  }
  if (game.player_ptr) {
    if ((pcity = find_palace(game.player_ptr))) {
      center_tile_mapcanvas(pcity->x, pcity->y);
      return;
    }
    if (city_list_size(&game.player_ptr->cities) > 0) {
      pcity = city_list_get(&game.player_ptr->cities, 0);
      center_tile_mapcanvas(pcity->x, pcity->y);
      return;
    }
    if (unit_list_size(&game.player_ptr->units) > 0) {
      punit = unit_list_get(&game.player_ptr->units, 0);
      center_tile_mapcanvas(punit->x, punit->y);
      return;
    }
  }

  /* The first known tile met by an outward search from the centre. */
  const int cx = map.xsize / 2, cy = map.ysize / 2;
  // Half the longer side, so the search reaches the edges in both directions. An 80 by 50 map is
  // searched from (40, 25) out to distance 40.
  const int max_dist = MAX(map.xsize / 2, map.ysize / 2);

  // Takes x and y by value, so normalizing them does not disturb the counters of the loops below.
  // It returns true once it has centred the view, which ends the search.
  auto known_at = [&](int x, int y) {
    // On a map taller than it is wide, the distance grows past half the width. Columns that far
    // out are dropped before normalizing, so wrapping does not bring the same tiles back again and
    // again. With xsize 81 the columns 0 to 80 pass.
    if (cx - x > map.xsize / 2 || cx - x < map.xsize % 2 - map.xsize / 2 - 1) {
      return false;
    }
    if (!normalize_map_pos(&x, &y)) {
      return false;
    }
    if (map_get_tile(x, y)->known == TILE_UNKNOWN) {
      return false;
    }
    center_tile_mapcanvas(x, y);
    return true;
  };

  /* At each distance: the row below the centre, the row above, then the
   * right and the left column without their corners, each in ascending
   * order. */
  for (int dist = 0; dist <= max_dist; dist++) {
    // At distance 0 both rows are the centre tile, which is merely tested twice, and the column
    // loops below are empty. At distance 1 the rows cover three tiles each and the columns add
    // only the tiles at cy.
    for (const int y : {cy + dist, cy - dist}) {
      for (int x = cx - dist; x <= cx + dist; x++) {
        if (known_at(x, y)) {
          return;
        }
      }
    }
    for (const int x : {cx + dist, cx - dist}) {
      for (int y = cy - dist + 1; y <= cy + dist - 1; y++) {
        if (known_at(x, y)) {
          return;
        }
      }
    }
  }
  // No tile is known, so the centre is used, moved to a real position if it is not one itself.
  int x = cx, y = cy;

  nearest_real_pos(&x, &y);
  center_tile_mapcanvas(x, y);
}

namespace {

int clamp_to_icons(int step)
{
  return CLIP(0, step, NUM_TILES_PROGRESS - 1);
}

/* Warming and nuclear winter follow one rule on their own counters. */
int climate_step(int count, int level)
{
  // While the counter is not positive, a level up to 3 is its own icon step. Otherwise the counter
  // is divided by 5, rounding up, and added to 3: a count of 1 gives 4 and 20 gives 7. A count of
  // 0 with level 5 gives 3. Larger results are cut to the last icon.
  if (count <= 0 && level <= 3) {
    return clamp_to_icons(level);
  }
  return clamp_to_icons(MIN(8, MAX(0, count + 4) / 5 + 3));
}

} // namespace

int client_research_sprite(void)
{
  if (!game.player_ptr) {
    return 0;
  }

  // Computed in long long so that the multiplication cannot overflow an int. The added 1 prevents
  // division by zero when nothing is required. With eight icons, 50 of 99 bulbs gives 400 / 100,
  // step 4.
  const long long bulbs = game.player_ptr->research.bulbs_researched;
  const long long required = total_bulbs_required(game.player_ptr);

  return clamp_to_icons(
      static_cast<int>(bulbs * NUM_TILES_PROGRESS / (required + 1)));
}

int client_warming_sprite(void)
{
  return climate_step(game.globalwarming, game.heating);
}

int client_cooling_sprite(void)
{
  return climate_step(game.nuclearwinter, game.cooling);
}

void reports_freeze(void)
{
  freelog(LOG_DEBUG, "reports_freeze");
  // The same four views are handled by reports_thaw and reports_force_thaw; a view added here must
  // be added to both, or it stays frozen.
  meswin_freeze();
  plrdlg_freeze();
  report_dialogs_freeze();
  output_window_freeze();
}

void reports_thaw(void)
{
  freelog(LOG_DEBUG, "reports_thaw");
  meswin_thaw();
  plrdlg_thaw();
  report_dialogs_thaw();
  output_window_thaw();
}

void reports_force_thaw(void)
{
  meswin_force_thaw();
  plrdlg_force_thaw();
  report_dialogs_force_thaw();
  output_window_force_thaw();
}

void reports_freeze_till(int request_id)
{
  // Id 0 means that no request was sent, as when client_change_all finds no matching city.
  // Freezing then would wait for an answer that never comes.
  if (request_id != 0) {
    reports_freeze();
    set_reports_thaw_request(request_id);
  }
}

int concat_tile_activity_text(char *buf, size_t size, int x, int y)
{
  // Both arrays are indexed by activity: work done so far, and work added per turn by the units on
  // the tile.
  int total[ACTIVITY_LAST] = {}, rate[ACTIVITY_LAST] = {};
  int listed = 0;

  if (size == 0) {
    return 0;
  }
  // Emptied before the position check, so the caller gets a valid string even when 0 is returned.
  buf[0] = '\0';
  if (!normalize_map_pos(&x, &y)) {
    return 0;
  }
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    // The activity is used as an array index below, so values out of range are skipped.
    if (punit->activity < 0 || punit->activity >= ACTIVITY_LAST) {
      continue;
    }
    // A unit works at its whole moves per turn, and one with no move rate counts as 1.
    const int move_rate = unit_type(punit)->move_rate;
    const int r = move_rate > 0 ? move_rate / SINGLE_MOVE : 1;

    total[punit->activity] += punit->activity_count;
    // A unit that still has moves adds this turn's work in advance, which the turn count below
    // relies on.
    if (punit->moves_left > 0) {
      total[punit->activity] += r;
    }
    rate[punit->activity] += r;
  } unit_list_iterate_end;

  for (int a = 0; a < ACTIVITY_LAST; a++) {
    const auto act = static_cast<enum unit_activity>(a);

    // Skipping a rate of 0 also protects the division below.
    if (!is_build_or_clean_activity(act) || rate[a] <= 0) {
      continue;
    }
    const int remains = map_activity_time(a, x, y) - total[a];
    // Rounds up, then adds the current turn, whose work is already in the total. With 7 remaining
    // at rate 3 this is 9 / 3 + 1, so 4 turns. Nothing remaining gives 1.
    const int turns = remains > 0 ? (remains + rate[a] - 1) / rate[a] + 1 : 1;
    const size_t len = strlen(buf);

    // Each entry is appended in the space left after the existing text. The activity is counted
    // even if its text no longer fits.
    my_snprintf(buf + len, size - len, "%s%s(%d)", listed > 0 ? "/" : "",
                get_activity_text(act), turns);
    listed++;
  }
  return listed;
}

/* Seconds under a minute, minutes and seconds under an hour, hours and
 * minutes under 100 hours, then days and hours; beyond 100 days the
 * label says only that it is off the scale. */
void format_duration(char *buffer, size_t buffer_size, int duration)
{
  if (buffer_size == 0) {
    return;
  }
  // A negative duration is shown as "00s".
  if (duration < 0) {
    duration = 0;
  }
  if (duration < 60) {
    my_snprintf(buffer, buffer_size, "%02ds", duration);
  } else if (duration < 3600) {
    my_snprintf(buffer, buffer_size, "%02dm %02ds", duration / 60,
                duration % 60);
  } else if (duration < 360000) {
    // Units below the two shown are dropped, not rounded: 3725 seconds gives "01h 02m".
    my_snprintf(buffer, buffer_size, "%02dh %02dm", duration / 3600,
                (duration / 60) % 60);
  } else if (duration < 8640000) {
    // Starts at 360000 seconds, which is 100 hours and reads "04d 04h".
    my_snprintf(buffer, buffer_size, "%02dd %02dh", duration / 86400,
                (duration / 3600) % 24);
  } else {
    my_snprintf(buffer, buffer_size, "%s",
                skip_intl_qualifier_prefix("?duration:overflow"));
  }
}

void client_diplomacy_clause_string(char *buf, size_t bufsiz,
                                    const struct Clause *pclause)
{
  if (bufsiz == 0) {
    return;
  }
  // Stays the result when the clause has no giver or a type not listed below.
  buf[0] = '\0';
  if (!pclause->from) {
    return;
  }
  const char *giver = get_nation_name_plural(pclause->from->nation);

  switch (pclause->type) {
  case CLAUSE_ADVANCE: {
    int tech = pclause->value;

    // An advance number that does not exist is logged and replaced before the name lookup;
    // A_FUTURE is let through as a special value.
    if (tech != A_FUTURE && !tech_exists(tech)) {
      freelog(LOG_ERROR, "clause names unknown advance %d", tech);
      tech = A_UNKNOWN;
    }
    my_snprintf(buf, bufsiz, "The %s give %s", giver,
                get_tech_name(game.player_ptr, tech));
    break;
  }
  case CLAUSE_GOLD:
    my_snprintf(buf, bufsiz, "The %s give %d gold", giver, pclause->value);
    break;
  case CLAUSE_MAP:
    my_snprintf(buf, bufsiz, "The %s give their worldmap", giver);
    break;
  case CLAUSE_SEAMAP:
    my_snprintf(buf, bufsiz, "The %s give their seamap", giver);
    break;
  case CLAUSE_CITY: {
    // The value is a city id, and the client may not know that city, hence the separate text.
    const struct city *pcity = find_city_by_id(pclause->value);

    if (pcity) {
      my_snprintf(buf, bufsiz, "The %s give %s", giver, pcity->name);
    } else {
      my_snprintf(buf, bufsiz, "The %s give unknown city.", giver);
    }
    break;
  }
  case CLAUSE_CEASEFIRE:
    my_snprintf(buf, bufsiz, "The parties agree on a cease-fire");
    break;
  case CLAUSE_PEACE:
    my_snprintf(buf, bufsiz, "The parties agree on a peace");
    break;
  case CLAUSE_ALLIANCE:
    my_snprintf(buf, bufsiz, "The parties create an alliance");
    break;
  case CLAUSE_VISION:
    my_snprintf(buf, bufsiz, "The %s gives shared vision", giver);
    break;
  default:
    break;
  }
}

const char *get_spaceship_descr(const struct player_spaceship *pship)
{
  static char buf[512];

  if (!pship) {
    // Returned as a constant, leaving the static buffer untouched.
    return "Population:       1234\n"
           "Support:           100 %\n"
           "Energy:            100 %\n"
           "Mass:            12345 tons\n"
           "Travel time:      1234 years\n"
           "Success prob.:     100 %\n"
           "Year of arrival:  1234 AD";
  }

  char travel[64], arrival[32], mass[64];

  if (pship->propulsion > 0) {
    // Multiplying by 10 and converting to an integer cuts the time to tenths, where the format
    // alone would round: 12.37 years is shown as 12.3.
    my_snprintf(
        travel, sizeof(travel), "Travel time:     %5.1f years",
        static_cast<double>(static_cast<long long>(10 * pship->travel_time))
            / 10);
  } else {
    my_snprintf(travel, sizeof(travel), "%s", "Travel time:        N/A     ");
  }
  // There is an arrival year only after launch. The travel time loses its fraction: a launch in
  // 1900 with 12.7 years gives 1912.
  if (pship->state == SSHIP_LAUNCHED) {
    my_snprintf(
        arrival, sizeof(arrival), "%s",
        textyear(pship->launch_year + static_cast<int>(pship->travel_time)));
  } else {
    my_snprintf(arrival, sizeof(arrival), "%s", "-   ");
  }
  my_snprintf(mass, sizeof(mass),
              pship->mass == 1 ? "Mass:            %5d ton"
                               : "Mass:            %5d tons",
              pship->mass);
  // The rates are fractions, shown as percentages cut to whole numbers: 0.756 becomes 75.
  my_snprintf(buf, sizeof(buf),
              "Population:      %5d\n"
              "Support:         %5d %%\n"
              "Energy:          %5d %%\n"
              "%s\n"
              "%s\n"
              "Success prob.:   %5d %%\n"
              "Year of arrival: %8s",
              pship->population, static_cast<int>(pship->support_rate * 100.0),
              static_cast<int>(pship->energy_rate * 100.0), mass, travel,
              static_cast<int>(pship->success_rate * 100.0), arrival);
  return buf;
}

struct city *get_nearest_city(const struct unit *punit, int *sq_dist)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  if (pcity) {
    *sq_dist = 0;
    return pcity;
  }

  struct city *best = nullptr;
  int best_dist = -1;

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity_current) {
      const int dist = sq_map_distance(pcity_current->x, pcity_current->y,
                                       punit->x, punit->y);

      // The first city is always taken because best_dist starts at -1. At equal distance a later
      // city replaces the current one only if it belongs to the unit's owner, so a foreign city
      // never displaces an own one on a tie.
      if (best_dist == -1 || dist < best_dist
          || (dist == best_dist && punit->owner == pcity_current->owner)) {
        best_dist = dist;
        best = pcity_current;
      }
    } city_list_iterate_end;
  } players_iterate_end;

  *sq_dist = best ? best_dist : -1;
  return best;
}

const char *get_nearest_city_text(const struct city *pcity, int sq_dist,
                                  char *buf, size_t bufsz)
{
  if (bufsz == 0) {
    return buf;
  }
  // Without a city the distance is ignored, and the last branch yields an empty text.
  if (!pcity) {
    sq_dist = -1;
  }
  const char *name = pcity ? pcity->name : "";

  // The distance is squared: 8 tiles in a straight line give 64 and read as near, 9 give 81 and
  // read as far.
  if (sq_dist > 71) {
    my_snprintf(buf, bufsz, "far from %s", name);
  } else if (sq_dist > 0) {
    my_snprintf(buf, bufsz, "near %s", name);
  } else if (sq_dist == 0) {
    my_snprintf(buf, bufsz, "in %s", name);
  } else {
    my_snprintf(buf, bufsz, "%s", name);
  }
  return buf;
}

const char *unit_description(const struct unit *punit)
{
  static char buffer[512];
  char type_text[128], home_text[128], nearest_text[128];
  int sq_dist;
  const struct city *pcity_near = get_nearest_city(punit, &sq_dist);
  // Only our own cities are searched, so the home line stays blank for units of other players.
  const struct city *pcity_home =
      game.player_ptr
          ? player_find_city_by_id(game.player_ptr, punit->homecity)
          : nullptr;

  if (punit->veteran) {
    my_snprintf(type_text, sizeof(type_text), "%s (veteran)",
                unit_type(punit)->name);
  } else {
    my_snprintf(type_text, sizeof(type_text), "%s", unit_type(punit)->name);
  }
  if (pcity_home) {
    my_snprintf(home_text, sizeof(home_text), "from %s", pcity_home->name);
  } else {
    home_text[0] = '\0';
  }
  get_nearest_city_text(pcity_near, sq_dist, nearest_text,
                        sizeof(nearest_text));
  // Always four lines; a missing home leaves its line empty.
  my_snprintf(buffer, sizeof(buffer), "%s\n%s\n%s\n%s", type_text,
              unit_activity_text(punit), home_text, nearest_text);
  return buffer;
}

namespace {

// The same number means a unit type or an improvement depending on the flag, so both must come
// from the same source.
const char *production_name(bool is_unit, int id)
{
  return is_unit ? get_unit_type(id)->name : get_improvement_name(id);
}

} // namespace

void client_change_all(cid from, cid to)
{
  if (!game.player_ptr) {
    return;
  }
  bool from_is_unit, to_is_unit;
  int from_id, to_id;
  char buf[512];
  int last_request_id = 0;

  cid_decode(from, &from_is_unit, &from_id);
  cid_decode(to, &to_is_unit, &to_id);
  my_snprintf(buf, sizeof(buf),
              "Game: Changing production of every %s into %s.",
              production_name(from_is_unit, from_id),
              production_name(to_is_unit, to_id));
  append_output_window(buf);

  // Requests made in the loop are buffered and sent together when the buffering ends.
  connection_do_buffer(&aconnection);
  city_list_iterate(game.player_ptr->cities, pcity) {
    if (cid_encode_from_city(pcity) == from
        && city_can_build_impr_or_unit(pcity, to)) {
      // Only the latest id is kept. It stays 0 if no city qualifies, and then the reports are not
      // frozen.
      last_request_id = city_change_production(pcity, to_is_unit, to_id);
    }
  } city_list_iterate_end;
  connection_do_unbuffer(&aconnection);

  reports_freeze_till(last_request_id);
}

void cityrep_buy(struct city *pcity)
{
  char buf[512];
  const int cost = city_buy_cost(pcity);

  // Tested before the gold, so coinage is refused however much the player has.
  if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL) {
    my_snprintf(buf, sizeof(buf), "Game: You don't buy %s in %s!",
                get_improvement_name(B_CAPITAL), pcity->name);
    append_output_window(buf);
    return;
  }
  if (game.player_ptr && game.player_ptr->economic.gold >= cost) {
    city_buy_production(pcity);
    return;
  }
  // Reached with too little gold or without a player, in which case the gold is given as 0.
  my_snprintf(
      buf, sizeof(buf), "Game: %s costs %d gold and you only have %d gold.",
      production_name(pcity->is_building_unit, pcity->currently_building),
      cost, game.player_ptr ? game.player_ptr->economic.gold : 0);
  append_output_window(buf);
}

void write_chatline_content(const char *txt)
{
  // Mode "w" replaces an earlier export.
  FILE *fp = fopen("zyrgame.log", "w");

  append_output_window("Exporting output window to zyrgame.log ...");
  if (!fp) {
    append_output_window("Export failed, couldn't write to file.");
    return;
  }
  fputs(txt, fp);
  fclose(fp);
  append_output_window("Export complete.");
}
