/* Map view logic.  Positions given from outside (clicks, scroll bars,
 * packets) are normalised or refused before any tile is read. */
#include "mapview_common.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "city.h"
#include "climap.h"
#include "control.h"
#include "game.h"
#include "goto.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapctrl_g.h"
#include "mapview_g.h"
#include "options.h"
#include "player.h"
#include "support.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "timing.h"
#include "unit.h"
#include "unittype.h"

// Converts between map, canvas and overview positions and decides which tiles to redraw, while the
// GUI functions do the painting. Scrolling goes through set_mapview_origin, which keeps the origin
// in range and then brings the canvas, scroll bars, overview frame and goto line into step.
// Redraws pass from a rectangle of tiles to single tiles and their layers; the touched area is
// marked dirty and shown at a flush. Larger updates can be queued and carried out together. Nearly
// everything here reads the shared origin and size in mapview_canvas, so these must be set before
// drawing.
struct canvas mapview_canvas = {0, 0, 0, 0, 0, 0, nullptr};
int OVERVIEW_TILE_WIDTH = 2;
int OVERVIEW_TILE_HEIGHT = 2;
// Native position of the tile at the overview's top left corner; it stays 0 in a direction that
// does not wrap.
int map_overview_x0 = 0, map_overview_y0 = 0;
// While false, refresh_tile_mapcanvas redraws tiles without putting the city texts back on them.
bool update_city_text_in_refresh_tile = true;

namespace {

// Bits collected by queue_mapview_update until unqueue_mapview_updates takes them.
int needed_updates = UPDATE_NONE;
// The last answer of find_city_near_tile, so that repeated clicks keep to the same city.
struct city *last_pcity = nullptr;
struct timer *anim_timer = nullptr;

/* Floor division (toward minus infinity). */
long long floor_div(long long a, long long b)
{
  long long q = a / b;

  // C++ division cuts toward zero, which would put pixels on both sides of the origin into the
  // same tile. For -1 / 64 the quotient 0 is lowered to -1, the tile to the left.
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    q--;
  }
  return q;
}

/* The mathematical remainder of v by n (n > 0). */
int wrap(int v, int n)
{
  if (n <= 0) {
    return 0;
  }
  const int r = v % n;

  // The % operator keeps the sign of v: -3 % 80 is -3, which becomes 77.
  return r < 0 ? r + n : r;
}

/* Whether the view's projection is that of the map. */
bool same_projection(void)
{
  return is_isometric == topo_has_flag(TF_ISO);
}

// Reads the tile directly, so the position must already be normalised.
bool known_tile(int x, int y)
{
  return map_get_tile(x, y)->known != TILE_UNKNOWN;
}

} // namespace

/* ---- coordinates and scrolling ---------------------------------------- */

void base_canvas_to_map_pos(int *map_x, int *map_y, int canvas_x, int canvas_y)
{
  // The isometric formula multiplies pixels by tile sizes, so it is worked out in long long to
  // keep large positions from overflowing.
  const long long W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  // Without tile sizes the origin is returned, which avoids dividing by zero below.
  if (W <= 0 || H <= 0) {
    *map_x = mapview_canvas.map_x0;
    *map_y = mapview_canvas.map_y0;
    return;
  }
  // Solves the isometric projection for the tile. With tiles of 64 by 32, pixel (32, 32) gives px2
  // and py2 of 65; x is 6240 / 4096, so 1, and y is 2080 / 4096, so 0. That is the tile one step
  // in x from the origin, whose picture has its centre there.
  if (is_isometric) {
    /* Taken at the pixel's middle, so that a tile's pixels form the same
     * symmetric diamond as its pictures (a pixel corner would give every
     * tile the pixels one step down and right of its picture's edge). */
    const long long px2 = 2LL * canvas_x + 1, py2 = 2LL * canvas_y + 1;

    *map_x = static_cast<int>(floor_div(px2 * H + py2 * W, 2 * W * H));
    *map_y = static_cast<int>(floor_div(py2 * W - px2 * H, 2 * W * H));
  } else {
    *map_x = static_cast<int>(floor_div(canvas_x, W));
    *map_y = static_cast<int>(floor_div(canvas_y, H));
  }
  *map_x += mapview_canvas.map_x0;
  *map_y += mapview_canvas.map_y0;
}

// On false the position is still written, and callers such as get_center_tile_mapcanvas pass it on
// to nearest_real_pos.
bool canvas_to_map_pos(int *map_x, int *map_y, int canvas_x, int canvas_y)
{
  base_canvas_to_map_pos(map_x, map_y, canvas_x, canvas_y);
  return normalize_map_pos(map_x, map_y);
}

// The canvas position is the top left of the tile's box and is written even when the result is
// false, which several callers rely on. True means that at least part of the box lies in the view.
bool map_to_canvas_pos(int *canvas_x, int *canvas_y, int map_x, int map_y)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  int cx, cy, dx, dy;

  /* The copy of the tile nearest the view's centre. */
  base_canvas_to_map_pos(&cx, &cy, mapview_canvas.width / 2,
                         mapview_canvas.height / 2);
  // On a wrapped map 80 tiles wide, with the centre at 78 and the tile at 2, dx is 4, so the tile
  // is drawn at 82, right of the centre, and not far to the left.
  map_distance_vector(&dx, &dy, cx, cy, map_x, map_y);

  const int X = cx + dx - mapview_canvas.map_x0;
  const int Y = cy + dy - mapview_canvas.map_y0;

  // The -1 puts the top corner of the origin tile at canvas (0, 0): its box starts half a tile to
  // the left.
  if (is_isometric) {
    *canvas_x = (X - Y - 1) * W / 2;
    *canvas_y = (X + Y) * H / 2;
  } else {
    *canvas_x = X * W;
    *canvas_y = Y * H;
  }
  return *canvas_x > -W && *canvas_x<mapview_canvas.width && * canvas_y> - H
         && *canvas_y < mapview_canvas.height;
}

