/* The worklist editor in a city and for a global worklist, and the global
 * worklists report: what each edit stores and sends, the 16-entry cap, the
 * read-only editor of a foreign city, and the report's slots. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "city.h"
#include "climisc_items.h"
#include "game.h"
#include "player.h"
#include "support.h"
#include "wldiplo_fixture.h"
#include "wldlg.h"
#include "worklist.h"

namespace {

// Operates the worklist widgets as a player would, by activating rows, selecting, pressing keys
// and answering dialogs, then compares three things: what the lists show, what the worklist in
// memory holds and which packets went out. Items are compared as production ids, the form the list
// models hold, so worklist entries are encoded before comparing. One fixture embeds a bare editor
// in a window and binds it to a city; the other works through the global report and its windows.
// Both destroy their widgets before the game under them is torn down.
GtkTreeModel *model_of(GtkWidget *view)
{
  return gtk_tree_view_get_model(GTK_TREE_VIEW(view));
}

// Stands for a double click on a row. The row has to exist, and the path made for the call is
// freed here.
void activate_row(GtkWidget *view, int row)
{
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

  gtk_tree_view_row_activated(
      GTK_TREE_VIEW(view), path,
      gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0));
  gtk_tree_path_free(path);
}

// Replaces the selection instead of adding to it, so an empty list of rows just clears it.
void select_rows(GtkWidget *view, const std::vector<int> &rows)
{
  GtkTreeSelection *sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));

  gtk_tree_selection_unselect_all(sel);
  for (int row : rows) {
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

    gtk_tree_selection_select_path(sel, path);
    gtk_tree_path_free(path);
  }
}

// Keys such as Alt+Up act on the cursor row, so tests place it before pressing them.
void set_cursor(GtkWidget *view, int row)
{
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

  gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

// Gives -1 when the view has no cursor; callers check for that before they index with the result.
int cursor_row(GtkWidget *view)
{
  GtkTreePath *path = nullptr;

  gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &path, nullptr);
  if (!path) {
    return -1;
  }
  // The indices belong to the path, so the row is read before the path is freed.
  const int row = gtk_tree_path_get_indices(path)[0];

  gtk_tree_path_free(path);
  return row;
}

/* The entries of a worklist as production ids. */
std::vector<int> entries(const struct worklist &wl)
{
  std::vector<int> out;

  // A full worklist has no WEF_END behind its last entry, so the length is tested first.
  for (int i = 0; i < MAX_LEN_WORKLIST && wl.wlefs[i] != WEF_END; i++) {
    out.push_back(cid_encode(wl.wlefs[i] == WEF_UNIT, wl.wlids[i]));
  }
  return out;
}

// The editor on its own in a plain window, without the city dialog around it. Tests call bind
// before using the lists.
class WorklistEditor : public GtkGameTest {
protected:
  void SetUp() override
  {
    GtkGameTest::SetUp();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    editor = create_worklist();
    gtk_container_add(GTK_CONTAINER(window), editor);
    gtk_widget_show_all(window);
    parts = get_worklist_editor_parts(editor);
  }
  void TearDown() override
  {
    // The window takes the editor with it. This comes before the base class ends the game, since
    // the editor points at a worklist inside it.
    gtk_widget_destroy(window);
    pump_gtk();
    GtkGameTest::TearDown();
  }

  // The editor works on the city's own worklist, not on a copy, so edits can be read back from
  // pcity.
  void bind(struct city *pcity)
  {
    reset_worklist(editor, &pcity->worklist, pcity);
    refresh_worklist(editor);
    pump_gtk();
  }
  std::vector<int> src() { return model_ints(model_of(parts.src_view)); }
  std::vector<int> dst() { return model_ints(model_of(parts.dst_view)); }

