/* The find-city dialog: centres the map on a city chosen by name, and puts
 * the view back where it was unless Find is pressed. */
#include "finddlg.h"

#include "city.h"
#include "game.h"
#include "gui_main.h"
#include "mapview_common.h"
#include "options.h"
#include "player.h"

// Lists the cities of all players by name, moves the map to whichever is selected as a preview,
// and decides the final position when the window goes away. The position is saved on opening; Find
// replaces it with the selected city, and the destroy handler then centres on whatever is saved.
// Closing by any route therefore needs no special case. These two pointers are set while the
// dialog is open and also serve as the test for that.
GtkWidget *find_dialog_shell = nullptr;
GtkWidget *find_view = nullptr;

namespace {

// The tile the map is centred on when the dialog closes: first the view from before it opened,
// then the chosen city if Find is pressed.
int pos_x, pos_y;

// Column 0 holds the name that is displayed and sorted; column 1 holds the bare city pointer,
// which the store neither shows nor owns.
void update_find_dialog(GtkListStore *store)
{
  gtk_list_store_clear(store);
  for (int i = 0; i < game.nplayers; i++) {
    city_list_iterate(game.players[i].cities, pcity) {
      GtkTreeIter it;

      gtk_list_store_append(store, &it);
      gtk_list_store_set(store, &it, 0, pcity->name, 1, pcity, -1);
    } city_list_iterate_end;
  }
}

// Returns the city behind the selected row, or NULL when no row is selected.
struct city *find_selected_city(GtkTreeSelection *selection)
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gpointer pcity = nullptr;

  if (!gtk_tree_selection_get_selected(selection, &model, &it)) {
    return nullptr;
  }
  gtk_tree_model_get(model, &it, 1, &pcity, -1);
  return static_cast<struct city *>(pcity);
}

// Only moves the view. The saved position stays untouched, so stepping through the list can still
// be undone by cancelling.
void find_selection_callback(GtkTreeSelection *selection, gpointer)
{
  struct city *pcity = find_selected_city(selection);

  if (pcity) {
    center_tile_mapcanvas(pcity->x, pcity->y);
  }
}

void find_command_callback(GtkWidget *dlg, gint response, gpointer)
{
  if (response == GTK_RESPONSE_ACCEPT) {
    struct city *pcity = find_selected_city(
        gtk_tree_view_get_selection(GTK_TREE_VIEW(find_view)));

    // Find without a selection leaves the saved position alone and so acts like Cancel.
    if (pcity) {
      pos_x = pcity->x;
      pos_y = pcity->y;
    }
  }
  // Destroying comes after the position is updated, because the destroy handler centres the map on
  // it at once.
  gtk_widget_destroy(dlg);
}

void find_destroy_callback(GtkWidget *, gpointer)
{
  center_tile_mapcanvas(pos_x, pos_y);
  // Clearing the pointer lets the next popup_find_dialog build a new window instead of presenting
  // a dead one.
  find_dialog_shell = nullptr;
  find_view = nullptr;
}

} // namespace

void popup_find_dialog(void)
{
  if (find_dialog_shell) {
    gtk_window_present(GTK_WINDOW(find_dialog_shell));
    return;
  }

  // Taken once per opening, before any selection can move the map. The early return above keeps a
  // second call from saving a previewed position instead.
  get_center_tile_mapcanvas(&pos_x, &pos_y);

  find_dialog_shell = gtk_dialog_new_with_buttons(
      "Find City", nullptr, static_cast<GtkDialogFlags>(0), GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, GTK_STOCK_FIND, GTK_RESPONSE_ACCEPT, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(find_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(find_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_dialog_set_default_response(GTK_DIALOG(find_dialog_shell),
                                  GTK_RESPONSE_ACCEPT);
  gtk_window_set_position(GTK_WINDOW(find_dialog_shell), GTK_WIN_POS_MOUSE);
  g_signal_connect(find_dialog_shell, "response",
                   G_CALLBACK(find_command_callback), nullptr);
  g_signal_connect(find_dialog_shell, "destroy",
                   G_CALLBACK(find_destroy_callback), nullptr);

  GtkListStore *store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_POINTER);

  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0,
                                       GTK_SORT_ASCENDING);
  find_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The view now holds the store, so the local pointer remains good for the fill further down.
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(find_view), FALSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(find_view), -1, nullptr, gtk_cell_renderer_text_new(),
      "text", 0, nullptr);

  GtkWidget *label = gtk_label_new_with_mnemonic("Ci_ties:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), find_view);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(find_dialog_shell)->vbox), label,
                     FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_container_add(GTK_CONTAINER(sw), find_view);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(sw, -1, 200);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(find_dialog_shell)->vbox), sw, TRUE,
                     TRUE, 0);

  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(find_view)),
                   "changed", G_CALLBACK(find_selection_callback), nullptr);

  update_find_dialog(store);
  gtk_widget_show_all(GTK_DIALOG(find_dialog_shell)->vbox);
  gtk_widget_show(find_dialog_shell);
}
