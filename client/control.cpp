/* Unit focus and hover state.  The focus, the blinking unit and the units
 * of a shown combat are held by id, so that a removed unit is never
 * returned. */
#include "control.h"

#include <cassert>
#include <deque>
#include <utility>

#include "city.h"
#include "citydlg_g.h"
#include "dialogs_g.h"
#include "game.h"
#include "goto.h"
#include "gui_main_g.h"
#include "map.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "options.h"
#include "player.h"
#include "tilespec_draw.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

// Decides which of the player's units has the focus and shows it on the map. set_unit_focus is the
// one place that gives a unit the focus; update_unit_focus keeps the current unit while it can
// still act and otherwise calls advance_unit_focus, which searches the player's units for the
// next. A request that gives up the focus first changes the unit's focus_status and then advances.
// The focus is looked up anew from its id at each use, so callers must be ready for none. Caravan
// and diplomat arrivals wait in queues and are handed to one dialog at a time.
enum cursor_hover_state hover_state = HOVER_NONE;
int hover_unit = 0;
bool draw_goto_line = true;
bool non_ai_unit_focus = false;

namespace {

int focus_unit_id = 0;
// Stays -1 until store_focus has seen a focus unit.
int previous_focus_id = -1;
int attacking_id = 0, defending_id = 0;
int blinking_id = 0;
bool is_shown = false;
// With prev_activity and prev_hp this records what update_unit_pix_label drew last; 200,
// ACTIVITY_UNKNOWN and -1 stand for no unit drawn.
int prev_unit_type = 200;
enum unit_activity prev_activity = ACTIVITY_UNKNOWN;
int prev_hp = -1;

std::deque<int> caravan_arrivals;
// Pairs of diplomat id and target id; the target may be a unit or a city.
std::deque<std::pair<int, int>> diplomat_arrivals;

/* The player's own unit with that id, or none. */
struct unit *own_unit(int id)
{
  return game.player_ptr ? player_find_unit_by_id(game.player_ptr, id)
                         : nullptr;
}

/* The best unit to take the focus, or none. */
struct unit *find_best_focus_candidate(bool accept_current)
{
  struct unit *focus = get_unit_in_focus();
  int x, y;

  if (!game.player_ptr) {
    return nullptr;
  }
  // Distances count from the focus unit, so the focus passes to a near neighbour; without a focus
  // they count from the middle of the map view.
  if (focus) {
    x = focus->x;
    y = focus->y;
  } else {
    get_center_tile_mapcanvas(&x, &y);
  }

  struct unit *best = nullptr;
  int best_dist = 99999;

  unit_list_iterate(game.player_ptr->units, punit) {
    // Units marked FOCUS_WAIT or FOCUS_DONE fail the status test, which is how waiting and
    // finished units are passed over.
    if ((punit != focus || accept_current)
        && punit->focus_status == FOCUS_AVAIL
        && punit->activity == ACTIVITY_IDLE && punit->moves_left > 0
        && !punit->done_moving && !punit->ai.control) {
      const int d = sq_map_distance(punit->x, punit->y, x, y);

      /* Only a strictly nearer unit replaces the best: of equally near
       * units the first in the list wins. */
      if (d < best_dist) {
        best = punit;
        best_dist = d;
      }
    }
  } unit_list_iterate_end;
  return best;
}

} // namespace

struct unit *get_unit_in_focus(void)
{
  struct unit *punit = own_unit(focus_unit_id);

  // The lookup also writes: the id of a unit that is gone becomes 0 here.
  if (!punit) {
    focus_unit_id = 0;
  }
  return punit;
}

void store_focus(void)
{
  // With no focus the earlier id is kept, so the last unit can still be recalled after the focus
  // went to none.
  if (struct unit *focus = get_unit_in_focus()) {
    previous_focus_id = focus->id;
  }
}

