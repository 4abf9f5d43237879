/* A running game for the worklist and diplomacy widget tests. */
#include "wldiplo_fixture.h"

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "rules_dump.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "zyrclient.h"

void pump_gtk()
{
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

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

    gtk_tree_model_get(model, &it, 0, &v, -1);
    out.push_back(v ? v : "");
    g_free(v);
  }
  return out;
}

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

std::vector<GtkWidget *> shown_menu_items(GtkWidget *menu)
{
  gtk_widget_show(menu);
  gtk_widget_hide(menu);
  return menu_items(menu);
}

std::string menu_item_label(GtkWidget *item)
{
  return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))));
}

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
  server = std::make_unique<FakeServer>();

  struct packet_login_reply reply = {true, "Welcome to the meeting hall", "",
                                     1};

  sz_strlcpy(reply.capability, aconnection.capability);
  send_packet_login_reply(server->conn(), &reply);
  server->deliver();

  struct packet_game_info gi = {};

  gi.nplayers = 2;
  gi.player_idx = 0;
  gi.year = -4000;
  gi.turn = 1;
  gi.unhappysize = 4;
  send_packet_game_info(server->conn(), &gi);
  server->deliver();

  /* The client's tables come from the rule packets alone. */
  send_default_rules(server->conn());
  server->deliver();

  send_player(player(0, 150, {"Copperwork", "Glyphs"}));
  send_player(player(1, 75, {"Glyphs", "Ancestor Rites"}));

  struct packet_map_info mi = {};

  mi.xsize = 40;
  mi.ysize = 25;
  mi.topology_id = TF_WRAPX;
  send_packet_map_info(server->conn(), &mi);
  for (int y = 0; y < mi.ysize; y++) {
    for (int x = 0; x < mi.xsize; x++) {
      struct packet_tile_info t = {};

      t.x = x;
      t.y = y;
      t.type = T_GRASSLAND;
      t.known = TILE_KNOWN;
      t.owner = 65535;
      send_packet_tile_info(server->conn(), &t);
    }
  }

  struct packet_generic_integer state = {CLIENT_GAME_RUNNING_STATE};

  send_packet_generic_integer(server->conn(), PACKET_GAME_STATE, &state);
  server->deliver();
  pump_gtk();
  ASSERT_EQ(get_client_state(), CLIENT_GAME_RUNNING_STATE);
  ASSERT_EQ(game.player_ptr, &game.players[0]);
  sent(PACKET_LAST);
  /* No global worklists of an options file. */
  for (auto &wl : game.player_ptr->worklists) {
    wl.is_valid = false;
    wl.name[0] = '\0';
  }
}

void GtkGameTest::TearDown()
{
  server.reset();
  pump_gtk();
}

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
  pi.inventions[game.num_tech_types] = '\0';
  for (const std::string &name : techs) {
    const int t = find_tech_by_name(name.c_str());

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

namespace {

/* What the full and the short city packet share. */
template <typename Packet>
void place_city(Packet *c, int id, int owner, int x, int y, const char *name)
{
  c->id = id;
  c->owner = owner;
  c->x = x;
  c->y = y;
  sz_strlcpy(c->name, name);
  c->size = 3;
}

} // namespace

struct city *GtkGameTest::send_city(int id, int owner, int x, int y,
                                    const char *name, bool capital)
{
  if (owner != 0) {
    struct packet_short_city c = {};

    place_city(&c, id, owner, x, y, name);
    c.capital = capital;
    send_packet_short_city(server->conn(), &c);
    server->deliver();
    return find_city_by_id(id);
  }

  struct packet_city_info c = {};

  place_city(&c, id, owner, x, y, name);
  c.ppl_content[4] = 3;
  c.food_surplus = 2;
  c.shield_prod = c.shield_surplus = 4;
  c.is_building_unit = true;
  c.currently_building = 0;
  for (int i = 0; i < 25; i++) {
    c.city_map[i] = i == 12 ? '1' : '0';
  }
  c.city_map[25] = '\0';
  for (int i = 0; i < game.num_impr_types; i++) {
    c.improvements[i] = capital && i == B_PALACE ? '1' : '0';
  }
  c.improvements[game.num_impr_types] = '\0';
  init_worklist(&c.worklist);
  send_packet_city_info(server->conn(), &c);
  server->deliver();
  return find_city_by_id(id);
}

std::vector<FakeServer::Received> GtkGameTest::sent(enum packet_type type)
{
  std::vector<FakeServer::Received> out;

  for (auto &r : server->received()) {
    if (r.type == type) {
      out.push_back(r);
    }
  }
  return out;
}
