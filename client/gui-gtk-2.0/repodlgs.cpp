/* The reports of the local player's nation: science (research and goal),
 * economy (upkeep, selling buildings, disbanding units), units (counts,
 * upkeep, finding and upgrading) and the end-of-game score table. */
#include "repodlgs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "city.h"
#include "citydlg_common.h"
#include "cityrep_g.h"
#include "control.h"
#include "game.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "helpdlg.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapview_common.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "repodlgs_common.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* ---- common ------------------------------------------------------------- */

/* A report window with the close response as default; modal ones are
 * always transient. */
GtkWidget *create_report_shell(const char *title, bool make_modal)
{
  // The shell is returned bare and not yet shown. Each caller adds the buttons, sets the default
  // response and connects the "destroy" handler that clears its global pointer.
  GtkWidget *shell = gtk_dialog_new();

  gtk_window_set_title(GTK_WINDOW(shell), title);
  if (dialogs_on_top || make_modal) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
  if (make_modal) {
    gtk_window_set_modal(GTK_WINDOW(shell), TRUE);
  }
  gtk_window_set_type_hint(GTK_WINDOW(shell), GDK_WINDOW_TYPE_HINT_NORMAL);
  return shell;
}

// The data is the address of the global that holds the window. The popup, popdown and update
// functions take null there to mean closed, so each report window must connect this to "destroy".
void clear_pointer_on_destroy(GtkWidget *, gpointer data)
{
  *static_cast<GtkWidget **>(data) = nullptr;
}

// For windows with no command but closing: the response id does not matter.
void destroy_on_response(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

/* The advances sorted by name. */
void sort_by_name(std::vector<int> &techs)
{
  // Sorts the ids in place by the names they stand for. strcmp compares bytes, so capitals come
  // before small letters.
  std::sort(techs.begin(), techs.end(), [](int a, int b) {
    return strcmp(advances[a].name, advances[b].name) < 0;
  });
}

/* A scrolled list in the report's main box. */
GtkWidget *add_report_list(GtkWidget *shell, GtkListStore *store)
{
  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  // Takes over the caller's reference: the view holds its own, so the store now lives as long as
  // the view and the caller must not unref it again.
  g_object_unref(store);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(shell)->vbox), sw, TRUE, TRUE, 0);
  return view;
}

// Builds a column that prints store column number column as text. With right set, both the cells
// and the header are aligned right, as the reports do for numbers. The column is returned so that
// a caller can attach a cell function to it.
GtkTreeViewColumn *add_text_column(GtkWidget *view, const char *title,
                                   int column, bool right)
{
  GtkCellRenderer *r = gtk_cell_renderer_text_new();
  GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
      title, r, "text", column, nullptr);

  if (right) {
    g_object_set(r, "xalign", 1.0, nullptr);
    gtk_tree_view_column_set_alignment(col, 1.0);
  }
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
  return col;
}

/* ---- science ------------------------------------------------------------ */

GtkWidget *science_dialog_shell;
// These widgets are children of the science window, and their pointers are not cleared when it
// closes. Code outside the window's own callbacks therefore checks science_dialog_shell first.
GtkWidget *science_label;
GtkWidget *science_change_menu_button, *science_goal_menu_button;
// Both menus are replaced by new ones in each science_dialog_update, so a pointer to one should
// not be kept across an update.
GtkWidget *popupmenu, *goalmenu;
GtkWidget *science_current_label, *science_goal_label;
GtkWidget *science_help_toggle;
GtkListStore *science_model[4];
GtkWidget *science_list[4];
bool science_dialog_shell_is_modal;

// With the Help box ticked, choosing an advance in a menu opens its help text and gives no order.
// The option menu already displays the chosen entry by then, so the update is called to put the
// real research and goal back. A true result tells the caller to stop.
bool science_help_wanted(int tech)
{
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(science_help_toggle))) {
    return false;
  }
  popup_help_dialog_typed(advances[tech].name, HELP_TECH);
  science_dialog_update();
  return true;
}

// Prints the bulbs as "done/required" and fills the bar in proportion. It reads the local player
// without a check, so callers must have one.
void science_update_progress(void)
{
  const struct player *me = game.player_ptr;
  const int done = me->research.bulbs_researched;
  const int required = total_bulbs_required(me);
  char text[64];

  my_snprintf(text, sizeof(text), "%d/%d", done, required);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(science_current_label), text);
  // The cast keeps the division from being cut to a whole number: 30 of 120 gives 0.25. The clamp
  // holds the bar within 0 to 1, so 150 of 120 fills it while the text still reads "150/120". A
  // requirement of 0 would divide by zero and gives an empty bar.
  gtk_progress_bar_set_fraction(
      GTK_PROGRESS_BAR(science_current_label),
      required > 0 ? std::clamp(static_cast<double>(done) / required, 0.0, 1.0)
                   : 0.0);
}

void science_set_steps(int tech)
{
  const int steps = num_unknown_techs_for_goal(game.player_ptr, tech);
  char text[64];

  // The singular is used for exactly 1; a goal with nothing left to learn reads "(0 steps)".
  my_snprintf(text, sizeof(text), steps == 1 ? "(%d step)" : "(%d steps)",
              steps);
  gtk_label_set_text(GTK_LABEL(science_goal_label), text);
}

void science_change_callback(GtkWidget *, gpointer data)
{
  // The advance's id travels in the signal's data pointer, put there by append_menu_item.
  const int tech = GPOINTER_TO_INT(data);

  if (science_help_wanted(tech)) {
    return;
  }
  gtk_widget_set_sensitive(science_change_menu_button,
                           can_client_issue_orders());
  science_update_progress();

  struct packet_player_request packet = {};

  // This just asks the server. The local research is not changed here, so the menu shows the
  // choice and the next update shows what the player's data says.
  packet.tech = tech;
  send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_RESEARCH);
}

void science_goal_callback(GtkWidget *, gpointer data)
{
  const int tech = GPOINTER_TO_INT(data);

  if (science_help_wanted(tech)) {
    return;
  }
  // The step count follows the chosen goal at once, without waiting for an answer from the server.
  science_set_steps(tech);

  struct packet_player_request packet = {};

  packet.tech = tech;
  send_packet_player_request(&aconnection, &packet, PACKET_PLAYER_TECH_GOAL);
}

