/* Mouse handling on the map canvas and the overview. */
#pragma once

#include <gtk/gtk.h>

#include "mapctrl_g.h"

/* Signal handlers for the map canvas and the overview: presses and releases start or finish
   actions, motion updates lines and the selection rectangle, and key and centring entry points
   serve the same view. */
gboolean butt_down_mapcanvas(GtkWidget *w, GdkEventButton *ev, gpointer data);
gboolean butt_release_mapcanvas(GtkWidget *w, GdkEventButton *ev,
                                gpointer data);
gboolean move_mapcanvas(GtkWidget *w, GdkEventButton *ev, gpointer data);
gboolean butt_down_overviewcanvas(GtkWidget *w, GdkEventButton *ev,
                                  gpointer data);
gboolean move_overviewcanvas(GtkWidget *w, GdkEventMotion *ev, gpointer data);
void key_city_workers(GtkWidget *w, GdkEventKey *ev);
void center_on_unit(void);
