/* Map clicks, unit moves, view toggles and key commands. */
#include "control.h"

#include <cstdlib>

#include "audio.h"
#include "chatline_common.h"
#include "city.h"
#include "citydlg_g.h"
#include "climap.h"
#include "dialogs_g.h"
#include "game.h"
#include "goto.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* The player's own unit with that id, or none. */
struct unit *own_unit(int id)
{
  return game.player_ptr ? player_find_unit_by_id(game.player_ptr, id)
                         : nullptr;
}

// False for no city and for a client without a player, so do_map_click can pass the result of
// map_get_city unchecked.
bool is_mine(const struct city *pcity)
{
  return pcity && game.player_ptr && city_owner(pcity) == game.player_ptr;
}

} // namespace

/* ---- map clicks -------------------------------------------------------- */

void do_map_click(int x, int y)
{
  // This may rewrite x and y, so the lookups have to follow it.
  if (!normalize_map_pos(&x, &y)) {
    return;
  }
  struct city *pcity = map_get_city(x, y);
  struct tile *ptile = map_get_tile(x, y);
  struct unit *punit = own_unit(hover_unit);

  // If the hover unit is gone, the click is handled as an ordinary one.
  if (punit && hover_state != HOVER_NONE) {
    switch (hover_state) {
    case HOVER_NONE:
      break;
    case HOVER_GOTO:
      do_unit_goto(x, y);
      break;
    case HOVER_NUKE:
      // At distance 2 a unit needs 6 in moves_left to get past this test; with 5 it is too far.
      if (3 * real_map_distance(punit->x, punit->y, x, y)
          > punit->moves_left) {
        append_output_window("Game: Too far for this unit.");
      } else if (!same_pos(punit->x, punit->y, x, y)) {
        /* The nuke request detonates where the unit stands, not on the
         * tile clicked. */
        append_output_window("Game: Move the unit to the target first; it "
                             "detonates where it stands.");
      } else if (!pcity) {
        /* A city is attacked by moving onto it, not by this request. */
        do_unit_nuke(punit);
      }
      break;
    case HOVER_PARADROP:
      do_unit_paradrop_to(punit, x, y);
      break;
    case HOVER_CONNECT:
      popup_unit_connect_dialog(punit, x, y);
      break;
    case HOVER_PATROL:
      do_unit_patrol_to(punit, x, y);
      break;
    }
    // Every order ends the hover state, even one that was refused with a message, so the next
    // click is an ordinary one.
    set_hover_state(nullptr, HOVER_NONE);
    // hover_unit is 0 by now, so the label's unit is looked up by its own id.
    update_unit_info_label(own_unit(punit->id));
    return;
  }

  // An own city comes before any units on its tile.
  if (is_mine(pcity)) {
    popup_city_dialog(pcity, false);
    return;
  }

  const int count = unit_list_size(&ptile->units);

  // A lone unit whose occupy is not 0 goes to the selection dialog below, as a stack does. An
  // empty tile does nothing, and neither does a lone foreign unit outside a city.
  if (count == 1 && unit_list_get(&ptile->units, 0)->occupy == 0) {
    struct unit *lone = unit_list_get(&ptile->units, 0);

    if (game.player_ptr && lone->owner == game.player_ptr->player_no) {
      if (can_unit_do_activity(lone, ACTIVITY_IDLE)) {
        set_unit_focus_and_select(lone);
      }
    } else if (pcity) {
      /* So that the unit is not hidden behind the city. */
      popup_unit_select_dialog(ptile);
    }
  } else if (count > 0) {
    popup_unit_select_dialog(ptile);
  }
}

// Acts on hover_unit, not on the focus, and only in the goto hover state; a unit that has gone
// sends nothing but still ends the state.
void do_unit_goto(int x, int y)
{
  if (hover_unit == 0 || hover_state != HOVER_GOTO) {
    return;
  }
  if (struct unit *punit = own_unit(hover_unit)) {
    // Without a drawn line there is no route to send, only the destination.
    if (!draw_goto_line) {
      send_goto_unit(punit, x, y);
    } else {
      int dest_x, dest_y;

      draw_line(x, y);
      get_line_dest(&dest_x, &dest_y);
      // The line is drawn to the clicked tile first and its end is then read back; an end
      // elsewhere means that no route was found, and nothing is sent.
      if (same_pos(dest_x, dest_y, x, y)) {
        send_goto_route(punit);
      } else {
        append_output_window("Game: Didn't find a route to the destination!");
      }
    }
  }
  set_hover_state(nullptr, HOVER_NONE);
}

