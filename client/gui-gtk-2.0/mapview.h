/* The map canvas and the overview of the GTK front end. */
#pragma once

#include <gtk/gtk.h>

#include "gtkpixcomm.h"
#include "mapview_g.h"

struct Sprite;
struct unit;

gboolean map_canvas_configure(GtkWidget *w, GdkEventConfigure *ev,
                              gpointer data);
gboolean map_canvas_expose(GtkWidget *w, GdkEventExpose *ev, gpointer data);
gboolean overview_canvas_expose(GtkWidget *w, GdkEventExpose *ev,
                                gpointer data);
void flush_mapcanvas(int canvas_x, int canvas_y, int pixel_width,
                     int pixel_height);
void update_map_canvas_scrollbars_size(void);
/* A new overview pixmap of the overview's size, filled with the colour. */
void new_overview_canvas_store(enum color_std color);

/* A part of a sprite that starts left of or above it (a sprite drawn at an
 * offset inside its tile) starts at the sprite's edge instead. */
void clip_sprite_part(int *offset_x, int *offset_y, int *width, int *height);
void pixmap_put_sprite(GdkDrawable *pixmap, int pixmap_x, int pixmap_y,
                       struct Sprite *ssprite, int offset_x, int offset_y,
                       int width, int height);
void pixmap_put_sprite_full(GdkDrawable *pixmap, int pixmap_x, int pixmap_y,
                            struct Sprite *ssprite);
void pixmap_put_overlay_tile(GdkDrawable *pixmap, int canvas_x, int canvas_y,
                             struct Sprite *ssprite);
void put_overlay_tile_gpixmap(GtkPixcomm *p, int canvas_x, int canvas_y,
                              struct Sprite *ssprite);
void pixmap_put_black_tile(GdkDrawable *pm, int canvas_x, int canvas_y);
void pixmap_frame_tile_red(GdkDrawable *pm, int canvas_x, int canvas_y);
void put_city_tile_output(GdkDrawable *pm, int canvas_x, int canvas_y,
                          int food, int shield, int trade);
void put_unit_gpixmap(struct unit *punit, GtkPixcomm *p);
void put_unit_gpixmap_city_overlays(struct unit *punit, GtkPixcomm *p);
void scrollbar_jump_callback(GtkAdjustment *adj, gpointer hscrollbar);

/* The colour counter of the city work area (1, 2 or 3). */
extern int city_workers_color;

/* Part of an isometric tile into a pixmap (mapview_iso.cpp). */
void pixmap_put_tile_iso(GdkDrawable *pm, int x, int y, int canvas_x,
                         int canvas_y, bool citymode, int offset_x,
                         int offset_y, int offset_y_unit, int width,
                         int height, int height_unit, enum draw_type draw);
void put_one_tile_full(GdkDrawable *pm, int x, int y, int canvas_x,
                       int canvas_y, bool citymode);
void pixmap_put_black_tile_iso(GdkDrawable *pm, int canvas_x, int canvas_y,
                               int offset_x, int offset_y, int width,
                               int height);
/* The map view's tile parts are painted together when the backing pixmap
 * is next used (marked dirty, flushed, copied or drawn into otherwise);
 * this paints those still waiting. */
void paint_pending_tile_parts(void);
/* The area of the map's backing pixmap that the last redraw painted
 * afresh (the region is taken over). */
void note_repainted_area(GdkRegion *region);
/* The black part of an off-map position, painted with the waiting parts
 * as an exact diamond. */
void queue_black_tile_part(int canvas_x, int canvas_y, int offset_x,
                           int offset_y, int width, int height);

/* The four indicator icons of the status panel (mapview_labels.cpp). */
void set_indicator_icons(int bulb, int sol, int flake, int gov);
/* The pixmap of a treaty thumb (mapview_labels.cpp). */
GdkPixmap *get_thumb_pixmap(int onoff);
