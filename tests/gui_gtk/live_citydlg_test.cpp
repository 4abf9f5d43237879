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
#include "graphics.h"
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

/* A game on a small map of us and one other human player, in which all
 * our founders build one city; its id, 0 when that fails. */
int start_with_city(live::Game &g, std::vector<std::string> settings)
{
  for (const char *s : {"set xsize 40", "set ysize 25", "set aifill 0",
                        "set dispersion 0", "set explorer 0"}) {
    settings.emplace_back(s);
  }
  if (!g.start_server(settings)
      || !g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42")
      || !g.add_player(e2e::full_length_name("Ostravel"), "secret1")
      || !g.start_game()) {
    return 0;
  }
  return found_city("Vellmarsh on the Tarrow");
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
  const int city_id = start_with_city(g, {"set gold 1000", "set settlers 5"});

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
    })) << "gold "
        << game.player_ptr->economic.gold << " of " << gold << ", cost "
        << cost << " (now " << city_buy_cost(pcity) << "), bought "
        << pcity->did_buy << "\n"
        << g.server().output();
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(city_dialog_part(pcity, CDP_BUY)));
  }
  popdown_all_city_dialogs();
}

/* The city map as drawn: its pixels, row by row, three bytes a pixel. */
struct CityMapPicture {
  int width = 0, height = 0;
  std::vector<guchar> px;

  bool drawn(int x, int y) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      return false;
    }
    const guchar *p = &px[(static_cast<size_t>(y) * width + x) * 3];

    return p[0] || p[1] || p[2];
  }

  bool same_as(int x, int y, const CityMapPicture &o, int ox, int oy) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      return false;
    }
    return std::equal(&px[(static_cast<size_t>(y) * width + x) * 3],
                      &px[(static_cast<size_t>(y) * width + x) * 3 + 3],
                      &o.px[(static_cast<size_t>(oy) * o.width + ox) * 3]);
  }
};

CityMapPicture picture_of(GdkDrawable *pm)
{
  CityMapPicture pic;

  gdk_drawable_get_size(pm, &pic.width, &pic.height);

  GdkPixbuf *pb =
      gdk_pixbuf_get_from_drawable(nullptr, pm, gdk_drawable_get_colormap(pm),
                                   0, 0, 0, 0, pic.width, pic.height);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const guchar *src = gdk_pixbuf_get_pixels(pb);

  pic.px.resize(static_cast<size_t>(pic.width) * pic.height * 3);
  for (int y = 0; y < pic.height; y++) {
    for (int x = 0; x < pic.width; x++) {
      for (int c = 0; c < 3; c++) {
        pic.px[(static_cast<size_t>(y) * pic.width + x) * 3 + c] =
            src[y * stride + x * channels + c];
      }
    }
  }
  g_object_unref(pb);
  return pic;
}

CityMapPicture sprite_picture(struct Sprite *s)
{
  return picture_of(s->pixmap);
}

CityMapPicture city_map_picture(GtkWidget *ebox)
{
  GdkPixmap *pm = nullptr;
  GdkBitmap *mask = nullptr;

  gtk_image_get_pixmap(GTK_IMAGE(gtk_bin_get_child(GTK_BIN(ebox))), &pm,
                       &mask);
  return pm ? picture_of(pm) : CityMapPicture{};
}

