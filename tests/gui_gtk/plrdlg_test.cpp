/* The players dialog (rows, updates, commands and their keys) and the
 * intelligence report. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "fake_server.h"
#include "game.h"
#include "inteldlg.h"
#include "packets.h"
#include "player.h"
#include "plrdlg.h"
#include "report_rules.h"
#include "support.h"
#include "zyrclient.h"

namespace {

using probe::pump;

// One list row, copied out of the tree model with its own strings, so it stays usable after the
// dialog refills or closes its list.
struct shown_row {
  std::string name, dipl, state;
  int idle, plrno;
};

// The rows are read through the view's current model, so they come in the order the list shows;
// the sorting checks depend on that. The dialog must be open, and each text column must be set,
// since a null cannot become a std::string.
std::vector<shown_row> rows()
{
  std::vector<shown_row> out;
  GtkTreeModel *model = gtk_tree_view_get_model(players_dialog_list());
  GtkTreeIter it;

  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar *name, *dipl, *state;
    gint idle, plrno;

    // The model hands out newly allocated copies of the strings, which is why each is freed after
    // the push. The -1 ends the list of column and address pairs.
    gtk_tree_model_get(model, &it, PLR_NAME, &name, PLR_DIPLSTATE, &dipl,
                       PLR_STATE, &state, PLR_IDLE, &idle, PLR_NUMBER, &plrno,
                       -1);
    out.push_back({name, dipl, state, idle, plrno});
    g_free(name);
    g_free(dipl);
    g_free(state);
  }
  return out;
}

std::vector<std::string> names()
{
  std::vector<std::string> out;

  for (const shown_row &r : rows()) {
    out.push_back(r.name);
  }
  return out;
}

// The row is looked up by player number because its position says nothing reliable: barbarians
// have no row and sorting moves the others. A missing row is recorded as a failure, but the
// calling test goes on.
void select_player(int plrno)
{
  GtkTreeModel *model = gtk_tree_view_get_model(players_dialog_list());
  GtkTreeIter it;

  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gint n;

    gtk_tree_model_get(model, &it, PLR_NUMBER, &n, -1);
    if (n == plrno) {
      gtk_tree_selection_select_iter(
          gtk_tree_view_get_selection(players_dialog_list()), &it);
      return;
    }
  }
  ADD_FAILURE() << "no row for player " << plrno;
}

// This reads the widget's own sensitive flag and ignores whether its parents are sensitive.
bool sensitive(char command)
{
  return GTK_WIDGET_SENSITIVE(players_dialog_command(command));
}

/* Four players: us (connected), an AI with a cease-fire and our embassy,
 * a barbarian, and a dead player. */
class Players : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The fixture's members are built before SetUp, so players 0 and 1 already have their names
    // here; slots 2 and 3 are new and need player_init before their fields are set.
    game.nplayers = 4;
    player_init(&game.players[2]);
    player_init(&game.players[3]);
    sz_strlcpy(game.players[2].name, "Barbarians");
    game.players[2].ai.barbarian_type = LAND_BARBARIAN;
    sz_strlcpy(game.players[3].name, "Corwen Ashdale-Peverell");
    game.players[3].is_alive = false;
    // A dead player's row must show 0 idle turns, so the count has to be non-zero here for that
    // check to mean something.
    game.players[3].nturns_idle = 3;

    struct player *me = &game.players[0], *ai = &game.players[1];

    me->is_connected = true;
    me->nturns_idle = 1;
    ai->ai.control = true;
    ai->nturns_idle = 5;
    /* Not what a game of an earlier test left. */
    ai->economic.gold = 0;
    // Bit n of the mask stands for player n, so this adds player 1 and keeps the other bits.
    me->embassy |= 1u << 1;
    // Each player holds a separate table of relations, indexed by the other's number, so the
    // cease-fire is entered on both sides. The 7 turns reappear as "(7)" in the row.
    for (struct player *p : {me, ai}) {
      struct player *other = p == me ? ai : me;

      p->diplstates[other->player_no].type = DS_CEASEFIRE;
      p->diplstates[other->player_no].turns_left = 7;
    }
  }
  // This also runs after a failed ASSERT. Both windows are closed and pending events handled while
  // the server and rules members still exist. The intelligence report is a window of its own, so
  // closing the players dialog does not remove it.
  void TearDown() override
  {
    popdown_players_dialog();
    if (GtkWidget *w = intel_dialog()) {
      gtk_widget_destroy(w);
    }
    pump();
  }

  FakeServer server;
  ReportRules rules;
};

