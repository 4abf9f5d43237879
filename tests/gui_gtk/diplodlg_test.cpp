/* The diplomacy meeting window: opened, raised and closed by the server,
 * the clauses and acceptances it relays, the requests of the gold entry,
 * the add-clause menus, the clause list and the buttons, and packets
 * naming players that do not exist. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "diplodlg.h"
#include "diptreaty.h"
#include "game.h"
#include "gui_main.h"
#include "nation.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "wldiplo_fixture.h"

namespace {

// The trailing arguments default to 0, so a packet without a clause, such as the opening of a
// meeting, needs only the two player numbers. The braces fill the struct by position, so the
// parameters must stay in step with its field order.
struct packet_diplomacy_info dip(int p0, int p1, int from = 0, int type = 0,
                                 int value = 0)
{
  return {p0, p1, from, type, value};
}

// The order of the pair counts: dip(0, 1) and dip(1, 0) are not the same here, although both name
// the same meeting.
bool same(const packet_diplomacy_info &a, const packet_diplomacy_info &b)
{
  return a.plrno0 == b.plrno0 && a.plrno1 == b.plrno1
         && a.plrno_from == b.plrno_from && a.clause_type == b.clause_type
         && a.value == b.value;
}

/* Empties the chat output, to look for what comes next. */
void clear_output()
{
  gtk_text_buffer_set_text(
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area)), "", -1);
}

// Finds the text anywhere in the chat, however old, so call clear_output() before the action whose
// message is wanted.
bool output_has(const char *text)
{
  GtkTextIter end, match_start, match_end;

  gtk_text_buffer_get_end_iter(
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area)), &end);
  // The null limit lets the search run back to the start of the buffer.
  return gtk_text_iter_backward_search(&end, text, GTK_TEXT_SEARCH_TEXT_ONLY,
                                       &match_start, &match_end, nullptr);
}

// Gives the first item with exactly this label, or null. Callers pass the result straight to GTK
// macros, so the tests compare the whole list of labels first.
GtkWidget *item_named(const std::vector<GtkWidget *> &items,
                      const std::string &label)
{
  for (GtkWidget *item : items) {
    if (menu_item_label(item) == label) {
      return item;
    }
  }
  return nullptr;
}

// Keeps the order of the menu, so comparing the result also catches extra, missing or misplaced
// items.
std::vector<std::string> labels(const std::vector<GtkWidget *> &items)
{
  std::vector<std::string> out;

  for (GtkWidget *item : items) {
    out.push_back(menu_item_label(item));
  }
  return out;
}

std::vector<std::string> submenu_labels(GtkWidget *item)
{
  return labels(menu_items(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))));
}

class DiplomacyDialog : public GtkGameTest {
protected:
  // The windows are closed and their pending events run while the base fixture is still up; only
  // then is that torn down.
  void TearDown() override
  {
    close_all_diplomacy_dialogs();
    pump_gtk();
    GtkGameTest::TearDown();
  }

  // Sends, delivers and then runs the pending GTK events, so a test can check the window on its
  // very next line.
  void from_server(enum packet_type type,
                   const struct packet_diplomacy_info &pa)
  {
    send_packet_diplomacy_info(server->conn(), type, &pa);
    server->deliver();
    pump_gtk();
  }
  // Looks the window up afresh on each call, so a closed meeting shows as a null shell and not as
  // a stale pointer.
  struct diplomacy_dialog_parts meeting()
  {
    return get_diplomacy_dialog_parts(me(), them());
  }
  // The tests rely on each call giving only what was sent since the one before: after a second
  // cancellation they again expect exactly one packet.
  std::vector<packet_diplomacy_info> requests(enum packet_type type)
  {
    std::vector<packet_diplomacy_info> out;

    for (const auto &r : sent(type)) {
      out.push_back(r.as<packet_diplomacy_info>());
    }
    return out;
  }
  std::vector<std::string> clause_rows()
  {
    return model_strings(
        gtk_tree_view_get_model(GTK_TREE_VIEW(meeting().clauses)));
  }
  // Setting the text directly lets a test try amounts out of range and plain words; the activation
  // then stands for pressing Enter.
  void enter_gold(GtkWidget *spin, const char *text)
  {
    gtk_entry_set_text(GTK_ENTRY(spin), text);
    gtk_widget_activate(spin);
    pump_gtk();
  }

  // The client plays player 0 and the other side is player 1, so dip(0, 1) names our own side
  // first.
  static struct player *me() { return &game.players[0]; }
  static struct player *them() { return &game.players[1]; }
};

