/* The isometric tile painter: parts of a tile's diamond and of what
 * stands on it, painted in a fixed order with fogged tiles shaded. */
#include <cassert>
#include <vector>

#include "city.h"
#include "climap.h"
#include "colors.h"
#include "control.h"
#include "graphics.h"
#include "gui_main.h"
#include "log.h"
#include "map.h"
#include "mapview.h"
#include "mapview_common.h"
#include "mapview_ground.h"
#include "options.h"
#include "terrain.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "unit.h"

namespace {

/* Shades a rectangle black at 50 % through a mask whose origin is at
 * (origin_x, origin_y). */
void fog_rectangle(GdkDrawable *pm, GdkBitmap *mask, int origin_x,
                   int origin_y, int x, int y, int width, int height)
{
  // The mask is laid with its top left pixel at the origin, not at the rectangle's corner, so it
  // stays in line with the sprite even when only a part of the sprite is shaded.
  gdk_gc_set_clip_origin(fill_tile_gc, origin_x, origin_y);
  gdk_gc_set_clip_mask(fill_tile_gc, mask);
  gdk_gc_set_foreground(fill_tile_gc, colors_standard[COLOR_STD_BLACK]);
  gdk_gc_set_stipple(fill_tile_gc, black50);
  gdk_draw_rectangle(pm, fill_tile_gc, TRUE, x, y, width, height);
  // The GC is shared by later calls, so the mask is taken off again; left in place, it would cut
  // whatever is next drawn with this GC to the sprite's shape.
  gdk_gc_set_clip_mask(fill_tile_gc, nullptr);
}

/* A part of a sprite through its mask, shaded when fogged. */
void pixmap_put_overlay_tile_draw(GdkDrawable *pixmap, int canvas_x,
                                  int canvas_y, struct Sprite *ssprite,
                                  int offset_x, int offset_y, int width,
                                  int height, bool fog)
{
  // A null sprite is accepted and draws nothing, so callers can hand over sprite table entries
  // without testing them first.
  if (!ssprite || width == 0 || height == 0) {
    return;
  }
  // The offsets can arrive negative: pixmap_put_drawn_sprite subtracts the entry's own offset, so
  // a request from 0 for an entry shifted by 10 asks for the part from -10. The part is passed by
  // address, and the lines below work with the values this call leaves.
  clip_sprite_part(&offset_x, &offset_y, &width, &height);

  // The shaded area is cut to what the sprite has beyond the offset. With a sprite 64 wide, an
  // offset of 48 and a width of 32, w is 16; an offset past the sprite's edge gives 0 and no
  // shading.
  const int w = MAX(0, MIN(width, ssprite->width - offset_x));
  const int h = MAX(0, MIN(height, ssprite->height - offset_y));

  pixmap_put_sprite(pixmap, canvas_x, canvas_y, ssprite, offset_x, offset_y,
                    width, height);
  // The shade goes over the sprite just drawn, so it has to come second. The mask origin is the
  // sprite's corner while the rectangle starts at the part's corner.
  if (fog && w > 0 && h > 0) {
    fog_rectangle(pixmap, ssprite->mask, canvas_x, canvas_y,
                  canvas_x + offset_x, canvas_y + offset_y, w, h);
  }
}

/* One stack entry: its own offset moves the position, and the requested
 * part (in the tile's coordinates) is taken in the sprite's. */
void pixmap_put_drawn_sprite(GdkDrawable *pixmap, int canvas_x, int canvas_y,
                             const struct drawn_sprite *pdsprite, int offset_x,
                             int offset_y, int width, int height, bool fog)
{
  // The offset is added to the position and taken from the part, so the two cancel out on the
  // canvas. With ox = 10 and offset_x = 0, the sprite starts at canvas_x + 10 and its part at -10,
  // which is canvas_x again: the requested area stays where the caller asked for it.
  const int ox = pdsprite->offset_x, oy = pdsprite->offset_y;

  pixmap_put_overlay_tile_draw(pixmap, canvas_x + ox, canvas_y + oy,
                               pdsprite->sprite, offset_x - ox, offset_y - oy,
                               width, height, fog);
}

// Draws the city's sprites in array order, so a later entry covers an earlier one, and passes over
// null entries. The vertical part is given in the tall box that starts half a tile above the
// diamond, so canvas_y must be the top of that box.
void put_city_pixmap_draw(struct city *pcity, GdkDrawable *pm, int canvas_x,
                          int canvas_y, int offset_x, int offset_y_unit,
                          int width, int height_unit, bool fog)
{
  struct drawn_sprite sprites_[MAX_DRAWN_SPRITES];
  const int count = fill_city_sprite_array_iso(sprites_, pcity);

  for (int i = 0; i < count; i++) {
    if (sprites_[i].sprite) {
      pixmap_put_drawn_sprite(pm, canvas_x, canvas_y, &sprites_[i], offset_x,
                              offset_y_unit, width, height_unit, fog);
    }
  }
}

// The position must be normalised already; the callers here run normalize_map_pos on it before
// asking.
bool is_ocean_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

} // namespace