void set_unit_focus(struct unit *punit)
{
  struct unit *old = get_unit_in_focus();

  // This must come before focus_unit_id changes, because store_focus reads the old focus. Giving
  // the focus to the same unit again leaves the remembered one alone.
  if (punit != old) {
    store_focus();
  }
  focus_unit_id = punit ? punit->id : 0;

  if (punit) {
    // This works on get_unit_in_focus, so focus_unit_id has to be set already.
    auto_center_on_focus_unit();
    punit->focus_status = FOCUS_AVAIL;
    refresh_tile_mapcanvas(punit->x, punit->y, false);
    // Taking the focus stops a busy or automatic unit: our copy is changed at once, then the new
    // activity is requested.
    if (punit->activity != ACTIVITY_IDLE || punit->ai.control) {
      set_unit_activity(punit, ACTIVITY_IDLE);
      punit->ai.control = false;
      refresh_unit_city_dialogs(punit);
      request_new_unit_activity(punit, ACTIVITY_IDLE);
    }
  }
  // When both units share a tile, the redraw above has covered it.
  if (old && (!punit || !same_pos(old->x, old->y, punit->x, punit->y))) {
    refresh_tile_mapcanvas(old->x, old->y, false);
  }
  update_unit_info_label(punit);
  update_menus();
}

void set_unit_focus_and_select(struct unit *punit)
{
  set_unit_focus(punit);
  if (punit) {
    put_cross_overlay_tile(punit->x, punit->y);
  }
}

void update_unit_focus(void)
{
  struct unit *focus = get_unit_in_focus();

  // A unit under way on a goto keeps the focus too, as long as it has moves left.
  if (focus
      && (focus->activity == ACTIVITY_IDLE || focus->activity == ACTIVITY_GOTO)
      && !focus->done_moving && focus->moves_left != 0 && !focus->ai.control) {
    return;
  }
  advance_unit_focus();
}

// Searches in up to three passes: available units other than the current one, then the same after
// waiting units are made available, then the current unit as well. If a lone idle unit is told to
// wait, the first pass finds nothing, its FOCUS_WAIT becomes FOCUS_AVAIL, the second pass skips it
// as the current unit, and the third returns it. Units marked FOCUS_DONE are not brought back
// here.
void advance_unit_focus(void)
{
  struct unit *old = get_unit_in_focus();
  const bool old_ai = old && old->ai.control;
  struct unit *candidate = find_best_focus_candidate(false);

  set_hover_state(nullptr, HOVER_NONE);
  if (!candidate && game.player_ptr) {
    unit_list_iterate(game.player_ptr->units, punit) {
      if (punit->focus_status == FOCUS_WAIT) {
        punit->focus_status = FOCUS_AVAIL;
      }
    } unit_list_iterate_end;
    candidate = find_best_focus_candidate(false);
    if (!candidate) {
      candidate = find_best_focus_candidate(true);
    }
  }

  set_unit_focus(candidate);

  if (old && !old_ai) {
    non_ai_unit_focus = true;
  }
  // The turn ends by itself only on the change from a focus unit to none, so a call that starts
  // without a focus never ends it.
  if (auto_turn_done && old && !get_unit_in_focus() && non_ai_unit_focus) {
    key_end_turn();
  }
}

void auto_center_on_focus_unit(void)
{
  struct unit *focus = get_unit_in_focus();

  if (focus && auto_center_on_unit
      && !tile_visible_and_not_on_border_mapcanvas(focus->x, focus->y)) {
    center_tile_mapcanvas(focus->x, focus->y);
  }
}

// Any state but HOVER_NONE needs a unit. The goto state is left on every call, so a route must be
// sent before the hover state is changed.
void set_hover_state(struct unit *punit, enum cursor_hover_state state)
{
  assert(punit || state == HOVER_NONE);
  draw_goto_line = true;
  hover_unit = punit ? punit->id : 0;
  hover_state = state;
  exit_goto_state();
}

void request_unit_wait(struct unit *punit)
{
  punit->focus_status = FOCUS_WAIT;
  // A unit without the focus is only marked; the focus stays where it is.
  if (punit == get_unit_in_focus()) {
    advance_unit_focus();
  }
}

