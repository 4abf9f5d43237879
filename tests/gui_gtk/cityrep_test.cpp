/* The city report: column texts and their order, the Show menu, the
 * rebuild that keeps the selection, the production and governor menus and
 * the requests of the buttons. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "attribute_store.h"
#include "city.h"
#include "city_fixture.h"
#include "cityrep.h"
#include "cityrepdata.h"
#include "climisc_items.h"
#include "cma_core.h"
#include "cma_fec.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "repodlgs_common.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* The text of a menu item: its label, or the first label of its row. */
std::string item_text(GtkWidget *item)
{
  GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));

  if (GTK_IS_LABEL(child)) {
    return gtk_label_get_text(GTK_LABEL(child));
  }
  if (GTK_IS_BOX(child)) {
    // GTK hands over the list but not the widgets in it, so only the list is freed, after the text
    // is copied into the string. The first child of the row must be a label, because it is read
    // without a check.
    GList *labels = gtk_container_get_children(GTK_CONTAINER(child));
    std::string text = gtk_label_get_text(GTK_LABEL(labels->data));

    g_list_free(labels);
    return text;
  }
  return "";
}

// Gives the items in menu order without the separators. The pointers are borrowed, so they go
// stale once the menu is rebuilt.
std::vector<GtkWidget *> items_of(GtkWidget *menu)
{
  std::vector<GtkWidget *> items;
  GList *children = gtk_container_get_children(GTK_CONTAINER(menu));

  for (GList *c = children; c; c = c->next) {
    if (!GTK_IS_SEPARATOR_MENU_ITEM(c->data)) {
      items.push_back(GTK_WIDGET(c->data));
    }
  }
  g_list_free(children);
  return items;
}

std::vector<std::string> labels_of(GtkWidget *menu)
{
  std::vector<std::string> labels;

  for (GtkWidget *item : items_of(menu)) {
    labels.push_back(item_text(item));
  }
  return labels;
}

GtkWidget *submenu(GtkWidget *item)
{
  return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
}

// The whole text must match and the first match wins. A missing label records a failure but does
// not stop the test, which goes on with a null pointer.
GtkWidget *item_named(GtkWidget *menu, const std::string &label)
{
  for (GtkWidget *item : items_of(menu)) {
    if (item_text(item) == label) {
      return item;
    }
  }
  ADD_FAILURE() << "no item " << label;
  return nullptr;
}

/* What showing a menu-bar item's menu does. */
void show_menu(GtkWidget *menubar_item)
{
  GtkWidget *menu = submenu(menubar_item);

  // The signal is emitted by hand, so whatever hangs on "show" runs without a popup on the screen.
  // GTK's own handler marks the menu visible on the way, and the hide undoes that so the next call
  // starts from a hidden menu.
  g_signal_emit_by_name(menu, "show");
  gtk_widget_hide(menu);
}

// Fixture for the report tests. It picks two unit types, an improvement and a wonder from the
// loaded rules rather than fixing their ids, and reads the open report through its model and
// selection.
class CityReport : public CityGame {
protected:
  void SetUp() override
  {
    // The base goes first, since the searches below need its player and its rules.
    CityGame::SetUp();
    // Removing entry 0 until none is left empties the list. The governor test compares whole label
    // lists, so a leftover preset would make it fail.
    while (cmafec_preset_num() > 0) {
      cmafec_preset_remove(0);
    }
    // Takes the first two buildable types in id order and then stops. With types 0, 3 and 5
    // buildable, unit_a becomes 0, unit_b becomes 3, and 5 is not looked at.
    for (int i = 0; i < game.num_unit_types && unit_b < 0; i++) {
      if (can_player_build_unit(game.player_ptr, i)) {
        (unit_a < 0 ? unit_a : unit_b) = i;
      }
    }
    // Keeps the first wonder and the first ordinary improvement. Later wonders fall through to the
    // second test and fail it there, so they cannot end up in impr.
    for (int i = 0; i < game.num_impr_types; i++) {
      if (is_wonder(i) && wonder < 0) {
        wonder = i;
      } else if (!is_wonder(i) && i != B_PALACE && i != B_CAPITAL
                 && impr < 0) {
        impr = i;
      }
    }
    // unit_b is filled only after unit_a, so this one check covers both. A fatal failure here
    // keeps the test body from running.
    ASSERT_GE(unit_b, 0);
    ASSERT_GE(impr, 0);
    ASSERT_GE(wonder, 0);
  }
  void TearDown() override
  {
    // The window is closed before the base fixture takes its game down, in the reverse of the
    // order of SetUp.
    popdown_city_report_dialog();
    CityGame::TearDown();
  }

