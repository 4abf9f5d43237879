/* The units report in a real game: the rows a person reads and Find
 * Nearest, which makes the nearest idle unit of the chosen type the focus
 * unit and shows it in the middle of the map. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "control.h"
#include "game.h"
#include "gui_live.h"
#include "gui_main.h"
#include "map.h"
#include "mapview_common.h"
#include "player.h"
#include "repodlgs.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* The text the list draws in a cell (what a person reads there). */
std::string rendered(GtkTreeView *view, int row, int col)
{
  GtkTreeModel *model = gtk_tree_view_get_model(view);
  GtkTreeViewColumn *column = gtk_tree_view_get_column(view, col);
  GtkTreeIter it;
  std::string out;

  if (!column || !gtk_tree_model_iter_nth_child(model, &it, nullptr, row)) {
    return "<none>";
  }
  gtk_tree_view_column_cell_set_cell_data(column, model, &it, FALSE, FALSE);

  GList *cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));

  for (GList *l = cells; l; l = l->next) {
    if (GTK_IS_CELL_RENDERER_TEXT(l->data)) {
      gchar *text = nullptr;

      g_object_get(l->data, "text", &text, nullptr);
      out += text ? text : "";
      g_free(text);
    }
  }
  g_list_free(cells);
  return out;
}

int rows(GtkTreeView *view)
{
  return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(view),
                                        nullptr);
}

bool probe_response_sensitive(GtkWidget *dialog, int response)
{
  GList *kids = gtk_container_get_children(
      GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
  bool found = false;

  for (GList *l = kids; l; l = l->next) {
    GtkWidget *w = static_cast<GtkWidget *>(l->data);

    if (gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), w)
        == response) {
      found = GTK_WIDGET_IS_SENSITIVE(w);
    }
  }
  g_list_free(kids);
  return found;
}

/* Clicks the dialog's button of this response, as a person does. */
void click_response(GtkWidget *dialog, int response)
{
  GList *kids = gtk_container_get_children(
      GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));

  for (GList *l = kids; l; l = l->next) {
    GtkWidget *w = static_cast<GtkWidget *>(l->data);

    if (gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), w) == response
        && GTK_IS_BUTTON(w)) {
      gtk_button_clicked(GTK_BUTTON(w));
    }
  }
  g_list_free(kids);
}

/* Where a scroll bar of the map stands. */
enum class bar_at {
  lower_end,
  between,
  upper_end
};

bar_at scroll_bar_position(GtkWidget *bar)
{
  GtkAdjustment *adj = gtk_range_get_adjustment(GTK_RANGE(bar));

  if (adj->value <= adj->lower) {
    return bar_at::lower_end;
  }
  if (adj->value >= adj->upper - adj->page_size) {
    return bar_at::upper_end;
  }
  return bar_at::between;
}

/* The map view shows the tile in its middle, or as near as the map's edges
 * let it scroll: on an axis where the middle falls short of the tile, that
 * axis's scroll bar stands at its end towards the tile. */
void expect_centred_on(int x, int y)
{
  int cx, cy;

  get_center_tile_mapcanvas(&cx, &cy);
  if (sq_map_distance(cx, cy, x, y) <= 2) {
    return;
  }

  int nat_cx, nat_cy, nat_x, nat_y;

  map_to_native_pos(&nat_cx, &nat_cy, cx, cy);
  map_to_native_pos(&nat_x, &nat_y, x, y);

  const struct {
    const char *axis;
    int centre, tile;
    GtkWidget *bar;
  } axes[] = {
      {"x", nat_cx, nat_x, map_horizontal_scrollbar},
      {"y", nat_cy, nat_y, map_vertical_scrollbar},
  };

  for (const auto &a : axes) {
    if (a.centre != a.tile) {
      EXPECT_EQ(scroll_bar_position(a.bar),
                a.tile > a.centre ? bar_at::upper_end : bar_at::lower_end)
          << "short of the tile in " << a.axis << " without an edge: centre "
          << cx << "," << cy << " tile " << x << "," << y;
    }
  }
}

