/* The unit action dialogs on the real client core: the game arrives from a
 * server end through the client's own input path, and what the dialogs
 * send is read back and decoded. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "climisc.h"
#include "clinet.h"
#include "control.h"
#include "dialog_probe.h"
#include "dialogs.h"
#include "dialogs_diplomat.h"
#include "fake_game.h"
#include "fake_server.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

// Dialogs are built, hidden and destroyed partly through the main loop, so the tests let it run
// before they look at the result.
void pump()
{
  pump_gtk();
}

std::string button_label(GtkWidget *dshell, int n)
{
  return dialog_button_label(dshell, n);
}

// Tells whether the button itself is switched off, whatever the state of its parents. The button
// must exist, unlike for button_label(), which gives an empty text for a missing one.
bool button_sensitive(GtkWidget *dshell, int n)
{
  return GTK_WIDGET_SENSITIVE(dialog_button(dshell, n));
}

// Dialogs keep their number of buttons as object data, the closing button included. Without that
// data the result is 0.
int button_count(GtkWidget *dshell)
{
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dshell), "nbuttons"));
}

// The click may destroy the dialog, so callers must not use dshell afterwards unless they know
// that it stays.
void click(GtkWidget *dshell, int n)
{
  gtk_button_clicked(GTK_BUTTON(dialog_button(dshell, n)));
  pump();
}

/* The one tree view inside a window. */
GtkTreeView *find_view(GtkWidget *w)
{
  // Searches depth first: a widget is either the view itself, a leaf that ends the branch, or a
  // container whose children are searched in turn until one holds a view.
  if (GTK_IS_TREE_VIEW(w)) {
    return GTK_TREE_VIEW(w);
  }
  if (!GTK_IS_CONTAINER(w)) {
    return nullptr;
  }
  GList *children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkTreeView *found = nullptr;

  for (GList *l = children; l && !found; l = l->next) {
    found = find_view(GTK_WIDGET(l->data));
  }
  // Frees the list only; the widgets still belong to their container.
  g_list_free(children);
  return found;
}

// One line of a choice list: the text of column 0 and the number in column 1 from which the value
// sent to the server is made.
struct row {
  std::string name;
  int value;
};

std::vector<row> list_rows(GtkWidget *shell)
{
  GtkTreeModel *model = gtk_tree_view_get_model(find_view(shell));
  std::vector<row> rows;
  GtkTreeIter it;

  for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    gchar *name;
    gint value;

    // The model returns a copy of the string, which is freed once std::string has made its own.
    // The -1 ends the list of columns.
    gtk_tree_model_get(model, &it, 0, &name, 1, &value, -1);
    rows.push_back({name, value});
    g_free(name);
  }
  return rows;
}

// Rows count from 0. Selecting one is what makes the dialog's accept button usable and decides
// which value is sent.
void select_row(GtkWidget *shell, int n)
{
  GtkTreePath *path = gtk_tree_path_new_from_indices(n, -1);

  gtk_tree_selection_select_path(gtk_tree_view_get_selection(find_view(shell)),
                                 path);
  gtk_tree_path_free(path);
}

/* Whether a dialog's response button can be pressed. */
bool response_sensitive(GtkWidget *shell, gint response)
{
  // The buttons are told apart by their response number, so labels and order do not matter. A
  // dialog without such a button gives false, the same as one whose button is switched off.
  GList *children = gtk_container_get_children(
      GTK_CONTAINER(GTK_DIALOG(shell)->action_area));
  bool sensitive = false;

  for (GList *l = children; l; l = l->next) {
    if (gtk_dialog_get_response_for_widget(GTK_DIALOG(shell),
                                           GTK_WIDGET(l->data))
        == response) {
      sensitive = GTK_WIDGET_IS_SENSITIVE(GTK_WIDGET(l->data));
    }
  }
  g_list_free(children);
  return sensitive;
}

// GTK returns null for a window without a title, from which a std::string must not be built.
std::string window_title(GtkWidget *w)
{
  const char *t = gtk_window_get_title(GTK_WINDOW(w));

  return t ? t : "";
}

constexpr int foreign_city_id = 301;
constexpr int home_city_id = 302;
constexpr int far_city_id = 303;
// The cities lie on one row, four tiles apart. Most tests put their unit at foreign_x - 1, right
// beside the foreign city.
constexpr int foreign_x = 20, foreign_y = 12;
constexpr int home_x = 16, home_y = 12;

// Every test starts at war with player 1, who owns the foreign city, while player 0, our side,
// owns the home city. What the client sent during the setup is thrown away, so a test reads only
// what its own steps caused.
class ActionDialogs : public CityGame {
protected:
  void SetUp() override
  {
    CityGame::SetUp();
    relation(DS_WAR, false);

    struct packet_city_info theirs =
        city_packet(foreign_city_id, foreign_x, foreign_y,
                    "Ostrevanka Thulmere", 2, true, 0);

    // Changed before sending; city_packet() leaves the city with player 0 otherwise.
    theirs.owner = 1;
    send_city(theirs);
    send_city(city_packet(home_city_id, home_x, home_y, "Varnholm Edgewater",
                          2, true, 0));
    (void)server->received();
  }

