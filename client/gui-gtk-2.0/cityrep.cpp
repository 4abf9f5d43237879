/* The city report: one row per city of the player, sortable by any of the
 * report columns; menus change production, worklists and the governor of
 * every selected city at once, or select cities by rules.
 *
 * Rows hold the city's id next to its pointer; every use looks the city up
 * by id, so that a city removed while the reports are frozen is never
 * touched through a stale row. */
#include "cityrep.h"

#include <cstring>
#include <vector>

#include "city.h"
#include "citydlg_common.h"
#include "citydlg_g.h"
#include "cityrepdata.h"
#include "climisc.h"
#include "climisc_items.h"
#include "cm.h"
#include "cma_core.h"
#include "cma_fec.h"
#include "connection.h"
#include "game.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapview_common.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "repodlgs_common.h"
#include "support.h"
#include "terrain.h"
#include "worklist.h"
#include "zyrclient.h"

namespace {

// A question about one city and one cid. The same function decides which targets a menu lists and,
// in the select menu, which cities a chosen target selects.
typedef bool (*TestCityFunc)(struct city *, int);

// Bytes in each header, cell or menu text buffer, including the closing zero.
constexpr int TEXT_SIZE = 64;

// These four are set together when the window is built and go back to null together when it is
// destroyed. A non-null city_dialog_shell is the test for an open report throughout.
GtkWidget *city_dialog_shell = nullptr;
GtkListStore *city_model = nullptr;
GtkWidget *city_view = nullptr;
GtkTreeSelection *city_selection = nullptr;

// The widgets below are meaningful only while city_dialog_shell is set; closing the window does
// not reset them.
GtkWidget *city_center_command, *city_popup_command, *city_buy_command,
    *city_refresh_command;
GtkWidget *city_change_command, *city_last_command, *city_first_command,
    *city_next_command;
/* Under each production menu: "Units", "Improvements", "Wonders". */
GtkWidget *production_items[4][3];
// Exists just under the change menu, whose "show" handler gives it a new submenu each time.
GtkWidget *change_cma_item;

GtkWidget *select_command, *show_command;
GtkWidget *select_bunit_item, *select_bimprovement_item, *select_bwonder_item,
    *select_supported_item, *select_present_item,
    *select_built_improvements_item, *select_built_wonders_item,
    *select_units_item, *select_improvements_item, *select_wonders_item,
    *select_cma_item, *select_island_item;
// True while the submenus of the select menu still match the cities. popup_select_menu() sets it;
// updates of the report and a newly created window clear it.
bool select_menu_cached = false;

// Static because get_city_table_header() returns a pointer into it; one entry per column keeps the
// headers from overwriting each other.
char titles[NUM_CREPORT_COLS][TEXT_SIZE];

// Second index of production_items, and also the kind handed to city_select_building_callback().
enum {
  PI_UNITS = 0,
  PI_IMPROVEMENTS = 1,
  PI_WONDERS = 2
};

/* Header of column i: both title lines left-justified in the column's
 * width. */
const char *get_city_table_header(int i)
{
  const struct city_report_spec *field = &city_report_specs[i];
  // A negative width makes "%*s" pad on the right. Widths 5 and -5 both become -5, so "ab" comes
  // out as "ab" and three blanks.
  const int width = field->width < 0 ? field->width : -field->width;

  // A missing title line becomes an empty one; the line break stays, so each header has two lines.
  my_snprintf(titles[i], sizeof(titles[i]), "%*s\n%*s", width,
              field->title1 ? field->title1 : "", width,
              field->title2 ? field->title2 : "");
  return titles[i];
}

// Reads the id from column 1 and looks the city up anew; the pointer in column 0 is not used. The
// result is null when the city is gone, so callers have to test it.
struct city *row_city(GtkTreeModel *model, GtkTreeIter *it)
{
  gint id = 0;

