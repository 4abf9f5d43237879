/* The map view's coordinates and scrolling in both projections over maps
 * of each topology, and the sprite stacks of tiles, units and cities. */
#include <gtest/gtest.h>

#include <vector>

#include "city.h"
#include "client_fixture.h"
#include "control.h"
#include "game.h"
#include "map.h"
#include "mapview_common.h"
#include "options.h"
#include "player.h"
#include "recording_gui.h"
#include "terrain.h"
#include "tilespec.h"
#include "tilespec_draw.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* A bare map of the size and topology, every tile known, and a view of the
 * projection; restores the tileset's measures and the map afterwards. */
class ViewGeometry {
public:
  // The initialiser list saves the view globals before the body overwrites them. There is one
  // global map and one mapview_canvas, so two of these objects must not be alive at once; the
  // tests keep each in its own scope or loop pass.
  ViewGeometry(int xsize, int ysize, int topology, bool iso)
      : saved_iso_(is_isometric), saved_w_(NORMAL_TILE_WIDTH),
        saved_h_(NORMAL_TILE_HEIGHT), saved_canvas_(mapview_canvas)
  {
    // The old map goes first, and the new size and topology are set before map_allocate(), which
    // works from them.
    map_free();
    map.xsize = xsize;
    map.ysize = ysize;
    map.topology_id = topology;
    map_allocate();
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known = TILE_KNOWN;
      map_get_tile(x, y)->terrain = T_GRASSLAND;
    } whole_map_iterate_end;
    is_isometric = iso;
    NORMAL_TILE_WIDTH = iso ? 64 : 30;
    NORMAL_TILE_HEIGHT = iso ? 32 : 30;
    mapview_canvas.width = 640;
    mapview_canvas.height = 480;
    // Rounded up, so that a partly visible column counts: 640 / 30 gives 22 overhead, and 640 / 64
    // gives exactly 10 in the isometric view. The rows come to 16 and 15.
    mapview_canvas.tile_width =
        (640 + NORMAL_TILE_WIDTH - 1) / NORMAL_TILE_WIDTH;
    mapview_canvas.tile_height =
        (480 + NORMAL_TILE_HEIGHT - 1) / NORMAL_TILE_HEIGHT;
    mapview_canvas.map_x0 = 0;
    mapview_canvas.map_y0 = 0;
  }
  ~ViewGeometry()
  {
    map_free();
    is_isometric = saved_iso_;
    NORMAL_TILE_WIDTH = saved_w_;
    NORMAL_TILE_HEIGHT = saved_h_;
    mapview_canvas = saved_canvas_;
  }

private:
  // The values the globals had before the constructor ran, which the destructor writes back.
  bool saved_iso_;
  int saved_w_, saved_h_;
  struct canvas saved_canvas_;
};

// A set of topology flags, with a name that tells the cases apart in failure messages.
struct Topo {
  int topology;
  const char *name;
};

constexpr Topo topologies[] = {{0, "plain"},
                               {TF_WRAPX, "wrapx"},
                               {TF_WRAPY, "wrapy"},
                               {TF_WRAPX | TF_WRAPY, "torus"},
                               {TF_ISO, "iso"},
                               {TF_ISO | TF_WRAPX, "iso wrapx"},
                               {TF_ISO | TF_WRAPX | TF_WRAPY, "iso torus"}};

} // namespace