TEST_F(Players, RowsForEveryPlayerButBarbariansWithTheirStates)
{
  popup_players_dialog();
  pump();
  ASSERT_NE(players_dialog(), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(players_dialog())), "Players");

  const std::vector<shown_row> r = rows();
  // Building the expected text from diplstate_text ties the check to the " (7)" suffix and not to
  // the wording of the state.
  const std::string ceasefire =
      std::string(diplstate_text(DS_CEASEFIRE)) + " (7)";

  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "Isembard Varrowcombe");
  EXPECT_EQ(r[0].dipl, "-");
  EXPECT_EQ(r[0].state, "moving");
  // A living player's row shows one turn less than nturns_idle: 1 becomes 0 here, and the AI's 5
  // becomes 4 below.
  EXPECT_EQ(r[0].idle, 0);
  EXPECT_EQ(r[1].name, "Thessaly Okonkwo");
  EXPECT_EQ(r[1].dipl, ceasefire);
  EXPECT_EQ(r[1].state, ""); /* an AI without a connection */
  EXPECT_EQ(r[1].idle, 4);
  EXPECT_EQ(r[2].name, "Corwen Ashdale-Peverell");
  EXPECT_EQ(r[2].state, "R.I.P");
  EXPECT_EQ(r[2].idle, 0);
  // Row 2 holds player 3, because the barbarian in slot 2 was skipped. Row index and player number
  // are therefore not interchangeable.
  EXPECT_EQ(r[2].plrno, 3);

  /* Peace shows the state's name alone. */
  game.players[0].diplstates[1].type = DS_PEACE;
  // Only our side of the relation was changed, and the AI's row must follow it; turns_left is
  // still 7 but no longer shown. Our own state turns from "moving" to "done".
  game.players[0].turn_done = true;
  update_players_dialog();
  EXPECT_EQ(rows()[1].dipl, diplstate_text(DS_PEACE));
  EXPECT_EQ(rows()[0].state, "done");

  /* Sorted by name downwards, the order survives updates; a player who
   * left the game loses the row. */
  gtk_tree_sortable_set_sort_column_id(
      GTK_TREE_SORTABLE(gtk_tree_view_get_model(players_dialog_list())),
      PLR_NAME, GTK_SORT_DESCENDING);
  const std::vector<std::string> sorted = {
      "Thessaly Okonkwo", "Isembard Varrowcombe", "Corwen Ashdale-Peverell"};

  EXPECT_EQ(names(), sorted);
  // The new name moves this player from first to last in descending order, so the update has to
  // place the row again and not just rewrite its text.
  sz_strlcpy(game.players[1].name, "Aldous Thessaly-Okonkwo");
  update_players_dialog();
  EXPECT_EQ(names(), (std::vector<std::string>{"Isembard Varrowcombe",
                                               "Corwen Ashdale-Peverell",
                                               "Aldous Thessaly-Okonkwo"}));
  // Three players leave slots 0 to 2 in the game. Slot 2 is the barbarian, so two rows remain.
  game.nplayers = 3;
  update_players_dialog();
  EXPECT_EQ(names(), (std::vector<std::string>{"Isembard Varrowcombe",
                                               "Aldous Thessaly-Okonkwo"}));

  /* Without a selection no command is offered. */
  for (char c : {'i', 'm', 'c', 'w', 's'}) {
    EXPECT_FALSE(sensitive(c)) << c;
  }
}

