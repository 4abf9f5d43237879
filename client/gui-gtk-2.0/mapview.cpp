/* The map canvas and the overview: the backing pixmap of the view, the
 * drawing primitives of the map view logic and the city dialog, city
 * labels, goto segments, the selection rectangle, the city work area, the
 * combat, nuke and move animations, the overview and the scroll bars. */
#include "mapview.h"

#include <cassert>
#include <cstring>

#include "city.h"
#include "citydlg.h"
#include "climisc.h"
#include "colors.h"
#include "control.h"
#include "game.h"
#include "goto.h"
#include "graphics.h"
#include "gui_main.h"
#include "map.h"
#include "mapctrl_common.h"
#include "mapview_common.h"
#include "options.h"
#include "rand.h"
#include "support.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "timing.h"
#include "unit.h"
#include "zyrclient.h"

// Keeps the map view in a backing pixmap and copies it to the window when GTK asks for a repaint.
// The primitives draw into a pixmap or a pixcomm, whichever the canvas store holds, and before
// touching the backing pixmap they paint the queued black tile parts so that drawing order is
// kept. Crosses, worker tints and animation frames go straight to the window, so a refresh from
// the pixmap removes them. The overview has its own unscrolled pixmap, rotated into place on
// display. The graphics contexts are shared, so drawing code sets its colour first.
int city_workers_color = 1;

namespace {

// The intro picture at the size of the canvas. It is owned here, replaced after a resize and freed
// at the first expose that shows a map view.
struct Sprite *scaled_intro_sprite = nullptr;
// Asks for the view to be centred at the next expose with a map. It is set again whenever the
// intro is shown, so a later game is centred too.
bool map_center = true;
// Set by a configure event and cleared at the end of the next expose, which rescales the intro
// picture in between.
bool map_configure = false;
// Remembers that an expose with nothing to show has already queued one redraw. Without it the
// handler would queue itself forever.
bool cleared = false;
// Reused by the combat animation: renew_timer_start takes the old timer and its result is stored
// back.
struct timer *anim_timer = nullptr;
// Borrowed from the scroll bars, which own the adjustments. Null until the bars exist, which
// update_map_canvas_scrollbars relies on.
GtkObject *map_hadj = nullptr, *map_vadj = nullptr;
// Only compared with the next city in put_city_workers, never followed, so it may outlive the city
// it pointed to.
struct city *last_pcity = nullptr;
struct canvas_store overview_store = {nullptr, nullptr};

// One layout is created on first use and kept for good. Font and text persist between calls, so
// set both before measuring or drawing.
PangoLayout *city_layout(void)
{
  static PangoLayout *layout = nullptr;

  if (!layout) {
    layout = pango_layout_new(gdk_pango_context_get());
  }
  return layout;
}

void pixmap_put_overlay_tile_masked(GdkDrawable *pixmap, int canvas_x,
                                    int canvas_y, struct Sprite *ssprite)
{
  pixmap_put_sprite_full(pixmap, canvas_x, canvas_y, ssprite);
}

/* A half line of an overhead goto segment from the tile's centre. */
void put_line(GdkDrawable *pm, int x, int y, int dir)
{
  int canvas_src_x, canvas_src_y;

  (void)map_to_canvas_pos(&canvas_src_x, &canvas_src_y, x, y);
  canvas_src_x += NORMAL_TILE_WIDTH / 2;
  canvas_src_y += NORMAL_TILE_HEIGHT / 2;

  // Half a tile in the given direction reaches the tile's edge or corner. With a tile 30 wide and
  // a step of 1, the line goes from 15 to 30.
  const int canvas_dest_x =
      canvas_src_x + (NORMAL_TILE_WIDTH * DIR_DX[dir]) / 2;
  const int canvas_dest_y =
      canvas_src_y + (NORMAL_TILE_HEIGHT * DIR_DY[dir]) / 2;

  gdk_gc_set_foreground(zyr_gc, colors_standard[COLOR_STD_CYAN]);
  gdk_draw_line(pm, zyr_gc, canvas_src_x, canvas_src_y, canvas_dest_x,
                canvas_dest_y);
}

// Draws a whole segment from centre to centre in the backing pixmap, and in the window too when
// asked. The neighbour is normalized first, so a step over the map's edge lands on its wrapped
// position.
void really_draw_segment(int src_x, int src_y, int dir, bool write_to_screen)
{
  int dest_x = src_x + DIR_DX[dir], dest_y = src_y + DIR_DY[dir];
  const bool is_real = normalize_map_pos(&dest_x, &dest_y);

  assert(is_real);
  if (!is_real) {
    return;
  }

  int canvas_start_x, canvas_start_y, canvas_end_x, canvas_end_y;

  (void)map_to_canvas_pos(&canvas_start_x, &canvas_start_y, src_x, src_y);
  (void)map_to_canvas_pos(&canvas_end_x, &canvas_end_y, dest_x, dest_y);
  canvas_start_x += NORMAL_TILE_WIDTH / 2;
  canvas_start_y += NORMAL_TILE_HEIGHT / 2 - 1;
  canvas_end_x += NORMAL_TILE_WIDTH / 2;
  canvas_end_y += NORMAL_TILE_HEIGHT / 2 - 1;

  /* A segment across a wrapping edge is not drawn. */
  if (abs(canvas_end_x - canvas_start_x) > NORMAL_TILE_WIDTH
      || abs(canvas_end_y - canvas_start_y) > NORMAL_TILE_HEIGHT) {
    return;
  }
  gdk_gc_set_foreground(thick_line_gc, colors_standard[COLOR_STD_CYAN]);
  gdk_draw_line(map_canvas_store, thick_line_gc, canvas_start_x,
                canvas_start_y, canvas_end_x, canvas_end_y);
  if (write_to_screen) {
    gdk_draw_line(map_canvas->window, thick_line_gc, canvas_start_x,
                  canvas_start_y, canvas_end_x, canvas_end_y);
  }
}

void refresh_unit_tile_to_screen(struct unit *punit)
{
  refresh_tile_mapcanvas(punit->x, punit->y, true);
}

} // namespace

/* ---- the canvas ------------------------------------------------------- */

