/* The help browser, the science report, the players dialog and the
 * end-of-game report against a real server. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <set>
#include <string>
#include <vector>

#include "game.h"
#include "gui_live.h"
#include "helpdlg.h"
#include "menu.h"
#include "player.h"
#include "plrdlg.h"
#include "repodlgs.h"
#include "shared.h"
#include "tech.h"
#include "zyrclient.h"

namespace {

void activate_menu(const char *path)
{
  GtkWidget *item = menus_get_item(path);

  ASSERT_NE(item, nullptr) << path;
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(item)) << path;
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
}

/* The entries of an option menu; the shown one's label sits in the option
 * menu itself, so its text is taken from there. */
std::vector<GtkWidget *> menu_items(GtkWidget *option_menu)
{
  std::vector<GtkWidget *> out;
  GtkWidget *menu = gtk_option_menu_get_menu(GTK_OPTION_MENU(option_menu));
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));

  for (GList *l = items; l; l = l->next) {
    out.push_back(static_cast<GtkWidget *>(l->data));
  }
  g_list_free(items);
  return out;
}

std::string item_text(GtkWidget *option_menu, GtkWidget *item)
{
  GtkWidget *child = GTK_BIN(item)->child;

  if (!child) {
    child = GTK_BIN(option_menu)->child;
  }
  return child && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child))
                                      : "";
}

/* The first entry naming an advance other than `not_this`. */
GtkWidget *pick(GtkWidget *option_menu, int not_this, int *tech)
{
  for (GtkWidget *item : menu_items(option_menu)) {
    const int t = find_tech_by_name(item_text(option_menu, item).c_str());

    if (t != A_LAST && t != A_NONE && t != not_this) {
      *tech = t;
      return item;
    }
  }
  return nullptr;
}

class LiveReports : public ::testing::Test {
protected:
  void SetUp() override
  {
    /* The game starts in the end year: the first turn is the last. */
    ASSERT_TRUE(g.start_server(
        {"set xsize 50", "set ysize 40", "set aifill 4", "set endyear -4000"}))
        << g.server().output();
    ASSERT_TRUE(
        g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
        << g.server().output();
    other = g.add_player(e2e::full_length_name("Ostravel"), "secret1");
    ASSERT_NE(other, nullptr);
  }
  void TearDown() override
  {
    popdown_help_dialog();
    popdown_science_dialog();
    popdown_players_dialog();
    if (GtkWidget *w = endgame_report_dialog()) {
      gtk_widget_destroy(w);
    }
    live::pump();
  }

  live::Game g;
  e2e::Client *other = nullptr;
};

TEST_F(LiveReports, AboutScienceChoicesPlayersAndTheEndOfTheGame)
{
  /* Help, About: the program's name and version. */
  activate_menu("<main>/_Help/_About");
  ASSERT_NE(help_dialog(), nullptr);
  EXPECT_STREQ(gtk_frame_get_label(help_dialog_frame()),
               quorvan_name_version());
  ASSERT_NE(help_dialog_shown(), nullptr);
  EXPECT_STREQ(help_dialog_shown()->topic, "About");
  popdown_help_dialog();

  ASSERT_TRUE(g.start_game()) << g.server().output();
  struct player *me = game.player_ptr;

  ASSERT_NE(me, nullptr);

  /* Science: a new research and a goal reach the server, which sends our
   * player back with them. */
  activate_menu("<main>/_Reports/_Science");
  ASSERT_NE(science_dialog(), nullptr);
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(science_research_menu()));

  int research = A_LAST, goal = A_LAST;
  GtkWidget *research_item =
      pick(science_research_menu(), me->research.researching, &research);

  ASSERT_NE(research_item, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(research_item));
  ASSERT_TRUE(live::wait_until([&] {
    return me->research.researching == research;
  })) << research;

  /* Pick a goal a few steps away, not the one set. */
  GtkWidget *goal_item = nullptr;

  for (GtkWidget *item : menu_items(science_goal_menu())) {
    const int t =
        find_tech_by_name(item_text(science_goal_menu(), item).c_str());

    if (t != A_LAST && t != A_NONE && t != me->ai.tech_goal
        && num_unknown_techs_for_goal(me, t) > 1) {
      goal = t;
      goal_item = item;
      break;
    }
  }
  ASSERT_NE(goal_item, nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(goal_item));
  ASSERT_TRUE(live::wait_until([&] { return me->ai.tech_goal == goal; }))
      << goal;
  /* The window follows: the goal's entry is the one shown. */
  ASSERT_TRUE(live::wait_until([&] {
    return GTK_BIN(science_goal_menu())->child
           && std::string(gtk_label_get_text(
                  GTK_LABEL(GTK_BIN(science_goal_menu())->child)))
                  == advances[goal].name;
  }));

  /* The players dialog lists every player the server sent. */
  activate_menu("<main>/_Reports/_Players");
  ASSERT_NE(players_dialog(), nullptr);
  live::pump();

  std::set<std::string> expected, listed;

  for (int i = 0; i < game.nplayers; i++) {
    if (!is_barbarian(&game.players[i])) {
      expected.insert(game.players[i].name);
    }
  }
  EXPECT_EQ(expected.size(), 4u);

  GtkTreeModel *model = gtk_tree_view_get_model(players_dialog_list());
  GtkTreeIter it;

  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar *name;

    gtk_tree_model_get(model, &it, PLR_NAME, &name, -1);
    listed.insert(name);
    g_free(name);
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.count("Hjoral Greyoar"), 1u);
  EXPECT_EQ(listed.count("Leader Number1"), 1u);

  /* The end year comes: the server ends the game and its score table
   * shows. */
  struct packet_generic_message done = {};

  done.x = -1;
  done.y = -1;
  done.event = -1;
  send_packet_generic_message(other->conn(), PACKET_TURN_DONE, &done);
  other->flush();
  user_ended_turn();
  ASSERT_TRUE(live::wait_until(
      [] { return endgame_report_dialog() != nullptr; }, live::SETUP_MS))
      << g.server().output();

  std::set<std::string> scored;

  model = gtk_tree_view_get_model(endgame_report_list());
  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar *name;

    gtk_tree_model_get(model, &it, 0, &name, -1);
    scored.insert(name);
    g_free(name);
  }
  EXPECT_EQ(scored, expected);
}

} // namespace
