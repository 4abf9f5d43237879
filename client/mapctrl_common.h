/* Map control logic shared by the GUIs: the turn-done button state and
 * the city whose work area is shown. */
#ifndef ZYR_CLIENT_MAPCTRL_COMMON_H
#define ZYR_CLIENT_MAPCTRL_COMMON_H

struct city;

extern struct city *city_workers_display;

void update_turn_done_button_state(void);
bool get_turn_done_button_state(void);
/* Forgets the button state (a new game). */
void reset_turn_done_button_state(void);
void upgrade_canvas_clipboard(void);

#endif
