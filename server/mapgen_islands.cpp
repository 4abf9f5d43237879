/*
 * mapgen_islands: generators 2 to 4.
 *
 * Island positions are native positions (see mapgen.h): the shape buffer
 * is the native rectangle, and an island box placed on the map is a box
 * of native rows and columns.  Map tiles are read and written through the
 * map position of each native one.
 */
#include "mapgen_islands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game.h"
#include "log.h"
#include "map.h"
#include "rand.h"
#include "terrain.h"

#include "mapgen.h"
#include "mapgen_start.h"

/* Counters of one run. */
static long checkmass = 0;  /* land tiles still to place */
static long balance = 0;    /* size correction carried to the next island */
static long lastplaced = 0; /* size of the last island placed plus one */
static long tilefactor = 0;
static long riverbuck = 0, mountbuck = 0, desertbuck = 0, forestbuck = 0,
            swampbuck = 0;

bool is_cold(int x, int y)
{
  (void)x;
  return y * 5 < map.ysize || y * 5 > 4 * map.ysize;
}

/* The shape-buffer cell of buffer position (x, y). */
static int &cell(int x, int y)
{
  return hnat(x, y);
}

/* The tile of a normal native position. */
static struct tile *nat_tile(int nat_x, int nat_y)
{
  return &map.tiles[native_pos_to_index(nat_x, nat_y)];
}

/* Wraps a native position as normalize_map_pos does (each axis on its
 * own); false when it lies off the map. */
static bool wrap_native_pos(int *nat_x, int *nat_y)
{
  if (topo_has_flag(TF_WRAPX)) {
    *nat_x = ((*nat_x % map.xsize) + map.xsize) % map.xsize;
  } else if (*nat_x < 0 || *nat_x >= map.xsize) {
    return false;
  }
  if (topo_has_flag(TF_WRAPY)) {
    *nat_y = ((*nat_y % map.ysize) + map.ysize) % map.ysize;
  } else if (*nat_y < 0 || *nat_y >= map.ysize) {
    return false;
  }
  return true;
}

/* A random native position inside the state's box: the column is drawn
 * first, then the row. */
static void
get_random_map_position_from_state(int *x, int *y,
                                   const struct gen234_state *pstate)
{
  qv_assert((pstate->e - pstate->w) > 0);
  qv_assert((pstate->e - pstate->w) < map.xsize);
  qv_assert((pstate->s - pstate->n) > 0);
  qv_assert((pstate->s - pstate->n) < map.ysize);

  *x = pstate->w + static_cast<int>(myrand(pstate->e - pstate->w));
  *y = pstate->n + static_cast<int>(myrand(pstate->s - pstate->n));

  /* The box starts on the map and is narrower than it, so a position in
   * it lies less than one map size beyond the rectangle: wrapping is at
   * most one subtraction (what wrap_native_pos gives there). */
  bool is_real = *x >= 0 && *y >= 0;

  if (*x >= map.xsize) {
    is_real = is_real && topo_has_flag(TF_WRAPX);
    *x -= map.xsize;
  }
  if (*y >= map.ysize) {
    is_real = is_real && topo_has_flag(TF_WRAPY);
    *y -= map.ysize;
  }
  qv_assert(is_real);
}

/* Per native index: the tile has land next to it (is_coastline).  Kept
 * for the whole run: initworld works it out once, and afterwards only
 * place_island turns ocean into land (filling an island changes one land
 * terrain into another), marking the new land's neighbours as it goes. */
static std::vector<char> near_land;

static void compute_near_land(void)
{
  const int ntiles = map_num_tiles();

  near_land.assign(static_cast<size_t>(ntiles), 0);
  for (int i = 0; i < ntiles; i++) {
    int x, y;

    index_to_map_pos(&x, &y, i);
    near_land[i] = is_coastline(x, y) ? 1 : 0;
  }
}

static void mark_near_land(int nat_x, int nat_y)
{
  int x, y;

  native_to_map_pos(&x, &y, nat_x, nat_y);
  adjc_iterate(x, y, x1, y1) {
    near_land[map_pos_to_index(x1, y1)] = 1;
  } adjc_iterate_end;
}

