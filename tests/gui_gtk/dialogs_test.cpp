/* The unit action dialogs on the real client core: the game arrives from a
 * server end through the client's own input path, and what the dialogs
 * send is read back and decoded. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "city.h"
#include "climisc.h"
#include "clinet.h"
#include "control.h"
#include "dialogs.h"
#include "fake_server.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "rules_dump.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

std::string button_label(GtkWidget *dshell, int n)
{
  char key[32];

  my_snprintf(key, sizeof(key), "button%d", n);
  GtkWidget *b = GTK_WIDGET(g_object_get_data(G_OBJECT(dshell), key));

  return b ? gtk_button_get_label(GTK_BUTTON(b)) : "";
}

bool button_sensitive(GtkWidget *dshell, int n)
{
  char key[32];

  my_snprintf(key, sizeof(key), "button%d", n);
  return GTK_WIDGET_SENSITIVE(
      GTK_WIDGET(g_object_get_data(G_OBJECT(dshell), key)));
}

int button_count(GtkWidget *dshell)
{
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dshell), "nbuttons"));
}

void click(GtkWidget *dshell, int n)
{
  char key[32];

  my_snprintf(key, sizeof(key), "button%d", n);
  gtk_button_clicked(GTK_BUTTON(g_object_get_data(G_OBJECT(dshell), key)));
  pump();
}

/* The one tree view inside a window. */
GtkTreeView *find_view(GtkWidget *w)
{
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
  g_list_free(children);
  return found;
}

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

    gtk_tree_model_get(model, &it, 0, &name, 1, &value, -1);
    rows.push_back({name, value});
    g_free(name);
  }
  return rows;
}

void select_row(GtkWidget *shell, int n)
{
  GtkTreePath *path = gtk_tree_path_new_from_indices(n, -1);

  gtk_tree_selection_select_path(
      gtk_tree_view_get_selection(find_view(shell)), path);
  gtk_tree_path_free(path);
}

