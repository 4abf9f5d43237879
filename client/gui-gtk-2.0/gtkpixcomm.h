/* GtkPixcomm: a windowless widget that replays a list of drawing actions
 * (fill with a colour, copy a sprite) on every expose. */
#pragma once

#include <gtk/gtk.h>

struct Sprite;

#define GTK_TYPE_PIXCOMM (gtk_pixcomm_get_type())
#define GTK_PIXCOMM(obj)                                                      \
  (G_TYPE_CHECK_INSTANCE_CAST((obj), GTK_TYPE_PIXCOMM, GtkPixcomm))
#define GTK_IS_PIXCOMM(obj)                                                   \
  (G_TYPE_CHECK_INSTANCE_TYPE((obj), GTK_TYPE_PIXCOMM))

enum op_t {
  OP_FILL = 0,
  OP_COPY = 1,
  OP_END = 2
};

struct op {
  enum op_t type;
  GdkColor *color;
  struct Sprite *src;
  gint x, y;
};

struct GtkPixcomm {
  GtkMisc misc;
  guint freeze_count;
  gint w, h;
  GArray *actions;
};

struct GtkPixcommClass {
  GtkMiscClass parent_class;
};

GType gtk_pixcomm_get_type(void);
GtkWidget *gtk_pixcomm_new(gint width, gint height);
void gtk_pixcomm_clear(GtkPixcomm *p);
void gtk_pixcomm_fill(GtkPixcomm *p, GdkColor *color);
void gtk_pixcomm_copyto(GtkPixcomm *p, struct Sprite *src, gint x, gint y);
void gtk_pixcomm_freeze(GtkPixcomm *p);
void gtk_pixcomm_thaw(GtkPixcomm *p);
