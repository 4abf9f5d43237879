/* Client utilities. */
#include "climisc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "chatline_common.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "city.h"
#include "clitext.h"
#include "control.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "support.h"
#include "terrain.h"
#include "unittype.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "messagewin_common.h"
#include "packets.h"
#include "packhand.h"
#include "plrdlg_common.h"
#include "repodlgs_common.h"
#include "tech.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

void client_remove_unit(struct unit *punit)
{
  const int x = punit->x, y = punit->y;
  const int hc = punit->homecity;
  struct unit *focus = get_unit_in_focus();

  freelog(LOG_DEBUG, "removing unit %d, %s %s (%d %d) hcity %d", punit->id,
          get_nation_name(unit_owner(punit)->nation), unit_name(punit->type),
          punit->x, punit->y, hc);

  if (focus == punit) {
    set_unit_focus(nullptr);
    game_remove_unit(punit);
    update_unit_focus();
  } else {
    game_remove_unit(punit);
    focus = get_unit_in_focus();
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

  pcity = game.player_ptr ? player_find_city_by_id(game.player_ptr, hc)
                          : nullptr;
  if (pcity) {
    refresh_city_dialog(pcity);
    freelog(LOG_DEBUG, "home city %s, %s, (%d %d)", pcity->name,
            get_nation_name(city_owner(pcity)->nation), pcity->x, pcity->y);
  }

  refresh_tile_mapcanvas(x, y, false);
}

void city_free_info_units(struct city *pcity)
{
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
  const int x = pcity->x, y = pcity->y;

  freelog(LOG_DEBUG, "removing city %s, %s, (%d %d)", pcity->name,
          get_nation_name(city_owner(pcity)->nation), x, y);

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (city_got_building(pcity, i)) {
      city_remove_improvement(pcity, i);
    }
  }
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

  game_remove_player(get_player(plrno));
  game_renumber_players(plrno);

  /* The cities and units of the moved players name their new slot. */
  for (int i = plrno; i < game.nplayers; i++) {
    unit_list_iterate(game.players[i].units, punit) {
      punit->owner = i;
    } unit_list_iterate_end;
    city_list_iterate(game.players[i].cities, pcity) {
      pcity->owner = i;
    } city_list_iterate_end;
  }
}

void create_event(int x, int y, enum event_type event, const char *format,
                  ...)
{
  struct packet_generic_message packet = {};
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
  const int max_dist = MAX(map.xsize / 2, map.ysize / 2);

  auto known_at = [&](int x, int y) {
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

  for (int dist = 0; dist <= max_dist; dist++) {
    for (int x = cx - dist; x <= cx + dist; x++) {
      if (known_at(x, cy + dist) || known_at(x, cy - dist)) {
        return;
      }
    }
    for (int y = cy - dist + 1; y <= cy + dist - 1; y++) {
      if (known_at(cx + dist, y) || known_at(cx - dist, y)) {
        return;
      }
    }
  }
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
  if (count <= 0 && level <= 3) {
    return clamp_to_icons(level);
  }
  return clamp_to_icons(MIN(8, MAX(0, count + 4) / 5 + 3));
}

}  // namespace

int client_research_sprite(void)
{
  if (!game.player_ptr) {
    return 0;
  }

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
  if (request_id != 0) {
    reports_freeze();
    set_reports_thaw_request(request_id);
  }
}

int concat_tile_activity_text(char *buf, size_t size, int x, int y)
{
  int total[ACTIVITY_LAST] = {}, rate[ACTIVITY_LAST] = {};
  int listed = 0;

  if (size == 0) {
    return 0;
  }
  buf[0] = '\0';
  if (!normalize_map_pos(&x, &y)) {
    return 0;
  }
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity < 0 || punit->activity >= ACTIVITY_LAST) {
      continue;
    }
    const int move_rate = unit_type(punit)->move_rate;
    const int r = move_rate > 0 ? move_rate / SINGLE_MOVE : 1;

    total[punit->activity] += punit->activity_count;
    if (punit->moves_left > 0) {
      total[punit->activity] += r;
    }
    rate[punit->activity] += r;
  } unit_list_iterate_end;

  for (int a = 0; a < ACTIVITY_LAST; a++) {
    const auto act = static_cast<enum unit_activity>(a);

    if (!is_build_or_clean_activity(act) || rate[a] <= 0) {
      continue;
    }
    const int remains = map_activity_time(a, x, y) - total[a];
    const int turns = remains > 0 ? (remains + rate[a] - 1) / rate[a] + 1 : 1;
    const size_t len = strlen(buf);

    my_snprintf(buf + len, size - len, "%s%s(%d)", listed > 0 ? "/" : "",
                get_activity_text(act), turns);
    listed++;
  }
  return listed;
}

/* PLACEHOLDER: the duration texts are not built yet; minutes and seconds
 * stand in for them. */
void format_duration(char *buffer, size_t buffer_size, int duration)
{
  if (duration < 0) {
    duration = 0;
  }
  snprintf(buffer, buffer_size, "%d:%02d", duration / 60, duration % 60);
}

void write_chatline_content(const char *txt)
{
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
