/* The find-city and goto dialogs: the list of cities, the map following
 * the browsed city, and the view put back unless a city was chosen. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "city.h"
#include "finddlg.h"
#include "game.h"
#include "gotodlg.h"
#include "map.h"
#include "mapview_common.h"
#include "player.h"

namespace {

void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

// Moves the map and reads back where it ended up. The tests compare with this result because it
// need not be the tile asked for.
std::pair<int, int> centre_of(int x, int y)
{
  center_tile_mapcanvas(x, y);

  std::pair<int, int> c;

  get_center_tile_mapcanvas(&c.first, &c.second);
  return c;
}

std::pair<int, int> centre()
{
  std::pair<int, int> c;

  get_center_tile_mapcanvas(&c.first, &c.second);
  return c;
}

class FindCity : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The map is global, so any earlier one is freed first. The size and topology must be set
    // before map_allocate(), which works from them.
    map_free();
    map.xsize = 40;
    map.ysize = 25;
    map.topology_id = TF_WRAPX;
    map_allocate();
    saved_nplayers = game.nplayers;
    game.nplayers = 2;
    for (int i = 0; i < 2; i++) {
      city_list_init(&game.players[i].cities);
    }
    // Added neither in order of name nor for one player only, so the sorted list of the dialog can
    // be told from the order of creation.
    add(0, 5, 5, "Zarnova");
    add(1, 30, 18, "Aldemar");
    add(0, 12, 20, "Merrowick");
  }
  void TearDown() override
  {
    for (int i = 0; i < 2; i++) {
      while (city_list_size(&game.players[i].cities) > 0) {
        struct city *pcity = city_list_get(&game.players[i].cities, 0);

        // A city leaves its owner's list before it is destroyed, so the list never holds a dead
        // pointer. Taking element 0 until the list is empty avoids stepping through a list that is
        // changing.
        city_list_unlink(&game.players[i].cities, pcity);
        remove_city_virtual(pcity);
      }
    }
    game.nplayers = saved_nplayers;
    map_free();
  }

  void add(int player, int x, int y, const char *name)
  {
    struct city *pcity =
        create_city_virtual(&game.players[player], x, y, name);

    city_list_insert_back(&game.players[player].cities, pcity);
  }

  std::vector<std::string> names()
  {
    std::vector<std::string> out;
    GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(find_view));
    GtkTreeIter it;

    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
      gchar *name;

      gtk_tree_model_get(model, &it, 0, &name, -1);
      // The model hands out its own copy of the string, which is copied once more here and then
      // freed.
      out.push_back(name);
      g_free(name);
    }
    return out;
  }

  // Selecting a row emits the signal at once, so the map can be checked without pumping events.
  void select(int row)
  {
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

    gtk_tree_selection_select_path(
        gtk_tree_view_get_selection(GTK_TREE_VIEW(find_view)), path);
    gtk_tree_path_free(path);
  }

  int saved_nplayers = 0;
};

TEST_F(FindCity, BrowsingMovesTheMapAndCancelPutsItBack)
{
  /* Where centring on the recorded centre puts the map. */
  const auto recorded = centre_of(20, 12);
  // Closing the dialog centres on the centre it recorded, which may shift the view again; the
  // expected place is therefore found by centring twice.
  const auto start = centre_of(recorded.first, recorded.second);
  const auto aldemar = centre_of(30, 18);
  const auto merrowick = centre_of(12, 20);

  // Working out the expected centres has moved the map, so it is put back before the dialog
  // records its position.
  center_tile_mapcanvas(20, 12);
  popup_find_dialog();
  pump();
  ASSERT_NE(find_dialog_shell, nullptr);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"Aldemar", "Merrowick", "Zarnova"}));

  select(0);
  EXPECT_EQ(centre(), aldemar);
  select(1);
  EXPECT_EQ(centre(), merrowick);

  /* Closed by the window manager: back to where it was. */
  gtk_widget_destroy(find_dialog_shell);
  pump();
  EXPECT_EQ(find_dialog_shell, nullptr);
  EXPECT_EQ(centre(), start);

  /* Find stays on the chosen city. */
  popup_find_dialog();
  select(0);
  select(1);
  gtk_dialog_response(GTK_DIALOG(find_dialog_shell), GTK_RESPONSE_ACCEPT);
  pump();
  EXPECT_EQ(find_dialog_shell, nullptr);
  // The same steps as above but ended by accepting, so the map stays on row 1, Merrowick.
  EXPECT_EQ(centre(), merrowick);
}

TEST_F(FindCity, TheGotoDialogNeedsAUnitInFocus)
{
  popup_goto_dialog();
  pump();
  EXPECT_EQ(goto_dialog_shell, nullptr);
}

} // namespace
