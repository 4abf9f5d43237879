/* Unit order requests: each checks what the client can check cheaply and
 * sends one packet; the server checks the order again and answers. */
#include "control.h"

#include "chatline_common.h"
#include "city.h"
#include "citydlg_g.h"
#include "dialogs_g.h"
#include "game.h"
#include "goto.h"
#include "log.h"
#include "map.h"
#include "mapctrl_g.h"
#include "mapview_g.h"
#include "packets.h"
#include "path_finding.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* A unit request with city id -1, no position and an empty name. */
void send_unit_request(const struct unit *punit, enum packet_type type,
                       int city_id = -1, int x = -1, int y = -1)
{
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  req.city_id = city_id;
  req.x = x;
  req.y = y;
  req.name[0] = '\0';
  send_packet_unit_request(&aconnection, &req, type);
}

} // namespace

void request_move_unit_direction(struct unit *punit, int dir)
{
  // DIR_DX and DIR_DY are indexed by dir, so a value outside 0..7 has to be dropped before the
  // destination is worked out.
  if (dir < 0 || dir > 7) {
    return;
  }
  int dest_x = punit->x + DIR_DX[dir], dest_y = punit->y + DIR_DY[dir];

  if (!normalize_map_pos(&dest_x, &dest_y)) {
    return;
  }
  if (punit->moves_left > 0) {
    // The new position goes into a copy because the packet is built from a unit. The client's own
    // unit must stay on its old tile until the server has accepted the move.
    struct unit copy = *punit;

    copy.x = dest_x;
    copy.y = dest_y;
    send_move_unit(&copy);
  } else {
    // A unit with no moves left cannot step now, so the same neighbour is sent as a goto
    // destination instead.
    send_goto_unit(punit, dest_x, dest_y);
  }
}

void request_new_unit_activity(struct unit *punit, enum unit_activity act)
{
  request_new_unit_activity_targeted(punit, act, S_NO_SPECIAL);
}

void request_new_unit_activity_targeted(struct unit *punit,
                                        enum unit_activity act,
                                        enum tile_special_type tgt)
{
  // As with a move, only a copy carries the wanted activity. A caller that reads punit->activity
  // straight after the call still sees the old one, and a refused request leaves nothing to undo.
  struct unit copy = *punit;

  copy.activity = act;
  copy.activity_target = tgt;
  send_unit_info(&copy);
}

void request_unit_sentry(struct unit *punit)
{
  // A unit that is already on sentry sends nothing, so repeated key presses cost no packets.
  if (punit->activity != ACTIVITY_SENTRY
      && can_unit_do_activity(punit, ACTIVITY_SENTRY)) {
    request_new_unit_activity(punit, ACTIVITY_SENTRY);
  }
}

void request_unit_fortify(struct unit *punit)
{
  if (punit->activity != ACTIVITY_FORTIFYING
      && can_unit_do_activity(punit, ACTIVITY_FORTIFYING)) {
    request_new_unit_activity(punit, ACTIVITY_FORTIFYING);
  }
}

void request_unit_pillage(struct unit *punit)
{
  struct tile *ptile = map_get_tile(punit->x, punit->y);
  const int all = get_tile_infrastructure_set(ptile);
  const int pillaging = get_unit_tile_pillage_set(punit->x, punit->y);
  // Leaves out what other units on the tile are already pillaging. If all is 7 and pillaging is 1,
  // available is 6.
  const auto available = static_cast<enum tile_special_type>(all & ~pillaging);
  const enum tile_special_type preferred = get_preferred_pillage(available);
  const int would = preferred | map_get_infrastructure_prerequisite(preferred);

  // The dialog is worth opening only if something is left besides the preferred target, its
  // prerequisite and what is already being pillaged. With all 7, pillaging 1, preferred 4 and
  // prerequisite 2, would is 6 and nothing remains, so the preferred target is sent at once. If
  // all were 15, bit 8 would remain and the player would be asked, provided the option is on.
  if (game.rgame.pillage_select && (all & ~(would | pillaging)) != 0) {
    popup_pillage_dialog(punit, available);
  } else {
    request_new_unit_activity_targeted(punit, ACTIVITY_PILLAGE, preferred);
  }
}

void request_unit_build_city(struct unit *punit)
{
  // Founding starts with a request for a city name and not with the build request itself. Only the
  // unit id is sent, as the value of a generic packet.
  if (can_unit_build_city(punit)) {
    struct packet_generic_integer packet = {};

    packet.value = punit->id;
    send_packet_generic_integer(&aconnection, PACKET_CITY_NAME_SUGGEST_REQ,
                                &packet);
  } else {
    // The client expects a refusal here but sends the request all the same, with an empty name,
    // which leaves the verdict and its explanation to the server.
    send_unit_request(punit, PACKET_UNIT_BUILD_CITY);
  }
}

void request_unit_disband(struct unit *punit)
{
  send_unit_request(punit, PACKET_UNIT_DISBAND);
}

void request_unit_change_homecity(struct unit *punit)
{
  // The new home is the city on the unit's own tile. Outside a city nothing is sent and no message
  // is shown.
  if (struct city *pcity = map_get_city(punit->x, punit->y)) {
    send_unit_request(punit, PACKET_UNIT_CHANGE_HOMECITY, pcity->id);
  }
}

void request_unit_upgrade(struct unit *punit)
{
  if (struct city *pcity = map_get_city(punit->x, punit->y)) {
    send_unit_request(punit, PACKET_UNIT_UPGRADE, pcity->id);
  }
}