/* Drops the run's buffers and island data, and every tile back to empty
 * ocean: what a fall-back from generator 2 to 1 needs, since generator 1
 * and the start positions expect a map without island data. */
static void discard_island_run(void)
{
  free_height_map();
  std::vector<char>().swap(near_land);
  islands.clear();
  map.num_continents = 0;
  for (int i = 0; i < map_num_tiles(); i++) {
    struct tile *ptile = &map.tiles[i];

    ptile->terrain = T_OCEAN;
    ptile->special = S_NO_SPECIAL;
    ptile->continent = 0;
    ptile->owner = nullptr;
  }
}

static bool make_island(int islemass, int starters,
                        struct gen234_state *pstate,
                        int min_specific_island_size);

/* The rows and columns of the shape buffer that the last island set
 * cells in (its growth box): the next island clears only these.  Empty
 * when the buffer is all zero. */
struct buffer_box {
  int n = 0, s = 0, w = 0, e = 0;
};
static buffer_box island_dirty;

static void initworld(struct gen234_state *pstate)
{
  /* assign() replaces whatever a previous try of generator 2 left. */
  mapgen.height_map.assign(static_cast<size_t>(map_num_tiles()), 0);
  island_dirty = buffer_box();
  islands.assign(256, isledata{0, 0});

  for (int x = 0; x < map.xsize; x++) {
    for (int y = 0; y < map.ysize; y++) {
      struct tile *ptile = nat_tile(x, y);

      ptile->terrain = T_OCEAN;
      ptile->continent = 0;
      ptile->special = S_NO_SPECIAL;
      ptile->owner = nullptr;
    }
  }

  if (mapgen.has_poles) {
    /* One column at a time: the northern pair of rows, then the southern
     * pair, before the next column. */
    const int poles[2][3] = {{0, 1, 1}, {map.ysize - 1, map.ysize - 2, 2}};

    for (int x = 0; x < map.xsize; x++) {
      for (const auto &pole : poles) {
        struct tile *edge = nat_tile(x, pole[0]);

        edge->terrain = myrand(9) > 0 ? T_ARCTIC : T_TUNDRA;
        edge->continent = static_cast<std::uint16_t>(pole[2]);
        if (myrand(9) == 0) {
          struct tile *inner = nat_tile(x, pole[1]);

          inner->terrain = myrand(9) > 0 ? T_TUNDRA : T_ARCTIC;
          inner->continent = static_cast<std::uint16_t>(pole[2]);
        }
      }
    }
  }
  /* Islands are numbered from 3 with or without poles. */
  map.num_continents = 2;
  compute_near_land();

  make_island(0, 0, pstate, 0);
  islands[0].starters = 0;
  islands[1].starters = 0;
  islands[2].starters = 0;
}

/* The frame both fill passes share: the tiles a bucket pays for (i, out
 * of k at the start) and the picks left (failsafe). */
struct fill_frame {
  long i, k, failsafe;
};

/* Takes the island's share out of the bucket; false when it holds
 * nothing. */
static bool start_fill(long *bucket, const struct gen234_state *pstate,
                       struct fill_frame *frame)
{
  if (*bucket <= 0) {
    return false;
  }
  const long capac = pstate->totalmass;

  frame->i = *bucket / capac + 1;
  *bucket -= frame->i * capac;
  frame->k = frame->i;
  frame->failsafe =
      labs(frame->i * (pstate->s - pstate->n) * (pstate->e - pstate->w));
  return true;
}

/* Picks positions in the island's box, one pick from the failsafe each,
 * until one is grassland of this island; false when the share is done or
 * the picks ran out. */
static bool next_fill_tile(struct fill_frame *frame,
                           const struct gen234_state *pstate, int *nat_x,
                           int *nat_y, int *x, int *y)
{
  while (frame->i > 0 && frame->failsafe > 0) {
    frame->failsafe--;
    get_random_map_position_from_state(nat_x, nat_y, pstate);
    native_to_map_pos(x, y, *nat_x, *nat_y);
    const struct tile *ptile = map_get_tile(*x, *y);

    if (ptile->terrain == T_GRASSLAND
        && ptile->continent == pstate->isleindex) {
      return true;
    }
  }
  return false;
}

