/* The map view as the player sees it, in each tileset, in the GTK client
 * playing a real server: units that do not have the focus, the sea, the
 * unknown area after the grid went off, and the picture after the view
 * moved or a unit walked, against a fresh redraw of the same view. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "city.h"
#include "climap.h"
#include "clinet.h"
#include "control.h"
#include "game.h"
#include "graphics.h"
#include "gui_live.h"
#include "gui_main.h"
#include "map.h"
#include "mapview_common.h"
#include "menu.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "terrain.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

using rgb = std::array<int, 3>;

/* The canvas part of the view's backing pixmap. */
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> px;

  rgb at(int x, int y) const
  {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;

    return {px[i], px[i + 1], px[i + 2]};
  }
  bool inside(int x, int y) const
  {
    return x >= 0 && y >= 0 && x < width && y < height;
  }
};

Picture picture()
{
  Picture p;

  live::pump();
  p.width = mapview_canvas.width;
  p.height = mapview_canvas.height;

  GdkPixbuf *pb = gdk_pixbuf_get_from_drawable(
      nullptr, map_canvas_store, nullptr, 0, 0, 0, 0, p.width, p.height);

  p.px.resize(static_cast<size_t>(p.width) * p.height * 3);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const guchar *src = gdk_pixbuf_get_pixels(pb);

  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      for (int c = 0; c < 3; c++) {
        p.px[(static_cast<size_t>(y) * p.width + x) * 3 + c] =
            src[y * stride + x * channels + c];
      }
    }
  }
  g_object_unref(pb);
  return p;
}

/* The same view drawn afresh over a backing pixmap painted magenta: a
 * pixel the redraw leaves alone shows. */
Picture fresh_picture()
{
  GdkGC *gc = gdk_gc_new(map_canvas_store);
  GdkColor magenta = {0, 0xffff, 0, 0xffff};

  gdk_gc_set_rgb_fg_color(gc, &magenta);
  gdk_draw_rectangle(map_canvas_store, gc, TRUE, 0, 0, -1, -1);
  g_object_unref(gc);
  update_map_canvas_visible();
  return picture();
}

/* Kept beside the test binary for a person to look at. */
void keep(const Picture &p, const std::string &name)
{
  GdkPixbuf *pb = gdk_pixbuf_new_from_data(p.px.data(), GDK_COLORSPACE_RGB,
                                           FALSE, 8, p.width, p.height,
                                           p.width * 3, nullptr, nullptr);

  gdk_pixbuf_save(pb, (name + ".png").c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
}

/* The pixel of a sprite and whether it is opaque there. */
bool sprite_pixel(struct Sprite *s, int x, int y, rgb *out)
{
  if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) {
    return false;
  }
  GdkPixbuf *pb = sprite_get_pixbuf(s);
  const guchar *p = gdk_pixbuf_get_pixels(pb)
                    + y * gdk_pixbuf_get_rowstride(pb)
                    + x * gdk_pixbuf_get_n_channels(pb);

  *out = {p[0], p[1], p[2]};
  return gdk_pixbuf_get_n_channels(pb) < 4 || p[3] != 0;
}

/* Pixels that differ between two pictures, outside the unit rectangle of
 * the focus unit (which blinks). */
int differing(const Picture &a, const Picture &b)
{
  int fx = -1, fy = -1;

  if (struct unit *focus = get_unit_in_focus()) {
    (void)map_to_canvas_pos(&fx, &fy, focus->x, focus->y);
    if (is_isometric) {
      fy -= NORMAL_TILE_HEIGHT / 2;
    }
  }
  int n = 0;

  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      const bool in_focus = fx > -UNIT_TILE_WIDTH && x >= fx
                            && x < fx + UNIT_TILE_WIDTH && y >= fy
                            && y < fy + UNIT_TILE_HEIGHT;

      n += !in_focus && a.at(x, y) != b.at(x, y) ? 1 : 0;
    }
  }
  return n;
}

