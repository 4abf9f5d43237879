/* The isometric tile painter: parts of a tile's diamond and of what
 * stands on it, painted in a fixed order with fogged tiles shaded. */
#include <cassert>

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
  gdk_gc_set_clip_origin(fill_tile_gc, origin_x, origin_y);
  gdk_gc_set_clip_mask(fill_tile_gc, mask);
  gdk_gc_set_foreground(fill_tile_gc, colors_standard[COLOR_STD_BLACK]);
  gdk_gc_set_stipple(fill_tile_gc, black50);
  gdk_draw_rectangle(pm, fill_tile_gc, TRUE, x, y, width, height);
  gdk_gc_set_clip_mask(fill_tile_gc, nullptr);
}

/* A part of a sprite through its mask, shaded when fogged. */
void pixmap_put_overlay_tile_draw(GdkDrawable *pixmap, int canvas_x,
                                  int canvas_y, struct Sprite *ssprite,
                                  int offset_x, int offset_y, int width,
                                  int height, bool fog)
{
  if (!ssprite || width == 0 || height == 0) {
    return;
  }

  const int w = MAX(0, MIN(width, ssprite->width - offset_x));
  const int h = MAX(0, MIN(height, ssprite->height - offset_y));

  pixmap_put_sprite(pixmap, canvas_x, canvas_y, ssprite, offset_x, offset_y,
                    width, height);
  if (fog && w > 0 && h > 0) {
    fog_rectangle(pixmap, ssprite->mask, canvas_x, canvas_y,
                  canvas_x + offset_x, canvas_y + offset_y, w, h);
  }
}

/* One stack entry: its own offset moves the position and comes off the
 * requested part. */
void pixmap_put_drawn_sprite(GdkDrawable *pixmap, int canvas_x, int canvas_y,
                             const struct drawn_sprite *pdsprite, int offset_x,
                             int offset_y, int width, int height, bool fog)
{
  const int ox = pdsprite->offset_x, oy = pdsprite->offset_y;

  pixmap_put_overlay_tile_draw(pixmap, canvas_x + ox, canvas_y + oy,
                               pdsprite->sprite, offset_x - ox, offset_y - oy,
                               width - ox, height - oy, fog);
}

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

void dither_tile(GdkDrawable *pixmap, struct Sprite **dither, int canvas_x,
                 int canvas_y, int offset_x, int offset_y, int width,
                 int height, bool fog)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  if (width == 0 || height == 0) {
    return;
  }
  assert(offset_x == 0 || offset_x == W / 2);
  assert(offset_y == 0 || offset_y == H / 2);
  assert(width == W || width == W / 2);
  assert(height == H || height == H / 2);

  GdkGC *gc = sprite_clip_gc(sprites.dither_tile, canvas_x, canvas_y);

  /* North. */
  if (dither[0] && (offset_x != 0 || width == W) && offset_y == 0) {
    gdk_draw_drawable(pixmap, gc, dither[0]->pixmap, W / 2, 0,
                      canvas_x + W / 2, canvas_y, W / 2, H / 2);
  }
  /* South. */
  if (dither[1] && offset_x == 0 && (offset_y == H / 2 || height == H)) {
    gdk_draw_drawable(pixmap, gc, dither[1]->pixmap, 0, H / 2, canvas_x,
                      canvas_y + H / 2, W / 2, H / 2);
  }
  /* East. */
  if (dither[2] && (offset_x != 0 || width == W)
      && (offset_y != 0 || height == H)) {
    gdk_draw_drawable(pixmap, gc, dither[2]->pixmap, W / 2, H / 2,
                      canvas_x + W / 2, canvas_y + H / 2, W / 2, H / 2);
  }
  /* West. */
  if (dither[3] && offset_x == 0 && offset_y == 0) {
    gdk_draw_drawable(pixmap, gc, dither[3]->pixmap, 0, 0, canvas_x, canvas_y,
                      W / 2, H / 2);
  }
  if (fog) {
    fog_rectangle(pixmap, sprites.dither_tile->mask, canvas_x, canvas_y,
                  canvas_x + offset_x, canvas_y + offset_y,
                  MIN(width, MAX(W - offset_x, 0)),
                  MIN(height, MAX(H - offset_y, 0)));
  }
}

/* A coast corner, a quarter of the diamond at (px, py) in the tile, clipped
 * to the requested part. */
void put_coast_corner(GdkDrawable *pm, struct Sprite *corner, int canvas_x,
                      int canvas_y, int px, int py, int offset_x, int offset_y,
                      int width, int height, bool fog)
{
  pixmap_put_overlay_tile_draw(pm, canvas_x + px, canvas_y + py, corner,
                               MAX(offset_x - px, 0), MAX(offset_y - py, 0),
                               MAX(width - MAX(px - offset_x, 0), 0),
                               MAX(height - MAX(py - offset_y, 0), 0), fog);
}

bool is_ocean_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

} // namespace

void pixmap_put_black_tile_iso(GdkDrawable *pm, int canvas_x, int canvas_y,
                               int offset_x, int offset_y, int width,
                               int height)
{
  assert(width <= NORMAL_TILE_WIDTH);
  assert(height <= NORMAL_TILE_HEIGHT);
  pixmap_put_sprite(pm, canvas_x, canvas_y, sprites.black_tile, offset_x,
                    offset_y, width, height);
}

