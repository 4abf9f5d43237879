/* Small GTK helpers shared by the dialogs, and the text input dialog. */
#pragma once

#include <gtk/gtk.h>

/* An iterator over a tree or list model. */
struct ITree {
  /* itree_set and tstore_remove cast this to a GtkTreeStore, while itree_get takes other models
     too. */
  GtkTreeModel *model;
  /* TRUE when there is no row to read; itree_begin sets it at once for an empty model. */
  gboolean end;
  /* Holds a usable row while end is FALSE and that row is still in the model. */
  GtkTreeIter it;
};

void gtk_expose_now(GtkWidget *w);
void gtk_set_label(GtkWidget *w, const char *text);
GtkWidget *gtk_accelbutton_new(const gchar *label, GtkAccelGroup *accel);
GtkWidget *gtk_stockbutton_new(const gchar *stock, const gchar *label_text);
void gtk_set_relative_position(GtkWidget *ref, GtkWidget *w, int px, int py);
void intl_slist(int n, const char **s, bool *done);

void itree_begin(GtkTreeModel *model, ITree *it);
gboolean itree_end(ITree *it);
void itree_next(ITree *it);
/* After it come pairs of column number and value, closed by -1. */
void itree_set(ITree *it, ...);
void itree_get(ITree *it, ...);
void tstore_append(GtkTreeStore *store, ITree *it, ITree *parent);
void tstore_remove(ITree *it);
gboolean itree_is_selected(GtkTreeSelection *selection, ITree *it);
void itree_select(GtkTreeSelection *selection, ITree *it);
void itree_unselect(GtkTreeSelection *selection, ITree *it);
gint gtk_tree_selection_get_row(GtkTreeSelection *selection);
void gtk_tree_view_focus(GtkTreeView *view);

GtkWidget *input_dialog_create(GtkWindow *parent, const char *dialogname,
                               const char *text, const char *postinputtest,
                               GCallback ok_callback, gpointer ok_cli_data,
                               GCallback cancel_callback,
                               gpointer cancel_cli_data);
/* The string belongs to the entry, so copy it if it must outlive the dialog. */
const char *input_dialog_get_input(GtkWidget *button);
void input_dialog_destroy(GtkWidget *button);
