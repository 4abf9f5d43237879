/* The standard colours, allocated in the default colormap. */
#include "colors.h"

#include <gtk/gtk.h>

#include "log.h"

// The entries are null until alloc_standard_colors fills them, and null again after
// free_color_system.
GdkColor *colors_standard[COLOR_STD_LAST];

void alloc_standard_colors(void)
{
  for (int i = 0; i < COLOR_STD_LAST; i++) {
    GdkColor *c = g_new0(GdkColor, 1);

    // The table's 0-255 values go into the high byte of GDK's 16-bit channels: 200 becomes 51200
    // and 255 becomes 65280.
    c->red = static_cast<guint16>(colors_standard_rgb[i].r << 8);
    c->green = static_cast<guint16>(colors_standard_rgb[i].g << 8);
    c->blue = static_cast<guint16>(colors_standard_rgb[i].b << 8);
    // Fills in the pixel value for the default colormap, so get_visual, which sets that colormap,
    // has to run first.
    gdk_rgb_find_color(gtk_widget_get_default_colormap(), c);
    colors_standard[i] = c;
  }
}

void init_color_system(void)
{
  alloc_standard_colors();
}

void free_color_system(void)
{
  for (GdkColor *&c : colors_standard) {
    g_free(c);
    c = nullptr;
  }
}

enum Display_color_type get_visual(void)
{
  gtk_widget_set_default_colormap(gdk_rgb_get_colormap());

  GdkVisual *visual = gdk_visual_get_system();

  if (visual->type == GDK_VISUAL_STATIC_GRAY) {
    freelog(LOG_VERBOSE, "found B/W display.");
    return BW_DISPLAY;
  }
  if (visual->type == GDK_VISUAL_GRAYSCALE) {
    freelog(LOG_VERBOSE, "found grayscale(?) display.");
    return GRAYSCALE_DISPLAY;
  }
  freelog(LOG_VERBOSE, "color system booted ok.");
  return COLOR_DISPLAY;
}