void do_unit_patrol_to(struct unit *punit, int x, int y)
{
  if (is_air_unit(punit)) {
    append_output_window("Game: Sorry, airunit patrol not yet implemented.");
    return;
  }
  int dest_x, dest_y;

  draw_line(x, y);
  get_line_dest(&dest_x, &dest_y);
  if (same_pos(dest_x, dest_y, x, y)) {
    send_patrol_route(punit);
  } else {
    append_output_window("Game: Didn't find a route to the destination!");
  }
  // set_hover_state leaves the goto state, so the route is sent before it.
  set_hover_state(nullptr, HOVER_NONE);
}

/* ---- unit moves -------------------------------------------------------- */

void do_move_unit(struct unit *punit, struct unit *target_unit, bool carried)
{
  const int x = punit->x, y = punit->y;
  int dest_x = target_unit->x, dest_y = target_unit->y;

  // Tested before anything is changed, so a bad position leaves the unit where it was.
  if (!normalize_map_pos(&dest_x, &dest_y)) {
    freelog(LOG_ERROR, "do_move_unit: unit %d sent off the map to (%d, %d)",
            punit->id, target_unit->x, target_unit->y);
    return;
  }
  // A move to a tile that is not adjacent counts as a teleport and gets neither sound nor
  // animation.
  const bool teleported = !is_tiles_adjacent(x, y, dest_x, dest_y);
  const bool is_own =
      game.player_ptr && punit->owner == game.player_ptr->player_no;

  if (!teleported && punit->activity != ACTIVITY_SENTRY && !carried) {
    audio_play_sound(unit_type(punit)->sound_move,
                     unit_type(punit)->sound_move_alt);
  }

  unit_list_unlink(&map_get_tile(x, y)->units, punit);
  if (!carried) {
    refresh_tile_mapcanvas(x, y, false);
  }

  // The view follows own units only, and not those on goto or sentry. It is centred before the
  // animation, so that the move is seen.
  if (is_own && auto_center_on_unit && punit->activity != ACTIVITY_GOTO
      && punit->activity != ACTIVITY_SENTRY
      && !tile_visible_and_not_on_border_mapcanvas(dest_x, dest_y)) {
    center_tile_mapcanvas(dest_x, dest_y);
  }

  if (!carried && !teleported) {
    int dx, dy;

    // The step is taken from map_distance_vector rather than by subtracting coordinates, which
    // would be wrong across a wrapped map edge.
    map_distance_vector(&dx, &dy, x, y, dest_x, dest_y);
    if (smooth_move_units) {
      move_unit_map_canvas(punit, x, y, dx, dy);
    }
    refresh_tile_mapcanvas(x, y, false);
  }

  punit->x = dest_x;
  punit->y = dest_y;
  unit_list_insert(&map_get_tile(dest_x, dest_y)->units, punit);

  /* What the player sees of partly invisible units nearby may change. */
  for (int j = -2; j <= 2; j++) {
    for (int i = -2; i <= 2; i++) {
      int x1 = dest_x + i, y1 = dest_y + j;

      if (!normalize_map_pos(&x1, &y1)) {
        continue;
      }
      bool invisible = false;

      unit_list_iterate(map_get_tile(x1, y1)->units, other) {
        if (unit_flag(other, F_PARTIAL_INVIS)) {
          invisible = true;
        }
      } unit_list_iterate_end;
      if (invisible) {
        refresh_tile_mapcanvas(x1, y1, false);
      }
    }
  }

  if (!carried && tile_get_known(dest_x, dest_y) == TILE_KNOWN) {
    refresh_tile_mapcanvas(dest_x, dest_y, false);
  }
  // The menus can depend on the tile the focus unit stands on.
  if (punit == get_unit_in_focus()) {
    update_menus();
  }
}

/* ---- view toggles ------------------------------------------------------ */

namespace {

// Takes the option by reference, so one helper serves all the view switches; when the view may not
// be changed, the option keeps its value and nothing is redrawn.
void toggle(bool &option)
{
  if (!can_client_change_view()) {
    return;
  }
  option = !option;
  update_map_canvas_visible();
}

} // namespace

void request_toggle_map_grid(void)
{
  toggle(draw_map_grid);
}
void request_toggle_map_borders(void)
{
  toggle(draw_borders);
}
void request_toggle_city_names(void)
{
  toggle(draw_city_names);
}
void request_toggle_city_growth(void)
{
  toggle(draw_city_growth);
}
void request_toggle_city_productions(void)
{
  toggle(draw_city_productions);
}
void request_toggle_terrain(void)
{
  toggle(draw_terrain);
}
void request_toggle_coastline(void)
{
  toggle(draw_coastline);
}
void request_toggle_roads_rails(void)
{
  toggle(draw_roads_rails);
}
void request_toggle_irrigation(void)
{
  toggle(draw_irrigation);
}
void request_toggle_mines(void)
{
  toggle(draw_mines);
}
void request_toggle_fortress_airbase(void)
{
  toggle(draw_fortress_airbase);
}
void request_toggle_specials(void)
{
  toggle(draw_specials);
}
void request_toggle_pollution(void)
{
  toggle(draw_pollution);
}
void request_toggle_cities(void)
{
  toggle(draw_cities);
}
void request_toggle_units(void)
{
  toggle(draw_units);
}
void request_toggle_focus_unit(void)
{
  toggle(draw_focus_unit);
}