TEST_F(DiplomacyDialog, OneWindowPerPairOpenedAndClosedByTheServer)
{
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  GtkWidget *shell = meeting().shell;

  ASSERT_NE(shell, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shell)), "Diplomacy meeting");
  // The same pair in swapped order, and below once more in the first order: both must find the
  // open window, so the shell pointer has to stay the same.
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(1, 0));
  EXPECT_EQ(meeting().shell, shell);
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  EXPECT_EQ(meeting().shell, shell);

  /* The server's cancellation closes it and sends nothing back. */
  from_server(PACKET_DIPLOMACY_CANCEL_MEETING, dip(1, 0, 1));
  EXPECT_EQ(meeting().shell, nullptr);
  EXPECT_TRUE(sent(PACKET_LAST).empty());

  /* Packets for a pair without a window are ignored. */
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 1, CLAUSE_GOLD, 20));
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(0, 1, 1));
  EXPECT_EQ(meeting().shell, nullptr);

  /* Under computer control no window opens. */
  me()->ai.control = true;
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  EXPECT_EQ(meeting().shell, nullptr);
  // The players are global, so the flag is put back. The check above is an EXPECT, which does not
  // return early, so this line is reached even when it fails.
  me()->ai.control = false;
}

TEST_F(DiplomacyDialog, RelayedClausesAndAcceptancesAreShown)
{
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  ASSERT_NE(meeting().shell, nullptr);
  // Points at the dialog's own treaty, so later packets show through it. It may be used only while
  // the window stays open.
  const struct Treaty *t = meeting().treaty;

  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 1, CLAUSE_GOLD, 50));
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 0, CLAUSE_SEAMAP));
  const std::string theirs = get_nation_name_plural(them()->nation);
  const std::string ours = get_nation_name_plural(me()->nation);

  // Rows stand in order of arrival, and the sender field picks the giver: the gold came with 1 and
  // is theirs, the seamap with 0 and is ours.
  EXPECT_EQ(clause_rows(),
            (std::vector<std::string>{"The " + theirs + " give 50 gold",
                                      "The " + ours + " give their seamap"}));

  /* Each relay flips the side of its sender. */
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(1, 0, 1));
  // The packet names the pair as 1, 0, yet the sender is 1, so accept1 changes and accept0 does
  // not.
  EXPECT_FALSE(t->accept0);
  EXPECT_TRUE(t->accept1);
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(0, 1, 0));
  EXPECT_TRUE(t->accept0);
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(0, 1, 0));
  // A second acceptance from the same side withdraws the first; the third one below sets it again,
  // leaving both sides accepted.
  EXPECT_FALSE(t->accept0);
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(0, 1, 0));
  EXPECT_TRUE(t->accept0 && t->accept1);

  /* A changed clause clears both. */
  from_server(PACKET_DIPLOMACY_REMOVE_CLAUSE, dip(1, 0, 0, CLAUSE_SEAMAP));
  // The pair is swapped in the removal too. The clause is still found by its giver and type, and
  // the gold row stays.
  EXPECT_FALSE(t->accept0 || t->accept1);
  EXPECT_EQ(clause_rows(),
            (std::vector<std::string>{"The " + theirs + " give 50 gold"}));

  /* Players that are not in this game, or not in the meeting, are
   * dropped: nothing changes. */
  game.nplayers = 3;
  // With three players in the game, player 2 is real and alive, so its clause can be dropped only
  // because it is not in this meeting.
  game.players[2].is_alive = true;
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 2, CLAUSE_GOLD, 9));
  // Back to two players, so the numbers 5, 7, 9 and 12 in the next packets name nobody.
  game.nplayers = 2;
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 7, CLAUSE_GOLD, 9));
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 9, 0, CLAUSE_GOLD, 9));
  from_server(PACKET_DIPLOMACY_ACCEPT_TREATY, dip(0, 1, 12));
  from_server(PACKET_DIPLOMACY_CANCEL_MEETING, dip(5, 0, 5));
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 0));
  EXPECT_NE(meeting().shell, nullptr);
  EXPECT_EQ(clause_rows().size(), 1u);
  EXPECT_FALSE(t->accept0 || t->accept1);
  // The request to meet oneself, dip(0, 0), must not have opened a window either.
  EXPECT_EQ(get_diplomacy_dialog_parts(me(), me()).shell, nullptr);
}

