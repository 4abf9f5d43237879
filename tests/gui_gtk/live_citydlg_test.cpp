/* The city dialog against a real server: what its controls send comes
 * back from the server and shows in the dialog. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "city.h"
#include "citydlg.h"
#include "citydlg_common.h"
#include "citydlg_events.h"
#include "control.h"
#include "game.h"
#include "gtkpixcomm.h"
#include "gui_live.h"
#include "improvement.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

struct unit *first_founder(struct player *pplayer)
{
  unit_list_iterate(pplayer->units, punit) {
    if (can_unit_build_city(punit)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

void build_city(struct unit *punit, const char *name)
{
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  sz_strlcpy(req.name, name);
  send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
}

/* Our first founder builds a city, and the founders standing with it join
 * it; its id (0 when none came). */
int found_city(const char *name)
{
  struct unit *founder = first_founder(game.player_ptr);

  if (!founder) {
    return 0;
  }

  const int x = founder->x, y = founder->y;

  build_city(founder, name);
  if (!live::wait_until([x, y] { return map_get_city(x, y) != nullptr; })) {
    return 0;
  }

  struct city *pcity = map_get_city(x, y);
  const int id = pcity->id;
  int joining = 0;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    if (punit->owner == game.player_idx && can_unit_add_to_city(punit)) {
      build_city(punit, name);
      joining++;
    }
  } unit_list_iterate_end;
  if (!live::wait_until([id, joining] {
        struct city *c = find_city_by_id(id);

        return c && c->size == 1 + joining;
      })) {
    return 0;
  }
  return id;
}

bool pixcomm_shows(GtkWidget *w, struct Sprite *sprite)
{
  GtkPixcomm *p = GTK_PIXCOMM(w);

  for (guint i = 0; i < p->actions->len; i++) {
    const struct op &o = g_array_index(p->actions, struct op, i);

    if (o.type == OP_COPY && o.src == sprite) {
      return true;
    }
  }
  return false;
}