void request_unit_move_done(void)
{
  if (struct unit *focus = get_unit_in_focus()) {
    focus->focus_status = FOCUS_DONE;
    advance_unit_focus();
  }
}

void request_center_focus_unit(void)
{
  if (struct unit *focus = get_unit_in_focus()) {
    center_tile_mapcanvas(focus->x, focus->y);
  }
}

void key_recall_previous_focus_unit(void)
{
  // set_unit_focus stores the unit being left, so recalling twice returns to the first unit.
  if (struct unit *punit =
          own_unit(previous_focus_id > 0 ? previous_focus_id : 0)) {
    set_unit_focus_and_select(punit);
  }
}

struct unit *find_visible_unit(struct tile *ptile)
{
  if (!ptile || unit_list_size(&ptile->units) == 0) {
    return nullptr;
  }

  /* The units of a shown combat, then the focus unit. */
  for (const int id : {attacking_id, defending_id, focus_unit_id}) {
    if (id != 0) {
      if (struct unit *punit = unit_list_find(&ptile->units, id)) {
        return punit;
      }
    }
  }
  // On a city tile only the units sought above are returned; others are left to the city.
  if (ptile->city) {
    return nullptr;
  }

  const int me = game.player_ptr ? game.player_ptr->player_no : -1;
  struct unit *first_own = nullptr, *foreign_transporter = nullptr,
              *first_foreign = nullptr;

  unit_list_iterate(ptile->units, punit) {
    // Carried units are passed over, including those with CARRIED_BY_UNSEEN.
    if (punit->transported_by != -1) {
      continue;
    }
    if (punit->owner == me) {
      // The order of choice is an own transporter, the first own unit, a visible foreign
      // transporter, then the first visible foreign unit. Only the own transporter may end the
      // loop early, since an own unit later in the list still beats a foreign one.
      if (get_transporter_capacity(punit) > 0) {
        return punit;
      }
      if (!first_own) {
        first_own = punit;
      }
    } else if (!foreign_transporter
               && player_can_see_unit(game.player_ptr, punit)) {
      if (get_transporter_capacity(punit) > 0) {
        foreign_transporter = punit;
      } else if (!first_foreign) {
        first_foreign = punit;
      }
    }
  } unit_list_iterate_end;

  if (first_own) {
    return first_own;
  }
  return foreign_transporter ? foreign_transporter : first_foreign;
}

void blink_active_unit(void)
{
  struct unit *focus = get_unit_in_focus();

  if (!focus) {
    return;
  }
  // A new focus unit starts as shown, so its first blink draws the tile without it.
  if (focus->id != blinking_id) {
    blinking_id = focus->id;
    is_shown = true;
  }
  if (is_shown) {
    // The hidden state is set only around this redraw, so that other redraws between blinks still
    // draw the unit.
    set_focus_unit_hidden_state(true);
    refresh_tile_mapcanvas(focus->x, focus->y, true);
    set_focus_unit_hidden_state(false);
  } else {
    refresh_tile_mapcanvas(focus->x, focus->y, true);
  }
  is_shown = !is_shown;
}

void update_unit_pix_label(struct unit *punit)
{
  if (punit && get_client_state() != CLIENT_GAME_OVER_STATE) {
    if (punit->type != prev_unit_type || punit->activity != prev_activity
        || punit->hp != prev_hp) {
      set_unit_icon(-1, punit);
      prev_unit_type = punit->type;
      prev_activity = punit->activity;
      prev_hp = punit->hp;
    }

    int i = 0;

    // Here i counts all other units on the tile, even those without an icon slot. With
    // num_units_below at 4, two others fill slots 0 and 1, and 2 and 3 are emptied; six others
    // fill all four and turn on the arrow.
    unit_list_iterate(map_get_tile(punit->x, punit->y)->units, aunit) {
      if (aunit == punit) {
        continue;
      }
      if (i < num_units_below) {
        set_unit_icon(i, aunit);
      }
      i++;
    } unit_list_iterate_end;

    if (i > num_units_below) {
      set_unit_icons_more_arrow(true);
    } else {
      set_unit_icons_more_arrow(false);
      for (; i < num_units_below; i++) {
        set_unit_icon(i, nullptr);
      }
    }
  } else {
    prev_unit_type = 200;
    prev_activity = ACTIVITY_UNKNOWN;
    prev_hp = -1;
    // Slot -1 is the unit's own icon, the rest are for the units below it.
    for (int i = -1; i < num_units_below; i++) {
      set_unit_icon(i, nullptr);
    }
    set_unit_icons_more_arrow(false);
  }
}