namespace {

/* The view's size in pixels; a new backing pixmap of whole tiles when the
 * size in tiles changed or `force` (the tile size changed), with the whole
 * view redrawn into it. */
void resize_map_canvas(GdkWindow *window, int width, int height, bool force)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  // Rounds up to whole tiles: 100 pixels with tiles 30 wide gives (100 + 29) / 30 = 4 tiles, so a
  // pixmap 120 wide.
  const int tile_width = (width + W - 1) / W;
  const int tile_height = (height + H - 1) / H;

  // The pixel size is stored before the early return, because it can change while the number of
  // tiles does not.
  mapview_canvas.width = width;
  mapview_canvas.height = height;

  if (!force && mapview_canvas.tile_width == tile_width
      && mapview_canvas.tile_height == tile_height) {
    return;
  }
  // Parts still queued belong to the old pixmap, so they are painted before it is released.
  paint_pending_tile_parts();
  if (map_canvas_store) {
    g_object_unref(map_canvas_store);
  }
  mapview_canvas.tile_width = tile_width;
  mapview_canvas.tile_height = tile_height;
  map_canvas_store =
      gdk_pixmap_new(window, tile_width * W, tile_height * H, -1);
  // The store object is created once and kept; later resizes only swap its pixmap, so holders of
  // the store follow along.
  if (!mapview_canvas.store) {
    mapview_canvas.store = new struct canvas_store;
    mapview_canvas.store->pixcomm = nullptr;
  }
  mapview_canvas.store->pixmap = map_canvas_store;

  gdk_gc_set_foreground(fill_bg_gc, colors_standard[COLOR_STD_BLACK]);
  // GDK takes -1 as the full width and height, so the whole new pixmap becomes black.
  gdk_draw_rectangle(map_canvas_store, fill_bg_gc, TRUE, 0, 0, -1, -1);
  update_map_canvas_scrollbars_size();
  // There may be a window before there is a map, in which case the pixmap stays black until a
  // later redraw.
  if (can_client_change_view() && map.tiles) {
    update_map_canvas_visible();
    update_map_canvas_scrollbars();
    refresh_overview_viewrect();
  }
}

} // namespace

// GTK sends this when the canvas gets a new size. An unchanged tile count keeps the pixmap, but
// the flag still makes the intro picture rescale.
gboolean map_canvas_configure(GtkWidget *w, GdkEventConfigure *ev, gpointer)
{
  resize_map_canvas(w->window, ev->width, ev->height, false);
  map_configure = true;
  return TRUE;
}