GtkWidget *append_menu_item(GtkWidget *menu, const char *label,
                            GCallback callback, int tech)
{
  GtkWidget *item = gtk_menu_item_new_with_label(label);

  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  // Without a callback the entry can be displayed but does nothing when chosen, as for future
  // technology and for the missing goal.
  if (callback) {
    g_signal_connect(item, "activate", callback, GINT_TO_POINTER(tech));
  }
  return item;
}

// Makes the lists of known advances work like buttons: a click opens help when the Help box is
// ticked, and the selection is removed in either case so that the same name can be clicked again.
void science_list_callback(GtkTreeSelection *selection, gpointer)
{
  GtkTreeModel *model;
  GtkTreeIter it;
  gchar *name = nullptr;

  // Removing the selection below emits "changed" again; that second call finds nothing selected
  // and ends here.
  if (!gtk_tree_selection_get_selected(selection, &model, &it)) {
    return;
  }
  // The name is a copy made by the model, so it stays valid after the selection is gone and has to
  // be freed at the end.
  gtk_tree_model_get(model, &it, 0, &name, -1);
  gtk_tree_selection_unselect_all(selection);
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(science_help_toggle))) {
    if (name && name[0] != '\0') {
      popup_help_dialog_typed(name, HELP_TECH);
    } else {
      popup_help_dialog_string("Technology");
    }
  }
  g_free(name);
}

GtkWidget *science_frame_row(const char *title)
{
  GtkWidget *frame = gtk_frame_new(title);
  // The cells are of equal width, so the rows made by this function line up when they hold the
  // same number of widgets.
  GtkWidget *hbox = gtk_hbox_new(TRUE, 5);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(science_dialog_shell)->vbox), frame,
                     FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), hbox);
  return hbox;
}