  gtk_tree_model_get(model, it, 1, &id, -1);
  return find_city_by_id(id);
}

/* The cell text of two rows, copied: the column functions share static
 * buffers. */
void cell_text(char (&buf)[TEXT_SIZE], const struct city *pcity, int column)
{
  // A row may outlast its city until the next update; it then shows as blank.
  if (!pcity) {
    buf[0] = '\0';
    return;
  }

  const struct city_report_spec *field = &city_report_specs[column];
  // The same sign rule as for the header, so that text and title line up in the column.
  const int width = field->width < 0 ? field->width : -field->width;

  my_snprintf(buf, sizeof(buf), "%*s", width, field->func(pcity));
}

// The view calls this whenever it needs a cell. The model holds no texts, so a cell shows the city
// as it is at that moment. Data is the column number.
void cityrep_cell_data_func(GtkTreeViewColumn *, GtkCellRenderer *cell,
                            GtkTreeModel *model, GtkTreeIter *it,
                            gpointer data)
{
  char buf[TEXT_SIZE];

  cell_text(buf, row_city(model, it), GPOINTER_TO_INT(data));
  // GObject copies the string, so a buffer on the stack is enough.
  g_object_set(cell, "text", buf, nullptr);
}

// Orders two rows by the text their cells show in this column, byte by byte. A row whose city is
// gone has empty text and so comes before any row that shows some.
gint cityrep_sort_func(GtkTreeModel *model, GtkTreeIter *a, GtkTreeIter *b,
                       gpointer data)
{
  const int column = GPOINTER_TO_INT(data);
  char buf1[TEXT_SIZE], buf2[TEXT_SIZE];

  cell_text(buf1, row_city(model, a), column);
  cell_text(buf2, row_city(model, b), column);
  return strcmp(buf1, buf2);
}

/* The ids of the selected cities, in row order. */
std::vector<int> selected_city_ids()
{
  // Ids are returned rather than pointers or iterators, so a caller can go through them while
  // cities vanish or the selection changes, looking each city up just before use. With no report
  // open the result is empty.
  std::vector<int> ids;

  if (!city_model) {
    return ids;
  }
  ITree it;

  for (itree_begin(GTK_TREE_MODEL(city_model), &it); !itree_end(&it);
       itree_next(&it)) {
    if (itree_is_selected(city_selection, &it)) {
      gint id = 0;

      gtk_tree_model_get(GTK_TREE_MODEL(city_model), &it.it, 1, &id, -1);
      ids.push_back(id);
    }
  }
  return ids;
}

/* Selects exactly the rows whose city passes the test. */
template <typename Test> void select_exactly(Test &&test)
{
  // The old selection is cleared before the test runs, so a test must not depend on what was
  // selected. Rows whose city is gone stay unselected. The report has to be open.
  gtk_tree_selection_unselect_all(city_selection);

  ITree it;

  for (itree_begin(GTK_TREE_MODEL(city_model), &it); !itree_end(&it);
       itree_next(&it)) {
    struct city *pcity = row_city(GTK_TREE_MODEL(city_model), &it.it);

    if (pcity && test(pcity)) {
      itree_select(city_selection, &it);
    }
  }
}

// Adds one row for each city of the player but does not clear the list, so a caller that refills
// it has to clear it first. While the reports are frozen nothing is added.
void city_model_init(void)
{
  if (!city_dialog_shell || is_report_dialogs_frozen() || !game.player_ptr) {
    return;
  }
  city_list_iterate(game.player_ptr->cities, pcity) {
    GtkTreeIter it;

    gtk_list_store_append(city_model, &it);
    // Column 0 takes the pointer and column 1 the id that the lookups rely on; -1 ends the list of
    // values.
    gtk_list_store_set(city_model, &it, 0, pcity, 1, pcity->id, -1);
  } city_list_iterate_end;
}

// Goes through the rows one by one, so the result is right under any sort order. The iterator is
// written only when the city is found.
bool find_city_row(int city_id, GtkTreeIter *out)
{
  ITree it;

  for (itree_begin(GTK_TREE_MODEL(city_model), &it); !itree_end(&it);
       itree_next(&it)) {
    gint id = 0;

    gtk_tree_model_get(GTK_TREE_MODEL(city_model), &it.it, 1, &id, -1);
    if (id == city_id) {
      *out = it.it;
      return true;
    }
  }
  return false;
}

/* ---- Selection and buttons ---------------------------------------- */

void city_selection_changed_callback(GtkTreeSelection *selection, gpointer)
{
  if (!city_dialog_shell) {
    return;
  }

  const int n = gtk_tree_selection_count_selected_rows(selection);
  // Changing and buying need both a selection and the right to give orders; centring, opening and
  // "Same Island" need just the selection. The refresh button is left out because it also works
  // with nothing selected.
  const bool orders = n > 0 && can_client_issue_orders();

  gtk_widget_set_sensitive(city_change_command, orders);
  gtk_widget_set_sensitive(city_last_command, orders);
  gtk_widget_set_sensitive(city_first_command, orders);
  gtk_widget_set_sensitive(city_next_command, orders);
  gtk_widget_set_sensitive(city_buy_command, orders);
  gtk_widget_set_sensitive(city_center_command, n > 0);
  gtk_widget_set_sensitive(city_popup_command, n > 0);
  gtk_widget_set_sensitive(select_island_item, n > 0);
}

// The map is moved first, if the player's option asks for it, and the dialog opens afterwards.
void popup_one_city(struct city *pcity)
{
  if (center_when_popup_city) {
    center_tile_mapcanvas(pcity->x, pcity->y);
  }
  popup_city_dialog(pcity, false);
}

void city_refresh_callback(GtkWidget *, gpointer)
{
  const std::vector<int> ids = selected_city_ids();
  struct packet_generic_integer packet = {};

  // Paired with connection_do_unbuffer() below, so that the requests of a large selection are
  // gathered. A return added in between would leave the buffering on.
  connection_do_buffer(&aconnection);
  // With no selection a single packet is sent and the loop below has nothing to do; otherwise
  // there is one packet for each selected city.
  if (ids.empty()) {
    packet.value = 0; /* every city */
    send_packet_generic_integer(&aconnection, PACKET_CITY_REFRESH, &packet);
  }
  for (const int id : ids) {
    packet.value = id;
    send_packet_generic_integer(&aconnection, PACKET_CITY_REFRESH, &packet);
  }
  connection_do_unbuffer(&aconnection);
}

void city_buy_callback(GtkWidget *, gpointer)
{
  connection_do_buffer(&aconnection);
  // The ids are collected once, before the first purchase, and each city is looked up again when
  // its turn comes.
  for (const int id : selected_city_ids()) {
    struct city *pcity = find_city_by_id(id);

    if (pcity) {
      cityrep_buy(pcity);
    }
  }
  connection_do_unbuffer(&aconnection);
}

void city_center_callback(GtkWidget *, gpointer)
{
  // With several cities selected the map is moved for each in turn and ends up at the last one in
  // row order.
  for (const int id : selected_city_ids()) {
    struct city *pcity = find_city_by_id(id);

    if (pcity) {
      center_tile_mapcanvas(pcity->x, pcity->y);
    }
  }
}

void city_popup_callback(GtkWidget *, gpointer)
{
  for (const int id : selected_city_ids()) {
    struct city *pcity = find_city_by_id(id);

    if (pcity) {
      popup_one_city(pcity);
    }
  }
}

// Double-clicking a row or pressing Enter on it opens its city; with Ctrl held the map is centred
// and no dialog opens.
void city_activated_callback(GtkTreeView *, GtkTreePath *path,
                             GtkTreeViewColumn *, gpointer)
{
  GtkTreeIter it;

  if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(city_model), &it, path)) {
    return;
  }

  struct city *pcity = row_city(GTK_TREE_MODEL(city_model), &it);
  GdkModifierType state;

  if (!pcity) {
    return;
  }
  // The call returns false when the current event has no modifier state; that counts as Ctrl not
  // being held.
  if (gtk_get_current_event_state(&state) && (state & GDK_CONTROL_MASK)) {
    center_tile_mapcanvas(pcity->x, pcity->y);
  } else {
    popup_one_city(pcity);
  }
}

/* ---- Production submenus ------------------------------------------ */

bool city_building_impr_or_unit(struct city *pcity, cid cid_)
{
  // True only for the one target the city is working on now; the worklist is not considered.
  return cid_ == cid_encode_from_city(pcity);
}