// Paints straight to the drawable, without the queue that queue_black_tile_part uses. The part may
// not be larger than one ground tile.
void pixmap_put_black_tile_iso(GdkDrawable *pm, int canvas_x, int canvas_y,
                               int offset_x, int offset_y, int width,
                               int height)
{
  assert(width <= NORMAL_TILE_WIDTH);
  assert(height <= NORMAL_TILE_HEIGHT);
  pixmap_put_sprite(pm, canvas_x, canvas_y, sprites.black_tile, offset_x,
                    offset_y, width, height);
}

namespace {

/* One requested part of a tile (an off-map position when `off_map`). */
struct tile_part {
  // The fields are filled by position in the brace lists of queue_black_tile_part,
  // pixmap_put_tile_iso and gui_map_put_tile_iso, so adding or moving one means changing all
  // three.
  GdkDrawable *pm;
  int x, y, canvas_x, canvas_y;
  // With off_map set, x and y carry no position and are not read.
  bool citymode, off_map;
  // There are two vertical ranges: offset_y and height count from the top of the diamond,
  // offset_y_unit and height_unit from the top of the tall box half a tile higher. Either height
  // may be 0 while the other is not.
  int offset_x, offset_y, offset_y_unit, width, height, height_unit;
  enum draw_type draw;
};

/* The map view's parts not painted yet, in the order asked. */
std::vector<tile_part> pending;
// True while the queue is being painted, so that a nested call of paint_pending_tile_parts returns
// at once instead of starting a second pass.
bool painting = false;

/* The ground of the part: a black or background diamond, the terrain or
 * the water with its coast corners, the blends towards the neighbours and
 * the ground stack, shaded when fogged; only inside the tile's diamond. */
void paint_ground(const tile_part &p)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const int cx = p.canvas_x, cy = p.canvas_y;

  // The ground calls name no drawable: they work on the rectangle that paint_parts opened with
  // ground_begin, so this method may run only between ground_begin and ground_end. The clip set
  // here holds for all layers below.
  ground_clip_tile(cx, cy, cx + p.offset_x, cy + p.offset_y, p.width,
                   p.height);
  if (p.off_map) {
    ground_fill(colors_standard[COLOR_STD_BLACK]);
    return;
  }

  struct drawn_sprite tile_sprs[MAX_DRAWN_SPRITES];
  struct Sprite *coasts[4] = {};
  struct Sprite *dither[4] = {};
  bool solid_bg;
  // Copies, because normalize_map_pos changes its arguments in place and the part is const.
  int x = p.x, y = p.y;
  const int count = fill_tile_sprite_array_iso(tile_sprs, coasts, dither, x, y,
                                               p.citymode, &solid_bg);

  // A count of -1 ends the test before the position is normalised, which does no harm since x and
  // y are not used again on this path.
  if (count == -1 || !normalize_map_pos(&x, &y)) {
    /* An unknown tile. */
    ground_fill(colors_standard[COLOR_STD_BLACK]);
    return;
  }

  const bool fog =
      tile_get_known(x, y) == TILE_KNOWN_FOGGED && draw_fog_of_war;
  const bool ocean = is_ocean_tile(x, y);
  int first = 0;

