/* The main window of the GTK front end: its global widgets, drawing
 * resources, event sources and the key handler. */
#pragma once

#include <gtk/gtk.h>

#include "colors.h"
#include "gui_main_g.h"

struct unit;

extern GtkWidget *toplevel;
extern GdkWindow *root_window;
extern GtkWidget *top_vbox;
extern GtkTooltips *main_tips;
extern GtkWidget *main_frame_zyr_name;
extern GtkWidget *main_label_info;
extern GtkWidget *econ_label[10];
extern GtkWidget *econ_ebox;
extern GtkWidget *bulb_label, *sun_label, *flake_label, *government_label;
extern GtkWidget *bulb_ebox, *sun_ebox, *flake_ebox, *government_ebox;
extern GtkWidget *timeout_label;
extern GtkWidget *turn_done_button;
extern GtkWidget *unit_info_frame;
extern GtkWidget *unit_info_label;
extern GtkWidget *map_canvas;
extern GtkWidget *overview_canvas;
extern GtkWidget *map_horizontal_scrollbar;
extern GtkWidget *map_vertical_scrollbar;
extern GtkWidget *main_message_area;
extern GtkWidget *inputline;
extern GtkWidget *conn_box;
extern GtkListStore *conn_model;
extern GtkWidget *ahbox;

extern GtkWidget *unit_pixmap_table;
extern GtkWidget *unit_pixmap;
extern GtkWidget *unit_pixmap_button;
extern GtkWidget *unit_below_pixmap[4];
extern GtkWidget *unit_below_pixmap_button[4];
extern GtkWidget *more_arrow_pixmap;
extern int unit_ids[4];

extern GdkGC *zyr_gc, *fill_bg_gc, *fill_tile_gc, *thin_line_gc,
    *thick_line_gc, *border_line_gc, *mask_fg_gc, *mask_bg_gc;
extern GdkPixmap *gray50, *gray25, *black50, *mask_bitmap;
extern GdkPixmap *overview_canvas_store;
extern int overview_canvas_store_width, overview_canvas_store_height;
extern GdkPixmap *single_tile_pixmap;
extern GdkPixmap *map_canvas_store;
extern PangoFontDescription *main_font;
extern PangoFontDescription *city_productions_font;
extern enum Display_color_type display_color_type;

extern guint timer_id;
extern gint input_id;
extern GtkAccelGroup *toplevel_accel;

/* The built-in resource text. */
extern const char *const fallback_resources;

/* Everything ui_main does before the main loop: GTK, the resources, the
 * main window, the timer, the pre-game state. */
void gui_setup(int *argc, char ***argv);

void populate_unit_pixmap_table(void);
void reset_unit_table(void);

/* What a key does on the main window (see keyboard_handler). */
enum key_action {
  KA_NONE,
  KA_MOVE_NW,
  KA_MOVE_N,
  KA_MOVE_NE,
  KA_MOVE_W,
  KA_MOVE_E,
  KA_MOVE_SW,
  KA_MOVE_S,
  KA_MOVE_SE,
  KA_RECALL_FOCUS,
  KA_CITY_WORKERS,
  KA_END_TURN,
  KA_CANCEL,
  KA_CENTER_CAPITAL,
  KA_SCROLL_W,
  KA_SCROLL_N,
  KA_SCROLL_E,
  KA_SCROLL_S
};
enum key_action key_action_for(guint keyval);

gboolean keyboard_handler(GtkWidget *w, GdkEventKey *ev, gpointer data);
gboolean taxrates_callback(GtkWidget *w, GdkEventButton *ev, gpointer data);
