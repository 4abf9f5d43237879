/* Map geometry: positions under every topology, wrapping, distances,
 * directions, neighbour iteration and random positions. */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "fixture.h"
#include "map.h"
#include "rand.h"

namespace {

/* A map of the given size and topology, nothing else (no tiles needed for
 * pure geometry). */
class MapGeometry : public ::testing::Test {
protected:
  void SetUp() override { map_init(); }
  void TearDown() override { map_free(); }

  // Writes straight into the global map, so a test calls it before it asks about any position. No
  // tiles are allocated here, which is why a loop may call it again with another size and no array
  // is left with the wrong length.
  static void set_map(int xsize, int ysize, int topo)
  {
    map.xsize = xsize;
    map.ysize = ysize;
    map.topology_id = topo;
  }
};

// One map shape to run a test on; topo is a set of TF_ bits that goes unchanged into
// map.topology_id.
struct topo_case {
  int xsize, ysize, topo;
};

// Gives 24 cases, three sizes times eight flag sets. The odd sizes matter because half of 7 or 5
// is not whole, which shifts the limits of a wrapped distance.
std::vector<topo_case> all_topologies()
{
  std::vector<topo_case> cases;

  /* Odd and even sizes, every combination of the three flags. */
  for (auto [xs, ys] : {std::pair{6, 4}, std::pair{7, 5}, std::pair{8, 9}}) {
    for (int topo = 0; topo < 8; topo++) {
      cases.push_back({xs, ys, topo});
    }
  }
  return cases;
}

// Goes into SCOPED_TRACE, so that a failed check deep in a loop names its map, for example "7x5
// topo 3".
std::string describe(const topo_case &c)
{
  return std::to_string(c.xsize) + "x" + std::to_string(c.ysize) + " topo "
         + std::to_string(c.topo);
}

} // namespace

// Takes every index to a native position, then to a map position and back. Native positions must
// come back unchanged, and map_pos_to_index must undo the whole chain.
TEST_F(MapGeometry, NativeMapRoundTripIsIdentityForEveryTile)
{
  for (const topo_case &c : all_topologies()) {
    SCOPED_TRACE(describe(c));
    set_map(c.xsize, c.ysize, c.topo);

    std::set<std::pair<int, int>> seen;
    for (int index = 0; index < map_num_tiles(); index++) {
      int nx, ny, x, y, nx2, ny2;

      index_to_native_pos(&nx, &ny, index);
      native_to_map_pos(&x, &y, nx, ny);
      map_to_native_pos(&nx2, &ny2, x, y);
      ASSERT_EQ(nx, nx2);
      ASSERT_EQ(ny, ny2);
      /* The map position of a stored tile is normal and leads back to it. */
      ASSERT_TRUE(is_normal_map_pos(x, y)) << x << "," << y;
      ASSERT_EQ(map_pos_to_index(x, y), index);
      // insert gives false in its second member for a position already in the set, so two indices
      // that share one map position fail here.
      ASSERT_TRUE(seen.insert({x, y}).second);
    }
  }
}

