/* The help browser: the topic tree and its history, the technology tree
 * with its twenty levels, the figure tables and the links. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "colors.h"
#include "game.h"
#include "helpdata.h"
#include "helpdlg.h"
#include "options.h"
#include "report_rules.h"
#include "shared.h"
#include "tech.h"
#include "unittype.h"

namespace {

using probe::label_text;
using probe::pump;

// Drives the single help browser as a user would, by opening topics, sending dialog responses and
// clicking links, and compares what it then shows. The helpers turn text buffers, tree models and
// link rows into plain strings, so that a whole page can be checked in one comparison. The fixture
// builds a small ruleset and the help topics before each test and takes them down in reverse
// order. Responses 1 and 2 step back and forward in the history.
std::string buffer_text(GtkTextBuffer *buf)
{
  GtkTextIter start, end;

  gtk_text_buffer_get_bounds(buf, &start, &end);

  gchar *text = gtk_text_buffer_get_text(buf, &start, &end, TRUE);
  std::string s = text;

  g_free(text);
  return s;
}

// A frame without a label gives a null pointer, which becomes an empty text here.
std::string frame_title()
{
  const char *t = gtk_frame_get_label(help_dialog_frame());

  return t ? t : "";
}

// Topics below a branch keep their leading space, so the tests expect " Stage 07" where the popup
// call was given "Stage 07".
std::string shown_topic()
{
  const struct help_item *p = help_dialog_shown();

  return p ? p->topic : "";
}

bool response_sensitive(int response)
{
  return probe::response_sensitive(GTK_DIALOG(help_dialog()), response);
}

/* The row of the tree store as "name/steps" lines, indented by depth. */
void dump_rows(GtkTreeModel *model, GtkTreeIter *parent, int depth,
               std::vector<std::string> *out)
{
  GtkTreeIter it;

  // A null parent starts at the top-level rows. Each call has its own iterator, so the recursion
  // does not disturb the loop above it.
  for (bool more = gtk_tree_model_iter_children(model, &it, parent); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar *name;
    gint steps;

    gtk_tree_model_get(model, &it, 0, &name, 1, &steps, -1);
    // The depth becomes leading spaces: a known technology two levels down reads "  Stage 02/0".
    // The name is a copy made by the model, hence the g_free() after it.
    out->push_back(std::string(depth, ' ') + name + "/"
                   + std::to_string(steps));
    g_free(name);
    dump_rows(model, &it, depth + 1, out);
  }
}

std::vector<std::string> tech_rows()
{
  std::vector<std::string> rows;

  dump_rows(gtk_tree_view_get_model(help_dialog_tech_tree()), nullptr, 0,
            &rows);
  return rows;
}

// An empty level counts 0 and each row adds 1 to the deepest level below it, so a single chain of
// twenty rows gives 20.
int tree_depth(GtkTreeModel *model, GtkTreeIter *parent)
{
  GtkTreeIter it;
  int deepest = 0;

  for (bool more = gtk_tree_model_iter_children(model, &it, parent); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    deepest = std::max(deepest, 1 + tree_depth(model, &it));
  }
  return deepest;
}

/* Every widget below w, depth first. */
void walk(GtkWidget *w, const std::function<void(GtkWidget *)> &f)
{
  f(w);
  if (GTK_IS_CONTAINER(w)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(w));

    for (GList *l = children; l; l = l->next) {
      walk(static_cast<GtkWidget *>(l->data), f);
    }
    // The list belongs to the caller but the widgets in it do not, so only the list is freed.
    g_list_free(children);
  }
}

/* The texts of the technology page's link rows, one line per row. */
std::vector<std::string> link_rows()
{
  std::vector<std::string> rows;
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(help_dialog_link_box()));

  for (GList *l = children; l; l = l->next) {
    auto *w = static_cast<GtkWidget *>(l->data);

    if (!GTK_IS_HBOX(w)) {
      continue;
    }

    std::string row;

    walk(w, [&row](GtkWidget *c) {
      if (GTK_IS_LABEL(c)) {
        // Labels inside buttons are reached too, since a button is a container. An empty last
        // label still adds its separator, which is why some expected rows end in "|".
        row += (row.empty() ? "" : "|") + label_text(c);
      }
    });
    rows.push_back(row);
  }
  g_list_free(children);
  return rows;
}