  /* Whatever the sprites leave open is black, never the old picture; the
   * fill is left out under a terrain or water picture that covers the
   * whole diamond. */
  struct Sprite *base = nullptr;

  // Picks the picture that will lie at the bottom. A first stack entry counts only when it is not
  // shifted, because the cover test below assumes the sprite sits exactly at the tile's top left
  // corner.
  if (draw_terrain && ocean) {
    base = get_tile_type(T_OCEAN)->sprite[0];
  } else if (draw_terrain && count > 0 && tile_sprs[0].offset_x == 0
             && tile_sprs[0].offset_y == 0) {
    base = tile_sprs[0].sprite;
  }
  if (!ground_sprite_covers_tile(base)) {
    ground_fill(
        colors_standard[solid_bg ? COLOR_STD_BACKGROUND : COLOR_STD_BLACK]);
  }
  if (draw_terrain) {
    if (ocean) {
      // Top, bottom, left and right corner, in the order of the coasts array. With W = 64 and H =
      // 32 they start at (16, 0), (16, 16), (0, 8) and (32, 8), relative to the tile.
      const int place[4][2] = {
          {W / 4, 0}, {W / 4, H / 2}, {0, H / 4}, {W / 2, H / 4}};

      /* The water under the coast corners, which cover only the coast. */
      ground_sprite(get_tile_type(T_OCEAN)->sprite[0], cx, cy);
      for (int i = 0; i < 4; i++) {
        ground_sprite(coasts[i], cx + place[i][0], cy + place[i][1]);
      }
    } else if (count > 0) {
      ground_sprite(tile_sprs[0].sprite, cx + tile_sprs[0].offset_x,
                    cy + tile_sprs[0].offset_y);
      // The terrain sprite is painted now, so the stack loop below starts after it. For water, or
      // with terrain switched off, entry 0 has not been painted and the loop starts there.
      first = 1;
    }
    /* The blends towards N, S, E and W: the neighbour's terrain in the
     * quarter of the diamond on its side. */
    const int quarter[4][2] = {{W / 2, 0}, {0, H / 2}, {W / 2, H / 2}, {0, 0}};

    // dither and quarter share their index. With W = 64 and H = 32, entry 0 (north) fills x 32 to
    // 63 and y 0 to 15, the upper right quarter. The blends come before the rest of the stack, so
    // they change the terrain but not what lies on it.
    for (int i = 0; i < 4; i++) {
      ground_sprite_through(dither[i], sprites.dither_tile, cx, cy,
                            quarter[i][0], quarter[i][1], W / 2, H / 2);
    }
  }
  for (int i = first; i < count; i++) {
    if (tile_sprs[i].sprite) {
      ground_sprite(tile_sprs[i].sprite, cx + tile_sprs[i].offset_x,
                    cy + tile_sprs[i].offset_y);
    } else {
      freelog(LOG_ERROR, "sprite is NULL");
    }
  }
  // The fog comes last because it shades the finished clip in one go; any layer added after it
  // would stay bright.
  if (fog) {
    ground_fog();
  }
}

/* What is drawn over the ground of the part: the hilite frame, grid,
 * borders and coastline, the city, airbase, fallout, pollution, city
 * size, the unit and the front of a fortress. */
