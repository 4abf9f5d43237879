/* The science, units and end-of-game reports: what the menus offer, what
 * reaches the server, and the score table. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "city.h"
#include "fake_server.h"
#include "game.h"
#include "government.h"
#include "helpdata.h"
#include "helpdlg.h"
#include "improvement.h"
#include "packets.h"
#include "player.h"
#include "repodlgs.h"
#include "report_rules.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

using probe::column_texts;
using probe::label_text;
using probe::pump;

/* The labels of an option menu's entries. */
std::vector<std::string> entries(GtkWidget *option_menu)
{
  // The texts come in menu order, so an index in this vector is also the index to pass to entry().
  std::vector<std::string> out;
  GtkWidget *menu = gtk_option_menu_get_menu(GTK_OPTION_MENU(option_menu));
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));

  for (GList *l = items; l; l = l->next) {
    GtkWidget *child = GTK_BIN(l->data)->child;

    /* The shown entry's label sits in the option menu itself. */
    out.push_back(child ? label_text(child) : "");
  }
  // The list from gtk_container_get_children belongs to the caller, but the widgets in it stay
  // with the menu, so only the list is freed.
  g_list_free(items);
  return out;
}

// The result is borrowed from the menu and must not be destroyed by the caller. It is null when n
// is past the last entry.
GtkWidget *entry(GtkWidget *option_menu, int n)
{
  GtkWidget *menu = gtk_option_menu_get_menu(GTK_OPTION_MENU(option_menu));
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
  auto *w = static_cast<GtkWidget *>(g_list_nth_data(items, n));

  g_list_free(items);
  return w;
}

/* The shown entry's text. */
std::string shown(GtkWidget *option_menu)
{
  // This is the counterpart of the empty string in entries(): GtkOptionMenu moves the current
  // item's label into itself, so the text is found here and not in the menu.
  std::string s;

  if (GtkWidget *child = GTK_BIN(option_menu)->child) {
    s = label_text(child);
  }
  return s;
}

/* The client plays: orders may be issued.  Going back to pre-game
 * afterwards frees the client's game. */
class Running {
public:
  // The destructor makes the way back certain even when an ASSERT leaves the test early. It runs
  // at the end of the test body, before the fixture's TearDown.
  Running() { set_client_state(CLIENT_GAME_RUNNING_STATE); }
  ~Running() { set_client_state(CLIENT_PRE_GAME_STATE); }
};

class Reports : public ::testing::Test {
protected:
  // The close functions are called whether or not the test opened their windows. The end-of-game
  // report is destroyed directly, and pump() then lets the pending events run while the server and
  // rules still exist.
  void TearDown() override
  {
    popdown_science_dialog();
    popdown_activeunits_report_dialog();
    popdown_economy_report_dialog();
    popdown_help_dialog();
    if (GtkWidget *w = endgame_report_dialog()) {
      gtk_widget_destroy(w);
    }
    pump();
  }

  // Each call empties the server's record, so it returns the research and goal requests made since
  // the last one, in the order sent. Packets of other types are dropped for good.
  std::vector<FakeServer::Received> sent_requests()
  {
    std::vector<FakeServer::Received> got;

    for (auto &r : server.received()) {
      if (r.type == PACKET_PLAYER_RESEARCH
          || r.type == PACKET_PLAYER_TECH_GOAL) {
        got.push_back(r);
      }
    }
    return got;
  }

  /* Destroyed in reverse order: the rules go back before the connection
   * closes. */
  FakeServer server;
  ReportRules rules;
};