// Gives the range of the scroll bars in native coordinates. The size is how much the view covers,
// so an origin may run from the minimum to the maximum less the size, which is the limit
// set_mapview_origin applies. Small margins let the map's edges come fully into view.
void get_mapview_scroll_window(int *xmin, int *ymin, int *xmax, int *ymax,
                               int *xsize, int *ysize)
{
  const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;
  const int H = NORMAL_TILE_HEIGHT;

  *xmin = *ymin = 0;
  *xmax = map.xsize;
  *ymax = map.ysize;

  if (same_projection()) {
    *xsize = tw;
    *ysize = th;
    // Native rows are half a tile apart in this projection. A view 480 pixels high with tiles of
    // 32 covers 479 / 16 + 1 = 30 rows.
    if (is_isometric) {
      *ysize = H / 2 > 0 ? (mapview_canvas.height - 1) / (H / 2) + 1 : th;
      *xmin = -1;
      *xmax = map.xsize + 1;
      *ymax = map.ysize + 2;
    } else {
      *ymax = map.ysize + 1;
    }
  } else {
    // The view lies diagonally across the map's axes, so the range is widened by a margin. For a
    // view of 10 by 15 tiles d is -8, and in the isometric case x runs from -8 to the map's width
    // plus 8.
    const int d = (-1 - std::max(tw, th)) / 2;

    *xsize = *ysize = tw + th;
    if (is_isometric) {
      *xmin = d;
      *ymin = d + tw;
      *xmax = map.xsize - d;
      *ymax = map.ysize - d + tw;
    } else {
      *xsize = (tw + th + 1) / 2;
      *ymin = d;
      *xmin = (d + 1) / 2 + th / 2;
      *xmax = map.xsize - (d + 1) / 2 + (th + 1) / 2;
      *ymax = map.ysize - d;
    }
  }

  // A direction that wraps has no edge, so its limits are replaced here and allow an origin
  // anywhere on the map.
  if (topo_has_flag(TF_WRAPX)) {
    *xmin = -1;
    *xmax = map.xsize + *xsize;
  }
  if (topo_has_flag(TF_WRAPY)) {
    *ymin = -1;
    *ymax = map.ysize + *ysize;
  }

  freelog(LOG_DEBUG, "x: %d<-%d->%d; y: %d<-%d->%d", *xmin, *xsize, *xmax,
          *ymin, *ysize, *ymax);
}

// The origin in native coordinates, the same system as the scroll window.
void get_mapview_scroll_pos(int *scroll_x, int *scroll_y)
{
  map_to_native_pos(scroll_x, scroll_y, mapview_canvas.map_x0,
                    mapview_canvas.map_y0);
}

void set_mapview_scroll_pos(int scroll_x, int scroll_y)
{
  int map_x, map_y;

  native_to_map_pos(&map_x, &map_y, scroll_x, scroll_y);
  set_mapview_origin(map_x, map_y);
}

// The one place here that moves the view. The wanted origin is turned into native coordinates,
// because the limits are stated in them, then wrapped or clamped and turned back.
void set_mapview_origin(int map_x0, int map_y0)
{
  int nat_x, nat_y, xmin, ymin, xmax, ymax, xsize, ysize;

  map_to_native_pos(&nat_x, &nat_y, map_x0, map_y0);
  get_mapview_scroll_window(&xmin, &ymin, &xmax, &ymax, &xsize, &ysize);

  // A wrapping direction takes the remainder; any other is held between the minimum and the last
  // origin that still fills the window.
  if (topo_has_flag(TF_WRAPX)) {
    nat_x = wrap(nat_x, map.xsize);
  } else if (nat_x < xmin) {
    nat_x = xmin;
  } else if (nat_x > xmax - xsize) {
    nat_x = xmax - xsize;
  }
  if (topo_has_flag(TF_WRAPY)) {
    nat_y = wrap(nat_y, map.ysize);
  } else if (nat_y < ymin) {
    nat_y = ymin;
  } else if (nat_y > ymax - ysize) {
    nat_y = ymax - ysize;
  }
  native_to_map_pos(&map_x0, &map_y0, nat_x, nat_y);

  // Compared after the clamping, so pushing against the map's edge causes no redraw.
  if (map_x0 != mapview_canvas.map_x0 || map_y0 != mapview_canvas.map_y0) {
    int cx, cy;

    // The new origin must be stored first, since the calls below all work from it.
    mapview_canvas.map_x0 = map_x0;
    mapview_canvas.map_y0 = map_y0;
    get_center_tile_mapcanvas(&cx, &cy);
    // The overview has to be recentred before its view frame is drawn again.
    center_tile_overviewcanvas(cx, cy);
    update_map_canvas_visible();
    update_map_canvas_scrollbars();
    refresh_overview_viewrect();
    // The view has moved under a resting mouse, so another tile is now the destination of the
    // line.
    if (hover_state == HOVER_GOTO || hover_state == HOVER_PATROL) {
      create_line_at_mouse_pos();
    }
  }
  if (rectangle_active) {
    update_rect_at_mouse_pos();
  }
}

void center_tile_mapcanvas(int x, int y)
{
  const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;

  if (is_isometric) {
    // Half the view's width and half its height are each spread over both map axes. The tile then
    // lies tw/2 + th/2 steps in x and th/2 - tw/2 in y from the origin, which puts it at half the
    // canvas width and height.
    set_mapview_origin(x - tw / 2 - th / 2, y + tw / 2 - th / 2);
  } else {
    // With 15 tiles across and x 40 the origin is 33, so the view shows 33 to 47.
    set_mapview_origin(x - tw / 2, y - th / 2);
  }
}

void get_center_tile_mapcanvas(int *x, int *y)
{
  // At the map's edge the middle of the view can lie off the map, and the nearest real tile stands
  // in.
  if (!canvas_to_map_pos(x, y, mapview_canvas.width / 2,
                         mapview_canvas.height / 2)) {
    nearest_real_pos(x, y);
  }
}

bool tile_visible_mapcanvas(int x, int y)
{
  int canvas_x, canvas_y;

  return map_to_canvas_pos(&canvas_x, &canvas_y, x, y);
}

