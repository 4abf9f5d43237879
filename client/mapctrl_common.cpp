/* Map control logic: the turn-done button state. */
#include "mapctrl_common.h"

#include "agents.h"
#include "game.h"
#include "log.h"
#include "mapctrl_g.h"
#include "mapview_g.h"
#include "options.h"
#include "zyrclient.h"

struct city *city_workers_display = nullptr;

namespace {

bool turn_done_state = false;
bool is_turn_done_state_valid = false;

}  // namespace

void update_turn_done_button_state(void)
{
  if (!is_turn_done_state_valid) {
    turn_done_state = false;
    is_turn_done_state_valid = true;
    set_turn_done_button_state(turn_done_state);
    freelog(LOG_DEBUG, "setting turn done button state init %d",
            turn_done_state);
  }

  const bool new_state = can_client_issue_orders() && game.player_ptr
                         && !game.player_ptr->turn_done && !agents_busy()
                         && !turn_done_sent;

  if (new_state == turn_done_state) {
    return;
  }
  freelog(LOG_DEBUG, "setting turn done button state from %d to %d",
          turn_done_state, new_state);
  turn_done_state = new_state;
  set_turn_done_button_state(turn_done_state);
  if (turn_done_state) {
    if (waiting_for_end_turn
        || (game.player_ptr->ai.control && !ai_manual_turn_done)) {
      send_turn_done();
    } else {
      update_turn_done_button(true);
    }
  }
}

bool get_turn_done_button_state(void)
{
  return is_turn_done_state_valid && turn_done_state;
}

void reset_turn_done_button_state(void)
{
  turn_done_state = false;
  is_turn_done_state_valid = false;
}

/* PLACEHOLDER: the production clipboard is not written yet. */
void upgrade_canvas_clipboard(void)
{
}