void paint_overlays(const tile_part &p)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  GdkDrawable *pm = p.pm;
  const int canvas_x = p.canvas_x, canvas_y = p.canvas_y;
  const int offset_x = p.offset_x, offset_y = p.offset_y;
  const int offset_y_unit = p.offset_y_unit, width = p.width;
  const int height = p.height, height_unit = p.height_unit;
  const enum draw_type draw = p.draw;
  int x = p.x, y = p.y;

  // The order of the tests matters: the known state is looked up only for a position that exists
  // and has been normalised. Off-map and unknown tiles get nothing beyond their black ground.
  if (p.off_map || !normalize_map_pos(&x, &y)
      || tile_get_known(x, y) == TILE_UNKNOWN) {
    return;
  }

  const bool fog =
      tile_get_known(x, y) == TILE_KNOWN_FOGGED && draw_fog_of_war;
  struct city *pcity = map_get_city(x, y);
  struct unit *punit = get_drawable_unit(x, y, p.citymode);
  struct unit *pfocus = get_unit_in_focus();
  const enum tile_special_type special = map_get_special(x, y);
  const bool hilited = map_get_tile(x, y)->client.hilite != HILITE_NONE;
  const bool ocean = is_ocean_tile(x, y);

  // Each draw flag stands for one edge: D_M_R upper right, D_M_L upper left, D_B_R lower right,
  // D_B_L lower left. With W = 64 and H = 32, the upper right edge runs from (32, 0) to (63, 15),
  // and the lower two meet at row 29.
  if (hilited) {
    gdk_gc_set_foreground(thin_line_gc, colors_standard[COLOR_STD_YELLOW]);
    if (draw & D_M_R) {
      gdk_draw_line(pm, thin_line_gc, canvas_x + W / 2, canvas_y,
                    canvas_x + W - 1, canvas_y + H / 2 - 1);
    }
    if (draw & D_M_L) {
      gdk_draw_line(pm, thin_line_gc, canvas_x, canvas_y + H / 2 - 1,
                    canvas_x + W / 2 - 1, canvas_y);
    }
    if (draw & D_B_R) {
      gdk_draw_line(pm, thin_line_gc, canvas_x + W / 2, canvas_y + H - 3,
                    canvas_x + W - 1, canvas_y + H / 2 - 1);
    }
    if (draw & D_B_L) {
      gdk_draw_line(pm, thin_line_gc, canvas_x, canvas_y + H / 2 - 1,
                    canvas_x + W / 2 - 1, canvas_y + H - 3);
    }
  }

  // Only the two upper edges are drawn; the lower two are upper edges of the neighbours at (x, y +
  // 1) and (x + 1, y) and come with those tiles. The colour depends on the two tiles that share
  // the edge, so it is set anew for each line.
  if (draw_map_grid && !hilited) {
    if (draw & D_M_R) {
      gdk_gc_set_foreground(thin_line_gc,
                            colors_standard[get_grid_color(x, y, x, y - 1)]);
      gdk_draw_line(pm, thin_line_gc, canvas_x + W / 2, canvas_y, canvas_x + W,
                    canvas_y + H / 2);
    }
    if (draw & D_M_L) {
      gdk_gc_set_foreground(thin_line_gc,
                            colors_standard[get_grid_color(x, y, x - 1, y)]);
      gdk_draw_line(pm, thin_line_gc, canvas_x, canvas_y + H / 2,
                    canvas_x + W / 2, canvas_y);
    }
  }

  struct canvas_store store = {pm, nullptr};

  tile_draw_borders_iso(&store, x, y, canvas_x, canvas_y, draw);

  // The coastline is only needed when no terrain pictures show the coast. An edge gets a line when
  // exactly one of the two tiles beside it is ocean; as with the grid, the lower edges are left to
  // the neighbours.
  if (draw_coastline && !draw_terrain) {
    int x1, y1;

    gdk_gc_set_foreground(thin_line_gc, colors_standard[COLOR_STD_OCEAN]);
    x1 = x;
    y1 = y - 1;
    // normalize_map_pos must succeed before is_ocean_tile is asked, so an edge on the border of
    // the map, with no tile behind it, gets no line.
    if ((draw & D_M_R) && normalize_map_pos(&x1, &y1)
        && ocean != is_ocean_tile(x1, y1)) {
      gdk_draw_line(pm, thin_line_gc, canvas_x + W / 2, canvas_y, canvas_x + W,
                    canvas_y + H / 2);
    }
    x1 = x - 1;
    y1 = y;
    if ((draw & D_M_L) && normalize_map_pos(&x1, &y1)
        && ocean != is_ocean_tile(x1, y1)) {
      gdk_draw_line(pm, thin_line_gc, canvas_x, canvas_y + H / 2,
                    canvas_x + W / 2, canvas_y);
    }
  }

  // Cities, units and other standing sprites use a box that starts half a tile above the diamond:
  // with H = 32 and canvas_y = 100, it starts at 84. Such sprites must be drawn with unit_y,
  // offset_y_unit and height_unit together, and flat ones like pollution with canvas_y, offset_y
  // and height.
  const int unit_y = canvas_y - H / 2;

  if (pcity && draw_cities) {
    put_city_pixmap_draw(pcity, pm, canvas_x, unit_y, offset_x, offset_y_unit,
                         width, height_unit, fog);
  }
  if ((special & S_AIRBASE) && draw_fortress_airbase) {
    pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y, sprites.tx.airbase,
                                 offset_x, offset_y_unit, width, height_unit,
                                 fog);
  }
  if ((special & S_FALLOUT) && draw_pollution) {
    pixmap_put_overlay_tile_draw(pm, canvas_x, canvas_y, sprites.tx.fallout,
                                 offset_x, offset_y, width, height, fog);
  }
  if ((special & S_POLLUTION) && draw_pollution) {
    pixmap_put_overlay_tile_draw(pm, canvas_x, canvas_y, sprites.tx.pollution,
                                 offset_x, offset_y, width, height, fog);
  }

  // The size is drawn apart from the city so that it lies over fallout and pollution, and it is
  // left unshaded under fog. Size 16 gives the tens digit 1 and the digit 6; size 8 gives only the
  // 8.
  if (pcity && draw_cities) {
    if (pcity->size >= 10) {
      pixmap_put_overlay_tile_draw(
          pm, canvas_x, unit_y,
          sprites.city.size_tens[(pcity->size / 10) % NUM_TILES_DIGITS],
          offset_x, offset_y_unit, width, height_unit, false);
    }
    pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y,
                                 sprites.city.size[pcity->size % 10], offset_x,
                                 offset_y_unit, width, height_unit, false);
  }

  // With units switched off, the unit in focus can still be shown through draw_focus_unit.
  if (punit && (draw_units || (punit == pfocus && draw_focus_unit))) {
    put_unit(punit, &store, canvas_x, unit_y, offset_x, offset_y_unit, width,
             height_unit);
    // The stack marker needs at least two units on the tile and is left out in a city.
    if (!pcity && unit_list_size(&map_get_tile(x, y)->units) > 1) {
      pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y, sprites.unit.stack,
                                   offset_x, offset_y_unit, width, height_unit,
                                   fog);
    }
  }

  // The fortress is painted after the unit, because its front has to cover the unit's lower part.
  if ((special & S_FORTRESS) && draw_fortress_airbase) {
    pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y, sprites.tx.fortress,
                                 offset_x, offset_y_unit, width, height_unit,
                                 fog);
  }
}

