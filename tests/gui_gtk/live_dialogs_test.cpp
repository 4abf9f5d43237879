/* The unit dialogs against a real server: the unit selection window for a
 * stack of units, and a diplomat reaching a foreign city. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "city.h"
#include "citydlg.h"
#include "climap.h"
#include "climisc.h"
#include "control.h"
#include "dialog_probe.h"
#include "dialogs.h"
#include "dialogs_diplomat.h"
#include "game.h"
#include "game_session.h"
#include "gui_live.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* Where every unit of the player stands, when they share one tile. */
struct tile *common_tile()
{
  struct tile *ptile = nullptr;

  unit_list_iterate(&game.player_ptr->units, punit) {
    struct tile *here = map_get_tile(punit->x, punit->y);

    if (ptile && here != ptile) {
      return nullptr;
    }
    ptile = here;
  } unit_list_iterate_end;
  return ptile;
}

int own_units_doing(enum unit_activity activity)
{
  int n = 0;

  unit_list_iterate(&game.player_ptr->units, punit) {
    n += punit->activity == activity;
  } unit_list_iterate_end;
  return n;
}

/* Starts the server with the settings (on a 40 x 25 map without huts)
 * and logs the GTK client in; the other players then join. */
bool serve_and_log_in(live::Game &g, std::vector<std::string> settings)
{
  settings.insert(settings.end(),
                  {"set xsize 40", "set ysize 25", "set huts 0"});
  return g.start_server(settings)
         && g.log_in(e2e::full_length_name("Quillamire"), "amber-falcon-17");
}

TEST(LiveUnitSelect, SevenStackedUnitsFillTwoRowsOfSix)
{
  live::Game g;

  ASSERT_TRUE(serve_and_log_in(g, {"set settlers 4", "set explorer 3",
                                   "set dispersion 0", "set aifill 2"}))
      << g.server().output();
  ASSERT_TRUE(g.start_game()) << g.server().output();
  ASSERT_TRUE(live::wait_until([] {
    return unit_list_size(&game.player_ptr->units) == 7 && common_tile();
  })) << g.server().output();

  /* A click on the stack opens the window for it. */
  struct unit *first = unit_list_get(&game.player_ptr->units, 0);
  const int x = first->x, y = first->y;

  set_unit_focus(nullptr);
  do_map_click(x, y);
  ASSERT_TRUE(live::wait_until([] { return unit_select_dialog_shell; }));

  guint rows = 0, cols = 0;

  g_object_get(unit_select_table, "n-rows", &rows, "n-columns", &cols,
               nullptr);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(cols, 6u);

  /* Seven buttons in the first places, each with its unit's
   * description. */
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(unit_select_table));

  for (GList *l = children; l; l = l->next) {
    guint top = 0, left = 0;

    gtk_container_child_get(GTK_CONTAINER(unit_select_table),
                            GTK_WIDGET(l->data), "top-attach", &top,
                            "left-attach", &left, nullptr);
    EXPECT_LT(top * 6 + left, 7u);
  }
  g_list_free(children);
  EXPECT_EQ(unit_select_tooltips(), unit_descriptions(map_get_tile(x, y)));

  /* "Sentry idle": the server puts every unit to sentry. */
  gtk_dialog_response(GTK_DIALOG(unit_select_dialog_shell), 2);
  EXPECT_EQ(unit_select_dialog_shell, nullptr);
  EXPECT_TRUE(live::wait_until([] {
    return own_units_doing(ACTIVITY_SENTRY) == 7;
  })) << g.server().output();
}

using pos = std::pair<int, int>;

/* The first step of a shortest way over land the client does not know to
 * be sea or taken, to a tile next to the goal; none when there is none. */