void create_science_dialog(bool make_modal)
{
  science_dialog_shell = create_report_shell("Science", make_modal);
  gtk_dialog_add_button(GTK_DIALOG(science_dialog_shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(science_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  g_signal_connect(science_dialog_shell, "response",
                   G_CALLBACK(destroy_on_response), nullptr);
  g_signal_connect(science_dialog_shell, "destroy",
                   G_CALLBACK(clear_pointer_on_destroy),
                   &science_dialog_shell);

  GtkWidget *vbox = GTK_DIALOG(science_dialog_shell)->vbox;

  // The text is a placeholder that science_dialog_update replaces with the research speed.
  science_label = gtk_label_new("no text set yet");
  gtk_box_pack_start(GTK_BOX(vbox), science_label, FALSE, FALSE, 0);

  GtkWidget *hbox = science_frame_row("Researching");

  science_change_menu_button = gtk_option_menu_new();
  gtk_box_pack_start(GTK_BOX(hbox), science_change_menu_button, TRUE, TRUE, 0);
  // An empty menu to start with; science_dialog_update puts a filled one in its place.
  popupmenu = gtk_menu_new();
  gtk_option_menu_set_menu(GTK_OPTION_MENU(science_change_menu_button),
                           popupmenu);
  science_current_label = gtk_progress_bar_new();
  gtk_widget_set_size_request(science_current_label, -1, 25);
  gtk_box_pack_start(GTK_BOX(hbox), science_current_label, TRUE, FALSE, 0);
  science_help_toggle = gtk_check_button_new_with_label("Help");
  gtk_box_pack_start(GTK_BOX(hbox), science_help_toggle, TRUE, FALSE, 0);

  hbox = science_frame_row("Goal");
  science_goal_menu_button = gtk_option_menu_new();
  gtk_box_pack_start(GTK_BOX(hbox), science_goal_menu_button, TRUE, TRUE, 0);
  goalmenu = gtk_menu_new();
  gtk_option_menu_set_menu(GTK_OPTION_MENU(science_goal_menu_button),
                           goalmenu);
  science_goal_label = gtk_label_new("");
  gtk_widget_set_size_request(science_goal_label, -1, 25);
  gtk_box_pack_start(GTK_BOX(hbox), science_goal_label, TRUE, FALSE, 0);
  // An empty third cell, matching the Help box in the row above, so that the menus and the middle
  // widgets of both rows line up.
  gtk_box_pack_start(GTK_BOX(hbox), gtk_label_new(""), TRUE, FALSE, 0);

  hbox = gtk_hbox_new(TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), hbox, TRUE, TRUE, 5);
  for (int i = 0; i < 4; i++) {
    science_model[i] = gtk_list_store_new(1, G_TYPE_STRING);
    science_list[i] =
        gtk_tree_view_new_with_model(GTK_TREE_MODEL(science_model[i]));
    // The view keeps the store alive, so science_model[i] can be used as long as the window
    // exists.
    g_object_unref(science_model[i]);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(science_list[i]), FALSE);
    gtk_tree_view_insert_column_with_attributes(
        GTK_TREE_VIEW(science_list[i]), -1, nullptr,
        gtk_cell_renderer_text_new(), "text", 0, nullptr);
    g_signal_connect(
        gtk_tree_view_get_selection(GTK_TREE_VIEW(science_list[i])), "changed",
        G_CALLBACK(science_list_callback), nullptr);
    gtk_box_pack_start(GTK_BOX(hbox), science_list[i], TRUE, TRUE, 0);
  }

  gtk_widget_show_all(vbox);
  // Fills the labels, menus and lists, and so must come after all of them have been created.
  science_dialog_update();
  gtk_widget_grab_focus(science_change_menu_button);
}

/* ---- economy ------------------------------------------------------------ */

constexpr int RESPONSE_SELL_OBSOLETE = 1;
// Positive, as is the id above, so neither can be mistaken for GTK's negative responses such as
// Close.
constexpr int RESPONSE_SELL_ALL = 2;

// What a row of the economy list stands for. With is_impr set, type is an improvement id,
// otherwise a unit type id; the two ranges overlap, so type alone says nothing.
struct economy_row {
  int is_impr;
  int type;
};

GtkWidget *economy_dialog_shell;
GtkListStore *economy_store;
GtkTreeSelection *economy_selection;
GtkWidget *economy_label2;
GtkWidget *sellobsolete_command, *sellall_command;
// Entry n describes row n of the list. Improvements come first, at most B_LAST of them, then
// units, at most U_LAST, so the sum of both is room enough. The list has no sortable columns,
// which keeps row numbers and entries in step.
std::array<economy_row, B_LAST + U_LAST> economy_row_type;
// The number of entries in use; those beyond it may be left from an earlier, longer list.
int economy_rows;
bool economy_dialog_shell_is_modal;

/* The selected row, NULL without one. */
const economy_row *economy_selected(void)
{
  const int row = gtk_tree_selection_get_row(economy_selection);

  // No selection gives a negative row and so null. The result points into the table, which the
  // next update of the report overwrites, so it should not be kept.
  return row >= 0 && row < economy_rows ? &economy_row_type[row] : nullptr;
}

// Enables the two selling buttons for the selected row. A building needs to exist in the rules and
// not be a wonder, and it must be obsolete for "Sell Obsolete". For units just "Sell All" applies,
// which disbands them. With no selection both are off.
void economy_selection_callback(GtkTreeSelection *, gpointer)
{
  const economy_row *sel = economy_selected();
  bool obsolete = false, all = false;

  if (sel && sel->is_impr) {
    const bool counts = improvement_exists(sel->type) && !is_wonder(sel->type);

    all = counts && can_client_issue_orders();
    obsolete = all && improvement_obsolete(game.player_ptr, sel->type);
  } else if (sel) {
    all = can_client_issue_orders();
  }
  gtk_widget_set_sensitive(sellobsolete_command, obsolete);
  gtk_widget_set_sensitive(sellall_command, all);
}

// Carries out a selling command for one row and writes the result as a sentence into buf. For
// units the flag all has no effect, as the caller lets unit rows through with "Sell All" alone.
void economy_sell(const economy_row &row, bool all, char *buf, size_t bufsz)
{
  struct player *me = game.player_ptr;
  int count = 0, gold = 0;

  if (row.is_impr) {
    city_list_iterate(me->cities, pcity) {
      // A city that has already sold something is passed over. Without all, the building must be
      // obsolete for the player or replaced by a wonder as seen from this city, so the answer can
      // differ from city to city.
      if (!pcity->did_sell && city_got_building(pcity, row.type)
          && (all || improvement_obsolete(me, row.type)
              || wonder_replacement(pcity, row.type))) {
        city_sell_improvement(pcity, row.type);
        count++;
        // Adds up the value of each building sold: three cities with a building worth 60 give
        // "Sold 3 ... for 180 gold".
        gold += improvement_value(row.type);
      }
    } city_list_iterate_end;
    if (count > 0) {
      my_snprintf(buf, bufsz, "Sold %d %s for %d gold", count,
                  get_improvement_name(row.type), gold);
    } else {
      my_snprintf(buf, bufsz, "No %s could be sold",
                  get_improvement_name(row.type));
    }
    return;
  }

  /* Ids first: the requests go out while we walk the lists. */
  std::vector<int> ids;

  city_list_iterate(me->cities, pcity) {
    unit_list_iterate(pcity->units_supported, punit) {
      if (punit->type == row.type) {
        ids.push_back(punit->id);
      }
    } unit_list_iterate_end;
  } city_list_iterate_end;
  for (int id : ids) {
    // Each unit is looked up again by its id, so one that has gone since the ids were collected is
    // neither asked for nor counted.
    if (struct unit *punit = player_find_unit_by_id(me, id)) {
      request_unit_disband(punit);
      count++;
    }
  }
  if (count > 0) {
    my_snprintf(buf, bufsz, "Disbanded %d %s.", count,
                get_unit_type(row.type)->name);
  } else {
    my_snprintf(buf, bufsz, "No %s could be disbanded",
                get_unit_type(row.type)->name);
  }
}

void economy_command_callback(GtkWidget *w, gint response, gpointer)
{
  // Responses other than the two commands, such as Close or the window manager's delete, end the
  // report.
  if (response != RESPONSE_SELL_OBSOLETE && response != RESPONSE_SELL_ALL) {
    gtk_widget_destroy(w);
    return;
  }

  const economy_row *sel = economy_selected();
  char buf[1024];

  // "Sell Obsolete" has no meaning for a unit row and is ignored, as is a command without a
  // selection or a local player.
  if (!sel || !game.player_ptr
      || (!sel->is_impr && response != RESPONSE_SELL_ALL)) {
    return;
  }
  economy_sell(*sel, response == RESPONSE_SELL_ALL, buf, sizeof(buf));

  // The text goes through "%s" so that a percent sign in a name is printed as it is. The box is
  // not modal and goes away together with the report.
  GtkWidget *shell = gtk_message_dialog_new(
      GTK_WINDOW(economy_dialog_shell), GTK_DIALOG_DESTROY_WITH_PARENT,
      GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE, "%s", buf);

  gtk_window_set_title(GTK_WINDOW(shell), "Sell-Off: Results");
  g_signal_connect(shell, "response", G_CALLBACK(destroy_on_response),
                   nullptr);
  gtk_window_present(GTK_WINDOW(shell));
}

void create_economy_report_dialog(bool make_modal)
{
  economy_dialog_shell = create_report_shell("Economy", make_modal);
  g_signal_connect(economy_dialog_shell, "destroy",
                   G_CALLBACK(clear_pointer_on_destroy),
                   &economy_dialog_shell);

  economy_store =
      gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT);

  GtkWidget *view = add_report_list(economy_dialog_shell, economy_store);
  const char *titles[] = {"Building Name", "Count", "Cost", "U Total"};

  for (int i = 0; i < 4; i++) {
    // The first column is the name; the other three are numbers and are aligned right.
    add_text_column(view, titles[i], i, i > 0);
  }
  economy_selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  g_signal_connect(economy_selection, "changed",
                   G_CALLBACK(economy_selection_callback), nullptr);

  economy_label2 = gtk_label_new("Total Cost:");
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(economy_dialog_shell)->vbox),
                     economy_label2, FALSE, FALSE, 0);
  gtk_misc_set_padding(GTK_MISC(economy_label2), 5, 5);

  // The buttons are kept so that economy_selection_callback can switch them. They start disabled
  // because nothing is selected yet.
  sellobsolete_command =
      gtk_dialog_add_button(GTK_DIALOG(economy_dialog_shell), "Sell Obsolete",
                            RESPONSE_SELL_OBSOLETE);
  gtk_widget_set_sensitive(sellobsolete_command, FALSE);
  sellall_command = gtk_dialog_add_button(GTK_DIALOG(economy_dialog_shell),
                                          "Sell All", RESPONSE_SELL_ALL);
  gtk_widget_set_sensitive(sellall_command, FALSE);
  gtk_dialog_add_button(GTK_DIALOG(economy_dialog_shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(economy_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  g_signal_connect(economy_dialog_shell, "response",
                   G_CALLBACK(economy_command_callback), nullptr);

  gtk_window_set_default_size(GTK_WINDOW(economy_dialog_shell), -1, 350);
  gtk_widget_show_all(GTK_DIALOG(economy_dialog_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(economy_dialog_shell)->action_area);
  // The update writes to the store and to the totals label, so both must exist by now.
  economy_report_dialog_update();
  gtk_tree_view_focus(GTK_TREE_VIEW(view));
}

/* ---- units -------------------------------------------------------------- */

constexpr int RESPONSE_FIND_NEAREST = 1;
constexpr int RESPONSE_UPGRADE = 2;
constexpr int RESPONSE_REFRESH = 3;

// The store's columns. The first seven are displayed under the titles in the same order;
// AU_VISIBLE is hidden and tells whether the upgrade mark is drawn, which keeps it out of the gap
// and totals rows.
enum activeunits_column {
  AU_NAME = 0,
  AU_UPGRADABLE = 1,
  AU_BUILDING = 2,
  AU_ACTIVE = 3,
  AU_SHIELD = 4,
  AU_FOOD = 5,
  AU_GOLD = 6,
  AU_VISIBLE = 7
};

// Tallies for one unit type; the update uses the same struct for the sum over all types. The
// counts cover existing units and units in production, the upkeep just existing ones.
struct repoinfo {
  int active_count;
  int upkeep_shield;
  int upkeep_food;
  int upkeep_gold;
  int building_count;
};

GtkWidget *activeunits_dialog_shell;
GtkListStore *activeunits_store;
GtkTreeSelection *activeunits_selection;
GtkWidget *activeunits_view;
/* The unit type of each row, U_LAST for a row that names none; the last
 * two rows (the empty row and the totals) are not listed. */
std::vector<int> activeunits_type;
bool activeunits_dialog_shell_is_modal;

/* The unit type of the selected row when the commands apply to it, else
 * U_LAST. */
int activeunits_selected(void)
{
  const int row = gtk_tree_selection_get_row(activeunits_selection);

  // The gap and totals rows lie past the end of activeunits_type: with 5 types listed, rows 5 and
  // 6 fail the size test. A row for a type that is merely in production holds U_LAST, and so
  // yields U_LAST as well.
  if (row < 0 || row >= static_cast<int>(activeunits_type.size())
      || !unit_type_exists(activeunits_type[row])) {
    return U_LAST;
  }
  return activeunits_type[row];
}

/* A number cell: blank in the nameless gap row before the totals. */
void activeunits_number_cell(GtkTreeViewColumn *, GtkCellRenderer *cell,
                             GtkTreeModel *model, GtkTreeIter *it,
                             gpointer data)
{
  gchar *name = nullptr;
  gint value = 0;

  // The store column to print comes in through data, so one function serves all the number
  // columns. The name is a copy and is freed below.
  gtk_tree_model_get(model, it, AU_NAME, &name, GPOINTER_TO_INT(data), &value,
                     -1);

  // The gap row stores zeros, which would print as "0". The totals row has the name "Totals:" and
  // so prints its numbers.
  const bool gap = !name || name[0] == '\0';
  char text[32];

  my_snprintf(text, sizeof(text), "%d", value);
  g_object_set(cell, "text", gap ? "" : text, nullptr);
  g_free(name);
}

// Finding needs a usable row and the right to give orders; upgrading also needs a type to upgrade
// to, where -1 means none. activeunits_report_dialog_update calls this directly as well.
void activeunits_selection_callback(GtkTreeSelection *, gpointer)
{
  const int type = activeunits_selected();
  const bool orders = type != U_LAST && can_client_issue_orders();

  gtk_dialog_set_response_sensitive(GTK_DIALOG(activeunits_dialog_shell),
                                    RESPONSE_FIND_NEAREST, orders);
  gtk_dialog_set_response_sensitive(
      GTK_DIALOG(activeunits_dialog_shell), RESPONSE_UPGRADE,
      orders && can_upgrade_unittype(game.player_ptr, type) != -1);
}

// Moves the focus to the unit of the given type that is nearest to the centre of the map view. If
// no unit qualifies, nothing changes.
void find_nearest_unit(int type)
{
  int cx, cy;
  int best_dist = 99999;
  struct unit *best = nullptr;

  get_center_tile_mapcanvas(&cx, &cy);
  unit_list_iterate(game.player_ptr->units, punit) {
    // Candidates must be available for focus, idle or on sentry, able to move and not under
    // automatic control, so a busy unit is not picked even if it is nearer.
    if (punit->type == type && punit->focus_status == FOCUS_AVAIL
        && (punit->activity == ACTIVITY_IDLE
            || punit->activity == ACTIVITY_SENTRY)
        && punit->moves_left > 0 && !punit->ai.control) {
      const int d = sq_map_distance(punit->x, punit->y, cx, cy);

      // The comparison is strict, so of two units equally far away the first in the player's list
      // is taken. A distance of 99999 or more would not be picked.
      if (d < best_dist) {
        best_dist = d;
        best = punit;
      }
    }
  } unit_list_iterate_end;
  if (best && can_unit_do_activity(best, ACTIVITY_IDLE)) {
    set_unit_focus_and_select(best);
    /* Found means shown: the map looks at the unit even when some corner
     * of it was on screen already (a person asked where it is). */
    center_tile_mapcanvas(best->x, best->y);
  }
}

void upgrade_callback(GtkWidget *w, gint response, gpointer data)
{
  if (response == GTK_RESPONSE_YES) {
    // The data is the type being upgraded from, fixed when the question was asked.
    send_packet_unittype_info(&aconnection, GPOINTER_TO_INT(data),
                              PACKET_UNITTYPE_UPGRADE);
  }
  gtk_widget_destroy(w);
}

void ask_upgrade(int type)
{
  const struct player *me = game.player_ptr;
  const int to = can_upgrade_unittype(me, type);

  // No upgrade is possible, so no question is asked.
  if (to == -1) {
    return;
  }

  GtkWidget *shell = gtk_message_dialog_new(
      GTK_WINDOW(activeunits_dialog_shell),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL
                                  | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
      "Upgrade as many %s to %s as possible for %d gold each?\n"
      "Treasury contains %d gold.",
      get_unit_type(type)->name, get_unit_type(to)->name,
      unit_upgrade_price(me, type, to), me->economic.gold);

  gtk_window_set_title(GTK_WINDOW(shell), "Upgrade Obsolete Units");
  g_signal_connect(shell, "response", G_CALLBACK(upgrade_callback),
                   GINT_TO_POINTER(type));
  // The order itself is sent by upgrade_callback once the answer is yes; until then nothing has
  // been requested.
  gtk_window_present(GTK_WINDOW(shell));
}

// Finding, upgrading and refreshing leave the report open; other responses, Close among them,
// destroy it. A find or upgrade without a usable row is ignored.
void activeunits_command_callback(GtkWidget *w, gint response, gpointer)
{
  switch (response) {
  case RESPONSE_FIND_NEAREST:
  case RESPONSE_UPGRADE: {
    const int type = activeunits_selected();

    if (type == U_LAST || !game.player_ptr) {
      return;
    }
    if (response == RESPONSE_FIND_NEAREST) {
      find_nearest_unit(type);
    } else {
      ask_upgrade(type);
    }
    return;
  }
  case RESPONSE_REFRESH:
    activeunits_report_dialog_update();
    return;
  default:
    gtk_widget_destroy(w);
    return;
  }
}

void create_activeunits_report_dialog(bool make_modal)
{
  activeunits_dialog_shell = create_report_shell("Units", make_modal);
  g_signal_connect(activeunits_dialog_shell, "destroy",
                   G_CALLBACK(clear_pointer_on_destroy),
                   &activeunits_dialog_shell);

  // The eight types follow enum activeunits_column: the name, the upgrade mark, five numbers and
  // the hidden visibility flag.
  activeunits_store = gtk_list_store_new(
      8, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT,
      G_TYPE_INT, G_TYPE_INT, G_TYPE_BOOLEAN);
  activeunits_view =
      add_report_list(activeunits_dialog_shell, activeunits_store);

  const char *titles[] = {"Unit Type", "U",    "In-Prog", "Active",
                          "Shield",    "Food", "Gold"};

  for (int i = 0; i < 7; i++) {
    if (i == AU_UPGRADABLE) {
      GtkCellRenderer *r = gtk_cell_renderer_toggle_new();
      // The mark's "visible" property is tied to AU_VISIBLE, so rows that are not unit types have
      // no check box.
      GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
          titles[i], r, "active", AU_UPGRADABLE, "visible", AU_VISIBLE,
          nullptr);

      g_object_set(r, "xalign", 1.0, nullptr);
      gtk_tree_view_column_set_alignment(col, 1.0);
      gtk_tree_view_append_column(GTK_TREE_VIEW(activeunits_view), col);
    } else {
      GtkTreeViewColumn *col =
          add_text_column(activeunits_view, titles[i], i, i > 0);

      if (i > 0) {
        // add_text_column returns the column, not its renderer, so the renderer is fetched from
        // the column's cell list. The list is ours to free, but the renderer belongs to the
        // column.
        GList *cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(col));

        // The cell function runs after the "text" attribute has been applied, so the text it sets
        // is what gets drawn.
        gtk_tree_view_column_set_cell_data_func(
            col, static_cast<GtkCellRenderer *>(cells->data),
            activeunits_number_cell, GINT_TO_POINTER(i), nullptr);
        g_list_free(cells);
      }
    }
  }
  activeunits_selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(activeunits_view));
  g_signal_connect(activeunits_selection, "changed",
                   G_CALLBACK(activeunits_selection_callback), nullptr);

  GtkWidget *find = gtk_stockbutton_new(GTK_STOCK_FIND, "Find _Nearest");

  gtk_dialog_add_action_widget(GTK_DIALOG(activeunits_dialog_shell), find,
                               RESPONSE_FIND_NEAREST);
  gtk_dialog_add_button(GTK_DIALOG(activeunits_dialog_shell), "_Upgrade",
                        RESPONSE_UPGRADE);
  // Nothing is selected yet, so both commands start disabled until activeunits_selection_callback
  // finds a usable row.
  gtk_dialog_set_response_sensitive(GTK_DIALOG(activeunits_dialog_shell),
                                    RESPONSE_FIND_NEAREST, FALSE);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(activeunits_dialog_shell),
                                    RESPONSE_UPGRADE, FALSE);
  gtk_dialog_add_button(GTK_DIALOG(activeunits_dialog_shell),
                        GTK_STOCK_REFRESH, RESPONSE_REFRESH);
  gtk_dialog_add_button(GTK_DIALOG(activeunits_dialog_shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(activeunits_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  g_signal_connect(activeunits_dialog_shell, "response",
                   G_CALLBACK(activeunits_command_callback), nullptr);

  gtk_window_set_default_size(GTK_WINDOW(activeunits_dialog_shell), -1, 350);
  gtk_widget_show_all(GTK_DIALOG(activeunits_dialog_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(activeunits_dialog_shell)->action_area);
  // Fills the list and then sets the command buttons through the selection callback, so the store,
  // the selection and the buttons must be there first.
  activeunits_report_dialog_update();
  gtk_tree_view_focus(GTK_TREE_VIEW(activeunits_view));
}

/* ---- end of game -------------------------------------------------------- */

constexpr int ENDGAME_COLUMNS = 14;

GtkWidget *endgame_report_shell;
GtkListStore *scores_store;
GtkWidget *scores_list;
GtkWidget *sw;

void create_endgame_report(const struct packet_endgame_report *packet)
{
  // Titles without a second line end in a line break, so that all the headers are two lines high
  // and their text starts at the same level.
  static const char *const titles[ENDGAME_COLUMNS] = {
      "Player\n",
      "Score\n",
      "Population\n",
      "Trade\n(M goods)",
      "Production\n(M tons)",
      "Cities\n",
      "Technologies\n",
      "Military Service\n(months)",
      "Wonders\n",
      "Research Speed\n(%)",
      "Land Area\n(sq. mi.)",
      "Settled Area\n(sq. mi.)",
      "Literacy\n(%)",
      "Spaceship\n"};
  GType types[ENDGAME_COLUMNS];

  endgame_report_shell = gtk_dialog_new_with_buttons(
      "The Greatest Civilizations in the world.", nullptr,
      static_cast<GtkDialogFlags>(0), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE,
      nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(endgame_report_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(endgame_report_shell),
                                  GTK_RESPONSE_CLOSE);
  gtk_window_set_default_size(GTK_WINDOW(endgame_report_shell), 700, 420);
  g_signal_connect(endgame_report_shell, "response",
                   G_CALLBACK(destroy_on_response), nullptr);
  g_signal_connect(endgame_report_shell, "destroy",
                   G_CALLBACK(clear_pointer_on_destroy),
                   &endgame_report_shell);

  types[0] = G_TYPE_STRING;
  // Column 0 is the player's name; the 13 after it are integers, which makes them sort by value
  // and not as text.
  std::fill(types + 1, types + ENDGAME_COLUMNS, G_TYPE_INT);
  scores_store = gtk_list_store_newv(ENDGAME_COLUMNS, types);
  scores_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(scores_store));
  g_object_unref(scores_store);
  for (int i = 0; i < ENDGAME_COLUMNS; i++) {
    GtkCellRenderer *r = gtk_cell_renderer_text_new();
    GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
        titles[i], r, "text", i, nullptr);

    g_object_set(r, "weight", PANGO_WEIGHT_BOLD, nullptr);
    // A click on a header sorts by that column.
    gtk_tree_view_column_set_sort_column_id(col, i);
    gtk_tree_view_append_column(GTK_TREE_VIEW(scores_list), col);
  }

  sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(sw), scores_list);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(endgame_report_shell)->vbox), sw, TRUE,
                     TRUE, 0);

  // The count comes from the packet and is held between 0 and MAX_NUM_PLAYERS before it is used as
  // an index limit: a negative count gives an empty table, and a larger one is cut.
  const int nscores = std::clamp(packet->nscores, 0, MAX_NUM_PLAYERS);

  for (int i = 0; i < nscores; i++) {
    const int id = packet->id[i];

    // An entry for an unknown player is logged and left out, and the rest of the table is still
    // built. The test must come before the id is used as an index into the players.
    if (id < 0 || id >= game.nplayers || id >= MAX_NUM_PLAYER_SLOTS) {
      freelog(LOG_ERROR, "End-of-game report: no player %d; entry dropped",
              id);
      continue;
    }

    GtkTreeIter it;

    gtk_list_store_append(scores_store, &it);
    // Pairs of column number and value, ended by -1. The numbers must match the order of the
    // titles above.
    gtk_list_store_set(scores_store, &it, 0, game.players[id].name, 1,
                       packet->score[i], 2, packet->pop[i], 3, packet->bnp[i],
                       4, packet->mfg[i], 5, packet->cities[i], 6,
                       packet->techs[i], 7, packet->mil_service[i], 8,
                       packet->wonders[i], 9, packet->research[i], 10,
                       packet->landarea[i], 11, packet->settledarea[i], 12,
                       packet->literacy[i], 13, packet->spaceship[i], -1);
  }
  gtk_widget_show_all(GTK_DIALOG(endgame_report_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(endgame_report_shell)->action_area);
}

} // namespace

