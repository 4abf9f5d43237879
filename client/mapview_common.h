/* Map view logic: where the view stands on the map, the conversions
 * between map positions and canvas pixels in both projections, scrolling,
 * what to repaint and in which order, city labels, the overview, and the
 * redraws queued during a packet batch. */
#pragma once

#include <cstddef>

#include "colors_g.h"

struct canvas_store;
struct city;
struct unit;

enum line_type {
  LINE_NORMAL,
  LINE_BORDER,
  LINE_TILE_FRAME,
  LINE_GOTO
};

/* Parts of an isometric unit tile's bounding box (top, middle, bottom
 * row; left and right half) and their named combinations. */
enum draw_type {
  D_T_L = 1,
  D_T_R = 2,
  D_M_L = 4,
  D_M_R = 8,
  D_B_L = 16,
  D_B_R = 32,
  D_FULL = 63,
  D_B_LR = 48,
  D_MB_L = 20,
  D_MB_R = 40,
  D_TM_L = 5,
  D_TM_R = 10,
  D_T_LR = 3,
  D_TMB_L = 21,
  D_TMB_R = 42,
  D_M_LR = 12,
  D_MB_LR = 60
};

/* Bits of the queued map view updates. */
enum update_type {
  UPDATE_NONE = 0,
  UPDATE_CITY_DESCRIPTIONS = 1,
  UPDATE_MAP_CANVAS_VISIBLE = 2
};

/* The main map view. */
struct canvas {
  int map_x0, map_y0;          /* map position at the view's origin */
  int width, height;           /* pixels */
  int tile_width, tile_height; /* whole tiles */
  struct canvas_store *store;
};

extern struct canvas mapview_canvas;

/* Pixel size of one map tile in the overview. */
extern int OVERVIEW_TILE_WIDTH;
extern int OVERVIEW_TILE_HEIGHT;
extern int map_overview_x0, map_overview_y0;

/* Whether redrawing one tile redraws the city labels around it. */
extern bool update_city_text_in_refresh_tile;

/* ---- coordinates and scrolling ---------------------------------------- */

bool map_to_canvas_pos(int *canvas_x, int *canvas_y, int map_x, int map_y);
void base_canvas_to_map_pos(int *map_x, int *map_y, int canvas_x,
                            int canvas_y);
bool canvas_to_map_pos(int *map_x, int *map_y, int canvas_x, int canvas_y);
void get_mapview_scroll_window(int *xmin, int *ymin, int *xmax, int *ymax,
                               int *xsize, int *ysize);
void get_mapview_scroll_pos(int *scroll_x, int *scroll_y);
void set_mapview_scroll_pos(int scroll_x, int scroll_y);
void set_mapview_origin(int map_x0, int map_y0);
void center_tile_mapcanvas(int x, int y);
void get_center_tile_mapcanvas(int *x, int *y);
bool tile_visible_mapcanvas(int x, int y);
bool tile_visible_and_not_on_border_mapcanvas(int x, int y);

/* ---- drawing ------------------------------------------------------------ */

void refresh_tile_mapcanvas(int x, int y, bool write_to_screen);
void update_map_canvas(int x, int y, int width, int height,
                       bool write_to_screen);
void update_map_canvas_visible(void);
void show_city_descriptions(void);
void put_one_tile(struct canvas_store *pcanvas_store, int map_x, int map_y,
                  int canvas_x, int canvas_y, bool citymode);
void put_tile(int x, int y);
void put_tile_iso(int x, int y, enum draw_type draw);
void put_unit(struct unit *punit, struct canvas_store *pcanvas_store,
              int canvas_x, int canvas_y, int unit_offset_x, int unit_offset_y,
              int unit_width, int unit_height);
void put_unit_full(struct unit *punit, struct canvas_store *pcanvas_store,
                   int canvas_x, int canvas_y);
void tile_draw_borders(struct canvas_store *pcanvas_store, int x, int y,
                       int canvas_x, int canvas_y);
void tile_draw_borders_iso(struct canvas_store *pcanvas_store, int x, int y,
                           int canvas_x, int canvas_y, enum draw_type draw);
enum color_std get_grid_color(int x1, int y1, int x2, int y2);
void undraw_segment(int src_x, int src_y, int dir);
void move_unit_map_canvas(struct unit *punit, int x0, int y0, int dx, int dy);

/* ---- cities and the queue ---------------------------------------------- */

struct city *find_city_near_tile(int x, int y);
void get_city_mapview_production(struct city *pcity, char *buffer,
                                 size_t buffer_len);
void get_city_mapview_name_and_growth(struct city *pcity, char *name_buffer,
                                      size_t name_buffer_len,
                                      char *growth_buffer,
                                      size_t growth_buffer_len,
                                      enum color_std *growth_color);

void queue_mapview_update(enum update_type update);
/* Does the queued updates; called once after each batch of packets. */
void unqueue_mapview_updates(void);
/* The queued updates not yet done (for tests and the GUI). */
int get_queued_mapview_updates(void);

/* ---- overview ----------------------------------------------------------- */

void center_tile_overviewcanvas(int x, int y);
void map_to_overview_pos(int *overview_x, int *overview_y, int map_x,
                         int map_y);
void map_to_base_overview_pos(int *overview_x, int *overview_y, int map_x,
                              int map_y);
void overview_to_map_pos(int *map_x, int *map_y, int overview_x,
                         int overview_y);
void get_mapview_corners(int x[4], int y[4]);
void base_refresh_overview_canvas(struct canvas_store *pcanvas_store);