/* Fills a share of the island's grassland with the given terrains. */
static void
fill_island(int coast, long *bucket, int warm0_weight, int warm1_weight,
            int cold0_weight, int cold1_weight, enum tile_terrain_type warm0,
            enum tile_terrain_type warm1, enum tile_terrain_type cold0,
            enum tile_terrain_type cold1, const struct gen234_state *pstate)
{
  struct fill_frame frame;
  int nat_x, nat_y, x, y;

  if (!start_fill(bucket, pstate, &frame)
      || warm0_weight + warm1_weight + cold0_weight + cold1_weight <= 0) {
    return;
  }

  while (next_fill_tile(&frame, pstate, &nat_x, &nat_y, &x, &y)) {
    struct tile *ptile = map_get_tile(x, y);

    /* Both conditions are evaluated left to right, and a draw is made
     * only when the terms before it did not decide. */
    if ((frame.i * 3 > frame.k * 2 || is_terrain_near_tile(x, y, warm0)
         || is_terrain_near_tile(x, y, warm1) || myrand(100) < 50
         || is_terrain_near_tile(x, y, cold0)
         || is_terrain_near_tile(x, y, cold1))
        && (!is_at_coast(x, y)
            || myrand(100) < static_cast<RANDOM_TYPE>(coast))) {
      if (cold1 == T_RIVER) {
        if (is_water_adjacent_to_tile(x, y)
            && count_terrain_near_tile(x, y, T_OCEAN) < 4
            && count_terrain_near_tile(x, y, T_RIVER) < 3) {
          ptile->terrain = T_RIVER;
        }
      } else if (is_cold(nat_x, nat_y)) {
        ptile->terrain = myrand(cold0_weight + cold1_weight)
                                 < static_cast<RANDOM_TYPE>(cold0_weight)
                             ? cold0
                             : cold1;
      } else {
        ptile->terrain = myrand(warm0_weight + warm1_weight)
                                 < static_cast<RANDOM_TYPE>(warm0_weight)
                             ? warm0
                             : warm1;
      }
    }
    if (ptile->terrain != T_GRASSLAND) {
      frame.i--;
    }
  }
}

/* Puts river specials on a share of the island's grassland. */
static void fill_island_rivers(int coast, long *bucket,
                               const struct gen234_state *pstate)
{
  struct fill_frame frame;
  int nat_x, nat_y, x, y;

  if (!start_fill(bucket, pstate, &frame)) {
    return;
  }

  while (next_fill_tile(&frame, pstate, &nat_x, &nat_y, &x, &y)) {
    /* Left to right, as in fill_island.  A tile that already carries a
     * river may be chosen again, and counts again. */
    if ((frame.i * 3 > frame.k * 2 || is_special_near_tile(x, y, S_RIVER)
         || myrand(100) < 50)
        && (!is_at_coast(x, y)
            || myrand(100) < static_cast<RANDOM_TYPE>(coast))
        && is_water_adjacent_to_tile(x, y)
        && count_terrain_near_tile(x, y, T_OCEAN) <= 3
        && count_special_near_tile(x, y, S_RIVER) <= 2) {
      map_set_special(x, y, S_RIVER);
      frame.i--;
    }
  }
}

/* The set cells of the island in the box, worked out once for all the
 * places tried: the shape does not change while it looks for its place. */
struct place_search {
  /* Row by row (buffer positions). */
  std::vector<std::pair<int, int>> cells;
  /* The same cells in the order the place test visits them: spread over
   * the whole island, so that a bad place is found out early. */
  std::vector<std::pair<int, int>> test_order;
};