TEST_F(MapGeometry, NormalizeOnDefaultMap)
{
  set_map(80, 50, TF_WRAPX);

  // 80 is one past the last column, 79, and wraps to 0.
  int x = 80, y = 10;
  EXPECT_TRUE(normalize_map_pos(&x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);

  x = -1;
  y = 10;
  EXPECT_TRUE(normalize_map_pos(&x, &y));
  EXPECT_EQ(x, 79);
  EXPECT_EQ(y, 10);

  // -160 is two full widths to the left, so wrapping has to cope with more than one turn around
  // the map.
  x = -160;
  y = 3;
  EXPECT_TRUE(normalize_map_pos(&x, &y));
  EXPECT_EQ(x, 0);

  /* A failed normalisation leaves the position alone. */
  x = 5;
  // Row 50 is one past the last row, 49, and this axis does not wrap, so no real position exists.
  y = 50;
  EXPECT_FALSE(normalize_map_pos(&x, &y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 50);
  EXPECT_FALSE(is_real_map_pos(5, -1));
  // Real and normal differ: 85 wraps to column 5, so the position names a tile, but it is not
  // normal because 85 is outside 0 to 79.
  EXPECT_TRUE(is_real_map_pos(85, 49));
  EXPECT_FALSE(is_normal_map_pos(85, 49));
}

TEST_F(MapGeometry, NormalizeMatchesNativeRangeUnderEveryTopology)
{
  /* A position is real exactly when its native position is inside the
   * rectangle after wrapping the wrapping axes, and normalising any real
   * position gives the tile with the same wrapped native position. */
  for (const topo_case &c : all_topologies()) {
    SCOPED_TRACE(describe(c));
    set_map(c.xsize, c.ysize, c.topo);

    // Scans well past every edge so that both axes wrap more than once. For the 6x4 map x runs
    // from -12 to 17 and y from -14 to 17; the y range is widened by the map width.
    for (int x = -2 * c.xsize; x < 3 * c.xsize; x++) {
      for (int y = -2 * c.ysize - c.xsize; y < 3 * c.ysize + c.xsize; y++) {
        int nx, ny;

        map_to_native_pos(&nx, &ny, x, y);
        // A wrapping axis accepts any coordinate, while the other kind must already be inside the
        // rectangle. Both axes have to pass.
        bool real = ((c.topo & TF_WRAPX) || (nx >= 0 && nx < c.xsize))
                    && ((c.topo & TF_WRAPY) || (ny >= 0 && ny < c.ysize));
        // normalize_map_pos changes its arguments in place, so it gets copies and the loop
        // counters stay intact.
        int x1 = x, y1 = y;

        ASSERT_EQ(normalize_map_pos(&x1, &y1), real) << x << "," << y;
        if (real) {
          int nx1, ny1;

          map_to_native_pos(&nx1, &ny1, x1, y1);
          // In C++ the remainder keeps the sign of the left operand, hence the second step. With
          // nx = -1 and width 6, -1 % 6 is -1, adding 6 gives 5, and 5 % 6 stays 5.
          ASSERT_EQ(nx1, ((nx % c.xsize) + c.xsize) % c.xsize);
          ASSERT_EQ(ny1, ((ny % c.ysize) + c.ysize) % c.ysize);
        }
      }
    }
  }
}

// Tries all 64 pairs of the extreme values under each flag set. Signed overflow is undefined in
// C++, so the functions must bring such numbers into range without first adding to them
// carelessly.
TEST_F(MapGeometry, PositionsFromOutsideAreCheckedWithoutOverflow)
{
  /* Numbers read from files or packets may be anything. */
  const int extremes[] = {INT_MIN, INT_MIN + 1, -1000000007, -1,
                          0,       1000000007,  INT_MAX - 1, INT_MAX};

  for (int topo = 0; topo < 8; topo++) {
    SCOPED_TRACE(topo);
    set_map(7, 6, topo);
    for (int x : extremes) {
      for (int y : extremes) {
        int x1 = x, y1 = y;

        // Either the call succeeds and yields a normal position, or it fails and both coordinates
        // keep the values they had.
        if (normalize_map_pos(&x1, &y1)) {
          ASSERT_TRUE(is_normal_map_pos(x1, y1));
        } else {
          ASSERT_EQ(x1, x);
          ASSERT_EQ(y1, y);
        }
        // Of the listed values only 0 lies inside a 7x6 rectangle, so (0, 0) is the one candidate.
        // On an isometric map even that is not a normal position.
        ASSERT_EQ(is_normal_map_pos(x, y),
                  x == 0 && y == 0 && !(topo & TF_ISO));
        int x2 = x, y2 = y;
        // Unlike normalize_map_pos this has no failure result, so every input, INT_MIN included,
        // must end on a normal position.
        nearest_real_pos(&x2, &y2);
        ASSERT_TRUE(is_normal_map_pos(x2, y2));
      }
    }
  }
}

TEST_F(MapGeometry, NearestRealPosClampsOnlyNonWrappingAxes)
{
  set_map(10, 8, TF_WRAPX);
  int x = -3, y = 20;
  nearest_real_pos(&x, &y);
  // Both results are 7 for different reasons: x wraps, -3 + 10 = 7, while y = 20 is cut back to
  // the last row.
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);

  set_map(10, 8, 0);
  x = -3;
  y = -5;
  nearest_real_pos(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  set_map(10, 8, TF_ISO);
  // For isometric maps the test asks only that the result is a normal position, not which tile is
  // chosen.
  for (int tx = -15; tx < 25; tx++) {
    for (int ty = -15; ty < 25; ty++) {
      int x1 = tx, y1 = ty;

      nearest_real_pos(&x1, &y1);
      ASSERT_TRUE(is_normal_map_pos(x1, y1));
    }
  }
}

TEST_F(MapGeometry, DistanceVectorOnDefaultMap)
{
  set_map(80, 50, TF_WRAPX);
  int dx, dy;

  // The vector takes the short way over the seam: column 79 is one step west of column 0, hence -1
  // and not 79.
  map_distance_vector(&dx, &dy, 0, 0, 79, 0);
  EXPECT_EQ(dx, -1);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(real_map_distance(0, 0, 79, 0), 1);
  // The measures differ on a diagonal: to (79, 1) the offsets are -1 and 1, so map_distance adds
  // up to 2, yet the tiles still count as adjacent. A tile is not adjacent to itself.
  EXPECT_EQ(sq_map_distance(0, 0, 79, 0), 1);
  EXPECT_EQ(map_distance(0, 0, 79, 1), 2);
  EXPECT_TRUE(is_tiles_adjacent(0, 0, 79, 1));
  EXPECT_FALSE(is_tiles_adjacent(3, 3, 3, 3));

  /* Even width: a difference of half the width comes out negative from
   * either side. */
  map_distance_vector(&dx, &dy, 0, 5, 40, 5);
  EXPECT_EQ(dx, -40);
  map_distance_vector(&dx, &dy, 40, 5, 0, 5);
  EXPECT_EQ(dx, -40);
  // The wrapped range for width 80 is -40 to 39, so 39 is the largest eastward difference and
  // keeps its sign.
  map_distance_vector(&dx, &dy, 0, 5, 39, 5);
  EXPECT_EQ(dx, 39);

  /* The y axis does not wrap here. */
  map_distance_vector(&dx, &dy, 0, 0, 0, 49);
  EXPECT_EQ(dy, 49);
}

// Checks every ordered pair of tiles, so both directions between two tiles are covered, as well as
// each tile with itself.
TEST_F(MapGeometry, DistanceVectorLeadsToTargetUnderEveryTopology)
{
  for (const topo_case &c : all_topologies()) {
    SCOPED_TRACE(describe(c));
    set_map(c.xsize, c.ysize, c.topo);

    for (int i0 = 0; i0 < map_num_tiles(); i0++) {
      for (int i1 = 0; i1 < map_num_tiles(); i1++) {
        int x0, y0, x1, y1, dx, dy;

        index_to_map_pos(&x0, &y0, i0);
        index_to_map_pos(&x1, &y1, i1);
        map_distance_vector(&dx, &dy, x0, y0, x1, y1);

        // Start plus vector may point over the seam, so the sum has to be normalised before it is
        // compared with the target.
        int tx = x0 + dx, ty = y0 + dy;
        ASSERT_TRUE(normalize_map_pos(&tx, &ty));
        ASSERT_EQ(tx, x1);
        ASSERT_EQ(ty, y1);
        if (i0 == i1) {
          ASSERT_EQ(dx, 0);
          ASSERT_EQ(dy, 0);
        }
        // The range is checked only without TF_ISO. It is half open: width 6 allows -3 to 2, width
        // 7 allows -3 to 3.
        if (!(c.topo & TF_ISO)) {
          if (c.topo & TF_WRAPX) {
            ASSERT_GE(dx, -(c.xsize / 2));
            ASSERT_LT(dx, c.xsize - c.xsize / 2);
          }
          if (c.topo & TF_WRAPY) {
            ASSERT_GE(dy, -(c.ysize / 2));
            ASSERT_LT(dy, c.ysize - c.ysize / 2);
          }
        }
      }
    }
  }
}

TEST_F(MapGeometry, DirectionTables)
{
  EXPECT_STREQ(dir_get_name(DIR8_NORTHWEST), "NW");
  EXPECT_STREQ(dir_get_name(DIR8_SOUTHEAST), "SE");
  // 8 and -1 lie just outside the eight directions, 0 to 7, and must give a text instead of
  // reading past the table.
  EXPECT_STREQ(dir_get_name(static_cast<enum direction8>(8)), "[Undef]");
  EXPECT_STREQ(dir_get_name(static_cast<enum direction8>(-1)), "[Undef]");
  EXPECT_EQ(DIR_REVERSE(DIR8_NORTHEAST), DIR8_SOUTHWEST);

  for (int d = 0; d < 8; d++) {
    auto dir = static_cast<enum direction8>(d);

    /* The opposite step undoes the step. */
    EXPECT_EQ(DIR_DX[d] + DIR_DX[DIR_REVERSE(d)], 0);
    EXPECT_EQ(DIR_DY[d] + DIR_DY[DIR_REVERSE(d)], 0);
    EXPECT_EQ(dir_ccw(dir_cw(dir)), dir);
  }

  /* Clockwise walks round all eight from NW. */
  std::vector<enum direction8> ring;
  enum direction8 d = DIR8_NORTHWEST;
  for (int i = 0; i < 8; i++) {
    ring.push_back(d);
    d = dir_cw(d);
  }
  EXPECT_EQ(d, DIR8_NORTHWEST);
  // Comparing the whole ring shows that each direction comes up exactly once; returning to the
  // start alone would not prove that.
  EXPECT_EQ(ring, (std::vector<enum direction8>{
                      DIR8_NORTHWEST, DIR8_NORTH, DIR8_NORTHEAST, DIR8_EAST,
                      DIR8_SOUTHEAST, DIR8_SOUTH, DIR8_SOUTHWEST, DIR8_WEST}));
}

TEST_F(MapGeometry, DirectionForStepAcrossTheSeam)
{
  set_map(10, 8, TF_WRAPX);
  enum direction8 dir;

  // From column 0 to column 9 is one step west across the seam, and row 3 to row 2 is one step
  // north, so the answer is north-west.
  EXPECT_TRUE(base_get_direction_for_step(0, 3, 9, 2, &dir));
  EXPECT_EQ(dir, DIR8_NORTHWEST);
  EXPECT_EQ(get_direction_for_step(9, 3, 0, 4), DIR8_SOUTHEAST);
  // Two tiles apart and no movement at all are both refused, since neither is a single step.
  EXPECT_FALSE(base_get_direction_for_step(0, 0, 2, 0, &dir));
  EXPECT_FALSE(base_get_direction_for_step(4, 4, 4, 4, &dir));

  // A step is cardinal when only one coordinate changes, and crossing the seam makes no difference
  // to that.
  EXPECT_TRUE(is_move_cardinal(0, 3, 9, 3));
  EXPECT_FALSE(is_move_cardinal(0, 3, 9, 4));
}

TEST_F(MapGeometry, IsoStepsKeepTheirMapMeaning)
{
  /* On an isometric wrapping map every direction still moves by the map
   * offsets; stepping out and back returns to the start. */
  set_map(8, 10, TF_ISO | TF_WRAPX | TF_WRAPY);
  // Both axes wrap, so no step can leave the map and map_step has to succeed for every tile in all
  // eight directions.
  for (int i = 0; i < map_num_tiles(); i++) {
    int x, y;

    index_to_map_pos(&x, &y, i);
    for (int d = 0; d < 8; d++) {
      int x1, y1, x2, y2;

      ASSERT_TRUE(map_step(x, y, static_cast<enum direction8>(d), &x1, &y1));
      ASSERT_EQ(get_direction_for_step(x, y, x1, y1), d);
      ASSERT_TRUE(map_step(
          x1, y1, static_cast<enum direction8>(DIR_REVERSE(d)), &x2, &y2));
      ASSERT_EQ(x2, x);
      ASSERT_EQ(y2, y);
    }
  }
}

// These tests count on the game fixture for allocated tiles and a map of 10 x 8 that wraps only
// east-west; the expected positions and the count of 80 depend on it.
class MapTiles : public ZyrGameTest {};

TEST_F(MapTiles, AdjacentOrderAndSkipsOffMap)
{
  /* 10 x 8 wrapping east-west: the corner (0, 0) has five neighbours, the
   * west ones across the seam. */
  std::vector<std::pair<int, int>> visited;
  std::vector<enum direction8> dirs;

  adjc_dir_iterate(0, 0, x, y, dir) {
    visited.push_back({x, y});
    dirs.push_back(dir);
  } adjc_dir_iterate_end;

  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{
                         {9, 0}, {1, 0}, {9, 1}, {0, 1}, {1, 1}}));
  // The three northern directions are left out without disturbing the order of the rest, and each
  // direction stays paired with the position it leads to.
  EXPECT_EQ(dirs,
            (std::vector<enum direction8>{DIR8_WEST, DIR8_EAST, DIR8_SOUTHWEST,
                                          DIR8_SOUTH, DIR8_SOUTHEAST}));

  visited.clear();
  // An inner tile has all eight neighbours, which shows the full order: row by row from the
  // north-west, without the centre.
  adjc_iterate(4, 4, x, y) {
    visited.push_back({x, y});
  } adjc_iterate_end;
  EXPECT_EQ(
      visited,
      (std::vector<std::pair<int, int>>{
          {3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}}));
}