bool first_step(int fx, int fy, int gx, int gy, const std::set<pos> &blocked,
                int *dir)
{
  std::map<pos, int> first; /* tile: direction of the first step there */
  std::deque<pos> todo;

  first[{fx, fy}] = -1;
  todo.push_back({fx, fy});
  while (!todo.empty()) {
    const pos p = todo.front();

    todo.pop_front();
    if (real_map_distance(p.first, p.second, gx, gy) <= 1) {
      *dir = first[p];
      return *dir >= 0;
    }
    adjc_dir_iterate(p.first, p.second, x, y, d) {
      if (first.count({x, y}) || blocked.count({x, y})) {
        continue;
      }
      struct tile *ptile = map_get_tile(x, y);

      if ((tile_get_known(x, y) != TILE_UNKNOWN && ptile->terrain == T_OCEAN)
          || ptile->city || unit_list_size(&ptile->units) > 0) {
        continue;
      }
      first[{x, y}] = first[p] < 0 ? static_cast<int>(d) : first[p];
      todo.push_back({x, y});
    } adjc_dir_iterate_end;
  }
  return false;
}

/* A game on the default rules with changes to units.ruleset, in a scratch
 * directory of its own. */
class LiveRules : public ::testing::Test {
protected:
  void TearDown() override
  {
    if (!rules_dir.empty()) {
      std::filesystem::remove_all(rules_dir);
    }
  }

  void use_units(const std::string &ruleset,
                 const std::vector<e2e::RulesetEdit> &edits)
  {
    rules_dir =
        e2e::ruleset_variant("zyr-live-" + ruleset, ruleset,
                             ZYR_SOURCE_DIR "/data", {{"units", edits}});
    ASSERT_FALSE(rules_dir.empty());
  }

  std::string rules_dir;
};

/* The starting explorer is a diplomat here. */
class LiveDiplomat : public LiveRules {
protected:
  void SetUp() override
  {
    use_units("livedipl", {{"[unit_pathfinder]",
                            {{"flags = \"IgTer\", \"IgZOC\", \"NonMil\"",
                              "flags = \"Diplomat\", \"IgTer\", \"IgZOC\", "
                              "\"NonMil\""}}}});
  }
};