void request_unit_auto(struct unit *punit)
{
  if (can_unit_do_auto(punit)) {
    /* The server does not read the city id of this request. */
    send_unit_request(punit, PACKET_UNIT_AUTO);
  } else {
    append_output_window("Game: Only settler units and military units in "
                         "cities can be put in auto-mode.");
  }
}

void request_unit_caravan_action(struct unit *punit, int action)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  if (!pcity) {
    return;
  }
  // The action number is itself used as the packet type below, so any value but these two would
  // send a packet of some unrelated kind.
  if (action != PACKET_UNIT_ESTABLISH_TRADE
      && action != PACKET_UNIT_HELP_BUILD_WONDER) {
    freelog(LOG_ERROR, "Bad action (%d) in request_unit_caravan_action",
            action);
    return;
  }
  send_unit_request(punit, static_cast<enum packet_type>(action), pcity->id);
}

void request_unit_unload(struct unit *punit)
{
  if (get_transporter_capacity(punit) == 0) {
    append_output_window("Game: Only transporter units can be unloaded.");
    return;
  }
  // The id is kept because punit may no longer be valid once request_unit_wait has run. The unit
  // is looked up again by id, and if it is gone no unload is sent.
  const int id = punit->id;

  request_unit_wait(punit);
  if (struct unit *still = find_unit_by_id(id)) {
    send_unit_request(still, PACKET_UNIT_UNLOAD);
  }
}

void request_unit_airlift(struct unit *punit, struct city *pcity)
{
  // The destination city is named by its position. The city id field stays at -1, and pcity must
  // not be null.
  send_unit_request(punit, PACKET_UNIT_AIRLIFT, -1, pcity->x, pcity->y);
}

void request_unit_return(struct unit *punit)
{
  if (is_air_unit(punit) || is_heli_unit(punit)) {
    return;
  }
  // There is no path when the unit already stands in an allied city or when none can be reached,
  // and then nothing is sent. The path belongs to this function, and send_goto_path does not free
  // it.
  if (struct pf_path *path = path_to_nearest_allied_city(punit)) {
    send_goto_path(punit, path);
    pf_destroy_path(path);
  }
}

void request_unit_wakeup(struct unit *punit)
{
  wakeup_sentried_units(punit->x, punit->y);
}

void wakeup_sentried_units(int x, int y)
{
  // x and y are normalized in place, so the tile lookup below gets a real map position. Without a
  // player there is no owner to compare with.
  if (!normalize_map_pos(&x, &y) || !game.player_ptr) {
    return;
  }
  // Allied units can share the tile, hence the owner test. The requests work on copies, so the
  // units in the list do not change while it is walked.
  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->activity == ACTIVITY_SENTRY
        && punit->owner == game.player_ptr->player_no) {
      request_new_unit_activity(punit, ACTIVITY_IDLE);
    }
  } unit_list_iterate_end;
}

void request_diplomat_action(int action, int dipl_id, int target_id, int value)
{
  struct packet_diplomat_action req = {};

  req.action_type = action;
  req.value = value;
  req.diplomat_id = dipl_id;
  req.target_id = target_id;
  send_packet_diplomat_action(&aconnection, &req);
}

void request_unit_nuke(struct unit *punit)
{
  if (!unit_flag(punit, F_NUCLEAR)) {
    append_output_window("Game: Only nuclear units can do this.");
    return;
  }
  // With no moves left the unit cannot travel to a target, so the request goes out at once and
  // carries no position. Otherwise hover mode lets the player pick a tile first.
  if (punit->moves_left == 0) {
    do_unit_nuke(punit);
  } else {
    set_hover_state(punit, HOVER_NUKE);
    update_unit_info_label(punit);
  }
}

void do_unit_nuke(struct unit *punit)
{
  send_unit_request(punit, PACKET_UNIT_NUKE);
}

void do_unit_paradrop_to(struct unit *punit, int x, int y)
{
  send_unit_request(punit, PACKET_UNIT_PARADROP_TO, -1, x, y);
}

void request_unit_paradrop(struct unit *punit)
{
  if (!unit_flag(punit, F_PARATROOPERS)) {
    append_output_window("Game: Only paratrooper units can do this.");
    return;
  }
  // Nothing is sent yet. The hover state waits for a target tile, which do_unit_paradrop_to then
  // sends.
  if (can_unit_paradrop(punit)) {
    set_hover_state(punit, HOVER_PARADROP);
    update_unit_info_label(punit);
  }
}

void request_unit_connect(void)
{
  struct unit *focus = get_unit_in_focus();

  if (focus && can_unit_do_connect(focus, ACTIVITY_IDLE)) {
    set_hover_state(focus, HOVER_CONNECT);
    update_unit_info_label(focus);
  }
}

namespace {

/* The goto and patrol commands: a second press adds a waypoint to an
 * active client goto (and does nothing without one). */
void request_line_mode(enum cursor_hover_state state)
{
  struct unit *focus = get_unit_in_focus();

  if (!focus) {
    return;
  }
  const bool air = is_air_unit(focus) || is_heli_unit(focus);

  // The mode is already on, so this is the second press. Air units and helicopters have no client
  // goto, and for them it has no effect.
  if (hover_state == state) {
    if (!air && goto_is_active()) {
      goto_add_waypoint();
    }
    return;
  }
  set_hover_state(focus, state);
  update_unit_info_label(focus);
  if (air) {
    draw_goto_line = false;
  } else {
    // The goto state has to be entered before the line is made: it creates the first part, and
    // draw_line ignores calls while no goto is active.
    enter_goto_state(focus);
    create_line_at_mouse_pos();
  }
}

} // namespace

void request_unit_goto(void)
{
  request_line_mode(HOVER_GOTO);
}

void request_unit_patrol(void)
{
  request_line_mode(HOVER_PATROL);
}
