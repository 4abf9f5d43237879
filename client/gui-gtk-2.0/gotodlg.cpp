/* The goto and airlift city dialog: sends the focused unit to a city
 * chosen from a list, centring the map on each city browsed. */
#include "gotodlg.h"

#include "city.h"
#include "control.h"
#include "game.h"
#include "gui_main.h"
#include "improvement.h"
#include "mapview_common.h"
#include "options.h"
#include "player.h"
#include "unit.h"
#include "zyrclient.h"

// Runs a single dialog that picks a city by name and orders the focused unit to fly or walk there.
// Opening it builds the widgets, remembers the map centre, fills the list and then updates the
// Airlift button. Selecting a row moves the map to that city, and an answer sends the order or
// restores the old centre, then destroys the window. The file-level pointers are valid only while
// the window exists, and the destroy handler resets them so that the next popup builds a new
// dialog.
GtkWidget *goto_dialog_shell = nullptr;
GtkWidget *goto_view = nullptr;
GtkWidget *goto_all_toggle = nullptr;

namespace {

GtkListStore *store;
GtkTreeSelection *selection;
// The map centre when the dialog was built, put back when the user leaves without giving an order.
int original_x, original_y;

// Rebuilds the list from scratch. It runs on each toggle of the button and once directly while the
// dialog is being built.
void update_goto_dialog(GtkToggleButton *button)
{
  const bool all = gtk_toggle_button_get_active(button);

  gtk_list_store_clear(store);
  for (int i = 0; i < game.nplayers; i++) {
    // Compares addresses, since the client's own player is an element of game.players. With the
    // button off only that player's cities are listed.
    if (!all && &game.players[i] != game.player_ptr) {
      continue;
    }
    city_list_iterate(game.players[i].cities, pcity) {
      GtkTreeIter it;

      gtk_list_store_append(store, &it);
      // Column 0 is also the key that get_selected_city() looks up; column 1 ticks the box only
      // for an airport in the I_ACTIVE state.
      gtk_list_store_set(store, &it, 0, pcity->name, 1,
                         pcity->improvements[B_AIRPORT] == I_ACTIVE, -1);
    } city_list_iterate_end;
  }
}

// Goes from the selected row back to a city through its name, as the rows hold no city pointer.
// Callers must handle NULL, which is what they get when no row is selected.
struct city *get_selected_city()
{
  GtkTreeModel *model;
  GtkTreeIter it;

  if (!gtk_tree_selection_get_selected(selection, &model, &it)) {
    return nullptr;
  }

  gchar *name = nullptr;

  gtk_tree_model_get(model, &it, 0, &name, -1);

  struct city *pcity = name ? game_find_city_by_name(name) : nullptr;

  // gtk_tree_model_get() hands out a copy of the string, so it is freed here, after the lookup has
  // used it.
  g_free(name);
  return pcity;
}

void goto_selection_callback(GtkTreeSelection *, gpointer)
{
  struct city *pcity = get_selected_city();
  bool can_airlift = false;

  if (pcity) {
    struct unit *punit = get_unit_in_focus();

    center_tile_mapcanvas(pcity->x, pcity->y);
    // Airlift needs both a focused unit and a permitted destination; without a selected city the
    // button is greyed out as well.
    can_airlift = punit && unit_can_airlift_to(punit, pcity);
  }
  gtk_dialog_set_response_sensitive(GTK_DIALOG(goto_dialog_shell), CMD_AIRLIFT,
                                    can_airlift);
}

void goto_cmd_callback(GtkWidget *dlg, gint response, gpointer)
{
  // City and unit are read again at answer time, because the focus may have changed since the
  // dialog opened. This must come before the destroy below, which resets the selection.
  struct city *pcity = get_selected_city();
  struct unit *punit = get_unit_in_focus();

  switch (response) {
  case CMD_AIRLIFT:
    if (pcity && punit) {
      request_unit_airlift(punit, pcity);
    }
    break;
  case CMD_GOTO:
    if (pcity && punit) {
      send_goto_unit(punit, pcity->x, pcity->y);
    }
    break;
  // Cancel and closing the window both end up here.
  default:
    center_tile_mapcanvas(original_x, original_y);
    break;
  }
  gtk_widget_destroy(dlg);
}

void goto_destroy_callback(GtkWidget *, gpointer)
{
  goto_dialog_shell = nullptr;
  goto_view = nullptr;
  goto_all_toggle = nullptr;
  store = nullptr;
  selection = nullptr;
}

void create_goto_dialog()
{
  goto_dialog_shell = gtk_dialog_new_with_buttons(
      "Goto/Airlift Unit", nullptr, static_cast<GtkDialogFlags>(0),
      GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "Air_lift", CMD_AIRLIFT, "_Goto",
      CMD_GOTO, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(goto_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_position(GTK_WINDOW(goto_dialog_shell), GTK_WIN_POS_MOUSE);
  gtk_dialog_set_default_response(GTK_DIALOG(goto_dialog_shell), CMD_GOTO);
  g_signal_connect(goto_dialog_shell, "response",
                   G_CALLBACK(goto_cmd_callback), nullptr);
  g_signal_connect(goto_dialog_shell, "destroy",
                   G_CALLBACK(goto_destroy_callback), nullptr);

  GtkWidget *frame = gtk_frame_new("Select destination");

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(goto_dialog_shell)->vbox), frame, TRUE,
                     TRUE, 0);

  GtkWidget *vbox = gtk_vbox_new(FALSE, 6);

  gtk_container_add(GTK_CONTAINER(frame), vbox);

  store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_BOOLEAN);
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0,
                                       GTK_SORT_ASCENDING);
  goto_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The view holds its own reference, so store is a borrowed pointer that lives as long as the
  // view.
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(goto_view), FALSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(goto_view), -1, nullptr, gtk_cell_renderer_text_new(),
      "text", 0, nullptr);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(goto_view), -1, nullptr, gtk_cell_renderer_toggle_new(),
      "active", 1, nullptr);
  selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(goto_view));

  GtkWidget *label = gtk_label_new_with_mnemonic("Ci_ties:");

  gtk_label_set_mnemonic_widget(GTK_LABEL(label), goto_view);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_container_add(GTK_CONTAINER(sw), goto_view);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_ALWAYS);
  gtk_widget_set_size_request(sw, -1, 200);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  goto_all_toggle = gtk_check_button_new_with_mnemonic("Show _All Cities");
  gtk_box_pack_start(GTK_BOX(vbox), goto_all_toggle, FALSE, FALSE, 0);
  g_signal_connect(goto_all_toggle, "toggled", G_CALLBACK(update_goto_dialog),
                   nullptr);
  g_signal_connect(selection, "changed", G_CALLBACK(goto_selection_callback),
                   nullptr);

  gtk_widget_show_all(GTK_DIALOG(goto_dialog_shell)->vbox);

  // Must be saved before goto_selection_callback() runs, as that can move the map.
  get_center_tile_mapcanvas(&original_x, &original_y);
  update_goto_dialog(GTK_TOGGLE_BUTTON(goto_all_toggle));
  goto_selection_callback(selection, nullptr);
  gtk_widget_grab_focus(goto_view);
}

} // namespace

void popup_goto_dialog(void)
{
  if (!can_client_issue_orders() || !get_unit_in_focus()) {
    return;
  }
  if (!goto_dialog_shell) {
    create_goto_dialog();
  }
  gtk_window_present(GTK_WINDOW(goto_dialog_shell));
}