  // Asked for again at each use, because closing the window nulls the shell and reopening it makes
  // new widgets. A copy kept across those steps would hold dead pointers.
  struct city_report_widgets w() { return city_report_get_widgets(); }

  /* Calls fn(city id, iter) for each row in the table's order. */
  template <typename Fn> void for_each_row(Fn &&fn)
  {
    GtkTreeModel *model = GTK_TREE_MODEL(w().model);
    GtkTreeIter it;

    // The iterator handed to fn belongs to this loop, so fn may change the selection but must not
    // add, remove or reorder rows.
    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
      gint id;

      // Column 1 of the model holds the city id, whereas column 1 of the view is the size. The -1
      // ends the argument list.
      gtk_tree_model_get(model, &it, 1, &id, -1);
      fn(id, &it);
    }
  }

  std::vector<int> row_ids()
  {
    std::vector<int> ids;

    for_each_row([&](int id, GtkTreeIter *) { ids.push_back(id); });
    return ids;
  }

  // Returns a set, so the tests compare which cities are selected regardless of how the rows are
  // sorted.
  std::set<int> selected()
  {
    std::set<int> ids;

    for_each_row([&](int id, GtkTreeIter *it) {
      if (gtk_tree_selection_iter_is_selected(w().selection, it)) {
        ids.insert(id);
      }
    });
    return ids;
  }

  // Replaces the selection instead of adding to it, so an empty set clears it. An id without a row
  // is passed over silently.
  void select(const std::set<int> &ids)
  {
    gtk_tree_selection_unselect_all(w().selection);
    for_each_row([&](int id, GtkTreeIter *it) {
      if (ids.count(id)) {
        gtk_tree_selection_select_iter(w().selection, it);
      }
    });
  }

  /* Three cities: 101 builds unit A, 102 unit B, 103 an improvement. */
  void three_cities()
  {
    // The arguments are id, x, y, name, size, whether a unit is being built, and the id of what is
    // built. Sizes 5, 12 and 3 are picked up by the sorting test, and the x values by the
    // continent and highlight tests.
    send_city(city_packet(101, 1, 5, "Thessaly Marrowgate", 5, true, unit_a));
    send_city(city_packet(102, 10, 5, "Ostravelle", 12, true, unit_b));
    send_city(city_packet(103, 20, 5, "Brennan Hollowmere", 3, false, impr));
  }

  /* Our cities in the order of the player's list. */
  static std::vector<int> list_order()
  {
    std::vector<int> ids;

    city_list_iterate(game.player_ptr->cities, pcity) {
      ids.push_back(pcity->id);
    } city_list_iterate_end;
    return ids;
  }

  static const char *unit_name(int type) { return get_unit_type(type)->name; }

  // -1 means not found yet; the searches in SetUp rely on it.
  int unit_a = -1, unit_b = -1, impr = -1, wonder = -1;
};