TEST(LiveCityDialog, CitizensOptionsAndBuyingGoThroughTheServer)
{
  live::Game g;

  ASSERT_TRUE(g.start_server({"set xsize 40", "set ysize 25", "set aifill 0",
                              "set gold 1000", "set settlers 5",
                              "set dispersion 0", "set explorer 0"}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
      << g.server().output();
  ASSERT_NE(g.add_player(e2e::full_length_name("Ostravel"), "secret1"),
            nullptr);
  ASSERT_TRUE(g.start_game()) << g.server().output();

  const int city_id = found_city("Vellmarsh on the Tarrow");

  ASSERT_NE(city_id, 0) << g.server().output();
  struct city *pcity = find_city_by_id(city_id);

  /* Only cities of size 5 and more have scientists. */
  ASSERT_GE(pcity->size, 5);
  /* What the server still sends about the new city comes first. */
  live::settle(500);

  popup_city_dialog(pcity, false);
  live::pump();
  ASSERT_TRUE(city_dialog_is_open(pcity));

  {
    SCOPED_TRACE("a worked tile freed by a click on the city map");
    int worked_x = -1, worked_y = -1;

    city_map_iterate(x, y) {
      if ((x != 2 || y != 2) && pcity->city_map[x][y] == C_TILE_WORKER) {
        worked_x = x;
        worked_y = y;
      }
    } city_map_iterate_end;
    ASSERT_GE(worked_x, 0);

    const int elvis = pcity->ppl_elvis;

    int cx, cy;

    city_to_canvas_pos(&cx, &cy, worked_x, worked_y);
    send_button(city_dialog_part(pcity, CDP_MAP_EBOX), GDK_BUTTON_PRESS, 1,
                cx + NORMAL_TILE_WIDTH / 2, cy + NORMAL_TILE_HEIGHT / 2);
    ASSERT_TRUE(live::wait_until([&] {
      pcity = find_city_by_id(city_id);
      return pcity && pcity->ppl_elvis == elvis + 1;
    })) << g.server().output();
  }

  {
    SCOPED_TRACE("a citizen click turns the entertainer into a scientist");
    GtkWidget *citizens = city_dialog_part(pcity, CDP_CITIZENS);
    const int elvis = pcity->ppl_elvis, scientists = pcity->ppl_scientist;
    /* The specialists come after the working citizens. */
    const int first = pcity->size - pcity->ppl_elvis - pcity->ppl_scientist
                      - pcity->ppl_taxman;
    const int spacing = city_dialog_citizen_spacing(pcity);

    ASSERT_GT(elvis, 0);
    ASSERT_TRUE(pixcomm_shows(
        citizens, get_citizen_sprite(CITIZEN_ELVIS, first, pcity)));
    EXPECT_TRUE(send_button(city_dialog_part(pcity, CDP_CITIZENS_EBOX),
                            GDK_BUTTON_PRESS, 1, first * spacing + 1, 1));
    /* Nothing changes before the server answers. */
    EXPECT_EQ(pcity->ppl_elvis, elvis);
    ASSERT_TRUE(live::wait_until([&] {
      return pcity->ppl_scientist == scientists + 1
             && pcity->ppl_elvis == elvis - 1;
    })) << g.server().output();
    /* The last specialist drawn is the new scientist. */
    EXPECT_TRUE(
        pixcomm_shows(citizens, get_citizen_sprite(CITIZEN_SCIENTIST,
                                                   pcity->size - 1, pcity)));
  }

  {
    SCOPED_TRACE("the Taxmen option");
    GtkWidget *taxmen = city_dialog_option_button(pcity, 7);

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(taxmen), TRUE);
    ASSERT_TRUE(live::wait_until([&] {
      return (pcity->city_options & (1u << CITYO_NEW_TAXMAN)) != 0;
    })) << g.server().output();
    EXPECT_EQ(pcity->city_options & (1u << CITYO_NEW_EINSTEIN), 0u);
  }

  {
    SCOPED_TRACE("buying spends the gold");
    /* No buying in a city founded this turn. */
    ASSERT_TRUE(g.end_turn()) << g.server().output();
    /* The new turn's city and player updates may still be on their way:
     * the gold and the cost are read once they are in. */
    live::settle(1500);
    pcity = find_city_by_id(city_id);
    ASSERT_NE(pcity, nullptr);
    ASSERT_TRUE(city_dialog_is_open(pcity));

    const int gold = game.player_ptr->economic.gold;
    const int cost = city_buy_cost(pcity);

    ASSERT_GT(cost, 0);
    ASSERT_GE(gold, cost);
    inside_next_question([] {
      gtk_dialog_response(GTK_DIALOG(city_dialog_running_question()),
                          GTK_RESPONSE_YES);
    });
    gtk_button_clicked(GTK_BUTTON(city_dialog_part(pcity, CDP_BUY)));
    ASSERT_TRUE(live::wait_until([&] {
      return game.player_ptr->economic.gold == gold - cost && pcity->did_buy;
    })) << g.server().output();
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(city_dialog_part(pcity, CDP_BUY)));
  }
  popdown_all_city_dialogs();
}

/* The other player's city, built by its founders on their start square
 * (joined into size 2, so that taking it leaves a city), producing coinage
 * so that it stays empty. */
bool found_enemy_city(e2e::Client *c, struct packet_city_info *city)
{
  std::vector<int> founders;

  for (const auto &p : c->collect(1000)) {
    if (p.type == PACKET_UNIT_INFO) {
      const auto &u = p.as<struct packet_unit_info>();

      if (u.owner != game.player_idx
          && std::find(founders.begin(), founders.end(), u.id)
                 == founders.end()) {
        founders.push_back(u.id);
      }
    }
  }
  if (founders.empty()) {
    return false;
  }
  for (int id : founders) {
    struct packet_unit_request req = {};

    req.unit_id = id;
    sz_strlcpy(req.name, "Caldermoor Vessanby");
    send_packet_unit_request(c->conn(), &req, PACKET_UNIT_BUILD_CITY);
  }
  c->flush();

  for (;;) {
    auto p = c->wait_for(PACKET_CITY_INFO, 10000);

    if (!p) {
      return false;
    }
    *city = p->as<struct packet_city_info>();
    if (city->size >= 2) {
      break;
    }
  }

  struct packet_city_request req = {};

  req.city_id = city->id;
  req.build_id = B_CAPITAL;
  req.is_build_id_unit_id = false;
  send_packet_city_request(c->conn(), &req, PACKET_CITY_CHANGE);
  c->flush();
  return true;
}