bool city_has_building(struct city *pcity, cid cid_)
{
  // Units are ruled out first, because the id of a unit would otherwise be taken for that of a
  // building.
  return !cid_is_unit(cid_) && city_got_building(pcity, cid_id(cid_));
}

/* Sends the city's new worklist (the city-request layout, every field
 * this request does not use 0). */
void send_worklist(const struct city *pcity, const struct worklist *pwl)
{
  // Starting from zeroes is what keeps the unused fields at 0.
  struct packet_city_request packet = {};

  packet.city_id = pcity->id;
  packet.worklist = *pwl;
  // Blanks the name in the packet's copy; the caller's worklist keeps its own.
  packet.worklist.name[0] = '\0';
  send_packet_city_request(&aconnection, &packet, PACKET_CITY_WORKLIST);
}

// Serves the production menus as well as the select menu. What to do is read from the menu that
// holds the item, where append_impr_or_unit_to_menu_item() stored the test and the operation; data
// says which target was picked.
void select_impr_or_unit_callback(GtkWidget *w, gpointer data)
{
  const cid cid_ = GPOINTER_TO_INT(data);
  GObject *menu = G_OBJECT(gtk_widget_get_parent(w));
  // The keys must be spelled as they are where the data is stored: a missing test function comes
  // back as null and ends the call below.
  const auto test_func = reinterpret_cast<TestCityFunc>(
      g_object_get_data(menu, "quorvan_test_func"));
  const auto operation = static_cast<enum city_operation_type>(
      GPOINTER_TO_INT(g_object_get_data(menu, "quorvan_city_operation")));

  if (!city_dialog_shell || !test_func) {
    return;
  }
  // CO_NONE marks the select menu: the selection becomes the cities that pass the menu's test for
  // this target, and nothing is sent.
  if (operation == CO_NONE) {
    select_exactly([&](struct city *pcity) { return test_func(pcity, cid_); });
    return;
  }

  const bool is_unit = cid_is_unit(cid_);
  const int id = cid_id(cid_);

  connection_do_buffer(&aconnection);
  // A city that has disappeared since the menu was opened is passed over and the others are still
  // handled.
  for (const int city_id : selected_city_ids()) {
    struct city *pcity = find_city_by_id(city_id);

    if (!pcity) {
      continue;
    }
    /* The worklist changes work on a copy: our city changes only when
     * the server says so. */
    struct worklist wl;

    copy_worklist(&wl, &pcity->worklist);
    switch (operation) {
    case CO_CHANGE:
      city_change_production(pcity, is_unit, id);
      break;
    case CO_LAST:
      // When the worklist takes no further entry, nothing is sent for this city.
      if (worklist_append(&wl, id, is_unit)) {
        send_worklist(pcity, &wl);
      }
      break;
    case CO_NEXT:
      // Position 0 puts the target in front of the worklist; what the city is building now stays
      // untouched.
      if (worklist_insert(&wl, id, is_unit, 0)) {
        send_worklist(pcity, &wl);
      }
      break;
    case CO_FIRST:
      // The current production moves to the front of the worklist and the new target takes its
      // place. A city building A with B and C listed, given D, ends up building D with A, B, C
      // listed. If the insertion fails, neither request is sent, so A is not lost.
      if (worklist_insert(&wl, pcity->currently_building,
                          pcity->is_building_unit, 0)) {
        send_worklist(pcity, &wl);
        city_change_production(pcity, is_unit, id);
      }
      break;
    default:
      qv_assert(false);
    }
  }
  connection_do_unbuffer(&aconnection);
}

/* A menu item of three aligned labels: the name in bold, then the
 * production row's other two columns. */
GtkWidget *production_menu_item(cid cid_, GtkSizeGroup *groups[3])
{
  /* The row has four columns; the menu shows the first three. */
  char cells[4][TEXT_SIZE];
  // The row function expects an array of pointers, so each one is aimed at its own buffer in
  // cells.
  char *row[4] = {cells[0], cells[1], cells[2], cells[3]};

  get_city_dialog_production_row(row, sizeof(cells[0]), cid_id(cid_),
                                 cid_is_unit(cid_), nullptr);

  GtkWidget *item = gtk_menu_item_new();
  GtkWidget *hbox = gtk_hbox_new(FALSE, 18);

  gtk_container_add(GTK_CONTAINER(item), hbox);
  for (int i = 0; i < 3; i++) {
    GtkWidget *label = gtk_label_new(nullptr);

    if (i == 0) {
      // Characters with a meaning in Pango markup have to be escaped, or a name containing an
      // ampersand would make the label's markup invalid. Both strings are ours to free, since the
      // label keeps its own copy.
      gchar *name = g_markup_escape_text(cells[0], -1);
      gchar *markup =
          g_strdup_printf("<span %s>%s</span>", "weight=\"bold\"", name);

      gtk_label_set_markup(GTK_LABEL(label), markup);
      g_free(markup);
      g_free(name);
    } else {
      gtk_label_set_text(GTK_LABEL(label), cells[i]);
    }
    // Names line up on the left, the other two columns on the right.
    gtk_misc_set_alignment(GTK_MISC(label), i == 0 ? 0.0 : 1.0, 0.5);
    gtk_box_pack_start(GTK_BOX(hbox), label, FALSE, FALSE, 0);
    // Labels of the same column share a size group, which gives them equal width across the items
    // and makes the menu look like a table.
    gtk_size_group_add_widget(groups[i], label);
  }
  return item;
}