void select_row(GtkTreeView *view, int n)
{
  GtkTreePath *path = gtk_tree_path_new_from_indices(n, -1);

  gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), path);
  gtk_tree_path_free(path);
}

/* The map seed: 0 lets the server pick one from the clock; 847333 put the
 * start units at the southern edge, where the view cannot scroll far
 * enough to have them in its very middle. */
class LiveUnitsReport : public ::testing::TestWithParam<int> {};

TEST_P(LiveUnitsReport, RowsReadWellAndFindNearestFocusesAndCentres)
{
  live::Game g;
  const std::string seed = std::to_string(GetParam());

  ASSERT_TRUE(g.start_server({"set xsize 60", "set ysize 40", "set aifill 3",
                              "set settlers 2", "set explorer 1",
                              "set seed " + seed, "set randseed " + seed}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
      << g.server().output();
  ASSERT_TRUE(g.start_game()) << g.server().output();

  struct player *me = game.player_ptr;

  ASSERT_GE(unit_list_size(&me->units), 2);

  popup_activeunits_report_dialog(false);
  live::pump();
  ASSERT_NE(activeunits_report_dialog(), nullptr);

  GtkTreeView *view = activeunits_report_list();
  const int n = rows(view);

  ASSERT_GE(n, 3);
  /* Every row a person reads has a name; the gap before the totals is
   * blank, not a nameless row of zeros. */
  for (int r = 0; r < n - 2; r++) {
    EXPECT_NE(rendered(view, r, 0), "") << r;
    EXPECT_NE(rendered(view, r, 3), "") << r;
  }
  for (int c = 0; c < 7; c++) {
    if (c == 1) {
      continue; /* the upgrade toggle, hidden there */
    }
    EXPECT_EQ(rendered(view, n - 2, c), "") << "column " << c;
  }
  EXPECT_EQ(rendered(view, n - 1, 0), "Totals:");
  EXPECT_EQ(rendered(view, n - 1, 3),
            std::to_string(unit_list_size(&me->units)));

  /* Two types: put the focus on a unit of one, find the other. */
  struct unit *first = unit_list_get(&me->units, 0);
  struct unit *other = nullptr;

  unit_list_iterate(me->units, punit) {
    if (punit->type != first->type) {
      other = punit;
    }
  } unit_list_iterate_end;
  ASSERT_NE(other, nullptr) << "the start units are of one type";

  const int wanted = other->type;
  int row = -1;

  for (int r = 0; r < n - 2; r++) {
    if (rendered(view, r, 0) == get_unit_type(wanted)->name) {
      row = r;
    }
  }
  ASSERT_GE(row, 0) << get_unit_type(wanted)->name;

  set_unit_focus(first);
  /* The map looks somewhere else: far away from the unit. */
  center_tile_mapcanvas((other->x + map.xsize / 2) % map.xsize,
                        (other->y + map.ysize / 2) % map.ysize);
  live::pump();

  select_row(view, row);
  live::pump();
  /* The report is refilled (Refresh, or the server sending the player):
   * the chosen row stays chosen. */
  gtk_dialog_response(GTK_DIALOG(activeunits_report_dialog()), 3);
  live::pump();
  ASSERT_TRUE(probe_response_sensitive(activeunits_report_dialog(), 1));
  click_response(activeunits_report_dialog(), 1);
  live::pump();

  struct unit *focus = get_unit_in_focus();

  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->type, wanted);
  /* The map looks at the unit found. */
  expect_centred_on(focus->x, focus->y);
  EXPECT_TRUE(tile_visible_and_not_on_border_mapcanvas(focus->x, focus->y));

  popdown_activeunits_report_dialog();
  live::pump();
}

INSTANTIATE_TEST_SUITE_P(Seeds, LiveUnitsReport, ::testing::Values(0, 847333));

} // namespace