void request_toggle_fog_of_war(void)
{
  // toggle makes this test as well, but does not report the result; testing here keeps the
  // overview from being redrawn for nothing.
  if (!can_client_change_view()) {
    return;
  }
  toggle(draw_fog_of_war);
  refresh_overview_canvas();
  refresh_overview_viewrect();
}

/* ---- key commands ------------------------------------------------------ */

namespace {

/* Runs the command on the focus unit, if any. */
template <typename F> void with_focus(F f)
{
  // The unit is looked up when the key is pressed, and without a focus the key does nothing.
  if (struct unit *focus = get_unit_in_focus()) {
    f(focus);
  }
}

// An activity that the unit cannot do is dropped without a message.
void activity_if_possible(enum unit_activity act)
{
  with_focus([act](struct unit *focus) {
    if (can_unit_do_activity(focus, act)) {
      request_new_unit_activity(focus, act);
    }
  });
}

} // namespace

void key_unit_move(int gui_dir)
{
  // The range is checked before the cast to direction8, which has to be given a real direction.
  // The direction on the screen is then turned into one on the map, as the two can differ.
  if (gui_dir < 0 || gui_dir > 7) {
    return;
  }
  with_focus([gui_dir](struct unit *focus) {
    request_move_unit_direction(
        focus, gui_to_map_dir(static_cast<enum direction8>(gui_dir)));
  });
}

void key_unit_build_city(void)
{
  with_focus(request_unit_build_city);
}

void key_unit_build_wonder(void)
{
  with_focus([](struct unit *focus) {
    // The flag is checked here, so the key does nothing for other units; the packet type tells
    // request_unit_caravan_action which of its actions is meant.
    if (unit_flag(focus, F_HELP_WONDER)) {
      request_unit_caravan_action(focus, PACKET_UNIT_HELP_BUILD_WONDER);
    }
  });
}

void key_unit_traderoute(void)
{
  with_focus([](struct unit *focus) {
    if (unit_flag(focus, F_TRADE_ROUTE)) {
      request_unit_caravan_action(focus, PACKET_UNIT_ESTABLISH_TRADE);
    }
  });
}

void key_unit_connect(void)
{
  // request_unit_connect takes no unit, so with_focus does not fit and the focus is tested
  // directly.
  if (get_unit_in_focus()) {
    request_unit_connect();
  }
}

void key_unit_diplomat_actions(void)
{
  with_focus([](struct unit *focus) {
    struct city *pcity = map_get_city(focus->x, focus->y);

    // With a dialog already open the key is ignored; otherwise process_diplomat_arrival would
    // queue the request and bring it up later.
    if (is_diplomat_unit(focus) && pcity && !diplomat_dialog_is_open()
        && diplomat_can_do_action(focus, DIPLOMAT_ANY_ACTION, focus->x,
                                  focus->y)) {
      // Goes through the arrival queue with the city as target, so arrivals already waiting are
      // dealt with first.
      process_diplomat_arrival(focus, pcity->id);
    }
  });
}

void key_unit_done(void)
{
  // Ends in advance_unit_focus, so the next unit has the focus on return.
  if (get_unit_in_focus()) {
    request_unit_move_done();
  }
}

void key_unit_wait(void)
{
  with_focus(request_unit_wait);
}

void key_unit_goto(void)
{
  if (get_unit_in_focus()) {
    request_unit_goto();
  }
}

void key_unit_patrol(void)
{
  if (get_unit_in_focus()) {
    request_unit_patrol();
  }
}

void key_unit_nuke(void)
{
  with_focus(request_unit_nuke);
}

void key_unit_paradrop(void)
{
  with_focus([](struct unit *focus) {
    // Only a unit able to paradrop now gets as far as the request.
    if (can_unit_paradrop(focus)) {
      request_unit_paradrop(focus);
    }
  });
}

void key_unit_unload(void)
{
  with_focus(request_unit_unload);
}
void key_unit_wakeup_others(void)
{
  with_focus(request_unit_wakeup);
}
void key_unit_disband(void)
{
  with_focus(request_unit_disband);
}
void key_unit_homecity(void)
{
  with_focus(request_unit_change_homecity);
}

void key_unit_pillage(void)
{
  with_focus([](struct unit *focus) {
    if (can_unit_do_activity(focus, ACTIVITY_PILLAGE)) {
      request_unit_pillage(focus);
    }
  });
}