TEST_F(Reports, ScienceOffersReachableResearchAndGoalsWithinTenSteps)
{
  struct player *me = game.player_ptr;

  me->research.researching = 4;
  me->research.bulbs_researched = 7;
  // Without a goal the goal menu gets an extra first entry, None, which shifts the index of every
  // real goal by one.
  me->ai.tech_goal = A_UNSET;
  popup_science_dialog(false);
  pump();
  ASSERT_NE(science_dialog(), nullptr);

  EXPECT_EQ(label_text(science_speed_label()), "Research speed: no research");
  // One entry with an empty text is the current research, Stage 04, whose label sits in the option
  // menu. Nothing else can be researched yet.
  EXPECT_EQ(entries(science_research_menu()), (std::vector<std::string>{""}));
  EXPECT_EQ(shown(science_research_menu()), "Stage 04");

  /* With no goal the goal menu begins with None; Stage 14 is 11 steps
   * away, the removed advance is never offered. */
  EXPECT_EQ(shown(science_goal_menu()), "None");
  EXPECT_EQ(entries(science_goal_menu()),
            (std::vector<std::string>{
                "", "Bridge Building", "Rediscovery", "Stage 04", "Stage 05",
                "Stage 06", "Stage 07", "Stage 08", "Stage 09", "Stage 10",
                "Stage 11", "Stage 12", "Stage 13"}));
  // Stages 01 to 03 are known, so Stage 13 needs 04 to 13, ten steps, and is still offered. Stage
  // 14 needs eleven, so the limit includes ten itself.
  EXPECT_EQ(num_unknown_techs_for_goal(me, 13), 10);
  EXPECT_EQ(num_unknown_techs_for_goal(me, 14), 11);

  // The total is computed with the same player data, so the check covers the "7/" part and the
  // layout without fixing the cost.
  EXPECT_STREQ(gtk_progress_bar_get_text(GTK_PROGRESS_BAR(science_progress())),
               ("7/" + std::to_string(total_bulbs_required(me))).c_str());

  /* The known advances, by name, dealt over the four lists. */
  EXPECT_EQ(column_texts(science_known_list(0), 0),
            (std::vector<std::string>{"Stage 01"}));
  EXPECT_EQ(column_texts(science_known_list(2), 0),
            (std::vector<std::string>{"Stage 03"}));
  // Three known advances cannot fill four lists, so the last stays empty.
  EXPECT_TRUE(column_texts(science_known_list(3), 0).empty());

  /* Choosing reaches the server: research, then a goal. */
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_research_menu(), 0)));
  // Entry 12 is Stage 13: None, Bridge Building and Rediscovery take 0 to 2, and Stage 04 starts
  // at 3. The packet must carry the advance's number, 13, not the menu index.
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_goal_menu(), 12)));
  EXPECT_EQ(label_text(science_goal_steps()), "(10 steps)");

  auto sent = sent_requests();

  // The entries are indexed next, so a wrong count has to end the test here.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, PACKET_PLAYER_RESEARCH);
  EXPECT_EQ(sent[0].as<packet_player_request>().tech, 4);
  EXPECT_EQ(sent[1].type, PACKET_PLAYER_TECH_GOAL);
  EXPECT_EQ(sent[1].as<packet_player_request>().tech, 13);

  /* The None entry asks for nothing. */
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_goal_menu(), 0)));
  EXPECT_TRUE(sent_requests().empty());
}

TEST_F(Reports, ScienceWithHelpCheckedOpensHelpAndSendsNothing)
{
  struct player *me = game.player_ptr;

  ReportRules::knows(0, 1, 4);
  me->research.researching = 5;
  me->ai.tech_goal = 9;
  boot_help_texts();
  boot_help_texts();
  popup_science_dialog(false);
  pump();
  /* Bridge Building and Stage 05 are reachable now. */
  EXPECT_EQ(entries(science_research_menu()).size(), 2u);
  EXPECT_EQ(shown(science_research_menu()), "Stage 05");
  EXPECT_EQ(shown(science_goal_menu()), "Stage 09");
  // With Stage 04 known, the goal 9 still needs 5, 6, 7, 8 and 9.
  EXPECT_EQ(label_text(science_goal_steps()), "(5 steps)");

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(science_help_button()), TRUE);
  // Entry 0 is Bridge Building, which sorts before Stage 05. With help checked, choosing it opens
  // its page, and the menu must go on showing the current research.
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_research_menu(), 0)));
  ASSERT_NE(help_dialog(), nullptr);
  ASSERT_NE(help_dialog_shown(), nullptr);
  EXPECT_STREQ(help_dialog_shown()->topic, " Bridge Building");
  EXPECT_EQ(shown(science_research_menu()), "Stage 05");
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_goal_menu(), 1)));
  // Another goal was picked, but only to read about it, so the step count still belongs to Stage
  // 09.
  EXPECT_EQ(label_text(science_goal_steps()), "(5 steps)");
  EXPECT_TRUE(sent_requests().empty());

  /* A known advance's row opens its page and is unselected at once. */
  GtkTreeSelection *sel = gtk_tree_view_get_selection(science_known_list(1));
  GtkTreePath *first = gtk_tree_path_new_first();

  // The selection's handler runs inside this call, so the results can be checked without pumping.
  // Stage 02 is the first row of list 1 because the known advances are dealt one to each list in
  // turn.
  gtk_tree_selection_select_path(sel, first);
  gtk_tree_path_free(first);
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(sel), 0);
  EXPECT_STREQ(help_dialog_shown()->topic, " Stage 02");
  free_help_texts();
}