// Builds the submenu of one item from scratch and replaces the one it had. The two flags choose
// the list: units, wonders or, with both false, improvements. The size only tells how much room to
// reserve for the selected cities.
void append_impr_or_unit_to_menu_item(GtkMenuItem *parent_item,
                                      bool append_units, bool append_wonders,
                                      enum city_operation_type city_operation,
                                      TestCityFunc test_func,
                                      GCallback callback, int size)
{
  GtkWidget *menu = gtk_menu_new();

  gtk_menu_item_remove_submenu(parent_item);
  gtk_menu_item_set_submenu(parent_item, menu);

  cid cids[MAX_NUM_PRODUCTION_TARGETS];
  struct item items[MAX_NUM_PRODUCTION_TARGETS];
  int num = 0;

  // The select menu names no cities and passes false; the production menus pass the selected
  // cities and true, so their targets depend on the selection at this moment.
  if (city_operation == CO_NONE) {
    num = collect_cids1(cids, nullptr, 0, append_units, append_wonders, false,
                        test_func);
  } else {
    std::vector<struct city *> selected;

    selected.reserve(size);
    for (const int id : selected_city_ids()) {
      struct city *pcity = find_city_by_id(id);

      if (pcity) {
        selected.push_back(pcity);
      }
    }
    num =
        collect_cids1(cids, selected.data(), static_cast<int>(selected.size()),
                      append_units, append_wonders, true, test_func);
  }
  // The sorted result is in items; from here on the order of cids no longer matters.
  name_and_sort_items(cids, num, items, city_operation != CO_NONE, nullptr);

  // Stored on the menu rather than on each item, because select_impr_or_unit_callback() gets just
  // the item and its cid and asks the item's parent for the rest.
  g_object_set_data(G_OBJECT(menu), "quorvan_test_func",
                    reinterpret_cast<gpointer>(test_func));
  g_object_set_data(G_OBJECT(menu), "quorvan_city_operation",
                    GINT_TO_POINTER(city_operation));

  GtkSizeGroup *groups[3];

  for (GtkSizeGroup *&group : groups) {
    group = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
  }
  for (int i = 0; i < num; i++) {
    GtkWidget *item = production_menu_item(items[i].cid_, groups);

    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    g_signal_connect(item, "activate", callback,
                     GINT_TO_POINTER(items[i].cid_));
  }
  for (GtkSizeGroup *group : groups) {
    // The labels in a size group hold references to it, so ours can go. The group disappears with
    // the last label, or right here if the menu is empty.
    g_object_unref(group);
  }
  gtk_widget_show_all(menu);
  // An item whose submenu would be empty is greyed out; it is enabled again when a later rebuild
  // finds a target.
  gtk_widget_set_sensitive(GTK_WIDGET(parent_item), num > 0);
}

/* ---- Governor submenus -------------------------------------------- */

void select_cma_callback(GtkWidget *w, gpointer data)
{
  // An index of 0 or more is a preset, -1 stands for cities without a governor and -2 for
  // parameters that match no preset. The change menu offers no -2.
  const int index = GPOINTER_TO_INT(data);
  const bool change_cma = GPOINTER_TO_INT(g_object_get_data(
      G_OBJECT(gtk_widget_get_parent(w)), "quorvan_change_cma"));

  // Presets may have been removed since the menu was built, so an index that is now past the end
  // is ignored.
  if (!city_dialog_shell || index >= cmafec_preset_num()) {
    return;
  }
  if (change_cma) {
    // Holds back the report's own updates while the governor works through the cities;
    // reports_thaw() has to follow on the way out. The return below comes after it.
    reports_freeze();
    for (const int id : selected_city_ids()) {
      struct city *pcity = find_city_by_id(id);

      if (!pcity) {
        continue;
      }
      // "none" takes the governor away; any other entry of the change menu hands the city over
      // with the parameters of that preset.
      if (index == -1) {
        cma_release_city(pcity);
      } else {
        cma_put_city_under_agent(pcity, cmafec_preset_get_parameter(index));
      }
      /* The governor may have waited for the server meanwhile. */
      pcity = find_city_by_id(id);
      // Looked up a second time, because the earlier pointer may no longer be valid after the
      // governor's work.
      if (pcity) {
        refresh_city_dialog(pcity);
      }
    }
    reports_thaw();
    return;
  }

  select_exactly([index](struct city *pcity) {
    struct cm_parameter parameter;

    // A city without a governor matches just the entry "none". For a governed city -1 falls
    // through to the last test and fails there, as index is below 0.
    if (!cma_is_city_under_agent(pcity, &parameter)) {
      return index == -1;
    }
    // "custom" picks governed cities whose parameters equal none of the presets.
    if (index == -2) {
      return cmafec_preset_get_index_of_parameter(&parameter) == -1;
    }
    return index >= 0
           && cm_are_parameter_equal(&parameter,
                                     cmafec_preset_get_parameter(index));
  });
}

// The index travels inside the pointer argument, so negative values reach select_cma_callback()
// unchanged.
void append_cma_item(GtkWidget *menu, const char *label, int index)
{
  GtkWidget *item = gtk_menu_item_new_with_label(label);

  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  g_signal_connect(item, "activate", G_CALLBACK(select_cma_callback),
                   GINT_TO_POINTER(index));
}

// With change_cma set, the submenu offers "none" and each preset. Without it, the submenu is for
// selecting and lists only what at least one of the player's cities uses, so no entry would give
// an empty selection when the menu is built.
void append_cma_to_menu_item(GtkMenuItem *parent_item, bool change_cma)
{
  GtkWidget *menu = gtk_menu_new();

  gtk_menu_item_remove_submenu(parent_item);
  gtk_menu_item_set_submenu(parent_item, menu);
  // Tells select_cma_callback(), which serves both menus, whether to change the governor or to
  // select rows.
  g_object_set_data(G_OBJECT(menu), "quorvan_change_cma",
                    GINT_TO_POINTER(change_cma));

  const int num = cmafec_preset_num();

  if (change_cma) {
    append_cma_item(menu, "none", -1);
    for (int i = 0; i < num; i++) {
      append_cma_item(menu, cmafec_preset_get_descr(i), i);
    }
  } else if (game.player_ptr) {
    bool found_none = false, found_custom = false;
    std::vector<bool> found(num, false);

    city_list_iterate(game.player_ptr->cities, pcity) {
      struct cm_parameter parameter;

      if (!cma_is_city_under_agent(pcity, &parameter)) {
        found_none = true;
        continue;
      }

      const int index = cmafec_preset_get_index_of_parameter(&parameter);

      if (index == -1) {
        found_custom = true;
      }
      // The loop does not stop at the first match: two presets with the same parameters are both
      // listed, as choosing either would select this city.
      for (int i = 0; i < num; i++) {
        if (cm_are_parameter_equal(&parameter,
                                   cmafec_preset_get_parameter(i))) {
          found[i] = true;
        }
      }
    } city_list_iterate_end;

    if (found_none) {
      append_cma_item(menu, "none", -1);
    }
    if (found_custom) {
      append_cma_item(menu, "custom", -2);
    }
    for (int i = 0; i < num; i++) {
      if (found[i]) {
        append_cma_item(menu, cmafec_preset_get_descr(i), i);
      }
    }
  }
  gtk_widget_show_all(menu);
}