// Tells whether a tile is far enough inside the view. The margin is two tiles in the overhead view
// and half a tile in the isometric one.
bool tile_visible_and_not_on_border_mapcanvas(int x, int y)
{
  int canvas_x, canvas_y, xmin, ymin, xmax, ymax, xsize, ysize, scroll_x,
      scroll_y;
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const int border_x = is_isometric ? W / 2 : 2 * W;
  const int border_y = is_isometric ? H / 2 : 2 * H;
  const bool same = same_projection();

  get_mapview_scroll_window(&xmin, &ymin, &xmax, &ymax, &xsize, &ysize);
  get_mapview_scroll_pos(&scroll_x, &scroll_y);

  if (!map_to_canvas_pos(&canvas_x, &canvas_y, x, y)) {
    return false;
  }
  const bool wrap_x = topo_has_flag(TF_WRAPX);
  const bool wrap_y = topo_has_flag(TF_WRAPY);

  // A tile inside the margin counts as on the border only if the view could still scroll that way;
  // at the edge of a map that does not wrap it can come no closer to the middle. With differing
  // projections the scroll values do not match the screen's sides, so scrolling is taken as
  // possible.
  if (canvas_x < border_x && (!same || scroll_x > xmin || wrap_x)) {
    return false;
  }
  if (canvas_y < border_y && (!same || scroll_y > ymin || wrap_y)) {
    return false;
  }
  if (canvas_x + W > mapview_canvas.width - border_x
      && (!same || scroll_x + xsize < xmax || wrap_x)) {
    return false;
  }
  if (canvas_y + H > mapview_canvas.height - border_y
      && (!same || scroll_y + ysize < ymax || wrap_y)) {
    return false;
  }
  return true;
}

/* ---- drawing ------------------------------------------------------------ */