TEST_F(DiplomacyDialog, GoldIsCheckedAgainstTheSidesTreasury)
{
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  ASSERT_NE(meeting().shell, nullptr);

  enter_gold(meeting().gold0, "0");
  enter_gold(meeting().gold1, "75");
  // The entry returns to 0 once its amount has been requested.
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(meeting().gold1)),
            0);
  // Collected before the bad amounts are tried, so that the last check of this test sees only what
  // those sent.
  auto got = requests(PACKET_DIPLOMACY_CREATE_CLAUSE);

  ASSERT_EQ(got.size(), 2u);
  // An amount of 0 is valid and goes to the server like any other.
  EXPECT_TRUE(same(got[0], dip(0, 1, 0, CLAUSE_GOLD, 0)));
  EXPECT_TRUE(same(got[1], dip(0, 1, 1, CLAUSE_GOLD, 75)));

  /* More than the treasury (150 and 75), below 0, or no number. */
  for (auto [spin, text] :
       {std::pair{meeting().gold0, "151"}, std::pair{meeting().gold1, "76"},
        std::pair{meeting().gold0, "-1"},
        std::pair{meeting().gold0, "lots"}}) {
    // Without this the message from the previous round would still be found, and a text that
    // raised none would pass.
    clear_output();
    enter_gold(spin, text);
    EXPECT_TRUE(output_has("Game: Invalid amount of gold specified.")) << text;
  }
  EXPECT_TRUE(sent(PACKET_LAST).empty());
}

TEST_F(DiplomacyDialog, AddClauseMenusOfferWhatEachSideCanGive)
{
  // The last argument marks the capital. The ids matter further down, because a city clause
  // carries the city id as its value.
  send_city(301, 0, 5, 5, "Zarnova Prime", true);
  send_city(302, 0, 12, 6, "Merrowick", false);
  send_city(303, 0, 20, 9, "Aldemar Crossing", false);
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  ASSERT_NE(meeting().shell, nullptr);

  const std::vector<GtkWidget *> mine = shown_menu_items(meeting().menu0);

  EXPECT_EQ(labels(mine),
            (std::vector<std::string>{"Maps", "Advances", "Cities",
                                      "Give shared vision", "Pacts"}));
  EXPECT_EQ(submenu_labels(item_named(mine, "Maps")),
            (std::vector<std::string>{"World-map", "Sea-map"}));
  // Only advances that this side knows and the other lacks are offered.
  EXPECT_EQ(submenu_labels(item_named(mine, "Advances")),
            (std::vector<std::string>{"Copperwork"}));
  /* The capital is never offered; the rest by name. */
  EXPECT_EQ(submenu_labels(item_named(mine, "Cities")),
            (std::vector<std::string>{"Aldemar Crossing", "Merrowick"}));
  EXPECT_EQ(submenu_labels(item_named(mine, "Pacts")),
            (std::vector<std::string>{"Cease-fire", "Peace", "Alliance"}));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(item_named(mine, "Give shared vision")));

  const std::vector<GtkWidget *> theirs = shown_menu_items(meeting().menu1);

  // Pacts stand in our own menu alone, since they are not given by one side.
  EXPECT_EQ(labels(theirs),
            (std::vector<std::string>{"Maps", "Advances", "Cities",
                                      "Give shared vision"}));
  EXPECT_EQ(submenu_labels(item_named(theirs, "Advances")),
            (std::vector<std::string>{"Ancestor Rites"}));
  // No city was sent for player 1. The entry is still listed, but greyed out.
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(item_named(theirs, "Cities")));

  /* Each item asks the server for its clause; nothing shows until the
   * relay. */
  auto first = [](GtkWidget *item) {
    // Takes the first entry without a check, so the submenu must not be empty.
    return menu_items(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))[0];
  };
  gtk_menu_item_activate(GTK_MENU_ITEM(first(item_named(mine, "Advances"))));
  gtk_menu_item_activate(GTK_MENU_ITEM(first(item_named(theirs, "Advances"))));
  // The first city by name is Aldemar Crossing, so 303 is expected although Merrowick, 302, was
  // sent earlier.
  gtk_menu_item_activate(GTK_MENU_ITEM(first(item_named(mine, "Cities"))));
  gtk_menu_item_activate(GTK_MENU_ITEM(first(item_named(theirs, "Maps"))));
  gtk_menu_item_activate(
      GTK_MENU_ITEM(item_named(mine, "Give shared vision")));
  // Index 1 of Cease-fire, Peace, Alliance is Peace.
  gtk_menu_item_activate(GTK_MENU_ITEM(menu_items(gtk_menu_item_get_submenu(
      GTK_MENU_ITEM(item_named(mine, "Pacts"))))[1]));

  const int copper = find_tech_by_name("Copperwork");
  const int rites = find_tech_by_name("Ancestor Rites");
  const auto got = requests(PACKET_DIPLOMACY_CREATE_CLAUSE);
  // The order of the pair differs between items: their advance comes as 1, 0 but their map as 0,
  // 1, both with sender 1. As same() compares the order, each row must keep its own.
  const std::vector<packet_diplomacy_info> expected = {
      dip(0, 1, 0, CLAUSE_ADVANCE, copper),
      dip(1, 0, 1, CLAUSE_ADVANCE, rites),
      dip(0, 1, 0, CLAUSE_CITY, 303),
      dip(0, 1, 1, CLAUSE_MAP, 0),
      dip(0, 1, 0, CLAUSE_VISION, 0),
      dip(0, 1, 0, CLAUSE_PEACE, 0)};

  // This has to stop the test on a mismatch, because the loop uses one index for both vectors.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_TRUE(same(got[i], expected[i])) << i;
  }
  EXPECT_TRUE(clause_rows().empty());

  /* Rebuilt on the next show: once we share vision and they know all we
   * know, vision and advances are greyed out. */
  struct packet_player_info p0 = player(0, 150, {"Copperwork", "Glyphs"});
  struct packet_player_info p1 =
      player(1, 75, {"Copperwork", "Glyphs", "Ancestor Rites"});

  // One bit for each player who is given vision: 1u << 1 is the bit of player 1.
  p0.gives_shared_vision = 1u << 1;
  send_player(p0);
  send_player(p1);
  // The items in mine belong to the earlier build of the menu and may be gone, so they are fetched
  // again.
  const std::vector<GtkWidget *> again = shown_menu_items(meeting().menu0);

  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(item_named(again, "Advances")));
  EXPECT_FALSE(
      GTK_WIDGET_IS_SENSITIVE(item_named(again, "Give shared vision")));
}

