/* Sprites: loading, cutting, scaling and freeing images; the intro and
 * radar pictures; the map's mouse cursors. */
#include "graphics.h"

#include <cstdio>
#include <cstdlib>

#include "colors.h"
#include "game.h"
#include "gtkpixcomm.h"
#include "gui_main.h"
#include "log.h"
#include "mapview_ground.h"
#include "nation.h"
#include "options.h"
#include "player.h"
#include "shared.h"
#include "tilespec.h"
#include "unittype.h"

// Turns image files, pixbufs and parts of other sprites into server-side sprites, and converts
// them back to pixbufs for scaling. Loading and scaling both end in sprite_from_pixbuf(), while
// cropping copies the pixmap and mask directly. A sprite gathers its pixbuf and clip context
// lazily, and free_sprite() releases them along with the images. The rest draws unit pictures into
// a pixcomm, writes text onto the intro and radar pictures, and computes the cursors from
// formulas. The drawing code relies on shared contexts and the root window, so these must exist
// first.
struct Sprite *intro_gfx_sprite = nullptr;
struct Sprite *radar_gfx_sprite = nullptr;
GdkCursor *goto_cursor = nullptr;
GdkCursor *drop_cursor = nullptr;
GdkCursor *nuke_cursor = nullptr;
GdkCursor *patrol_cursor = nullptr;

bool isometric_view_supported(void)
{
  return true;
}

bool overhead_view_supported(void)
{
  return true;
}

// The list ends with NULL, and being static it stays valid after the return.
const char **gfx_fileextensions(void)
{
  static const char *ext[] = {"png", "xpm", nullptr};

  return ext;
}

// Renders the pixbuf into a new pixmap and keeps no reference to it, so the caller still has to
// release its own. With threshold 1 a pixel of alpha 0 is masked out and one of alpha 1 is already
// fully drawn. A pixbuf without alpha gives no mask.
struct Sprite *sprite_from_pixbuf(GdkPixbuf *pixbuf)
{
  struct Sprite *s = g_new0(struct Sprite, 1);

  gdk_pixbuf_render_pixmap_and_mask(pixbuf, &s->pixmap, &s->mask, 1);
  s->has_mask = s->mask != nullptr;
  s->width = gdk_pixbuf_get_width(pixbuf);
  s->height = gdk_pixbuf_get_height(pixbuf);
  // The pixbuf cache starts empty; g_new0() has likewise cleared clip_gc and pixels, which are
  // also made on demand.
  s->pixbuf = nullptr;
  return s;
}

// Never returns NULL: an unreadable file is logged and ends the program.
struct Sprite *load_gfxfile(const char *filename)
{
  GError *error = nullptr;
  GdkPixbuf *im = gdk_pixbuf_new_from_file(filename, &error);

  if (!im) {
    freelog(LOG_FATAL, "Failed reading graphics file: %s", filename);
    exit(EXIT_FAILURE);
  }

  struct Sprite *s = sprite_from_pixbuf(im);

  g_object_unref(im);
  return s;
}

// Returns a new, independent sprite and leaves the source untouched. The mask is cut with the same
// offsets as the picture, so the two stay aligned.
struct Sprite *crop_sprite(struct Sprite *source, int x, int y, int width,
                           int height)
{
  GdkPixmap *mypixmap = gdk_pixmap_new(root_window, width, height, -1);
  GdkBitmap *mymask = nullptr;

  gdk_draw_drawable(mypixmap, zyr_gc, source->pixmap, x, y, 0, 0, width,
                    height);
  if (source->has_mask) {
    mymask = gdk_pixmap_new(nullptr, width, height, 1);
    // A new pixmap has undefined contents, so the whole mask is painted first (-1, -1 means the
    // full size). Otherwise bits that the copy does not reach would be random.
    gdk_draw_rectangle(mymask, mask_bg_gc, TRUE, 0, 0, -1, -1);
    gdk_draw_drawable(mymask, mask_fg_gc, source->mask, x, y, 0, 0, width,
                      height);
  }

  struct Sprite *s = g_new0(struct Sprite, 1);

  s->pixmap = mypixmap;
  s->mask = mymask;
  s->has_mask = mymask != nullptr;
  s->width = width;
  s->height = height;
  return s;
}