// Takes each tile from index to map to native position and back, then from map to canvas and back
// through the pixel in the middle of the tile.
TEST(MapViewCoordinates, RoundTripsOverEveryTileOfEachTopologyAndProjection)
{
  for (const Topo &t : topologies) {
    for (const bool iso : {false, true}) {
      ViewGeometry view(40, 24, t.topology, iso);
      // Read after the view is built, since its constructor sets the tile measures for the
      // projection.
      const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

      // The origins are written straight into the canvas, past the clamping of
      // set_mapview_origin(), so the conversions are also tried from a corner such as (-2, 5).
      for (const auto &origin :
           std::vector<std::pair<int, int>>{{0, 0}, {7, 3}, {-2, 5}}) {
        mapview_canvas.map_x0 = origin.first;
        mapview_canvas.map_y0 = origin.second;
        for (int index = 0; index < MAX_MAP_INDEX; index++) {
          int x, y, nat_x, nat_y, back_x, back_y, cx, cy, mx, my;

          index_to_map_pos(&x, &y, index);
          // The steps below work from this position, so the test stops here if it is not a normal
          // one.
          ASSERT_TRUE(is_normal_map_pos(x, y)) << t.name;
          map_to_native_pos(&nat_x, &nat_y, x, y);
          EXPECT_EQ(native_pos_to_index(nat_x, nat_y), index) << t.name;
          native_to_map_pos(&back_x, &back_y, nat_x, nat_y);
          EXPECT_EQ(back_x, x);
          EXPECT_EQ(back_y, y);

          (void)map_to_canvas_pos(&cx, &cy, x, y);
          /* The centre of the tile's diamond or square. */
          ASSERT_TRUE(canvas_to_map_pos(&mx, &my, cx + W / 2, cy + H / 2))
              << t.name << (iso ? " iso view" : " overhead view") << " at ("
              << x << "," << y << ")";
          // x and y are the normal position of the index. On a wrapping map canvas_to_map_pos()
          // therefore has to fold its answer back to them, even for a tile drawn beyond the edge.
          EXPECT_EQ(mx, x) << t.name << (iso ? " iso" : " overhead");
          EXPECT_EQ(my, y) << t.name << (iso ? " iso" : " overhead");
        }
      }
    }
  }
}

/* The pixels the pointer gives to an isometric tile are the symmetric
 * diamond its pictures fill: the same seen from the opposite corner, two
 * pixels wide at the top and bottom rows, growing by four a row. */
TEST(MapViewCoordinates, IsometricTilePixelsFormTheSymmetricDiamond)
{
  ViewGeometry view(40, 24, 0, true);
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;

  // This origin brings tile (10, 10) onto the canvas, which the assertion below confirms.
  mapview_canvas.map_x0 = 0;
  mapview_canvas.map_y0 = 10;

  int cx, cy;

  ASSERT_TRUE(map_to_canvas_pos(&cx, &cy, 10, 10));
  // Tells whether the pixel at this offset from the tile's corner belongs to tile (10, 10). The
  // loops ask it for the whole 64 by 32 box, whose corners belong to the neighbours.
  auto owns = [&](int px, int py) {
    int x, y;

    return canvas_to_map_pos(&x, &y, cx + px, cy + py) && x == 10 && y == 10;
  };
  for (int py = 0; py < H; py++) {
    int count = 0;

    for (int px = 0; px < W; px++) {
      // Turning the box by half a circle has to give the same shape, so each pixel is compared
      // with its opposite.
      EXPECT_EQ(owns(px, py), owns(W - 1 - px, H - 1 - py))
          << "pixel (" << px << ", " << py << ")";
      count += owns(px, py) ? 1 : 0;
    }
    // The distance from the nearer of the top and bottom rows: 0 in rows 0 and 31, 15 in rows 15
    // and 16.
    const int half = py < H / 2 ? py : H - 1 - py;

    // This gives 2 pixels in the outer rows and 62 of the 64 in the middle ones. Over all rows
    // that is 1024, half the box, as diamonds that meet without gaps or overlap need.
    EXPECT_EQ(count, 2 + 4 * half) << "row " << py;
  }
}

