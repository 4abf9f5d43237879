/* Map mouse handling and the turn-done button of the GUI. */
#pragma once

struct unit;

/* Asks for a city name; on confirmation the GUI sends the request. */
void popup_newcity_dialog(struct unit *punit, char *suggestname);
void set_turn_done_button_state(bool state);
void create_line_at_mouse_pos(void);
void update_rect_at_mouse_pos(void);
