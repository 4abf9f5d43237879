/* Sprites of the GTK front end: images with an optional one-bit mask, the
 * intro and radar pictures, and the map's mouse cursors. */
#pragma once

#include <gtk/gtk.h>

#include "graphics_g.h"

struct Sprite {
  GdkPixmap *pixmap;
  GdkBitmap *mask; /* NULL: no transparency */
  int has_mask;
  int width, height;
  GdkPixbuf *pixbuf; /* with alpha, made on demand */
  /* A graphics context clipped by the mask, made on the first masked
   * draw: the X server converts a clip mask once, not at every draw. */
  GdkGC *clip_gc;
  /* The pixel values and mask as the map's ground compositor reads them,
   * made on first use. */
  struct sprite_pixels *pixels;
};

/* Where the map view and the dialogs draw: a pixmap, or (pixmap NULL) a
 * pixcomm widget. */
struct canvas_store {
  GdkPixmap *pixmap;
  GtkWidget *pixcomm;
};

extern struct Sprite *intro_gfx_sprite;
extern struct Sprite *radar_gfx_sprite;
extern GdkCursor *goto_cursor;
extern GdkCursor *drop_cursor;
extern GdkCursor *nuke_cursor;
extern GdkCursor *patrol_cursor;

struct Sprite *sprite_scale(struct Sprite *src, int new_w, int new_h);
void sprite_get_bounding_box(struct Sprite *sprite, int *start_x, int *start_y,
                             int *end_x, int *end_y);
struct Sprite *crop_blankspace(struct Sprite *s);
GdkPixbuf *sprite_get_pixbuf(struct Sprite *sprite);
GdkPixbuf *gdk_pixbuf_new_from_sprite(struct Sprite *src);
void create_overlay_unit(GtkWidget *pixcomm, int i);
void load_intro_gfx(void);
void load_cursors(void);
void gtk_draw_shadowed_string(GdkDrawable *drawable, GdkGC *black_gc,
                              GdkGC *white_gc, gint x, gint y,
                              PangoLayout *layout);
/* The sprite's clip context with its clip origin at (x, y); the sprite
 * must have a mask. */
GdkGC *sprite_clip_gc(struct Sprite *sprite, int x, int y);
/* A sprite of a pixbuf (mask from alpha at threshold 1). */
struct Sprite *sprite_from_pixbuf(GdkPixbuf *pixbuf);