  /* The worklists the client sent for the city since the last call. */
  std::vector<std::vector<int>> sent_worklists(int city_id)
  {
    std::vector<std::vector<int>> out;

    for (const auto &r : sent(PACKET_CITY_WORKLIST)) {
      const auto &req = r.as<packet_city_request>();

      // A request for another city fails the test here, so callers compare just the entries.
      EXPECT_EQ(req.city_id, city_id);
      out.push_back(entries(req.worklist));
    }
    return out;
  }

  GtkWidget *window = nullptr;
  GtkWidget *editor = nullptr;
  // Pointers to the editor's inner widgets, valid as long as the editor lives.
  struct worklist_editor_parts parts = {};
};

// One long sequence: each step starts from the list the step before has left, so the order of the
// blocks matters. sent_worklists empties the record each time, which ties every packet to its own
// edit.
TEST_F(WorklistEditor, EveryEditOfACityWorklistIsStoredAndSent)
{
  struct city *pcity =
      send_city(101, 0, 10, 10, "Castellmarine Havenbrook", true);

  ASSERT_NE(pcity, nullptr);
  bind(pcity);
  EXPECT_TRUE(gtk_tree_view_column_get_visible(parts.dst_col));
  EXPECT_TRUE(gtk_tree_view_column_get_visible(parts.src_col));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(parts.dst_view));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(parts.add_cmd));
  // Nothing is selected in the source list yet, so there is nothing to change to.
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(parts.change_cmd));

  const std::vector<int> items = src();

  // Rows 0, 1 and 2 are used below.
  ASSERT_GE(items.size(), 3u);

  /* Activating a source row appends it; Insert appends the selected row. */
  activate_row(parts.src_view, 0);
  EXPECT_EQ(sent_worklists(101), (std::vector<std::vector<int>>{{items[0]}}));
  select_rows(parts.src_view, {2});
  EXPECT_TRUE(press_key(parts.src_view, GDK_Insert));
  // Each packet carries the whole worklist, not just the new entry.
  EXPECT_EQ(sent_worklists(101),
            (std::vector<std::vector<int>>{{items[0], items[2]}}));
  EXPECT_EQ(entries(pcity->worklist), (std::vector<int>{items[0], items[2]}));
  // A key the editor has no use for is left for other handlers.
  EXPECT_FALSE(press_key(parts.src_view, GDK_a));

  /* Alt+Up on the first row and Alt+Down on the last move nothing and
   * send nothing, but are consumed. */
  set_cursor(parts.dst_view, 0);
  EXPECT_TRUE(press_key(parts.dst_view, GDK_Up, GDK_MOD1_MASK));
  set_cursor(parts.dst_view, 1);
  EXPECT_TRUE(press_key(parts.dst_view, GDK_Down, GDK_MOD1_MASK));
  EXPECT_TRUE(sent_worklists(101).empty());
  EXPECT_EQ(dst(), (std::vector<int>{items[0], items[2]}));

  /* Alt+Up on the second row swaps and keeps the cursor on the moved
   * row. */
  EXPECT_TRUE(press_key(parts.dst_view, GDK_Up, GDK_MOD1_MASK));
  EXPECT_EQ(cursor_row(parts.dst_view), 0);
  EXPECT_EQ(sent_worklists(101),
            (std::vector<std::vector<int>>{{items[2], items[0]}}));

  /* Delete removes every selected row at once. */
  activate_row(parts.src_view, 1);
  // Drops the packet of the preparing append. The list is now items 2, 0, 1, so deleting rows 0
  // and 2 leaves item 0.
  sent_worklists(101);
  select_rows(parts.dst_view, {0, 2});
  EXPECT_TRUE(press_key(parts.dst_view, GDK_Delete));
  EXPECT_EQ(sent_worklists(101), (std::vector<std::vector<int>>{{items[0]}}));
  // With nothing selected the key is still consumed, but no packet goes out.
  select_rows(parts.dst_view, {});
  EXPECT_TRUE(press_key(parts.dst_view, GDK_Delete));
  EXPECT_TRUE(sent_worklists(101).empty());

  /* Activating a target row removes it. */
  activate_row(parts.dst_view, 0);
  // Emptying the list is sent too, as a worklist without entries.
  EXPECT_EQ(sent_worklists(101), (std::vector<std::vector<int>>{{}}));
  EXPECT_TRUE(worklist_is_empty(&pcity->worklist));

  /* Change Production sends the selected source item. */
  select_rows(parts.src_view, {1});
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(parts.change_cmd));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(parts.help_cmd));
  gtk_button_clicked(GTK_BUTTON(parts.change_cmd));

  const auto changes = sent(PACKET_CITY_CHANGE);

  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].as<packet_city_request>().city_id, 101);
  // The id shown in the list combines kind and number; the packet carries the two apart.
  EXPECT_EQ(changes[0].as<packet_city_request>().build_id, cid_id(items[1]));
  EXPECT_EQ(changes[0].as<packet_city_request>().is_build_id_unit_id,
            cid_is_unit(items[1]));
}