/* The pixel at the middle of the tile on the canvas. */
bool tile_middle(int x, int y, int *px, int *py)
{
  int cx, cy;

  if (!map_to_canvas_pos(&cx, &cy, x, y)) {
    return false;
  }
  *px = cx + NORMAL_TILE_WIDTH / 2;
  *py = cy + NORMAL_TILE_HEIGHT / 2;
  return *px >= 0 && *py >= 0 && *px < mapview_canvas.width
         && *py < mapview_canvas.height;
}

void set_view_option(const char *path, bool on)
{
  GtkWidget *item = menus_get_item(path);

  ASSERT_NE(item, nullptr) << path;
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), on);
  live::pump();
}

bool all_neighbours(int x, int y, bool (*test)(int, int))
{
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      int nx = x + dx, ny = y + dy;

      if (!normalize_map_pos(&nx, &ny) || !test(nx, ny)) {
        return false;
      }
    }
  }
  return true;
}

bool open_sea(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN && tile_get_known(x, y) == TILE_KNOWN
         && !map_get_city(x, y)
         && unit_list_size(&map_get_tile(x, y)->units) == 0
         && map_get_special(x, y) == S_NO_SPECIAL;
}

/* Nothing stands there whose picture could reach over a neighbour. */
bool bare(int x, int y)
{
  return !map_get_city(x, y)
         && unit_list_size(&map_get_tile(x, y)->units) == 0;
}

bool unknown(int x, int y)
{
  return tile_get_known(x, y) == TILE_UNKNOWN;
}

/* The client starts with the isometric tileset. */
std::string loaded_tileset = "vidavaraz";

class LiveMapView : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(g.start_server({"set xsize 60", "set ysize 40", "set aifill 3",
                                "set landmass 20", "set seed 4711",
                                "set randseed 4711"}))
        << g.server().output();
    ASSERT_TRUE(
        g.log_in(e2e::full_length_name("Quillamire"), "green-heron-42"))
        << g.server().output();
    ASSERT_TRUE(g.start_game()) << g.server().output();
    /* The tileset is changed in the running game, as from the options. */
    if (loaded_tileset != GetParam()) {
      tilespec_reread(GetParam());
      loaded_tileset = GetParam();
    }
    ASSERT_EQ(is_isometric, loaded_tileset == "vidavaraz");
    live::settle(300);
  }
  void TearDown() override
  {
    if (loaded_tileset != "vidavaraz") {
      tilespec_reread("vidavaraz");
      loaded_tileset = "vidavaraz";
    }
  }
  std::string shot(const std::string &what) const
  {
    return std::string(ZYR_BINARY_DIR) + "/tests/gui_gtk/mapview-" + what + "-"
           + GetParam();
  }

  live::Game g;
};

TEST_P(LiveMapView, UnitsWithoutTheFocusAreDrawn)
{
  ASSERT_GT(unit_list_size(&game.player_ptr->units), 0);
  struct unit *first = unit_list_get(&game.player_ptr->units, 0);
  const int x = first->x, y = first->y;

  unit_list_iterate(game.player_ptr->units, punit) {
    request_unit_sentry(punit);
  } unit_list_iterate_end;
  ASSERT_TRUE(live::wait_until([] {
    bool all = true;

    unit_list_iterate(game.player_ptr->units, punit) {
      all = all && punit->activity == ACTIVITY_SENTRY;
    } unit_list_iterate_end;
    return all && !get_unit_in_focus();
  }));
  center_tile_mapcanvas(x, y);
  const Picture with_units = picture();

  keep(with_units, shot("sentried"));
  set_view_option("<main>/_View/Units", false);
  ASSERT_FALSE(draw_units);
  const Picture without = picture();

  set_view_option("<main>/_View/Units", true);

  int cx, cy;

  ASSERT_TRUE(map_to_canvas_pos(&cx, &cy, x, y));
  if (is_isometric) {
    cy -= NORMAL_TILE_HEIGHT / 2;
  }
  int changed = 0;

  for (int py = cy; py < cy + UNIT_TILE_HEIGHT; py++) {
    for (int px = cx; px < cx + UNIT_TILE_WIDTH; px++) {
      changed += with_units.inside(px, py)
                         && with_units.at(px, py) != without.at(px, py)
                     ? 1
                     : 0;
    }
  }
  EXPECT_GT(changed, 20) << "the start tile shows no unit";
}