// Without a game view it paints the intro picture; with one it copies the exposed part of the
// backing pixmap. Queued tile parts are painted first, or the copy would miss them.
gboolean map_canvas_expose(GtkWidget *w, GdkEventExpose *ev, gpointer)
{
  paint_pending_tile_parts();
  if (!can_client_change_view()) {
    // Scales again only after a resize or when no scaled copy exists; the unscaled picture is
    // loaded on first need.
    if (map_configure || !scaled_intro_sprite) {
      if (!intro_gfx_sprite) {
        load_intro_gfx();
      }
      if (scaled_intro_sprite) {
        free_sprite(scaled_intro_sprite);
      }
      scaled_intro_sprite = sprite_scale(intro_gfx_sprite, w->allocation.width,
                                         w->allocation.height);
    }
    if (scaled_intro_sprite) {
      gdk_draw_drawable(
          map_canvas->window, zyr_gc, scaled_intro_sprite->pixmap, ev->area.x,
          ev->area.y, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
      gtk_widget_queue_draw(overview_canvas);
      cleared = false;
    } else if (!cleared) {
      gtk_widget_queue_draw(w);
      cleared = true;
    }
    map_center = true;
  } else {
    if (scaled_intro_sprite) {
      free_sprite(scaled_intro_sprite);
      scaled_intro_sprite = nullptr;
    }
    if (map.xsize > 0 && map_canvas_store) {
      gdk_draw_drawable(map_canvas->window, zyr_gc, map_canvas_store,
                        ev->area.x, ev->area.y, ev->area.x, ev->area.y,
                        ev->area.width, ev->area.height);
      cleared = false;
    } else if (!cleared) {
      gtk_widget_queue_draw(w);
      cleared = true;
    }
    // Centring comes after the size and pixmap are in place, and the flag limits it to once per
    // view.
    if (map_center) {
      center_on_something();
      map_center = false;
    }
  }
  map_configure = false;
  return TRUE;
}

// Marks a changed part of the backing pixmap for a later copy to the window. Nothing is drawn on
// screen here; the expose handler does that when GTK gets to it or flush_dirty forces it.
void dirty_rect(int canvas_x, int canvas_y, int pixel_width, int pixel_height)
{
  paint_pending_tile_parts();
  if (!is_isometric) {
    /* The overhead redraw painted exactly this rectangle. */
    GdkRectangle painted = {canvas_x, canvas_y, pixel_width, pixel_height};

    // Done before the window check, so labels know their area even without a window.
    // note_repainted_area takes over the region.
    note_repainted_area(gdk_region_rectangle(&painted));
  }
  if (!map_canvas || !map_canvas->window) {
    return;
  }

  GdkRectangle rectangle;

  rectangle.x = MAX(canvas_x, 0);
  rectangle.y = MAX(canvas_y, 0);
  // Limits the size to what is left of the canvas: a part 100 wide at 250 in a canvas of 300
  // becomes 50 wide.
  rectangle.width = MIN(pixel_width, map_canvas->allocation.width - canvas_x);
  rectangle.height =
      MIN(pixel_height, map_canvas->allocation.height - canvas_y);
  gdk_window_invalidate_rect(map_canvas->window, &rectangle, FALSE);
}

void dirty_all(void)
{
  paint_pending_tile_parts();
  if (!map_canvas || !map_canvas->window) {
    return;
  }

  GdkRectangle rectangle = {0, 0, map_canvas->allocation.width,
                            map_canvas->allocation.height};

  gdk_window_invalidate_rect(map_canvas->window, &rectangle, FALSE);
}

// Makes GTK deliver the exposes for the invalidated parts now instead of when the main loop is
// idle.
void flush_dirty(void)
{
  paint_pending_tile_parts();
  if (map_canvas && map_canvas->window) {
    gdk_window_process_updates(map_canvas->window, FALSE);
  }
}

// Copies a part directly, without going through invalidation and expose. The window and the
// backing pixmap must both exist.
void flush_mapcanvas(int canvas_x, int canvas_y, int pixel_width,
                     int pixel_height)
{
  paint_pending_tile_parts();
  gdk_draw_drawable(map_canvas->window, zyr_gc, map_canvas_store, canvas_x,
                    canvas_y, canvas_x, canvas_y, pixel_width, pixel_height);
}

void tileset_changed(void)
{
  reset_city_dialogs();
  reset_unit_table();
  /* The backing pixmap holds whole tiles of the new size. */
  if (map_canvas && map_canvas->window) {
    // Forced, because a new tile size can give the same number of tiles and would then be taken
    // for no change.
    resize_map_canvas(map_canvas->window, map_canvas->allocation.width,
                      map_canvas->allocation.height, true);
  }
  // The scratch tile is used by the animations and has to match the new unit tile size.
  if (single_tile_pixmap) {
    g_object_unref(single_tile_pixmap);
  }
  single_tile_pixmap =
      gdk_pixmap_new(root_window, UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT, -1);
}

/* ---- primitives ------------------------------------------------------- */

void clip_sprite_part(int *offset_x, int *offset_y, int *width, int *height)
{
  // A negative offset starts before the sprite. Offset -10 with width 30 becomes offset 0 with
  // width 20, so the right edge stays where it was; the height below works alike. The result may
  // be zero or negative, which callers must handle.
  if (*offset_x < 0) {
    *width += *offset_x;
    *offset_x = 0;
  }
  if (*offset_y < 0) {
    *height += *offset_y;
    *offset_y = 0;
  }
}

// Draws part of a sprite. The position is that of the whole sprite's corner, and the part lands at
// its own offset from there.
void pixmap_put_sprite(GdkDrawable *pixmap, int pixmap_x, int pixmap_y,
                       struct Sprite *ssprite, int offset_x, int offset_y,
                       int width, int height)
{
  clip_sprite_part(&offset_x, &offset_y, &width, &height);
  // Trims the part to the sprite: offset 20 and width 30 in a sprite 30 wide leave 10. An offset
  // beyond the sprite gives 0.
  const int w = MIN(width, MAX(0, ssprite->width - offset_x));
  const int h = MIN(height, MAX(0, ssprite->height - offset_y));

  /* GDK reads a negative size as "all of it": an empty part draws
   * nothing. */
  if (w <= 0 || h <= 0) {
    return;
  }
  // The mask is placed at the sprite's corner, not at the part's, so it lines up whichever part is
  // drawn.
  GdkGC *gc =
      ssprite->has_mask ? sprite_clip_gc(ssprite, pixmap_x, pixmap_y) : zyr_gc;

  gdk_draw_drawable(pixmap, gc, ssprite->pixmap, offset_x, offset_y,
                    pixmap_x + offset_x, pixmap_y + offset_y, w, h);
}

void pixmap_put_sprite_full(GdkDrawable *pixmap, int pixmap_x, int pixmap_y,
                            struct Sprite *ssprite)
{
  pixmap_put_sprite(pixmap, pixmap_x, pixmap_y, ssprite, 0, 0, ssprite->width,
                    ssprite->height);
}

// The common entry for drawing on either kind of canvas. A null sprite draws nothing.
void gui_put_sprite(struct canvas_store *pcanvas_store, int canvas_x,
                    int canvas_y, struct Sprite *sprite, int offset_x,
                    int offset_y, int width, int height)
{
  if (!sprite) {
    return;
  }
  // The null test keeps a pixcomm canvas from matching while there is no backing pixmap yet.
  if (pcanvas_store->pixmap && pcanvas_store->pixmap == map_canvas_store) {
    if (is_isometric && sprite == sprites.black_tile) {
      /* An off-map part of the isometric view: an exact diamond. */
      queue_black_tile_part(canvas_x, canvas_y, offset_x, offset_y, width,
                            height);
      return;
    }
    // Any other sprite may overlap queued black parts. Painting those first keeps the order in
    // which the calls were made.
    paint_pending_tile_parts();
  }
  if (pcanvas_store->pixmap) {
    pixmap_put_sprite(pcanvas_store->pixmap, canvas_x, canvas_y, sprite,
                      offset_x, offset_y, width, height);
  } else {
    // A pixcomm gets the whole sprite; the offset and size are not passed on.
    gtk_pixcomm_copyto(GTK_PIXCOMM(pcanvas_store->pixcomm), sprite, canvas_x,
                       canvas_y);
  }
}

void gui_put_sprite_full(struct canvas_store *pcanvas_store, int canvas_x,
                         int canvas_y, struct Sprite *sprite)
{
  if (sprite) {
    gui_put_sprite(pcanvas_store, canvas_x, canvas_y, sprite, 0, 0,
                   sprite->width, sprite->height);
  }
}

void pixmap_put_overlay_tile(GdkDrawable *pixmap, int canvas_x, int canvas_y,
                             struct Sprite *ssprite)
{
  if (!ssprite) {
    return;
  }
  pixmap_put_overlay_tile_masked(pixmap, canvas_x, canvas_y, ssprite);
}

void put_overlay_tile_gpixmap(GtkPixcomm *p, int canvas_x, int canvas_y,
                              struct Sprite *ssprite)
{
  if (ssprite) {
    gtk_pixcomm_copyto(p, ssprite, canvas_x, canvas_y);
  }
}

// On a pixmap this fills the given rectangle, while a pixcomm is filled entirely and ignores the
// position and size.
void gui_put_rectangle(struct canvas_store *pcanvas_store,
                       enum color_std color, int canvas_x, int canvas_y,
                       int width, int height)
{
  if (pcanvas_store->pixmap == map_canvas_store) {
    paint_pending_tile_parts();
  }
  if (pcanvas_store->pixmap) {
    gdk_gc_set_foreground(fill_bg_gc, colors_standard[color]);
    gdk_draw_rectangle(pcanvas_store->pixmap, fill_bg_gc, TRUE, canvas_x,
                       canvas_y, width, height);
  } else {
    gtk_pixcomm_fill(GTK_PIXCOMM(pcanvas_store->pixcomm),
                     colors_standard[color]);
  }
}

void gui_put_line(struct canvas_store *pcanvas_store, enum color_std color,
                  enum line_type ltype, int start_x, int start_y, int dx,
                  int dy)
{
  /* Only pixmaps take lines; a pixcomm has no line action. */
  if (!pcanvas_store->pixmap) {
    return;
  }
  if (pcanvas_store->pixmap == map_canvas_store) {
    paint_pending_tile_parts();
  }

  // dx and dy are distances from the start, not an end point. Borders have their own context so
  // that their line style stays apart from plain lines.
  GdkGC *gc = ltype == LINE_BORDER ? border_line_gc : zyr_gc;

  gdk_gc_set_foreground(gc, colors_standard[color]);
  gdk_draw_line(pcanvas_store->pixmap, gc, start_x, start_y, start_x + dx,
                start_y + dy);
}

void pixmap_put_black_tile(GdkDrawable *pm, int canvas_x, int canvas_y)
{
  gdk_gc_set_foreground(fill_bg_gc, colors_standard[COLOR_STD_BLACK]);
  gdk_draw_rectangle(pm, fill_bg_gc, TRUE, canvas_x, canvas_y,
                     NORMAL_TILE_WIDTH, NORMAL_TILE_HEIGHT);
}

void pixmap_frame_tile_red(GdkDrawable *pm, int canvas_x, int canvas_y)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  if (is_isometric) {
    gdk_gc_set_foreground(thick_line_gc, colors_standard[COLOR_STD_RED]);
    // Joins the top, right, bottom and left points of the diamond. For a tile of 64 by 32 at 0,0
    // they are (31,0), (63,15), (31,31) and (0,15).
    gdk_draw_line(pm, thick_line_gc, canvas_x + W / 2 - 1, canvas_y,
                  canvas_x + W - 1, canvas_y + H / 2 - 1);
    gdk_draw_line(pm, thick_line_gc, canvas_x + W - 1, canvas_y + H / 2 - 1,
                  canvas_x + W / 2 - 1, canvas_y + H - 1);
    gdk_draw_line(pm, thick_line_gc, canvas_x + W / 2 - 1, canvas_y + H - 1,
                  canvas_x, canvas_y + H / 2 - 1);
    gdk_draw_line(pm, thick_line_gc, canvas_x, canvas_y + H / 2 - 1,
                  canvas_x + W / 2 - 1, canvas_y);
  } else {
    gdk_gc_set_foreground(zyr_gc, colors_standard[COLOR_STD_RED]);
    // GDK draws an outline one pixel larger than the size given, so W - 1 and H - 1 keep the frame
    // inside the tile.
    gdk_draw_rectangle(pm, zyr_gc, FALSE, canvas_x, canvas_y, W - 1, H - 1);
  }
}