void put_unit(struct unit *punit, struct canvas_store *pcanvas_store,
              int canvas_x, int canvas_y, int unit_offset_x, int unit_offset_y,
              int unit_width, int unit_height)
{
  // Draws the unit's sprites in the order they were filled in, cut to the part of the picture
  // given by the unit offsets and size. put_unit_full asks for the whole picture.
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
  bool solid_bg;
  const int count = fill_unit_sprite_array(drawn, punit, &solid_bg);

  if (!is_isometric && solid_bg) {
    gui_put_rectangle(pcanvas_store, player_color(unit_owner(punit)), canvas_x,
                      canvas_y, UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
  }
  // The cut is given for the whole unit picture and each sprite starts at its own offset, so that
  // offset is taken off. With unit_offset_y 16 and a sprite offset of 4, the sprite is drawn from
  // its row 12.
  auto put = [&](struct Sprite *sprite, int ox, int oy) {
    gui_put_sprite(pcanvas_store, canvas_x + ox, canvas_y + oy, sprite,
                   unit_offset_x - ox, unit_offset_y - oy, unit_width,
                   unit_height);
  };
  for (int i = 0; i < count; i++) {
    if (drawn[i].sprite) {
      put(drawn[i].sprite, drawn[i].offset_x, drawn[i].offset_y);
    }
  }
  // The stack marker comes last, to lie over the unit.
  if (punit->occupy != 0) {
    put(sprites.unit.stack, 0, 0);
  }
}

void put_unit_full(struct unit *punit, struct canvas_store *pcanvas_store,
                   int canvas_x, int canvas_y)
{
  put_unit(punit, pcanvas_store, canvas_x, canvas_y, 0, 0, UNIT_TILE_WIDTH,
           UNIT_TILE_HEIGHT);
}

// Picks the colour of the grid line between two neighbouring tiles: red if either is worked, white
// if either is in a city radius of the player, black otherwise. The first tile must be real, while
// the second may lie off the map.
enum color_std get_grid_color(int x1, int y1, int x2, int y2)
{
  assert(is_real_map_pos(x1, y1));
  assert(real_map_distance(x1, y1, x2, y2) == 1);

  const bool real2 = normalize_map_pos(&x2, &y2);

  // Towards an unknown tile the line stays black, whatever is on the near side.
  if (real2 && !known_tile(x2, y2)) {
    return COLOR_STD_BLACK;
  }
  const bool in1 = player_in_city_radius(game.player_ptr, x1, y1);
  const bool in2 = real2 && player_in_city_radius(game.player_ptr, x2, y2);

  if (!in1 && !in2) {
    return COLOR_STD_BLACK;
  }

  struct city *pcity;
  enum city_tile_type worker;

  get_worker_on_map_position(x1, y1, &worker, &pcity);
  if (worker == C_TILE_WORKER) {
    return COLOR_STD_RED;
  }
  // The second tile is read only when it is on the map.
  if (real2) {
    get_worker_on_map_position(x2, y2, &worker, &pcity);
    if (worker == C_TILE_WORKER) {
      return COLOR_STD_RED;
    }
  }
  return COLOR_STD_WHITE;
}

namespace {

/* Whether the neighbour (normalised into nx, ny) is real, known and owned
 * otherwise than the tile. */
bool border_neighbour(int x, int y, int dir, int *nx, int *ny)
{
  *nx = x + DIR_DX[dir];
  *ny = y + DIR_DY[dir];
  // The order matters: the tile is read only after the position has been normalised. An unowned
  // neighbour counts as a different owner.
  return normalize_map_pos(nx, ny) && known_tile(*nx, *ny)
         && map_get_owner(*nx, *ny) != map_get_owner(x, y);
}

} // namespace

// Draws the border on each side where the owner changes, one pixel inside the tile's own box and
// in its owner's colour. The neighbour draws its own line on its side, so two nations' lines lie
// next to each other.
void tile_draw_borders(struct canvas_store *pcanvas_store, int x, int y,
                       int canvas_x, int canvas_y)
{
  if (!draw_borders || game.borders == 0) {
    return;
  }
  struct player *owner = map_get_owner(x, y);

  if (!owner) {
    return;
  }
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const enum color_std color = player_color(owner);
  int nx, ny;

  if (border_neighbour(x, y, DIR8_WEST, &nx, &ny)) {
    gui_put_line(pcanvas_store, color, LINE_BORDER, canvas_x + 1, canvas_y + 1,
                 0, H - 1);
  }
  if (border_neighbour(x, y, DIR8_NORTH, &nx, &ny)) {
    gui_put_line(pcanvas_store, color, LINE_BORDER, canvas_x + 1, canvas_y + 1,
                 W - 1, 0);
  }
  if (border_neighbour(x, y, DIR8_EAST, &nx, &ny)) {
    gui_put_line(pcanvas_store, color, LINE_BORDER, canvas_x + W - 1,
                 canvas_y + 1, 0, H - 1);
  }
  if (border_neighbour(x, y, DIR8_SOUTH, &nx, &ny)) {
    gui_put_line(pcanvas_store, color, LINE_BORDER, canvas_x + 1,
                 canvas_y + H - 1, W - 1, 0);
  }
}

// Handles only the two upper edges of the diamond, since the lower ones are upper edges of the
// tiles in front. For that reason it draws both owners' lines at each edge, one pixel above and
// one below it.
void tile_draw_borders_iso(struct canvas_store *pcanvas_store, int x, int y,
                           int canvas_x, int canvas_y, enum draw_type draw)
{
  if (!draw_borders || game.borders == 0) {
    return;
  }
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  struct player *owner = map_get_owner(x, y);
  int nx, ny;

  // Each edge is drawn only with the part of the tile it lies in, so a partial redraw does not
  // paint outside its area.
  if ((draw & D_M_L) && border_neighbour(x, y, DIR8_WEST, &nx, &ny)) {
    if (struct player *other = map_get_owner(nx, ny)) {
      gui_put_line(pcanvas_store, player_color(other), LINE_BORDER, canvas_x,
                   canvas_y + H / 2 - 1, W / 2, -H / 2);
    }
    if (owner) {
      gui_put_line(pcanvas_store, player_color(owner), LINE_BORDER, canvas_x,
                   canvas_y + H / 2 + 1, W / 2, -H / 2);
    }
  }
  if ((draw & D_M_R) && border_neighbour(x, y, DIR8_NORTH, &nx, &ny)) {
    if (struct player *other = map_get_owner(nx, ny)) {
      gui_put_line(pcanvas_store, player_color(other), LINE_BORDER,
                   canvas_x + W / 2, canvas_y - 1, W / 2, H / 2);
    }
    if (owner) {
      gui_put_line(pcanvas_store, player_color(owner), LINE_BORDER,
                   canvas_x + W / 2, canvas_y + 1, W / 2, H / 2);
    }
  }
}

// Draws one tile of the overhead view in layers: background, sprites, highlight, grid, borders,
// coastline and goto line, each over the ones before. citymode leaves out the highlight, the grid
// and the goto line.
void put_one_tile(struct canvas_store *pcanvas_store, int map_x, int map_y,
                  int canvas_x, int canvas_y, bool citymode)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const bool real = normalize_map_pos(&map_x, &map_y);

  // known_tile may run only for a real position, so the tests must keep this order.
  if (real && known_tile(map_x, map_y)) {
    struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
    bool solid_bg;
    struct player *pplayer;
    const int count = fill_tile_sprite_array(drawn, map_x, map_y, citymode,
                                             &solid_bg, &pplayer);

    if (solid_bg) {
      gui_put_rectangle(pcanvas_store,
                        pplayer ? player_color(pplayer) : COLOR_STD_BACKGROUND,
                        canvas_x, canvas_y, W, H);
    }
    for (int i = 0; i < count; i++) {
      if (drawn[i].sprite) {
        gui_put_sprite_full(pcanvas_store, canvas_x + drawn[i].offset_x,
                            canvas_y + drawn[i].offset_y, drawn[i].sprite);
      }
    }

    if (!citymode
        && map_get_tile(map_x, map_y)->client.hilite == HILITE_CITY) {
      gui_put_line(pcanvas_store, COLOR_STD_YELLOW, LINE_NORMAL,
                   canvas_x + W - 1, canvas_y, 0, H - 1);
      gui_put_line(pcanvas_store, COLOR_STD_YELLOW, LINE_NORMAL, canvas_x,
                   canvas_y + H - 1, W - 1, 0);
      // With the grid switched on, its lines are drawn over the left and top edges right after
      // this, so yellow lines there would be lost.
      if (!draw_map_grid) {
        gui_put_line(pcanvas_store, COLOR_STD_YELLOW, LINE_NORMAL, canvas_x,
                     canvas_y, 0, H - 1);
        gui_put_line(pcanvas_store, COLOR_STD_YELLOW, LINE_NORMAL, canvas_x,
                     canvas_y, W - 1, 0);
      }
    }

    // Only the left and top edges are drawn; the other two belong to the neighbouring tiles.
    if (draw_map_grid && !citymode) {
      gui_put_line(pcanvas_store,
                   get_grid_color(map_x, map_y, map_x - 1, map_y), LINE_NORMAL,
                   canvas_x, canvas_y, 0, H);
      gui_put_line(pcanvas_store,
                   get_grid_color(map_x, map_y, map_x, map_y - 1), LINE_NORMAL,
                   canvas_x, canvas_y, W, 0);
    }

    tile_draw_borders(pcanvas_store, map_x, map_y, canvas_x, canvas_y);

    // When terrain pictures are switched off, a line marks each edge where ocean meets land.
    if (draw_coastline && !draw_terrain) {
      const bool ocean = map_get_terrain(map_x, map_y) == T_OCEAN;
      int x1 = map_x - 1, y1 = map_y;

      if (normalize_map_pos(&x1, &y1)
          && ocean != (map_get_terrain(x1, y1) == T_OCEAN)) {
        gui_put_line(pcanvas_store, COLOR_STD_OCEAN, LINE_NORMAL, canvas_x,
                     canvas_y, 0, H);
      }
      x1 = map_x;
      y1 = map_y - 1;
      if (normalize_map_pos(&x1, &y1)
          && ocean != (map_get_terrain(x1, y1) == T_OCEAN)) {
        gui_put_line(pcanvas_store, COLOR_STD_OCEAN, LINE_NORMAL, canvas_x,
                     canvas_y, W, 0);
      }
    }
  } else {
    // Unknown tiles and positions off the map are painted black, which also wipes what was there
    // before.
    gui_put_rectangle(pcanvas_store, COLOR_STD_BLACK, canvas_x, canvas_y, W,
                      H);
  }

  if (!citymode && real) {
    for (int dir = 0; dir < 8; dir++) {
      if (get_drawn(map_x, map_y, dir) != 0) {
        draw_segment(map_x, map_y, dir);
      }
    }
    // With even tile sizes a diagonal has no middle pixel at the corner, and the segment from the
    // western neighbour to the northern one touches this tile. It was just painted over, so it is
    // drawn again.
    if (W % 2 == 0 || H % 2 == 0) {
      int x1 = map_x - 1, y1 = map_y;

      if (normalize_map_pos(&x1, &y1)
          && get_drawn(x1, y1, DIR8_NORTHEAST) != 0) {
        draw_segment(x1, y1, DIR8_NORTHEAST);
      }
    }
  }
}