// On a map without wrapping, a pixel left of or above the first tile has to be reported as no tile
// at all.
TEST(MapViewCoordinates, PixelsOffTheMapAreNotReal)
{
  ViewGeometry view(40, 24, 0, false);
  int x, y;

  EXPECT_FALSE(canvas_to_map_pos(&x, &y, -1, 10));
  EXPECT_FALSE(canvas_to_map_pos(&x, &y, 10, -1));
  EXPECT_TRUE(canvas_to_map_pos(&x, &y, 0, 0));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  /* Floor division: one pixel left of the map is column -1. */
  base_canvas_to_map_pos(&x, &y, -1, -1);
  // Division that cuts towards zero would turn -1 / 30 into 0 and put the pixel in the first
  // column. base_canvas_to_map_pos() hands out such a position off the map, where
  // canvas_to_map_pos() reports failure.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

// Each block builds its own view, and the closing brace takes it down before the next one is made.
TEST(MapViewScrolling, OriginIsClampedOnPlainAxesAndWrappedOnWrappingOnes)
{
  {
    ViewGeometry view(40, 24, 0, false);
    const int tw = mapview_canvas.tile_width, th = mapview_canvas.tile_height;

    set_mapview_origin(-5, -7);
    EXPECT_EQ(mapview_canvas.map_x0, 0);
    EXPECT_EQ(mapview_canvas.map_y0, 0);
    set_mapview_origin(1000, 1000);
    // The view is 22 tiles wide, so the last origin is 40 - 22 = 18.
    EXPECT_EQ(mapview_canvas.map_x0, 40 - tw);
    // The vertical limit allows one row more than the map has: 24 + 1 - 16 = 9.
    EXPECT_EQ(mapview_canvas.map_y0, 24 + 1 - th);
  }
  {
    ViewGeometry view(40, 24, TF_WRAPX, false);

    // A wrapping axis folds the origin by the map's width of 40: -3 becomes 37, and 85 becomes 5.
    set_mapview_origin(-3, 0);
    EXPECT_EQ(mapview_canvas.map_x0, 37);
    set_mapview_origin(85, 0);
    EXPECT_EQ(mapview_canvas.map_x0, 5);
  }
  {
    /* Every origin, however far off, ends on a position whose native
     * form lies within the scroll window. */
    for (const Topo &t : topologies) {
      for (const bool iso : {false, true}) {
        ViewGeometry view(40, 24, t.topology, iso);
        int xmin, ymin, xmax, ymax, xsize, ysize;

        // The window depends on the topology and the projection, so it is asked for again with
        // each view.
        get_mapview_scroll_window(&xmin, &ymin, &xmax, &ymax, &xsize, &ysize);
        // The values lie on, just beside and far beyond the edges of a map 40 wide. Passing -v as
        // the second coordinate pushes the two axes in opposite directions.
        for (const int v : {-100000, -41, -1, 0, 13, 39, 40, 100000}) {
          int sx, sy;

          set_mapview_origin(v, -v);
          get_mapview_scroll_pos(&sx, &sy);
          // Where the view is larger than the scroll range, xmax - xsize falls below xmin. Taking
          // the lower and the higher of the two keeps the bounds in order in either case.
          EXPECT_GE(sx, std::min(xmin, xmax - xsize)) << t.name;
          EXPECT_LE(sx, std::max(xmin, xmax - xsize)) << t.name;
          EXPECT_GE(sy, std::min(ymin, ymax - ysize)) << t.name;
          EXPECT_LE(sy, std::max(ymin, ymax - ysize)) << t.name;

          int cx, cy;

          // Whatever origin was asked for, the tile in the middle of the view must be one that
          // exists, in its normal form.
          get_center_tile_mapcanvas(&cx, &cy);
          EXPECT_TRUE(is_normal_map_pos(cx, cy)) << t.name;
        }
      }
    }
  }
}

// Row 8 is well inside the 16 rows shown, so only the right edge can decide the result.
TEST(MapViewScrolling, BorderTileCountsOnlyWhileTheViewCanStillScroll)
{
  ViewGeometry view(40, 24, 0, false);
  const int tw = mapview_canvas.tile_width;

  /* At the right end the view cannot scroll further: the last column is
   * not on the border. */
  set_mapview_origin(40 - tw, 0);
  // Origin 18 shows columns 18 to 39, the end of the map.
  EXPECT_TRUE(tile_visible_and_not_on_border_mapcanvas(39, 8));
  /* One step back it can, and the same tile is on the border. */
  set_mapview_origin(40 - tw - 1, 0);
  // Origin 17 shows columns 17 to 38, so column 38 is now the last one in view and there is still
  // a column beyond it.
  EXPECT_FALSE(tile_visible_and_not_on_border_mapcanvas(39 - 1, 8));
}

TEST(MapViewRedraw, IsometricTileRepaintsTheHalfTilesAroundItInOrder)
{
  ViewGeometry view(40, 24, 0, true);

  /* (10, 10) lies in the middle of the canvas. */
  mapview_canvas.map_x0 = 0;
  mapview_canvas.map_y0 = 10;
  // ViewGeometry does not save this flag, so it has to be set back by hand after the redraw.
  update_city_text_in_refresh_tile = false;
  // Drops what was recorded earlier, so that the list below holds this redraw alone.
  recgui::clear_calls();
  update_map_canvas(10, 10, 1, 1, false);
  update_city_text_in_refresh_tile = true;

  std::vector<std::pair<std::pair<int, int>, int>> parts;

  // A call counts only if all eleven numbers are read, which skips records of other functions. The
  // first two give the tile and the last one the part of it that was drawn.
  for (const std::string &call : recgui::calls()) {
    int mx, my, cx, cy, ox, oy, oyu, w, h, hu, d;

    if (std::sscanf(call.c_str(),
                    "gui_map_put_tile_iso(%d, %d, %d, %d, %d, %d, %d, %d, "
                    "%d, %d, %d)",
                    &mx, &my, &cx, &cy, &ox, &oy, &oyu, &w, &h, &hu, &d)
        == 11) {
      parts.push_back({{mx, my}, d});
    }
  }
  // The order matters because later tiles paint over earlier ones: it runs from the tile behind,
  // (9, 9), to the one in front, (11, 11). Tiles behind give their lower parts, and tiles in front
  // their upper ones. (9, 11) and (11, 9) are absent, as their diamonds meet this one only at a
  // corner.
  const std::vector<std::pair<std::pair<int, int>, int>> expected = {
      {{9, 9}, D_B_LR},   {{9, 10}, D_TMB_R}, {{10, 9}, D_MB_L},
      {{10, 10}, D_FULL}, {{10, 11}, D_TM_R}, {{11, 10}, D_TM_L},
      {{11, 11}, D_T_LR}};
  EXPECT_EQ(parts, expected);
}

// Redrawing the whole view covers the city labels too, so the separate label update must not run
// when both are queued.
TEST(MapViewQueue, CityLabelsAndWholeViewInOneBatchRedrawTheViewOnce)
{
  ViewGeometry view(40, 24, 0, false);

  recgui::clear_calls();
  queue_mapview_update(UPDATE_CITY_DESCRIPTIONS);
  queue_mapview_update(UPDATE_MAP_CANVAS_VISIBLE);
  unqueue_mapview_updates();
  EXPECT_EQ(recgui::count("dirty_all"), 1);
  EXPECT_EQ(recgui::count("update_city_descriptions"), 0);
  EXPECT_EQ(recgui::count("flush_dirty"), 1);
  // Carrying out the updates also empties the queue, or the next batch would repeat them.
  EXPECT_EQ(get_queued_mapview_updates(), UPDATE_NONE);
}

/* ---- sprite stacks ----------------------------------------------------- */

class SpriteStackTest : public ClientTest {
protected:
  void SetUp() override
  {
    ClientTest::SetUp();
    start_game();
    // Known land reaches three tiles out from (10, 10), so (13, 10) is its edge and (20, 20) is
    // unknown. The tile tests rely on both.
    land_around(10, 10, 3);
    server->deliver();
    saved_iso_ = is_isometric;
    saved_solid_ = solid_color_behind_units;
    // The tests start from stacks with flags. Those that want the solid background turn it on
    // themselves.
    solid_color_behind_units = false;
  }
  void TearDown() override
  {
    is_isometric = saved_iso_;
    solid_color_behind_units = saved_solid_;
    ClientTest::TearDown();
  }

  // Keeps the sprites and their order but leaves out the offsets, so the same expected list can
  // serve both projections.
  static std::vector<struct Sprite *> stack(const struct drawn_sprite *s,
                                            int n)
  {
    std::vector<struct Sprite *> out;

    for (int i = 0; i < n; i++) {
      out.push_back(s[i].sprite);
    }
    return out;
  }

  bool saved_iso_ = false, saved_solid_ = false;
};

TEST_F(SpriteStackTest, CitySizeDigitsAndOrderInBothProjections)
{
  struct packet_city_info c = city(1, 0, 10, 10);

  c.size = 23;
  send_packet_city_info(server->conn(), &c);
  server->deliver();

  struct city *pcity = find_city_by_id(1);

  ASSERT_NE(pcity, nullptr);
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
  // Starts as true, so that the check in the loop proves the function cleared it.
  bool solid_bg = true;

  for (const bool iso : {false, true}) {
    is_isometric = iso;
    const int n = fill_city_sprite_array(drawn, pcity, &solid_bg);
    // Drawn from first to last: the flag lies underneath and the digits of size 23 come on top,
    // tens before units.
    const std::vector<struct Sprite *> expected = {
        get_city_nation_flag_sprite(pcity), get_city_sprite(pcity),
        sprites.city.size_tens[2], sprites.city.size[3]};

    EXPECT_FALSE(solid_bg);
    EXPECT_EQ(stack(drawn, n), expected);
    EXPECT_EQ(drawn[0].offset_x, flag_offset_x);
    EXPECT_EQ(drawn[0].offset_y, flag_offset_y);
  }

  is_isometric = true;
  // These are set directly on the client's city, without a packet, to reach the sprites for a
  // garrison and for disorder.
  pcity->client.occupied = true;
  pcity->client.unhappy = true;
  // This function is called directly and gives a stack without the size digits, unlike the one in
  // the loop above.
  const int n = fill_city_sprite_array_iso(drawn, pcity);
  const std::vector<struct Sprite *> expected_iso = {
      get_city_nation_flag_sprite(pcity), get_city_occupied_sprite(pcity),
      get_city_sprite(pcity), sprites.city.disorder};

  EXPECT_EQ(stack(drawn, n), expected_iso);

  /* Sizes past the digit tables stay inside them. */
  pcity->client.occupied = pcity->client.unhappy = false;
  pcity->size = 7;
  is_isometric = false;
  int m = fill_city_sprite_array(drawn, pcity, &solid_bg);
  EXPECT_EQ(drawn[m - 1].sprite, sprites.city.size[7]);
  // A size below ten has no tens digit, so no zero may stand before the 7.
  EXPECT_NE(drawn[m - 2].sprite, sprites.city.size_tens[0]);
  pcity->size = 250;
  m = fill_city_sprite_array(drawn, pcity, &solid_bg);
  // 250 has no digits in the tables and is drawn as 99: both places stop at 9, and the units digit
  // is not the 0 of 250.
  EXPECT_EQ(drawn[m - 2].sprite, sprites.city.size_tens[9]);
  EXPECT_EQ(drawn[m - 1].sprite, sprites.city.size[9]);
}

TEST_F(SpriteStackTest, UnitActivityHitPointsAndPatrol)
{
  struct packet_unit_info u =
      unit(5, 0, 10, 10, find_unit_type_by_name("Warband"));

  u.activity = ACTIVITY_PATROL;
  struct unit *punit = add_unit(u);

  ASSERT_NE(punit, nullptr);
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
  bool solid_bg;

  for (const bool iso : {false, true}) {
    is_isometric = iso;
    punit->activity = ACTIVITY_PATROL;
    // Full hit points select the last bar, 10. The cases below try no hit points and one more than
    // the type allows.
    punit->hp = unit_type(punit)->hp;
    int n = fill_unit_sprite_array(drawn, punit, &solid_bg);
    // The null entry belongs to the expected stack: for a patrol the function leaves an entry
    // without a sprite ahead of the patrol picture.
    std::vector<struct Sprite *> expected = {
        get_unit_nation_flag_sprite(punit), unit_type(punit)->sprite, nullptr,
        sprites.unit.patrol, sprites.unit.hp_bar[10]};

    EXPECT_EQ(stack(drawn, n), expected);

    punit->activity = ACTIVITY_FORTIFIED;
    punit->hp = 0;
    n = fill_unit_sprite_array(drawn, punit, &solid_bg);
    expected = {get_unit_nation_flag_sprite(punit), unit_type(punit)->sprite,
                sprites.unit.fortified, sprites.unit.hp_bar[0]};
    EXPECT_EQ(stack(drawn, n), expected);

    // More hit points than the type has must still select bar 10 and not run past it.
    punit->hp = unit_type(punit)->hp + 1;
    n = fill_unit_sprite_array(drawn, punit, &solid_bg);
    EXPECT_EQ(drawn[n - 1].sprite, sprites.unit.hp_bar[10]);
  }

  /* Overhead with a solid background: no flag, the caller fills. */
  is_isometric = false;
  solid_color_behind_units = true;
  punit->activity = ACTIVITY_IDLE;
  const int n = fill_unit_sprite_array(drawn, punit, &solid_bg);
  EXPECT_TRUE(solid_bg);
  EXPECT_EQ(drawn[0].sprite, unit_type(punit)->sprite);
  // What remains is the unit and its hit point bar.
  EXPECT_EQ(n, 2);
}

TEST_F(SpriteStackTest, TileStackInBothProjections)
{
  tile(10, 10, T_GRASSLAND, TILE_KNOWN, S_ROAD);
  struct unit *punit = add_unit(5, 10, 10, "Warband");

  ASSERT_NE(punit, nullptr);
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];
  bool solid_bg;
  struct player *pplayer;

  is_isometric = false;
  int n = fill_tile_sprite_array(drawn, 10, 10, false, &solid_bg, &pplayer);
  // From the bottom up: terrain, road, then the unit's own stack of flag, picture and bar.
  std::vector<struct Sprite *> expected = {
      get_tile_type(T_GRASSLAND)->sprite[15], sprites.road.isolated,
      get_unit_nation_flag_sprite(punit), unit_type(punit)->sprite,
      sprites.unit.hp_bar[10]};
  EXPECT_EQ(stack(drawn, n), expected);
  EXPECT_FALSE(solid_bg);
  // An owner is handed back only when the caller has to fill the background in that player's
  // colour.
  EXPECT_EQ(pplayer, nullptr);

  /* With the solid background only the unit's stack, and its owner. */
  solid_color_behind_units = true;
  n = fill_tile_sprite_array(drawn, 10, 10, false, &solid_bg, &pplayer);
  // Terrain, road and flag all go, since the fill takes their place.
  expected = {unit_type(punit)->sprite, sprites.unit.hp_bar[10]};
  EXPECT_EQ(stack(drawn, n), expected);
  EXPECT_TRUE(solid_bg);
  EXPECT_EQ(pplayer, game.player_ptr);
  // Turned off again, because the cases below expect terrain in the stack.
  solid_color_behind_units = false;

  /* The edge of the known land darkens towards the unknown. */
  n = fill_tile_sprite_array(drawn, 13, 10, false, &solid_bg, &pplayer);
  EXPECT_EQ(drawn[n - 1].sprite, sprites.tx.darkness[4]);

  is_isometric = true;
  struct Sprite *coasts[4] = {};
  struct Sprite *dither[4] = {};
  n = fill_tile_sprite_array_iso(drawn, coasts, dither, 10, 10, false,
                                 &solid_bg);
  // The unit still stands on the tile, but the isometric tile stack does not include it.
  expected = {get_tile_type(T_GRASSLAND)->sprite[0], sprites.road.isolated};
  EXPECT_EQ(stack(drawn, n), expected);
  // All four neighbours are grassland, so each side blends with the same picture.
  for (struct Sprite *d : dither) {
    EXPECT_EQ(d, get_tile_type(T_GRASSLAND)->sprite[0]);
  }
  /* Towards unknown land: black. */
  n = fill_tile_sprite_array_iso(drawn, coasts, dither, 13, 10, false,
                                 &solid_bg);
  // Only the entry for the side facing the unknown tile is checked here.
  EXPECT_EQ(dither[2], sprites.black_tile);
  // For an unknown tile the isometric function returns -1 and the overhead one 0, so a caller
  // cannot treat the two results alike.
  EXPECT_EQ(fill_tile_sprite_array_iso(drawn, coasts, dither, 20, 20, false,
                                       &solid_bg),
            -1);
  EXPECT_EQ(fill_tile_sprite_array(drawn, 20, 20, false, &solid_bg, &pplayer),
            0);
}