TEST_F(Reports, FutureResearchIsOneEntryAndSpeedCountsTurns)
{
  struct player *me = game.player_ptr;

  me->research.researching = A_FUTURE;
  // future_tech counts the ones already gained, so the one being researched is number 3.
  me->future_tech = 2;
  struct city *pcity = create_city_virtual(me, 3, 4, "Ostravelle");

  // The city yields far more than one advance can cost, and the label must still say 1 turn, not
  // 0. Without any city, the first test gets "no research".
  pcity->science_total = 1000000;
  city_list_insert_back(&me->cities, pcity);
  popup_science_dialog(false);
  pump();
  EXPECT_EQ(shown(science_research_menu()), "Future Tech. 3");
  EXPECT_EQ(entries(science_research_menu()).size(), 1u);
  EXPECT_EQ(label_text(science_speed_label()),
            "Research speed: 1 turn/advance");
  gtk_menu_item_activate(GTK_MENU_ITEM(entry(science_research_menu(), 0)));
  EXPECT_TRUE(sent_requests().empty());
  // The city leaves the player's list before it is freed, or the list would keep a pointer to
  // freed memory.
  city_list_unlink(&me->cities, pcity);
  remove_city_virtual(pcity);
}

TEST_F(Reports, UnitsRowsTotalsAndWhichRowsTakeCommands)
{
  // Declared first, this is destroyed last in the body. The report, units and city must be gone by
  // then, as the change of state frees the game.
  Running running;
  struct player *me = game.player_ptr;

  ReportRules::knows(0, 1, 5);

  std::vector<struct unit *> units;

  for (int i = 0; i < 2; i++) {
    struct unit *punit = create_unit_virtual(me, nullptr, UNIT_PHALANX, false);

    punit->id = 100 + i;
    // Both units have upkeep of 1 shield and 2 gold. Counting both would give 2 and 4, while the
    // report must show 1 and 2, although it still counts two active units.
    punit->homecity = i == 0 ? 55 : 0; /* the second one has no home */
    punit->upkeep = 1;
    punit->upkeep_gold = 2;
    unit_list_insert_back(&me->units, punit);
    units.push_back(punit);
  }

  struct city *pcity = create_city_virtual(me, 3, 4, "Ostravelle");

  // No Pikeman exists, so this city's production alone has to bring the type into the report, with
  // 1 in building.
  pcity->is_building_unit = true;
  pcity->currently_building = UNIT_PIKEMAN;
  city_list_insert_back(&me->cities, pcity);

  popup_activeunits_report_dialog(false);
  pump();
  ASSERT_NE(activeunits_report_dialog(), nullptr);

  GtkTreeView *view = activeunits_report_list();
  GtkTreeModel *model = gtk_tree_view_get_model(view);

  // The empty text is a separator row, which puts the totals at index 3.
  EXPECT_EQ(column_texts(view, 0),
            (std::vector<std::string>{"Phalanx Guard", "Pikeman Guard", "",
                                      "Totals:"}));

  // The fields follow model columns 1 to 7; column 0 is the name. They are gboolean and gint
  // because gtk_tree_model_get writes values of those sizes to the addresses it is given.
  struct row {
    gboolean upgrade;
    gint building, active, shield, food, gold;
    gboolean visible;
  };
  auto row_at = [model](int n) {
    GtkTreeIter it;
    row r = {};

    // A null parent makes n count the top-level rows. The lambda keeps the model pointer, so it
    // may be used only while the report is open.
    gtk_tree_model_iter_nth_child(model, &it, nullptr, n);
    gtk_tree_model_get(model, &it, 1, &r.upgrade, 2, &r.building, 3, &r.active,
                       4, &r.shield, 5, &r.food, 6, &r.gold, 7, &r.visible,
                       -1);
    return r;
  };
  const row phalanx = row_at(0), totals = row_at(3);

  EXPECT_TRUE(phalanx.upgrade);
  EXPECT_EQ(phalanx.active, 2);
  EXPECT_EQ(phalanx.shield, 1); /* only the unit with a home pays */
  EXPECT_EQ(phalanx.gold, 2);
  EXPECT_TRUE(phalanx.visible);
  EXPECT_EQ(row_at(1).building, 1);
  EXPECT_EQ(totals.active, 2);
  EXPECT_EQ(totals.building, 1);
  EXPECT_FALSE(totals.visible);

  GtkDialog *dlg = GTK_DIALOG(activeunits_report_dialog());
  GtkTreeSelection *sel = gtk_tree_view_get_selection(view);
  auto sensitive = [dlg](int response) {
    return probe::response_sensitive(dlg, response);
  };
  auto select = [sel](int n) {
    // The path is a temporary made from one index, ended by -1; the selection does not take it
    // over, so it is freed here.
    GtkTreePath *path = gtk_tree_path_new_from_indices(n, -1);

    gtk_tree_selection_select_path(sel, path);
    gtk_tree_path_free(path);
  };

  select(0);
  EXPECT_TRUE(sensitive(1));
  EXPECT_TRUE(sensitive(2));
  /* Only in production: a row, but nothing to find or upgrade. */
  for (int n : {1, 2, 3}) {
    // Row 1 has no active unit, row 2 is the separator and row 3 the totals. The totals row counts
    // two active units, so that count alone must not enable a command.
    select(n);
    EXPECT_FALSE(sensitive(1)) << n;
    EXPECT_FALSE(sensitive(2)) << n;
  }

  // The report is closed before the units and the city it was built from are freed.
  popdown_activeunits_report_dialog();
  pump();
  city_list_unlink(&me->cities, pcity);
  remove_city_virtual(pcity);
  for (struct unit *punit : units) {
    unit_list_unlink(&me->units, punit);
    destroy_unit_virtual(punit);
  }
}

