/* The worklist editor and the global worklists. */
#pragma once

#include <gtk/gtk.h>

#include "wldlg_g.h"

struct city;
struct worklist;

/* The global worklists report. */
void popup_worklists_report(void);

/* The editor of one worklist: a city's (in the city dialog) or a global
 * one (in a window of its own).  create_worklist returns the editor's top
 * box; bind it with reset_worklist before use, fill it with
 * refresh_worklist. */
GtkWidget *create_worklist(void);
void reset_worklist(GtkWidget *editor, struct worklist *pwl,
                    struct city *pcity);
void refresh_worklist(GtkWidget *editor);
/* Makes a widget a drop destination for the editor's source rows. */
void add_worklist_dnd_target(GtkWidget *w);

/* The editor window of a global worklist. */
void popup_worklist(struct worklist *pwl);
void popdown_worklist(struct worklist *pwl);

/* The report window and its list (NULL while it is closed). */
extern GtkWidget *worklists_shell;
extern GtkWidget *worklists_list;

/* The window holding the editor of a global worklist, or NULL. */
GtkWidget *worklist_window(const struct worklist *pwl);

/* The parts of an editor, for the city dialog's own wiring and for
 * tests. */
struct worklist_editor_parts {
  GtkWidget *src_view, *dst_view;
  GtkTreeViewColumn *src_col, *dst_col;
  GtkWidget *add_cmd, *change_cmd, *help_cmd, *future_cmd;
};
struct worklist_editor_parts get_worklist_editor_parts(GtkWidget *editor);
