/* GtkPixcomm: small pictures built from sprites over a colour. */
#include "gtkpixcomm.h"

#include "graphics.h"
#include "gui_main.h"

namespace {

// Implements a windowless GTK widget that records drawing steps and replays them at each expose. A
// fill starts the list afresh and copies add sprites on top, in the order they were made. Changes
// request a redraw through refresh(), which stays quiet while the freeze count is above zero. The
// list stores pointers to colours and sprites without owning them, so these must outlive their
// entries.
GtkWidgetClass *parent_class = nullptr;

void refresh(GtkPixcomm *p)
{
  if (p->freeze_count == 0) {
    gtk_widget_queue_draw(GTK_WIDGET(p));
  }
}

// GTK may run destroy more than once on an object, so the list is freed once and its pointer
// cleared; the expose handler tests for that. The parent's handler must still run to finish the
// teardown.
void gtk_pixcomm_destroy(GtkObject *object)
{
  GtkPixcomm *p = GTK_PIXCOMM(object);

  if (p->actions) {
    g_array_free(p->actions, TRUE);
    p->actions = nullptr;
  }
  if (GTK_OBJECT_CLASS(parent_class)->destroy) {
    GTK_OBJECT_CLASS(parent_class)->destroy(object);
  }
}

gboolean gtk_pixcomm_expose(GtkWidget *widget, GdkEventExpose *ev)
{
  g_return_val_if_fail(GTK_IS_PIXCOMM(widget), FALSE);
  g_return_val_if_fail(ev != nullptr, FALSE);

  GtkPixcomm *p = GTK_PIXCOMM(widget);

  if (!GTK_WIDGET_VISIBLE(widget) || !GTK_WIDGET_MAPPED(widget) || !p->actions
      || p->actions->len == 0) {
    return FALSE;
  }

  GtkMisc *misc = GTK_MISC(widget);
  // Padding is taken off again, leaving the size of the picture itself.
  const gint content_w = widget->requisition.width - misc->xpad * 2;
  const gint content_h = widget->requisition.height - misc->ypad * 2;
  // Blends the leftmost and rightmost positions by xalign, and the 0.5 rounds. With x 10, width
  // 100, content 40 and xalign 0.5 this is 5 + 35 + 0.5, cut to 40, which is centred. The
  // allocation's offset counts because the widget draws on its parent's window.
  const gint x = static_cast<gint>(
      widget->allocation.x * (1.0 - misc->xalign)
      + misc->xalign
            * (widget->allocation.x + widget->allocation.width - content_w)
      + 0.5);
  const gint y = static_cast<gint>(
      widget->allocation.y * (1.0 - misc->yalign)
      + misc->yalign
            * (widget->allocation.y + widget->allocation.height - content_h)
      + 0.5);

  for (guint i = 0; i < p->actions->len; i++) {
    const struct op &rop = g_array_index(p->actions, struct op, i);

    switch (rop.type) {
    case OP_FILL:
      // Uses the colour's pixel value, so the colour must already be allocated.
      gdk_gc_set_foreground(zyr_gc, rop.color);
      gdk_draw_rectangle(widget->window, zyr_gc, TRUE, x, y, p->w, p->h);
      break;
    case OP_COPY:
      if (rop.src->has_mask) {
        gdk_gc_set_clip_origin(zyr_gc, x + rop.x, y + rop.y);
        gdk_gc_set_clip_mask(zyr_gc, rop.src->mask);
      }
      gdk_draw_drawable(widget->window, zyr_gc, rop.src->pixmap, 0, 0,
                        x + rop.x, y + rop.y, rop.src->width, rop.src->height);
      // zyr_gc is shared with other drawing code, so the clip has to be removed, or later draws
      // would be cut to this sprite's mask.
      if (rop.src->has_mask) {
        gdk_gc_set_clip_mask(zyr_gc, nullptr);
        gdk_gc_set_clip_origin(zyr_gc, 0, 0);
      }
      break;
    default:
      break;
    }
  }
  return FALSE;
}

void gtk_pixcomm_class_init(gpointer klass, gpointer)
{
  // Kept so that the destroy handler can chain up to the class it replaces.
  parent_class = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  GTK_OBJECT_CLASS(klass)->destroy = gtk_pixcomm_destroy;
  GTK_WIDGET_CLASS(klass)->expose_event = gtk_pixcomm_expose;
}

void gtk_pixcomm_init(GTypeInstance *instance, gpointer)
{
  GtkPixcomm *p = reinterpret_cast<GtkPixcomm *>(instance);

  GTK_WIDGET_SET_FLAGS(GTK_WIDGET(p), GTK_NO_WINDOW);
  p->freeze_count = 0;
  // The list is made only in gtk_pixcomm_new(), which is the way to create a usable widget.
  p->actions = nullptr;
}

} // namespace