TEST_F(CityReport, HeadersAndCellsArePaddedAndSortedAsText)
{
  three_cities();
  popup_city_report_dialog(false);
  ASSERT_NE(w().shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w().shell)), "Cities");
  // Before a sort column is chosen, the rows follow the player's city list.
  EXPECT_EQ(row_ids(), list_order());

  GtkTreeView *view = GTK_TREE_VIEW(w().view);

  // A title has two lines, each padded to the width of the column, here two places.
  EXPECT_STREQ(
      gtk_tree_view_column_get_title(gtk_tree_view_get_column(view, 1)),
      "  \nSz");
  EXPECT_STREQ(
      gtk_tree_view_column_get_title(gtk_tree_view_get_column(view, 0)),
      "               \nName           ");
  EXPECT_STREQ(city_report_cell_text(find_city_by_id(102), 1), "12");
  // The full name has 18 characters; the cell keeps 14 and puts a full stop in the fifteenth
  // place.
  EXPECT_STREQ(city_report_cell_text(find_city_by_id(103), 0),
               "Brennan Hollow.");

  struct {
    int column;
    std::vector<int> order;
  } cases[] = {
      /* Sizes padded to two places: numeric order. */
      {1, {103, 101, 102}},
      /* Names: byte order. */
      {0, {103, 102, 101}},
      /* Food stocks are not padded: "10/.." and "12/.." before "5/..". */
      {26, {103, 102, 101}},
  };
  struct city *c101 = find_city_by_id(101);
  struct city *c102 = find_city_by_id(102);
  struct city *c103 = find_city_by_id(103);

  // The stocks are set after the popup and without an update, so column 26 sorts as expected only
  // if the comparison reads the cities themselves.
  c101->food_stock = 5;
  c102->food_stock = 12;
  c103->food_stock = 10;
  for (const auto &c : cases) {
    // Sizes compare as " 3", " 5" and "12", which gives 103, 101, 102. Unpadded, "12" would come
    // first. The food stocks begin with "10", "12" and "5", which gives 103, 102, 101.
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(w().model),
                                         c.column, GTK_SORT_ASCENDING);
    EXPECT_EQ(row_ids(), c.order) << "column " << c.column;
  }
}

TEST_F(CityReport, NamesThatArePrefixesSortFirst)
{
  send_city(city_packet(201, 5, 5, "Aldemarsk", 2, true, unit_a));
  send_city(city_packet(202, 12, 5, "Aldemar", 2, true, unit_a));
  send_city(city_packet(203, 19, 5, "Alde", 2, true, unit_a));
  popup_city_report_dialog(false);
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(w().model), 0,
                                       GTK_SORT_ASCENDING);
  // "Alde" begins "Aldemar", which begins "Aldemarsk". Where the shorter name runs out it must
  // sort first, so the order is the reverse of the ids.
  EXPECT_EQ(row_ids(), (std::vector<int>{203, 202, 201}));
}

TEST_F(CityReport, ShowMenuTogglesColumnsAndTheFlagsOutlastTheWindow)
{
  three_cities();
  popup_city_report_dialog(false);

  GtkWidget *show = submenu(w().show_command);
  const std::vector<std::string> labels = labels_of(show);

  /* Every column but the name. */
  ASSERT_EQ(labels.size(), static_cast<size_t>(NUM_CREPORT_COLS - 1));
  // The name is column 0 and has no item, so the first label belongs to column 1.
  EXPECT_EQ(labels[0], "Size");

  GtkTreeViewColumn *size_col =
      gtk_tree_view_get_column(GTK_TREE_VIEW(w().view), 1);
  GtkTreeViewColumn *pollution_col =
      gtk_tree_view_get_column(GTK_TREE_VIEW(w().view), 27);

  // The clicks below toggle, so their results mean something only from this start: size shown,
  // pollution hidden.
  ASSERT_TRUE(gtk_tree_view_column_get_visible(size_col));
  ASSERT_FALSE(gtk_tree_view_column_get_visible(pollution_col));
  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(show, "Size")));
  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(show, "Pollution")));
  EXPECT_FALSE(gtk_tree_view_column_get_visible(size_col));
  EXPECT_TRUE(gtk_tree_view_column_get_visible(pollution_col));
  // The flags live outside the window. That is why they survive the popdown below, and why the
  // test must set both back at the end, or later tests would open the report without its size
  // column.
  EXPECT_FALSE(*city_report_spec_show_ptr(1));
  EXPECT_TRUE(*city_report_spec_show_ptr(27));

  popdown_city_report_dialog();
  EXPECT_EQ(w().shell, nullptr);
  popup_city_report_dialog(false);
  // Fetched again because the popup built a new view; the earlier column pointer went with the old
  // window.
  size_col = gtk_tree_view_get_column(GTK_TREE_VIEW(w().view), 1);
  EXPECT_FALSE(gtk_tree_view_column_get_visible(size_col));
  EXPECT_FALSE(gtk_check_menu_item_get_active(
      GTK_CHECK_MENU_ITEM(item_named(submenu(w().show_command), "Size"))));
  *city_report_spec_show_ptr(1) = true;
  *city_report_spec_show_ptr(27) = false;
}