/* The grounds of all the parts first, composed in one pass over the area
 * they cover, then what stands on them, in the order asked: nothing that
 * stands on a tile is hidden by the ground of a tile painted after it. */
void paint_parts(const std::vector<tile_part> &parts)
{
  if (parts.empty()) {
    return;
  }
  // The drawable of the first part is used for all grounds, so every part in the list must have
  // the same one. The queue keeps to this by always using map_canvas_store, and
  // pixmap_put_tile_iso passes a single part.
  GdkDrawable *pm = parts[0].pm;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;

  for (const tile_part &p : parts) {
    // Parts without ground, which may still have something standing on them, must not stretch the
    // box. Parts of 64 by 32 at (0, 0) and (32, 16) give a box from (0, 0) to (96, 48).
    if (p.width <= 0 || p.height <= 0) {
      continue;
    }
    const int px = p.canvas_x + p.offset_x, py = p.canvas_y + p.offset_y;

    if (!any) {
      x0 = px;
      y0 = py;
      x1 = px + p.width;
      y1 = py + p.height;
      any = true;
    } else {
      x0 = MIN(x0, px);
      y0 = MIN(y0, py);
      x1 = MAX(x1, px + p.width);
      y1 = MAX(y1, py + p.height);
    }
  }
  // Only the map's own canvas has its repainted area reported. A region is built instead of using
  // the box, so gaps between the parts do not count as repainted.
  if (any && pm == map_canvas_store) {
    GdkRegion *area = gdk_region_new();

    for (const tile_part &p : parts) {
      if (p.width > 0 && p.height > 0) {
        GdkRectangle r = {p.canvas_x + p.offset_x, p.canvas_y + p.offset_y,
                          p.width, p.height};

        gdk_region_union_with_rect(area, &r);
      }
    }
    note_repainted_area(area);
  }
  if (any && ground_begin(pm, x0, y0, x1 - x0, y1 - y0)) {
    for (const tile_part &p : parts) {
      if (p.width > 0 && p.height > 0) {
        paint_ground(p);
      }
    }
    ground_end();
  }
  // This loop must follow ground_end: the composed rectangle goes back in one copy and would wipe
  // out anything drawn on the drawable in the meantime. It also runs when ground_begin found
  // nothing to compose, and takes parts that have only a tall height.
  for (const tile_part &p : parts) {
    if (p.width > 0 && (p.height > 0 || p.height_unit > 0)) {
      paint_overlays(p);
    }
  }
}

} // namespace