/* ---- science ------------------------------------------------------------ */

void popup_science_dialog(bool make_modal)
{
  // make_modal counts when the window is created; one that is open already keeps its mode and is
  // just raised.
  if (!science_dialog_shell) {
    science_dialog_shell_is_modal = make_modal;
    create_science_dialog(make_modal);
    // The window is placed before gtk_window_present shows it.
    gtk_set_relative_position(toplevel, science_dialog_shell, 10, 10);
  }
  gtk_window_present(GTK_WINDOW(science_dialog_shell));
}

void popdown_science_dialog(void)
{
  if (science_dialog_shell) {
    gtk_widget_destroy(science_dialog_shell);
  }
}

// Rebuilds the whole content of the science window from the local player: speed, known advances,
// the research menu with its progress, and the goal menu with its steps. It does nothing while the
// window is closed, the reports are frozen or there is no local player.
void science_dialog_update(void)
{
  const struct player *me = game.player_ptr;

  if (!science_dialog_shell || is_report_dialogs_frozen() || !me) {
    return;
  }

  char text[128];
  const int turns = tech_turns_to_advance(me);

  // This value stands for no progress at all, so it is put into words and not printed as a number
  // of turns.
  if (turns == 1000000000) {
    sz_strlcpy(text, "Research speed: no research");
  } else {
    my_snprintf(text, sizeof(text),
                turns == 1 ? "Research speed: %d turn/advance"
                           : "Research speed: %d turns/advance",
                turns);
  }
  gtk_label_set_text(GTK_LABEL(science_label), text);

  /* The advances known, sorted, dealt over the four lists. */
  std::vector<int> techs;

  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(me, i) == TECH_KNOWN) {
      techs.push_back(i);
    }
  }
  sort_by_name(techs);
  for (GtkListStore *store : science_model) {
    gtk_list_store_clear(store);
  }
  // Deals the sorted names out in turn, so they read across the four lists. Of six advances, list
  // 0 gets numbers 0 and 4, list 1 gets 1 and 5, and lists 2 and 3 get one each.
  for (size_t k = 0; k < techs.size(); k++) {
    GtkTreeIter it;

    gtk_list_store_append(science_model[k % 4], &it);
    gtk_list_store_set(science_model[k % 4], &it, 0, advances[techs[k]].name,
                       -1);
  }

  /* What we can research now. */
  popupmenu = gtk_menu_new();

  // The menu position of the current research; -1 means that it is not among the entries, and then
  // no entry is set as current.
  int shown = -1;

  // Future technology has no advances to choose from, so the menu has one entry without a
  // callback. With future_tech at 2 it reads "Future Tech. 3".
  if (me->research.researching == A_FUTURE) {
    my_snprintf(text, sizeof(text), "Future Tech. %d", me->future_tech + 1);
    append_menu_item(popupmenu, text, nullptr, A_FUTURE);
    shown = 0;
  } else {
    techs.clear();
    for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
      if (get_invention(me, i) == TECH_REACHABLE) {
        techs.push_back(i);
      }
    }
    sort_by_name(techs);
    for (size_t k = 0; k < techs.size(); k++) {
      append_menu_item(popupmenu, advances[techs[k]].name,
                       G_CALLBACK(science_change_callback), techs[k]);
      // The position is taken after sorting, as the menu is indexed by place and not by advance
      // id.
      if (techs[k] == me->research.researching) {
        shown = static_cast<int>(k);
      }
    }
  }
  gtk_widget_show_all(popupmenu);
  gtk_option_menu_set_menu(GTK_OPTION_MENU(science_change_menu_button),
                           popupmenu);
  if (shown >= 0) {
    gtk_option_menu_set_history(GTK_OPTION_MENU(science_change_menu_button),
                                shown);
  }
  gtk_widget_set_sensitive(science_change_menu_button,
                           can_client_issue_orders());

  science_update_progress();

  /* The goals: advances we may reach within ten steps. */
  goalmenu = gtk_menu_new();
  shown = -1;

  int first = 0;

  // With no goal set, an entry without a callback stands first to show that. The variable first
  // then accounts for it, so the advance at place k is at menu position k + 1.
  if (me->ai.tech_goal == A_UNSET) {
    append_menu_item(goalmenu, advances[A_NONE].name, nullptr, A_NONE);
    shown = 0;
    first = 1;
  }
  techs.clear();
  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    // A goal must be available and not yet known, with neither requirement equal to A_LAST. One
    // with exactly 10 steps to go is still offered; one with 11 is not.
    if (tech_is_available(me, i) && get_invention(me, i) != TECH_KNOWN
        && advances[i].req[0] != A_LAST && advances[i].req[1] != A_LAST
        && num_unknown_techs_for_goal(me, i) <= 10) {
      techs.push_back(i);
    }
  }
  sort_by_name(techs);
  for (size_t k = 0; k < techs.size(); k++) {
    append_menu_item(goalmenu, advances[techs[k]].name,
                     G_CALLBACK(science_goal_callback), techs[k]);
    if (techs[k] == me->ai.tech_goal) {
      shown = first + static_cast<int>(k);
    }
  }
  gtk_widget_show_all(goalmenu);
  gtk_option_menu_set_menu(GTK_OPTION_MENU(science_goal_menu_button),
                           goalmenu);
  if (shown >= 0) {
    gtk_option_menu_set_history(GTK_OPTION_MENU(science_goal_menu_button),
                                shown);
  }
  gtk_widget_set_sensitive(science_goal_menu_button,
                           can_client_issue_orders());
  // Shows the steps for the goal in the player's data, replacing what science_goal_callback may
  // have put there for a choice just made.
  science_set_steps(me->ai.tech_goal);
}