void put_tile(int x, int y)
{
  int canvas_x, canvas_y;

  // Tiles out of view are skipped, so callers may ask for more tiles than fit.
  if (map_to_canvas_pos(&canvas_x, &canvas_y, x, y)) {
    freelog(LOG_DEBUG, "putting (%d,%d) at (%d,%d)", x, y, canvas_x, canvas_y);
    put_one_tile(mapview_canvas.store, x, y, canvas_x, canvas_y, false);
  }
}

void put_tile_iso(int x, int y, enum draw_type draw)
{
  int canvas_x, canvas_y;

  if (!map_to_canvas_pos(&canvas_x, &canvas_y, x, y)) {
    return;
  }
  freelog(LOG_DEBUG, "putting (%d,%d) at (%d,%d), draw %x", x, y, canvas_x,
          canvas_y, static_cast<unsigned>(draw));

  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  // The draw flags name the left and right halves of three bands, each half a tile high: the top
  // one lies above the tile and holds the upper part of units, the other two are the tile itself.
  const bool left = (draw & (D_T_L | D_M_L | D_B_L)) != 0;
  const bool right = (draw & (D_T_R | D_M_R | D_B_R)) != 0;
  const bool top = (draw & D_T_LR) != 0;
  const bool middle = (draw & D_M_LR) != 0;
  const bool bottom = (draw & D_B_LR) != 0;
  const int width = left && right ? W : W / 2;
  const int offset_x = left ? 0 : W / 2;
  // For D_T_L | D_M_L with tiles of 64 by 32, width is 32 and offset_x 0; height is 16 for the
  // tile but 32 for the unit picture, both from offset 0. For the bottom band alone offset_y is 16
  // and offset_y_unit 32.
  const int height = (middle ? H / 2 : 0) + (bottom ? H / 2 : 0);
  const int height_unit = height + (top ? H / 2 : 0);
  const int offset_y = middle ? 0 : H / 2;
  const int offset_y_unit = top ? 0 : (middle ? H / 2 : H);

  // The canvas position was taken before normalising. Off the map the black tile covers just the
  // requested part, so old pixels do not remain.
  if (normalize_map_pos(&x, &y)) {
    gui_map_put_tile_iso(x, y, canvas_x, canvas_y, offset_x, offset_y,
                         offset_y_unit, width, height, height_unit, draw);
  } else {
    gui_put_sprite(mapview_canvas.store, canvas_x, canvas_y,
                   sprites.black_tile, offset_x, offset_y, width, height);
  }
}

// Redraws a rectangle of tiles, given in map coordinates that may reach beyond the map. The
// overhead case repaints just these tiles; the isometric case also needs parts of the tiles around
// them.
void update_map_canvas(int x, int y, int width, int height,
                       bool write_to_screen)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  freelog(LOG_DEBUG,
          "update_map_canvas(pos=(%d,%d), size=(%d,%d), write_to_screen=%d)",
          x, y, width, height, write_to_screen ? 1 : 0);

  if (!is_isometric) {
    for (int j = 0; j < height; j++) {
      for (int i = 0; i < width; i++) {
        put_tile(x + i, y + j);
      }
    }
    int canvas_x, canvas_y;

    (void)map_to_canvas_pos(&canvas_x, &canvas_y, x, y);
    dirty_rect(canvas_x, canvas_y, width * W, height * H);
  } else {
    /* Parts of the surrounding tiles reach into the rectangle: units stand
     * half a tile high above their tile. */
    put_tile_iso(x - 1, y - 1, D_B_LR);
    // Tiles further back are painted first. These lines of neighbours behind the rectangle come
    // before its own tiles, whose units may cover them.
    for (int i = 0; i < height - 1; i++) {
      put_tile_iso(x - 1, y + i, D_MB_LR);
    }
    put_tile_iso(x - 1, y + height - 1, D_TMB_R);

    for (int i = 0; i < width - 1; i++) {
      put_tile_iso(x + i, y - 1, D_MB_LR);
    }
    put_tile_iso(x + width - 1, y - 1, width > 1 ? D_TMB_L : D_MB_L);

    // Full tiles follow from back to front, so that a unit overlaps the tile behind it.
    for (int j = 0; j < height; j++) {
      for (int i = 0; i < width; i++) {
        put_tile_iso(x + i, y + j, D_FULL);
      }
    }

    put_tile_iso(x, y + height, D_TM_R);
    // The tiles in front have only their upper parts redrawn, because the units standing on them
    // reach into the rectangle.
    for (int i = 1; i < width; i++) {
      put_tile_iso(x + i, y + height, D_TM_R);
      put_tile_iso(x + i, y + height, D_T_L);
    }

    put_tile_iso(x + width, y, D_TM_L);
    for (int i = 1; i < height; i++) {
      put_tile_iso(x + width, y + i, D_TM_L);
      put_tile_iso(x + width, y + i, D_T_R);
    }

    put_tile_iso(x + width, y + height, D_T_LR);

    // Goto lines come after all the tiles, or a tile painted later would cover them. The loop
    // takes in one tile more on each side for the neighbours partly redrawn above, and a segment
    // needs both ends on the map.
    for (int j = y - 1; j <= y + height; j++) {
      for (int i = x - 1; i <= x + width; i++) {
        int sx = i, sy = j;

        if (!normalize_map_pos(&sx, &sy)) {
          continue;
        }
        for (int dir = 0; dir < 8; dir++) {
          int dx = sx + DIR_DX[dir], dy = sy + DIR_DY[dir];

          if (get_drawn(sx, sy, dir) != 0 && normalize_map_pos(&dx, &dy)) {
            draw_segment(sx, sy, dir);
          }
        }
      }
    }

    int canvas_x, canvas_y;

    (void)map_to_canvas_pos(&canvas_x, &canvas_y, x, y);
    // The box around the diamond of tiles, with room for units at the top. For one tile of 64 by
    // 32 with unit pictures 48 high it starts 16 pixels above the tile and is 64 by 48.
    dirty_rect(canvas_x - height * W / 2 + W / 2,
               canvas_y + H - UNIT_TILE_HEIGHT, (width + height) * W / 2,
               (width + height) * H / 2 + H / 2);
  }

  // With false the area stays marked only, so a caller can make several changes and show them at
  // once.
  if (write_to_screen) {
    flush_dirty();
  }
}

