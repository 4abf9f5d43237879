/* Map view logic: queued redraws and the tile, city and canvas helpers
 * the packet handlers use. */
#ifndef ZYR_CLIENT_MAPVIEW_COMMON_H
#define ZYR_CLIENT_MAPVIEW_COMMON_H

enum line_type { LINE_NORMAL, LINE_BORDER, LINE_TILE_FRAME, LINE_GOTO };

/* What gui_map_put_tile_iso draws of a tile. */
enum draw_type {
  D_T_L = 1,
  D_T_R = 2,
  D_M_L = 4,
  D_M_R = 8,
  D_B_L = 16,
  D_B_R = 32,
  D_FULL = 63
};

/* Bits of the queued map view updates. */
enum update_type {
  UPDATE_NONE = 0,
  UPDATE_CITY_DESCRIPTIONS = 1,
  UPDATE_MAP_CANVAS_VISIBLE = 2
};

/* Pixel size of one map tile in the overview. */
extern int OVERVIEW_TILE_WIDTH;
extern int OVERVIEW_TILE_HEIGHT;

void queue_mapview_update(enum update_type update);
/* Does the queued updates; called once after each batch of packets. */
void unqueue_mapview_updates(void);
/* The queued updates not yet done (for tests and the GUI). */
int get_queued_mapview_updates(void);

void update_map_canvas_visible(void);
void update_map_canvas(int x, int y, int width, int height,
                       bool write_to_screen);
void refresh_tile_mapcanvas(int x, int y, bool write_to_screen);
bool tile_visible_mapcanvas(int x, int y);
bool tile_visible_and_not_on_border_mapcanvas(int x, int y);
void center_tile_mapcanvas(int x, int y);
void get_center_tile_mapcanvas(int *x, int *y);

#endif