TEST_F(CityReport, RebuildKeepsSelectionAndCursorWhenTheOrderChanges)
{
  three_cities();
  popup_city_report_dialog(false);

  /* The cursor on 103, 101 selected too. */
  const std::vector<int> rows = row_ids();
  const int cursor_city = 103;
  const int cursor_row =
      std::find(rows.begin(), rows.end(), cursor_city) - rows.begin();
  GtkTreePath *path = gtk_tree_path_new_from_indices(cursor_row, -1);

  // Setting the cursor also selects its row and drops other selected rows. So the cursor comes
  // first and 101 is added to the selection afterwards.
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(w().view), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  path = gtk_tree_path_new_from_indices(
      std::find(rows.begin(), rows.end(), 101) - rows.begin(), -1);
  gtk_tree_selection_select_path(w().selection, path);
  gtk_tree_path_free(path);
  EXPECT_EQ(selected(), (std::set<int>{101, 103}));

  /* The last city of the player's list moves to its front. */
  const std::vector<int> before = list_order();
  struct city *moved = find_city_by_id(before.back());

  // Unlinked before it is inserted, or the city would stand in the list twice. The insert puts it
  // at the front, so the order 1, 2, 3 becomes 3, 1, 2.
  city_list_unlink(&game.player_ptr->cities, moved);
  city_list_insert(&game.player_ptr->cities, moved);
  city_report_dialog_update();

  const std::vector<int> after = row_ids();

  EXPECT_EQ(after, list_order());
  // Makes sure the order really changed; otherwise the selection check below would also hold for a
  // report that remembers row numbers instead of cities.
  EXPECT_NE(after, before);
  EXPECT_EQ(selected(), (std::set<int>{101, 103}));

  GtkTreePath *cursor = nullptr;

  // The path returned is ours to free. It is null if there is no cursor, hence the check before it
  // is used.
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(w().view), &cursor, nullptr);
  ASSERT_NE(cursor, nullptr);
  // The path gives a row number, which is turned back into a city id through the new order.
  EXPECT_EQ(after[gtk_tree_path_get_indices(cursor)[0]], cursor_city);
  gtk_tree_path_free(cursor);

  /* While the reports are frozen nothing changes; the thaw rebuilds. */
  report_dialogs_freeze();
  // The new city joins the game while the report is frozen, so the table must stay at three rows,
  // even when asked directly to update that city.
  send_city(city_packet(104, 30, 5, "Quillmoor", 4, true, unit_a));
  EXPECT_EQ(row_ids().size(), 3u);
  city_report_dialog_update_city(find_city_by_id(104));
  EXPECT_EQ(row_ids().size(), 3u);
  report_dialogs_thaw();
  city_report_dialog_update_city(find_city_by_id(104));
  EXPECT_EQ(row_ids().size(), 4u) << "a city without a row rebuilds";
}

TEST_F(CityReport, SelectionDecidesWhichCommandsAreSensitive)
{
  three_cities();
  popup_city_report_dialog(false);

  // The commands that act on selected cities. Refresh is left out, since it also works with
  // nothing selected.
  GtkWidget *commands[] = {w().change_command, w().last_command,
                           w().first_command,  w().next_command,
                           w().buy_command,    w().center_command,
                           w().popup_command};

  for (GtkWidget *c : commands) {
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(c));
  }
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(w().refresh_command));
  select({102});
  for (GtkWidget *c : commands) {
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(c));
  }
}

TEST_F(CityReport, RefreshWithNothingSelectedAsksForEveryCity)
{
  three_cities();
  popup_city_report_dialog(false);

  gtk_button_clicked(GTK_BUTTON(w().refresh_command));

  auto got = sent(PACKET_CITY_REFRESH);

  ASSERT_EQ(got.size(), 1u);
  // One request with the value 0 stands for all cities, instead of one request per city.
  EXPECT_EQ(got[0].as<struct packet_generic_integer>().value, 0);

  select({101, 103});
  gtk_button_clicked(GTK_BUTTON(w().refresh_command));
  got = sent(PACKET_CITY_REFRESH);
  // Two and not three: the request from the first click is no longer counted. The ids are compared
  // as a set, so the order of sending does not matter.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ((std::set<int>{got[0].as<struct packet_generic_integer>().value,
                           got[1].as<struct packet_generic_integer>().value}),
            (std::set<int>{101, 103}));

  /* Buy: one request per selected city we can pay for. */
  gtk_button_clicked(GTK_BUTTON(w().buy_command));
  // Cities 101 and 103 are still selected from the refresh above.
  EXPECT_EQ(sent(PACKET_CITY_BUY).size(), 2u);
}