static void prepare_place_search(struct place_search *search,
                                 const struct gen234_state *pstate)
{
  search->cells.clear();
  for (int y = pstate->n; y < pstate->s; y++) {
    for (int x = pstate->w; x < pstate->e; x++) {
      if (cell(x, y) != 0) {
        search->cells.emplace_back(x, y);
      }
    }
  }
  const size_t count = search->cells.size();
  constexpr size_t stride = 16;

  search->test_order.clear();
  for (size_t first = 0; first < stride; first++) {
    for (size_t k = first; k < count; k += stride) {
      search->test_order.push_back(search->cells[k]);
    }
  }
}

/* Does the island fit with its box corner at native (xo, yo)?  A place is
 * refused when any cell of the box falls off the map or any set cell falls
 * on a tile with land next to it.  Those tests have no side effects, so
 * the order in which they are made does not change the answer.  The box
 * lies on the map when its far row and column do, as xo and yo are on
 * it; then every cell lies less than one map size beyond the rectangle,
 * and wrapping is one subtraction. */
static bool island_fits(const struct place_search *search, int xo, int yo,
                        const struct gen234_state *pstate)
{
  const int xs = map.xsize, ys = map.ysize;

  if (!topo_has_flag(TF_WRAPX) && xo + (pstate->e - pstate->w) > xs) {
    return false;
  }
  if (!topo_has_flag(TF_WRAPY) && yo + (pstate->s - pstate->n) > ys) {
    return false;
  }
  const int dx = xo - pstate->w, dy = yo - pstate->n;
  const char *land_next = near_land.data();

  for (const auto &c : search->test_order) {
    int nat_x = c.first + dx, nat_y = c.second + dy;

    if (nat_x >= xs) {
      nat_x -= xs;
    }
    if (nat_y >= ys) {
      nat_y -= ys;
    }
    if (land_next[nat_x + nat_y * xs] != 0) {
      return false;
    }
  }
  return true;
}

static bool place_island(const struct place_search *search,
                         struct gen234_state *pstate)
{
  int map_x, map_y, xo, yo;

  rand_map_pos(&map_x, &map_y);
  map_to_native_pos(&xo, &yo, map_x, map_y);

  if (!island_fits(search, xo, yo, pstate)) {
    return false;
  }

  bool placed = false;

  for (const auto &c : search->cells) {
    checkmass--;
    if (checkmass <= 0) {
      freelog(LOG_ERROR, "mapgen: mass doesn't sum up.");
      return placed;
    }
    int nat_x = c.first + xo - pstate->w, nat_y = c.second + yo - pstate->n;

    if (wrap_native_pos(&nat_x, &nat_y)) {
      struct tile *ptile = nat_tile(nat_x, nat_y);

      ptile->terrain = T_GRASSLAND;
      ptile->continent = static_cast<std::uint16_t>(pstate->isleindex);
      mark_near_land(nat_x, nat_y);
      placed = true;
    }
  }

  pstate->s += yo - pstate->n;
  pstate->e += xo - pstate->w;
  pstate->n = yo;
  pstate->w = xo;
  return placed;
}

/* The holes of the shape buffer as a bit per buffer index, with their
 * number: the next hole after an index is a scan of the words from it. */
class hole_set {
public:
  void reset(size_t cells)
  {
    bits_.assign((cells + 63) / 64, 0);
    count_ = 0;
  }
  bool empty() const { return count_ == 0; }
  void insert(int i)
  {
    std::uint64_t &word = bits_[static_cast<size_t>(i) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);

    if ((word & bit) == 0) {
      word |= bit;
      count_++;
    }
  }
  void erase(int i)
  {
    std::uint64_t &word = bits_[static_cast<size_t>(i) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);

    if ((word & bit) != 0) {
      word &= ~bit;
      count_--;
    }
  }
  /* The smallest hole above after, or -1. */
  int next_after(int after) const
  {
    if (count_ == 0) {
      return -1;
    }
    const int first = after + 1;
    size_t w = static_cast<size_t>(first) / 64;

    if (w >= bits_.size()) {
      return -1;
    }
    std::uint64_t word = bits_[w] & (~std::uint64_t{0} << (first % 64));

    while (word == 0) {
      if (++w == bits_.size()) {
        return -1;
      }
      word = bits_[w];
    }
    return static_cast<int>(w * 64) + __builtin_ctzll(word);
  }

private:
  std::vector<std::uint64_t> bits_;
  int count_ = 0;
};