/* Whether a dialog's response button can be pressed. */
bool response_sensitive(GtkWidget *shell, gint response)
{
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

std::string window_title(GtkWidget *w)
{
  const char *t = gtk_window_get_title(GTK_WINDOW(w));

  return t ? t : "";
}

constexpr int foreign_city_id = 301;
constexpr int home_city_id = 302;
constexpr int far_city_id = 303;
constexpr int foreign_x = 20, foreign_y = 12;
constexpr int home_x = 16, home_y = 12;

class ActionDialogs : public ::testing::Test {
protected:
  void SetUp() override
  {
    server = std::make_unique<FakeServer>();
    login();
    start_game();
    (void) server->received();
  }

  void TearDown() override
  {
    popdown_all_game_dialogs();
    pump();
    server.reset();
    if (aconnection.used) {
      disconnect_from_server();
    }
    set_client_state(CLIENT_PRE_GAME_STATE);
    client_game_free();
    client_game_init();
    pump();
  }

  void login()
  {
    struct packet_login_reply reply = {};

    reply.you_can_login = true;
    sz_strlcpy(reply.message, "welcome");
    sz_strlcpy(reply.capability, aconnection.capability);
    reply.conn_id = 1;
    send_packet_login_reply(server->conn(), &reply);
    server->deliver();
  }

  struct packet_player_info player(int p, enum diplstate_type with_other)
  {
    struct packet_player_info pi = {};

    pi.playerno = p;
    my_snprintf(pi.name, sizeof(pi.name), "Ostravelle%d", p);
    pi.nation = p;
    pi.government = game.default_government;
    pi.is_alive = true;
    pi.is_connected = p == 0;
    pi.team = TEAM_NONE;
    pi.researching = A_NONE;
    pi.tech_goal = A_UNSET;
    pi.gold = 150;
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      pi.diplstates[i].type = DS_NO_CONTACT;
    }
    pi.diplstates[1 - p].type = with_other;
    for (int t = 0; t < game.num_tech_types; t++) {
      pi.inventions[t] = t == 0 ? '1' : '0';
    }
    return pi;
  }

  void send_player(const struct packet_player_info &pi)
  {
    send_packet_player_info(server->conn(), &pi);
    server->deliver();
  }

  void start_game()
  {
    struct packet_game_info gi = {};

    gi.nplayers = 2;
    gi.player_idx = 0;
    gi.year = -4000;
    gi.turn = 1;
    gi.unhappysize = 4;
    send_packet_game_info(server->conn(), &gi);
    server->deliver();

    struct conn_list dest;

    load_default_rules();
    conn_list_insert_back(&dest, server->conn());
    send_rules_to(&dest);
    conn_list_unlink_all(&dest);
    ruleset_data_free();
    server->deliver();

    send_player(player(0, DS_WAR));
    send_player(player(1, DS_WAR));

    struct packet_map_info mi = {};

    mi.xsize = 40;
    mi.ysize = 25;
    mi.topology_id = TF_WRAPX;
    send_packet_map_info(server->conn(), &mi);
    for (int y = 5; y < 20; y++) {
      for (int x = 5; x < 35; x++) {
        struct packet_tile_info t = {};

        t.x = x;
        t.y = y;
        t.type = T_GRASSLAND;
        t.known = TILE_KNOWN;
        t.owner = 65535;
        send_packet_tile_info(server->conn(), &t);
      }
    }

    struct packet_generic_integer state = {};

    send_packet_generic_empty(server->conn(), PACKET_FREEZE_HINT);
    state.value = CLIENT_GAME_RUNNING_STATE;
    send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &state);
    send_packet_generic_empty(server->conn(), PACKET_THAW_HINT);
    server->deliver();

    city(foreign_city_id, 1, foreign_x, foreign_y, "Ostrevanka Thulmere");
    city(home_city_id, 0, home_x, home_y, "Varnholm Edgewater");
  }

  struct packet_city_info city_packet(int id, int owner, int x, int y,
                                      const char *name)
  {
    struct packet_city_info c = {};

    c.id = id;
    c.owner = owner;
    c.x = x;
    c.y = y;
    sz_strlcpy(c.name, name);
    c.size = 3;
    for (int stage = 0; stage < 5; stage++) {
      c.ppl_content[stage] = 3;
    }
    c.is_building_unit = true;
    c.currently_building = 0;
    for (int i = 0; i < 25; i++) {
      c.city_map[i] = i == 12 ? '1' : '0';
    }
    c.city_map[25] = '\0';
    for (int i = 0; i < game.num_impr_types; i++) {
      c.improvements[i] = i == B_PALACE ? '1' : '0';
    }
    return c;
  }

  struct city *city(int id, int owner, int x, int y, const char *name)
  {
    struct packet_city_info c = city_packet(id, owner, x, y, name);

    send_packet_city_info(server->conn(), &c);
    server->deliver();
    return find_city_by_id(id);
  }

  struct unit *unit(int id, int x, int y, const char *type, int owner = 0,
                    int homecity = 0)
  {
    struct packet_unit_info u = {};

    u.id = id;
    u.owner = owner;
    u.x = x;
    u.y = y;
    u.type = find_unit_type_by_name(type);
    u.hp = 10;
    u.movesleft = 3;
    u.activity = ACTIVITY_IDLE;
    u.homecity = homecity;
    send_packet_unit_info(server->conn(), &u);
    server->deliver();
    return find_unit_by_id(id);
  }

  void remove_unit(int id)
  {
    struct packet_generic_integer gone = {};

    gone.value = id;
    send_packet_generic_integer(server->conn(), PACKET_REMOVE_UNIT, &gone);
    server->deliver();
  }

  /* The diplomat actions the client sent since the last look. */
  std::vector<packet_diplomat_action> actions()
  {
    std::vector<packet_diplomat_action> got;

    for (const auto &r : server->received()) {
      if (r.type == PACKET_DIPLOMAT_ACTION) {
        got.push_back(r.as<packet_diplomat_action>());
      }
    }
    return got;
  }

  std::vector<FakeServer::Received> sent() { return server->received(); }

  std::unique_ptr<FakeServer> server;
};