TEST(LiveCityDialog, ACityTakenWhileItsDialogIsOpenClosesTheDialog)
{
  live::Game g;

  ASSERT_TRUE(g.start_server(
      {"set xsize 40", "set ysize 25", "set aifill 0", "set gold 1000",
       "set settlers 2", "set dispersion 0", "set explorer 0",
       "set landmass 85", "set huts 0", "set barbarians 0", "set diplomacy 3",
       "set seed 4242", "set randseed 3", "set saveturns 0"}))
      << g.server().output();
  ASSERT_TRUE(g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
      << g.server().output();
  e2e::Client *enemy =
      g.add_player(e2e::full_length_name("Ostravel"), "secret1");

  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(g.start_game()) << g.server().output();

  struct packet_city_info target = {};

  ASSERT_TRUE(found_enemy_city(enemy, &target)) << g.server().output();

  const int home_id = found_city("Vellmarsh on the Tarrow");

  ASSERT_NE(home_id, 0) << g.server().output();

  /* A warband, bought on the next turn, appears on the one after. */
  const int warband = find_unit_type_by_name("Warband");

  ASSERT_GE(warband, 0);
  city_change_production(find_city_by_id(home_id), true, warband);
  ASSERT_TRUE(g.end_turn()) << g.server().output();
  city_buy_production(find_city_by_id(home_id));
  ASSERT_TRUE(g.end_turn()) << g.server().output();

  struct unit *attacker = nullptr;
  struct city *home = find_city_by_id(home_id);

  unit_list_iterate(map_get_tile(home->x, home->y)->units, punit) {
    if (punit->type == warband) {
      attacker = punit;
    }
  } unit_list_iterate_end;
  ASSERT_NE(attacker, nullptr) << g.server().output();

  const int attacker_id = attacker->id;
  struct packet_unit_request go = {};

  go.unit_id = attacker_id;
  go.x = target.x;
  go.y = target.y;
  send_packet_unit_request(&aconnection, &go, PACKET_UNIT_GOTO_TILE);

  /* With these seeds both start on one continent.  Open the city's dialog
   * as soon as we see it.  Next to the city the warband stops and walks in
   * on a turn of its own: taking the other player's last city ends the
   * game. */
  bool destroyed = false;
  GtkWidget *shell = nullptr;
  auto taken = [&target] {
    struct city *c = map_get_city(target.x, target.y);

    return c && c->owner == game.player_idx;
  };

  for (int turn = 0; turn < 80 && !taken(); turn++) {
    struct city *seen = map_get_city(target.x, target.y);

    if (seen && !shell) {
      popup_city_dialog(seen, false);
      live::pump();
      shell = city_dialog_part(seen, CDP_SHELL);
      ASSERT_NE(shell, nullptr);
      g_signal_connect_swapped(shell, "destroy",
                               G_CALLBACK(+[](bool *b) { *b = true; }),
                               &destroyed);
    }

    struct unit *punit = player_find_unit_by_id(game.player_ptr, attacker_id);

    ASSERT_NE(punit, nullptr) << "the warband is gone";
    if (!is_tiles_adjacent(punit->x, punit->y, target.x, target.y)
        && punit->activity != ACTIVITY_GOTO) {
      /* A goto that stopped short goes on. */
      send_packet_unit_request(&aconnection, &go, PACKET_UNIT_GOTO_TILE);
    } else if (is_tiles_adjacent(punit->x, punit->y, target.x, target.y)) {
      if (punit->activity == ACTIVITY_GOTO) {
        request_new_unit_activity(punit, ACTIVITY_IDLE);
        ASSERT_TRUE(live::wait_until(
            [punit] { return punit->activity == ACTIVITY_IDLE; }));
      } else if (shell && punit->moves_left > 0) {
        request_move_unit_direction(
            punit,
            get_direction_for_step(punit->x, punit->y, target.x, target.y));
        ASSERT_TRUE(live::wait_until(taken)) << g.server().output();
        break;
      }
    }
    ASSERT_TRUE(g.end_turn()) << g.server().output();
  }

  struct unit *punit = player_find_unit_by_id(game.player_ptr, attacker_id);

  ASSERT_TRUE(taken()) << "the warband at (" << (punit ? punit->x : -1) << ","
                       << (punit ? punit->y : -1) << "), the city at ("
                       << target.x << "," << target.y << ")\n"
                       << g.server().output();
  ASSERT_NE(shell, nullptr) << "the city was taken before it was seen";
  EXPECT_TRUE(live::wait_until([&] { return destroyed; }));
  popdown_all_city_dialogs();
}

} // namespace