TEST_P(LiveMapView, KnownSeaShowsTheTilesetsWater)
{
  /* The view over known sea, when the start sees some. */
  bool found = false;

  whole_map_iterate(x, y) {
    if (!found && open_sea(x, y) && all_neighbours(x, y, bare)) {
      center_tile_mapcanvas(x, y);
      found = true;
    }
  } whole_map_iterate_end;
  if (!found) {
    GTEST_SKIP() << "this start sees no open sea";
  }
  const Picture p = picture();

  keep(p, shot("sea"));

  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  int seen = 0, matching = 0, water = 0;

  whole_map_iterate(x, y) {
    int px, py;

    if (!open_sea(x, y) || !all_neighbours(x, y, bare)
        || !tile_middle(x, y, &px, &py)) {
      continue;
    }
    /* A point left of the middle, inside the tile in either projection:
     * the tileset's own pictures, the upper one where they overlap; the
     * sea's are its water and its coast corners. */
    const int sx = W / 4, sy = H / 2;

    px -= W / 2 - sx;
    py -= H / 2 - sy;
    if (!p.inside(px, py)) {
      continue;
    }
    struct drawn_sprite sprs[MAX_DRAWN_SPRITES];
    struct Sprite *coasts[4] = {};
    bool solid_bg;
    struct player *owner;
    rgb expected{0, 0, 0}, c;
    bool is_water = false;

    if (is_isometric) {
      const int n = fill_tile_sprite_array_iso(sprs, coasts, nullptr, x, y,
                                               false, &solid_bg);

      if (sprite_pixel(get_tile_type(T_OCEAN)->sprite[0], sx, sy, &c)) {
        expected = c;
        is_water = true;
      }
      /* The coast corners up, down, left and right of the diamond. */
      const int place[4][2] = {
          {W / 4, 0}, {W / 4, H / 2}, {0, H / 4}, {W / 2, H / 4}};

      for (int i = 0; i < 4; i++) {
        if (sprite_pixel(coasts[i], sx - place[i][0], sy - place[i][1], &c)) {
          expected = c;
          is_water = true;
        }
      }
      for (int i = 0; i < n; i++) {
        if (sprite_pixel(sprs[i].sprite, sx, sy, &c)) {
          expected = c;
          is_water = false;
        }
      }
    } else {
      const int n =
          fill_tile_sprite_array(sprs, x, y, false, &solid_bg, &owner);

      for (int i = 0; i < n; i++) {
        if (sprite_pixel(sprs[i].sprite, sx, sy, &c)) {
          expected = c;
          is_water = i == 0;
        }
      }
    }
    seen++;
    matching += p.at(px, py) == expected ? 1 : 0;
    EXPECT_EQ(p.at(px, py), expected) << "sea at (" << x << ", " << y << ")";
    water += is_water && p.at(px, py) == expected && expected != rgb{0, 0, 0}
                 ? 1
                 : 0;
  } whole_map_iterate_end;
  ASSERT_GT(seen, 0) << "no known sea in view";
  EXPECT_EQ(matching, seen);
  EXPECT_GT(water, 0);
}

