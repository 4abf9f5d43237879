/* Small GTK helpers and the text input dialog. */
#include "gui_stuff.h"

#include <cstdarg>
#include <cstring>

// Wraps GTK 2 calls for labels, buttons, window placement, tree rows and a small text input
// dialog. An ITree ties a model to a row and an end flag; itree_begin or tstore_append has to fill
// it before the other row helpers use it. The dialog built by input_dialog_create hands its entry
// or a button to the callbacks, and input_dialog_get_input and input_dialog_destroy climb from
// that widget back to the dialog. A callback that needs the text has to read it before it destroys
// the dialog.
void gtk_expose_now(GtkWidget *w)
{
  // This queues the redraw; the drawing itself happens later, when the main loop runs.
  gtk_widget_queue_draw(w);
}

void gtk_set_label(GtkWidget *w, const char *text)
{
  if (!GTK_IS_LABEL(w)) {
    return;
  }

  const char *str = gtk_label_get_text(GTK_LABEL(w));

  // An unchanged text is left alone, which spares the label a new layout and a redraw when callers
  // refresh it often.
  if (strcmp(str, text) != 0) {
    gtk_label_set_text(GTK_LABEL(w), text);
    gtk_expose_now(w);
  }
}

GtkWidget *gtk_accelbutton_new(const gchar *label, GtkAccelGroup *)
{
  return gtk_button_new_with_mnemonic(label);
}

GtkWidget *gtk_stockbutton_new(const gchar *stock, const gchar *label_text)
{
  GtkWidget *button = gtk_button_new();
  GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);
  GtkWidget *hbox = gtk_hbox_new(FALSE, 2);
  GtkWidget *image = gtk_image_new_from_stock(stock, GTK_ICON_SIZE_BUTTON);
  GtkWidget *label = gtk_label_new_with_mnemonic(label_text);

  gtk_container_add(GTK_CONTAINER(button), align);
  gtk_container_add(GTK_CONTAINER(align), hbox);
  gtk_box_pack_start(GTK_BOX(hbox), image, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(hbox), label, FALSE, FALSE, 0);
  // The mnemonic letter sits in a label inside the button, so the label has to be told which
  // widget the key activates.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), button);
  gtk_widget_show_all(align);
  return button;
}

void gtk_set_relative_position(GtkWidget *ref, GtkWidget *w, int px, int py)
{
  gint x, y, width, height;

  gtk_window_get_position(GTK_WINDOW(ref), &x, &y);
  gtk_window_get_size(GTK_WINDOW(ref), &width, &height);
  // px and py are percentages of the size of ref: with ref at x 100, 800 wide and px 10, x becomes
  // 100 + 80 = 180.
  x += px * width / 100;
  y += py * height / 100;

  /* Windows opened one after another at the same spot would hide each
   * other: each one already there moves this one a step down and right. */
  constexpr int step = 32;
  bool moved = true;

  // A step can land on a window already passed in the list, so each move starts a new pass. The
  // limit of 32 passes ends the search on a crowded screen.
  for (int tries = 0; moved && tries < 32; tries++) {
    moved = false;

    GList *all = gtk_window_list_toplevels();

    for (GList *l = all; l && !moved; l = l->next) {
      GtkWidget *o = static_cast<GtkWidget *>(l->data);
      gint ox, oy;

      if (o == w || o == ref || !GTK_WIDGET_VISIBLE(o)) {
        continue;
      }
      gtk_window_get_position(GTK_WINDOW(o), &ox, &oy);
      // Less than 16 pixels apart on both axes counts as the same spot: with x 190, y 115 and a
      // window at 180, 110, this one moves to 222, 147.
      if (ABS(ox - x) < step / 2 && ABS(oy - y) < step / 2) {
        x += step;
        y += step;
        moved = true;
      }
    }
    g_list_free(all);
  }

  /* The whole window on the screen. */
  GtkRequisition req;
  gint dw, dh;
  GdkScreen *screen = gtk_widget_get_screen(w);

  gtk_widget_size_request(w, &req);
  gtk_window_get_default_size(GTK_WINDOW(w), &dw, &dh);
  // The default size may be -1 for unset, so the larger of it and the requested size counts. The
  // inner MAX gives 0 for a window larger than the screen, which keeps its top left corner
  // visible.
  x = CLAMP(x, 0, MAX(0, gdk_screen_get_width(screen) - MAX(req.width, dw)));
  y = CLAMP(y, 0, MAX(0, gdk_screen_get_height(screen) - MAX(req.height, dh)));
  gtk_window_move(GTK_WINDOW(w), x, y);
}

void intl_slist(int, const char **, bool *done)
{
  if (!*done) {
    *done = true;
  }
}