void expect_action(const std::vector<packet_diplomat_action> &got, int action,
                   int diplomat, int target, int value)
{
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].action_type, action);
  EXPECT_EQ(got[0].diplomat_id, diplomat);
  EXPECT_EQ(got[0].target_id, target);
  EXPECT_EQ(got[0].value, value);
}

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

  int id = 400;

  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.embassy ? " with embassy" : ""));
    struct packet_player_info us = player(0, c.ds);
    struct packet_player_info them = player(1, c.ds);

    us.embassy = c.embassy ? 2 : 0;
    send_player(us);
    send_player(them);

    struct unit *punit = unit(++id, foreign_x - 1, foreign_y, c.type);

    ASSERT_NE(punit, nullptr);
    popup_diplomat_dialog(punit, foreign_x, foreign_y);
    pump();
    ASSERT_NE(diplomat_dialog, nullptr);
    EXPECT_EQ(window_title(diplomat_dialog), c.title);
    ASSERT_EQ(button_count(diplomat_dialog), static_cast<int>(c.buttons.size()));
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

  popup_diplomat_dialog(punit, foreign_x, foreign_y);
  click(diplomat_dialog, 2); /* sabotage city: the server picks */
  /* -1 on a 16-bit field: beyond every building, so the server's choice. */
  expect_action(actions(), DIPLOMAT_SABOTAGE, 410, foreign_city_id, 0xffff);
}

TEST_F(ActionDialogs, AVanishedDiplomatClosesItsDialogAndTheNextArrivalShows)
{
  unit(420, foreign_x - 1, foreign_y, "Envoy");
  unit(421, foreign_x - 1, foreign_y + 1, "Envoy");

  process_diplomat_arrival(find_unit_by_id(420), foreign_city_id);
  process_diplomat_arrival(find_unit_by_id(421), foreign_city_id);
  ASSERT_TRUE(diplomat_dialog_is_open());

  /* Killed while the player was choosing: the click sends nothing, and the
   * queued diplomat gets its turn. */
  remove_unit(420);
  GtkWidget *first = diplomat_dialog;

  click(first, 3);
  EXPECT_TRUE(actions().empty());
  ASSERT_TRUE(diplomat_dialog_is_open());
  EXPECT_NE(diplomat_dialog, first);
  click(diplomat_dialog, 3);
  expect_action(actions(), DIPLOMAT_STEAL, 421, foreign_city_id, 0);
}

TEST_F(ActionDialogs, QueuedArrivalsDoNotOutliveTheGame)
{
  unit(425, foreign_x - 1, foreign_y, "Envoy");
  unit(426, foreign_x - 1, foreign_y + 1, "Envoy");
  process_diplomat_arrival(find_unit_by_id(425), foreign_city_id);
  process_diplomat_arrival(find_unit_by_id(426), foreign_city_id);
  ASSERT_TRUE(diplomat_dialog_is_open());

  /* Leaving the game closes the dialog; the one waiting is not shown. */
  set_client_state(CLIENT_PRE_GAME_STATE);
  pump();
  EXPECT_FALSE(diplomat_dialog_is_open());
}

TEST_F(ActionDialogs, SabotageListOffersProductionBuildingsAndTheSpysChoice)
{
  /* Two plain buildings and a wonder, in improvement order. */
  std::vector<int> plain;
  int wonder = -1;

  for (int i = 0; i < game.num_impr_types; i++) {
    if (i == B_PALACE || !improvement_exists(i)) {
      continue;
    }
    if (is_wonder(i)) {
      wonder = wonder < 0 ? i : wonder;
    } else if (plain.size() < 2) {
      plain.push_back(i);
    }
  }
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_GE(wonder, 0);
  const int barracks = plain[0];
  const int granary = plain[1];

  struct {
    int row; /* of the list: production, two buildings, discretion */
    int value;
  } picks[] = {{0, 0}, {1, barracks + 1}, {3, 201}};

  for (const auto &pick : picks) {
    SCOPED_TRACE(pick.row);
    struct unit *spy = unit(430 + pick.row, foreign_x - 1, foreign_y, "Agent");

    popup_diplomat_dialog(spy, foreign_x, foreign_y);
    ASSERT_EQ(button_label(diplomat_dialog, 3), "Industrial _Sabotage");
    click(diplomat_dialog, 3);
    expect_action(actions(), SPY_GET_SABOTAGE_LIST, spy->id, foreign_city_id,
                  0);
    /* Hidden, not gone, while the server answers. */
    ASSERT_TRUE(diplomat_dialog_is_open());
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(diplomat_dialog));

    struct packet_sabotage_list list = {};

    list.diplomat_id = spy->id;
    list.city_id = foreign_city_id;
    for (int i = 0; i < game.num_impr_types; i++) {
      const bool has = i == B_PALACE || i == barracks || i == granary
                       || i == wonder;

      list.improvements[i] = has ? '1' : '0';
    }
    send_packet_sabotage_list(server->conn(), &list);
    server->deliver();
    pump();
    ASSERT_NE(spy_sabotage_shell, nullptr);
    EXPECT_EQ(window_title(spy_sabotage_shell), "Sabotage Improvements");

    const std::vector<row> rows = list_rows(spy_sabotage_shell);

    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "City Production");
    EXPECT_EQ(rows[0].value, -1);
    EXPECT_EQ(rows[1].value, barracks);
    EXPECT_EQ(rows[1].name, get_impr_name_ex(find_city_by_id(foreign_city_id),
                                             barracks));
    EXPECT_EQ(rows[2].value, granary);
    EXPECT_EQ(rows[3].name, "At Spy's Discretion");
    EXPECT_EQ(rows[3].value, B_LAST);

    select_row(spy_sabotage_shell, pick.row);
    EXPECT_TRUE(response_sensitive(spy_sabotage_shell, GTK_RESPONSE_ACCEPT));
    gtk_dialog_response(GTK_DIALOG(spy_sabotage_shell), GTK_RESPONSE_ACCEPT);
    pump();
    expect_action(actions(), DIPLOMAT_SABOTAGE, spy->id, foreign_city_id,
                  pick.value);
    EXPECT_EQ(spy_sabotage_shell, nullptr);
    EXPECT_FALSE(diplomat_dialog_is_open());
  }
}

