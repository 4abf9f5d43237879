/* The Messages window: the server's notifications with buttons to go to
 * their place. */
#include "messagewin.h"

#include "gui_main.h"
#include "gui_stuff.h"
#include "messagewin_common.h"
#include "options.h"

namespace {

// Shows the messages kept by the common code in one reusable window, with one list row per message
// in the same order, so a row number is also a message number. Creating the window fills the list.
// Selecting a row enables the buttons that apply to its message, and a double click or a button
// acts on the message and marks it visited, both in the list and in the message itself. A non-null
// meswin_shell is the sign that the window exists: the store and the selection belong to widgets
// inside it and are meaningful while it is open.
GtkWidget *meswin_shell = nullptr;
GtkListStore *meswin_store = nullptr;
GtkTreeSelection *meswin_selection = nullptr;

// Both ids are above zero, which lets meswin_response tell them from GTK's own responses, which
// are negative.
enum {
  CMD_GOTO = 1,
  CMD_POPCITY
};

const char *titles[] = {"Messages"};
bool titles_done = false;

// Row n and message n change together. A number past the end of the list finds no row, and then
// neither of them changes.
void meswin_visited_item(int n)
{
  GtkTreeIter it;

  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(meswin_store), &it, nullptr,
                                    n)) {
    gtk_list_store_set(meswin_store, &it, 1, TRUE, -1);
    set_message_visited_state(n, true);
  }
}

void meswin_not_visited_item(int n)
{
  GtkTreeIter it;

  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(meswin_store), &it, nullptr,
                                    n)) {
    gtk_list_store_set(meswin_store, &it, 1, FALSE, -1);
    set_message_visited_state(n, false);
  }
}

void meswin_cell_data_func(GtkTreeViewColumn *, GtkCellRenderer *cell,
                           GtkTreeModel *model, GtkTreeIter *it, gpointer)
{
  gboolean visited;

  gtk_tree_model_get(model, it, 1, &visited, -1);
  // One renderer draws all the rows, so both branches set the same three properties. One left out
  // would keep the value from the row drawn before.
  if (visited) {
    g_object_set(G_OBJECT(cell), "style", PANGO_STYLE_ITALIC, "foreground",
                 "blue", "weight", PANGO_WEIGHT_NORMAL, nullptr);
  } else {
    g_object_set(G_OBJECT(cell), "style", PANGO_STYLE_NORMAL, "foreground",
                 "black", "weight", PANGO_WEIGHT_BOLD, nullptr);
  }
}

void set_buttons_for_row(int row)
{
  const struct message *pmsg = get_message(row);

  // Without a message the buttons stay as they were.
  if (!pmsg) {
    return;
  }
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_GOTO,
                                    pmsg->location_ok);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_POPCITY,
                                    pmsg->city_ok);
}

void meswin_selection_callback(GtkTreeSelection *selection, gpointer)
{
  const gint row = gtk_tree_selection_get_row(selection);

  if (row != -1) {
    set_buttons_for_row(row);
  }
}

void meswin_row_activated_callback(GtkTreeView *, GtkTreePath *path,
                                   GtkTreeViewColumn *, gpointer)
{
  // The list is flat, so the path has a single index, the row number.
  const gint row = gtk_tree_path_get_indices(path)[0];

  meswin_double_click(row);
  meswin_visited_item(row);
  set_buttons_for_row(row);
}

void meswin_response(GtkWidget *w, gint response, gpointer)
{
  // Close and the window manager's delete arrive as negative ids (GTK_RESPONSE_CLOSE is -7) and
  // destroy the window. The two commands send 1 and 2, which leave it open; their work is done by
  // the "clicked" handlers.
  if (response <= 0) {
    gtk_widget_destroy(w);
  }
}

void meswin_goto_callback(GtkWidget *, gpointer)
{
  const gint row = gtk_tree_selection_get_row(meswin_selection);

  if (row != -1) {
    meswin_goto(row);
    meswin_visited_item(row);
  }
}

void meswin_popcity_callback(GtkWidget *, gpointer)
{
  const gint row = gtk_tree_selection_get_row(meswin_selection);

  if (row != -1) {
    meswin_popup_city(row);
    meswin_visited_item(row);
  }
}

void meswin_destroy(GtkWidget *, gpointer)
{
  // popup_meswin_dialog builds a new window when it finds null here; otherwise it would present a
  // destroyed widget.
  meswin_shell = nullptr;
}

