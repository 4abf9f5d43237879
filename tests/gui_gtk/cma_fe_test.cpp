/* The governor page: sliders set by the program act on nothing, a slider
 * moved by the user changes the city's goal, presets are selected, added
 * and removed. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>

#include "attribute_store.h"
#include "city.h"
#include "city_fixture.h"
#include "cm.h"
#include "cma_core.h"
#include "cma_fe.h"
#include "cma_fec.h"
#include "game.h"
#include "gui_main.h"

namespace {

// Each test gets city 501 with its governor page packed into a window of its own. The presets do
// not belong to a city, so they are emptied before and after each test, or one test's presets
// would turn up as rows in the next.
class GovernorPage : public CityGame {
protected:
  void SetUp() override
  {
    CityGame::SetUp();
    // Removing index 0 until the count is 0 needs no index that moves as the list shrinks.
    while (cmafec_preset_num() > 0) {
      cmafec_preset_remove(0);
    }
    pcity =
        send_city(city_packet(501, 8, 8, "Carrowmere Eastholt", 4, true, 0));
    // When this fails the test body is skipped but TearDown still runs, with window still null.
    ASSERT_NE(pcity, nullptr);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    page = create_cma_dialog(pcity);
    // The page lives inside the window from here on, so destroying the window is enough to destroy
    // the page too.
    gtk_container_add(GTK_CONTAINER(window), page->shell);
    gtk_widget_show(window);
    pump_gtk();
  }
  void TearDown() override
  {
    // Null when SetUp stopped before the window was made.
    if (window) {
      gtk_widget_destroy(window);
    }
    // Nothing closes the page by hand here: destroying the window must also take the dialog out of
    // the lookup by city.
    EXPECT_EQ(get_cma_dialog(pcity), nullptr) << "freed with its page";
    while (cmafec_preset_num() > 0) {
      cmafec_preset_remove(0);
    }
    CityGame::TearDown();
  }

  // Builds a goal that differs from the others in two places only. goal(2, 5) asks for a food
  // surplus of at least 2 and weighs shields by 5; the other surpluses stay at -20 and the other
  // weights at 1. require_happy stays false from the zeroed struct.
  static struct cm_parameter goal(int food, int shield_factor)
  {
    struct cm_parameter p = {};

    for (int i = 0; i < NUM_STATS; i++) {
      p.minimal_surplus[i] = -20;
      p.factor[i] = 1;
    }
    // Set after the loop, which would otherwise overwrite both values.
    p.minimal_surplus[FOOD] = food;
    p.factor[SHIELD] = shield_factor;
    p.happy_factor = 3;
    p.allow_specialists = true;
    p.factor_target = FT_SURPLUS;
    return p;
  }

  /* A new page, with the presets as they are now. */
  void reopen()
  {
    // The old page goes with its window before the new one is made, so the city has one page at a
    // time. Widget pointers taken from the old page are invalid afterwards.
    gtk_widget_destroy(window);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    page = create_cma_dialog(pcity);
    gtk_container_add(GTK_CONTAINER(window), page->shell);
    gtk_widget_show(window);
    pump_gtk();
  }

  // Reads the goal stored for the city, not the slider positions, so a test can tell whether a
  // change on the page reached the store.
  struct cm_parameter fe_parameter()
  {
    struct cm_parameter p;

    cmafec_get_fe_parameter(pcity, &p);
    return p;
  }

  bool is_fe_parameter(const struct cm_parameter &expected)
  {
    const struct cm_parameter now = fe_parameter();

    return cm_are_parameter_equal(&expected, &now);
  }

  int selected_row() { return gtk_tree_selection_get_row_of(page); }

  // Takes the page as an argument so that a second city's page can be asked as well. Returns -1
  // when no row is selected.
  static int gtk_tree_selection_get_row_of(struct cma_dialog *d)
  {
    GtkTreeModel *model;
    GtkTreeIter it;

    if (!gtk_tree_selection_get_selected(d->selection, &model, &it)) {
      return -1;
    }
    // The model hands out a new path that the caller frees. The index array belongs to the path,
    // so the row is copied out before the path is freed.
    GtkTreePath *path = gtk_tree_model_get_path(model, &it);
    const int row = gtk_tree_path_get_indices(path)[0];

    gtk_tree_path_free(path);
    return row;
  }

  // A null parent makes GTK count the top-level rows, which in this flat list is one for each
  // preset.
  int rows()
  {
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(page->store),
                                          nullptr);
  }

  struct city *pcity = nullptr;
  GtkWidget *window = nullptr;
  struct cma_dialog *page = nullptr;
};