TEST_F(ActionDialogs, StealListHoldsWhatTheOwnerKnowsAndWeDoNot)
{
  const int alphabet = find_tech_by_name("Glyphs");
  const int bronze = find_tech_by_name("Stonework");

  ASSERT_GT(alphabet, 0);
  ASSERT_GT(bronze, 0);

  struct packet_player_info us = player(0, DS_WAR);
  struct packet_player_info them = player(1, DS_WAR);

  us.inventions[bronze] = '1';
  them.inventions[bronze] = '1';
  them.inventions[alphabet] = '1';
  send_player(us);
  send_player(them);

  struct unit *spy = unit(440, foreign_x - 1, foreign_y, "Agent");

  popup_diplomat_dialog(spy, foreign_x, foreign_y);
  click(diplomat_dialog, 4); /* steal */
  ASSERT_NE(spy_tech_shell, nullptr);
  EXPECT_TRUE(actions().empty());

  const std::vector<row> rows = list_rows(spy_tech_shell);

  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].value, alphabet);
  EXPECT_EQ(rows[1].name, "At Spy's Discretion");
  EXPECT_EQ(rows[1].value, game.num_tech_types);

  select_row(spy_tech_shell, 1);
  gtk_dialog_response(GTK_DIALOG(spy_tech_shell), GTK_RESPONSE_ACCEPT);
  pump();
  expect_action(actions(), DIPLOMAT_STEAL, 440, foreign_city_id,
                game.num_tech_types);
  EXPECT_EQ(spy_tech_shell, nullptr);
  EXPECT_FALSE(diplomat_dialog_is_open());

  /* An owner who knows nothing new: an empty list, nothing to press. */
  them.inventions[alphabet] = '0';
  send_player(them);
  popup_diplomat_dialog(spy, foreign_x, foreign_y);
  click(diplomat_dialog, 4);
  ASSERT_NE(spy_tech_shell, nullptr);
  EXPECT_TRUE(list_rows(spy_tech_shell).empty());
  EXPECT_FALSE(response_sensitive(spy_tech_shell, GTK_RESPONSE_ACCEPT));
  gtk_dialog_response(GTK_DIALOG(spy_tech_shell), GTK_RESPONSE_CANCEL);
  pump();
  EXPECT_TRUE(actions().empty());
  EXPECT_FALSE(diplomat_dialog_is_open());
}