// Ten entries in the city plus ten from the global worklist go past the cap of 16: the first
// sixteen are kept, in order, and the rest are dropped from the end.
TEST_F(WorklistEditor, AGlobalWorklistAddedToALongTargetKeepsSixteen)
{
  struct city *pcity =
      send_city(102, 0, 14, 8, "Tessaloniki Upon Marrowdeep", true);

  ASSERT_NE(pcity, nullptr);
  bind(pcity);

  const std::vector<int> items = src();

  ASSERT_GE(items.size(), 2u);
  for (int i = 0; i < 10; i++) {
    activate_row(parts.src_view, 0);
  }
  // Ten packets from the ten appends are of no interest here.
  sent_worklists(102);

  // The fixture has made all the global slots invalid, so this one is the only one to be offered.
  struct worklist &harvest = game.player_ptr->worklists[3];

  init_worklist(&harvest);
  sz_strlcpy(harvest.name, "Harvest Rotation");
  for (int i = 0; i < 10; i++) {
    worklist_append(&harvest, cid_id(items[1]), cid_is_unit(items[1]));
  }
  /* Only valid slots are offered, by name, rebuilt on every show. */
  GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(parts.add_cmd));
  std::vector<GtkWidget *> offered = shown_menu_items(menu);

  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(menu_item_label(offered[0]), "Harvest Rotation");
  // A second showing must replace the item, not add another one.
  EXPECT_EQ(shown_menu_items(menu).size(), 1u);

  // Shown and fetched again, because the rebuild may have destroyed the items in offered.
  gtk_menu_item_activate(GTK_MENU_ITEM(shown_menu_items(menu)[0]));
  // The view takes in all 20 rows at first; the cap applies to what is stored and sent.
  EXPECT_EQ(dst().size(), 20u);

  std::vector<int> expected(10, items[0]);

  // 10 entries are there already, which leaves room for 16 - 10 = 6 of the added ones.
  expected.insert(expected.end(), 6, items[1]);
  // The whole addition goes out as one packet, not one per entry.
  EXPECT_EQ(sent_worklists(102), (std::vector<std::vector<int>>{expected}));
  EXPECT_EQ(entries(pcity->worklist), expected);

  /* The next refresh shows what is stored. */
  refresh_worklist(editor);
  EXPECT_EQ(dst(), expected);
  EXPECT_TRUE(sent_worklists(102).empty());
}

// Player 1 owns the city. Activating a row and pressing Insert are the two ways to append, and
// both have to leave the target list empty; help stays available for the selected item.
TEST_F(WorklistEditor, AForeignCityIsShownButCannotBeEdited)
{
  struct city *foreign = send_city(201, 1, 25, 15, "Okonkwo Falls", false);

  ASSERT_NE(foreign, nullptr);
  bind(foreign);
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(parts.dst_view));
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(parts.add_cmd));

  activate_row(parts.src_view, 0);
  select_rows(parts.src_view, {0});
  EXPECT_FALSE(press_key(parts.src_view, GDK_Insert));
  EXPECT_TRUE(dst().empty());
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(parts.help_cmd));
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(parts.change_cmd));
  EXPECT_TRUE(sent(PACKET_LAST).empty());
}