void update_map_canvas_visible(void)
{
  const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;

  dirty_all();
  // The isometric view is a diagonal section of the map, so a square of tw + th tiles a side is
  // needed to cover it. Tiles of that square outside the view are dropped by put_tile_iso.
  if (is_isometric) {
    update_map_canvas(mapview_canvas.map_x0, mapview_canvas.map_y0 - tw,
                      tw + th, tw + th, false);
  } else {
    update_map_canvas(mapview_canvas.map_x0, mapview_canvas.map_y0, tw, th,
                      false);
  }
  // City texts reach over neighbouring tiles, so they are drawn when all the tiles are done.
  // Nothing is flushed here.
  show_city_descriptions();
}

namespace {

// Accepts any position and ignores those that are off the map, hold no city or are out of view, so
// the callers' loops need no checks.
void show_desc_at(int x, int y)
{
  int canvas_x, canvas_y;

  if (!normalize_map_pos(&x, &y)) {
    return;
  }
  if (struct city *pcity = map_get_city(x, y)) {
    if (map_to_canvas_pos(&canvas_x, &canvas_y, x, y)) {
      show_city_desc(pcity, canvas_x, canvas_y);
    }
  }
}

} // namespace

void show_city_descriptions(void)
{
  if (!draw_city_names && !draw_city_productions) {
    return;
  }
  if (!map.tiles) {
    /* A game state can arrive before the map it describes. */
    return;
  }
  prepare_show_city_descriptions();

  const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;
  const int x0 = mapview_canvas.map_x0, y0 = mapview_canvas.map_y0;

  if (is_isometric) {
    // Each r is a row half a tile further down and c runs along it to the right. Row 3 starts at
    // x0 + 2, y0 + 1. Row -1, just above the origin, is treated separately because r / 2 is 0 and
    // r % 2 is -1 there.
    for (int r = -1; r < 2 * th; r++) {
      for (int c = 0; c <= tw; c++) {
        const int x = x0 + r / 2 + (r == -1 ? 0 : r % 2) + c;
        const int y = y0 + r / 2 - (r == -1 ? 1 : 0) - c;

        show_desc_at(x, y);
      }
    }
  } else {
    for (int j = 0; j < th; j++) {
      for (int i = 0; i < tw; i++) {
        show_desc_at(x0 + i, y0 + j);
      }
    }
  }
}

// Redraws one tile together with what the redraw would damage. A position off the map is logged
// and ignored.
void refresh_tile_mapcanvas(int x, int y, bool write_to_screen)
{
  if (!normalize_map_pos(&x, &y)) {
    freelog(LOG_ERROR, "refresh_tile_mapcanvas: (%d, %d) is not on the map", x,
            y);
    return;
  }
  if (tile_visible_mapcanvas(x, y)) {
    update_map_canvas(x, y, 1, 1, false);
    // The texts of cities further up hang down over this tile and were just painted over, so they
    // are written again: for the tiles up to two steps back in the isometric view, and for the
    // three to the north otherwise.
    if (update_city_text_in_refresh_tile
        && (draw_city_names || draw_city_productions)) {
      if (is_isometric) {
        for (int j = y - 2; j <= y; j++) {
          for (int i = x - 2; i <= x; i++) {
            show_desc_at(i, j);
          }
        }
      } else {
        for (int i = x - 1; i <= x + 1; i++) {
          show_desc_at(i, y - 1);
        }
      }
    }
    if (write_to_screen) {
      flush_dirty();
    }
  }
  // The overview shows the whole map, so it is updated for tiles outside the view too.
  overview_update_tile(x, y);
}

// Removes a piece of the goto line by redrawing both of its end tiles. It must already be gone
// from the goto data, as the assert checks, or the redraw would put it back.
void undraw_segment(int src_x, int src_y, int dir)
{
  assert(get_drawn(src_x, src_y, dir) == 0);

  int dest_x = src_x + DIR_DX[dir], dest_y = src_y + DIR_DY[dir];

  if (!normalize_map_pos(&src_x, &src_y)
      || !normalize_map_pos(&dest_x, &dest_y)) {
    return;
  }
  refresh_tile_mapcanvas(src_x, src_y, false);
  refresh_tile_mapcanvas(dest_x, dest_y, false);
  if (!is_isometric
      && (NORMAL_TILE_WIDTH % 2 == 0 || NORMAL_TILE_HEIGHT % 2 == 0)) {
    int x1 = src_x, y1 = src_y;

    // With even tile sizes a diagonal along this axis also touches a third tile. From (5, 5) to
    // the northeast it is (6, 5), to the southwest (5, 6). The counterpart in put_one_tile draws
    // it there.
    if (dir == DIR8_NORTHEAST) {
      x1++;
    } else if (dir == DIR8_SOUTHWEST) {
      y1++;
    } else {
      return;
    }
    if (normalize_map_pos(&x1, &y1)) {
      refresh_tile_mapcanvas(x1, y1, false);
    }
  }
}

