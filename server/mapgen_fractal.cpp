/*
 * mapgen_fractal: generator 5.  Heights live on native positions; a block
 * that reaches the wrapping edge of the map takes its far corners from
 * column or row 0.
 */
#include "mapgen_fractal.h"

#include "log.h"
#include "map.h"
#include "rand.h"

#include "mapgen.h"

/* myrand over a range that may come out negative: avoidedge is below 0
 * when the land share is above about 83 per cent.  Such a range draws as
 * an empty one (one step of the generator, result 0) instead of as a huge
 * unsigned range. */
static int rand_range(long long range)
{
  return static_cast<int>(
      myrand(range > 0 ? static_cast<RANDOM_TYPE>(range) : 0));
}

/* Sets the height of native (x, y) to mean plus a displacement, but only
 * while it is still 0 (no draw otherwise). */
static void set_midpoint(int x, int y, int mean, int step)
{
  int &h = hnat(x, y);

  if (h == 0) {
    h = mean + rand_range(step) - step / 2;
  }
}

void gen5rec(int step, int x0, int y0, int x1, int y1)
{
  if (x1 - x0 <= 0 || y1 - y0 <= 0 || (x1 - x0 == 1 && y1 - y0 == 1)) {
    return;
  }

  const int x1wrap = x1 == map.xsize ? 0 : x1;
  const int y1wrap = y1 == map.ysize ? 0 : y1;
  const int a = hnat(x0, y0);
  const int b = hnat(x0, y1wrap);
  const int c = hnat(x1wrap, y0);
  const int d = hnat(x1wrap, y1wrap);
  const int xmid = (x0 + x1) / 2, ymid = (y0 + y1) / 2;

  set_midpoint(xmid, y0, (a + c) / 2, step);
  set_midpoint(xmid, y1wrap, (b + d) / 2, step);
  set_midpoint(x0, ymid, (a + b) / 2, step);
  set_midpoint(x1wrap, ymid, (c + d) / 2, step);
  set_midpoint(xmid, ymid, (a + b + c + d) / 4, step);

  step = 2 * step / 3;
  gen5rec(step, x0, y0, xmid, ymid);
  gen5rec(step, x0, ymid, xmid, y1);
  gen5rec(step, xmid, y0, x1, ymid);
  gen5rec(step, xmid, ymid, x1, y1);
}

void mapgenerator5(void)
{
  const bool xnowrap = !topo_has_flag(TF_WRAPX);
  const bool ynowrap = !topo_has_flag(TF_WRAPY);
  const int xmax = map.xsize - (xnowrap ? 1 : 0);
  const int ymax = map.ysize - (ynowrap ? 1 : 0);
  const int step = map.xsize + map.ysize;
  const int avoidedge = (50 - map.landpercent) * step / 100 + step / 3;
  const int xcount = xnowrap ? 7 : 6; /* x indexes 0 .. 5, or 0 .. 6 */
  const int ycount = ynowrap ? 6 : 5; /* y indexes 0 .. 4, or 0 .. 5 */
  const bool poles_apart = map.separatepoles && mapgen.has_poles;

  mapgen.height_map.assign(static_cast<size_t>(map_num_tiles()), 0);

  /* The initial points: x index outer, y index inner. */
  for (int i = 0; i < xcount; i++) {
    for (int j = 0; j < ycount; j++) {
      hnat(i * xmax / 6, j * ymax / 5) = rand_range(2LL * step) - step;
    }
  }

  /* Low edges where the map does not wrap.  For each point the two edge
   * heights are lowered first; then the point two tiles in from the low
   * edge draws, then the one two tiles in from the high edge. */
  if (xnowrap) {
    for (int j = 0; j < ycount; j++) {
      const int y = j * ymax / 5;

      hnat(0, y) -= avoidedge;
      hnat(xmax, y) -= avoidedge;
      if (poles_apart) {
        hnat(2, y) = hnat(0, y) - rand_range(3LL * avoidedge);
        hnat(xmax - 2, y) = hnat(xmax, y) - rand_range(3LL * avoidedge);
      }
    }
  }
  if (ynowrap) {
    for (int i = 0; i < xcount; i++) {
      const int x = i * xmax / 6;

      hnat(x, 0) -= avoidedge;
      hnat(x, ymax) -= avoidedge;
      if (poles_apart) {
        hnat(x, 2) = hnat(x, 0) - rand_range(3LL * avoidedge);
        hnat(x, ymax - 2) = hnat(x, ymax) - rand_range(3LL * avoidedge);
      }
    }
  }

  /* x index outer, y index inner, as for the initial points. */
  for (int i = 0; i < 6; i++) {
    for (int j = 0; j < 5; j++) {
      gen5rec(step, i * xmax / 6, j * ymax / 5, (i + 1) * xmax / 6,
              (j + 1) * ymax / 5);
    }
  }

  for (int &h : mapgen.height_map) {
    h = 8 * h + rand_range(4) - 2;
  }

  height_map_from_zero();
  make_land();
  free_height_map();
}