/* The "show" handlers: each production submenu is built anew. */
void popup_production_menu(enum city_operation_type operation, int slot)
{
  // Counted once for the three submenus; it serves only to reserve room.
  const int n = gtk_tree_selection_count_selected_rows(city_selection);

  append_impr_or_unit_to_menu_item(
      GTK_MENU_ITEM(production_items[slot][PI_IMPROVEMENTS]), false, false,
      operation, city_can_build_impr_or_unit,
      G_CALLBACK(select_impr_or_unit_callback), n);
  append_impr_or_unit_to_menu_item(
      GTK_MENU_ITEM(production_items[slot][PI_UNITS]), true, false, operation,
      city_can_build_impr_or_unit, G_CALLBACK(select_impr_or_unit_callback),
      n);
  append_impr_or_unit_to_menu_item(
      GTK_MENU_ITEM(production_items[slot][PI_WONDERS]), false, true,
      operation, city_can_build_impr_or_unit,
      G_CALLBACK(select_impr_or_unit_callback), n);
}

void popup_change_menu(GtkMenuShell *, gpointer)
{
  // The operation doubles as the first index of production_items, so the four operations used by
  // these handlers must stay within 0 to 3.
  popup_production_menu(CO_CHANGE, CO_CHANGE);
  append_cma_to_menu_item(GTK_MENU_ITEM(change_cma_item), true);
}

void popup_last_menu(GtkMenuShell *, gpointer)
{
  popup_production_menu(CO_LAST, CO_LAST);
}

void popup_first_menu(GtkMenuShell *, gpointer)
{
  popup_production_menu(CO_FIRST, CO_FIRST);
}

void popup_next_menu(GtkMenuShell *, gpointer)
{
  popup_production_menu(CO_NEXT, CO_NEXT);
}

/* ---- Select menu -------------------------------------------------- */

void popup_select_menu(GtkMenuShell *, gpointer)
{
  // These submenus cover the player's cities and not the selection, so a changed selection does
  // not outdate them. The production menus depend on the selection and are therefore built anew
  // each time.
  if (select_menu_cached) {
    return;
  }
  const GCallback cb = G_CALLBACK(select_impr_or_unit_callback);
  // In each line the two flags choose the kind of target: true and false for units, false and
  // false for improvements, false and true for wonders. The last field is the test a city must
  // pass for a target to be listed and, later, to be selected by it.
  const struct {
    GtkWidget *item;
    bool units, wonders;
    TestCityFunc test;
  } submenus[] = {
      {select_bunit_item, true, false, city_building_impr_or_unit},
      {select_bimprovement_item, false, false, city_building_impr_or_unit},
      {select_bwonder_item, false, true, city_building_impr_or_unit},
      {select_supported_item, true, false, city_unit_supported},
      {select_present_item, true, false, city_unit_present},
      {select_built_improvements_item, false, false, city_has_building},
      {select_built_wonders_item, false, true, city_has_building},
      {select_units_item, true, false, city_can_build_impr_or_unit},
      {select_improvements_item, false, false, city_can_build_impr_or_unit},
      {select_wonders_item, false, true, city_can_build_impr_or_unit},
  };

  for (const auto &s : submenus) {
    append_impr_or_unit_to_menu_item(GTK_MENU_ITEM(s.item), s.units, s.wonders,
                                     CO_NONE, s.test, cb, 0);
  }
  // Built under the same flag as the submenus above, so a changed governor shows here only after
  // select_menu_cached has been cleared.
  append_cma_to_menu_item(GTK_MENU_ITEM(select_cma_item), false);
  select_menu_cached = true;
}

void city_select_all_callback(GtkMenuItem *, gpointer)
{
  gtk_tree_selection_select_all(city_selection);
}

void city_unselect_all_callback(GtkMenuItem *, gpointer)
{
  gtk_tree_selection_unselect_all(city_selection);
}

void city_invert_selection_callback(GtkMenuItem *, gpointer)
{
  ITree it;

  for (itree_begin(GTK_TREE_MODEL(city_model), &it); !itree_end(&it);
       itree_next(&it)) {
    // Each row is judged by its own state and visited once, so flipping one does not influence the
    // next.
    if (itree_is_selected(city_selection, &it)) {
      itree_unselect(city_selection, &it);
    } else {
      itree_select(city_selection, &it);
    }
  }
}

void city_select_building_callback(GtkMenuItem *, gpointer data)
{
  const int kind = GPOINTER_TO_INT(data); /* units, improvements, wonders */

  select_exactly([kind](struct city *pcity) {
    // The unit flag must be tested first: only without it is currently_building the id of an
    // improvement, which is_wonder() can judge.
    if (pcity->is_building_unit) {
      return kind == PI_UNITS;
    }
    return kind
           == (is_wonder(pcity->currently_building) ? PI_WONDERS
                                                    : PI_IMPROVEMENTS);
  });
}

void city_select_coastal_callback(GtkMenuItem *, gpointer)
{
  select_exactly([](struct city *pcity) {
    // Tests the surroundings of the city's tile for ocean, so any city next to such a tile counts.
    return is_terrain_near_tile(pcity->x, pcity->y, T_OCEAN);
  });
}