void put_city_tile_output(GdkDrawable *pm, int canvas_x, int canvas_y,
                          int food, int shield, int trade)
{
  // The numbers index the digit sprites, so a negative output shows as 0 and one too large as the
  // highest digit there is.
  food = CLIP(0, food, NUM_TILES_DIGITS - 1);
  shield = CLIP(0, shield, NUM_TILES_DIGITS - 1);
  trade = CLIP(0, trade, NUM_TILES_DIGITS - 1);

  if (is_isometric) {
    canvas_x += NORMAL_TILE_WIDTH / 3;
    canvas_y -= NORMAL_TILE_HEIGHT / 3;
  }
  // The three digits go to the same position; each sprite has to carry its own placement within
  // the tile.
  pixmap_put_overlay_tile(pm, canvas_x, canvas_y,
                          sprites.city.tile_foodnum[food]);
  pixmap_put_overlay_tile(pm, canvas_x, canvas_y,
                          sprites.city.tile_shieldnum[shield]);
  pixmap_put_overlay_tile(pm, canvas_x, canvas_y,
                          sprites.city.tile_tradenum[trade]);
}

void put_unit_gpixmap(struct unit *punit, GtkPixcomm *p)
{
  // A store with no pixmap sends the unit drawing down the pixcomm branch of gui_put_sprite. It
  // lives on the stack and lasts just for this call.
  struct canvas_store canvas_store = {nullptr, GTK_WIDGET(p)};

  gtk_pixcomm_freeze(p);
  gtk_pixcomm_clear(p);
  put_unit_full(punit, &canvas_store, 0, 0);
  gtk_pixcomm_thaw(p);
}

// Adds upkeep marks one tile height down, below the unit's picture. It does not clear the pixcomm,
// so put_unit_gpixmap has to come first.
void put_unit_gpixmap_city_overlays(struct unit *punit, GtkPixcomm *p)
{
  // Clipped to 0 to 2, since values 1 and 2 pick sprites 0 and 1. An upkeep of 5 food is shown as
  // 2, using food[1].
  const int upkeep_food = CLIP(0, punit->upkeep_food, 2);
  const int upkeep_gold = CLIP(0, punit->upkeep_gold, 2);
  const int unhappy = CLIP(0, punit->unhappiness, 2);

  gtk_pixcomm_freeze(p);
  // Shield upkeep has a single sprite, so the amount is not shown.
  if (punit->upkeep > 0) {
    put_overlay_tile_gpixmap(p, 0, NORMAL_TILE_HEIGHT, sprites.upkeep.shield);
  }
  if (upkeep_food > 0) {
    put_overlay_tile_gpixmap(p, 0, NORMAL_TILE_HEIGHT,
                             sprites.upkeep.food[upkeep_food - 1]);
  }
  if (upkeep_gold > 0) {
    put_overlay_tile_gpixmap(p, 0, NORMAL_TILE_HEIGHT,
                             sprites.upkeep.gold[upkeep_gold - 1]);
  }
  if (unhappy > 0) {
    put_overlay_tile_gpixmap(p, 0, NORMAL_TILE_HEIGHT,
                             sprites.upkeep.unhappy[unhappy - 1]);
  }
  gtk_pixcomm_thaw(p);
}

/* ---- decorations ------------------------------------------------------ */