  /* How we and the other player stand, as both see it. */
  static void relation(enum diplstate_type type, bool embassy)
  {
    // The state is written on both sides, so it reads the same whichever player the client starts
    // from.
    game.players[0].diplstates[1].type = type;
    game.players[1].diplstates[0].type = type;
    // The embassy field is a set of bits, one for each player: 1u << 1 is the bit of player 1, and
    // 0 means no embassy at all.
    game.players[0].embassy = embassy ? 1u << 1 : 0u;
  }

  // Writes straight into the client's game data without a packet, so it takes effect for the next
  // dialog opened, not for one already up.
  static void knows(int player, int tech, bool known)
  {
    game.players[player].research.inventions[tech].state =
        known ? TECH_KNOWN : TECH_UNKNOWN;
  }

  // The unit takes the real way into the client, as a packet from the server end, and is then
  // looked up by its id. The result is the client's own unit, or null if it did not accept the
  // packet.
  struct unit *unit(int id, int x, int y, const char *type, int owner = 0,
                    int homecity = 0)
  {
    struct packet_unit_info u = unit_info_packet(
        id, owner, x, y, find_unit_type_by_name(type), homecity);

    send_packet_unit_info(server->conn(), &u);
    server->deliver();
    return find_unit_by_id(id);
  }

  // The client drops the unit as if the server had reported its loss. Pointers to that unit must
  // not be used afterwards.
  void remove_unit(int id)
  {
    struct packet_generic_integer gone = {};

    gone.value = id;
    send_packet_generic_integer(server->conn(), PACKET_REMOVE_UNIT, &gone);
    server->deliver();
  }

  /* Two envoys next to the city, both waiting for the player. */
  void two_envoys_arrive(int first, int second)
  {
    unit(first, foreign_x - 1, foreign_y, "Envoy");
    unit(second, foreign_x - 1, foreign_y + 1, "Envoy");
    // The first arrival opens the dialog; the second finds it open and has to wait in the queue.
    process_diplomat_arrival(find_unit_by_id(first), foreign_city_id);
    process_diplomat_arrival(find_unit_by_id(second), foreign_city_id);
  }

  /* The diplomat actions the client sent since the last look. */
  std::vector<packet_diplomat_action> actions()
  {
    std::vector<packet_diplomat_action> got;

    for (const auto &r : sent(PACKET_DIPLOMAT_ACTION)) {
      got.push_back(r.as<packet_diplomat_action>());
    }
    return got;
  }

  std::vector<FakeServer::Received> all_sent() { return server->received(); }
};

// The count is asserted first because got[0] must exist. A failed ASSERT only leaves this helper,
// so the calling test goes on.
void expect_action(const std::vector<packet_diplomat_action> &got, int action,
                   int diplomat, int target, int value)
{
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].action_type, action);
  EXPECT_EQ(got[0].diplomat_id, diplomat);
  EXPECT_EQ(got[0].target_id, target);
  EXPECT_EQ(got[0].value, value);
}

// Opens the dialog for each case and compares title, labels and the state of each button with the
// table. The Agent has one button more than the Envoy, so the indices after the second button
// differ between them.
TEST_F(ActionDialogs, DiplomatButtonsAreThoseTheRulesAllow)
{
  struct button {
    const char *label;
    bool sensitive;
  };
  struct {
    const char *type;
    enum diplstate_type ds;
    bool embassy;
    const char *title;
    std::vector<button> buttons;
  } cases[] = {
      {"Envoy",
       DS_WAR,
       false,
       " Choose Your Diplomat's Strategy",
       {{"Establish _Embassy", true},
        {"_Investigate City", true},
        {"_Sabotage City", true},
        {"Steal _Technology", true},
        {"Incite a _Revolt", true},
        {"_Keep moving", false},
        {"gtk-cancel", true}}},
      /* Allied, with an embassy: only investigating, stealing and moving
       * on are left. */
      {"Envoy",
       DS_ALLIANCE,
       true,
       " Choose Your Diplomat's Strategy",
       {{"Establish _Embassy", false},
        {"_Investigate City", true},
        {"_Sabotage City", false},
        {"Steal _Technology", true},
        {"Incite a _Revolt", false},
        {"_Keep moving", true},
        {"gtk-cancel", true}}},
      {"Agent",
       DS_WAR,
       false,
       "Choose Your Spy's Strategy",
       {{"Establish _Embassy", true},
        {"_Investigate City (free)", true},
        {"_Poison City", true},
        {"Industrial _Sabotage", true},
        {"Steal _Technology", true},
        {"Incite a _Revolt", true},
        {"_Keep moving", false},
        {"gtk-cancel", true}}},
  };

  // Units of earlier cases stay in the game, so each case takes the next id: 401, 402, 403.
  int id = 400;

  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.embassy ? " with embassy" : ""));
    // Set before the dialog opens, as the buttons are switched on or off from the relation at that
    // moment.
    relation(c.ds, c.embassy);

    struct unit *punit = unit(++id, foreign_x - 1, foreign_y, c.type);

    ASSERT_NE(punit, nullptr);
    popup_diplomat_dialog(punit, foreign_x, foreign_y);
    pump();
    ASSERT_NE(diplomat_dialog, nullptr);
    EXPECT_EQ(window_title(diplomat_dialog), c.title);
    // Fatal, because a wrong count would make the loop below ask for buttons that do not exist.
    ASSERT_EQ(button_count(diplomat_dialog),
              static_cast<int>(c.buttons.size()));
    for (size_t i = 0; i < c.buttons.size(); i++) {
      EXPECT_EQ(button_label(diplomat_dialog, static_cast<int>(i)),
                c.buttons[i].label);
      EXPECT_EQ(button_sensitive(diplomat_dialog, static_cast<int>(i)),
                c.buttons[i].sensitive)
          << c.buttons[i].label;
    }
    /* Cancel ends the dialog without a word to the server. */
    click(diplomat_dialog, static_cast<int>(c.buttons.size()) - 1);
    EXPECT_EQ(diplomat_dialog, nullptr);
    EXPECT_TRUE(actions().empty());
  }
}