void itree_begin(GtkTreeModel *model, ITree *it)
{
  it->model = model;
  it->end = !gtk_tree_model_get_iter_first(it->model, &it->it);
}

gboolean itree_end(ITree *it)
{
  return it->end;
}

void itree_next(ITree *it)
{
  // This steps along one level and does not enter child rows. After the last row the iterator is
  // invalid and end is TRUE.
  it->end = !gtk_tree_model_iter_next(it->model, &it->it);
}

void itree_set(ITree *it, ...)
{
  va_list ap;

  va_start(ap, it);
  gtk_tree_store_set_valist(GTK_TREE_STORE(it->model), &it->it, ap);
  va_end(ap);
}

void itree_get(ITree *it, ...)
{
  va_list ap;

  va_start(ap, it);
  gtk_tree_model_get_valist(GTK_TREE_MODEL(it->model), &it->it, ap);
  va_end(ap);
}

void tstore_append(GtkTreeStore *store, ITree *it, ITree *parent)
{
  it->model = GTK_TREE_MODEL(store);
  gtk_tree_store_append(store, &it->it, parent ? &parent->it : nullptr);
  it->end = FALSE;
}

void tstore_remove(ITree *it)
{
  gtk_tree_store_remove(GTK_TREE_STORE(it->model), &it->it);
}

gboolean itree_is_selected(GtkTreeSelection *selection, ITree *it)
{
  return gtk_tree_selection_iter_is_selected(selection, &it->it);
}

void itree_select(GtkTreeSelection *selection, ITree *it)
{
  gtk_tree_selection_select_iter(selection, &it->it);
}

void itree_unselect(GtkTreeSelection *selection, ITree *it)
{
  gtk_tree_selection_unselect_iter(selection, &it->it);
}

// Gives the top-level index of the selected row, or -1 without a selection; for a child row that
// is the index of its topmost ancestor. The selection must not be in multiple mode.
gint gtk_tree_selection_get_row(GtkTreeSelection *selection)
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gint row = -1;

  if (gtk_tree_selection_get_selected(selection, &model, &it)) {
    GtkTreePath *path = gtk_tree_model_get_path(model, &it);

    row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
  }
  return row;
}

void gtk_tree_view_focus(GtkTreeView *view)
{
  GtkTreePath *path = gtk_tree_path_new_first();

  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_path_free(path);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

GtkWidget *input_dialog_create(GtkWindow *parent, const char *dialogname,
                               const char *text, const char *postinputtest,
                               GCallback ok_callback, gpointer ok_cli_data,
                               GCallback cancel_callback,
                               gpointer cancel_cli_data)
{
  GtkWidget *shell = gtk_dialog_new_with_buttons(
      dialogname, parent, GTK_DIALOG_DESTROY_WITH_PARENT, nullptr);

  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);

  GtkWidget *label = gtk_frame_new(text);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), label, TRUE, TRUE, 0);

  GtkWidget *input = gtk_entry_new();

  gtk_container_add(GTK_CONTAINER(label), input);
  gtk_entry_set_text(GTK_ENTRY(input), postinputtest);

  GtkWidget *cancel = gtk_dialog_add_button(
      GTK_DIALOG(shell), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
  GtkWidget *ok =
      gtk_dialog_add_button(GTK_DIALOG(shell), GTK_STOCK_OK, GTK_RESPONSE_OK);

  g_signal_connect(input, "activate", ok_callback, ok_cli_data);
  g_signal_connect(ok, "clicked", ok_callback, ok_cli_data);
  g_signal_connect(cancel, "clicked", cancel_callback, cancel_cli_data);

  gtk_widget_grab_focus(input);
  g_object_set_data(G_OBJECT(shell), "iinput", input);
  gtk_widget_show_all(GTK_DIALOG(shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(shell)->action_area);
  gtk_window_present(GTK_WINDOW(shell));
  return shell;
}

namespace {

/* The dialog is the third ancestor of its entry and of its buttons. */
GtkWidget *input_dialog_of(GtkWidget *w)
{
  // The entry climbs through frame and vbox, a button through action area and vbox. Another
  // container around either one would make this stop short of the dialog.
  return w->parent->parent->parent;
}

} // namespace

const char *input_dialog_get_input(GtkWidget *button)
{
  GtkWidget *winput = static_cast<GtkWidget *>(
      g_object_get_data(G_OBJECT(input_dialog_of(button)), "iinput"));

  return gtk_entry_get_text(GTK_ENTRY(winput));
}

void input_dialog_destroy(GtkWidget *button)
{
  gtk_widget_destroy(input_dialog_of(button));
}