void update_city_descriptions(void)
{
  // Labels are part of the backing pixmap, so old ones can be removed only by redrawing the view
  // beneath them.
  update_map_canvas_visible();
}

// Nothing to prepare, as show_city_desc draws each label straight into the backing pixmap.
void prepare_show_city_descriptions(void) {}

namespace {

/* The part of the backing pixmap painted afresh by the last redraw: city
 * labels go only there.  Anti-aliased text drawn again over itself comes
 * out bolder, and a label that changed is redrawn with the whole view. */
GdkRegion *fresh_area = nullptr;

// Draws the name, growth and production centred below the city's tile. Sizes are measured before
// drawing because the shared layout holds one text at a time. The static buffers rule out nested
// calls.
void draw_city_desc(struct city *pcity, int canvas_x, int canvas_y,
                    GtkStyle *style)
{
  static char buffer[512], buffer2[32];
  PangoLayout *layout = city_layout();
  PangoRectangle rect, rect2;
  enum color_std color;

  canvas_x += NORMAL_TILE_WIDTH / 2;
  canvas_y += NORMAL_TILE_HEIGHT;

  if (draw_city_names) {
    get_city_mapview_name_and_growth(pcity, buffer, sizeof(buffer), buffer2,
                                     sizeof(buffer2), &color);

    pango_layout_set_font_description(layout, main_font);
    if (buffer2[0] != '\0') {
      /* The gap between the name and the growth. */
      pango_layout_set_text(layout, "M", -1);
      pango_layout_get_pixel_extents(layout, nullptr, &rect);
      rect2.width = rect.width;
    } else {
      rect2.width = 0;
    }
    pango_layout_set_text(layout, buffer, -1);
    pango_layout_get_pixel_extents(layout, nullptr, &rect);
    // From here rect.width is the name plus the gap, so growth can start right after it.
    rect.width += rect2.width;

    if (draw_city_growth && city_owner(pcity) == game.player_ptr) {
      pango_layout_set_font_description(layout, city_productions_font);
      pango_layout_set_text(layout, buffer2, -1);
      pango_layout_get_pixel_extents(layout, nullptr, &rect2);
    } else {
      rect2.width = 0;
    }

    // Measuring the growth left its font and text in the layout, so the name has to be set again.
    pango_layout_set_font_description(layout, main_font);
    pango_layout_set_text(layout, buffer, -1);
    // Centres the whole line. A name of 60, a gap of 10 and a growth of 20 start 45 left of the
    // centre, and the growth starts at -45 + 70, 25 right of it.
    gtk_draw_shadowed_string(
        map_canvas_store, style->black_gc, style->white_gc,
        canvas_x - (rect.width + rect2.width) / 2, canvas_y, layout);

    if (draw_city_growth && city_owner(pcity) == game.player_ptr) {
      pango_layout_set_font_description(layout, city_productions_font);
      pango_layout_set_text(layout, buffer2, -1);
      gdk_gc_set_foreground(zyr_gc, colors_standard[color]);
      gtk_draw_shadowed_string(
          map_canvas_store, style->black_gc, zyr_gc,
          canvas_x - (rect.width + rect2.width) / 2 + rect.width,
          canvas_y + rect.height / 2 - rect2.height / 2, layout);
    }
    // Moves down for the production line. With names switched off this is skipped, and production
    // takes the top place.
    canvas_y += rect.height + 3;
  }

  if (draw_city_productions && city_owner(pcity) == game.player_ptr) {
    get_city_mapview_production(pcity, buffer, sizeof(buffer));
    pango_layout_set_font_description(layout, city_productions_font);
    pango_layout_set_text(layout, buffer, -1);
    pango_layout_get_pixel_extents(layout, nullptr, &rect);
    gtk_draw_shadowed_string(map_canvas_store, style->black_gc,
                             style->white_gc, canvas_x - rect.width / 2,
                             canvas_y, layout);
  }
}

} // namespace

// Takes ownership of the region and frees the previous one, so callers must neither free it nor
// pass the same one twice.
void note_repainted_area(GdkRegion *region)
{
  if (fresh_area) {
    gdk_region_destroy(fresh_area);
  }
  fresh_area = region;
}

// Queued tile parts go first, or they would later cover the label. With no repainted area noted
// yet, nothing is drawn.
void show_city_desc(struct city *pcity, int canvas_x, int canvas_y)
{
  paint_pending_tile_parts();
  if (!fresh_area) {
    return;
  }

  GtkStyle *style = gtk_widget_get_style(toplevel);
  // All three contexts that draw_city_desc paints with are clipped. They are shared with other
  // drawing, so the clip has to be lifted again afterwards.
  GdkGC *gcs[] = {style->black_gc, style->white_gc, zyr_gc};

  for (GdkGC *gc : gcs) {
    gdk_gc_set_clip_region(gc, fresh_area);
  }
  draw_city_desc(pcity, canvas_x, canvas_y, style);
  for (GdkGC *gc : gcs) {
    gdk_gc_set_clip_region(gc, nullptr);
  }
}

// Draws one step of a goto line on both the backing pixmap and the window, so it shows at once and
// survives an expose. The segment must already be counted as drawn.
void draw_segment(int src_x, int src_y, int dir)
{
  paint_pending_tile_parts();
  assert(get_drawn(src_x, src_y, dir) > 0);

  if (is_isometric) {
    really_draw_segment(src_x, src_y, dir, true);
    return;
  }

  int dest_x = src_x + DIR_DX[dir], dest_y = src_y + DIR_DY[dir];
  const bool is_real = normalize_map_pos(&dest_x, &dest_y);

  assert(is_real);
  if (!is_real) {
    return;
  }
  // The overhead view draws two halves, one from each tile's centre towards the other. Each half
  // is placed by its own tile, so a step over a wrapping edge still shows on both sides.
  if (tile_visible_mapcanvas(src_x, src_y)) {
    put_line(map_canvas_store, src_x, src_y, dir);
    put_line(map_canvas->window, src_x, src_y, dir);
  }
  if (tile_visible_mapcanvas(dest_x, dest_y)) {
    put_line(map_canvas_store, dest_x, dest_y, DIR_REVERSE(dir));
    put_line(map_canvas->window, dest_x, dest_y, DIR_REVERSE(dir));
  }
}

