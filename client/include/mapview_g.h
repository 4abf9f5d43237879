/* Map canvas, overview and status labels of the GUI. */
#pragma once

#include "colors_g.h"
#include "mapview_common.h"

/* Declares the drawing operations that the map view logic needs from the GUI. The shared code
   works out which tiles and pixels are concerned, draws into a canvas store through the put
   functions and marks the changed area with the dirty functions; flush_dirty then brings the
   marked areas to the screen. Labels, scroll bars and the overview have update calls of their own. */
struct city;
struct unit;
struct Sprite;
struct canvas_store;

void update_info_label(void);
void update_unit_info_label(struct unit *punit);
void update_timeout_label(void);
/* false: the turn-done button blinks one step; true restores it. */
void update_turn_done_button(bool do_restore);
void set_overview_dimensions(int x, int y);
void refresh_overview_canvas(void);
void refresh_overview_viewrect(void);
void overview_update_tile(int x, int y);
void update_map_canvas_scrollbars(void);
void update_city_descriptions(void);
/* Called once before a pass over the visible cities, each of which then goes to show_city_desc. */
void prepare_show_city_descriptions(void);
void show_city_desc(struct city *pcity, int canvas_x, int canvas_y);
/* color -1: an automatic colour. */
void put_city_workers(struct city *pcity, int color);
void put_cross_overlay_tile(int x, int y);
void put_nuke_mushroom_pixmaps(int x, int y);
/* On return both units' hit points equal hp0 and hp1. */
void decrease_unit_hp_smooth(struct unit *punit0, int hp0, struct unit *punit1,
                             int hp1);
/* One frame of a step; the old position is the one drawn by the frame before, or the starting
   point on the first frame. */
void draw_unit_animation_frame(struct unit *punit, bool first_frame,
                               bool last_frame, int old_canvas_x,
                               int old_canvas_y, int new_canvas_x,
                               int new_canvas_y);
void dirty_rect(int canvas_x, int canvas_y, int pixel_width, int pixel_height);
void dirty_all(void);
void flush_dirty(void);
/* The offsets select the part of the sprite to draw, and width and height limit its size. */
void gui_put_sprite(struct canvas_store *pcanvas_store, int canvas_x,
                    int canvas_y, struct Sprite *sprite, int offset_x,
                    int offset_y, int width, int height);
void gui_put_sprite_full(struct canvas_store *pcanvas_store, int canvas_x,
                         int canvas_y, struct Sprite *sprite);
void gui_put_rectangle(struct canvas_store *pcanvas_store,
                       enum color_std color, int canvas_x, int canvas_y,
                       int width, int height);
void gui_put_line(struct canvas_store *pcanvas_store, enum color_std color,
                  enum line_type ltype, int start_x, int start_y, int dx,
                  int dy);
void gui_map_put_tile_iso(int map_x, int map_y, int canvas_x, int canvas_y,
                          int offset_x, int offset_y, int offset_y_unit,
                          int width, int height, int height_unit,
                          enum draw_type draw);
void draw_segment(int src_x, int src_y, int dir);
void draw_selection_rectangle(int canvas_x, int canvas_y, int w, int h);
/* After a tileset was read again. */
void tileset_changed(void);