TEST_F(ActionDialogs, AnActionGoesToTheServerAndEndsTheDialog)
{
  struct unit *punit = unit(410, foreign_x - 1, foreign_y, "Envoy");

  popup_diplomat_dialog(punit, foreign_x, foreign_y);
  EXPECT_TRUE(diplomat_dialog_is_open());
  click(diplomat_dialog, 0); /* embassy */
  expect_action(actions(), DIPLOMAT_EMBASSY, 410, foreign_city_id, 0);
  EXPECT_FALSE(diplomat_dialog_is_open());

  // The client does not remove the envoy by itself after an action, so the same unit can open the
  // dialog again.
  popup_diplomat_dialog(punit, foreign_x, foreign_y);
  click(diplomat_dialog, 2); /* sabotage city: the server picks */
  /* -1 on a 16-bit field: beyond every building, so the server's choice. */
  expect_action(actions(), DIPLOMAT_SABOTAGE, 410, foreign_city_id, 0xffff);
}

// The dialog remembers the diplomat by id, and the unit may be gone by the time a button is
// pressed. The click must notice that and still pass the turn on.
TEST_F(ActionDialogs, AVanishedDiplomatClosesItsDialogAndTheNextArrivalShows)
{
  two_envoys_arrive(420, 421);
  ASSERT_TRUE(diplomat_dialog_is_open());

  /* Killed while the player was choosing: the click sends nothing, and the
   * queued diplomat gets its turn. */
  remove_unit(420);
  GtkWidget *first = diplomat_dialog;

  click(first, 3);
  EXPECT_TRUE(actions().empty());
  ASSERT_TRUE(diplomat_dialog_is_open());
  EXPECT_NE(diplomat_dialog, first);
  // The second envoy's dialog is a working one: its steal button sends a single action for unit
  // 421. An Envoy steals without choosing an advance, so the value is 0.
  click(diplomat_dialog, 3);
  expect_action(actions(), DIPLOMAT_STEAL, 421, foreign_city_id, 0);
}

TEST_F(ActionDialogs, QueuedArrivalsDoNotOutliveTheGame)
{
  two_envoys_arrive(425, 426);
  ASSERT_TRUE(diplomat_dialog_is_open());

  /* Leaving the game closes the dialog; the one waiting is not shown. */
  set_client_state(CLIENT_PRE_GAME_STATE);
  pump();
  EXPECT_FALSE(diplomat_dialog_is_open());
}