/* ---- economy ------------------------------------------------------------ */

void popup_economy_report_dialog(bool make_modal)
{
  // The modal setting is fixed when the window is created; a later call raises the open window
  // whatever it asks for.
  if (!economy_dialog_shell) {
    economy_dialog_shell_is_modal = make_modal;
    create_economy_report_dialog(make_modal);
    gtk_set_relative_position(toplevel, economy_dialog_shell, 10, 10);
  }
  gtk_window_present(GTK_WINDOW(economy_dialog_shell));
}

void popdown_economy_report_dialog(void)
{
  if (economy_dialog_shell) {
    gtk_widget_destroy(economy_dialog_shell);
  }
}

// Refills the store and economy_row_type together, so that each row number again leads to the
// right building or unit type.
void economy_report_dialog_update(void)
{
  if (!economy_dialog_shell || is_report_dialogs_frozen()
      || !game.player_ptr) {
    return;
  }

  std::array<improvement_entry, B_LAST> impr;
  std::array<unit_entry, U_LAST> units;
  int nimpr = 0, nunits = 0, total_cost = 0, income = 0;

  // The store and the row count start from empty together; a count left over would let a row
  // number reach an entry of the old list.
  gtk_list_store_clear(economy_store);
  economy_rows = 0;
  get_economy_report_data(impr.data(), &nimpr, &total_cost, &income);
  for (int i = 0; i < nimpr && economy_rows < B_LAST; i++) {
    GtkTreeIter it;

    gtk_list_store_append(economy_store, &it);
    gtk_list_store_set(economy_store, &it, 0,
                       get_improvement_name(impr[i].type), 1, impr[i].count, 2,
                       impr[i].cost, 3, impr[i].total_cost, -1);
    // The entry is added in the same step as the row, which keeps the two aligned. The 1 marks a
    // building; the units loop below uses 0.
    economy_row_type[economy_rows++] = {1, impr[i].type};
  }
  // total_cost is passed to both calls, and the label below prints what it holds after this one.
  get_economy_report_units_data(units.data(), &nunits, &total_cost);
  for (int i = 0; i < nunits && i < U_LAST; i++) {
    GtkTreeIter it;

    gtk_list_store_append(economy_store, &it);
    gtk_list_store_set(economy_store, &it, 0,
                       get_unit_type(units[i].type)->name, 1, units[i].count,
                       2, units[i].cost, 3, units[i].total_cost, -1);
    economy_row_type[economy_rows++] = {0, units[i].type};
  }

  char text[48];

  my_snprintf(text, sizeof(text), "Income: %d    Total Costs: %d", income,
              total_cost);
  gtk_label_set_text(GTK_LABEL(economy_label2), text);
}