// Drawn on the window only, so a copy from the backing pixmap erases it. The flag tells the right
// button handler that a rectangle is on screen.
void draw_selection_rectangle(int canvas_x, int canvas_y, int w, int h)
{
  gdk_gc_set_foreground(zyr_gc, colors_standard[COLOR_STD_YELLOW]);
  gdk_draw_line(map_canvas->window, zyr_gc, canvas_x, canvas_y, canvas_x + w,
                canvas_y);
  gdk_draw_line(map_canvas->window, zyr_gc, canvas_x, canvas_y, canvas_x,
                canvas_y + h);
  gdk_draw_line(map_canvas->window, zyr_gc, canvas_x, canvas_y + h,
                canvas_x + w, canvas_y + h);
  gdk_draw_line(map_canvas->window, zyr_gc, canvas_x + w, canvas_y,
                canvas_x + w, canvas_y + h);
  rectangle_active = true;
}

// Leaves the backing pixmap alone, so the cross lasts until the tile is refreshed. A tile outside
// the view is skipped.
void put_cross_overlay_tile(int x, int y)
{
  int canvas_x, canvas_y;

  if (map_to_canvas_pos(&canvas_x, &canvas_y, x, y)) {
    pixmap_put_overlay_tile(map_canvas->window, canvas_x, canvas_y,
                            sprites.user.attention);
  }
}

// Tints the tiles around a city and writes the output on worked ones. It draws on the window only,
// so a refresh removes it all.
void put_city_workers(struct city *pcity, int color)
{
  paint_pending_tile_parts();
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  // -1 means "choose for me": a different city than last time steps the colour, and the same city
  // keeps it. The first call steps from 1 to 2.
  if (color == -1) {
    if (pcity != last_pcity) {
      city_workers_color = city_workers_color % 3 + 1;
    }
    color = city_workers_color;
  }
  gdk_gc_set_foreground(fill_tile_gc, colors_standard[color]);

  int city_x, city_y;

  (void)map_to_canvas_pos(&city_x, &city_y, pcity->x, pcity->y);

  city_map_iterate_outwards(i, j) {
    int x, y;

    // Parts of the city's area beyond the map's edge have no tile and are passed over.
    if (!city_map_to_map(&x, &y, pcity, i, j)) {
      continue;
    }

    const enum city_tile_type worked = get_worker_city(pcity, i, j);
    // The city's own tile stays untinted but still gets its output. With a city map size of 5 it
    // is i and j of 2.
    const bool center = i == CITY_MAP_SIZE / 2 && j == CITY_MAP_SIZE / 2;
    int canvas_x, canvas_y;

    (void)map_to_canvas_pos(&canvas_x, &canvas_y, x, y);

    if (!center && worked != C_TILE_UNAVAILABLE) {
      // Empty tiles get the lighter pattern and worked ones the denser.
      gdk_gc_set_stipple(fill_tile_gc,
                         worked == C_TILE_EMPTY ? gray25 : gray50);
      if (is_isometric) {
        gdk_gc_set_clip_origin(fill_tile_gc, canvas_x, canvas_y);
        // Limits the tint to the diamond, which is lifted again below because the context is
        // shared.
        gdk_gc_set_clip_mask(fill_tile_gc, sprites.black_tile->mask);
        gdk_draw_drawable(map_canvas->window, zyr_gc, map_canvas_store,
                          canvas_x, canvas_y, canvas_x, canvas_y, W, H);
        gdk_draw_rectangle(map_canvas->window, fill_tile_gc, TRUE, canvas_x,
                           canvas_y, W, H);
        gdk_gc_set_clip_mask(fill_tile_gc, nullptr);
      } else {
        // Restores the plain tile first; otherwise a second colour would mix with the dots of the
        // first.
        gdk_draw_drawable(map_canvas->window, zyr_gc, map_canvas_store,
                          canvas_x, canvas_y, canvas_x, canvas_y, W, H);
        gdk_draw_rectangle(map_canvas->window, fill_tile_gc, TRUE, canvas_x,
                           canvas_y, W, H);
      }
    }
    if (worked == C_TILE_WORKER) {
      put_city_tile_output(map_canvas->window, canvas_x, canvas_y,
                           city_get_food_tile(i, j, pcity),
                           city_get_shields_tile(i, j, pcity),
                           city_get_trade_tile(i, j, pcity));
    }
  } city_map_iterate_outwards_end;

  last_pcity = pcity;
}

/* ---- animations ------------------------------------------------------- */