struct Sprite *sprite_scale(struct Sprite *src, int new_w, int new_h)
{
  // The source's pixbuf is its own cached one and must not be released here; only the scaled copy
  // belongs to this function.
  GdkPixbuf *scaled = gdk_pixbuf_scale_simple(sprite_get_pixbuf(src), new_w,
                                              new_h, GDK_INTERP_BILINEAR);
  struct Sprite *s = sprite_from_pixbuf(scaled);

  g_object_unref(scaled);
  return s;
}

// Accepts NULL. The optional parts are tested one by one, since a sprite may never have needed a
// mask, a pixbuf or a clip context.
void free_sprite(struct Sprite *s)
{
  if (!s) {
    return;
  }
  if (s->pixmap) {
    g_object_unref(s->pixmap);
  }
  if (s->mask) {
    g_object_unref(s->mask);
  }
  if (s->pixbuf) {
    g_object_unref(s->pixbuf);
  }
  if (s->clip_gc) {
    g_object_unref(s->clip_gc);
  }
  free_sprite_pixels(s->pixels);
  g_free(s);
}

// The mask is set once and later calls only move the origin. The context stays owned by the sprite
// and is shared by its users, so finish drawing with it before asking for the same sprite at
// another position.
GdkGC *sprite_clip_gc(struct Sprite *sprite, int x, int y)
{
  if (!sprite->clip_gc) {
    sprite->clip_gc = gdk_gc_new(root_window);
    gdk_gc_set_clip_mask(sprite->clip_gc, sprite->mask);
  }
  gdk_gc_set_clip_origin(sprite->clip_gc, x, y);
  return sprite->clip_gc;
}

// Finds the smallest rectangle holding the set mask pixels, with inclusive ends. Set pixels at (3,
// 2) and (5, 7) give x 3 to 5 and y 2 to 7. Without a mask the result is the whole sprite, and a
// mask with no set pixel leaves the four values at -1.
void sprite_get_bounding_box(struct Sprite *sprite, int *start_x, int *start_y,
                             int *end_x, int *end_y)
{
  if (!sprite->mask) {
    *start_x = 0;
    *start_y = 0;
    *end_x = sprite->width - 1;
    *end_y = sprite->height - 1;
    return;
  }

  // Fetches the mask to the client once, so that the pixel tests below need no further trips to
  // the X server.
  GdkImage *mask_image = gdk_drawable_get_image(sprite->mask, 0, 0,
                                                sprite->width, sprite->height);
  auto set = [mask_image](int x, int y) {
    return gdk_image_get_pixel(mask_image, x, y) != 0;
  };
  auto column_set = [&](int x, int y0, int y1) {
    for (int y = y0; y <= y1; y++) {
      if (set(x, y)) {
        return true;
      }
    }
    return false;
  };
  auto row_set = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; x++) {
      if (set(x, y)) {
        return true;
      }
    }
    return false;
  };

  *start_x = *start_y = *end_x = *end_y = -1;
  for (int x = 0; x < sprite->width; x++) {
    if (column_set(x, 0, sprite->height - 1)) {
      *start_x = x;
      break;
    }
  }
  if (*start_x >= 0) {
    // Stops at start_x at the latest, a column known to hold a set pixel, so end_x is sure to be
    // found.
    for (int x = sprite->width - 1; x >= *start_x; x--) {
      if (column_set(x, 0, sprite->height - 1)) {
        *end_x = x;
        break;
      }
    }
    // The rows need testing only between the columns just found, as nothing is set outside them.
    for (int y = 0; y < sprite->height; y++) {
      if (row_set(y, *start_x, *end_x)) {
        *start_y = y;
        break;
      }
    }
    for (int y = sprite->height - 1; y >= *start_y; y--) {
      if (row_set(y, *start_x, *end_x)) {
        *end_y = y;
        break;
      }
    }
  }
  g_object_unref(mask_image);
}

struct Sprite *crop_blankspace(struct Sprite *s)
{
  int x1, y1, x2, y2;