/* The growth border of the island being grown: the empty cells of the
 * box next to a set cell, by buffer index, in a list with each cell's
 * place in it, so that a cell is added, removed and drawn in constant
 * time. */
class border_set {
public:
  void reset(size_t cells)
  {
    for (const int i : list_) {
      slot_[static_cast<size_t>(i)] = -1;
    }
    list_.clear();
    slot_.resize(cells, -1);
  }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  int at(size_t k) const { return list_[k]; }
  void insert(int i)
  {
    if (slot_[static_cast<size_t>(i)] < 0) {
      slot_[static_cast<size_t>(i)] = static_cast<int>(list_.size());
      list_.push_back(i);
    }
  }
  void erase(int i)
  {
    const int k = slot_[static_cast<size_t>(i)];

    if (k >= 0) {
      const int last = list_.back();

      list_[static_cast<size_t>(k)] = last;
      slot_[static_cast<size_t>(last)] = k;
      list_.pop_back();
      slot_[static_cast<size_t>(i)] = -1;
    }
  }

private:
  std::vector<int> list_;
  std::vector<int> slot_;
};

/* Grows an island of islemass cells in the shape buffer and places it.
 *
 * Growth draws each new cell from the border of the island (the empty
 * cells of the box with a set orthogonal neighbour), one draw of the
 * border's size per cell, so that no draw is thrown away.  The box is
 * widened as a cell on its edge is set, up to its limits (rows 2 to
 * ysize - 3, columns 2 to xsize - 3), which keeps every empty neighbour
 * of a set cell inside it except those beyond a limit: a neighbour joins
 * the border when the box holds it at the time its set neighbour is set,
 * and a neighbour left out then stays outside for good. */
static bool create_island(int islemass, struct gen234_state *pstate)
{
  const int xs = map.xsize;
  const int cx = map.xsize / 2, cy = map.ysize / 2;

  /* Only the last island's box holds set cells. */
  for (int y = island_dirty.n; y < island_dirty.s; y++) {
    std::fill(mapgen.height_map.begin() + y * xs + island_dirty.w,
              mapgen.height_map.begin() + y * xs + island_dirty.e, 0);
  }

  /* This loop reads the buffer directly.  Cells are set only inside the
   * box, which on maps of the allowed sizes keeps two rows and columns
   * away from the buffer's edge; reads outside the buffer (only very small
   * maps get there) see empty cells. */
  qv_assert(mapgen.height_map.size()
            == static_cast<size_t>(map.xsize) * map.ysize);
  int *buf = mapgen.height_map.data();
  const int ys = map.ysize;
  auto get = [buf, xs, ys](int x, int y) {
    return x >= 0 && x < xs && y >= 0 && y < ys ? buf[x + y * xs] : 0;
  };
  auto is_hole = [&get](int x, int y) {
    return get(x, y) == 0 && get(x + 1, y) != 0 && get(x, y + 1) != 0
           && get(x - 1, y) != 0 && get(x, y - 1) != 0;
  };
  auto in_box = [pstate](int x, int y) {
    return x >= pstate->w && x < pstate->e && y >= pstate->n && y < pstate->s;
  };

  /* The holes (empty cells whose four orthogonal cells are set) by buffer
   * index, which orders them row by row like a scan of the box.  Setting
   * a cell can only make holes of its four neighbours, and a hole stays
   * one until it is set, so the set is kept up to date cell by cell.
   * Holes lie inside the box, since their neighbours do. */
  static hole_set holes;
  static border_set border;

  holes.reset(mapgen.height_map.size());
  border.reset(mapgen.height_map.size());
  /* Sets a cell of the box (the box already widened for it). */
  auto set_cell = [&](int x, int y) {
    qv_assert(x >= 0 && x < xs && y >= 0 && y < ys);
    buf[x + y * xs] = 1;
    holes.erase(x + y * xs);
    border.erase(x + y * xs);
    for (int d = 0; d < 4; d++) {
      const int x1 = x + CAR_DIR_DX[d], y1 = y + CAR_DIR_DY[d];

      if (in_box(x1, y1) && get(x1, y1) == 0) {
        border.insert(x1 + y1 * xs);
      }
      if (is_hole(x1, y1)) {
        holes.insert(x1 + y1 * xs);
      }
    }
  };

  pstate->n = cy - 1;
  pstate->s = cy + 2;
  pstate->w = cx - 1;
  pstate->e = cx + 2;
  set_cell(cx, cy);
  int i = islemass - 1;

  while (i > 0 && !border.empty()) {
    const int pick =
        border.at(myrand(static_cast<RANDOM_TYPE>(border.size())));
    const int x = pick % xs, y = pick / xs;

    i--;
    if (y >= pstate->s - 1 && pstate->s < map.ysize - 2) {
      pstate->s++;
    }
    if (x >= pstate->e - 1 && pstate->e < map.xsize - 2) {
      pstate->e++;
    }
    if (y <= pstate->n && pstate->n > 2) {
      pstate->n--;
    }
    if (x <= pstate->w && pstate->w > 2) {
      pstate->w--;
    }
    set_cell(x, y);
    if (i < islemass / 10) {
      /* Fill holes as a scan of the box row by row does: a hole that the
       * scan has passed when it appears waits for the next scan, one
       * further on is filled in this one. */
      int passed = -1;

      while (i > 0) {
        const int next = holes.next_after(passed);

        if (next < 0) {
          break;
        }
        passed = next;
        set_cell(passed % xs, passed / xs);
        i--;
      }
    }
  }

  if (i > 0) {
    freelog(LOG_ERROR, "create_island ended early with %d/%d.", islemass - i,
            islemass);
  }

  /* Every set cell lies in the growth box (before placing moves it). */
  island_dirty.n = pstate->n;
  island_dirty.s = pstate->s;
  island_dirty.w = pstate->w;
  island_dirty.e = pstate->e;

  const int attempts = map_num_tiles() / 4;
  static struct place_search search;

  prepare_place_search(&search, pstate);
  for (int attempt = 0; attempt < attempts; attempt++) {
    if (place_island(&search, pstate)) {
      return true;
    }
  }
  return false;
}