/* ---- units -------------------------------------------------------------- */

void popup_activeunits_report_dialog(bool make_modal)
{
  if (!activeunits_dialog_shell) {
    activeunits_dialog_shell_is_modal = make_modal;
    create_activeunits_report_dialog(make_modal);
    gtk_set_relative_position(toplevel, activeunits_dialog_shell, 10, 10);
  }
  gtk_window_present(GTK_WINDOW(activeunits_dialog_shell));
}

void popdown_activeunits_report_dialog(void)
{
  if (activeunits_dialog_shell) {
    gtk_widget_destroy(activeunits_dialog_shell);
  }
}

// Counts the player's units and the units in production by type, then lists the types that have
// either, followed by a gap row and the totals. It returns without changes while the window is
// closed, the reports are frozen or there is no local player.
void activeunits_report_dialog_update(void)
{
  const struct player *me = game.player_ptr;

  if (!activeunits_dialog_shell || is_report_dialogs_frozen() || !me) {
    return;
  }

  std::array<repoinfo, U_LAST> unitarray = {};

  unit_list_iterate(me->units, punit) {
    if (punit->type < 0 || punit->type >= U_LAST) {
      continue;
    }
    repoinfo &info = unitarray[punit->type];

    info.active_count++;
    // A unit without a home city counts as active but adds no upkeep: of three units, one of them
    // homeless, the row shows 3 active and the upkeep of two.
    if (punit->homecity != 0) {
      info.upkeep_shield += punit->upkeep;
      info.upkeep_food += punit->upkeep_food;
      info.upkeep_gold += punit->upkeep_gold;
    }
  } unit_list_iterate_end;
  city_list_iterate(me->cities, pcity) {
    // The flag is tested first because currently_building is a unit type just when the city is
    // building a unit.
    if (pcity->is_building_unit
        && unit_type_exists(pcity->currently_building)) {
      unitarray[pcity->currently_building].building_count++;
    }
  } city_list_iterate_end;

  /* The selected type stays selected across the refill (the reports are
   * refilled whenever the server sends the player). */
  const int selected_type = activeunits_selected();

  // The selected type had to be read before this, as clearing drops the selection and the row
  // table it is looked up in.
  gtk_list_store_clear(activeunits_store);
  activeunits_type.clear();

  repoinfo total = {};
  GtkTreeIter it;

  for (int type = 0; type < game.num_unit_types && type < U_LAST; type++) {
    const repoinfo &info = unitarray[type];

    // Types with neither units nor production get no row, so a row number is not a type id and has
    // to be looked up in activeunits_type.
    if (info.active_count <= 0 && info.building_count <= 0) {
      continue;
    }
    gtk_list_store_append(activeunits_store, &it);
    gtk_list_store_set(
        activeunits_store, &it, AU_NAME, get_unit_type(type)->name,
        AU_UPGRADABLE, can_upgrade_unittype(me, type) != -1, AU_BUILDING,
        info.building_count, AU_ACTIVE, info.active_count, AU_SHIELD,
        info.upkeep_shield, AU_FOOD, info.upkeep_food, AU_GOLD,
        info.upkeep_gold, AU_VISIBLE, TRUE, -1);
    // Exactly one entry for each type row, to keep the table in step with the list. A type that is
    // merely in production gets U_LAST, since there is no unit to find or upgrade.
    activeunits_type.push_back(info.active_count > 0 ? type : U_LAST);
    total.active_count += info.active_count;
    total.upkeep_shield += info.upkeep_shield;
    total.upkeep_food += info.upkeep_food;
    total.upkeep_gold += info.upkeep_gold;
    total.building_count += info.building_count;
  }

  // The gap row and the totals row get no entry in activeunits_type, which is how
  // activeunits_selected tells them from the unit rows.
  gtk_list_store_append(activeunits_store, &it);
  gtk_list_store_set(activeunits_store, &it, AU_NAME, "", AU_UPGRADABLE, FALSE,
                     AU_BUILDING, 0, AU_ACTIVE, 0, AU_SHIELD, 0, AU_FOOD, 0,
                     AU_GOLD, 0, AU_VISIBLE, FALSE, -1);
  gtk_list_store_append(activeunits_store, &it);
  gtk_list_store_set(activeunits_store, &it, AU_NAME, "Totals:", AU_UPGRADABLE,
                     FALSE, AU_BUILDING, total.building_count, AU_ACTIVE,
                     total.active_count, AU_SHIELD, total.upkeep_shield,
                     AU_FOOD, total.upkeep_food, AU_GOLD, total.upkeep_gold,
                     AU_VISIBLE, FALSE, -1);
  for (size_t row = 0; row < activeunits_type.size(); row++) {
    // U_LAST is excluded because several production rows may hold it; without the test one of them
    // could be selected although nothing was before.
    if (selected_type != U_LAST && activeunits_type[row] == selected_type) {
      GtkTreePath *path =
          gtk_tree_path_new_from_indices(static_cast<int>(row), -1);

      gtk_tree_selection_select_path(activeunits_selection, path);
      gtk_tree_path_free(path);
    }
  }
  // Called directly because the right to give orders or the possible upgrade may have changed, and
  // a fill without a selected type selects nothing.
  activeunits_selection_callback(activeunits_selection, nullptr);
}