void decrease_unit_hp_smooth(struct unit *punit0, int hp0, struct unit *punit1,
                             int hp1)
{
  paint_pending_tile_parts();
  // A final 0 for punit0 makes it the loser; in all other cases punit1 explodes.
  struct unit *losing_unit = hp0 == 0 ? punit0 : punit1;
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  set_units_in_combat(punit0, punit1);

  while (punit0->hp > hp0 || punit1->hp > hp1) {
    const int diff0 = punit0->hp - hp0, diff1 = punit1->hp - hp1;

    anim_timer = renew_timer_start(anim_timer, TIMER_USER, TIMER_ACTIVE);
    // Picks a unit at random, weighted by the points it still has to lose. With 3 and 1 left,
    // draws of 0 to 2 hit punit0 and 3 hits punit1. When punit1 is done, punit0 takes the rest.
    if (punit0->hp > hp0
        && (static_cast<int>(myrand(static_cast<RANDOM_TYPE>(diff0 + diff1)))
                < diff0
            || punit1->hp == hp1)) {
      punit0->hp--;
    } else {
      punit1->hp--;
    }
    refresh_unit_tile_to_screen(punit0);
    refresh_unit_tile_to_screen(punit1);
    // Sends the buffered drawing to the display before sleeping, or the frame would not be seen in
    // time.
    gdk_flush();
    usleep_since_timer_start(anim_timer, 10000);
  }

  int canvas_x, canvas_y;

  (void)map_to_canvas_pos(&canvas_x, &canvas_y, losing_unit->x,
                          losing_unit->y);
  for (int i = 0; i < num_tiles_explode_unit; i++) {
    anim_timer = renew_timer_start(anim_timer, TIMER_USER, TIMER_ACTIVE);
    if (is_isometric) {
      // Each frame is built from a clean copy of the tile in the scratch pixmap, so explosion
      // sprites do not pile up, and then reaches the window in one copy.
      gdk_draw_drawable(single_tile_pixmap, zyr_gc, map_canvas_store, canvas_x,
                        canvas_y, 0, 0, W, H);
      pixmap_put_overlay_tile(single_tile_pixmap, W / 4, 0,
                              sprites.explode.unit[i]);
      gdk_draw_drawable(map_canvas->window, zyr_gc, single_tile_pixmap, 0, 0,
                        canvas_x, canvas_y, W, H);
    } else {
      struct canvas_store store = {single_tile_pixmap, nullptr};

      put_one_tile(&store, losing_unit->x, losing_unit->y, 0, 0, false);
      put_unit_full(losing_unit, &store, 0, 0);
      pixmap_put_overlay_tile(single_tile_pixmap, 0, 0,
                              sprites.explode.unit[i]);
      gdk_draw_drawable(map_canvas->window, zyr_gc, single_tile_pixmap, 0, 0,
                        canvas_x, canvas_y, UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
    }
    gdk_flush();
    usleep_since_timer_start(anim_timer, 20000);
  }

  // The combat pair is cleared before the last two refreshes, so these draw the units in their
  // ordinary state.
  set_units_in_combat(nullptr, nullptr);
  refresh_unit_tile_to_screen(punit0);
  refresh_unit_tile_to_screen(punit1);
}

void put_nuke_mushroom_pixmaps(int x, int y)
{
  paint_pending_tile_parts();
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  if (is_isometric) {
    int canvas_x, canvas_y;
    struct Sprite *mysprite = sprites.explode.iso_nuke;

    (void)map_to_canvas_pos(&canvas_x, &canvas_y, x, y);
    if (mysprite) {
      // Centres the cloud on the tile: in a tile 64 wide, a sprite of 200 moves by 32 - 100 = -68.
      canvas_x += W / 2 - mysprite->width / 2;
      canvas_y += H / 2 - mysprite->height / 2;
      pixmap_put_overlay_tile(map_canvas->window, canvas_x, canvas_y,
                              mysprite);
    }
    gdk_flush();
    // Keeps the picture up for a second with the client blocked, after which the redraw removes
    // it.
    myusleep(1000000);
    update_map_canvas_visible();
    return;
  }

  for (int y_itr = 0; y_itr < 3; y_itr++) {
    for (int x_itr = 0; x_itr < 3; x_itr++) {
      // Loop values 0 to 2 become offsets -1 to 1 around the blast, and the same values pick the
      // sprite, row first.
      const int x1 = x + x_itr - 1, y1 = y + y_itr - 1;
      int canvas_x, canvas_y;

      (void)map_to_canvas_pos(&canvas_x, &canvas_y, x1, y1);
      gdk_draw_drawable(single_tile_pixmap, zyr_gc, map_canvas_store, canvas_x,
                        canvas_y, 0, 0, W, H);
      pixmap_put_overlay_tile(single_tile_pixmap, 0, 0,
                              sprites.explode.nuke[y_itr][x_itr]);
      gdk_draw_drawable(map_canvas->window, zyr_gc, single_tile_pixmap, 0, 0,
                        canvas_x, canvas_y, W, H);
    }
  }
  gdk_flush();
  myusleep(1000000);
  // Redraws just the nine tiles that were painted over.
  update_map_canvas(x - 1, y - 1, 3, 3, true);
}

// Shows one step of a moving unit. The two flags are unnamed because each frame does the same
// work.
void draw_unit_animation_frame(struct unit *punit, bool, bool,
                               int old_canvas_x, int old_canvas_y,
                               int new_canvas_x, int new_canvas_y)
{
  paint_pending_tile_parts();
  struct canvas_store store = {single_tile_pixmap, nullptr};

  // Wipes the unit from its old place using the backing pixmap, where this function never draws
  // it.
  gdk_draw_drawable(map_canvas->window, zyr_gc, map_canvas_store, old_canvas_x,
                    old_canvas_y, old_canvas_x, old_canvas_y, UNIT_TILE_WIDTH,
                    UNIT_TILE_HEIGHT);
  // Composes background and unit off screen, so the new place changes in a single copy.
  gdk_draw_drawable(single_tile_pixmap, zyr_gc, map_canvas_store, new_canvas_x,
                    new_canvas_y, 0, 0, UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
  put_unit_full(punit, &store, 0, 0);
  gdk_draw_drawable(map_canvas->window, zyr_gc, single_tile_pixmap, 0, 0,
                    new_canvas_x, new_canvas_y, UNIT_TILE_WIDTH,
                    UNIT_TILE_HEIGHT);
  gdk_flush();
}

/* ---- overview --------------------------------------------------------- */

void new_overview_canvas_store(enum color_std color)
{
  if (overview_canvas_store) {
    g_object_unref(overview_canvas_store);
  }
  overview_canvas_store =
      gdk_pixmap_new(root_window, overview_canvas_store_width,
                     overview_canvas_store_height, -1);
  gdk_gc_set_foreground(fill_bg_gc, colors_standard[color]);
  gdk_draw_rectangle(overview_canvas_store, fill_bg_gc, TRUE, 0, 0,
                     overview_canvas_store_width,
                     overview_canvas_store_height);
}

// The size comes first, since the new pixmap is made from it. The scroll bars follow because their
// range depends on the map.
void set_overview_dimensions(int x, int y)
{
  overview_canvas_store_width = OVERVIEW_TILE_WIDTH * x;
  overview_canvas_store_height = OVERVIEW_TILE_HEIGHT * y;
  new_overview_canvas_store(COLOR_STD_BLACK);
  gtk_widget_set_size_request(overview_canvas, overview_canvas_store_width,
                              overview_canvas_store_height);
  update_map_canvas_scrollbars_size();
}

// With a game running the overview is redrawn whole, as the exposed area does not matter to the
// view rectangle; before that the radar picture is shown, if loaded.
gboolean overview_canvas_expose(GtkWidget *, GdkEventExpose *ev, gpointer)
{
  if (can_client_change_view()) {
    refresh_overview_viewrect();
  } else if (radar_gfx_sprite) {
    gdk_draw_drawable(overview_canvas->window, zyr_gc,
                      radar_gfx_sprite->pixmap, ev->area.x, ev->area.y,
                      ev->area.x, ev->area.y, ev->area.width, ev->area.height);
  }
  return TRUE;
}

void refresh_overview_canvas(void)
{
  overview_store.pixmap = overview_canvas_store;
  overview_store.pixcomm = nullptr;
  base_refresh_overview_canvas(&overview_store);
}

void overview_update_tile(int x, int y)
{
  int base_x, base_y, screen_x, screen_y;

  if (!overview_canvas_store) {
    return;
  }
  // A tile has two places: a fixed one in the pixmap, and a screen one that depends on how the
  // overview is scrolled. Both are painted, so no full refresh is needed.
  map_to_base_overview_pos(&base_x, &base_y, x, y);
  map_to_overview_pos(&screen_x, &screen_y, x, y);

  gdk_gc_set_foreground(fill_bg_gc,
                        colors_standard[overview_tile_color(x, y)]);
  gdk_draw_rectangle(overview_canvas_store, fill_bg_gc, TRUE, base_x, base_y,
                     OVERVIEW_TILE_WIDTH, OVERVIEW_TILE_HEIGHT);
  if (overview_canvas && overview_canvas->window) {
    gdk_draw_rectangle(overview_canvas->window, fill_bg_gc, TRUE, screen_x,
                       screen_y, OVERVIEW_TILE_WIDTH, OVERVIEW_TILE_HEIGHT);
  }
}

void refresh_overview_viewrect(void)
{
  if (!overview_canvas || !overview_canvas->window || !overview_canvas_store) {
    return;
  }

  GdkDrawable *win = overview_canvas->window;
  const int OW = OVERVIEW_TILE_WIDTH, OH = OVERVIEW_TILE_HEIGHT;
  // The pixmap starts at map column 0 and the window at map_overview_x0. With 2 pixels a tile, 80
  // columns and an x0 of 30, ox is 60 and rw is 100.
  const int ox = OW * map_overview_x0, oy = OH * map_overview_y0;
  const int rw = OW * (map.xsize - map_overview_x0);
  const int rh = OH * (map.ysize - map_overview_y0);

  // Four copies swap the quarters around that origin. In the example, columns 30 to 79 go to pixel
  // 0 and columns 0 to 29 to pixel 100. They also erase the previous view rectangle.
  gdk_draw_drawable(win, zyr_gc, overview_canvas_store, ox, oy, 0, 0, rw, rh);
  gdk_draw_drawable(win, zyr_gc, overview_canvas_store, 0, oy, rw, 0, ox, rh);
  gdk_draw_drawable(win, zyr_gc, overview_canvas_store, ox, 0, 0, rh, rw, oy);
  gdk_draw_drawable(win, zyr_gc, overview_canvas_store, 0, 0, rw, rh, ox, oy);

  int x[4], y[4];

  get_mapview_corners(x, y);
  gdk_gc_set_foreground(zyr_gc, colors_standard[COLOR_STD_WHITE]);
  for (int i = 0; i < 4; i++) {
    // Joins each corner to the next; % 4 leads from corner 3 back to 0 and closes the outline.
    const int src = i, dest = (i + 1) % 4;

    gdk_draw_line(win, zyr_gc, x[src], y[src], x[dest], y[dest]);
  }
}

/* ---- scroll bars ------------------------------------------------------ */

void update_map_canvas_scrollbars_size(void)
{
  // The overview can be sized before the scroll bars are created, in which case there is nothing
  // to update.
  if (!map_horizontal_scrollbar) {
    return;
  }

  int xmin, ymin, xmax, ymax, xsize, ysize;

  get_mapview_scroll_window(&xmin, &ymin, &xmax, &ymax, &xsize, &ysize);

  // The page is as large as the visible part, so a range of 0 to 100 with 20 visible scrolls no
  // further than 80. The start value of -1 stays until update_map_canvas_scrollbars sets the real
  // position.
  map_hadj = gtk_adjustment_new(-1, xmin, xmax, 1, xsize, xsize);
  map_vadj = gtk_adjustment_new(-1, ymin, ymax, 1, ysize, ysize);
  gtk_range_set_adjustment(GTK_RANGE(map_horizontal_scrollbar),
                           GTK_ADJUSTMENT(map_hadj));
  gtk_range_set_adjustment(GTK_RANGE(map_vertical_scrollbar),
                           GTK_ADJUSTMENT(map_vadj));
  // Connected after the bars have taken the new adjustments, so attaching them cannot move the
  // map.
  g_signal_connect(map_hadj, "value_changed",
                   G_CALLBACK(scrollbar_jump_callback), GINT_TO_POINTER(TRUE));
  g_signal_connect(map_vadj, "value_changed",
                   G_CALLBACK(scrollbar_jump_callback),
                   GINT_TO_POINTER(FALSE));
}

void update_map_canvas_scrollbars(void)
{
  if (!map_hadj) {
    return;
  }

  int scroll_x, scroll_y;

  // Both positions are read before either bar is set, because setting one can fire
  // scrollbar_jump_callback and move the view.
  get_mapview_scroll_pos(&scroll_x, &scroll_y);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(map_hadj), scroll_x);
  gtk_adjustment_set_value(GTK_ADJUSTMENT(map_vadj), scroll_y);
}

// Serves both bars; the data is TRUE for the horizontal one. The other coordinate is taken from
// the view rather than from its bar, which may not be up to date yet.
void scrollbar_jump_callback(GtkAdjustment *adj, gpointer hscrollbar)
{
  if (!can_client_change_view()) {
    return;
  }

  int scroll_x, scroll_y;

  get_mapview_scroll_pos(&scroll_x, &scroll_y);
  if (GPOINTER_TO_INT(hscrollbar)) {
    scroll_x = static_cast<int>(adj->value);
  } else {
    scroll_y = static_cast<int>(adj->value);
  }
  set_mapview_scroll_pos(scroll_x, scroll_y);
}