TEST_F(DiplomacyDialog, ClauseRowsAndButtonsSendRequests)
{
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  ASSERT_NE(meeting().shell, nullptr);
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 1, CLAUSE_GOLD, 40));
  from_server(PACKET_DIPLOMACY_CREATE_CLAUSE, dip(0, 1, 0, CLAUSE_MAP));

  // Row 1 is the map clause, the second to arrive; the -1 ends the list of indices.
  GtkTreePath *path = gtk_tree_path_new_from_indices(1, -1);

  gtk_tree_view_row_activated(
      GTK_TREE_VIEW(meeting().clauses), path,
      gtk_tree_view_get_column(GTK_TREE_VIEW(meeting().clauses), 0));
  gtk_tree_path_free(path);
  auto removed = requests(PACKET_DIPLOMACY_REMOVE_CLAUSE);

  ASSERT_EQ(removed.size(), 1u);
  EXPECT_TRUE(same(removed[0], dip(0, 1, 0, CLAUSE_MAP, 0)));
  // Both rows remain, because a clause leaves the list only when the server relays its removal.
  EXPECT_EQ(clause_rows().size(), 2u);

  /* Accept stays open and changes nothing until the relay. */
  gtk_dialog_response(GTK_DIALOG(meeting().shell), GTK_RESPONSE_ACCEPT);
  pump_gtk();
  auto accepted = requests(PACKET_DIPLOMACY_ACCEPT_TREATY);

  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_TRUE(same(accepted[0], dip(0, 1, 0)));
  ASSERT_NE(meeting().shell, nullptr);
  EXPECT_FALSE(meeting().treaty->accept0);

  /* Cancel sends the cancellation and closes. */
  gtk_dialog_response(GTK_DIALOG(meeting().shell), GTK_RESPONSE_CANCEL);
  pump_gtk();
  EXPECT_EQ(meeting().shell, nullptr);
  auto cancelled = requests(PACKET_DIPLOMACY_CANCEL_MEETING);

  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_TRUE(same(cancelled[0], dip(0, 1, 0)));

  /* The window manager's close does the same. */
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  GdkEventAny ev = {};

  ev.type = GDK_DELETE;
  ev.window = meeting().shell->window;
  gboolean handled = FALSE;

  // Emitting the signal by hand skips GTK's main loop, which would itself destroy a window whose
  // delete event went unhandled. The window therefore closes here only if the client's own
  // handling does it.
  g_signal_emit_by_name(meeting().shell, "delete-event", &ev, &handled);
  pump_gtk();
  EXPECT_EQ(meeting().shell, nullptr);
  cancelled = requests(PACKET_DIPLOMACY_CANCEL_MEETING);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_TRUE(same(cancelled[0], dip(0, 1, 0)));

  /* Closing all on the way back to the pre-game state sends nothing. */
  from_server(PACKET_DIPLOMACY_INIT_MEETING, dip(0, 1));
  ASSERT_NE(meeting().shell, nullptr);
  close_all_diplomacy_dialogs();
  pump_gtk();
  EXPECT_EQ(meeting().shell, nullptr);
  EXPECT_TRUE(sent(PACKET_LAST).empty());
}

} // namespace