// Walks one page through three states, a reachable goal without the governor, a governed city and
// an unreachable goal, and checks the three command buttons in each.
TEST_F(GovernorPage, RefreshSetsTheSlidersWithoutActingOnThem)
{
  /* A slider change acted upon would store the weights as surpluses. */
  struct cm_parameter p = goal(0, 9);

  // A marker: a change made on the page stores FT_SURPLUS, as the next test shows. If the refresh
  // acted on its own slider changes, FT_EXTRA would be lost and the comparison below would fail.
  p.factor_target = FT_EXTRA;
  cmafec_set_fe_parameter(pcity, &p);
  refresh_cma_dialog(pcity, REFRESH_ALL);

  EXPECT_TRUE(is_fe_parameter(p));
  EXPECT_EQ(gtk_adjustment_get_value(page->minimal_surplus[FOOD]), 0);
  EXPECT_EQ(gtk_adjustment_get_value(page->minimal_surplus[GOLD]), -20);
  EXPECT_EQ(gtk_adjustment_get_value(page->factor[SHIELD]), 9);
  // The weight array has one slider more than there are stats; the one at index NUM_STATS holds
  // happy_factor, which goal() sets to 3.
  EXPECT_EQ(gtk_adjustment_get_value(page->factor[NUM_STATS]), 3);
  EXPECT_FALSE(
      gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(page->happy_button)));
  EXPECT_TRUE(server->received().empty());
  // Storing a goal for the page does not hand the city to the governor.
  EXPECT_FALSE(cma_is_city_under_agent(pcity, nullptr));

  /* A goal the city can meet, not governed: apply and control. */
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(page->change_command));
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(page->perm_command));
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->release_command));

  /* Governed: only release.  Refreshing a governed city re-applies
   * nothing either. */
  cma_set_parameter(ATTR_CITY_CMA_PARAMETER, pcity->id, &p);
  refresh_cma_dialog(pcity, REFRESH_ALL);
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->change_command));
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->perm_command));
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(page->release_command));
  EXPECT_TRUE(server->received().empty());
  EXPECT_TRUE(cma_is_city_under_agent(pcity, nullptr));

  /* More food than the land gives: no arrangement, neither apply nor
   * control. */
  struct cm_parameter impossible = goal(20, 1);

  impossible.require_happy = true;
  // Storing zero bytes takes the attribute away again, so the city is no longer governed and the
  // release button must go insensitive below.
  attr_city_set(ATTR_CITY_CMA_PARAMETER, pcity->id, 0, nullptr);
  cmafec_set_fe_parameter(pcity, &impossible);
  refresh_cma_dialog(pcity, REFRESH_ALL);
  EXPECT_TRUE(
      gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(page->happy_button)));
  EXPECT_TRUE(is_fe_parameter(impossible));
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->change_command));
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->perm_command));
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(page->release_command));
}

TEST_F(GovernorPage, MovingASliderStoresTheGoalAndShowsItsResult)
{
  // The goal starts with FT_EXTRA and a trade weight of 1, so both the moved slider and the
  // rebuilt target show up in the stored goal.
  struct cm_parameter p = goal(0, 1);

  p.factor_target = FT_EXTRA;
  cmafec_set_fe_parameter(pcity, &p);
  refresh_cma_dialog(pcity, REFRESH_ALL);
  // Emptied so that the text compared below can only have been written in answer to the changes
  // that follow.
  gtk_label_set_text(GTK_LABEL(page->result_label), "");

  // The stored weight is a whole number and the fraction is cut off, not rounded: 12.7 becomes 12,
  // not 13.
  gtk_adjustment_set_value(page->factor[TRADE], 12.7);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page->happy_button), TRUE);

  struct cm_parameter now = fe_parameter();

  EXPECT_EQ(now.factor[TRADE], 12);
  EXPECT_TRUE(now.require_happy);
  // A change stores the whole goal as the page shows it, so values whose sliders were not moved,
  // here -20 and the happy weight 3, must come through unchanged.
  EXPECT_EQ(now.minimal_surplus[SCIENCE], -20);
  EXPECT_EQ(now.factor_target, FT_SURPLUS);
  EXPECT_EQ(now.happy_factor, 3);

  struct cm_result result;

  // The result is worked out a second time from the stored goal, so the label must describe that
  // goal with its 12 and not the slider's 12.7.
  cm_query_result(pcity, &now, &result);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(page->result_label)),
               cmafec_get_result_descr(pcity, &result, &now));
  /* The sliders stay where the user put them. */
  EXPECT_EQ(gtk_adjustment_get_value(page->factor[TRADE]), 12.7);
  EXPECT_TRUE(server->received().empty());
}