// Shows a unit moving from (x0, y0) to a neighbouring tile in small steps. Longer moves and moves
// of no length return without animation.
void move_unit_map_canvas(struct unit *punit, int x0, int y0, int dx, int dy)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) {
    return;
  }
  // A goto or patrol being chosen for this unit started from the old tile, so it is ended and the
  // label brought up to date.
  if (punit == get_unit_in_focus() && hover_state != HOVER_NONE) {
    set_hover_state(nullptr, HOVER_NONE);
    update_unit_info_label(punit);
  }

  int dest_x = x0 + dx, dest_y = y0 + dy;

  if (!normalize_map_pos(&dest_x, &dest_y)) {
    freelog(LOG_ERROR, "move_unit_map_canvas: the step leaves the map");
    return;
  }
  // Pending drawing goes to the screen before the first frame is drawn over it.
  flush_dirty();

  // One end of the step in view is enough, so units are seen entering and leaving.
  if (!player_can_see_unit(game.player_ptr, punit)
      || !(tile_visible_mapcanvas(x0, y0)
           || tile_visible_mapcanvas(dest_x, dest_y))) {
    return;
  }

  int step_x, step_y;

  // The way on the canvas for the whole step. In the isometric view a diagonal is the sum of two
  // single steps: (-1, -1) cancels sideways and goes a full tile up.
  if (!is_isometric) {
    step_x = dx * W;
    step_y = dy * H;
  } else if (dx == 0) {
    step_x = -dy * W / 2;
    step_y = dy * H / 2;
  } else if (dy == 0) {
    step_x = dx * W / 2;
    step_y = dx * H / 2;
  } else if (dx == -1 && dy == -1) {
    step_x = 0;
    step_y = -H;
  } else if (dx == -1) {
    step_x = -W;
    step_y = 0;
  } else if (dy == -1) {
    step_x = W;
    step_y = 0;
  } else {
    step_x = 0;
    step_y = H;
  }

  int steps;

  // A setting of 1 or less still gives two frames. Otherwise there are at most as many frames as
  // pixels on the longer side, so each frame can move the unit.
  if (smooth_move_unit_steps <= 1) {
    steps = 2;
  } else {
    steps = std::min(std::max(std::abs(step_x), std::abs(step_y)),
                     smooth_move_unit_steps);
    steps = std::max(steps, 1);
  }

  int start_x, start_y;

  (void)map_to_canvas_pos(&start_x, &start_y, x0, y0);
  // The unit picture starts half a tile above its tile.
  if (is_isometric) {
    start_y -= H / 2;
  }

  int prev_x = start_x, prev_y = start_y;

  for (int i = 1; i <= steps; i++) {
    anim_timer = renew_timer_start(anim_timer, TIMER_USER, TIMER_ACTIVE);

    // Each frame is worked out from the start and not from the last one, so rounding does not add
    // up and the last frame lands exactly. With step_x 64 and 10 steps the positions are 6, 12, 19
    // and so on to 64.
    const int new_x = start_x + i * step_x / steps;
    const int new_y = start_y + i * step_y / steps;

    draw_unit_animation_frame(punit, i == 1, i == steps, prev_x, prev_y, new_x,
                              new_y);
    prev_x = new_x;
    prev_y = new_y;
    if (i < steps) {
      // The wait counts from the start of the frame, so the time spent on drawing is part of the
      // 10 milliseconds.
      usleep_since_timer_start(anim_timer, 10000);
    }
  }
}

/* ---- cities and the queue ---------------------------------------------- */

struct city *find_city_near_tile(int x, int y)
{
  if (!normalize_map_pos(&x, &y) || !game.player_ptr) {
    return nullptr;
  }
  struct tile *ptile = map_get_tile(x, y);

  // A worked tile belongs to the city working it; if that is a foreign city there is no answer,
  // even with a city of the player nearby.
  if (ptile->worked) {
    if (city_owner(ptile->worked) == game.player_ptr) {
      last_pcity = ptile->worked;
      return last_pcity;
    }
    return nullptr;
  }

  struct city *found = nullptr;

  city_map_iterate_outwards(cx, cy) {
    int cx_map = x + cx - CITY_MAP_RADIUS, cy_map = y + cy - CITY_MAP_RADIUS;

    if (!normalize_map_pos(&cx_map, &cy_map)) {
      continue;
    }
    struct city *pcity = map_get_city(cx_map, cy_map);

    // A city that could take the tile must see it as empty. Seen from the city the offset is
    // mirrored: with a city map of 5, cx 3 means the city is one column right of the tile, and the
    // tile is column 5 - 1 - 3 = 1 of its map.
    if (pcity && city_owner(pcity) == game.player_ptr
        && get_worker_city(pcity, CITY_MAP_SIZE - 1 - cx,
                           CITY_MAP_SIZE - 1 - cy)
               == C_TILE_EMPTY) {
      // The city of the last answer wins at once; without it, the last match of the outward search
      // is kept.
      if (pcity == last_pcity) {
        return pcity;
      }
      found = pcity;
    }
  } city_map_iterate_outwards_end;

  // Also stored when null, so a failed search forgets the earlier city.
  last_pcity = found;
  return found;
}

void get_city_mapview_production(struct city *pcity, char *buffer,
                                 size_t buffer_len)
{
  // Gives the name and the turns left, such as "Temple 5"; from 999 turns on a dash stands in for
  // the number. The text is cut to buffer_len.
  const int turns = city_turns_to_build(pcity, pcity->currently_building,
                                        pcity->is_building_unit, true);

  if (pcity->is_building_unit) {
    const char *name = get_unit_type(pcity->currently_building)->name;

    if (turns < 999) {
      my_snprintf(buffer, buffer_len, "%s %d", name, turns);
    } else {
      my_snprintf(buffer, buffer_len, "%s -", name);
    }
    return;
  }

  const char *name = get_improvement_name(pcity->currently_building);

  // This one is shown by name alone, whatever the number of turns.
  if (pcity->currently_building == B_CAPITAL) {
    my_snprintf(buffer, buffer_len, "%s", name);
  } else if (turns < 999) {
    my_snprintf(buffer, buffer_len, "%s %d", name, turns);
  } else {
    my_snprintf(buffer, buffer_len, "%s -", name);
  }
}

void get_city_mapview_name_and_growth(struct city *pcity, char *name_buffer,
                                      size_t name_buffer_len,
                                      char *growth_buffer,
                                      size_t growth_buffer_len,
                                      enum color_std *growth_color)
{
  *growth_color = COLOR_STD_WHITE;
  // Both buffers are emptied, so the caller can print them without a check of its own.
  if (!draw_city_names) {
    name_buffer[0] = '\0';
    growth_buffer[0] = '\0';
    return;
  }
  my_snprintf(name_buffer, name_buffer_len, "%s", pcity->name);

  // Growth is shown only for the player's own cities.
  if (draw_city_growth && game.player_ptr
      && city_owner(pcity) == game.player_ptr) {
    const int turns = city_turns_to_grow(pcity);

    // 0 turns gives a red X and a negative number is shown without its sign in red, so -3 reads as
    // a red 3. The largest value, for no growth, gives a dash.
    if (turns == 0) {
      my_snprintf(growth_buffer, growth_buffer_len, "X");
    } else if (turns == 1000000000) {
      my_snprintf(growth_buffer, growth_buffer_len, "-");
    } else {
      my_snprintf(growth_buffer, growth_buffer_len, "%d", std::abs(turns));
    }
    *growth_color = turns <= 0 ? COLOR_STD_RED : COLOR_STD_WHITE;
  } else {
    growth_buffer[0] = '\0';
  }
}

void queue_mapview_update(enum update_type update)
{
  // Updates are bits, so asking for the same one several times still costs a single redraw.
  needed_updates |= update;
}