void city_select_same_island_callback(GtkMenuItem *, gpointer)
{
  // The continents are noted before any row is added. Unlike select_exactly(), this keeps the
  // present selection and extends it: with cities on continents 2 and 5 selected, each other
  // listed city on 2 or 5 joins them.
  std::vector<int> continents;

  for (const int id : selected_city_ids()) {
    struct city *pcity = find_city_by_id(id);

    if (pcity) {
      continents.push_back(map_get_continent(pcity->x, pcity->y));
    }
  }

  ITree it;

  for (itree_begin(GTK_TREE_MODEL(city_model), &it); !itree_end(&it);
       itree_next(&it)) {
    struct city *pcity = row_city(GTK_TREE_MODEL(city_model), &it.it);

    if (!pcity) {
      continue;
    }
    const int continent = map_get_continent(pcity->x, pcity->y);

    // A continent may be noted several times; the break after the first match means that a row is
    // selected just once.
    for (const int c : continents) {
      if (c == continent) {
        itree_select(city_selection, &it);
        break;
      }
    }
  }
}

/* ---- Show menu ---------------------------------------------------- */

void city_report_update_views(void)
{
  // The columns were appended in the order of city_report_specs, so position i in the view belongs
  // to entry i.
  for (int i = 0; i < NUM_CREPORT_COLS; i++) {
    GtkTreeViewColumn *col =
        gtk_tree_view_get_column(GTK_TREE_VIEW(city_view), i);

    gtk_tree_view_column_set_visible(col, city_report_specs[i].show);
  }
}

void toggle_view(GtkCheckMenuItem *, gpointer data)
{
  // Data points straight at the entry in city_report_specs. The choice is kept there and not in
  // the window, so a report opened later shows the same columns.
  struct city_report_spec *field =
      static_cast<struct city_report_spec *>(data);

  field->show = !field->show;
  city_report_update_views();
}

void update_view_menu(GtkWidget *show_item)
{
  GtkWidget *menu = gtk_menu_new();

  // Starts at 1: column 0 gets no menu entry and so cannot be switched off here.
  for (int i = 1; i < NUM_CREPORT_COLS; i++) {
    struct city_report_spec *field = &city_report_specs[i];
    GtkWidget *item = gtk_check_menu_item_new_with_label(field->explanation);

    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    // The state must be set before the signal is connected. The other way round, ticking the box
    // would run toggle_view(), which would flip show back and reach for a view that has not been
    // created yet.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), field->show);
    g_signal_connect(item, "toggled", G_CALLBACK(toggle_view), field);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(show_item), menu);
}

/* ---- Creation ----------------------------------------------------- */

GtkWidget *append_item(GtkWidget *menu, const char *label)
{
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);

  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

// For items that act at once; items that open a submenu come from append_submenu_item(), which
// connects no handler.
GtkWidget *append_action(GtkWidget *menu, const char *label, GCallback cb,
                         gpointer data = nullptr)
{
  GtkWidget *item = append_item(menu, label);

  g_signal_connect(item, "activate", cb, data);
  return item;
}

void append_separator(GtkWidget *menu)
{
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

/* A menu-bar item with its (empty) submenu. */
GtkWidget *menubar_item(GtkWidget *menubar, const char *label,
                        GtkWidget **menu)
{
  GtkWidget *item = append_item(menubar, label);

  *menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), *menu);
  return item;
}

// Builds just the frame of a production menu. The submenus start out empty and are filled by the
// show handler, which finds them through production_items, so the slot given here has to be the
// one that handler uses.
GtkWidget *create_production_menu(GtkWidget *menubar, const char *label,
                                  int slot, GCallback show, bool with_cma)
{
  GtkWidget *menu;
  GtkWidget *item = menubar_item(menubar, label, &menu);

  g_signal_connect(menu, "show", show, nullptr);
  production_items[slot][PI_UNITS] = append_item(menu, "Units");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(production_items[slot][PI_UNITS]),
                            gtk_menu_new());
  production_items[slot][PI_IMPROVEMENTS] = append_item(menu, "Improvements");
  gtk_menu_item_set_submenu(
      GTK_MENU_ITEM(production_items[slot][PI_IMPROVEMENTS]), gtk_menu_new());
  production_items[slot][PI_WONDERS] = append_item(menu, "Wonders");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(production_items[slot][PI_WONDERS]),
                            gtk_menu_new());
  // Only one menu may ask for this, as there is a single change_cma_item to remember it in.
  if (with_cma) {
    change_cma_item = append_item(menu, "CMA");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(change_cma_item), gtk_menu_new());
  }
  return item;
}

/* An item of the select menu with an (empty) submenu built when shown. */
GtkWidget *append_submenu_item(GtkWidget *menu, const char *label)
{
  GtkWidget *item = append_item(menu, label);

  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), gtk_menu_new());
  return item;
}

// Builds the menu bar and stores the items that are needed later: those whose submenus are rebuilt
// and those that are greyed out along with the selection.
GtkWidget *create_city_report_menubar(void)
{
  GtkWidget *menubar = gtk_menu_bar_new();
  GtkWidget *menu;

  city_change_command = create_production_menu(
      menubar, "_Change", CO_CHANGE, G_CALLBACK(popup_change_menu), true);
  city_first_command = create_production_menu(
      menubar, "Add _First", CO_FIRST, G_CALLBACK(popup_first_menu), false);
  city_next_command = create_production_menu(
      menubar, "Add _Next", CO_NEXT, G_CALLBACK(popup_next_menu), false);
  city_last_command = create_production_menu(
      menubar, "Add _Last", CO_LAST, G_CALLBACK(popup_last_menu), false);

  // From here on menu is the select menu; its submenus stay empty until popup_select_menu() fills
  // them.
  select_command = menubar_item(menubar, "_Select", &menu);
  g_signal_connect(menu, "show", G_CALLBACK(popup_select_menu), nullptr);
  append_action(menu, "All Cities", G_CALLBACK(city_select_all_callback));
  append_action(menu, "No Cities", G_CALLBACK(city_unselect_all_callback));
  append_action(menu, "Invert Selection",
                G_CALLBACK(city_invert_selection_callback));
  append_separator(menu);
  append_action(menu, "Building Units",
                G_CALLBACK(city_select_building_callback),
                GINT_TO_POINTER(PI_UNITS));
  append_action(menu, "Building Improvements",
                G_CALLBACK(city_select_building_callback),
                GINT_TO_POINTER(PI_IMPROVEMENTS));
  append_action(menu, "Building Wonders",
                G_CALLBACK(city_select_building_callback),
                GINT_TO_POINTER(PI_WONDERS));
  append_separator(menu);
  select_bunit_item = append_submenu_item(menu, "Building Unit");
  select_bimprovement_item = append_submenu_item(menu, "Building Improvement");
  select_bwonder_item = append_submenu_item(menu, "Building Wonder");
  append_separator(menu);
  append_action(menu, "Coastal Cities",
                G_CALLBACK(city_select_coastal_callback));
  // Kept in a variable because city_selection_changed_callback() disables it when no city is
  // selected to supply an island.
  select_island_item = append_action(
      menu, "Same Island", G_CALLBACK(city_select_same_island_callback));
  append_separator(menu);
  select_supported_item = append_submenu_item(menu, "Supported Units");
  select_present_item = append_submenu_item(menu, "Units Present");
  select_built_improvements_item =
      append_submenu_item(menu, "Improvements in City");
  select_built_wonders_item = append_submenu_item(menu, "Wonders in City");
  append_separator(menu);
  select_units_item = append_submenu_item(menu, "Available Units");
  select_improvements_item =
      append_submenu_item(menu, "Available Improvements");
  select_wonders_item = append_submenu_item(menu, "Available Wonders");
  select_cma_item = append_submenu_item(menu, "CMA");

  show_command = append_item(menubar, "S_how");
  update_view_menu(show_command);
  return menubar;
}

