/* The city dialog against a real server: what its controls send comes
 * back from the server and shows in the dialog. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "city.h"
#include "citydlg.h"
#include "citydlg_common.h"
#include "game.h"
#include "gtkpixcomm.h"
#include "gui_live.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

/* Runs `act` once a modal question of the city dialog is running. */
void inside_next_question(std::function<void()> act)
{
  auto *held = new std::function<void()>(std::move(act));

  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto *f = static_cast<std::function<void()> *>(data);

        if (!city_dialog_running_question()) {
          return TRUE;
        }
        (*f)();
        delete f;
        return FALSE;
      },
      held);
}

gboolean press(GtkWidget *w, guint button, double x, double y)
{
  GdkEventButton ev = {};
  gboolean handled = FALSE;

  ev.type = GDK_BUTTON_PRESS;
  ev.window = w->window;
  ev.button = button;
  ev.x = x;
  ev.y = y;
  ev.time = GDK_CURRENT_TIME;
  g_signal_emit_by_name(w, "button_press_event", &ev, &handled);
  return handled;
}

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

    int cx, cy;

    city_to_canvas_pos(&cx, &cy, worked_x, worked_y);
    press(city_dialog_part(pcity, CDP_MAP_EBOX), 1, cx + NORMAL_TILE_WIDTH / 2,
          cy + NORMAL_TILE_HEIGHT / 2);
    ASSERT_TRUE(live::wait_until([&] {
      pcity = find_city_by_id(city_id);
      return pcity && pcity->ppl_elvis == 1;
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
    EXPECT_TRUE(press(city_dialog_part(pcity, CDP_CITIZENS_EBOX), 1,
                      first * spacing + 1, 1));
    /* Nothing changes before the server answers. */
    EXPECT_EQ(pcity->ppl_elvis, elvis);
    ASSERT_TRUE(live::wait_until([&] {
      return pcity->ppl_scientist == scientists + 1
             && pcity->ppl_elvis == elvis - 1;
    })) << g.server().output();
    /* The last specialist drawn is the new scientist. */
    EXPECT_TRUE(pixcomm_shows(
        citizens,
        get_citizen_sprite(CITIZEN_SCIENTIST, pcity->size - 1, pcity)));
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

} // namespace