static bool make_island(int islemass, int starters,
                        struct gen234_state *pstate,
                        int min_specific_island_size)
{
  if (islemass == 0) {
    /* Preparation of a run. */
    balance = 0;
    pstate->isleindex = 3;
    checkmass = pstate->totalmass;
    if (pstate->totalmass > 3000) {
      freelog(LOG_NORMAL, "High landmass - this may take a few seconds.");
    }
    int i = map.riverlength + map.mountains + map.deserts + map.forestsize
            + map.swampsize;

    i = i <= 90 ? 100 : i * 11 / 10;
    tilefactor = pstate->totalmass / i;
    const RANDOM_TYPE range = static_cast<RANDOM_TYPE>(pstate->totalmass);

    riverbuck = -static_cast<long>(myrand(range));
    mountbuck = -static_cast<long>(myrand(range));
    desertbuck = -static_cast<long>(myrand(range));
    forestbuck = -static_cast<long>(myrand(range));
    swampbuck = -static_cast<long>(myrand(range));
    lastplaced = pstate->totalmass;
    return true;
  }

  if (pstate->isleindex > 254) {
    return false;
  }
  long mass = islemass - balance;

  mass = std::min(mass, lastplaced + lastplaced / 50 + 1);
  mass = std::min(mass, static_cast<long>(map.ysize - 6) * (map.ysize - 6));
  mass = std::min(mass, static_cast<long>(map.xsize - 2) * (map.xsize - 2));
  if (mass < 1) {
    return false;
  }
  islemass = static_cast<int>(mass);

  islands[pstate->isleindex].starters = starters;
  freelog(LOG_VERBOSE, "island %i", pstate->isleindex);

  /* A failed island is grown again at half the distance to the
   * smallest size tried, which is one below the smallest size accepted
   * (but at least 1); when that one fails too, the island is given up. */
  const long smallest =
      static_cast<long>(islemass) * min_specific_island_size / 100;
  const int lowest = static_cast<int>(std::max(1L, smallest - 1));
  int size = islemass;

  while (!create_island(size, pstate)) {
    if (size <= lowest) {
      return false;
    }
    size = lowest + (size - lowest) / 2;
  }

  lastplaced = size + 1;
  balance = lastplaced * 10 > islemass ? lastplaced - islemass : 0;
  freelog(LOG_VERBOSE, "ini=%d, plc=%d, bal=%ld, tot=%ld", islemass,
          static_cast<int>(lastplaced), balance, checkmass);

  /* Each bucket grows with the island, then the island is filled from
   * it, in the order river, mountain, desert, forest, swamp. */
  const long m = lastplaced * tilefactor;

  riverbuck += m * map.riverlength;
  if (terrain_control.river_style == R_AS_TERRAIN) {
    fill_island(1, &riverbuck, 1, 1, 1, 1, T_RIVER, T_RIVER, T_RIVER, T_RIVER,
                pstate);
  } else {
    fill_island_rivers(1, &riverbuck, pstate);
  }
  mountbuck += m * map.mountains;
  fill_island(20, &mountbuck, 3, 1, 3, 1, T_HILLS, T_MOUNTAINS, T_HILLS,
              T_MOUNTAINS, pstate);
  desertbuck += m * map.deserts;
  fill_island(40, &desertbuck, map.deserts, map.deserts, map.deserts,
              map.deserts, T_DESERT, T_DESERT, T_DESERT, T_TUNDRA, pstate);
  forestbuck += m * map.forestsize;
  fill_island(60, &forestbuck, map.forestsize, map.swampsize, map.forestsize,
              map.swampsize, T_FOREST, T_JUNGLE, T_FOREST, T_TUNDRA, pstate);
  swampbuck += m * map.swampsize;
  fill_island(80, &swampbuck, map.swampsize, map.swampsize, map.swampsize,
              map.swampsize, T_SWAMP, T_SWAMP, T_SWAMP, T_SWAMP, pstate);

  pstate->isleindex++;
  map.num_continents++;
  return true;
}

