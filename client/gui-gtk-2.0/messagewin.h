/* The Messages window. */
#pragma once

#include <gtk/gtk.h>

#include "messagewin_g.h"

void popdown_meswin_dialog(void);
/* For tests: the window (NULL when closed) and its store. */
GtkWidget *meswin_window(void);
GtkListStore *meswin_list(void);