TEST_F(LiveDiplomat, ReachingAForeignCityOffersTheActionsAndSendsTheChoice)
{
  live::Game g;

  ASSERT_TRUE(serve_and_log_in(
      g, {"rulesetdir livedipl", "set landmass 60", "set seed 31",
          "set randseed 2718", "set dispersion 0", "set settlers 1",
          "set explorer 1", "set barbarians 0", "set timeout 0"}))
      << g.server().output();
  e2e::Client *other =
      g.add_player(e2e::full_length_name("Ostravel"), "brass-otter-93");

  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(g.start_game()) << g.server().output();

  /* The other player founds a city where its founders stand, or a step
   * further east. */
  const int founders_type = find_unit_type_by_name("Founders");
  int founders = -1, fx = 0, fy = 0;

  while (auto p = other->next(2000)) {
    if (p->type == PACKET_UNIT_INFO
        && p->as<packet_unit_info>().type == founders_type) {
      founders = p->as<packet_unit_info>().id;
      fx = p->as<packet_unit_info>().x;
      fy = p->as<packet_unit_info>().y;
    }
  }
  ASSERT_GE(founders, 0);

  const std::string city_name = "Ostravel's Harbourtown";
  std::optional<packet_city_info> foreign;

  for (int tries = 0; tries < 4 && !foreign; tries++) {
    struct packet_unit_request req = {};

    req.unit_id = founders;
    snprintf(req.name, sizeof(req.name), "%s", city_name.c_str());
    send_packet_unit_request(other->conn(), &req, PACKET_UNIT_BUILD_CITY);
    other->flush();
    if (auto c = other->wait_for(PACKET_CITY_INFO, 3000)) {
      foreign = c->as<packet_city_info>();
    } else {
      struct packet_move_unit move = {};

      move.unid = founders;
      move.x = (fx + 1) % map.xsize;
      move.y = fy;
      send_packet_move_unit(other->conn(), &move);
      other->flush();
      fx = move.x;
    }
  }
  ASSERT_TRUE(foreign) << g.server().output();
  const int cx = foreign->x, cy = foreign->y;

  /* Our envoy walks up to it over the turns, as a player would step it. */
  int envoy = -1;

  unit_list_iterate(&game.player_ptr->units, punit) {
    if (unit_flag(punit, F_DIPLOMAT)) {
      envoy = punit->id;
    }
  } unit_list_iterate_end;
  ASSERT_GE(envoy, 0);

  std::set<pos> blocked;
  bool adjacent = false;

  for (int turn = 0; turn < 40 && !adjacent; turn++) {
    for (int steps = 0; steps < 12; steps++) {
      struct unit *punit = find_unit_by_id(envoy);

      ASSERT_NE(punit, nullptr) << "the envoy was lost";
      if (real_map_distance(punit->x, punit->y, cx, cy) <= 1) {
        adjacent = true;
        break;
      }
      int dir;

      if (punit->moves_left == 0
          || !first_step(punit->x, punit->y, cx, cy, blocked, &dir)) {
        break;
      }
      const int x0 = punit->x, y0 = punit->y, moves = punit->moves_left;

      request_move_unit_direction(punit, dir);
      if (!live::wait_until(
              [&] {
                struct unit *u = find_unit_by_id(envoy);

                return !u || u->x != x0 || u->y != y0
                       || u->moves_left != moves;
              },
              3000)) {
        blocked.insert({x0 + DIR_DX[dir], y0 + DIR_DY[dir]});
      }
    }
    if (!adjacent) {
      ASSERT_TRUE(g.end_turn()) << g.server().output();
    }
  }
  ASSERT_TRUE(adjacent) << "the envoy never reached the city";
  /* Wait for a fresh turn's moves, so that every action is open. */
  ASSERT_TRUE(g.end_turn()) << g.server().output();

  /* Moving in: the server offers the actions and the dialog comes up. */
  struct unit *punit = find_unit_by_id(envoy);

  ASSERT_NE(punit, nullptr);
  int dir = -1;

  adjc_dir_iterate(punit->x, punit->y, x, y, d) {
    if (x == cx && y == cy) {
      dir = static_cast<int>(d);
    }
  } adjc_dir_iterate_end;
  ASSERT_GE(dir, 0);
  request_move_unit_direction(punit, dir);
  ASSERT_TRUE(live::wait_until([] { return diplomat_dialog_is_open(); }))
      << g.server().output();
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(diplomat_dialog)),
            std::string(" Choose Your Diplomat's Strategy"));
  ASSERT_EQ(dialog_button_label(diplomat_dialog, 0), "Establish _Embassy");
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(dialog_button(diplomat_dialog, 0)));

  struct city *pcity = map_get_city(cx, cy);

  ASSERT_NE(pcity, nullptr);
  struct player *host = city_owner(pcity);

  EXPECT_FALSE(player_has_embassy(game.player_ptr, host));
  gtk_button_clicked(GTK_BUTTON(dialog_button(diplomat_dialog, 0)));
  EXPECT_FALSE(diplomat_dialog_is_open());

  /* The server establishes the embassy and uses up the envoy. */
  EXPECT_TRUE(live::wait_until([&] {
    return player_has_embassy(game.player_ptr, host)
           && !find_unit_by_id(envoy);
  })) << g.server().output();
  EXPECT_TRUE(other->wait_for_chat(
      [&](const std::string &t) {
        return t.find("established an embassy in " + city_name)
               != std::string::npos;
      },
      5000))
      << g.server().output();
}

/* The starting explorer can become a spear guard from the start. */
class LiveUpgrade : public LiveRules {
protected:
  void SetUp() override
  {
    use_units(
        "liveupg",
        {{"[unit_pathfinder]",
          {{"obsolete_by = \"Irregulars\"", "obsolete_by = \"Spear Guard\""}}},
         {"[unit_spear_guard]",
          {{"tech_req = \"Copperwork\"", "tech_req = \"None\""}}}});
  }
};

/* Set from inside the upgrade question's own loop. */
struct question_seen {
  bool asked = false;
  bool yes_is_default = false;
};