void pixmap_put_tile_iso(GdkDrawable *pm, int x, int y, int canvas_x,
                         int canvas_y, bool citymode, int offset_x,
                         int offset_y, int offset_y_unit, int width,
                         int height, int height_unit, enum draw_type draw)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  struct drawn_sprite tile_sprs[MAX_DRAWN_SPRITES];
  struct Sprite *coasts[4] = {};
  struct Sprite *dither[4] = {};
  bool solid_bg;

  if (width == 0 || (height == 0 && height_unit == 0)) {
    return;
  }

  const int count = fill_tile_sprite_array_iso(tile_sprs, coasts, dither, x, y,
                                               citymode, &solid_bg);

  if (count == -1) {
    /* An unknown tile. */
    pixmap_put_black_tile_iso(pm, canvas_x, canvas_y, offset_x, offset_y,
                              width, height);
    return;
  }

  const bool is_real = normalize_map_pos(&x, &y);

  assert(is_real);
  if (!is_real) {
    return;
  }

  const bool fog =
      tile_get_known(x, y) == TILE_KNOWN_FOGGED && draw_fog_of_war;
  struct city *pcity = map_get_city(x, y);
  struct unit *punit = get_drawable_unit(x, y, citymode);
  struct unit *pfocus = get_unit_in_focus();
  const enum tile_special_type special = map_get_special(x, y);
  const bool hilited = map_get_tile(x, y)->client.hilite != HILITE_NONE;
  const bool ocean = is_ocean_tile(x, y);

  if (solid_bg) {
    gdk_gc_set_clip_origin(fill_bg_gc, canvas_x, canvas_y);
    gdk_gc_set_clip_mask(fill_bg_gc, sprites.black_tile->mask);
    gdk_gc_set_foreground(fill_bg_gc, colors_standard[COLOR_STD_BACKGROUND]);
    gdk_draw_rectangle(pm, fill_bg_gc, TRUE, canvas_x + offset_x,
                       canvas_y + offset_y,
                       MIN(sprites.black_tile->width - offset_x, width),
                       MIN(sprites.black_tile->height - offset_y, height));
    gdk_gc_set_clip_mask(fill_bg_gc, nullptr);
    if (fog) {
      fog_rectangle(pm, sprites.black_tile->mask, canvas_x, canvas_y,
                    canvas_x + offset_x, canvas_y + offset_y,
                    MIN(sprites.black_tile->width - offset_x, width),
                    MIN(sprites.black_tile->height - offset_y, height));
    }
  }

  int first = 0;

  if (draw_terrain) {
    if (ocean) {
      const int place[4][2] = {
          {W / 4, 0}, {W / 4, H / 2}, {0, H / 4}, {W / 2, H / 4}};

      for (int i = 0; i < 4; i++) {
        put_coast_corner(pm, coasts[i], canvas_x, canvas_y, place[i][0],
                         place[i][1], offset_x, offset_y, width, height, fog);
      }
    } else if (count > 0) {
      pixmap_put_drawn_sprite(pm, canvas_x, canvas_y, &tile_sprs[0], offset_x,
                              offset_y, width, height, fog);
      first = 1;
    }
    dither_tile(pm, dither, canvas_x, canvas_y, offset_x, offset_y, width,
                height, fog);
  }

  for (int i = first; i < count; i++) {
    if (tile_sprs[i].sprite) {
      pixmap_put_drawn_sprite(pm, canvas_x, canvas_y, &tile_sprs[i], offset_x,
                              offset_y, width, height, fog);
    } else {
      freelog(LOG_ERROR, "sprite is NULL");
    }
  }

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

  if (draw_coastline && !draw_terrain) {
    int x1, y1;

    gdk_gc_set_foreground(thin_line_gc, colors_standard[COLOR_STD_OCEAN]);
    x1 = x;
    y1 = y - 1;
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

  if (punit && (draw_units || (punit == pfocus && draw_focus_unit))) {
    put_unit(punit, &store, canvas_x, unit_y, offset_x, offset_y_unit, width,
             height_unit);
    if (!pcity && unit_list_size(&map_get_tile(x, y)->units) > 1) {
      pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y, sprites.unit.stack,
                                   offset_x, offset_y_unit, width, height_unit,
                                   fog);
    }
  }

  if ((special & S_FORTRESS) && draw_fortress_airbase) {
    pixmap_put_overlay_tile_draw(pm, canvas_x, unit_y, sprites.tx.fortress,
                                 offset_x, offset_y_unit, width, height_unit,
                                 fog);
  }
}

void gui_map_put_tile_iso(int map_x, int map_y, int canvas_x, int canvas_y,
                          int offset_x, int offset_y, int offset_y_unit,
                          int width, int height, int height_unit,
                          enum draw_type draw)
{
  pixmap_put_tile_iso(map_canvas_store, map_x, map_y, canvas_x, canvas_y,
                      false, offset_x, offset_y, offset_y_unit, width, height,
                      height_unit, draw);
}

void put_one_tile_full(GdkDrawable *pm, int x, int y, int canvas_x,
                       int canvas_y, bool citymode)
{
  pixmap_put_tile_iso(pm, x, y, canvas_x, canvas_y, citymode, 0, 0, 0,
                      NORMAL_TILE_WIDTH, NORMAL_TILE_HEIGHT, UNIT_TILE_HEIGHT,
                      D_FULL);
}
