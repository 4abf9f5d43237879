/* Unit focus and hover state, unit order requests, map clicks, unit moves,
 * view toggles and key commands. */
#pragma once

#include "terrain.h"
#include "unit.h"

struct city;
struct tile;

/* transported_by of a unit the server reports carried without saying by
 * whom: no unit has id 0.  A unit not carried has -1. */
constexpr int CARRIED_BY_UNSEEN = 0;

/* What the next map click means. */
enum cursor_hover_state {
  HOVER_NONE = 0,
  HOVER_GOTO = 1,
  HOVER_NUKE = 2,
  HOVER_PARADROP = 3,
  HOVER_CONNECT = 4,
  HOVER_PATROL = 5
};

extern enum cursor_hover_state hover_state;
/* Id of the unit the hover state was set for; 0 when none. */
extern int hover_unit;
/* Whether the client goto line follows the pointer (not for air units). */
extern bool draw_goto_line;
/* Set at a new turn when the focus went to a unit of a human player. */
extern bool non_ai_unit_focus;

/* ---- focus ---------------------------------------------------------------- */

struct unit *get_unit_in_focus(void);
void set_unit_focus(struct unit *punit);
void set_unit_focus_and_select(struct unit *punit);
void update_unit_focus(void);
void advance_unit_focus(void);
void store_focus(void);
void auto_center_on_focus_unit(void);
void set_hover_state(struct unit *punit, enum cursor_hover_state state);
void request_unit_wait(struct unit *punit);
void request_unit_move_done(void);
void request_center_focus_unit(void);
void key_recall_previous_focus_unit(void);
struct unit *find_visible_unit(struct tile *ptile);
void blink_active_unit(void);
void update_unit_pix_label(struct unit *punit);
void set_units_in_combat(struct unit *pattacker, struct unit *pdefender);
void process_caravan_arrival(struct unit *punit);
void process_diplomat_arrival(struct unit *pdiplomat, int victim_id);
/* Forgets the focus, hover state and queued arrivals (a new game). */
void control_reset(void);

/* ---- order requests --------------------------------------------------- */

void request_move_unit_direction(struct unit *punit, int dir);
void request_new_unit_activity(struct unit *punit, enum unit_activity act);
void request_new_unit_activity_targeted(struct unit *punit,
                                        enum unit_activity act,
                                        enum tile_special_type tgt);
void request_unit_sentry(struct unit *punit);
void request_unit_fortify(struct unit *punit);
void request_unit_pillage(struct unit *punit);
void request_unit_build_city(struct unit *punit);
void request_unit_disband(struct unit *punit);
void request_unit_change_homecity(struct unit *punit);
void request_unit_upgrade(struct unit *punit);
void request_unit_auto(struct unit *punit);
void request_unit_caravan_action(struct unit *punit, int action);
void request_unit_unload(struct unit *punit);
void request_unit_airlift(struct unit *punit, struct city *pcity);
void request_unit_return(struct unit *punit);
void request_unit_wakeup(struct unit *punit);
void wakeup_sentried_units(int x, int y);
void request_diplomat_action(int action, int dipl_id, int target_id,
                             int value);
void request_unit_nuke(struct unit *punit);
void request_unit_paradrop(struct unit *punit);
void request_unit_connect(void);
void request_unit_goto(void);
void request_unit_patrol(void);

/* ---- map clicks, moves and view toggles -------------------------------- */

void do_map_click(int x, int y);
void do_unit_goto(int x, int y);
void do_unit_nuke(struct unit *punit);
void do_unit_paradrop_to(struct unit *punit, int x, int y);
void do_unit_patrol_to(struct unit *punit, int x, int y);
/* Moves our copy of punit to the position of target_unit (a unit record
 * the server sent) and redraws both tiles. */
void do_move_unit(struct unit *punit, struct unit *target_unit, bool carried);

void request_toggle_map_grid(void);
void request_toggle_map_borders(void);
void request_toggle_city_names(void);
void request_toggle_city_growth(void);
void request_toggle_city_productions(void);
void request_toggle_terrain(void);
void request_toggle_coastline(void);
void request_toggle_roads_rails(void);
void request_toggle_irrigation(void);
void request_toggle_mines(void);
void request_toggle_fortress_airbase(void);
void request_toggle_specials(void);
void request_toggle_pollution(void);
void request_toggle_cities(void);
void request_toggle_units(void);
void request_toggle_focus_unit(void);
void request_toggle_fog_of_war(void);

/* ---- key commands ------------------------------------------------------ */

void key_unit_move(int gui_dir);
void key_unit_build_city(void);
void key_unit_build_wonder(void);
void key_unit_traderoute(void);
void key_unit_connect(void);
void key_unit_diplomat_actions(void);
void key_unit_done(void);
void key_unit_wait(void);
void key_unit_goto(void);
void key_unit_patrol(void);
void key_unit_nuke(void);
void key_unit_paradrop(void);
void key_unit_unload(void);
void key_unit_wakeup_others(void);
void key_unit_disband(void);
void key_unit_homecity(void);
void key_unit_pillage(void);
void key_unit_road(void);
void key_unit_irrigate(void);
void key_unit_mine(void);
void key_unit_transform(void);
void key_unit_fortress(void);
void key_unit_airbase(void);
void key_unit_pollution(void);
void key_unit_fallout(void);
void key_unit_fortify(void);
void key_unit_sentry(void);
void key_unit_auto_explore(void);
void key_unit_auto_settle(void);
void key_unit_auto_attack(void);
void key_cancel_action(void);
void key_center_capital(void);
void key_end_turn(void);
void key_map_grid_toggle(void);
void key_map_borders_toggle(void);
void key_city_names_toggle(void);
void key_city_growth_toggle(void);
void key_city_productions_toggle(void);
void key_terrain_toggle(void);
void key_coastline_toggle(void);
void key_roads_rails_toggle(void);
void key_irrigation_toggle(void);
void key_mines_toggle(void);
void key_fortress_airbase_toggle(void);
void key_specials_toggle(void);
void key_pollution_toggle(void);
void key_cities_toggle(void);
void key_units_toggle(void);
void key_focus_unit_toggle(void);
void key_fog_of_war_toggle(void);