TEST_F(MapTiles, SquareAndCardinalOrder)
{
  std::vector<std::pair<int, int>> visited;

  // A radius of 1 covers nine positions; the three in row 8 do not exist, which leaves six.
  square_iterate(9, 7, 1, x, y) {
    visited.push_back({x, y});
  } square_iterate_end;
  /* Rows from the north-west, centre included; the south row is off the
   * map and the east column wraps. */
  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{
                         {8, 6}, {9, 6}, {0, 6}, {8, 7}, {9, 7}, {0, 7}}));

  int count = 0;
  // With radius 2 around (5, 4) the square spans columns 3 to 7 and rows 2 to 6. Nothing wraps or
  // is cut off, so x is exactly 5 + dx and all 5 * 5 positions appear.
  square_dxy_iterate(5, 4, 2, x, y, dx, dy) {
    EXPECT_EQ(x, 5 + dx);
    EXPECT_EQ(y, 4 + dy);
    count++;
  } square_dxy_iterate_end;
  EXPECT_EQ(count, 25);

  visited.clear();
  cardinal_adjc_iterate(0, 0, x, y) {
    visited.push_back({x, y});
  } cardinal_adjc_iterate_end;
  /* East, south, west; north is off the map. */
  EXPECT_EQ(visited,
            (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {9, 0}}));

  /* break leaves the whole visit. */
  count = 0;
  square_iterate(5, 4, 2, x, y) {
    (void)x;
    (void)y;
    // If the macro were two plain nested loops, break would end just one row and the count would
    // go past 3.
    if (++count == 3) {
      break;
    }
  } square_iterate_end;
  EXPECT_EQ(count, 3);
}