TEST_F(Players, CommandsOfTheSelectedPlayerAndTheMeetKey)
{
  set_client_state(CLIENT_GAME_RUNNING_STATE);
  popup_players_dialog();
  pump();

  // Our own row is selectable, but offers no pact to cancel, no meeting and no report about
  // ourselves.
  select_player(0);
  EXPECT_FALSE(sensitive('c'));
  EXPECT_FALSE(sensitive('m'));
  EXPECT_FALSE(sensitive('i'));
  select_player(1);
  EXPECT_TRUE(sensitive('c'));
  EXPECT_TRUE(sensitive('m'));
  EXPECT_TRUE(sensitive('i'));
  EXPECT_FALSE(sensitive('w'));
  EXPECT_FALSE(sensitive('s'));
  // Bit 1 marks shared vision given to player 1, which is what 'w' needs. The selection is not
  // made again, so the update itself must refresh the commands.
  game.players[0].gives_shared_vision |= 1u << 1;
  update_players_dialog();
  EXPECT_TRUE(sensitive('w'));
  // This empties the server's record, so the later call returns only what the key and the menu
  // items send.
  server.received();

  /* M with the list holding the keyboard focus. */
  gtk_widget_grab_focus(GTK_WIDGET(players_dialog_list()));

  GdkKeymapKey *keys = nullptr;
  gint nkeys = 0;

  // GTK's window key lookup works from the hardware code and group, not from the keyval alone, so
  // a real key that produces m is asked of the default keymap. Without one, keys[0] could not be
  // read, hence the ASSERT.
  ASSERT_TRUE(
      gdk_keymap_get_entries_for_keyval(nullptr, GDK_m, &keys, &nkeys));
  GdkEvent *ev = gdk_event_new(GDK_KEY_PRESS);

  // gdk_event_free drops a reference on the event's window, so the event must be given one of its
  // own.
  ev->key.window = GDK_WINDOW(g_object_ref(players_dialog()->window));
  ev->key.keyval = GDK_m;
  ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  ev->key.group = static_cast<guint8>(keys[0].group);
  ev->key.time = GDK_CURRENT_TIME;
  g_free(keys);
  /* Straight to the window: a modal window another test left open would
   * hold the grab. */
  gtk_widget_event(players_dialog(), ev);
  gdk_event_free(ev);

  gtk_menu_item_activate(GTK_MENU_ITEM(players_dialog_command('w')));
  gtk_menu_item_activate(GTK_MENU_ITEM(players_dialog_command('c')));

  std::vector<FakeServer::Received> sent;

  // Other packets may be mixed in; keeping just these two types makes the indexes below follow the
  // order of the actions: the M key, then 'w', then 'c'.
  for (auto &r : server.received()) {
    if (r.type == PACKET_DIPLOMACY_INIT_MEETING
        || r.type == PACKET_PLAYER_CANCEL_PACT) {
      sent.push_back(r);
    }
  }
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].type, PACKET_DIPLOMACY_INIT_MEETING);
  EXPECT_EQ(sent[0].as<packet_diplomacy_info>().plrno0, 0);
  EXPECT_EQ(sent[0].as<packet_diplomacy_info>().plrno1, 1);
  EXPECT_EQ(sent[0].as<packet_diplomacy_info>().plrno_from, 0);
  EXPECT_EQ(sent[1].as<packet_generic_values>().id, 1);
  // Both commands send the same kind of packet for player 1; value1 tells them apart, 8 from 'w'
  // and 5 from 'c'.
  EXPECT_EQ(sent[1].as<packet_generic_values>().value1, 8);
  EXPECT_EQ(sent[2].as<packet_generic_values>().value1, 5);

  /* The intelligence report of the selected player (its gold set here:
   * other tests of this program leave theirs). */
  game.players[1].economic.gold = 37;
  gtk_menu_item_activate(GTK_MENU_ITEM(players_dialog_command('i')));
  pump();
  ASSERT_NE(intel_dialog(), nullptr);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(intel_dialog_label(2))),
               "Gold: 37");

  // The dialog goes first, because the return to pre-game frees the game whose players it lists.
  popdown_players_dialog();
  pump();
  set_client_state(CLIENT_PRE_GAME_STATE);
}

TEST_F(Players, IntelligenceTicksWhatTheyKnowAndWeLack)
{
  struct player *them = &game.players[1];

  them->economic.gold = 417;
  // Just the tax rate is set; science and luxury are what the player already holds, so the
  // expected 30, 100 and 0 need not add up to 100.
  them->economic.tax = 30;
  them->research.researching = A_UNKNOWN;
  popup_intel_dialog(them);
  pump();
  ASSERT_NE(intel_dialog(), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(intel_dialog())),
               "Foreign Intelligence Report");

  // The two nulls keep the array index equal to the label number; labels 0 and 1 are not compared.
  const char *expected[] = {nullptr,
                            nullptr,
                            "Gold: 417",
                            "Tax: 30%",
                            "Science: 100%",
                            "Luxury: 0%",
                            "Researching: (Unknown)",
                            "Capital: (Unknown)"};

  for (int i = 2; i < 8; i++) {
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(intel_dialog_label(i))),
                 expected[i]);
  }

  GtkTreeModel *model = gtk_tree_view_get_model(intel_dialog_techs());
  GtkTreeIter it;
  std::vector<std::string> ticked, listed;

  // Column 0 holds the tick and column 1 the name, a copy to be freed.
  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gboolean tick;
    gchar *name;

    gtk_tree_model_get(model, &it, 0, &tick, 1, &name, -1);
    listed.push_back(name);
    if (tick) {
      ticked.push_back(name);
    }
    g_free(name);
  }
  // They know six advances and we know the first three, so all six are listed and the last three
  // are ticked.
  EXPECT_EQ(listed.size(), 6u);
  EXPECT_EQ(ticked,
            (std::vector<std::string>{"Stage 04", "Stage 05", "Stage 06"}));

  /* An open report keeps its player. */
  GtkWidget *open = intel_dialog();

  // Asking for player 3 must give back the same window, still with player 1's gold.
  popup_intel_dialog(&game.players[3]);
  EXPECT_EQ(intel_dialog(), open);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(intel_dialog_label(2))),
               "Gold: 417");
}

} // namespace