/* ---- all of them -------------------------------------------------------- */

void update_report_dialogs(void)
{
  // Spares the calls while frozen; the units, economy and science updates also test this
  // themselves, since they can be called alone.
  if (is_report_dialogs_frozen()) {
    return;
  }
  activeunits_report_dialog_update();
  economy_report_dialog_update();
  city_report_dialog_update();
  science_dialog_update();
}

void popup_endgame_report_dialog(struct packet_endgame_report *packet)
{
  // The packet is read when the window is created. While that window is open, another call raises
  // it with the table it already has.
  if (!endgame_report_shell) {
    create_endgame_report(packet);
    gtk_set_relative_position(toplevel, endgame_report_shell, 10, 10);
  }
  gtk_window_present(GTK_WINDOW(endgame_report_shell));
}

/* ---- for tests ---------------------------------------------------------- */

GtkWidget *science_dialog(void)
{
  return science_dialog_shell;
}

GtkWidget *science_speed_label(void)
{
  // The label pointer keeps its value after the window is destroyed, so the shell decides; the
  // getters below do the same.
  return science_dialog_shell ? science_label : nullptr;
}

GtkWidget *science_research_menu(void)
{
  return science_dialog_shell ? science_change_menu_button : nullptr;
}

GtkWidget *science_goal_menu(void)
{
  return science_dialog_shell ? science_goal_menu_button : nullptr;
}