// Null arguments clear the ids, after which find_visible_unit no longer prefers these units.
void set_units_in_combat(struct unit *pattacker, struct unit *pdefender)
{
  attacking_id = pattacker ? pattacker->id : 0;
  defending_id = pdefender ? pdefender->id : 0;
}

// A null unit adds nothing and only moves the queue on. While a dialog is open the arrival just
// waits.
void process_caravan_arrival(struct unit *punit)
{
  if (punit) {
    caravan_arrivals.push_back(punit->id);
  }
  if (caravan_dialog_is_open()) {
    return;
  }
  while (!caravan_arrivals.empty()) {
    const int id = caravan_arrivals.front();

    caravan_arrivals.pop_front();

    struct unit *caravan = own_unit(id);

    // The caravan may have been lost or moved while queued, so everything is checked again; an
    // entry that fails is dropped and the next one tried.
    if (!caravan
        || !(unit_can_help_build_wonder_here(caravan)
             || unit_can_est_traderoute_here(caravan))
        || (game.player_ptr->ai.control && !ai_popup_windows)) {
      continue;
    }
    struct city *pcity_dest = map_get_city(caravan->x, caravan->y);
    struct city *pcity_home = find_city_by_id(caravan->homecity);

    if (pcity_dest && pcity_home) {
      popup_caravan_dialog(caravan, pcity_home, pcity_dest);
      return;
    }
  }
}

// Works like process_caravan_arrival; a null diplomat or a victim_id of 0 queues nothing.
void process_diplomat_arrival(struct unit *pdiplomat, int victim_id)
{
  if (pdiplomat && victim_id != 0) {
    diplomat_arrivals.emplace_back(pdiplomat->id, victim_id);
  }
  if (diplomat_dialog_is_open()) {
    return;
  }
  while (!diplomat_arrivals.empty()) {
    const auto [diplomat_id, target_id] = diplomat_arrivals.front();

    diplomat_arrivals.pop_front();

    struct unit *diplomat = own_unit(diplomat_id);

    if (!diplomat || !unit_flag(diplomat, F_DIPLOMAT)) {
      continue;
    }
    // The id alone does not tell what the target is, so both lookups are made and the unit is
    // tried before the city.
    struct city *pcity = find_city_by_id(target_id);
    struct unit *punit = find_unit_by_id(target_id);

    if (punit
        && is_diplomat_action_available(diplomat, DIPLOMAT_ANY_ACTION,
                                        punit->x, punit->y)
        && diplomat_can_do_action(diplomat, DIPLOMAT_ANY_ACTION, punit->x,
                                  punit->y)) {
      popup_diplomat_dialog(diplomat, punit->x, punit->y);
      return;
    }
    if (pcity
        && is_diplomat_action_available(diplomat, DIPLOMAT_ANY_ACTION,
                                        pcity->x, pcity->y)
        && diplomat_can_do_action(diplomat, DIPLOMAT_ANY_ACTION, pcity->x,
                                  pcity->y)) {
      popup_diplomat_dialog(diplomat, pcity->x, pcity->y);
      return;
    }
  }
}

void control_reset(void)
{
  focus_unit_id = 0;
  previous_focus_id = -1;
  attacking_id = defending_id = 0;
  blinking_id = 0;
  is_shown = false;
  hover_state = HOVER_NONE;
  hover_unit = 0;
  draw_goto_line = true;
  prev_unit_type = 200;
  prev_activity = ACTIVITY_UNKNOWN;
  prev_hp = -1;
  caravan_arrivals.clear();
  diplomat_arrivals.clear();
}
