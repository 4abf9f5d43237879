/* A running game for the worklist and diplomacy widget tests. */
#include "wldiplo_fixture.h"

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "zyrclient.h"

// Puts a running client game and a set of widget helpers at the service of the tests. Players and
// cities are not written into the game's tables but sent as packets from the test server and
// delivered, so the client takes them in by its own handlers. The helpers read list models and
// menus into plain vectors, which tests can compare in one step, and feed key presses to widgets.
std::vector<int> model_ints(GtkTreeModel *model)
{
  std::vector<int> out;
  GtkTreeIter it;

  for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    gint v;

    gtk_tree_model_get(model, &it, 0, &v, -1);
    out.push_back(v);
  }
  return out;
}

std::vector<std::string> model_strings(GtkTreeModel *model)
{
  std::vector<std::string> out;
  GtkTreeIter it;

  for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    gchar *v;

    // The string is a copy made by the model and is freed after use; a null cell counts as an
    // empty text.
    gtk_tree_model_get(model, &it, 0, &v, -1);
    out.push_back(v ? v : "");
    g_free(v);
  }
  return out;
}

// The list is freed but the items stay the menu's own, so the pointers hold just until the menu is
// rebuilt.
std::vector<GtkWidget *> menu_items(GtkWidget *menu)
{
  std::vector<GtkWidget *> out;
  GList *children = gtk_container_get_children(GTK_CONTAINER(menu));

  for (GList *c = children; c; c = c->next) {
    out.push_back(GTK_WIDGET(c->data));
  }
  g_list_free(children);
  return out;
}

// Showing the menu triggers the rebuild, so the items are collected afterwards; pointers from an
// earlier call may be stale.
std::vector<GtkWidget *> shown_menu_items(GtkWidget *menu)
{
  gtk_widget_show(menu);
  gtk_widget_hide(menu);
  return menu_items(menu);
}

// Expects an item whose single child is a plain label.
std::string menu_item_label(GtkWidget *item)
{
  return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))));
}

// Emits the signal directly, so the widget needs no keyboard focus and the handlers have run when
// the call returns.
bool press_key(GtkWidget *w, unsigned keyval, unsigned state)
{
  GdkEventKey ev = {};
  gboolean consumed = FALSE;

  ev.type = GDK_KEY_PRESS;
  ev.window = w->window;
  ev.keyval = keyval;
  ev.state = state;
  g_signal_emit_by_name(w, "key-press-event", &ev, &consumed);
  return consumed;
}

void GtkGameTest::SetUp()
{
  CityGame::SetUp();
  // Both know Glyphs, and each knows one advance that the other lacks.
  send_player(player(0, 150, {"Copperwork", "Glyphs"}));
  send_player(player(1, 75, {"Glyphs", "Ancestor Rites"}));
  ASSERT_EQ(get_client_state(), CLIENT_GAME_RUNNING_STATE);
  ASSERT_EQ(game.player_ptr, &game.players[0]);
  /* No global worklists of an options file. */
  for (auto &wl : game.player_ptr->worklists) {
    wl.is_valid = false;
    wl.name[0] = '\0';
  }
}

// Fills a whole packet; fields not named here are zero. The inventions are a text with one '0' or
// '1' per advance, indexed by its id.
struct packet_player_info
GtkGameTest::player(int p, int gold, const std::vector<std::string> &techs)
{
  struct packet_player_info pi = {};

  pi.playerno = p;
  my_snprintf(pi.name, sizeof(pi.name),
              p == 0 ? "Aurelian Castellanos-Voss"
                     : "Temperance Okonkwo-Hale");
  pi.nation = p;
  pi.government = game.default_government;
  pi.is_alive = true;
  pi.is_connected = true;
  pi.team = TEAM_NONE;
  pi.gold = gold;
  pi.tax = 30;
  pi.science = 70;
  /* Researching something real: the status panel names it. */
  pi.researching = find_tech_by_name("Stonework");
  pi.tech_goal = A_UNSET;
  for (int t = 0; t < game.num_tech_types; t++) {
    pi.inventions[t] = t == A_NONE ? '1' : '0';
  }
  // Ends the text right behind the last advance, as it is read as a string.
  pi.inventions[game.num_tech_types] = '\0';
  for (const std::string &name : techs) {
    const int t = find_tech_by_name(name.c_str());

    // A misspelt name fails the test, and the check below keeps its id from being used as an
    // index.
    EXPECT_GE(t, A_FIRST) << name;
    if (t >= A_FIRST) {
      pi.inventions[t] = '1';
    }
  }
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    pi.diplstates[i].type = DS_WAR;
  }
  return pi;
}

void GtkGameTest::send_player(const struct packet_player_info &pi)
{
  send_packet_player_info(server->conn(), &pi);
  server->deliver();
}

// Owner 0 gets the full city packet, any other owner the short one. Both have size 3.
struct city *GtkGameTest::send_city(int id, int owner, int x, int y,
                                    const char *name, bool capital)
{
  if (owner != 0) {
    /* Size 3, neither happy nor unhappy, no walls, not occupied. */
    struct packet_short_city c = {id,    owner, x,       y,     "",    3,
                                  false, false, capital, false, false, 0};

    sz_strlcpy(c.name, name);
    send_packet_short_city(server->conn(), &c);
    server->deliver();
    return find_city_by_id(id);
  }

  struct packet_city_info c = city_packet(id, x, y, name, 3, true, 0);

  // Buildings are flags written as characters, so the palace is '1' or '0', not 1 or 0.
  c.improvements[B_PALACE] = capital ? '1' : '0';
  return CityGame::send_city(c);
}