// Runs however the window is closed. Resetting the pointers makes later updates return early and
// lets popup_city_report_dialog() build a new window.
void city_report_destroy_callback(GtkWidget *, gpointer)
{
  city_dialog_shell = nullptr;
  city_model = nullptr;
  city_view = nullptr;
  city_selection = nullptr;
}

// Any response ends the report, so the kind is not looked at; the pointers are then reset by the
// destroy handler.
void city_report_response_callback(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

// Packs into the action area of city_dialog_shell, which therefore has to exist before the first
// call.
GtkWidget *action_button(const char *stock, const char *label, GCallback cb)
{
  GtkWidget *button = gtk_stockbutton_new(stock, label);

  gtk_box_pack_end(GTK_BOX(GTK_DIALOG(city_dialog_shell)->action_area), button,
                   FALSE, FALSE, 0);
  g_signal_connect(button, "clicked", cb, nullptr);
  return button;
}

// The order of steps matters: the shell comes before its buttons, the menu bar and buttons before
// the first call of the selection handler, and the model and view before the rows.
void create_city_report_dialog(bool make_modal)
{
  city_dialog_shell = gtk_dialog_new_with_buttons(
      "Cities", nullptr, static_cast<GtkDialogFlags>(0), nullptr);
  // A modal report is tied to the main window even when the player has not asked for dialogs to
  // stay on top.
  if (dialogs_on_top || make_modal) {
    gtk_window_set_transient_for(GTK_WINDOW(city_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  if (make_modal) {
    gtk_window_set_modal(GTK_WINDOW(city_dialog_shell), TRUE);
  }
  gtk_window_set_type_hint(GTK_WINDOW(city_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_window_set_default_size(GTK_WINDOW(city_dialog_shell), -1, 420);
  g_signal_connect(city_dialog_shell, "response",
                   G_CALLBACK(city_report_response_callback), nullptr);
  g_signal_connect(city_dialog_shell, "destroy",
                   G_CALLBACK(city_report_destroy_callback), nullptr);

  GtkWidget *vbox = GTK_DIALOG(city_dialog_shell)->vbox;

  gtk_box_pack_start(GTK_BOX(vbox), create_city_report_menubar(), FALSE, FALSE,
                     0);

  city_center_command = action_button(GTK_STOCK_ZOOM_FIT, "Cen_ter",
                                      G_CALLBACK(city_center_callback));
  city_popup_command = action_button(GTK_STOCK_ZOOM_IN, "_Popup",
                                     G_CALLBACK(city_popup_callback));
  city_buy_command =
      action_button(GTK_STOCK_EXECUTE, "_Buy", G_CALLBACK(city_buy_callback));
  city_refresh_command = action_button(GTK_STOCK_REFRESH, "_Refresh",
                                       G_CALLBACK(city_refresh_callback));
  gtk_dialog_add_button(GTK_DIALOG(city_dialog_shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(city_dialog_shell),
                                  GTK_RESPONSE_CLOSE);

  city_model = gtk_list_store_new(2, G_TYPE_POINTER, G_TYPE_INT);
  city_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(city_model));
  // The view holds its own reference, so the model now lives as long as the view and city_model is
  // just a borrowed pointer, as is city_selection.
  g_object_unref(city_model);
  city_selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(city_view));
  // Many rows may be selected at once, which the menus and buttons acting on several cities rely
  // on.
  gtk_tree_selection_set_mode(city_selection, GTK_SELECTION_MULTIPLE);
  g_signal_connect(city_view, "row_activated",
                   G_CALLBACK(city_activated_callback), nullptr);
  g_signal_connect(city_selection, "changed",
                   G_CALLBACK(city_selection_changed_callback), nullptr);

  for (int i = 0; i < NUM_CREPORT_COLS; i++) {
    GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn *col = gtk_tree_view_column_new_with_attributes(
        get_city_table_header(i), renderer, nullptr);

    gtk_tree_view_column_set_visible(col, city_report_specs[i].show);
    // One number links the parts of a column: i is its place in the view, its sort id, the key of
    // its sort function and its index in city_report_specs.
    gtk_tree_view_column_set_sort_column_id(col, i);
    gtk_tree_sortable_set_sort_func(GTK_TREE_SORTABLE(city_model), i,
                                    cityrep_sort_func, GINT_TO_POINTER(i),
                                    nullptr);
    // Supplies the text at drawing time, which is why no model column is bound to the renderer
    // above.
    gtk_tree_view_column_set_cell_data_func(
        col, renderer, cityrep_cell_data_func, GINT_TO_POINTER(i), nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(city_view), col);
  }

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  // Without horizontal scrolling the window has to be wide enough for the visible columns; only
  // the rows scroll.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(sw), city_view);
  gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

  city_model_init();
  // Called by hand because a new, empty selection need not emit "changed"; without this the
  // buttons would start out enabled.
  city_selection_changed_callback(city_selection, nullptr);
  // Shows the contents but not the shell itself, so the window can still be positioned before
  // popup_city_report_dialog() presents it.
  gtk_widget_show_all(vbox);
  gtk_widget_show_all(GTK_DIALOG(city_dialog_shell)->action_area);
}

} // namespace

void popup_city_report_dialog(bool make_modal)
{
  // A report that is already open is just brought to the front; make_modal then has no effect.
  if (!city_dialog_shell) {
    create_city_report_dialog(make_modal);
    gtk_set_relative_position(toplevel, city_dialog_shell, 10, 10);
    // The new window has empty select submenus, so a flag left true by an earlier window would
    // keep them empty.
    select_menu_cached = false;
  }
  gtk_window_present(GTK_WINDOW(city_dialog_shell));
  // Replaces the report's selection by the cities highlighted on the map, also when the window was
  // open before.
  hilite_cities_from_canvas();
}

void popdown_city_report_dialog(void)
{
  if (city_dialog_shell) {
    // The pointers are reset by the destroy handler, not here.
    gtk_widget_destroy(city_dialog_shell);
  }
}

void city_report_dialog_update(void)
{
  // Returning before the list is cleared matters while frozen: city_model_init() would add nothing
  // then, and the report would be left empty.
  if (!city_dialog_shell || is_report_dialogs_frozen()) {
    return;
  }

  /* The selection and the cursor, by city id. */
  const std::vector<int> selected = selected_city_ids();
  // 0 stands for no cursor, and the cursor is then not restored.
  int cursor_id = 0;
  GtkTreePath *path = nullptr;

  gtk_tree_view_get_cursor(GTK_TREE_VIEW(city_view), &path, nullptr);
  if (path) {
    GtkTreeIter it;

    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(city_model), &it, path)) {
      gtk_tree_model_get(GTK_TREE_MODEL(city_model), &it, 1, &cursor_id, -1);
    }
    // gtk_tree_view_get_cursor() hands over a path that we have to free, whether or not it led to
    // a row.
    gtk_tree_path_free(path);
  }

  // Clearing drops the rows together with their selection and cursor, so both have to be saved by
  // city id before this point.
  gtk_list_store_clear(city_model);
  city_model_init();

  /* Setting the cursor selects its row alone: the old selection is put
   * back afterwards. */
  GtkTreeIter it;

  if (cursor_id != 0 && find_city_row(cursor_id, &it)) {
    path = gtk_tree_model_get_path(GTK_TREE_MODEL(city_model), &it);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(city_view), path, nullptr, FALSE);
    gtk_tree_path_free(path);
  }
  gtk_tree_selection_unselect_all(city_selection);
  for (const int id : selected) {
    // A city that is no longer in the list is not found and quietly drops out of the selection.
    if (find_city_row(id, &it)) {
      gtk_tree_selection_select_iter(city_selection, &it);
    }
  }
  // Brings the buttons up to date even if the selection looks unchanged, as the right to give
  // orders may have changed.
  city_selection_changed_callback(city_selection, nullptr);
  select_menu_cached = false;
}

void city_report_dialog_update_city(struct city *pcity)
{
  if (!city_dialog_shell || is_report_dialogs_frozen() || !pcity) {
    return;
  }

  GtkTreeIter it;

  if (find_city_row(pcity->id, &it)) {
    // Storing the values again makes the list store report the row as changed, which has the view
    // fetch its texts anew. The pointer is replaced as well, in case the city has moved in memory.
    gtk_list_store_set(city_model, &it, 0, pcity, 1, pcity->id, -1);
    select_menu_cached = false;
  } else {
    // A city without a row is new to the report, so the whole list is rebuilt; that also clears
    // the cache flag.
    city_report_dialog_update();
  }
}

// Carries the highlighting of the map over to the report. Rows of cities that are not highlighted
// lose their selection.
void hilite_cities_from_canvas(void)
{
  if (!city_dialog_shell) {
    return;
  }
  select_exactly([](struct city *pcity) {
    return map_get_tile(pcity->x, pcity->y)->client.hilite == HILITE_CITY;
  });
}

// Adds or removes a single city and leaves the other rows alone, in contrast to
// hilite_cities_from_canvas(). A city without a row is ignored.
void toggle_city_hilite(struct city *pcity, bool on_off)
{
  GtkTreeIter it;

  if (!city_dialog_shell || !pcity || !find_city_row(pcity->id, &it)) {
    return;
  }
  if (on_off) {
    gtk_tree_selection_select_iter(city_selection, &it);
  } else {
    gtk_tree_selection_unselect_iter(city_selection, &it);
  }
}

// Gives a snapshot of the current pointers without taking references, so it must not be used after
// the window has been closed. With no report open shell, view, selection and model are null, while
// the other widget pointers may be left from an earlier window.
struct city_report_widgets city_report_get_widgets(void)
{
  struct city_report_widgets w = {};

  w.shell = city_dialog_shell;
  w.view = city_view;
  w.selection = city_selection;
  w.model = city_model;
  w.center_command = city_center_command;
  w.popup_command = city_popup_command;
  w.buy_command = city_buy_command;
  w.refresh_command = city_refresh_command;
  w.change_command = city_change_command;
  w.last_command = city_last_command;
  w.first_command = city_first_command;
  w.next_command = city_next_command;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 3; j++) {
      w.production_items[i][j] = production_items[i][j];
    }
  }
  w.change_cma_item = change_cma_item;
  w.select_command = select_command;
  w.show_command = show_command;
  w.select_menu_cached = select_menu_cached;
  return w;
}

// Gives the text the report shows for this city and column, also with no window open. The buffer
// is static, so the next call overwrites the result; copy it to keep it. A null city yields an
// empty text.
const char *city_report_cell_text(const struct city *pcity, int column)
{
  static char buf[TEXT_SIZE];

  // The column is used as an index into city_report_specs, so it has to be from 0 to
  // NUM_CREPORT_COLS - 1.
  qv_assert(column >= 0 && column < NUM_CREPORT_COLS);
  cell_text(buf, pcity, column);
  return buf;
}