TEST_P(LiveMapView, UnknownAreaIsBlackAfterTheGridWentOffAndTheViewMoved)
{
  set_view_option("<main>/_View/Map _Grid", true);
  ASSERT_TRUE(draw_map_grid);
  keep(picture(), shot("grid"));
  set_view_option("<main>/_View/Map _Grid", false);
  ASSERT_FALSE(draw_map_grid);
  set_mapview_origin(mapview_canvas.map_x0 + 1, mapview_canvas.map_y0 + 1);
  set_mapview_origin(mapview_canvas.map_x0 - 1, mapview_canvas.map_y0 - 1);
  const Picture p = picture();

  keep(p, shot("unknown"));

  int checked = 0, lit = 0;

  for (int py = 0; py < p.height; py++) {
    for (int px = 0; px < p.width; px++) {
      int x, y;

      if (canvas_to_map_pos(&x, &y, px, py) && all_neighbours(x, y, unknown)) {
        checked++;
        lit += p.at(px, py) != rgb{0, 0, 0} ? 1 : 0;
      }
    }
  }
  ASSERT_GT(checked, 1000);
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(differing(p, fresh_picture()), 0);
}

TEST_P(LiveMapView, TurnChangeFocusJumpAndGotoLeaveTheFreshPicture)
{
  /* A city with its labels in view. */
  popup_new_cities = false;
  ASSERT_TRUE(live::found_city("Ostrevanka Thulmere")) << g.server().output();

  /* The view looks elsewhere; after the new turn it centres on the
   * focus unit again. */
  auto look_away = [] {
    set_mapview_origin(mapview_canvas.map_x0 + mapview_canvas.tile_width,
                       mapview_canvas.map_y0 + mapview_canvas.tile_height);
  };
  look_away();
  ASSERT_TRUE(g.end_turn()) << g.server().output();
  ASSERT_NE(get_unit_in_focus(), nullptr);
  gtk_menu_item_activate(
      GTK_MENU_ITEM(menus_get_item("<main>/_View/_Center View")));
  live::settle(500);
  Picture seen = picture();

  keep(seen, shot("turn"));
  ASSERT_TRUE(
      tile_visible_mapcanvas(get_unit_in_focus()->x, get_unit_in_focus()->y));
  EXPECT_EQ(differing(seen, fresh_picture()), 0);

  /* The next unit takes the focus and the view jumps to it. */
  look_away();
  key_unit_wait();
  live::settle(500);
  seen = picture();
  keep(seen, shot("wait"));
  EXPECT_EQ(differing(seen, fresh_picture()), 0);

  /* A unit walks up to three tiles along a goto over known land. */
  struct unit *walker = get_unit_in_focus();

  ASSERT_NE(walker, nullptr);
  const int id = walker->id, x0 = walker->x, y0 = walker->y;
  int dest_x = -1, dest_y = -1;

  for (int d = 3; d >= 1 && dest_x < 0; d--) {
    for (int dir = 0; dir < 8 && dest_x < 0; dir++) {
      int x = x0 + d * DIR_DX[dir], y = y0 + d * DIR_DY[dir];

      if (normalize_map_pos(&x, &y) && tile_get_known(x, y) == TILE_KNOWN
          && map_get_terrain(x, y) != T_OCEAN && !map_get_city(x, y)) {
        dest_x = x;
        dest_y = y;
      }
    }
  }
  ASSERT_GE(dest_x, 0);
  send_goto_unit(walker, dest_x, dest_y);
  ASSERT_TRUE(live::wait_until([id, x0, y0] {
    struct unit *u = find_unit_by_id(id);

    return u && (u->x != x0 || u->y != y0);
  }));
  for (int i = 0; i < 3; i++) {
    struct unit *u = find_unit_by_id(id);

    if (!u || (u->x == dest_x && u->y == dest_y) || !g.end_turn()) {
      break;
    }
  }
  live::settle(500);
  seen = picture();
  keep(seen, shot("goto"));
  EXPECT_EQ(differing(seen, fresh_picture()), 0);
}

INSTANTIATE_TEST_SUITE_P(Tilesets, LiveMapView,
                         ::testing::Values("vidavaraz", "velkor"),
                         [](const auto &param_info) {
                           return std::string(param_info.param);
                         });

} // namespace