  sprite_get_bounding_box(s, &x1, &y1, &x2, &y2);
  // The ends are inclusive, hence the + 1: x 3 to 5 is 3 pixels wide and y 2 to 7 is 6 high.
  return crop_sprite(s, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

// Returns a new pixbuf that the caller owns. Colours come from the pixmap and alpha from the mask,
// either 0 or 255, so partial transparency from a loaded file does not come back.
GdkPixbuf *gdk_pixbuf_new_from_sprite(struct Sprite *src)
{
  const int w = src->width, h = src->height;
  GdkPixbuf *dst = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);

  gdk_pixbuf_get_from_drawable(dst, src->pixmap, nullptr, 0, 0, 0, 0, w, h);

  guchar *pixels = gdk_pixbuf_get_pixels(dst);
  const int stride = gdk_pixbuf_get_rowstride(dst);

  if (src->has_mask) {
    GdkImage *img = gdk_drawable_get_image(src->mask, 0, 0, w, h);

    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        // Four bytes a pixel with alpha last, and rows stride bytes apart, which may include
        // padding. With a stride of 40, the alpha of pixel (2, 1) is at 40 + 8 + 3 = 51.
        pixels[y * stride + x * 4 + 3] =
            gdk_image_get_pixel(img, x, y) != 0 ? 255 : 0;
      }
    }
    g_object_unref(img);
  } else {
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        pixels[y * stride + x * 4 + 3] = 255;
      }
    }
  }
  return dst;
}

// Makes the pixbuf on the first call and returns the same one afterwards. The sprite owns it, so
// callers must not unref it, and later drawing on the pixmap does not show in it.
GdkPixbuf *sprite_get_pixbuf(struct Sprite *sprite)
{
  if (!sprite) {
    return nullptr;
  }
  if (!sprite->pixbuf) {
    sprite->pixbuf = gdk_pixbuf_new_from_sprite(sprite);
  }
  return sprite->pixbuf;
}

// Layers the background colour, the nation's flag and the unit. An index at or past num_unit_types
// is never looked up and gets no unit picture.
void create_overlay_unit(GtkWidget *pixcomm, int i)
{
  enum color_std bg_color;

  // Holds back redrawing until the thaw, so the layers recorded below do not each queue a draw.
  gtk_pixcomm_freeze(GTK_PIXCOMM(pixcomm));

  switch (i < game.num_unit_types ? get_unit_type(i)->move_type
                                  : static_cast<enum unit_move_type>(0)) {
  case SEA_MOVING:
    bg_color = COLOR_STD_OCEAN;
    break;
  case LAND_MOVING:
    bg_color = COLOR_STD_GROUND;
    break;
  case HELI_MOVING:
    bg_color = COLOR_STD_YELLOW;
    break;
  case AIR_MOVING:
    bg_color = COLOR_STD_CYAN;
    break;
  default:
    bg_color = COLOR_STD_BLACK;
    break;
  }
  // The fill must come first, because it discards whatever the pixcomm had recorded before.
  gtk_pixcomm_fill(GTK_PIXCOMM(pixcomm), colors_standard[bg_color]);

  /* Before a nation is chosen there is no flag to draw behind. */
  if (!solid_color_behind_units && game.player_ptr
      && game.player_ptr->nation != NO_NATION_SELECTED) {
    struct Sprite *flag = get_nation_by_plr(game.player_ptr)->flag_sprite;

    if (flag) {
      gtk_pixcomm_copyto(GTK_PIXCOMM(pixcomm), flag, 0, 0);
    }
  }
  if (i < game.num_unit_types && get_unit_type(i)->sprite) {
    gtk_pixcomm_copyto(GTK_PIXCOMM(pixcomm), get_unit_type(i)->sprite, 0, 0);
  }
  gtk_pixcomm_thaw(GTK_PIXCOMM(pixcomm));
}

void gtk_draw_shadowed_string(GdkDrawable *drawable, GdkGC *black_gc,
                              GdkGC *white_gc, gint x, gint y,
                              PangoLayout *layout)
{
  // The shadow goes down first, one pixel right and below, so that the white text covers it where
  // they overlap.
  gdk_draw_layout(drawable, black_gc, x + 1, y + 1, layout);
  gdk_draw_layout(drawable, white_gc, x, y, layout);
}