GtkWidget *science_progress(void)
{
  return science_dialog_shell ? science_current_label : nullptr;
}

GtkWidget *science_goal_steps(void)
{
  return science_dialog_shell ? science_goal_label : nullptr;
}

GtkWidget *science_help_button(void)
{
  return science_dialog_shell ? science_help_toggle : nullptr;
}

GtkTreeView *science_known_list(int n)
{
  // The lists are numbered 0 to 3; other numbers give null, as does a closed window.
  return science_dialog_shell && n >= 0 && n < 4
             ? GTK_TREE_VIEW(science_list[n])
             : nullptr;
}

GtkWidget *economy_report_dialog(void)
{
  return economy_dialog_shell;
}

GtkTreeView *economy_report_list(void)
{
  // The view itself is not kept in a global, so it is reached through its selection.
  return economy_dialog_shell
             ? gtk_tree_selection_get_tree_view(economy_selection)
             : nullptr;
}

GtkWidget *economy_report_totals(void)
{
  return economy_dialog_shell ? economy_label2 : nullptr;
}

GtkWidget *activeunits_report_dialog(void)
{
  return activeunits_dialog_shell;
}

GtkTreeView *activeunits_report_list(void)
{
  return activeunits_dialog_shell ? GTK_TREE_VIEW(activeunits_view) : nullptr;
}

GtkWidget *endgame_report_dialog(void)
{
  return endgame_report_shell;
}

GtkTreeView *endgame_report_list(void)
{
  return endgame_report_shell ? GTK_TREE_VIEW(scores_list) : nullptr;
}