/* The link button holding the label text on the technology page. */
GtkWidget *link_button(const std::string &text)
{
  GtkWidget *found = nullptr;

  // The first button with exactly this text wins; the walk goes on to the end but found is not
  // overwritten. Null when no button matches.
  walk(help_dialog_link_box(), [&](GtkWidget *c) {
    if (!found && GTK_IS_BUTTON(c) && GTK_IS_LABEL(GTK_BIN(c)->child)
        && label_text(GTK_BIN(c)->child) == text) {
      found = c;
    }
  });
  return found;
}

class HelpBrowser : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved_solid = solid_color_behind_units;
    solid_color_behind_units = true;
    // The rules must exist before the help texts are booted, because the second boot takes topics
    // from them.
    rules = std::make_unique<ReportRules>();
    /* The first boot reads only the text topics; the next one adds the
     * ruleset's. */
    boot_help_texts();
    boot_help_texts();
  }
  void TearDown() override
  {
    // The browser goes first, as it holds a pointer to the topic it shows; the topics and then the
    // rules can be freed after it.
    popdown_help_dialog();
    pump();
    free_help_texts();
    rules.reset();
    solid_color_behind_units = saved_solid;
  }

  std::unique_ptr<ReportRules> rules;
  bool saved_solid = false;
};

TEST_F(HelpBrowser, AboutShowsTheNameAndVersionAndSameRowAddsNoHistory)
{
  popup_help_dialog_string("About");
  pump();
  ASSERT_NE(help_dialog(), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(help_dialog())),
               "Quorvan Help Browser");
  // The "About" page is titled with the program's name and version instead of its topic.
  EXPECT_EQ(frame_title(), quorvan_name_version());
  EXPECT_NE(buffer_text(help_dialog_text()).find("turn-based strategy game"),
            std::string::npos);
  EXPECT_EQ(help_dialog_history_length(), 1);
  EXPECT_EQ(help_dialog_history_pos(), 0);
  // With one entry at position 0 there is nowhere to go in either direction.
  EXPECT_FALSE(response_sensitive(1));
  EXPECT_FALSE(response_sensitive(2));

  GtkWidget *first = help_dialog();

  popup_help_dialog_string("About");
  // The second popup reuses the open window, and the topic already shown is not added to the
  // history again.
  EXPECT_EQ(help_dialog(), first);
  EXPECT_EQ(help_dialog_history_length(), 1);

  /* Any other topic keeps its own title. */
  popup_help_dialog_string("Connecting");
  EXPECT_EQ(frame_title(), "Connecting");
  EXPECT_EQ(help_dialog_history_length(), 2);

  gtk_dialog_response(GTK_DIALOG(help_dialog()), GTK_RESPONSE_CLOSE);
  pump();
  EXPECT_EQ(help_dialog(), nullptr);
}

TEST_F(HelpBrowser, NestedTopicOpensItsBranchAndHistoryDropsTheForwardPart)
{
  popup_help_dialog_typed("Stage 07", HELP_TECH);
  pump();
  EXPECT_EQ(shown_topic(), " Stage 07");
  EXPECT_EQ(frame_title(), " Stage 07");

  /* Its row is selected and the "Technology" branch is open. */
  GtkTreeView *topics = help_dialog_topics();
  GtkTreeModel *model;
  GtkTreeIter it;

  ASSERT_TRUE(gtk_tree_selection_get_selected(
      gtk_tree_view_get_selection(topics), &model, &it));

  GtkTreePath *path = gtk_tree_model_get_path(model, &it);

  EXPECT_EQ(gtk_tree_path_get_depth(path), 2);
  // Changes the path in place to the parent row, so the depth has to be checked before this; the
  // expansion check and the parent's name both use the shortened path.
  gtk_tree_path_up(path);
  EXPECT_TRUE(gtk_tree_view_row_expanded(topics, path));

  GtkTreeIter parent;

  gtk_tree_model_get_iter(model, &parent, path);
  gchar *parent_topic;

  gtk_tree_model_get(model, &parent, 0, &parent_topic, -1);
  EXPECT_STREQ(parent_topic, "Technology");
  g_free(parent_topic);
  gtk_tree_path_free(path);

  popup_help_dialog_typed("Phalanx Guard", HELP_UNIT);
  popup_help_dialog_string("Terrain");
  EXPECT_EQ(help_dialog_history_length(), 3);
  EXPECT_TRUE(response_sensitive(1));
  EXPECT_FALSE(response_sensitive(2));

  // Three topics stand at positions 0 to 2 and the last one is shown, so two steps back reach
  // position 0.
  gtk_dialog_response(GTK_DIALOG(help_dialog()), 1);
  gtk_dialog_response(GTK_DIALOG(help_dialog()), 1);
  EXPECT_EQ(help_dialog_history_pos(), 0);
  EXPECT_EQ(shown_topic(), " Stage 07");
  EXPECT_FALSE(response_sensitive(1));
  EXPECT_TRUE(response_sensitive(2));
  /* Back at the start there is nothing further back. */
  gtk_dialog_response(GTK_DIALOG(help_dialog()), 1);
  EXPECT_EQ(help_dialog_history_pos(), 0);

  gtk_dialog_response(GTK_DIALOG(help_dialog()), 2);
  EXPECT_EQ(shown_topic(), " Phalanx Guard");
  gtk_dialog_response(GTK_DIALOG(help_dialog()), 1);

  // Opened from position 0, the new topic replaces the two entries ahead of it: the history is
  // Stage 07 and Combat, length 2, position 1. A step forward from there changes nothing.
  popup_help_dialog_string("Combat");
  EXPECT_EQ(help_dialog_history_length(), 2);
  EXPECT_EQ(help_dialog_history_pos(), 1);
  EXPECT_EQ(shown_topic(), "Combat");
  EXPECT_FALSE(response_sensitive(2));
  gtk_dialog_response(GTK_DIALOG(help_dialog()), 2);
  EXPECT_EQ(shown_topic(), "Combat");
}