/* The text of the open sale results window, empty when there is none;
 * the window is closed. */
std::string take_sale_results()
{
  std::string text;
  // The list itself belongs to the caller, so destroying a window inside the loop does not disturb
  // the walk.
  GList *windows = gtk_window_list_toplevels();

  for (GList *l = windows; l; l = l->next) {
    auto *w = static_cast<GtkWidget *>(l->data);

    // The title may be null, so it is tested before a string is made from it. Matching it keeps
    // other message dialogs out.
    if (GTK_IS_MESSAGE_DIALOG(w) && gtk_window_get_title(GTK_WINDOW(w))
        && std::string(gtk_window_get_title(GTK_WINDOW(w)))
               == "Sell-Off: Results") {
      gchar *s = nullptr;

      // g_object_get returns a copy of the text, to be freed here.
      g_object_get(w, "text", &s, nullptr);
      text = s ? s : "";
      g_free(s);
      // Closing the window makes sure the next call sees the result of the next sale and not this
      // one again.
      gtk_widget_destroy(w);
    }
  }
  g_list_free(windows);
  return text;
}

TEST_F(Reports, EconomySellsWhereACityMayAndSaysWhatWasSold)
{
  Running running;
  struct player *me = game.player_ptr;
  struct city *cities[2];

  /* Upkeep asks the government (freed with the game at the end). */
  governments_alloc(1);
  me->government = 0;

  for (int i = 0; i < 2; i++) {
    cities[i] = create_city_virtual(me, 3 + i, 4,
                                    i == 0 ? "Ostravelle" : "Carrow Fen");
    // The ids 11 and 12 differ so that the packet checked below shows which city was asked to
    // sell.
    cities[i]->id = 11 + i;
    cities[i]->improvements[B_AIRPORT] = I_ACTIVE;
    city_list_insert_back(&me->cities, cities[i]);
  }
  cities[1]->did_sell = true;

  popup_economy_report_dialog(false);
  pump();
  ASSERT_NE(economy_report_dialog(), nullptr);

  GtkTreeView *view = economy_report_list();
  GtkTreeModel *model = gtk_tree_view_get_model(view);
  GtkTreeIter it;
  gint count, cost, total;

  EXPECT_EQ(column_texts(view, 0), (std::vector<std::string>{"Airport"}));
  ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &it));
  gtk_tree_model_get(model, &it, 1, &count, 2, &cost, 3, &total, -1);
  // Both cities count, though Carrow Fen has already sold this turn: 2 airports at 3 each make 6.
  // Being unable to sell affects the sale, not the row.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(cost, 3);
  EXPECT_EQ(total, 6);

  GtkDialog *dlg = GTK_DIALOG(economy_report_dialog());
  auto sensitive = [dlg](int response) {
    return probe::response_sensitive(dlg, response);
  };

  /* Nothing selected: nothing to sell. */
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
  EXPECT_FALSE(sensitive(1));
  EXPECT_FALSE(sensitive(2));
  gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), &it);
  EXPECT_FALSE(sensitive(1)); /* not obsolete */
  EXPECT_TRUE(sensitive(2));
  // Earlier packets are discarded, so the count below covers this sale alone.
  server.received();

  /* The city that sold this turn is left out. */
  gtk_dialog_response(dlg, 2);
  EXPECT_EQ(take_sale_results(), "Sold 1 Airport for 120 gold");

  int sales = 0;

  // The window's text and the packets are checked separately: one sale reported must also be one
  // request, sent for city 11 and not for 12.
  for (auto &r : server.received()) {
    if (r.type == PACKET_CITY_SELL) {
      sales++;
      EXPECT_EQ(r.as<packet_city_request>().city_id, 11);
      EXPECT_EQ(r.as<packet_city_request>().build_id, B_AIRPORT);
    }
  }
  EXPECT_EQ(sales, 1);

  // Now neither city may sell, so the same command has to report that nothing was sold.
  cities[0]->did_sell = true;
  gtk_dialog_response(dlg, 2);
  EXPECT_EQ(take_sale_results(), "No Airport could be sold");
  // gtk_dialog_response emits the response even though its button is insensitive, so the handler
  // is reached here and must cope with having nothing to sell.
  gtk_dialog_response(dlg, 1);
  EXPECT_EQ(take_sale_results(), "No Airport could be sold");

  // The order matters: first the report, then the cities, and last, when the body ends, the game
  // with its government.
  popdown_economy_report_dialog();
  pump();
  for (struct city *pcity : cities) {
    city_list_unlink(&me->cities, pcity);
    remove_city_virtual(pcity);
  }
}

