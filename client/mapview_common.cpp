/* Map view logic.  Until the map view is written, redraws reach the GUI
 * only as the queued update flags; no tile is drawn. */
#include "mapview_common.h"

#include "map.h"
#include "mapview_g.h"

int OVERVIEW_TILE_WIDTH = 2;
int OVERVIEW_TILE_HEIGHT = 2;

namespace {

int needed_updates = UPDATE_NONE;
int center_x = 0, center_y = 0;

}  // namespace

void queue_mapview_update(enum update_type update)
{
  needed_updates |= update;
}

void unqueue_mapview_updates(void)
{
  const int updates = needed_updates;

  needed_updates = UPDATE_NONE;
  if (updates & UPDATE_MAP_CANVAS_VISIBLE) {
    update_map_canvas_visible();
  }
  if (updates & UPDATE_CITY_DESCRIPTIONS) {
    update_city_descriptions();
  }
}

int get_queued_mapview_updates(void)
{
  return needed_updates;
}

/* PLACEHOLDER: the map view is not written yet; the GUI is only told that
 * the whole canvas must reach the screen. */
void update_map_canvas_visible(void)
{
  dirty_all();
}

/* PLACEHOLDER: no tile is drawn yet. */
void update_map_canvas(int x, int y, int width, int height,
                       bool write_to_screen)
{
  (void) x;
  (void) y;
  (void) width;
  (void) height;
  (void) write_to_screen;
}

/* PLACEHOLDER: no tile is drawn yet. */
void refresh_tile_mapcanvas(int x, int y, bool write_to_screen)
{
  update_map_canvas(x, y, 1, 1, write_to_screen);
}

/* PLACEHOLDER: without a map view no tile is on the canvas. */
bool tile_visible_mapcanvas(int x, int y)
{
  (void) x;
  (void) y;
  return false;
}

bool tile_visible_and_not_on_border_mapcanvas(int x, int y)
{
  return tile_visible_mapcanvas(x, y);
}

/* PLACEHOLDER: only the centre is remembered. */
void center_tile_mapcanvas(int x, int y)
{
  center_x = x;
  center_y = y;
}

void get_center_tile_mapcanvas(int *x, int *y)
{
  *x = center_x;
  *y = center_y;
}