TEST_F(MapTiles, WholeMapInNativeOrder)
{
  int index = 0;

  // The visiting order must equal the storage order of map.tiles, so a plain counter can serve as
  // the expected index.
  whole_map_iterate(x, y) {
    EXPECT_EQ(map_pos_to_index(x, y), index);
    EXPECT_EQ(map_get_tile(x, y), &map.tiles[index]);
    index++;
  } whole_map_iterate_end;
  EXPECT_EQ(index, 80);
}

TEST_F(MapTiles, TileDefaultsAndAccessors)
{
  // The pointer is used first to read the defaults; the setters below must come after these checks
  // because they change the same tile.
  struct tile *ptile = map_get_tile(3, 2);

  EXPECT_EQ(ptile->special, S_NO_SPECIAL);
  EXPECT_EQ(ptile->city, nullptr);
  EXPECT_EQ(unit_list_size(&ptile->units), 0);
  EXPECT_EQ(ptile->known, 0u);
  EXPECT_EQ(ptile->continent, 0);
  EXPECT_EQ(ptile->owner, nullptr);

  map_set_terrain(3, 2, T_HILLS);
  map_set_continent(3, 2, 7);
  map_set_owner(3, 2, get_player(1));
  EXPECT_EQ(map_get_terrain(3, 2), T_HILLS);
  EXPECT_EQ(map_get_continent(3, 2), 7);
  EXPECT_EQ(map_get_owner(3, 2), get_player(1));
  EXPECT_EQ(map_get_special(3, 2), S_NO_SPECIAL);
  EXPECT_TRUE(same_pos(3, 2, 3, 2));
  EXPECT_FALSE(same_pos(3, 2, 2, 3));
}