TEST_F(HelpBrowser, TechnologyTreeHasTwentyLevelsAndRepeatsNoPrerequisites)
{
  popup_help_dialog_typed("Stage 25", HELP_TECH);
  pump();

  // This model is read again at the end of the test, after two more topics were opened, so the
  // browser has to refill it and not put another in its place.
  GtkTreeModel *tree = gtk_tree_view_get_model(help_dialog_tech_tree());

  EXPECT_EQ(tree_depth(tree, nullptr), 20);
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(
      gtk_widget_get_parent(GTK_WIDGET(help_dialog_tech_tree()))));

  std::vector<std::string> rows = tech_rows();

  // Twenty rows at a depth of twenty mean one row per level: Stage 25 down to Stage 06, where the
  // tree stops although Stage 06 has prerequisites of its own.
  ASSERT_EQ(rows.size(), 20u);
  /* We know Stage 01 to 03: Stage 25 is 22 steps away. */
  EXPECT_EQ(rows[0], "Stage 25/22");
  EXPECT_EQ(rows[19], std::string(19, ' ') + "Stage 06/3");

  /* Reached along two branches: Stage 03 has a row under both, its own
   * prerequisites only under the first. */
  popup_help_dialog_typed("Bridge Building", HELP_TECH);
  // Stage 03 is known and Stage 04 is not, so Bridge Building takes 2 steps: Stage 04 and itself.
  // Known technologies show 0.
  EXPECT_EQ(tech_rows(),
            (std::vector<std::string>{"Bridge Building/2", " Stage 03/0",
                                      "  Stage 02/0", "   Stage 01/0",
                                      " Stage 04/1", "  Stage 03/0"}));

  /* A removed prerequisite is a red "Removed" row with steps -1. */
  popup_help_dialog_typed("Rediscovery", HELP_TECH);
  EXPECT_EQ(tech_rows()[1], " Removed/-1");

  GtkTreeIter root, child;
  GdkColor *color = nullptr;

  ASSERT_TRUE(gtk_tree_model_get_iter_first(tree, &root));
  ASSERT_TRUE(gtk_tree_model_iter_children(tree, &child, &root));
  // The model hands out a copy of the colour, freed below. It stays null when the row has none, so
  // that is ruled out before the comparison.
  gtk_tree_model_get(tree, &child, 3, &color, -1);
  ASSERT_NE(color, nullptr);
  EXPECT_TRUE(gdk_color_equal(color, colors_standard[COLOR_STD_RED]));
  gdk_color_free(color);
}