// Plays both halves of the exchange: the client asks for the city's buildings, the test answers as
// the server, and the row chosen from the list becomes the action.
TEST_F(ActionDialogs, SabotageListOffersProductionBuildingsAndTheSpysChoice)
{
  /* Two plain buildings and a wonder, in improvement order. */
  std::vector<int> plain;
  int wonder = -1;

  for (int i = 0; i < game.num_impr_types; i++) {
    // The palace is left out of the search because the dialog does not offer it; it is put into
    // the server's answer below to prove that.
    if (i == B_PALACE || !improvement_exists(i)) {
      continue;
    }
    if (is_wonder(i)) {
      // Keeps the first wonder found.
      wonder = wonder < 0 ? i : wonder;
    } else if (plain.size() < 2) {
      plain.push_back(i);
    }
  }
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_GE(wonder, 0);
  // The names only stand for the first and second plain building of the rules. As the search runs
  // upwards, their order is also the order of the rows.
  const int barracks = plain[0];
  const int granary = plain[1];

  struct {
    int row; /* of the list: production, two buildings, discretion */
    // What is sent is the row's value plus one: production has -1 and sends 0, a building sends
    // its index plus one. The last row, which leaves the choice to the spy, sends 201.
    int value;
  } picks[] = {{0, 0}, {1, barracks + 1}, {3, 201}};

  for (const auto &pick : picks) {
    SCOPED_TRACE(pick.row);
    // Each round uses a new spy, with ids 430, 431 and 433, since the earlier ones stay in the
    // game.
    struct unit *spy = unit(430 + pick.row, foreign_x - 1, foreign_y, "Agent");

    popup_diplomat_dialog(spy, foreign_x, foreign_y);
    ASSERT_EQ(button_label(diplomat_dialog, 3), "Industrial _Sabotage");
    click(diplomat_dialog, 3);
    // The first click only asks for the list; no sabotage is ordered yet.
    expect_action(actions(), SPY_GET_SABOTAGE_LIST, spy->id, foreign_city_id,
                  0);
    /* Hidden, not gone, while the server answers. */
    ASSERT_TRUE(diplomat_dialog_is_open());
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(diplomat_dialog));

    struct packet_sabotage_list list = {};

    list.diplomat_id = spy->id;
    list.city_id = foreign_city_id;
    for (int i = 0; i < game.num_impr_types; i++) {
      // The answer names four buildings, among them the palace and a wonder, which the list must
      // leave out. With production in front and the spy's choice at the end that makes four rows,
      // not six.
      const bool has =
          i == B_PALACE || i == barracks || i == granary || i == wonder;

      // The answer holds one character for each improvement, '1' for present and '0' for absent,
      // not the numbers 1 and 0.
      list.improvements[i] = has ? '1' : '0';
    }
    send_packet_sabotage_list(server->conn(), &list);
    server->deliver();
    pump();
    ASSERT_NE(spy_sabotage_shell, nullptr);
    EXPECT_EQ(window_title(spy_sabotage_shell), "Sabotage Improvements");

    const std::vector<row> rows = list_rows(spy_sabotage_shell);

    // Fatal, because the checks below read rows 0 to 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "City Production");
    EXPECT_EQ(rows[0].value, -1);
    EXPECT_EQ(rows[1].value, barracks);
    EXPECT_EQ(rows[1].name,
              get_impr_name_ex(find_city_by_id(foreign_city_id), barracks));
    EXPECT_EQ(rows[2].value, granary);
    EXPECT_EQ(rows[3].name, "At Spy's Discretion");
    // The spy's choice carries B_LAST, which lies beyond the index of each real building and so
    // can't be mistaken for one.
    EXPECT_EQ(rows[3].value, B_LAST);

    select_row(spy_sabotage_shell, pick.row);
    EXPECT_TRUE(response_sensitive(spy_sabotage_shell, GTK_RESPONSE_ACCEPT));
    gtk_dialog_response(GTK_DIALOG(spy_sabotage_shell), GTK_RESPONSE_ACCEPT);
    pump();
    expect_action(actions(), DIPLOMAT_SABOTAGE, spy->id, foreign_city_id,
                  pick.value);
    EXPECT_EQ(spy_sabotage_shell, nullptr);
    // The diplomat dialog was only hidden until now; it must end with the list, or the next
    // arrival would wait forever.
    EXPECT_FALSE(diplomat_dialog_is_open());
  }
}

// The list is made from what the client knows of both players, so unlike sabotage it opens without
// asking the server.
TEST_F(ActionDialogs, StealListHoldsWhatTheOwnerKnowsAndWeDoNot)
{
  const int alphabet = find_tech_by_name("Glyphs");
  const int bronze = find_tech_by_name("Stonework");

  ASSERT_GT(alphabet, 0);
  ASSERT_GT(bronze, 0);

  // Both sides know this one, so it must not be listed. Glyphs, known to the owner alone, is the
  // one advance left to steal.
  knows(0, bronze, true);
  knows(1, bronze, true);
  knows(1, alphabet, true);

  struct unit *spy = unit(440, foreign_x - 1, foreign_y, "Agent");

  popup_diplomat_dialog(spy, foreign_x, foreign_y);
  // Button 4 for an Agent, whose extra poison button moves stealing one place down; for an Envoy
  // it is button 3.
  click(diplomat_dialog, 4); /* steal */
  ASSERT_NE(spy_tech_shell, nullptr);
  EXPECT_TRUE(actions().empty());

  const std::vector<row> rows = list_rows(spy_tech_shell);

  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].value, alphabet);
  EXPECT_EQ(rows[1].name, "At Spy's Discretion");
  // Advances are numbered from 0, so the number of advances is the first value that is none of
  // them and can stand for the spy's choice.
  EXPECT_EQ(rows[1].value, game.num_tech_types);

  select_row(spy_tech_shell, 1);
  gtk_dialog_response(GTK_DIALOG(spy_tech_shell), GTK_RESPONSE_ACCEPT);
  pump();
  // The row's value is sent as it is, without the one that sabotage adds.
  expect_action(actions(), DIPLOMAT_STEAL, 440, foreign_city_id,
                game.num_tech_types);
  EXPECT_EQ(spy_tech_shell, nullptr);
  EXPECT_FALSE(diplomat_dialog_is_open());

  /* An owner who knows nothing new: an empty list, nothing to press. */
  knows(1, alphabet, false);
  popup_diplomat_dialog(spy, foreign_x, foreign_y);
  click(diplomat_dialog, 4);
  ASSERT_NE(spy_tech_shell, nullptr);
  EXPECT_TRUE(list_rows(spy_tech_shell).empty());
  EXPECT_FALSE(response_sensitive(spy_tech_shell, GTK_RESPONSE_ACCEPT));
  // Cancelling the list also has to end the diplomat dialog behind it, without an action sent.
  gtk_dialog_response(GTK_DIALOG(spy_tech_shell), GTK_RESPONSE_CANCEL);
  pump();
  EXPECT_TRUE(actions().empty());
  EXPECT_FALSE(diplomat_dialog_is_open());
}

