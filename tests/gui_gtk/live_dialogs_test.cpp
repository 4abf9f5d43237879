/* The unit dialogs against a real server: the unit selection window for a
 * stack of units, and a diplomat reaching a foreign city. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "climisc.h"
#include "control.h"
#include "dialogs.h"
#include "game.h"
#include "gui_live.h"
#include "map.h"
#include "player.h"
#include "unit.h"

namespace {

/* Where every unit of the player stands, when they share one tile. */
struct tile *common_tile()
{
  struct tile *ptile = nullptr;

  unit_list_iterate(&game.player_ptr->units, punit) {
    struct tile *here = map_get_tile(punit->x, punit->y);

    if (ptile && here != ptile) {
      return nullptr;
    }
    ptile = here;
  } unit_list_iterate_end;
  return ptile;
}

int own_units_doing(enum unit_activity activity)
{
  int n = 0;

  unit_list_iterate(&game.player_ptr->units, punit) {
    n += punit->activity == activity;
  } unit_list_iterate_end;
  return n;
}

TEST(LiveUnitSelect, SevenStackedUnitsFillTwoRowsOfSix)
{
  live::Game g;

  ASSERT_TRUE(g.start_server({"set xsize 40", "set ysize 25",
                              "set settlers 4", "set explorer 3",
                              "set dispersion 0", "set huts 0",
                              "set aifill 2"}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"),
                       "amber-falcon-17"))
      << g.server().output();
  ASSERT_TRUE(g.start_game()) << g.server().output();
  ASSERT_TRUE(live::wait_until([] {
    return unit_list_size(&game.player_ptr->units) == 7 && common_tile();
  })) << g.server().output();

  /* A click on the stack opens the window for it. */
  struct unit *first = unit_list_get(&game.player_ptr->units, 0);
  const int x = first->x, y = first->y;

  set_unit_focus(nullptr);
  do_map_click(x, y);
  ASSERT_TRUE(live::wait_until([] { return unit_select_dialog_shell; }));

  guint rows = 0, cols = 0;

  g_object_get(unit_select_table, "n-rows", &rows, "n-columns", &cols,
               nullptr);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(cols, 6u);

  /* Seven buttons, each with its unit's description; the eighth place of
   * the second row stays empty. */
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(unit_select_table));
  std::vector<std::string> tips;

  for (GList *l = children; l; l = l->next) {
    guint top = 0, left = 0;

    gtk_container_child_get(GTK_CONTAINER(unit_select_table),
                            GTK_WIDGET(l->data), "top-attach", &top,
                            "left-attach", &left, nullptr);
    EXPECT_LT(top * 6 + left, 7u);
    GtkTooltipsData *tip = gtk_tooltips_data_get(GTK_WIDGET(l->data));

    if (tip && tip->tip_text) {
      tips.emplace_back(tip->tip_text);
    }
  }
  g_list_free(children);
  EXPECT_EQ(tips.size(), 7u);

  std::vector<std::string> descriptions;

  unit_list_iterate(&map_get_tile(x, y)->units, punit) {
    descriptions.emplace_back(unit_description(punit));
  } unit_list_iterate_end;
  std::sort(tips.begin(), tips.end());
  std::sort(descriptions.begin(), descriptions.end());
  EXPECT_EQ(tips, descriptions);

  /* "Sentry idle": the server puts every unit to sentry. */
  gtk_dialog_response(GTK_DIALOG(unit_select_dialog_shell), 2);
  EXPECT_EQ(unit_select_dialog_shell, nullptr);
  EXPECT_TRUE(live::wait_until([] { return own_units_doing(ACTIVITY_SENTRY) == 7; }))
      << g.server().output();
}

}  // namespace