TEST_F(CityReport, ProductionMenusAreBuiltWhenShownFromTheSelectedCities)
{
  three_cities();
  popup_city_report_dialog(false);

  GtkWidget *units_item = w().production_items[CO_CHANGE][0];

  /* No city selected: no candidate, the submenu is insensitive. */
  show_menu(w().change_command);
  EXPECT_TRUE(items_of(submenu(units_item)).empty());
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(units_item));

  select({101, 102});
  GtkWidget *before = submenu(units_item);

  show_menu(w().change_command);
  // Fetched again, since showing the menu replaces the submenu. The old pointer is only compared,
  // not used.
  GtkWidget *units = submenu(units_item);

  EXPECT_NE(units, before) << "rebuilt on every show";
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(units_item));

  /* Each unit type one of the selected cities can build, with its
   * cost in the production menus. */
  const std::vector<std::string> labels = labels_of(units);
  int expected = 0;

  // A type that both cities can build counts once, as it must have a single item. Names are found
  // despite the cost because item_text() reads only the first label of a row.
  for (int u = 0; u < game.num_unit_types; u++) {
    if (can_build_unit(find_city_by_id(101), u)
        || can_build_unit(find_city_by_id(102), u)) {
      expected++;
      EXPECT_NE(std::find(labels.begin(), labels.end(), unit_name(u)),
                labels.end())
          << unit_name(u);
    }
  }
  // The loop proves that no type is missing; the equal count proves that there is nothing extra.
  EXPECT_EQ(static_cast<int>(labels.size()), expected);

  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(units, unit_name(unit_b))));

  auto got = sent(PACKET_CITY_CHANGE);

  // City 102 already builds unit B, yet a request goes out for it as well.
  ASSERT_EQ(got.size(), 2u);
  for (const auto &r : got) {
    const auto &req = r.as<struct packet_city_request>();

    EXPECT_TRUE(req.city_id == 101 || req.city_id == 102);
    EXPECT_EQ(req.build_id, unit_b);
    EXPECT_TRUE(req.is_build_id_unit_id);
  }
}

TEST_F(CityReport, WorklistOperationsSendTheNewListAndSkipAFullOne)
{
  struct packet_city_info full =
      city_packet(301, 5, 5, "Harrowdeep", 4, true, unit_a);

  // Filled to the limit, so there is no room for a further entry, whichever end it would go to.
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    worklist_append(&full.worklist, unit_a, true);
  }

  struct packet_city_info one =
      city_packet(302, 15, 5, "Sablecross", 4, false, impr);

  worklist_append(&one.worklist, unit_a, true);
  send_city(full);
  send_city(one);
  popup_city_report_dialog(false);
  select({301, 302});

  struct {
    enum city_operation_type op;
    GtkWidget *command;
    /* Sablecross's list afterwards: (id, is unit) */
    std::vector<std::pair<int, bool>> list;
    // Whether the current production changes too. Sablecross builds impr with the list {A}. Last
    // gives {A, B} and next gives {B, A}, both leaving production alone. First makes B the
    // production and pushes the old one onto the list, giving {impr, A}.
    bool changes;
  } cases[] = {
      {CO_LAST, w().last_command, {{unit_a, true}, {unit_b, true}}, false},
      {CO_NEXT, w().next_command, {{unit_b, true}, {unit_a, true}}, false},
      {CO_FIRST, w().first_command, {{impr, false}, {unit_a, true}}, true},
  };

  // Each case starts from the same one-entry list, because the client does not alter its own copy;
  // the last check in the loop confirms this.
  for (const auto &c : cases) {
    show_menu(c.command);
    gtk_menu_item_activate(GTK_MENU_ITEM(item_named(
        submenu(w().production_items[c.op][0]), unit_name(unit_b))));

    // Both kinds of request are needed from one batch, so it is taken whole and sorted out here.
    // The pointers collected below point into this vector, which must stay unchanged while they
    // are in use.
    std::vector<FakeServer::Received> all = server->received();
    std::vector<const struct packet_city_request *> lists, changes;

    for (const auto &r : all) {
      if (r.type == PACKET_CITY_WORKLIST) {
        lists.push_back(&r.as<struct packet_city_request>());
      } else if (r.type == PACKET_CITY_CHANGE) {
        changes.push_back(&r.as<struct packet_city_request>());
      }
    }
    /* Nothing for the full list. */
    ASSERT_EQ(lists.size(), 1u) << c.op;
    EXPECT_EQ(lists[0]->city_id, 302);
    EXPECT_EQ(lists[0]->build_id, 0) << "unused fields are 0";
    // Fatal on a mismatch, so that the loop does not read past the end of the list.
    ASSERT_EQ(worklist_length(&lists[0]->worklist),
              static_cast<int>(c.list.size()));
    for (size_t i = 0; i < c.list.size(); i++) {
      int id;
      bool is_unit;

      worklist_peek_ith(&lists[0]->worklist, &id, &is_unit, i);
      EXPECT_EQ(id, c.list[i].first) << c.op << " " << i;
      EXPECT_EQ(is_unit, c.list[i].second) << c.op << " " << i;
    }
    ASSERT_EQ(changes.size(), c.changes ? 1u : 0u) << c.op;
    if (c.changes) {
      EXPECT_EQ(changes[0]->city_id, 302);
      EXPECT_EQ(changes[0]->build_id, unit_b);
    }
    /* Our copy waits for the server. */
    EXPECT_EQ(worklist_length(&find_city_by_id(302)->worklist), 1);
  }
}

