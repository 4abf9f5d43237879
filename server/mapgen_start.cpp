/*
 * mapgen_start: continent numbers, island records and start positions.
 */
#include "mapgen_start.h"

#include <vector>

#include "city.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "rand.h"
#include "terrain.h"

#include "srv_turn.h" /* save_game */

std::vector<struct isledata> islands;

/* Where problem reports go, as the two fatal messages below say. */
static const char *const WEBSITE_URL = "http://zyr.invalid/";

/* The tiles within reach of a city. */
static constexpr int CITY_TILES = NUM_CITY_TILES;

/* The poles are numbered on their own only on a map that has them: one
 * that does not wrap north to south.  The generator decides this afresh
 * for every generation from the same topology; a loaded map is judged by
 * its own topology here. */
static bool map_has_poles(void)
{
  return !topo_has_flag(TF_WRAPY);
}

/* Sets continent number nr on the land reachable from (x, y) through the
 * eight neighbours; ocean and numbered tiles stop it. */
static void assign_continent_flood(int x, int y, int nr)
{
  std::vector<int> stack;

  stack.push_back(map_pos_to_index(x, y));
  while (!stack.empty()) {
    int index = stack.back();
    int x1, y1;

    stack.pop_back();
    struct tile *ptile = &map.tiles[index];

    if (ptile->terrain == T_OCEAN || ptile->continent != 0) {
      continue;
    }
    ptile->continent = static_cast<std::uint16_t>(nr);
    index_to_map_pos(&x1, &y1, index);
    adjc_iterate(x1, y1, x2, y2) {
      const struct tile *pnext = map_get_tile(x2, y2);

      if (pnext->terrain != T_OCEAN && pnext->continent == 0) {
        stack.push_back(map_pos_to_index(x2, y2));
      }
    } adjc_iterate_end;
  }
}

void assign_continent_numbers(void)
{
  const int ntiles = map_num_tiles();
  int next = 1;

  for (int i = 0; i < ntiles; i++) {
    map.tiles[i].continent = 0;
  }

  if (map.generator != 0 && map_has_poles()) {
    int x, y;

    native_to_map_pos(&x, &y, 0, 0);
    assign_continent_flood(x, y, 1);
    native_to_map_pos(&x, &y, 0, map.ysize - 1);
    assign_continent_flood(x, y, 2);
    next = 3;
  } else if (map.generator != 0 && map.separatepoles) {
    /* No poles, but players are still kept off continents 1 and 2 after a
     * generation with separatepoles (is_starter_close does not ask about
     * the topology).  Numbering from 1 here would put real land, often
     * the largest mass, under those numbers, and the start positions could
     * never be placed.  The numbers stay unused instead, as the island
     * generators leave them on such a map. */
    next = 3;
  }

  for (int i = 0; i < ntiles; i++) {
    const struct tile *ptile = &map.tiles[i];

    if (ptile->terrain != T_OCEAN && ptile->continent == 0) {
      int x, y;

      index_to_map_pos(&x, &y, i);
      assign_continent_flood(x, y, next);
      next++;
    }
  }

  map.num_continents = next - 1;
  freelog(LOG_VERBOSE, "Map has %d continents", map.num_continents);
}

void setup_isledata(void)
{
  qv_assert(map.num_continents > 0);
  islands.assign(static_cast<size_t>(map.num_continents) + 1, isledata{0, 0});

  /* Without separate poles the polar continents hold players too. */
  const int firstcont =
      (map.generator != 0 && map.separatepoles && map_has_poles()) ? 3 : 1;

  whole_map_iterate(x, y) {
    int conts[CITY_TILES];
    int seen_conts = 0;

    city_map_checked_iterate(x, y, cx, cy, map_x, map_y) {
      int cont = map_get_continent(map_x, map_y);

      if (cont < firstcont) {
        continue;
      }
      bool seen = false;

      for (int i = 0; i < seen_conts; i++) {
        if (conts[i] == cont) {
          seen = true;
          break;
        }
      }
      if (!seen) {
        qv_assert(seen_conts < CITY_TILES);
        qv_assert(cont <= map.num_continents);
        conts[seen_conts++] = cont;
      }
    } city_map_checked_iterate_end;

    /* The tile counts for every continent a city near it could stand
     * on, ocean tiles included. */
    const int value = is_good_tile(x, y);

    for (int i = 0; i < seen_conts; i++) {
      islands[conts[i]].goodies += value;
    }
  } whole_map_iterate_end;

  int nextmin = 0;

  for (int c = firstcont; c <= map.num_continents; c++) {
    nextmin = MAX(nextmin, islands[c].goodies);
  }

  int slots = 0;

  while (slots < game.nplayers && nextmin > 0) {
    const int min = nextmin;

    slots = 0;
    nextmin = 0;
    for (int c = firstcont; c <= map.num_continents; c++) {
      const int goodies = islands[c].goodies;

      slots += goodies / min;
      nextmin = MAX(nextmin, goodies / (goodies / min + 1));
    }
    freelog(LOG_VERBOSE,
            "%d starting positions allocated with\n"
            "at least %d resouces per starting position; \n",
            slots, min);
    qv_assert(nextmin < min);
  }

  if (nextmin == 0) {
    freelog(LOG_VERBOSE,
            "If we continue some starting positions will have to have "
            "access to zero resources (as defined in is_good_tile). \n");
    die("Cannot create enough starting position and will abort.\n"
        "Please report this bug at %s",
        WEBSITE_URL);
  }

  for (int c = firstcont; c <= map.num_continents; c++) {
    islands[c].starters = islands[c].goodies / nextmin;
  }
}

void create_start_positions(void)
{
  int dist = 40;

  if (map.xsize / 2 < dist) {
    dist = map.xsize / 2;
  }
  if (map.ysize / 2 < dist) {
    dist = map.ysize / 2;
  }

  if (islands.empty()) {
    setup_isledata();
  }

  int nr = 0;
  int sum = 0;

  qv_assert(static_cast<size_t>(map.num_continents) < islands.size());
  for (int c = 0; c <= map.num_continents; c++) {
    if (islands[c].starters != 0) {
      freelog(LOG_VERBOSE, "starters on isle %i", c);
    }
    sum += islands[c].starters;
  }
  qv_assert(game.nplayers <= nr + sum);

  map.start_positions = static_cast<struct map_position *>(qv_realloc(
      map.start_positions, static_cast<size_t>(MAX(game.nplayers, 1))
                               * sizeof(*map.start_positions)));

  int tries = 0;
  long loops = 0;

  while (nr < game.nplayers) {
    int x, y;

    rand_map_pos(&x, &y);
    const int cont = map_get_continent(x, y);

    qv_assert(static_cast<size_t>(cont) < islands.size());
    if (islands[cont].starters > 0) {
      tries++;
      if (!is_starter_close(x, y, nr, dist)) {
        islands[cont].starters--;
        map.start_positions[nr].x = x;
        map.start_positions[nr].y = y;
        nr++;
      } else if (tries > 900 - 9 * dist) {
        if (dist > 1) {
          dist--;
        }
        tries = 0;
      }
    }

    loops++;
    if (loops >= 10000000 && nr < game.nplayers) {
      char filename[] = "map_core.sav";

      save_game(filename);
      die("The server appears to have gotten into an infinite loop in the "
          "allocation of starting positions, and will abort.\n"
          "The map has been saved into %s.\n"
          "Please report this bug at %s.",
          filename, WEBSITE_URL);
    }
  }

  map.num_start_positions = game.nplayers;
  islands.clear();
}