// Pins the edge of the price check: a price equal to the treasury is affordable and leads to a
// question, not to a refusal.
TEST_F(ActionDialogs, BribeForExactlyTheTreasuryIsAQuestion)
{
  struct unit *diplomat = unit(450, foreign_x - 1, foreign_y + 3, "Envoy");

  // The enemy unit stands on open ground three tiles from the city's row, so the dialog is about a
  // unit and not about the city.
  unit(451, foreign_x, foreign_y + 3, "Warband", 1);
  popup_diplomat_dialog(diplomat, foreign_x, foreign_y + 3);
  ASSERT_NE(diplomat_dialog, nullptr);
  EXPECT_EQ(window_title(diplomat_dialog), "Subvert Enemy Unit");
  EXPECT_EQ(button_label(diplomat_dialog, 0), "_Bribe Enemy Unit");
  EXPECT_TRUE(button_sensitive(diplomat_dialog, 0));
  /* Sabotaging units is for spies. */
  EXPECT_FALSE(button_sensitive(diplomat_dialog, 1));

  // Bribing starts with a question about the price. The request carries the id of the unit to be
  // bribed, and nothing is paid yet.
  click(diplomat_dialog, 0);
  bool asked = false;

  // The whole record is searched because other packets may have been sent along with this one.
  for (const auto &r : all_sent()) {
    if (r.type == PACKET_INCITE_INQ) {
      EXPECT_EQ(r.as<packet_generic_integer>().value, 451);
      asked = true;
    }
  }
  EXPECT_TRUE(asked);

  struct packet_generic_values cost = {};

  // The answer has to name the unit that was asked about, as it is the target of the bribe sent
  // later.
  cost.id = 451;
  cost.value1 = game.player_ptr->economic.gold;
  send_packet_generic_values(server->conn(), PACKET_INCITE_COST, &cost);
  server->deliver();
  pump();
  ASSERT_NE(diplomat_question_shell, nullptr);
  EXPECT_EQ(window_title(diplomat_question_shell), "Bribe Enemy Unit");
  gtk_dialog_response(GTK_DIALOG(diplomat_question_shell), GTK_RESPONSE_YES);
  pump();
  // The action names both units, the envoy first and its target second. The price is not sent
  // back.
  expect_action(actions(), DIPLOMAT_BRIBE, 450, 451, 0);
  EXPECT_EQ(diplomat_question_shell, nullptr);
  EXPECT_FALSE(diplomat_dialog_is_open());
}

// The cost in the server's answer picks one of three dialogs: a cost of a billion means the city
// can't be incited, one gold more than we own is too much, and exactly what we own is offered.
TEST_F(ActionDialogs, InciteAnswersByCost)
{
  struct {
    int cost;
    const char *title;
    bool sends;
  } cases[] = {
      {1000000000, "City can't be incited!", false},
      {game.player_ptr->economic.gold + 1, "Traitors Demand Too Much!", false},
      {game.player_ptr->economic.gold, "Incite a Revolt!", true},
  };
  int id = 460;

  for (const auto &c : cases) {
    SCOPED_TRACE(c.cost);
    struct unit *diplomat = unit(++id, foreign_x - 1, foreign_y, "Envoy");

    popup_diplomat_dialog(diplomat, foreign_x, foreign_y);
    // Button 4 for an Envoy is inciting a revolt. The click only asks for the cost, and that
    // request is then thrown away.
    click(diplomat_dialog, 4);
    (void)all_sent();

    struct packet_generic_values cost = {};

    // The same packet type answers a bribe; here the id is that of a city.
    cost.id = foreign_city_id;
    cost.value1 = c.cost;
    send_packet_generic_values(server->conn(), PACKET_INCITE_COST, &cost);
    server->deliver();
    pump();
    ASSERT_NE(diplomat_question_shell, nullptr);
    EXPECT_EQ(window_title(diplomat_question_shell), c.title);
    // The two refusals only have a button to close them, while the offer asks yes or no.
    gtk_dialog_response(GTK_DIALOG(diplomat_question_shell),
                        c.sends ? GTK_RESPONSE_YES : GTK_RESPONSE_CLOSE);
    pump();
    if (c.sends) {
      expect_action(actions(), DIPLOMAT_INCITE, id, foreign_city_id, 0);
    } else {
      EXPECT_TRUE(actions().empty());
    }
    EXPECT_FALSE(diplomat_dialog_is_open());
  }
}