// Paints everything queued by gui_map_put_tile_iso and queue_black_tile_part; until this runs,
// their parts are not on the canvas.
void paint_pending_tile_parts(void)
{
  if (painting || pending.empty()) {
    return;
  }
  painting = true;

  std::vector<tile_part> parts;

  // The queue is emptied before painting starts. A part queued during the painting then goes into
  // the fresh list and waits for the next call, instead of changing the vector being walked.
  parts.swap(pending);
  paint_parts(parts);
  painting = false;
}

// Queues an off-map part: the zeros for the map position are placeholders, and a height_unit of 0
// fits a tile on which nothing stands. Empty sizes need no test here, as paint_parts passes over
// them.
void queue_black_tile_part(int canvas_x, int canvas_y, int offset_x,
                           int offset_y, int width, int height)
{
  pending.push_back({map_canvas_store, 0, 0, canvas_x, canvas_y, false, true,
                     offset_x, offset_y, 0, width, height, 0, D_FULL});
}

// Paints the part at once as a list of one and leaves the queue untouched. Because the ground and
// what stands on it are finished in the same call, a tile painted by a later call can cover what
// stands on this one.
void pixmap_put_tile_iso(GdkDrawable *pm, int x, int y, int canvas_x,
                         int canvas_y, bool citymode, int offset_x,
                         int offset_y, int offset_y_unit, int width,
                         int height, int height_unit, enum draw_type draw)
{
  if (width == 0 || (height == 0 && height_unit == 0)) {
    return;
  }
  assert(is_real_map_pos(x, y));
  paint_parts({{pm, x, y, canvas_x, canvas_y, citymode, false, offset_x,
                offset_y, offset_y_unit, width, height, height_unit, draw}});
}

// Takes the same part as pixmap_put_tile_iso but only queues it for the map canvas, so that
// paint_parts can lay all the grounds before anything that stands on them.
void gui_map_put_tile_iso(int map_x, int map_y, int canvas_x, int canvas_y,
                          int offset_x, int offset_y, int offset_y_unit,
                          int width, int height, int height_unit,
                          enum draw_type draw)
{
  if (width == 0 || (height == 0 && height_unit == 0)) {
    return;
  }
  assert(is_real_map_pos(map_x, map_y));
  pending.push_back({map_canvas_store, map_x, map_y, canvas_x, canvas_y, false,
                     false, offset_x, offset_y, offset_y_unit, width, height,
                     height_unit, draw});
}

// Asks for both vertical ranges in full from offset 0. canvas_y is the top of the diamond, so the
// drawable needs another half tile of room above it for the tall box.
void put_one_tile_full(GdkDrawable *pm, int x, int y, int canvas_x,
                       int canvas_y, bool citymode)
{
  pixmap_put_tile_iso(pm, x, y, canvas_x, canvas_y, citymode, 0, 0, 0,
                      NORMAL_TILE_WIDTH, NORMAL_TILE_HEIGHT, UNIT_TILE_HEIGHT,
                      D_FULL);
}