TEST_F(Reports, EndOfGameTableDropsBadPlayerNumbersAndKeepsItsContent)
{
  // Zero-filling the packet gives each score not set below a defined value of 0.
  struct packet_endgame_report packet = {};

  packet.nscores = 3;
  packet.id[0] = 1;
  packet.score[0] = 412;
  packet.literacy[0] = 87;
  packet.id[1] = 7; /* no such player in this game */
  // Zero is a valid player number here, not a mark for an empty entry.
  packet.id[2] = 0;
  packet.score[2] = 388;
  popup_endgame_report_dialog(&packet);
  pump();
  ASSERT_NE(endgame_report_dialog(), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(endgame_report_dialog())),
               "The Greatest Civilizations in the world.");

  GtkTreeView *view = endgame_report_list();

  // The rows keep the packet's order, player 1 and then player 0, with the entry for 7 left out
  // and no gap in its place.
  EXPECT_EQ(
      column_texts(view, 0),
      (std::vector<std::string>{"Thessaly Okonkwo", "Isembard Varrowcombe"}));

  GtkTreeIter it;
  gint score, literacy;

  gtk_tree_model_get_iter_first(gtk_tree_view_get_model(view), &it);
  // Column 1 is the score and column 12 the literacy, both read from player 1's row.
  gtk_tree_model_get(gtk_tree_view_get_model(view), &it, 1, &score, 12,
                     &literacy, -1);
  EXPECT_EQ(score, 412);
  EXPECT_EQ(literacy, 87);

  /* A second report while the window is open changes nothing. */
  packet.nscores = 1;
  // Had the table been refilled from this packet, one row would be left; two show that the first
  // content stayed.
  popup_endgame_report_dialog(&packet);
  EXPECT_EQ(column_texts(view, 0).size(), 2u);
  EXPECT_EQ(gtk_tree_view_get_columns(view) ? 14 : 0, 14);
}

} // namespace