TEST(LiveCityDialog, EveryWorkTileIsWholeOnTheCityMapAndAClickTogglesIt)
{
  live::Game g;
  const int city_id = start_with_city(g, {"set settlers 3"});

  ASSERT_NE(city_id, 0) << g.server().output();
  live::settle(500);

  struct city *pcity = find_city_by_id(city_id);

  ASSERT_NE(pcity, nullptr);
  popup_city_dialog(pcity, false);
  live::pump();
  ASSERT_TRUE(city_dialog_is_open(pcity));

  GtkWidget *ebox = city_dialog_part(pcity, CDP_MAP_EBOX);
  const CityMapPicture pic = city_map_picture(ebox);

  ASSERT_EQ(pic.width, get_citydlg_canvas_width());
  ASSERT_EQ(pic.height, get_citydlg_canvas_height());
  EXPECT_GE(ebox->allocation.width, pic.width);
  EXPECT_GE(ebox->allocation.height, pic.height);

  /* Each tile, and the unit-high picture standing on it, lies on the
   * canvas, and its ground is drawn in its middle and a quarter of the
   * tile in from its top and bottom corners. */
  int top_edge = pic.height, bottom_edge = 0;

  city_map_iterate(x, y) {
    int map_x, map_y, cx, cy;

    if (!city_map_to_map(&map_x, &map_y, pcity, x, y)) {
      continue;
    }
    city_to_canvas_pos(&cx, &cy, x, y);
    SCOPED_TRACE(testing::Message() << "city tile " << x << "," << y);
    EXPECT_GE(cx, 0);
    EXPECT_LE(cx + NORMAL_TILE_WIDTH, pic.width);
    EXPECT_GE(cy + NORMAL_TILE_HEIGHT - UNIT_TILE_HEIGHT, 0);
    EXPECT_LE(cy + NORMAL_TILE_HEIGHT, pic.height);
    top_edge = MIN(top_edge, cy + NORMAL_TILE_HEIGHT - UNIT_TILE_HEIGHT);
    bottom_edge = MAX(bottom_edge, cy + NORMAL_TILE_HEIGHT);

    const int mx = cx + NORMAL_TILE_WIDTH / 2,
              my = cy + NORMAL_TILE_HEIGHT / 2;

    /* (the tile's edges may blend with the unknown land beyond) */
    EXPECT_TRUE(pic.drawn(mx, my));
    EXPECT_TRUE(pic.drawn(mx, cy + NORMAL_TILE_HEIGHT / 4));
    EXPECT_TRUE(pic.drawn(mx, cy + NORMAL_TILE_HEIGHT * 3 / 4));
  } city_map_iterate_end;
  /* No more room than the work area needs. */
  EXPECT_EQ(top_edge, 0);
  EXPECT_EQ(bottom_edge, pic.height);

  {
    SCOPED_TRACE("the city's flag shows whole at its place on the tile");
    struct Sprite *flag = get_city_nation_flag_sprite(pcity);
    int cx, cy;

    ASSERT_NE(flag, nullptr);
    city_to_canvas_pos(&cx, &cy, 2, 2);
    const CityMapPicture want = sprite_picture(flag);
    const int x0 = cx + flag_offset_x;
    const int y0 = cy + NORMAL_TILE_HEIGHT - UNIT_TILE_HEIGHT + flag_offset_y;
    int same = 0;

    for (int y = 0; y < want.height; y++) {
      for (int x = 0; x < want.width; x++) {
        same += pic.same_as(x0 + x, y0 + y, want, x, y);
      }
    }
    /* (the worked tile's output may stand over a little of it) */
    EXPECT_GE(same * 10, want.width * want.height * 8);
  }

  const auto tile_is = [&](int x, int y, enum city_tile_type t) {
    return live::wait_until([&] {
      struct city *c = find_city_by_id(city_id);

      return c && c->city_map[x][y] == t;
    });
  };
  const auto click = [&](int x, int y) {
    int cx, cy;

    city_to_canvas_pos(&cx, &cy, x, y);
    return send_button(
        city_dialog_part(find_city_by_id(city_id), CDP_MAP_EBOX),
        GDK_BUTTON_PRESS, 1, cx + NORMAL_TILE_WIDTH / 2,
        cy + NORMAL_TILE_HEIGHT / 2);
  };

  /* Free one worked tile first, so that there is a specialist to put on
   * the empty ones. */
  int freed_x = -1, freed_y = -1;

  city_map_iterate(x, y) {
    if ((x != 2 || y != 2) && pcity->city_map[x][y] == C_TILE_WORKER) {
      freed_x = x;
      freed_y = y;
    }
  } city_map_iterate_end;
  ASSERT_GE(freed_x, 0);
  click(freed_x, freed_y);
  ASSERT_TRUE(tile_is(freed_x, freed_y, C_TILE_EMPTY)) << g.server().output();

  int toggled = 0;

  city_map_iterate(x, y) {
    int map_x, map_y;

    pcity = find_city_by_id(city_id);
    ASSERT_NE(pcity, nullptr);
    if ((x == 2 && y == 2) || !city_map_to_map(&map_x, &map_y, pcity, x, y)) {
      continue;
    }
    const enum city_tile_type was = pcity->city_map[x][y];

    if (was == C_TILE_UNAVAILABLE) {
      continue;
    }
    const enum city_tile_type other =
        was == C_TILE_WORKER ? C_TILE_EMPTY : C_TILE_WORKER;

    SCOPED_TRACE(testing::Message() << "city tile " << x << "," << y);
    click(x, y);
    ASSERT_TRUE(tile_is(x, y, other)) << g.server().output();
    click(x, y);
    ASSERT_TRUE(tile_is(x, y, was)) << g.server().output();
    toggled++;
  } city_map_iterate_end;
  /* A new city far from others has its whole work area to itself. */
  EXPECT_GE(toggled, 16);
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