TEST_F(CityReport, SelectMenuSelectsByRules)
{
  three_cities();
  send_city(city_packet(104, 30, 12, "Quillmoor", 4, false, wonder));
  /* 101 and 102 share a continent, 103 and 104 another. */
  whole_map_iterate(x, y) {
    // The cities at x 1 and 10 land on continent 1, those at x 20 and 30 on continent 2.
    map_set_continent(x, y, x < 15 ? 1 : 2);
  } whole_map_iterate_end;
  popup_city_report_dialog(false);

  GtkWidget *menu = submenu(w().select_command);
  auto run = [&](const char *label) {
    gtk_menu_item_activate(GTK_MENU_ITEM(item_named(menu, label)));
    return selected();
  };

  EXPECT_EQ(run("All Cities"), (std::set<int>{101, 102, 103, 104}));
  EXPECT_EQ(run("No Cities"), (std::set<int>{}));
  select({101});
  EXPECT_EQ(run("Invert Selection"), (std::set<int>{102, 103, 104}));
  EXPECT_EQ(run("Building Units"), (std::set<int>{101, 102}));
  // City 104 is missing although a wonder is an improvement type too; wonders have a rule of their
  // own.
  EXPECT_EQ(run("Building Improvements"), (std::set<int>{103}));
  EXPECT_EQ(run("Building Wonders"), (std::set<int>{104}));
  EXPECT_EQ(run("Coastal Cities"), (std::set<int>{101}));

  select({103});
  // No menu is shown in between, so this item has to follow the selection itself.
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(item_named(menu, "Same Island")));
  EXPECT_EQ(run("Same Island"), (std::set<int>{103, 104}));
  select({});
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(item_named(menu, "Same Island")));

  /* The item submenus: built when the menu is shown, kept until the
   * cities change. */
  ASSERT_FALSE(w().select_menu_cached);
  show_menu(w().select_command);
  EXPECT_TRUE(w().select_menu_cached);

  GtkWidget *building_unit = submenu(item_named(menu, "Building Unit"));
  std::vector<std::string> names = labels_of(building_unit);

  // Sorted on both sides, since the order of the items is not what is tested. Cities 103 and 104
  // build no units, so two names are expected.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {unit_name(unit_a), unit_name(unit_b)};

  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "no cost in the select menus";
  gtk_menu_item_activate(
      GTK_MENU_ITEM(item_named(building_unit, unit_name(unit_b))));
  EXPECT_EQ(selected(), (std::set<int>{102}));

  show_menu(w().select_command);
  // The same pointer shows that the second showing used the cached submenus.
  EXPECT_EQ(submenu(item_named(menu, "Building Unit")), building_unit);
  // Updating a single city is enough to drop the cache, but the submenus are rebuilt only at the
  // next showing.
  city_report_dialog_update_city(find_city_by_id(101));
  EXPECT_FALSE(w().select_menu_cached);
  show_menu(w().select_command);
  EXPECT_NE(submenu(item_named(menu, "Building Unit")), building_unit);

  /* A submenu without candidates is insensitive. */
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(item_named(menu, "Wonders in City")));
}

