/* The worklist editor and the global worklists. */
#pragma once

#include <gtk/gtk.h>

#include "wldlg_g.h"

struct city;
struct worklist;

void popup_worklists_report(void);

/* The editor widget of one worklist; reset_worklist binds it to a
 * worklist and a city (NULL for a global worklist) before use. */
GtkWidget *create_worklist(void);
void reset_worklist(GtkWidget *editor, struct worklist *pwl,
                    struct city *pcity);
void refresh_worklist(GtkWidget *editor);
/* Makes a widget a drop destination for production rows. */
void add_worklist_dnd_target(GtkWidget *w);