gboolean answer_with_enter(gpointer data)
{
  GtkWidget *q = city_dialog_running_question();

  if (!q) {
    return TRUE;
  }
  auto *seen = static_cast<question_seen *>(data);
  GList *buttons =
      gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(q)->action_area));

  seen->asked = true;
  for (GList *l = buttons; l; l = l->next) {
    if (gtk_dialog_get_response_for_widget(GTK_DIALOG(q), GTK_WIDGET(l->data))
        == GTK_RESPONSE_YES) {
      seen->yes_is_default = GTK_WIDGET_HAS_DEFAULT(GTK_WIDGET(l->data));
    }
  }
  g_list_free(buttons);
  /* What Enter does. */
  gtk_window_activate_default(GTK_WINDOW(q));
  return FALSE;
}

GtkWidget *menu_item(GtkWidget *menu, const std::string &label)
{
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
  GtkWidget *found = nullptr;

  for (GList *l = items; l; l = l->next) {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));

    if (child && GTK_IS_LABEL(child)
        && label == gtk_label_get_label(GTK_LABEL(child))) {
      found = GTK_WIDGET(l->data);
    }
  }
  g_list_free(items);
  return found;
}

TEST_F(LiveUpgrade, TheUpgradeQuestionDefaultsToYes)
{
  live::Game g;

  ASSERT_TRUE(serve_and_log_in(g, {"rulesetdir liveupg", "set gold 1000",
                                   "set settlers 1", "set explorer 1",
                                   "set dispersion 0", "set barbarians 0",
                                   "set aifill 2"}))
      << g.server().output();
  ASSERT_TRUE(g.start_game()) << g.server().output();

  /* The founders build a city on the square the explorer shares. */
  struct unit *founders = nullptr;
  int explorer = -1;

  unit_list_iterate(&game.player_ptr->units, punit) {
    if (can_unit_build_city(punit)) {
      founders = punit;
    } else {
      explorer = punit->id;
    }
  } unit_list_iterate_end;
  ASSERT_NE(founders, nullptr);
  ASSERT_GE(explorer, 0);

  const int x = founders->x, y = founders->y;
  struct packet_unit_request req = {};

  req.unit_id = founders->id;
  snprintf(req.name, sizeof(req.name), "%s", "Vellmarsh on the Tarrow");
  send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
  ASSERT_TRUE(live::wait_until([&] { return map_get_city(x, y); }))
      << g.server().output();

  struct city *pcity = map_get_city(x, y);
  const int from = find_unit_by_id(explorer)->type;
  const int to = find_unit_type_by_name("Spear Guard");

  ASSERT_EQ(can_upgrade_unittype(game.player_ptr, from), to);
  const int gold = game.player_ptr->economic.gold;
  const int price = unit_upgrade_price(game.player_ptr, from, to);

  ASSERT_LE(price, gold);

  popup_city_dialog(pcity, false);
  ASSERT_TRUE(live::wait_until(
      [&] { return city_dialog_unit_count(pcity, true) == 1; }));

  /* A click on the explorer in the city's units opens its menu. */
  GtkWidget *button = city_dialog_unit_button(pcity, true, 0);
  GdkEventButton ev = {};
  gboolean handled = FALSE;

  ev.type = GDK_BUTTON_PRESS;
  ev.window = button->window;
  ev.button = 1;
  ev.time = GDK_CURRENT_TIME;
  g_signal_emit_by_name(button, "button_press_event", &ev, &handled);
  ASSERT_TRUE(handled);

  GtkWidget *upgrade =
      menu_item(city_dialog_part(pcity, CDP_POPUP_MENU), "_Upgrade unit");

  ASSERT_NE(upgrade, nullptr);
  ASSERT_TRUE(GTK_WIDGET_IS_SENSITIVE(upgrade));

  /* Enter in the question upgrades: Yes is its default. */
  question_seen seen;

  g_timeout_add(20, answer_with_enter, &seen);
  gtk_menu_item_activate(GTK_MENU_ITEM(upgrade));
  EXPECT_TRUE(seen.asked);
  EXPECT_TRUE(seen.yes_is_default);
  EXPECT_TRUE(live::wait_until([&] {
    struct unit *punit = find_unit_by_id(explorer);

    return punit && punit->type == to
           && game.player_ptr->economic.gold == gold - price;
  })) << g.server().output();
  popdown_all_city_dialogs();
}

} // namespace