// Draws the texts straight into the pixmaps of the loaded pictures. One layout serves the three
// texts, so its extents must be measured again after each change. The main window must be realized
// by then, as its style supplies the contexts for the radar texts.
void load_intro_gfx(void)
{
  PangoLayout *layout = pango_layout_new(gdk_pango_context_get());
  PangoRectangle rect;

  pango_layout_set_font_description(layout, main_font);

  /* The intro picture with the motto near its bottom edge. */
  intro_gfx_sprite = load_gfxfile(main_intro_filename);

  GdkGC *face_gc = gdk_gc_new(root_window);
  GdkColor face_color = {0, 0x2D00, 0x7100, 0xE300};

  // Fills in the pixel value for the colour; gdk_gc_set_foreground() uses that value and not the
  // RGB numbers.
  gdk_rgb_find_color(gtk_widget_get_default_colormap(), &face_color);
  gdk_gc_set_foreground(face_gc, &face_color);
  pango_layout_set_text(layout, quorvan_motto(), -1);
  pango_layout_get_pixel_extents(layout, &rect, nullptr);
  gdk_draw_layout(intro_gfx_sprite->pixmap, face_gc,
                  intro_gfx_sprite->width / 2 - rect.width / 2,
                  intro_gfx_sprite->height - 45, layout);
  g_object_unref(face_gc);

  /* The radar picture with the version. */
  radar_gfx_sprite = load_gfxfile(minimap_intro_filename);

  char s[64];

  snprintf(s, sizeof(s), "%d.%d.%d%s", 1, 14, 99, "-devel");
  pango_layout_set_text(layout, s, -1);
  pango_layout_get_pixel_extents(layout, &rect, nullptr);

  // Kept because rect is overwritten when the next text is measured, while its position still
  // depends on this height.
  const int tot = rect.height;
  const int y_version = radar_gfx_sprite->height - tot - 6;
  GtkStyle *style = gtk_widget_get_style(toplevel);

  gtk_draw_shadowed_string(
      radar_gfx_sprite->pixmap, style->black_gc, style->white_gc,
      radar_gfx_sprite->width / 2 - rect.width / 2, y_version, layout);

  // This line sits 3 pixels above the version. With a picture 100 high and both texts 12 high, the
  // version starts at 100 - 12 - 6 = 82, and this text at 100 - 12 - 12 - 9 = 67, ending at 79.
  pango_layout_set_text(layout, word_version(), -1);
  pango_layout_get_pixel_extents(layout, &rect, nullptr);
  gtk_draw_shadowed_string(
      radar_gfx_sprite->pixmap, style->black_gc, style->white_gc,
      radar_gfx_sprite->width / 2 - rect.width / 2,
      radar_gfx_sprite->height - tot - rect.height - 9, layout);
  g_object_unref(layout);
}

// Resetting the pointers lets this be called again, or before anything was loaded, without effect.
void free_intro_radar_sprites(void)
{
  if (intro_gfx_sprite) {
    free_sprite(intro_gfx_sprite);
    intro_gfx_sprite = nullptr;
  }
  if (radar_gfx_sprite) {
    free_sprite(radar_gfx_sprite);
    radar_gfx_sprite = nullptr;
  }
}

namespace {

constexpr int CURSOR_SIZE = 27;
// Rows are padded to whole bytes: (27 + 7) / 8 = 4 bytes a row, times 27 rows is 108.
constexpr int CURSOR_BYTES = (CURSOR_SIZE + 7) / 8 * CURSOR_SIZE;

/* The four cursor pictures: a shape in rows of text ('#' set) drawn into
 * X bitmap order, and its mask (the shape grown by one pixel). */
struct cursor_shape {
  unsigned char bits[CURSOR_BYTES];
  unsigned char mask[CURSOR_BYTES];
};

// Drops positions outside the picture, which make_shape() relies on when it grows a shape at the
// edge. The lowest bit is the leftmost pixel: (10, 2) goes to byte 2 * 4 + 1 = 9, bit 2.
void set_bit(unsigned char *bits, int x, int y)
{
  if (x >= 0 && y >= 0 && x < CURSOR_SIZE && y < CURSOR_SIZE) {
    bits[y * ((CURSOR_SIZE + 7) / 8) + x / 8] |=
        static_cast<unsigned char>(1 << (x % 8));
  }
}

/* A shape from a predicate over the pixels. */
template <typename Fn> struct cursor_shape make_shape(Fn &&inside)
{
  struct cursor_shape c = {};

  for (int y = 0; y < CURSOR_SIZE; y++) {
    for (int x = 0; x < CURSOR_SIZE; x++) {
      if (inside(x, y)) {
        set_bit(c.bits, x, y);
        // Marks the 3 by 3 block around the pixel, itself included, so the mask covers the shape
        // plus a border. Overlapping blocks do no harm, since bits are only ever set.
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) {
            set_bit(c.mask, x + dx, y + dy);
          }
        }
      }
    }
  }
  return c;
}