void mapgenerator2(void)
{
  struct gen234_state state;
  struct gen234_state *pstate = &state;

  if (map.landpercent > 85) {
    map.generator = 1;
    return;
  }

  pstate->totalmass = static_cast<long>(map.landpercent) * (map.ysize - 7)
                      * (map.xsize - 1) / 100;
  const long totalweight = 100L * game.nplayers;
  long bigfrac = 70, midfrac = 20, smallfrac = 10;

  for (;;) {
    bool done = true;

    /* initworld drops what the previous try allocated. */
    initworld(pstate);
    for (int i = 0; i < game.nplayers; i++) {
      if (!make_island(
              static_cast<int>(bigfrac * pstate->totalmass / totalweight), 1,
              pstate, 95)) {
        done = false;
        break;
      }
    }
    if (done) {
      break;
    }
    freelog(LOG_VERBOSE,
            "Island too small, trying again with all smaller islands.\n");
    /* The new fractions are 1, 4 and 95 per cent of the old bigfrac, each
     * truncated; whole-number arithmetic gives the same values as the
     * fractional factors for every bigfrac of this loop. */
    midfrac += bigfrac * 1 / 100;
    smallfrac += bigfrac * 4 / 100;
    bigfrac = bigfrac * 95 / 100;
    if (midfrac >= bigfrac) {
      discard_island_run();
      freelog(LOG_NORMAL, "Falling back to generator %d.", 1);
      map.generator = 1;
      return;
    }
  }

  for (int i = 0; i < game.nplayers; i++) {
    make_island(static_cast<int>(midfrac * pstate->totalmass / totalweight), 0,
                pstate, 10);
  }
  for (int i = 0; i < game.nplayers; i++) {
    make_island(static_cast<int>(smallfrac * pstate->totalmass / totalweight),
                0, pstate, 10);
  }

  make_plains();
  free_height_map();
  if (checkmass > map.xsize + map.ysize + totalweight) {
    freelog(LOG_VERBOSE, "%ld mass left unplaced", checkmass);
  }
}

