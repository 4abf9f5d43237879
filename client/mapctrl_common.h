/* Map control logic shared by the GUIs: the selection rectangle, city
 * highlighting, the production clipboard, the map buttons, scrolling, the
 * goto line, the turn-done button and the tile information text. */
#pragma once

struct city;

extern struct city *city_workers_display;
/* Tiles of cities are highlighted (the city report selection). */
extern bool tiles_hilited_cities;
/* A selection rectangle is shown (set by the GUI's drawing). */
extern bool rectangle_active;

/* The right mouse button is held (set by the GUI). */
extern bool rbutton_down;

void anchor_selection_rectangle(int canvas_x, int canvas_y);
void update_selection_rectangle(int canvas_x, int canvas_y);
void release_right_button(int canvas_x, int canvas_y);
void cancel_tile_hiliting(void);
void toggle_tile_hilite(int x, int y);
void clipboard_copy_production(int x, int y);
void clipboard_paste_production(struct city *pcity);
void action_button_pressed(int canvas_x, int canvas_y);
void wakeup_button_pressed(int canvas_x, int canvas_y);
void adjust_workers_button_pressed(int canvas_x, int canvas_y);
void recenter_button_pressed(int canvas_x, int canvas_y);
/* Moves the view by half a view in the map direction. */
void scroll_mapview(int dir);
void update_line(int canvas_x, int canvas_y);
void overview_update_line(int overview_x, int overview_y);
/* The tile information text (a static buffer). */
const char *popup_info_text(int x, int y);
bool get_chance_to_win(int *att_chance, int *def_chance, int x, int y);

void update_turn_done_button_state(void);
bool get_turn_done_button_state(void);
/* Forgets the button state (a new game). */
void reset_turn_done_button_state(void);
void upgrade_canvas_clipboard(void);
