/* Map geometry checked against a plain, independent restatement of the
 * rules on small maps of every topology, odd and even sizes: wrapping,
 * the shortest vector and the visiting order of squares. */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fixture.h"
#include "map.h"

namespace {

// Compares the map code with simple reference functions on ten small maps, small enough to try
// every position and every pair. The reference works on native coordinates, where the map is a
// plain xsize by ysize rectangle: it converts a map position, wraps or clamps each native axis,
// and converts back. Each parameter case sets up a map through the fixture and gives the same
// topology and sizes to the reference. The tests use ASSERT, so a case stops at its first
// disagreement.
struct geometry_case {
  int topology_id;
  int xsize, ysize;
};

/* Reduces v into [0, size): a negative value becomes size + (v mod size),
 * or 0 when v mod size is 0. */
int ref_wrap(int v, int size)
{
  if (v >= 0) {
    return v % size;
  }
  int m = v % size;
  return m == 0 ? 0 : size + m;
}

// On an isometric map with xsize 5, position (3,4) has ny = 3 + 4 - 5 = 2 and nx = (6 - 2 - 0) / 2
// = 2. Taking off ny & 1 makes the dividend even, so the division is exact for negative values
// too.
void ref_to_native(const geometry_case &c, int x, int y, int *nx, int *ny)
{
  if (c.topology_id & TF_ISO) {
    *ny = x + y - c.xsize;
    *nx = (2 * x - *ny - (*ny & 1)) / 2;
  } else {
    *nx = x;
    *ny = y;
  }
}

// The inverse of ref_to_native: with xsize 5, native (2,2) gives x = 2 + 1 = 3 and y = 2 - 3 + 5 =
// 4. y is computed from the new x, so x has to be written first.
void ref_to_map(const geometry_case &c, int nx, int ny, int *x, int *y)
{
  if (c.topology_id & TF_ISO) {
    *x = nx + (ny + (ny & 1)) / 2;
    *y = ny - *x + c.xsize;
  } else {
    *x = nx;
    *y = ny;
  }
}

// A position off an axis that does not wrap is not real: the answer is false and x and y stay as
// they were. Both axes are checked before either is wrapped.
bool ref_normalize(const geometry_case &c, int *x, int *y)
{
  int nx, ny;

  ref_to_native(c, *x, *y, &nx, &ny);
  if (!(c.topology_id & TF_WRAPX) && (nx < 0 || nx >= c.xsize)) {
    return false;
  }
  if (!(c.topology_id & TF_WRAPY) && (ny < 0 || ny >= c.ysize)) {
    return false;
  }
  if (c.topology_id & TF_WRAPX) {
    nx = ref_wrap(nx, c.xsize);
  }
  if (c.topology_id & TF_WRAPY) {
    ny = ref_wrap(ny, c.ysize);
  }
  ref_to_map(c, nx, ny, x, y);
  return true;
}

// Without wrapping the vector is the plain difference. Otherwise each wrapping native axis takes
// the short way round.
void ref_vector(const geometry_case &c, int x0, int y0, int x1, int y1,
                int *dx, int *dy)
{
  if (!(c.topology_id & (TF_WRAPX | TF_WRAPY))) {
    *dx = x1 - x0;
    *dy = y1 - y0;
    return;
  }
  int nx0, ny0, nx1, ny1;

  ref_to_native(c, x0, y0, &nx0, &ny0);
  ref_to_native(c, x1, y1, &nx1, &ny1);
  int dnx = nx1 - nx0, dny = ny1 - ny0;

  if (c.topology_id & TF_WRAPX) {
    // Shifting by half the size before wrapping brings the difference into a range around 0. With
    // xsize 6, a difference of 5 becomes wrap(8) - 3 = -1; exactly half, 3, becomes wrap(6) - 3 =
    // -3, so a tie goes to the negative side.
    dnx = ref_wrap(dnx + c.xsize / 2, c.xsize) - c.xsize / 2;
  }
  if (c.topology_id & TF_WRAPY) {
    dny = ref_wrap(dny + c.ysize / 2, c.ysize) - c.ysize / 2;
  }
  int mx0, my0, mx1, my1;

  // The end point is converted as a whole, since on an isometric map the conversion depends on
  // whether the row is odd. Converting the bare difference could be off by one.
  ref_to_map(c, nx0, ny0, &mx0, &my0);
  ref_to_map(c, nx0 + dnx, ny0 + dny, &mx1, &my1);
  *dx = mx1 - mx0;
  *dy = my1 - my0;
}

// Lists each position of the map once, in native row order.
std::vector<std::pair<int, int>> normal_positions(const geometry_case &c)
{
  std::vector<std::pair<int, int>> out;

  for (int ny = 0; ny < c.ysize; ny++) {
    for (int nx = 0; nx < c.xsize; nx++) {
      int x, y;

      ref_to_map(c, nx, ny, &x, &y);
      out.emplace_back(x, y);
    }
  }
  return out;
}

class MapGeometryOnEveryTopology
    : public ::testing::TestWithParam<geometry_case> {
protected:
  void SetUp() override
  {
    fixture_options o;

    o.topology_id = GetParam().topology_id;
    o.xsize = GetParam().xsize;
    o.ysize = GetParam().ysize;
    fixture_setup(o);
  }
  void TearDown() override { fixture_teardown(); }
};

// Covers three map sizes in each direction. The y range is wider by xsize because isometric y
// values are shifted by it. The coordinates are compared for unreal positions as well, where both
// sides must leave them alone.
TEST_P(MapGeometryOnEveryTopology, NormalizeAgreesAroundTheMap)
{
  const geometry_case c = GetParam();

  for (int x = -3 * c.xsize; x <= 3 * c.xsize; x++) {
    for (int y = -3 * c.ysize - c.xsize; y <= 3 * c.ysize + c.xsize; y++) {
      int rx = x, ry = y, ax = x, ay = y;
      bool rok = ref_normalize(c, &rx, &ry);
      bool aok = normalize_map_pos(&ax, &ay);

      ASSERT_EQ(aok, rok) << x << "," << y;
      ASSERT_EQ(ax, rx) << x << "," << y;
      ASSERT_EQ(ay, ry) << x << "," << y;
      ASSERT_EQ(is_real_map_pos(x, y), rok);
      // Normal means real and already in the place that wrapping would give.
      ASSERT_EQ(is_normal_map_pos(x, y), rok && rx == x && ry == y);
    }
  }
}

/* The inline normalisation takes a shortcut for normal positions only:
 * for every position, near the map or as far off as an int goes, it
 * answers as the full wrapping does, and so do the square checks. */
TEST_P(MapGeometryOnEveryTopology, NormalizeShortcutMatchesFullWrapping)
{
  const geometry_case c = GetParam();
  std::vector<int> xs, ys;

  for (int v = -2 * c.xsize - 2; v <= 2 * c.xsize + c.ysize + 2; v++) {
    xs.push_back(v);
    ys.push_back(v);
  }
  // At these values sums of coordinates can leave the range of int, so the shortcut must not
  // accept such a position by mistake.
  for (int v : {INT_MIN, INT_MIN + 1, INT_MIN / 2, -65536, 65535, 65536,
                INT_MAX / 2, INT_MAX - 1, INT_MAX}) {
    xs.push_back(v);
    ys.push_back(v);
  }
  for (int x : xs) {
    for (int y : ys) {
      int fx = x, fy = y, wx = x, wy = y;
      const bool fok = normalize_map_pos(&fx, &fy);
      const bool wok = normalize_map_pos_wrapped(&wx, &wy);

      ASSERT_EQ(fok, wok) << x << "," << y;
      ASSERT_EQ(fx, wx) << x << "," << y;
      ASSERT_EQ(fy, wy) << x << "," << y;
      ASSERT_EQ(is_real_map_pos(x, y), wok) << x << "," << y;
      // Checked in one direction only: a position called normal must be one that full wrapping
      // leaves unchanged.
      if (is_normal_map_pos(x, y)) {
        ASSERT_TRUE(wok && wx == x && wy == y) << x << "," << y;
      }
    }
  }

  /* A square needs no checks only when each of its positions is normal
   * as computed. */
  for (const auto &[cx, cy] : normal_positions(c)) {
    for (int r = 0; r <= 3; r++) {
      bool all_normal = true;

      for (int dy = -r; dy <= r; dy++) {
        for (int dx = -r; dx <= r; dx++) {
          all_normal = all_normal && is_normal_map_pos(cx + dx, cy + dy);
        }
      }
      // Saying that no checks are needed must be right on every map. The opposite answer must be
      // exact only on maps that are not isometric; an isometric one may ask for checks that turn
      // out to be unnecessary.
      if (!map_square_needs_checks(cx, cy, r)) {
        ASSERT_TRUE(all_normal) << cx << "," << cy << " r " << r;
      } else if (!(c.topology_id & TF_ISO)) {
        ASSERT_FALSE(all_normal) << cx << "," << cy << " r " << r;
      }
    }
  }
}

/* Each non-wrapping native axis clamped to [0, size - 1], then converted
 * back and normalised. */
TEST_P(MapGeometryOnEveryTopology, NearestRealPosClampsNativeAxes)
{
  const geometry_case c = GetParam();

  for (int x = -2 * c.xsize; x <= 2 * c.xsize; x++) {
    for (int y = -2 * c.ysize - c.xsize; y <= 2 * c.ysize + c.xsize; y++) {
      int nx, ny, rx, ry, ax = x, ay = y;

      ref_to_native(c, x, y, &nx, &ny);
      if (!(c.topology_id & TF_WRAPX)) {
        nx = std::clamp(nx, 0, c.xsize - 1);
      }
      if (!(c.topology_id & TF_WRAPY)) {
        ny = std::clamp(ny, 0, c.ysize - 1);
      }
      ref_to_map(c, nx, ny, &rx, &ry);
      // After clamping, only wrapping axes can still be out of range, so normalising cannot fail.
      ASSERT_TRUE(ref_normalize(c, &rx, &ry));
      nearest_real_pos(&ax, &ay);
      ASSERT_EQ(ax, rx) << x << "," << y;
      ASSERT_EQ(ay, ry) << x << "," << y;
    }
  }
}

TEST_P(MapGeometryOnEveryTopology, DistancesAgreeForEveryPair)
{
  const geometry_case c = GetParam();
  const auto pos = normal_positions(c);

  // Pairs are tried in both orders, because a tie at half the map goes to the negative side and
  // the two vectors are then not mirror images.
  for (const auto &[x0, y0] : pos) {
    for (const auto &[x1, y1] : pos) {
      int rdx, rdy, dx, dy;

      ref_vector(c, x0, y0, x1, y1, &rdx, &rdy);
      map_distance_vector(&dx, &dy, x0, y0, x1, y1);
      ASSERT_EQ(dx, rdx) << x0 << "," << y0 << " -> " << x1 << "," << y1;
      ASSERT_EQ(dy, rdy) << x0 << "," << y0 << " -> " << x1 << "," << y1;
      // The distances differ only in how they combine the vector: for (3,-1) the real distance is
      // 3, the squared one 10 and the plain one 4. Adjacent means a real distance of exactly 1, so
      // a square is not adjacent to itself.
      ASSERT_EQ(real_map_distance(x0, y0, x1, y1),
                std::max(std::abs(rdx), std::abs(rdy)));
      ASSERT_EQ(sq_map_distance(x0, y0, x1, y1), rdx * rdx + rdy * rdy);
      ASSERT_EQ(map_distance(x0, y0, x1, y1), std::abs(rdx) + std::abs(rdy));
      ASSERT_EQ(is_tiles_adjacent(x0, y0, x1, y1),
                std::max(std::abs(rdx), std::abs(rdy)) == 1);
    }
  }
}

/* Rows from dy = -r to +r, within a row dx from -r to +r, positions that
 * are not real skipped, every visited position normalised. */
TEST_P(MapGeometryOnEveryTopology, SquareVisitsFollowRowOrder)
{
  const geometry_case c = GetParam();

  for (const auto &[cx, cy] : normal_positions(c)) {
    for (int r = 0; r <= 2; r++) {
      std::vector<std::pair<int, int>> expect, got;

      for (int dy = -r; dy <= r; dy++) {
        for (int dx = -r; dx <= r; dx++) {
          int x = cx + dx, y = cy + dy;

          if (ref_normalize(c, &x, &y)) {
            expect.emplace_back(x, y);
          }
        }
      }
      // Comparing whole vectors checks the order of the visits and their number, not just which
      // positions occur. Radius 0 visits the centre alone.
      square_iterate(cx, cy, r, x, y) {
        got.emplace_back(x, y);
      } square_iterate_end;
      ASSERT_EQ(got, expect) << cx << "," << cy << " r " << r;
    }

    std::vector<std::pair<int, int>> expect, got;

    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        int x = cx + dx, y = cy + dy;

        // The neighbours come in the same order as a square of radius 1, with the centre left out.
        if ((dx != 0 || dy != 0) && ref_normalize(c, &x, &y)) {
          expect.emplace_back(x, y);
        }
      }
    }
    adjc_iterate(cx, cy, x, y) {
      got.emplace_back(x, y);
    } adjc_iterate_end;
    ASSERT_EQ(got, expect) << cx << "," << cy;
  }
}

// Topologies 0 to 7 each occur; 5 and 7 come a second time with odd sizes, where half of a size
// rounds down and the range of short vectors is symmetric.
INSTANTIATE_TEST_SUITE_P(
    Topologies, MapGeometryOnEveryTopology,
    ::testing::Values(geometry_case{0, 5, 4}, geometry_case{1, 6, 5},
                      geometry_case{2, 5, 6}, geometry_case{3, 6, 6},
                      geometry_case{4, 5, 6}, geometry_case{5, 6, 6},
                      geometry_case{6, 6, 7}, geometry_case{7, 6, 6},
                      geometry_case{7, 5, 7}, geometry_case{5, 7, 5}));

} // namespace