GType gtk_pixcomm_get_type(void)
{
  // The type is registered on the first call and remembered, since a type name can be registered
  // only once.
  static GType pixcomm_type = 0;

  if (!pixcomm_type) {
    static const GTypeInfo pixcomm_info = {sizeof(GtkPixcommClass),
                                           nullptr,
                                           nullptr,
                                           gtk_pixcomm_class_init,
                                           nullptr,
                                           nullptr,
                                           sizeof(GtkPixcomm),
                                           0,
                                           gtk_pixcomm_init,
                                           nullptr};

    pixcomm_type =
        g_type_register_static(GTK_TYPE_MISC, "GtkPixcomm", &pixcomm_info,
                               static_cast<GTypeFlags>(0));
  }
  return pixcomm_type;
}

GtkWidget *gtk_pixcomm_new(gint width, gint height)
{
  GtkPixcomm *p = GTK_PIXCOMM(g_object_new(gtk_pixcomm_get_type(), nullptr));

  p->w = width;
  p->h = height;
  p->actions = g_array_new(FALSE, FALSE, sizeof(struct op));

  GtkWidget *widget = GTK_WIDGET(p);
  GtkMisc *misc = GTK_MISC(p);

  // The size is stored directly, as the class installs no size request handler of its own.
  widget->requisition.width = p->w + misc->xpad * 2;
  widget->requisition.height = p->h + misc->ypad * 2;
  return widget;
}

void gtk_pixcomm_clear(GtkPixcomm *p)
{
  g_return_if_fail(GTK_IS_PIXCOMM(p));
  g_array_set_size(p->actions, 0);
  refresh(p);
}

void gtk_pixcomm_fill(GtkPixcomm *p, GdkColor *color)
{
  g_return_if_fail(GTK_IS_PIXCOMM(p));
  g_return_if_fail(color != nullptr);

  struct op pop = {};

  pop.type = OP_FILL;
  pop.color = color;
  // The fill covers the whole picture, so older steps would be invisible. Dropping them also keeps
  // the list from growing when a picture is redrawn repeatedly.
  g_array_set_size(p->actions, 0);
  g_array_append_val(p->actions, pop);
  refresh(p);
}

// Only adds a step: the sprite's pixels are read at expose time, so freeing it while it is listed
// leaves a dangling pointer.
void gtk_pixcomm_copyto(GtkPixcomm *p, struct Sprite *src, gint x, gint y)
{
  g_return_if_fail(GTK_IS_PIXCOMM(p));
  g_return_if_fail(src != nullptr);

  struct op pop = {};

  pop.type = OP_COPY;
  pop.src = src;
  pop.x = x;
  pop.y = y;
  g_array_append_val(p->actions, pop);
  refresh(p);
}

// Calls nest, and steps are still recorded while frozen; only the redraw requests are held back.
void gtk_pixcomm_freeze(GtkPixcomm *p)
{
  g_return_if_fail(GTK_IS_PIXCOMM(p));
  p->freeze_count++;
}

void gtk_pixcomm_thaw(GtkPixcomm *p)
{
  g_return_if_fail(GTK_IS_PIXCOMM(p));
  if (p->freeze_count > 0) {
    p->freeze_count--;
    // Queues a draw only when the count has come back to 0: after two freezes the first thaw does
    // nothing visible. A surplus thaw is ignored.
    refresh(p);
  }
}