TEST_F(MapTiles, FreshMapIsUnknownTerrain)
{
  map_free();
  EXPECT_TRUE(map_is_empty());
  // No size is set between freeing and allocating, so the dimensions have to survive map_free for
  // the count to be 80 again.
  map_allocate();
  EXPECT_FALSE(map_is_empty());
  EXPECT_EQ(map_get_terrain(0, 0), T_UNKNOWN);
  EXPECT_EQ(map_num_tiles(), 80);
}

using MapTilesDeathTest = MapTiles;

TEST_F(MapTilesDeathTest, AccessorsRefuseAbnormalPositions)
{
  // In this style GoogleTest runs the test again in a child process, so the parent's map is not
  // touched by the call that dies.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Column 10 would wrap to 0, but the accessors do not normalise: the caller has to do that
  // first.
  EXPECT_DEATH(map_get_tile(10, 0), "is_normal_map_pos");
  EXPECT_DEATH(map_get_terrain(0, 8), "is_normal_map_pos");
  EXPECT_DEATH(map_set_city(-1, 0, nullptr), "is_normal_map_pos");
  // The fixture has already allocated tiles, and a second allocation without map_free in between
  // is refused.
  EXPECT_DEATH(map_allocate(), "map.tiles == nullptr");
}

TEST_F(MapTiles, RandMapPosDrawsXThenY)
{
  RANDOM_STATE saved = get_myrand_state();
  int nx = static_cast<int>(myrand(map.xsize));
  int ny = static_cast<int>(myrand(map.ysize));
  RANDOM_STATE after = get_myrand_state();

  // Going back to the saved state makes rand_map_pos see the same random numbers. Were it to draw
  // y first, each number would be scaled by the wrong size and the results would normally differ.
  set_myrand_state(saved);
  int x, y;
  rand_map_pos(&x, &y);
  EXPECT_EQ(x, nx);
  EXPECT_EQ(y, ny);
  EXPECT_EQ(get_myrand_state().j, after.j);
}