// The longer list may put the item at another row, so the cursor is compared by id and not by row
// number.
TEST_F(WorklistEditor, FutureTargetsKeepTheCursorOnTheSelectedItem)
{
  struct city *pcity =
      send_city(103, 0, 30, 20, "Vesperholm on the Ashenmere", true);

  ASSERT_NE(pcity, nullptr);
  bind(pcity);

  const std::vector<int> now = src();

  ASSERT_GE(now.size(), 2u);
  select_rows(parts.src_view, {1});

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(parts.future_cmd), TRUE);
  const std::vector<int> later = src();

  EXPECT_GT(later.size(), now.size());
  // Future targets are added to the current ones; none may disappear.
  for (int id : now) {
    EXPECT_NE(std::find(later.begin(), later.end(), id), later.end()) << id;
  }
  // Guards the index below against -1.
  ASSERT_GE(cursor_row(parts.src_view), 0);
  EXPECT_EQ(later[cursor_row(parts.src_view)], now[1]);

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(parts.future_cmd), FALSE);
  EXPECT_EQ(src(), now);
  EXPECT_EQ(cursor_row(parts.src_view), 1);
}

// Tests the report through its globals worklists_shell and worklists_list, which are set once the
// report has been popped up.
class WorklistReport : public GtkGameTest {
protected:
  void TearDown() override
  {
    // A test that closed the report itself leaves the pointer null, and then there is nothing to
    // destroy.
    if (worklists_shell) {
      gtk_widget_destroy(worklists_shell);
    }
    pump_gtk();
    GtkGameTest::TearDown();
  }

  std::vector<std::string> names()
  {
    return model_strings(model_of(worklists_list));
  }
  // The responses used here are 0 for New, 1 for Delete, 2 for Properties and 3 for Close.
  void respond(int response)
  {
    gtk_dialog_response(GTK_DIALOG(worklists_shell), response);
    pump_gtk();
  }
  // Emits what the cell renderer emits when the user finishes typing, with the row as a path in
  // text form.
  void rename(int row, const char *text)
  {
    GList *cells = gtk_tree_view_column_get_cell_renderers(
        gtk_tree_view_get_column(GTK_TREE_VIEW(worklists_list), 0));
    char path[16];

    my_snprintf(path, sizeof(path), "%d", row);
    g_signal_emit_by_name(cells->data, "edited", path, text);
    g_list_free(cells);
  }

  // Points into the player's array, so writes change the slot itself; the report shows them after
  // an update.
  struct worklist *wl(int slot) { return &game.player_ptr->worklists[slot]; }
};

TEST_F(WorklistReport, NewFillsTheFirstFreeSlotAndNothingWhenFull)
{
  popup_worklists_report();
  pump_gtk();
  ASSERT_NE(worklists_shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(worklists_shell)),
               "Edit worklists");
  EXPECT_TRUE(names().empty());

  // Slot 1 is taken, so two presses of New fill slots 0 and 2 around it.
  init_worklist(wl(1));
  sz_strlcpy(wl(1)->name, "Harbour Works");
  respond(0);
  respond(0);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"new", "Harbour Works", "new"}));
  EXPECT_TRUE(wl(0)->is_valid && wl(2)->is_valid);
  EXPECT_FALSE(wl(3)->is_valid);

  // Fills slots 3 to 15 behind the report's back, hence the explicit update after the loop.
  for (int i = 0; i < MAX_NUM_WORKLISTS; i++) {
    if (!wl(i)->is_valid) {
      init_worklist(wl(i));
      my_snprintf(wl(i)->name, sizeof(wl(i)->name), "Plan %d", i);
    }
  }
  update_worklist_report_dialog();
  const std::vector<std::string> full = names();

  ASSERT_EQ(full.size(), 16u);
  respond(0);
  EXPECT_EQ(names(), full);
  // New on a full report must not overwrite the last slot either.
  EXPECT_EQ(std::string(wl(15)->name), "Plan 15");
}