void unqueue_mapview_updates(void)
{
  freelog(LOG_DEBUG, "unqueue_mapview_update: needed_updates=%d",
          needed_updates);
  // The queue is copied and cleared before any drawing, so an update queued meanwhile is kept for
  // the next call.
  const int updates = needed_updates;

  needed_updates = UPDATE_NONE;
  // The full redraw already ends with the city descriptions, so the smaller update is needed only
  // without it.
  if (updates & UPDATE_MAP_CANVAS_VISIBLE) {
    update_map_canvas_visible();
  } else if (updates & UPDATE_CITY_DESCRIPTIONS) {
    update_city_descriptions();
  }
  flush_dirty();
}

int get_queued_mapview_updates(void)
{
  return needed_updates;
}

/* ---- overview ----------------------------------------------------------- */

void center_tile_overviewcanvas(int x, int y)
{
  int nat_x, nat_y;

  map_to_native_pos(&nat_x, &nat_y, x, y);
  // Puts the given tile in the middle of the overview where the map wraps. On a map 80 wide, tile
  // 10 gives 10 - 40 = -30, wrapped to 50, and map_to_overview_pos then places it at column 40.
  // Without wrapping the overview stays fixed.
  map_overview_x0 =
      topo_has_flag(TF_WRAPX) ? wrap(nat_x - map.xsize / 2, map.xsize) : 0;
  map_overview_y0 =
      topo_has_flag(TF_WRAPY) ? wrap(nat_y - map.ysize / 2, map.ysize) : 0;
}

// The tile's place as shown, shifted by the overview's origin and wrapped only where the map
// wraps.
void map_to_overview_pos(int *overview_x, int *overview_y, int map_x,
                         int map_y)
{
  int nat_x, nat_y;

  map_to_native_pos(&nat_x, &nat_y, map_x, map_y);
  nat_x -= map_overview_x0;
  nat_y -= map_overview_y0;
  if (topo_has_flag(TF_WRAPX)) {
    nat_x = wrap(nat_x, map.xsize);
  }
  if (topo_has_flag(TF_WRAPY)) {
    nat_y = wrap(nat_y, map.ysize);
  }
  *overview_x = nat_x * OVERVIEW_TILE_WIDTH;
  *overview_y = nat_y * OVERVIEW_TILE_HEIGHT;
}

// Leaves out that shift, so a tile's place in the base picture does not depend on where the view
// is.
void map_to_base_overview_pos(int *overview_x, int *overview_y, int map_x,
                              int map_y)
{
  int nat_x, nat_y;

  map_to_native_pos(&nat_x, &nat_y, map_x, map_y);
  *overview_x = nat_x * OVERVIEW_TILE_WIDTH;
  *overview_y = nat_y * OVERVIEW_TILE_HEIGHT;
}

void overview_to_map_pos(int *map_x, int *map_y, int overview_x,
                         int overview_y)
{
  // Floor division keeps pixels left of or above the overview from falling into its first tile. On
  // a map 80 wide with origin 50 and tiles of 2 pixels, pixel 100 gives 50 + 50 = 100, which the
  // normalising below brings back to 20.
  const int nat_x =
      static_cast<int>(floor_div(overview_x, OVERVIEW_TILE_WIDTH))
      + map_overview_x0;
  const int nat_y =
      static_cast<int>(floor_div(overview_y, OVERVIEW_TILE_HEIGHT))
      + map_overview_y0;

  native_to_map_pos(map_x, map_y, nat_x, nat_y);
  if (!normalize_map_pos(map_x, map_y)) {
    /* The overview has the map's size; a pixel outside it is taken to the
     * nearest tile. */
    freelog(LOG_ERROR, "overview_to_map_pos: (%d, %d) is off the map",
            overview_x, overview_y);
    nearest_real_pos(map_x, map_y);
  }
}

// Gives the outline of the view on the overview, going round from the origin's corner. Only the
// first corner is wrapped; the others are added to it and may lie outside the overview.
void get_mapview_corners(int x[4], int y[4])
{
  const int OW = OVERVIEW_TILE_WIDTH, OH = OVERVIEW_TILE_HEIGHT;
  const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;

  map_to_overview_pos(&x[0], &y[0], mapview_canvas.map_x0,
                      mapview_canvas.map_y0);

  // An isometric view on a map stored in straight rows appears as a diamond.
  if (is_isometric && !topo_has_flag(TF_ISO)) {
    x[1] = x[0] + OW * tw;
    y[1] = y[0] - OH * tw;
    x[2] = x[1] + OW * th;
    y[2] = y[1] + OH * th;
    x[3] = x[0] + OW * th;
    y[3] = y[0] + OH * th;
  } else if (!is_isometric && topo_has_flag(TF_ISO)) {
    // The reverse case: native columns of an isometric map are twice as far apart as its map
    // steps, hence the halves in x.
    x[1] = x[0] + OW * tw / 2;
    y[1] = y[0] + OH * tw;
    x[2] = x[1] - OW * th / 2;
    y[2] = y[1] + OH * th;
    x[3] = x[2] - OW * tw / 2;
    y[3] = y[2] - OH * tw;
  } else {
    // View and map agree, so the outline is a plain rectangle. An isometric view shows two native
    // rows per tile height. The -1 ends it on the last pixel: 10 tiles of 2 pixels reach from x to
    // x + 19.
    const int rows = is_isometric ? 2 * th : th;

    x[1] = x[0] + OW * tw - 1;
    y[1] = y[0];
    x[2] = x[1];
    y[2] = y[0] + OH * rows - 1;
    x[3] = x[0];
    y[3] = y[2];
  }
  freelog(LOG_DEBUG, "(%d,%d)->(%d,%d)->(%d,%d)->(%d,%d)", x[0], y[0], x[1],
          y[1], x[2], y[2], x[3], y[3]);
}

void base_refresh_overview_canvas(struct canvas_store *pcanvas_store)
{
  // Goes by tile index, which visits each tile once whatever the map's topology.
  for (int index = 0; index < MAX_MAP_INDEX; index++) {
    int map_x, map_y, ov_x, ov_y;

    index_to_map_pos(&map_x, &map_y, index);
    map_to_base_overview_pos(&ov_x, &ov_y, map_x, map_y);
    gui_put_rectangle(pcanvas_store, overview_tile_color(map_x, map_y), ov_x,
                      ov_y, OVERVIEW_TILE_WIDTH, OVERVIEW_TILE_HEIGHT);
  }
}