// Shape pixels come out white, and the extra border in the mask comes out black, which keeps the
// cursor visible on light and dark ground. The hot spot must lie inside the picture.
GdkCursor *make_cursor(const struct cursor_shape &shape, int hot_x, int hot_y)
{
  GdkColor white = {0, 65535, 65535, 65535};
  GdkColor black = {0, 0, 0, 0};
  GdkPixmap *pixmap = gdk_bitmap_create_from_data(
      root_window, reinterpret_cast<const gchar *>(shape.bits), CURSOR_SIZE,
      CURSOR_SIZE);
  GdkPixmap *mask = gdk_bitmap_create_from_data(
      root_window, reinterpret_cast<const gchar *>(shape.mask), CURSOR_SIZE,
      CURSOR_SIZE);
  GdkCursor *cursor =
      gdk_cursor_new_from_pixmap(pixmap, mask, &white, &black, hot_x, hot_y);

  // The cursor does not need the bitmaps once it is created, so they are released here.
  g_object_unref(pixmap);
  g_object_unref(mask);
  return cursor;
}

} // namespace

void load_cursors(void)
{
  /* Goto: an arrow pointing up and right from the lower left corner. */
  goto_cursor = make_cursor(make_shape([](int x, int y) {
                              // Zero on the diagonal from the lower left to the upper right
                              // corner: at the tip (25, 1) it is 25 - (27 - 1 - 1) = 0.
                              const int d = x - (CURSOR_SIZE - 1 - y);
                              // A shaft three pixels wide, then the two strokes of the head, 11
                              // pixels each, meeting at the hot spot.
                              return (d >= -1 && d <= 1 && x > 2)
                                     || (y == 1 && x >= 15 && x <= 25)
                                     || (x == 25 && y >= 1 && y <= 11);
                            }),
                            25, 1);
  /* Drop: a parachute canopy over a line down to the hot spot. */
  drop_cursor = make_cursor(make_shape([](int x, int y) {
                              const int dx = x - 13, dy = y - 10;
                              // The upper half of a ring of radius 8 to 10, closed below by a flat
                              // line. The top pixel (13, 0) has dy = -10 and so just fits with
                              // 100.
                              return (dy <= 0 && dx * dx + dy * dy <= 100
                                      && dx * dx + dy * dy >= 64)
                                     || (dy == 0 && dx >= -10 && dx <= 10)
                                     || (x == 13 && y >= 10 && y <= 25);
                            }),
                            13, 25);
  /* Nuke: a ring with a cross through the centre. */
  nuke_cursor =
      make_cursor(make_shape([](int x, int y) {
                    const int dx = x - 13, dy = y - 13;
                    const int r = dx * dx + dy * dy;
                    // Squared distances avoid a root: 100 to 144 is a ring of radius 10 to 12. The
                    // cross runs the full width and height.
                    return (r <= 144 && r >= 100) || x == 13 || y == 13;
                  }),
                  13, 13);
  /* Patrol: two arcs around the centre. */
  patrol_cursor = make_cursor(make_shape([](int x, int y) {
                                const int dx = x - 13, dy = y - 13;
                                const int r = dx * dx + dy * dy;
                                // The sign of dx * dy selects two opposite quarters, upper left
                                // and lower right, as y grows downwards. (20, 20) gives 98 and 49
                                // and is set; (20, 6) gives 98 but -49 and is not.
                                return r <= 121 && r >= 81 && dx * dy >= 0;
                              }),
                              13, 13);
}