TEST_F(WorklistReport, RenamingCutsToThirtyOneBytesOfWholeCharacters)
{
  init_worklist(wl(0));
  sz_strlcpy(wl(0)->name, "Grain");
  popup_worklists_report();

  // 40 bytes are well above the limit, so 31 are kept, in the slot as well as in the list.
  const std::string forty(40, 'q');

  rename(0, forty.c_str());
  EXPECT_EQ(std::string(wl(0)->name), forty.substr(0, 31));
  EXPECT_EQ(names(), (std::vector<std::string>{forty.substr(0, 31)}));

  /* 30 letters and a two-byte letter: the last whole character is the
   * 30th. */
  const std::string accented = std::string(30, 'a') + "\xc3\xa9" + "bc";

  rename(0, accented.c_str());
  EXPECT_EQ(std::string(wl(0)->name), std::string(30, 'a'));
  rename(0, "Fortress Line");
  EXPECT_EQ(std::string(wl(0)->name), "Fortress Line");
}

TEST_F(WorklistReport, PropertiesOpensOneEditorWhichDeleteAndCloseEnd)
{
  init_worklist(wl(0));
  sz_strlcpy(wl(0)->name, "Coastal Defence");
  // Slots 0 and 4 make rows 0 and 1, so a row number taken for a slot would show up as the wrong
  // worklist.
  init_worklist(wl(4));
  sz_strlcpy(wl(4)->name, "Temple Circuit");
  popup_worklists_report();

  /* No selection: Properties and Delete do nothing. */
  respond(2);
  respond(1);
  EXPECT_EQ(worklist_window(wl(0)), nullptr);
  EXPECT_EQ(names().size(), 2u);

  select_rows(worklists_list, {1});
  respond(2);
  GtkWidget *window = worklist_window(wl(4));

  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Temple Circuit");
  // Asking again finds the open window instead of making a second one.
  respond(2);
  EXPECT_EQ(worklist_window(wl(4)), window);

  /* The global editor: no Turns column, no Change Production; its edits
   * stay in memory. */
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(window)->vbox));
  // The editor is the first child of the dialog's content box.
  GtkWidget *editor = GTK_WIDGET(children->data);

  g_list_free(children);
  const struct worklist_editor_parts p = get_worklist_editor_parts(editor);

  EXPECT_FALSE(gtk_tree_view_column_get_visible(p.src_col));
  EXPECT_FALSE(gtk_tree_view_column_get_visible(p.dst_col));
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(p.change_cmd));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(p.dst_view));
  const std::vector<int> items = model_ints(model_of(p.src_view));

  ASSERT_FALSE(items.empty());
  activate_row(p.src_view, 0);
  EXPECT_EQ(entries(*wl(4)), (std::vector<int>{items[0]}));
  // An edit rewrites the entries but must leave the name in the same struct alone.
  EXPECT_STREQ(wl(4)->name, "Temple Circuit");
  EXPECT_TRUE(sent(PACKET_LAST).empty());

  /* Deleting the worklist closes its window. */
  respond(1);
  // Row 1 is still selected, so Delete acts on slot 4: window, valid flag and name all go, while
  // slot 0 stays.
  EXPECT_EQ(worklist_window(wl(4)), nullptr);
  EXPECT_FALSE(wl(4)->is_valid);
  EXPECT_STREQ(wl(4)->name, "");
  EXPECT_EQ(names(), (std::vector<std::string>{"Coastal Defence"}));

  /* Closing the report closes the editors. */
  select_rows(worklists_list, {0});
  // Opens an editor for the remaining worklist first, so that closing the report has one to end.
  respond(2);
  ASSERT_NE(worklist_window(wl(0)), nullptr);
  respond(3);
  EXPECT_EQ(worklists_shell, nullptr);
  EXPECT_EQ(worklist_window(wl(0)), nullptr);
}

} // namespace