TEST_F(CityReport, GovernorMenusListPresetsAndCustomOnlyWhenUsed)
{
  three_cities();

  struct cm_parameter preset, custom;

  cmafec_get_fe_parameter(find_city_by_id(101), &preset);
  preset.minimal_surplus[FOOD] = 2;
  custom = preset;
  // One changed factor is enough for this setting to match no preset, so a city using it counts as
  // "custom".
  custom.factor[SHIELD] = 7;
  cmafec_preset_add("Grow steadily", &preset);

  popup_city_report_dialog(false);

  GtkWidget *select_menu = submenu(w().select_command);
  auto cma_labels = [&]() {
    // The update drops the cached submenus. Without it the showing would return the labels of the
    // previous call.
    city_report_dialog_update();
    show_menu(w().select_command);
    return labels_of(submenu(item_named(select_menu, "CMA")));
  };

  // The preset exists, but no city uses it yet, so it is not offered for selecting.
  EXPECT_EQ(cma_labels(), (std::vector<std::string>{"none"}));

  cma_set_parameter(ATTR_CITY_CMA_PARAMETER, 101, &preset);
  EXPECT_EQ(cma_labels(), (std::vector<std::string>{"none", "Grow steadily"}));
  cma_set_parameter(ATTR_CITY_CMA_PARAMETER, 102, &custom);
  EXPECT_EQ(cma_labels(),
            (std::vector<std::string>{"none", "custom", "Grow steadily"}));

  GtkWidget *cma = submenu(item_named(select_menu, "CMA"));

  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(cma, "custom")));
  EXPECT_EQ(selected(), (std::set<int>{102}));
  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(cma, "Grow steadily")));
  EXPECT_EQ(selected(), (std::set<int>{101}));
  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(cma, "none")));
  // City 103 was never given a governor.
  EXPECT_EQ(selected(), (std::set<int>{103}));

  /* The change menu: "none" and every preset; "none" releases. */
  select({101, 102});
  show_menu(w().change_command);

  GtkWidget *change_cma = submenu(w().change_cma_item);

  EXPECT_EQ(labels_of(change_cma),
            (std::vector<std::string>{"none", "Grow steadily"}));
  gtk_menu_item_activate(GTK_MENU_ITEM(item_named(change_cma, "none")));
  EXPECT_FALSE(cma_is_city_under_agent(find_city_by_id(101), nullptr));
  EXPECT_FALSE(cma_is_city_under_agent(find_city_by_id(102), nullptr));
  // A freeze left standing would make later updates of the report do nothing, including the one in
  // the next line.
  EXPECT_FALSE(is_report_dialogs_frozen());
  EXPECT_EQ(cma_labels(), (std::vector<std::string>{"none"}));
}

TEST_F(CityReport, MapHighlightSelectsTheCities)
{
  three_cities();
  popup_city_report_dialog(false);
  select({101});
  // These tiles hold cities 102 and 103.
  map_get_tile(10, 5)->client.hilite = HILITE_CITY;
  map_get_tile(20, 5)->client.hilite = HILITE_CITY;
  hilite_cities_from_canvas();
  // The highlight replaces the selection, so 101 drops out.
  EXPECT_EQ(selected(), (std::set<int>{102, 103}));
  // Each call changes one city and leaves the rest of the selection alone: {102, 103} loses 103
  // and gains 101.
  toggle_city_hilite(find_city_by_id(103), false);
  toggle_city_hilite(find_city_by_id(101), true);
  EXPECT_EQ(selected(), (std::set<int>{101, 102}));
  // The marks sit on the map tiles and not in the report, so they are cleared here by hand.
  map_get_tile(10, 5)->client.hilite = HILITE_NONE;
  map_get_tile(20, 5)->client.hilite = HILITE_NONE;
}

} // namespace