TEST_F(ActionDialogs, BribeForExactlyTheTreasuryIsAQuestion)
{
  struct unit *diplomat = unit(450, foreign_x - 1, foreign_y + 3, "Envoy");

  unit(451, foreign_x, foreign_y + 3, "Warband", 1);
  popup_diplomat_dialog(diplomat, foreign_x, foreign_y + 3);
  ASSERT_NE(diplomat_dialog, nullptr);
  EXPECT_EQ(window_title(diplomat_dialog), "Subvert Enemy Unit");
  EXPECT_EQ(button_label(diplomat_dialog, 0), "_Bribe Enemy Unit");
  EXPECT_TRUE(button_sensitive(diplomat_dialog, 0));
  /* Sabotaging units is for spies. */
  EXPECT_FALSE(button_sensitive(diplomat_dialog, 1));

  click(diplomat_dialog, 0);
  bool asked = false;

  for (const auto &r : sent()) {
    if (r.type == PACKET_INCITE_INQ) {
      EXPECT_EQ(r.as<packet_generic_integer>().value, 451);
      asked = true;
    }
  }
  EXPECT_TRUE(asked);

  struct packet_generic_values cost = {};

  cost.id = 451;
  cost.value1 = game.player_ptr->economic.gold;
  send_packet_generic_values(server->conn(), PACKET_INCITE_COST, &cost);
  server->deliver();
  pump();
  ASSERT_NE(diplomat_question_shell, nullptr);
  EXPECT_EQ(window_title(diplomat_question_shell), "Bribe Enemy Unit");
  gtk_dialog_response(GTK_DIALOG(diplomat_question_shell), GTK_RESPONSE_YES);
  pump();
  expect_action(actions(), DIPLOMAT_BRIBE, 450, 451, 0);
  EXPECT_EQ(diplomat_question_shell, nullptr);
  EXPECT_FALSE(diplomat_dialog_is_open());
}