void key_unit_road(void)
{
  with_focus([](struct unit *focus) {
    // One key serves both: a railroad is requested only where a plain road cannot be built.
    if (can_unit_do_activity(focus, ACTIVITY_ROAD)) {
      request_new_unit_activity(focus, ACTIVITY_ROAD);
    } else if (can_unit_do_activity(focus, ACTIVITY_RAILROAD)) {
      request_new_unit_activity(focus, ACTIVITY_RAILROAD);
    }
  });
}

void key_unit_irrigate(void)
{
  activity_if_possible(ACTIVITY_IRRIGATE);
}
void key_unit_mine(void)
{
  activity_if_possible(ACTIVITY_MINE);
}
void key_unit_transform(void)
{
  activity_if_possible(ACTIVITY_TRANSFORM);
}
void key_unit_fortress(void)
{
  activity_if_possible(ACTIVITY_FORTRESS);
}
void key_unit_airbase(void)
{
  activity_if_possible(ACTIVITY_AIRBASE);
}
void key_unit_pollution(void)
{
  activity_if_possible(ACTIVITY_POLLUTION);
}
void key_unit_fallout(void)
{
  activity_if_possible(ACTIVITY_FALLOUT);
}
void key_unit_fortify(void)
{
  activity_if_possible(ACTIVITY_FORTIFYING);
}
void key_unit_sentry(void)
{
  activity_if_possible(ACTIVITY_SENTRY);
}
void key_unit_auto_explore(void)
{
  activity_if_possible(ACTIVITY_EXPLORE);
}

void key_unit_auto_settle(void)
{
  with_focus([](struct unit *focus) {
    // This and key_unit_auto_attack send the same request; F_SETTLERS decides which of the two
    // keys works for a unit, so that no unit answers to both.
    if (unit_flag(focus, F_SETTLERS) && can_unit_do_auto(focus)) {
      request_unit_auto(focus);
    }
  });
}

void key_unit_auto_attack(void)
{
  with_focus([](struct unit *focus) {
    if (!unit_flag(focus, F_SETTLERS) && can_unit_do_auto(focus)) {
      request_unit_auto(focus);
    }
  });
}

// Cancels one step at a time. While a goto or patrol line is drawn, each call first tries to take
// back a waypoint, and only when none was popped is the hover state left. With two waypoints set,
// two calls remove them and the third ends the order.
void key_cancel_action(void)
{
  bool popped = false;

  cancel_tile_hiliting();
  if ((hover_state == HOVER_GOTO || hover_state == HOVER_PATROL)
      && draw_goto_line) {
    popped = goto_pop_waypoint();
  }
  if (hover_state != HOVER_NONE && !popped) {
    // Looked up before set_hover_state, which sets hover_unit to 0.
    struct unit *punit = own_unit(hover_unit);

    set_hover_state(nullptr, HOVER_NONE);
    update_unit_info_label(punit);
  }
}

void key_center_capital(void)
{
  struct city *capital =
      game.player_ptr ? find_palace(game.player_ptr) : nullptr;

  // A client without a player ends up in the message branch too, as capital is then null.
  if (capital) {
    center_tile_mapcanvas(capital->x, capital->y);
    put_cross_overlay_tile(capital->x, capital->y);
  } else {
    append_output_window("Game: Oh my! You seem to have no capital!");
  }
}

// Also called by advance_unit_focus when the turn is to end by itself.
void key_end_turn(void)
{
  send_turn_done();
}

void key_map_grid_toggle(void)
{
  request_toggle_map_grid();
}
void key_map_borders_toggle(void)
{
  request_toggle_map_borders();
}
void key_city_names_toggle(void)
{
  request_toggle_city_names();
}
void key_city_growth_toggle(void)
{
  request_toggle_city_growth();
}
void key_city_productions_toggle(void)
{
  request_toggle_city_productions();
}
void key_terrain_toggle(void)
{
  request_toggle_terrain();
}
void key_coastline_toggle(void)
{
  request_toggle_coastline();
}
void key_roads_rails_toggle(void)
{
  request_toggle_roads_rails();
}
void key_irrigation_toggle(void)
{
  request_toggle_irrigation();
}
void key_mines_toggle(void)
{
  request_toggle_mines();
}
void key_fortress_airbase_toggle(void)
{
  request_toggle_fortress_airbase();
}
void key_specials_toggle(void)
{
  request_toggle_specials();
}
void key_pollution_toggle(void)
{
  request_toggle_pollution();
}
void key_cities_toggle(void)
{
  request_toggle_cities();
}
void key_units_toggle(void)
{
  request_toggle_units();
}
void key_focus_unit_toggle(void)
{
  request_toggle_focus_unit();
}
void key_fog_of_war_toggle(void)
{
  request_toggle_fog_of_war();
}