TEST_F(ActionDialogs, CaravanBetweenNearCitiesCanOnlyHelpTheWonder)
{
  int wonder = 0;

  // Finds the first wonder the rules have. The loop has no upper limit, so it needs rules with at
  // least one.
  while (!is_wonder(wonder) || !improvement_exists(wonder)) {
    wonder++;
  }
  // The city lies at x = 19, three tiles from the home city at x = 16, and is building the wonder.
  // The first makes the marketplace button insensitive, the second makes helping possible.
  send_city(city_packet(far_city_id, home_x + 3, home_y,
                        "Kessendrift Upon Vale", 2, false, wonder));

  // The wagon stands in the far city and belongs to the home city, as a caravan that has just
  // arrived.
  struct unit *caravan =
      unit(470, home_x + 3, home_y, "Trade Wagon", 0, home_city_id);

  ASSERT_NE(caravan, nullptr);
  popup_caravan_dialog(caravan, find_city_by_id(home_city_id),
                       find_city_by_id(far_city_id));
  pump();
  ASSERT_TRUE(caravan_dialog_is_open());
  EXPECT_EQ(window_title(caravan_dialog), "Your Caravan Has Arrived");
  EXPECT_EQ(button_label(caravan_dialog, 0), "Enter Marketplace");
  EXPECT_FALSE(button_sensitive(caravan_dialog, 0));
  EXPECT_EQ(button_label(caravan_dialog, 1), "Help build _Wonder");
  EXPECT_TRUE(button_sensitive(caravan_dialog, 1));
  EXPECT_EQ(button_label(caravan_dialog, 2), "_Keep moving");

  (void)all_sent();
  click(caravan_dialog, 1);
  EXPECT_FALSE(caravan_dialog_is_open());

  int helped = 0;

  for (const auto &r : all_sent()) {
    if (r.type == PACKET_UNIT_HELP_BUILD_WONDER) {
      EXPECT_EQ(r.as<packet_unit_request>().unit_id, 470);
      EXPECT_EQ(r.as<packet_unit_request>().city_id, far_city_id);
      helped++;
    }
  }
  EXPECT_EQ(helped, 1);
}

// Runs as a timer while the question waits for its answer. The shell is checked because the dialog
// may be gone when the timer fires; returning FALSE removes the timer after one run.
gboolean answer_revolution(gpointer data)
{
  if (revolution_dialog_shell) {
    gtk_dialog_response(GTK_DIALOG(revolution_dialog_shell),
                        GPOINTER_TO_INT(data));
  }
  return FALSE;
}

gboolean leave_game(gpointer)
{
  /* What the core does when the game ends under an open question. */
  popdown_all_game_dialogs();
  return FALSE;
}

// The dialog runs a main loop of its own, so popup_revolution_dialog() only returns once the
// question is over. The answer has to come from a timer inside that loop.
TEST_F(ActionDialogs, RevolutionQuestion)
{
  struct {
    gint answer;
    bool leaves_game;
    bool revolts;
  } cases[] = {
      {GTK_RESPONSE_YES, false, true},
      {GTK_RESPONSE_NO, false, false},
      /* The dialog gone under its own loop: nothing sent, no crash. */
      {GTK_RESPONSE_NONE, true, false},
  };

  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    // Must be set up before the dialog opens, as the next call blocks. leave_game ignores the
    // value passed to it.
    g_timeout_add(10, c.leaves_game ? leave_game : answer_revolution,
                  GINT_TO_POINTER(c.answer));
    popup_revolution_dialog();
    EXPECT_EQ(revolution_dialog_shell, nullptr);

    int revolutions = 0;

    for (const auto &r : all_sent()) {
      // Adds 1 for each matching packet, so a request sent twice would show as well as a missing
      // one.
      revolutions += r.type == PACKET_PLAYER_REVOLUTION;
    }
    EXPECT_EQ(revolutions, c.revolts ? 1 : 0);
  }
}