void create_meswin_dialog(void)
{
  intl_slist(1, titles, &titles_done);

  meswin_shell = gtk_dialog_new_with_buttons(
      "Messages", nullptr, static_cast<GtkDialogFlags>(0), nullptr);
  gtk_window_set_type_hint(GTK_WINDOW(meswin_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(meswin_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(meswin_shell),
                                  GTK_RESPONSE_CLOSE);
  gtk_window_set_default_size(GTK_WINDOW(meswin_shell), 520, 300);

  GtkWidget *cmd = gtk_stockbutton_new(GTK_STOCK_JUMP_TO, "_Goto location");

  // As an action widget the button gets a response id, and gtk_dialog_set_response_sensitive finds
  // it by that id.
  gtk_dialog_add_action_widget(GTK_DIALOG(meswin_shell), cmd, CMD_GOTO);
  g_signal_connect(cmd, "clicked", G_CALLBACK(meswin_goto_callback), nullptr);
  cmd = gtk_stockbutton_new(GTK_STOCK_ZOOM_IN, "_Popup City");
  gtk_dialog_add_action_widget(GTK_DIALOG(meswin_shell), cmd, CMD_POPCITY);
  g_signal_connect(cmd, "clicked", G_CALLBACK(meswin_popcity_callback),
                   nullptr);
  gtk_dialog_add_button(GTK_DIALOG(meswin_shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_GOTO, FALSE);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_POPCITY,
                                    FALSE);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_ALWAYS);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(meswin_shell)->vbox), sw, TRUE, TRUE,
                     0);

  meswin_store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_BOOLEAN);

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(meswin_store));

  // The view holds its own reference, so from here on the store lives as long as the view.
  g_object_unref(meswin_store);
  meswin_selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  gtk_tree_view_columns_autosize(GTK_TREE_VIEW(view));

  GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
  GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
      titles[0], renderer, "text", 0, nullptr);

  gtk_tree_view_column_set_cell_data_func(col, renderer, meswin_cell_data_func,
                                          nullptr, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
  gtk_container_add(GTK_CONTAINER(sw), view);

  g_signal_connect(meswin_selection, "changed",
                   G_CALLBACK(meswin_selection_callback), nullptr);
  g_signal_connect(view, "row_activated",
                   G_CALLBACK(meswin_row_activated_callback), nullptr);
  g_signal_connect(meswin_shell, "response", G_CALLBACK(meswin_response),
                   nullptr);
  g_signal_connect(meswin_shell, "destroy", G_CALLBACK(meswin_destroy),
                   nullptr);

  gtk_widget_show_all(GTK_DIALOG(meswin_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(meswin_shell)->action_area);
  // This comes last because filling needs the store and both buttons in place.
  real_update_meswin_dialog();
}

} // namespace

void popup_meswin_dialog(void)
{
  if (!meswin_shell) {
    create_meswin_dialog();
    gtk_set_relative_position(toplevel, meswin_shell, 25, 25);
    gtk_window_present(GTK_WINDOW(meswin_shell));
  } else {
    // A new window was filled while it was created, so the explicit update is needed just for one
    // that was open already.
    gtk_window_present(GTK_WINDOW(meswin_shell));
    update_meswin_dialog();
  }
}

void popdown_meswin_dialog(void)
{
  if (meswin_shell) {
    gtk_widget_destroy(meswin_shell);
  }
}

bool is_meswin_open(void)
{
  return meswin_shell != nullptr;
}

void real_update_meswin_dialog(void)
{
  const int num = get_num_messages();

  gtk_list_store_clear(meswin_store);
  for (int i = 0; i < num; i++) {
    GtkTreeIter it;
    const struct message *pmsg = get_message(i);

    // The row must exist before the visited flag is set, as the helpers below find it by its
    // number i. They also write the state back to the message, which leaves it as it was.
    gtk_list_store_append(meswin_store, &it);
    gtk_list_store_set(meswin_store, &it, 0, pmsg->descr, -1);
    if (pmsg->visited) {
      meswin_visited_item(i);
    } else {
      meswin_not_visited_item(i);
    }
  }
  // Clearing the list dropped the selection, so there is no message for the buttons to act on
  // until a row is selected again.
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_GOTO, FALSE);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(meswin_shell), CMD_POPCITY,
                                    FALSE);
}

GtkWidget *meswin_window(void)
{
  return meswin_shell;
}

GtkListStore *meswin_list(void)
{
  return meswin_store;
}