TEST_F(SpriteStackTest, RoadAndRailIsolatedAndTheStackMarker)
{
  // All zero: no neighbour has a road or a railroad, which calls for the isolated sprites.
  enum tile_special_type near[8] = {};
  struct drawn_sprite drawn[MAX_DRAWN_SPRITES];

  is_isometric = false;
  int n = fill_road_rail_sprite_array(drawn, S_ROAD, near, nullptr);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(drawn[0].sprite, sprites.road.isolated);
  n = fill_road_rail_sprite_array(
      drawn, static_cast<enum tile_special_type>(S_ROAD | S_RAILROAD), near,
      nullptr);
  // With both on the tile, the railroad alone is drawn and the road adds no sprite.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(drawn[0].sprite, sprites.rail.isolated);

  /* A transporter carrying units shows the stack marker. */
  struct packet_unit_info u =
      unit(6, 0, 11, 11, find_unit_type_by_name("Warband"));
  // Only one unit is put on the tile, so the marker has to come from this field and not from a
  // second unit standing there.
  u.occupy = 2;
  ASSERT_NE(add_unit(u), nullptr);
  bool solid_bg;
  struct player *pplayer;

  n = fill_tile_sprite_array(drawn, 11, 11, false, &solid_bg, &pplayer);
  EXPECT_EQ(drawn[n - 1].sprite, sprites.unit.stack);
}