TEST_F(HelpBrowser, TechnologyLinksAndWhatTheyOpen)
{
  popup_help_dialog_typed("Stage 03", HELP_TECH);
  pump();
  // Bridge Building needs both Stage 03 and Stage 04. Each of their pages names the other one
  // after "with", while a technology with a single prerequisite gets a short row.
  EXPECT_EQ(link_rows(),
            (std::vector<std::string>{
                "Allows|Stage 04", "Allows|Bridge Building|with|Stage 04|"}));

  popup_help_dialog_typed("Stage 04", HELP_TECH);
  EXPECT_EQ(link_rows(),
            (std::vector<std::string>{
                "Allows|Stage 05", "Allows|Bridge Building|with|Stage 03|"}));

  popup_help_dialog_typed("Stage 01", HELP_TECH);
  EXPECT_EQ(link_rows(), (std::vector<std::string>{"Allows|Phalanx Guard",
                                                   "Allows|Stage 02"}));
  GtkWidget *unit = link_button("Phalanx Guard");

  ASSERT_NE(unit, nullptr);
  gtk_button_clicked(GTK_BUTTON(unit));
  EXPECT_EQ(shown_topic(), " Phalanx Guard");

  /* The unit page's figures and its links. */
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 0, 1)), "20");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 1, 1)), "2");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 1, 4)), "1");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 3, 1)), "1 shield");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 4, 1)), "Stage 01");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 4, 4)), "Pikeman Guard");
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(help_dialog_unit_tile()));

  // Counted before the two clicks below: the link to Pikeman Guard adds one entry, the click on
  // "None" adds none.
  const int before = help_dialog_history_length();

  gtk_button_clicked(
      GTK_BUTTON(gtk_widget_get_parent(help_dialog_cell(HELP_UNIT, 4, 4))));
  EXPECT_EQ(shown_topic(), " Pikeman Guard");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 4, 4)), "None");

  /* "None" and "(Never)" lead nowhere. */
  gtk_button_clicked(
      GTK_BUTTON(gtk_widget_get_parent(help_dialog_cell(HELP_UNIT, 4, 4))));
  EXPECT_EQ(shown_topic(), " Pikeman Guard");
  EXPECT_EQ(help_dialog_history_length(), before + 1);
}

TEST_F(HelpBrowser, UnknownUnitShowsPlaceholdersAndTerrainFigures)
{
  /* The ruleset's unit was renamed after the help was built: the topic
   * names no unit type any more. */
  sz_strlcpy(unit_types[UNIT_PIKEMAN].name, "Halberdier Guard");
  popup_help_dialog_typed("Pikeman Guard", HELP_UNIT);
  pump();
  EXPECT_EQ(shown_topic(), " Pikeman Guard");
  // The first four rows fall back to a plain "0", also where a known unit shows a text such as "1
  // shield"; the link cells in the last row have words of their own.
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, r, 1)), "0") << r;
    EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, r, 4)), "0") << r;
  }
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 4, 1)), "(Never)");
  EXPECT_EQ(label_text(help_dialog_cell(HELP_UNIT, 4, 4)), "None");
  EXPECT_EQ(buffer_text(help_dialog_text()), "");
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(help_dialog_unit_tile()));

  popup_help_dialog_typed("Grassland", HELP_TERRAIN);
  // Columns 0 and 3 of row 1 are compared as well: this page puts its own caption in the first and
  // leaves the second empty.
  const struct {
    int row, col;
    const char *text;
  } cells[] = {
      {0, 1, "2/1.5"},       {0, 4, "2/0/0"}, {1, 0, "Resources F/R/T:"},
      {1, 1, "2/1/0"},       {1, 3, ""},      {2, 1, "no extra / 2"},
      {2, 4, "+1 Food / 5"}, {3, 1, "n/a"},   {3, 4, "Hills / 24"},
  };

  for (const auto &c : cells) {
    EXPECT_EQ(label_text(help_dialog_cell(HELP_TERRAIN, c.row, c.col)), c.text)
        << c.row << "," << c.col;
  }
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(help_dialog_unit_tile()));
  // The technology tree is shown or hidden through its parent widget, so the parent's visibility
  // is what is tested.
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(
      gtk_widget_get_parent(GTK_WIDGET(help_dialog_tech_tree()))));

  /* A topic nobody wrote shows the apology and stays out of the history. */
  const int before = help_dialog_history_length();

  popup_help_dialog_string("Metallurgy of the Ancients");
  EXPECT_EQ(frame_title(), "Metallurgy of the Ancients");
  EXPECT_EQ(buffer_text(help_dialog_text()),
            "Sorry, no help topic for Metallurgy of the Ancients.\n");
  EXPECT_EQ(help_dialog_history_length(), before);
}

} // namespace