TEST_F(MapTiles, RandNeighbourFollowsItsDrawOrder)
{
  /* Replays the draws: pick among the remaining directions, drop a tried
   * one by moving the last remaining one into its place. */
  for (int round = 0; round < 50; round++) {
    // Each round starts where the last one ended, so the fifty rounds run through different draws.
    RANDOM_STATE saved = get_myrand_state();
    int dirs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int ex = -1, ey = -1;

    for (int n = 8; n > 0; n--) {
      int choice = static_cast<int>(myrand(n));
      int x, y;

      // From (0, 0) the three northern directions fail, so the replay may need up to four draws
      // before one succeeds.
      if (map_step(0, 0, static_cast<enum direction8>(dirs[choice]), &x, &y)) {
        ex = x;
        ey = y;
        break;
      }
      // Example: if choice 0 fails with n = 8, entry 0 takes direction 7, and the next draw picks
      // among the first seven entries, now 7, 1, 2, 3, 4, 5, 6.
      dirs[choice] = dirs[n - 1];
    }

    RANDOM_STATE after = get_myrand_state();
    set_myrand_state(saved);
    int x, y;
    rand_neighbour(0, 0, &x, &y);
    ASSERT_EQ(x, ex);
    ASSERT_EQ(y, ey);
    ASSERT_EQ(get_myrand_state().j, after.j);
    ASSERT_EQ(get_myrand_state().x, after.x);
    ASSERT_TRUE(is_tiles_adjacent(0, 0, x, y));
  }
}

// Keeps the fixture's default options except for the topology, so that the corner loses its
// neighbours across the seam.
class MapNoWrap : public ZyrGameTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;

    o.topology_id = 0;
    return o;
  }
};

TEST_F(MapNoWrap, RandNeighbourOfCornerIsOneOfThree)
{
  std::set<std::pair<int, int>> seen;

  // The set must match exactly: a position off the map would add an entry, while the many draws
  // make it very unlikely that one of the three neighbours never turns up.
  for (int i = 0; i < 200; i++) {
    int x, y;

    rand_neighbour(0, 0, &x, &y);
    seen.insert({x, y});
  }
  EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}}));
}