TEST_F(GovernorPage, PresetsSelectTheirGoalAndNoneMatchesACustomGoal)
{
  // The tooltip is only of use while the list is empty: it is enabled here and must be disabled
  // once the reopened page has presets to show.
  GtkTooltipsData *tip = gtk_tooltips_data_get(page->preset_list);

  ASSERT_NE(tip, nullptr);
  EXPECT_STREQ(tip->tip_text, "For information on:\nCMA and presets\n"
                              "including sample presets,\nsee README.cma.");
  EXPECT_TRUE(page->tips->enabled) << "no presets: the tooltip helps";

  struct cm_parameter a = goal(1, 1), b = goal(2, 5);

  cmafec_preset_add("Steady growth", &a);
  cmafec_preset_add("Workshop", &b); /* added first in the list */
  // The goal equals "Steady growth". As the later preset goes in front, Workshop is row 0 and
  // Steady growth row 1, which is the row expected to be selected below.
  cmafec_set_fe_parameter(pcity, &a);
  reopen();
  refresh_cma_dialog(pcity, REFRESH_ALL);
  ASSERT_EQ(rows(), 2);
  EXPECT_FALSE(page->tips->enabled);
  EXPECT_EQ(selected_row(), 1);

  /* Choosing a row makes its preset the city's goal. */
  GtkTreePath *path = gtk_tree_path_new_from_indices(0, -1);

  // Selecting from the program raises the same signal as a click on the row, so the page's own
  // handler copies the preset into the goal and sets the sliders.
  gtk_tree_selection_select_path(page->selection, path);
  gtk_tree_path_free(path);
  EXPECT_TRUE(is_fe_parameter(b));
  EXPECT_EQ(gtk_adjustment_get_value(page->factor[SHIELD]), 5);

  /* A goal of no preset: no row. */
  gtk_adjustment_set_value(page->factor[GOLD], 4);
  EXPECT_EQ(selected_row(), -1);
  EXPECT_TRUE(server->received().empty());
}

// Follows the name dialog through both endings, accepted with Enter and cancelled, and checks that
// a second open page learns of the new preset.
TEST_F(GovernorPage, NewPresetTakesTheNameAndTheCurrentGoal)
{
  struct cm_parameter p = goal(2, 3);

  cmafec_set_fe_parameter(pcity, &p);
  refresh_cma_dialog(pcity, REFRESH_ALL);

  /* Another city's page, open at the same time. */
  struct city *other =
      send_city(city_packet(502, 20, 8, "Wexford Dunmarrow", 3, true, 0));
  GtkWidget *other_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  struct cma_dialog *other_page = create_cma_dialog(other);

  gtk_container_add(GTK_CONTAINER(other_window), other_page->shell);
  // Both cities get the same goal, so the preset made on the first page must be selected on the
  // second page too.
  cmafec_set_fe_parameter(other, &p);
  refresh_cma_dialog(other, REFRESH_ALL);

  gtk_button_clicked(GTK_BUTTON(page->add_preset_command));
  ASSERT_NE(page->name_shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(page->name_shell)),
               "Name new preset");

  // The dialog keeps its text entry as object data under this key, which saves a search through
  // its widgets.
  GtkWidget *entry =
      GTK_WIDGET(g_object_get_data(G_OBJECT(page->name_shell), "iinput"));

  // There is no preset yet and so no selected row to take a name from, which leaves the default
  // text.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "new preset");
  gtk_entry_set_text(GTK_ENTRY(entry), "Harbour trade and science first");
  // Activating the entry is what pressing Enter does, and it must accept the name without a click
  // on a button.
  gtk_widget_activate(entry);
  pump_gtk();
  EXPECT_EQ(page->name_shell, nullptr);
  ASSERT_EQ(cmafec_preset_num(), 1);
  EXPECT_STREQ(cmafec_preset_get_descr(0), "Harbour trade and science first");
  EXPECT_TRUE(cm_are_parameter_equal(cmafec_preset_get_parameter(0), &p));
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(selected_row(), 0) << "the city's goal is the new preset";
  EXPECT_EQ(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(other_page->store),
                                           nullptr),
            1)
      << "every page lists the presets";
  EXPECT_EQ(gtk_tree_selection_get_row_of(other_page), 0);
  // TearDown only destroys the fixture's own window, so this one has to go here.
  gtk_widget_destroy(other_window);
  EXPECT_EQ(get_cma_dialog(other), nullptr);

  /* With a row selected its name is offered; Cancel adds nothing. */
  gtk_button_clicked(GTK_BUTTON(page->add_preset_command));
  entry = GTK_WIDGET(g_object_get_data(G_OBJECT(page->name_shell), "iinput"));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)),
               "Harbour trade and science first");
  GList *buttons = gtk_container_get_children(
      GTK_CONTAINER(GTK_DIALOG(page->name_shell)->action_area));

  for (GList *b = buttons; b; b = b->next) {
    // A button made from a stock item returns the stock id as its label, not the translated text,
    // so the comparison works in any language.
    if (std::string(gtk_button_get_label(GTK_BUTTON(b->data)))
        == GTK_STOCK_CANCEL) {
      gtk_button_clicked(GTK_BUTTON(b->data));
      // The click destroys the dialog and its buttons, so the loop must not look at the other
      // entries afterwards.
      break;
    }
  }
  g_list_free(buttons);
  EXPECT_EQ(page->name_shell, nullptr);
  EXPECT_EQ(cmafec_preset_num(), 1);
}