TEST_F(ActionDialogs, GovernmentChoiceLeavesOutAnarchy)
{
  popup_government_dialog();
  pump();
  ASSERT_NE(government_dialog_shell, nullptr);
  EXPECT_EQ(window_title(government_dialog_shell),
            "Choose Your New Government");

  /* A second call while it is up changes nothing. */
  GtkWidget *first = government_dialog_shell;

  popup_government_dialog();
  EXPECT_EQ(government_dialog_shell, first);

  // The window holds a frame and the frame holds the button box; its children are the government
  // buttons.
  GtkWidget *frame = gtk_bin_get_child(GTK_BIN(government_dialog_shell));
  GtkWidget *bbox = gtk_bin_get_child(GTK_BIN(frame));
  GList *buttons = gtk_container_get_children(GTK_CONTAINER(bbox));

  // One button for each government except anarchy, and no button to cancel.
  EXPECT_EQ(static_cast<int>(g_list_length(buttons)),
            game.government_count - 1);

  /* Despotism needs nothing: choose the first sensitive one. */
  GtkWidget *chosen = nullptr;

  // Governments that can't be chosen yet have a button too, but an insensitive one, and a click on
  // that would do nothing.
  for (GList *l = buttons; l && !chosen; l = l->next) {
    if (GTK_WIDGET_IS_SENSITIVE(GTK_WIDGET(l->data))) {
      chosen = GTK_WIDGET(l->data);
    }
  }
  g_list_free(buttons);
  ASSERT_NE(chosen, nullptr);
  gtk_button_clicked(GTK_BUTTON(chosen));
  pump();
  EXPECT_EQ(government_dialog_shell, nullptr);

  int choices = 0;

  for (const auto &r : all_sent()) {
    if (r.type == PACKET_PLAYER_GOVERNMENT) {
      const int gov = r.as<packet_player_request>().government;

      EXPECT_NE(gov, game.government_when_anarchy);
      // A button that could be pressed must stand for a government that the rules allow us to
      // take.
      EXPECT_TRUE(can_change_to_government(game.player_ptr, gov));
      choices++;
    }
  }
  EXPECT_EQ(choices, 1);

  /* Closed with the game, it is offered again in the next. */
  popup_government_dialog();
  ASSERT_NE(government_dialog_shell, nullptr);
  popdown_all_game_dialogs();
  pump();
  // If closing with the game left the dialog marked as open, this second call would do nothing, as
  // seen above for a repeated call.
  popup_government_dialog();
  EXPECT_NE(government_dialog_shell, nullptr);
}

// An improvement built on top of another hides it: with road and railroad only the railroad is
// offered. Farmland hides irrigation but not the mine, which gives two choices and the cancel
// button.
TEST_F(ActionDialogs, PillageOffersEachInfrastructureOnce)
{
  struct {
    enum tile_special_type set;
    std::vector<std::string> labels;
  } cases[] = {
      {S_ROAD | S_RAILROAD, {"Railroad", "gtk-cancel"}},
      {S_IRRIGATION | S_FARMLAND | S_MINE, {"Farmland", "Mine", "gtk-cancel"}},
  };
  struct unit *punit = unit(480, home_x + 2, home_y, "Warband");

  for (const auto &c : cases) {
    // The choices come from the set passed in, so the tile itself needs no road or mine for this
    // test.
    popup_pillage_dialog(punit, c.set);
    ASSERT_NE(pillage_dialog_shell, nullptr);
    ASSERT_EQ(button_count(pillage_dialog_shell),
              static_cast<int>(c.labels.size()));
    for (size_t i = 0; i < c.labels.size(); i++) {
      EXPECT_EQ(button_label(pillage_dialog_shell, static_cast<int>(i)),
                c.labels[i]);
    }
    (void)all_sent();
    click(pillage_dialog_shell, 0);
    EXPECT_EQ(pillage_dialog_shell, nullptr);

    int pillages = 0;

    for (const auto &r : all_sent()) {
      // The order to pillage travels as unit information, with the activity and its target filled
      // in, and not as a packet of its own.
      if (r.type == PACKET_UNIT_INFO) {
        EXPECT_EQ(r.as<packet_unit_info>().activity, ACTIVITY_PILLAGE);
        // The first button must be the one that the rules would pick from the same set, so the
        // railroad goes before the road.
        EXPECT_EQ(r.as<packet_unit_info>().activity_target,
                  get_preferred_pillage(c.set));
        pillages++;
      }
    }
    EXPECT_EQ(pillages, 1);
  }
}

TEST_F(ActionDialogs, ConnectOffersWhatTheWorkerCanLay)
{
  struct unit *punit = unit(485, home_x + 2, home_y, "Founders");

  // The target lies four tiles east of the unit. It is handed over with the dialog and must come
  // back unchanged in the packet.
  popup_unit_connect_dialog(punit, home_x + 6, home_y);
  ASSERT_NE(unit_connect_dialog_shell, nullptr);
  /* No railroad or fortress without their advances. */
  ASSERT_EQ(button_count(unit_connect_dialog_shell), 3);
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 0), "Road");
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 1), "Irrigation");
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 2), "gtk-cancel");
  (void)all_sent();
  click(unit_connect_dialog_shell, 0);
  EXPECT_EQ(unit_connect_dialog_shell, nullptr);

  int connects = 0;

  for (const auto &r : all_sent()) {
    if (r.type == PACKET_UNIT_CONNECT) {
      const auto &c = r.as<packet_unit_connect>();

      EXPECT_EQ(c.activity_type, ACTIVITY_ROAD);
      EXPECT_EQ(c.unit_id, 485);
      EXPECT_EQ(c.dest_x, home_x + 6);
      EXPECT_EQ(c.dest_y, home_y);
      connects++;
    }
  }
  EXPECT_EQ(connects, 1);

  /* Cancel sends nothing. */
  popup_unit_connect_dialog(punit, home_x + 6, home_y);
  // The last of the three buttons. Nothing of any kind may be sent, so the whole record is checked
  // and not just one packet type.
  click(unit_connect_dialog_shell, 2);
  EXPECT_TRUE(all_sent().empty());
}