TEST_F(ActionDialogs, InciteAnswersByCost)
{
  struct {
    int cost;
    const char *title;
    bool sends;
  } cases[] = {
      {1000000000, "City can't be incited!", false},
      {151, "Traitors Demand Too Much!", false},
      {150, "Incite a Revolt!", true},
  };
  int id = 460;

  for (const auto &c : cases) {
    SCOPED_TRACE(c.cost);
    struct unit *diplomat = unit(++id, foreign_x - 1, foreign_y, "Envoy");

    popup_diplomat_dialog(diplomat, foreign_x, foreign_y);
    click(diplomat_dialog, 4);
    (void) sent();

    struct packet_generic_values cost = {};

    cost.id = foreign_city_id;
    cost.value1 = c.cost;
    send_packet_generic_values(server->conn(), PACKET_INCITE_COST, &cost);
    server->deliver();
    pump();
    ASSERT_NE(diplomat_question_shell, nullptr);
    EXPECT_EQ(window_title(diplomat_question_shell), c.title);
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

  while (!is_wonder(wonder) || !improvement_exists(wonder)) {
    wonder++;
  }
  struct packet_city_info near_city =
      city_packet(far_city_id, 0, home_x + 3, home_y, "Kessendrift Upon Vale");

  near_city.is_building_unit = false;
  near_city.currently_building = wonder;
  send_packet_city_info(server->conn(), &near_city);
  server->deliver();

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

  (void) sent();
  click(caravan_dialog, 1);
  EXPECT_FALSE(caravan_dialog_is_open());

  int helped = 0;

  for (const auto &r : sent()) {
    if (r.type == PACKET_UNIT_HELP_BUILD_WONDER) {
      EXPECT_EQ(r.as<packet_unit_request>().unit_id, 470);
      EXPECT_EQ(r.as<packet_unit_request>().city_id, far_city_id);
      helped++;
    }
  }
  EXPECT_EQ(helped, 1);
}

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
    g_timeout_add(10, c.leaves_game ? leave_game : answer_revolution,
                  GINT_TO_POINTER(c.answer));
    popup_revolution_dialog();
    EXPECT_EQ(revolution_dialog_shell, nullptr);

    int revolutions = 0;

    for (const auto &r : sent()) {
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

  GtkWidget *frame = gtk_bin_get_child(GTK_BIN(government_dialog_shell));
  GtkWidget *bbox = gtk_bin_get_child(GTK_BIN(frame));
  GList *buttons = gtk_container_get_children(GTK_CONTAINER(bbox));

  EXPECT_EQ(static_cast<int>(g_list_length(buttons)),
            game.government_count - 1);

  /* Despotism needs nothing: choose the first sensitive one. */
  GtkWidget *chosen = nullptr;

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

  for (const auto &r : sent()) {
    if (r.type == PACKET_PLAYER_GOVERNMENT) {
      const int gov = r.as<packet_player_request>().government;

      EXPECT_NE(gov, game.government_when_anarchy);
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
  popup_government_dialog();
  EXPECT_NE(government_dialog_shell, nullptr);
}

TEST_F(ActionDialogs, PillageOffersEachInfrastructureOnce)
{
  struct {
    enum tile_special_type set;
    std::vector<std::string> labels;
  } cases[] = {
      {S_ROAD | S_RAILROAD, {"Railroad", "gtk-cancel"}},
      {S_IRRIGATION | S_FARMLAND | S_MINE,
       {"Farmland", "Mine", "gtk-cancel"}},
  };
  struct unit *punit = unit(480, home_x + 2, home_y, "Warband");

  for (const auto &c : cases) {
    popup_pillage_dialog(punit, c.set);
    ASSERT_NE(pillage_dialog_shell, nullptr);
    ASSERT_EQ(button_count(pillage_dialog_shell),
              static_cast<int>(c.labels.size()));
    for (size_t i = 0; i < c.labels.size(); i++) {
      EXPECT_EQ(button_label(pillage_dialog_shell, static_cast<int>(i)),
                c.labels[i]);
    }
    (void) sent();
    click(pillage_dialog_shell, 0);
    EXPECT_EQ(pillage_dialog_shell, nullptr);

    int pillages = 0;

    for (const auto &r : sent()) {
      if (r.type == PACKET_UNIT_INFO) {
        EXPECT_EQ(r.as<packet_unit_info>().activity, ACTIVITY_PILLAGE);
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

  popup_unit_connect_dialog(punit, home_x + 6, home_y);
  ASSERT_NE(unit_connect_dialog_shell, nullptr);
  /* No railroad or fortress without their advances. */
  ASSERT_EQ(button_count(unit_connect_dialog_shell), 3);
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 0), "Road");
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 1), "Irrigation");
  EXPECT_EQ(button_label(unit_connect_dialog_shell, 2), "gtk-cancel");
  (void) sent();
  click(unit_connect_dialog_shell, 0);
  EXPECT_EQ(unit_connect_dialog_shell, nullptr);

  int connects = 0;

  for (const auto &r : sent()) {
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
  click(unit_connect_dialog_shell, 2);
  EXPECT_TRUE(sent().empty());
}

/* The notification window with a position: its Goto and Popup City
 * buttons, found by their responses. */
GtkWidget *newest_dialog(const char *title)
{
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

TEST_F(ActionDialogs, NotificationWithAPositionOffersOnlyWhatIsThere)
{
  struct {
    int x, y;
    bool go, popup;
  } cases[] = {
      {-1, -1, false, false},
      {home_x, home_y, true, true},       /* our city */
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
    EXPECT_EQ(response_sensitive(d, 1), c.go);
    EXPECT_EQ(response_sensitive(d, 2), c.popup);
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
    pump();
    EXPECT_EQ(newest_dialog(headline), nullptr);
  }
}

TEST_F(ActionDialogs, UnitSelectionGridAndTooltips)
{
  for (int i = 0; i < 7; i++) {
    unit(490 + i, home_x + 1, home_y + 1, i % 2 ? "Warband" : "Founders");
  }
  popup_unit_select_dialog(map_get_tile(home_x + 1, home_y + 1));
  pump();
  ASSERT_NE(unit_select_dialog_shell, nullptr);
  guint rows, cols;

  g_object_get(unit_select_table, "n-rows", &rows, "n-columns", &cols,
               nullptr);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(cols, 6u);

  /* Every unit's button tells what the unit is. */
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(unit_select_table));
  int described = 0;

  for (GList *l = children; l; l = l->next) {
    GtkTooltipsData *tip = gtk_tooltips_data_get(GTK_WIDGET(l->data));

    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->tip_text, nullptr);
    bool matches = false;

    unit_list_iterate(&map_get_tile(home_x + 1, home_y + 1)->units, punit) {
      matches = matches || unit_description(punit) == std::string(tip->tip_text);
    } unit_list_iterate_end;
    EXPECT_TRUE(matches) << tip->tip_text;
    described++;
  }
  g_list_free(children);
  EXPECT_EQ(described, 7);
  gtk_widget_destroy(unit_select_dialog_shell);
  pump();
  EXPECT_EQ(unit_select_tips, nullptr);
}

}  // namespace