// Covers the three ways to ask for a removal, activating a row, the Delete key and the delete
// button, and the ways the question ends: No, Yes and the page closing under it.
TEST_F(GovernorPage, ActivatingOrDeletingARowAsksBeforeRemoving)
{
  struct cm_parameter a = goal(1, 1), b = goal(2, 5);

  cmafec_preset_add("Steady growth", &a);
  cmafec_preset_add("Workshop", &b);
  reopen();

  // Equal to neither preset, so no row is selected at first and a preset applied by mistake would
  // show.
  struct cm_parameter custom = goal(0, 2);

  cmafec_set_fe_parameter(pcity, &custom);
  refresh_cma_dialog(pcity, REFRESH_ALL);

  /* A double click asks; it does not apply the preset. */
  GtkTreePath *path = gtk_tree_path_new_from_indices(1, -1);

  // Emits the signal a double click would cause. Row 1 is the preset added first, Steady growth,
  // whose name becomes the title of the question.
  gtk_tree_view_row_activated(
      GTK_TREE_VIEW(page->preset_list), path,
      gtk_tree_view_get_column(GTK_TREE_VIEW(page->preset_list), 0));
  gtk_tree_path_free(path);
  ASSERT_NE(page->preset_remove_shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(page->preset_remove_shell)),
               "Steady growth");
  EXPECT_EQ(
      gtk_window_get_transient_for(GTK_WINDOW(page->preset_remove_shell)),
      GTK_WINDOW(window));
  EXPECT_TRUE(is_fe_parameter(custom));

  gtk_dialog_response(GTK_DIALOG(page->preset_remove_shell), GTK_RESPONSE_NO);
  EXPECT_EQ(page->preset_remove_shell, nullptr);
  EXPECT_EQ(cmafec_preset_num(), 2);

  /* The Delete key on the selected row asks too; Yes removes. */
  path = gtk_tree_path_new_from_indices(0, -1);
  // Selecting row 0 also makes Workshop the city's goal, which matters again once that preset has
  // been removed.
  gtk_tree_selection_select_path(page->selection, path);
  gtk_tree_path_free(path);

  GdkEventKey key = {};
  gboolean handled = FALSE;

  key.type = GDK_KEY_PRESS;
  // The list has a GDK window because the page was shown in reopen().
  key.window = page->preset_list->window;
  key.keyval = GDK_Delete;
  // The signal goes straight to the list, so the test does not depend on keyboard focus. The
  // handler's return value lands in handled; TRUE stops the key from being processed further.
  g_signal_emit_by_name(page->preset_list, "key-press-event", &key, &handled);
  EXPECT_TRUE(handled);
  ASSERT_NE(page->preset_remove_shell, nullptr);
  // While the question is open, id holds the index of the preset to remove; once it is answered,
  // it goes back to -1.
  EXPECT_EQ(page->id, 0);
  gtk_dialog_response(GTK_DIALOG(page->preset_remove_shell), GTK_RESPONSE_YES);
  EXPECT_EQ(page->id, -1);
  ASSERT_EQ(cmafec_preset_num(), 1);
  EXPECT_STREQ(cmafec_preset_get_descr(0), "Steady growth");
  EXPECT_EQ(rows(), 1);

  /* A question still open goes with the page. */
  gtk_button_clicked(GTK_BUTTON(page->del_preset_command));
  EXPECT_EQ(page->preset_remove_shell, nullptr) << "no row selected";
  path = gtk_tree_path_new_from_indices(0, -1);
  gtk_tree_selection_select_path(page->selection, path);
  gtk_tree_path_free(path);
  gtk_button_clicked(GTK_BUTTON(page->del_preset_command));
  ASSERT_NE(page->preset_remove_shell, nullptr);

  GtkWidget *question = page->preset_remove_shell;

  // The page struct is gone after closing, so its pointer can't be read then. The weak pointer is
  // set to null by GObject when the question is destroyed, which is what the last check relies on.
  g_object_add_weak_pointer(G_OBJECT(question),
                            reinterpret_cast<gpointer *>(&question));
  close_cma_dialog(pcity);
  EXPECT_EQ(get_cma_dialog(pcity), nullptr);
  EXPECT_EQ(question, nullptr);
}

} // namespace