/* The notification window with a position: its Goto and Popup City
 * buttons, found by their responses. */
GtkWidget *newest_dialog(const char *title)
{
  // Windows from popup_notify_goto_dialog() are not kept in a variable the test can read, so they
  // are found by title. Hidden ones are skipped, and null means that none is up.
  GList *windows = gtk_window_list_toplevels();
  GtkWidget *found = nullptr;

  for (GList *l = windows; l; l = l->next) {
    if (GTK_IS_DIALOG(l->data) && GTK_WIDGET_VISIBLE(GTK_WIDGET(l->data))
        && window_title(GTK_WIDGET(l->data)) == title) {
      found = GTK_WIDGET(l->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Goto needs a position on the map, Popup City also needs a city of ours there. Both buttons exist
// in each case and are only switched off.
TEST_F(ActionDialogs, NotificationWithAPositionOffersOnlyWhatIsThere)
{
  struct {
    int x, y;
    bool go, popup;
  } cases[] = {
      {-1, -1, false, false},
      {home_x, home_y, true, true},        /* our city */
      {foreign_x, foreign_y, true, false}, /* theirs */
      {home_x + 1, home_y, true, false},   /* no city */
      {400, 3, false, false},              /* off the map */
  };

  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    char headline[] = "Ostrevanka Thulmere News";
    char lines[] = "Celebrations in the streets.";

    popup_notify_goto_dialog(headline, lines, c.x, c.y);
    pump();
    GtkWidget *d = newest_dialog(headline);

    ASSERT_NE(d, nullptr);
    // Response 1 is Goto and response 2 is Popup City.
    EXPECT_EQ(response_sensitive(d, 1), c.go);
    EXPECT_EQ(response_sensitive(d, 2), c.popup);
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
    pump();
    // Each case uses the same title, so a window left open could be taken for that of the next
    // case.
    EXPECT_EQ(newest_dialog(headline), nullptr);
  }
}

guint table_rows()
{
  guint rows = 0;

  // The null pointer ends the list of properties.
  g_object_get(unit_select_table, "n-rows", &rows, nullptr);
  return rows;
}

TEST_F(ActionDialogs, UnitSelectionFollowsTheTileItShows)
{
  struct tile *stack = map_get_tile(home_x + 1, home_y + 1);
  struct tile *few = map_get_tile(home_x + 2, home_y + 1);

  // Seven units of two types: Founders for the even numbers, Warband for the odd ones.
  for (int i = 0; i < 7; i++) {
    unit(490 + i, home_x + 1, home_y + 1, i % 2 ? "Warband" : "Founders");
  }
  for (int i = 0; i < 3; i++) {
    unit(500 + i, home_x + 2, home_y + 1, "Warband");
  }
  popup_unit_select_dialog(stack);
  pump();
  ASSERT_NE(unit_select_dialog_shell, nullptr);
  // Seven buttons need a second row; the three of the other tile fit into one.
  EXPECT_EQ(table_rows(), 2u);
  // Both lists are sorted, so this compares which units are shown and not where their buttons are.
  EXPECT_EQ(unit_select_tooltips(), unit_descriptions(stack));

  /* Opened again for three units: the surplus buttons go. */
  GtkWidget *shell = unit_select_dialog_shell;

  // The open window is used again for the other tile, so buttons left from the larger stack would
  // show up as extra tooltips.
  popup_unit_select_dialog(few);
  pump();
  EXPECT_EQ(unit_select_dialog_shell, shell);
  EXPECT_EQ(table_rows(), 1u);
  EXPECT_EQ(unit_select_tooltips(), unit_descriptions(few));

  /* A unit gone meanwhile: its button only closes the window. */
  GList *buttons =
      gtk_container_get_children(GTK_CONTAINER(unit_select_table));
  GtkWidget *button = GTK_WIDGET(g_list_last(buttons)->data);

  g_list_free(buttons);
  // The units go after the buttons were made, so the button kept above now stands for a unit that
  // no longer exists.
  for (int i = 0; i < 3; i++) {
    remove_unit(500 + i);
  }
  // Cleared so that the last check would notice any unit the click brought into focus.
  set_unit_focus(nullptr);
  gtk_button_clicked(GTK_BUTTON(button));
  pump();
  EXPECT_EQ(unit_select_dialog_shell, nullptr);
  // The tooltips belong to the window and must be reset with it, so that the next window starts
  // with new ones.
  EXPECT_EQ(unit_select_tips, nullptr);
  EXPECT_EQ(get_unit_in_focus(), nullptr);
}

} // namespace