void mapgenerator3(void)
{
  struct gen234_state state;
  struct gen234_state *pstate = &state;
  const int nplayers = game.nplayers;

  if (map.landpercent > 80) {
    map.generator = 2;
    return;
  }

  pstate->totalmass = static_cast<long>(map.landpercent) * (map.ysize - 7)
                      * (map.xsize - 1) / 100;

  int landmass = map.xsize * (map.ysize - 6) * map.landpercent / 100;

  if (landmass > 3 * map.ysize + 3 * nplayers) {
    landmass -= 3 * map.ysize;
  }
  int islandmass = landmass / (3 * nplayers);

  if (islandmass < 80) {
    islandmass = landmass / (2 * nplayers);
  }
  if (islandmass < 60 && 2 * nplayers < landmass) {
    islandmass = landmass / nplayers;
  }

  if (map.xsize < 40 || map.ysize < 40) {
    freelog(LOG_NORMAL, "Falling back to generator %d.", 2);
    map.generator = 2;
    return;
  }

  islandmass = CLIP(2, islandmass, 120);
  initworld(pstate);

  int j = 0;

  while (pstate->isleindex - 2 <= nplayers && checkmass > islandmass
         && ++j < 500) {
    make_island(islandmass, 1, pstate, 10);
  }
  if (j >= 500) {
    freelog(LOG_NORMAL, "Generator 3 didn't place all big islands.");
  }

  islandmass = MAX(2, islandmass * 11 / 8);

  while (pstate->isleindex <= 235 && checkmass > islandmass && ++j < 1500) {
    int size;

    if (j < 1000) {
      size =
          static_cast<int>(myrand((islandmass + 1) / 2 + 1)) + islandmass / 2;
    } else {
      size = static_cast<int>(myrand((islandmass + 1) / 2 + 1));
    }
    size = MAX(2, size);
    make_island(size, pstate->isleindex - 2 <= nplayers ? 1 : 0, pstate, 10);
  }

  make_plains();
  free_height_map();
  if (j >= 1500) {
    freelog(LOG_NORMAL, "Generator 3 left %li landmass unplaced.", checkmass);
  } else if (checkmass > map.xsize + map.ysize) {
    freelog(LOG_VERBOSE, "%ld mass left unplaced", checkmass);
  }
}

void mapgenerator4(void)
{
  struct gen234_state state;
  struct gen234_state *pstate = &state;
  const int nplayers = game.nplayers;

  if (nplayers < 2 || map.landpercent > 80) {
    map.generator = 3;
    return;
  }

  int bigweight;

  if (map.landpercent > 60) {
    bigweight = 30;
  } else if (map.landpercent > 40) {
    bigweight = 50;
  } else {
    bigweight = 70;
  }

  const int spares = (map.landpercent - 5) / 30;

  pstate->totalmass = static_cast<long>(map.ysize - 6 - spares)
                      * map.landpercent * (map.xsize - spares) / 100;
  const long totalweight = static_cast<long>(30 + bigweight) * nplayers;
  const long totalmass = pstate->totalmass;

  initworld(pstate);

  int i = 0;

  if (nplayers % 2 == 1) {
    make_island(static_cast<int>(bigweight * 3L * totalmass / totalweight), 3,
                pstate, 10);
    i = 3;
  }
  for (; i < nplayers; i += 2) {
    make_island(static_cast<int>(bigweight * 2L * totalmass / totalweight), 2,
                pstate, 10);
  }
  for (i = 0; i < nplayers; i++) {
    make_island(static_cast<int>(20 * totalmass / totalweight), 0, pstate, 10);
  }
  for (i = 0; i < nplayers; i++) {
    make_island(static_cast<int>(10 * totalmass / totalweight), 0, pstate, 10);
  }

  make_plains();
  free_height_map();
  if (checkmass > map.xsize + map.ysize + totalweight) {
    freelog(LOG_VERBOSE, "%ld mass left unplaced", checkmass);
  }
}
