/*
 * sanitycheck: the consistency of the whole game state, checked twice a
 * turn, and of single cities after the city code changed them.
 *
 * A broken invariant is a failed invariant check (qv_check, log.h): fatal
 * in the test build, logged once per turn and place in release builds,
 * where the game goes on; the few disagreements the game recovers from
 * are only logged.  Nothing here changes the game (the tally of broken
 * sighting counters that the checks set is only theirs).
 */
#include "sanitycheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* The known masks of all tiles, by tile index, copied in the map pass
 * for the check of the sighting counters. */
std::vector<std::uint32_t> known_masks;

/* One tile's terrain and specials. */
void check_tile_specials(const struct tile *ptile)
{
  const enum tile_terrain_type terrain = ptile->terrain;
  const enum tile_special_type special = ptile->special;

  if (special & S_RAILROAD) {
    qv_check(special & S_ROAD);
  }
  if (special & S_FARMLAND) {
    qv_check(special & S_IRRIGATION);
  }
  if (special & S_SPECIAL_1) {
    qv_check(!(special & S_SPECIAL_2));
  }
  qv_check(terrain >= T_ARCTIC && terrain <= T_TUNDRA);
  if (special & S_MINE) {
    qv_check(get_tile_type(terrain)->mining_result == terrain);
  }
  if (special & S_IRRIGATION) {
    qv_check(get_tile_type(terrain)->irrigation_result == terrain);
  }
}

/* A land tile's continent number, and that of the land next to it.  The
 * relation is symmetric, so each pair of neighbours is compared once:
 * from the tile whose neighbour it is to the east or on the row below
 * (the other four directions are these four reversed). */
void check_tile_continent(const struct tile *ptile, int x, int y)
{
  static constexpr int forward_dirs[] = {DIR8_EAST, DIR8_SOUTHWEST, DIR8_SOUTH,
                                         DIR8_SOUTHEAST};

  if (ptile->terrain == T_OCEAN) {
    qv_check(ptile->continent == 0);
    return;
  }
  qv_check(ptile->continent != 0);
  for (const int dir : forward_dirs) {
    int x1 = x + DIR_DX[dir], y1 = y + DIR_DY[dir];

    if (!normalize_map_pos(&x1, &y1)) {
      continue;
    }
    const struct tile *adjacent = map_get_tile(x1, y1);

    if (adjacent->terrain != T_OCEAN) {
      qv_check(adjacent->continent == ptile->continent);
    }
  }
}

/* The city and the units on a tile stand there; units that share a tile
 * are allied, with each other and with the city there. */
void check_tile_occupants(const struct tile *ptile, int x, int y)
{
  struct city *pcity = ptile->city;

  if (pcity) {
    qv_check(same_pos(pcity->x, pcity->y, x, y));
  }

  unit_list_iterate(&ptile->units, punit) {
    qv_check(same_pos(punit->x, punit->y, x, y));

    if (pcity) {
      qv_check(pplayers_allied(city_owner(pcity), unit_owner(punit)));
    }
    unit_list_iterate(&ptile->units, punit2) {
      qv_check(pplayers_allied(unit_owner(punit2), unit_owner(punit)));
    } unit_list_iterate_end;
  } unit_list_iterate_end;
}

/* Whether a tile of a plain map away from its edges may break one of the
 * invariants of check_tile_specials and check_tile_continent: every one
 * of them folded into one value without a branch, so that a walk over a
 * sound map mispredicts nothing.  Terrain tables: whether mining and
 * irrigation keep the terrain. */
inline bool tile_may_be_broken(const struct tile *ptile, int xsize,
                               const bool *mine_keeps,
                               const bool *irrigation_keeps)
{
  const unsigned terrain = static_cast<unsigned>(ptile->terrain);
  const unsigned special = static_cast<unsigned>(ptile->special);
  const bool in_range = terrain <= static_cast<unsigned>(T_TUNDRA);
  const unsigned known_terrain = in_range ? terrain : 0;
  const bool ocean = terrain == static_cast<unsigned>(T_OCEAN);
  const int continent = ptile->continent;
  bool broken = !in_range;

  broken |= ((special & S_RAILROAD) != 0) & ((special & S_ROAD) == 0);
  broken |= ((special & S_FARMLAND) != 0) & ((special & S_IRRIGATION) == 0);
  broken |= ((special & S_SPECIAL_1) != 0) & ((special & S_SPECIAL_2) != 0);
  broken |= ((special & S_MINE) != 0) & !mine_keeps[known_terrain];
  broken |= ((special & S_IRRIGATION) != 0) & !irrigation_keeps[known_terrain];
  broken |= ocean != (continent == 0);
  /* East, south-west, south and south-east. */
  const struct tile *east = ptile + 1, *southwest = ptile + xsize - 1;
  bool other_land = false;

  for (const struct tile *adjacent :
       {east, southwest, southwest + 1, southwest + 2}) {
    other_land |=
        (adjacent->terrain != T_OCEAN) & (adjacent->continent != continent);
  }
  return broken | (!ocean & other_land);
}

/* The tiles worked by a city, by index in map order, noted by the map
 * pass for the check of the cities. */
std::vector<int> worked_tiles;

/* Every tile in one pass: specials, continents, occupants, and the copy
 * of the known masks. */
void check_map(void)
{
  const int ntiles = map_num_tiles();
  const int xsize = map.xsize, ysize = map.ysize;
  const bool plain = !topo_has_flag(TF_ISO);
  bool mine_keeps[T_TUNDRA + 1], irrigation_keeps[T_TUNDRA + 1];

  for (int t = T_ARCTIC; t <= T_TUNDRA; t++) {
    const enum tile_terrain_type terrain = static_cast<tile_terrain_type>(t);
    const struct tile_type *type = get_tile_type(terrain);

    mine_keeps[t] = type->mining_result == terrain;
    irrigation_keeps[t] = type->irrigation_result == terrain;
  }

  known_masks.resize(static_cast<size_t>(ntiles));
  worked_tiles.clear();
  for (int index = 0, nx = 0, ny = 0; index < ntiles; index++) {
    const struct tile *ptile = &map.tiles[index];
    int x, y;

    native_to_map_pos(&x, &y, nx, ny);
    /* Inside: the four forward neighbours at fixed index offsets. */
    const bool inside =
        plain && nx >= 1 && nx + 1 < xsize && ny >= 1 && ny + 1 < ysize;

    if (++nx == xsize) {
      nx = 0;
      ny++;
    }
    known_masks[static_cast<size_t>(index)] = ptile->known;
    if (!inside
        || tile_may_be_broken(ptile, xsize, mine_keeps, irrigation_keeps)) {
      check_tile_specials(ptile);
      check_tile_continent(ptile, x, y);
    }
    if (ptile->city || unit_list_size(&ptile->units) > 0) {
      check_tile_occupants(ptile, x, y);
    }
    if (ptile->worked) {
      worked_tiles.push_back(index);
    }
  }
}

/* The sighting counters of every player on every tile.  A recount reads
 * them all: every invariant of every tile is first folded into two values
 * without a branch per tile (a loop the compiler turns into vector code);
 * only when they show a broken one are the player's tiles gone through
 * again, an assertion at a time, to report the first tile that breaks it.
 * Without a recount only the players whose tally (kept where the counters
 * change, see maphand.h) shows broken tiles are gone through.  Either
 * way the tally is set to what was found. */
void check_fow(bool recount)
{
  const int ntiles = map_num_tiles();
  const std::vector<std::uint32_t> &known = known_masks;

  players_iterate(pplayer) {
    const struct player_seen_arrays c = map_get_seen_arrays(pplayer);

    if (!c.seen) {
      continue;
    }
    const int bit = pplayer->player_no;

    if (!recount && map_broken_seen_tally(pplayer) == 0) {
      continue;
    }
    if (recount) {
      /* The largest counter; non-zero when own is above seen, or a known
       * tile has pending sightings. */
      std::uint16_t top = 0, broken = 0;

      for (int i = 0; i < ntiles; i++) {
        const std::uint16_t most =
            std::max(c.seen[i], std::max(c.own_seen[i], c.pending_seen[i]));
        const std::uint16_t is_known =
            static_cast<std::uint16_t>(-static_cast<std::uint16_t>(
                (known[static_cast<size_t>(i)] >> bit) & 1));

        top = std::max(top, most);
        broken |= static_cast<std::uint16_t>(c.own_seen[i] > c.seen[i])
                  | static_cast<std::uint16_t>(is_known & c.pending_seen[i]);
      }
      if (top < SEEN_LIMIT && broken == 0) {
        map_set_broken_seen_tally(pplayer, 0);
        continue;
      }
    }
    int broken_tiles = 0;

    for (int i = 0; i < ntiles; i++) {
      const bool is_known = ((known[static_cast<size_t>(i)] >> bit) & 1) != 0;

      qv_check(c.seen[i] < SEEN_LIMIT);
      qv_check(c.own_seen[i] < SEEN_LIMIT);
      qv_check(c.pending_seen[i] < SEEN_LIMIT);
      qv_check(c.own_seen[i] <= c.seen[i]);
      if (is_known) {
        qv_check(c.pending_seen[i] == 0);
      }
      broken_tiles += static_cast<int>(seen_counters_broken(
          c.seen[i], c.own_seen[i], c.pending_seen[i], is_known));
    }
    map_set_broken_seen_tally(pplayer, broken_tiles);
  } players_iterate_end;
}

void check_misc(void)
{
  int nbarbs = 0;

  players_iterate(pplayer) {
    if (is_barbarian(pplayer)) {
      nbarbs++;
    }
  } players_iterate_end;
  qv_check(nbarbs == game.nbarbarians);
  qv_check(game.nplayers <= MAX_NUM_PLAYER_SLOTS);
}

void check_cities(void)
{
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      qv_check(city_owner(pcity) == pplayer);
      sanity_check_city(pcity);
    } city_list_iterate_end;
  } players_iterate_end;

  for (const int index : worked_tiles) {
    struct city *pcity = map.tiles[index].worked;
    int x, y, city_x, city_y;

    index_to_map_pos(&x, &y, index);
    qv_check(map_to_city_map(&city_x, &city_y, pcity, x, y));
    if (pcity->city_map[city_x][city_y] != C_TILE_WORKER) {
      freelog(LOG_ERROR,
              "%d,%d is listed as being worked by %s on the map, but %s "
              "lists the tile %d,%d as having status %d\n",
              x, y, pcity->name, pcity->name, city_x, city_y,
              pcity->city_map[city_x][city_y]);
    }
  }
}

void check_units(void)
{
  players_iterate(pplayer) {
    unit_list_iterate(pplayer->units, punit) {
      const int x = punit->x, y = punit->y;

      qv_check(unit_owner(punit) == pplayer);
      qv_check(is_normal_map_pos(x, y));

      if (punit->homecity != 0) {
        qv_check(player_find_city_by_id(pplayer, punit->homecity));
      }

      if (!can_unit_continue_current_activity(punit)) {
        freelog(LOG_ERROR,
                "%s at %d,%d (%s) has activity %s, which it can't continue!",
                unit_name(punit->type), x, y, map_get_tile_info_text(x, y),
                get_activity_text(punit->activity));
      }

      const struct city *pcity = map_get_city(x, y);

      if (pcity) {
        qv_check(pplayers_allied(city_owner(pcity), pplayer));
      } else if (map_get_terrain(x, y) == T_OCEAN) {
        qv_check(ground_unit_transporter_capacity(x, y, pplayer) >= 0);
      }

      qv_check(punit->moves_left >= 0);
      qv_check(punit->hp > 0);

      if (!pcity && map_get_terrain(x, y) == T_OCEAN
          && is_ground_unit(punit)) {
        qv_check(punit->transported_by != -1);

        const struct unit *ptrans = find_unit_by_id(punit->transported_by);

        qv_check(ptrans);
        qv_check(!is_ground_unit(ptrans));
      }

      /* No transporter carries more than it holds. */
      int carried = 0;

      unit_list_iterate(&map_get_tile(x, y)->units, pcargo) {
        if (pcargo->transported_by == punit->id) {
          carried++;
        }
      } unit_list_iterate_end;
      qv_check(carried <= get_transporter_capacity(punit));
    } unit_list_iterate_end;
  } players_iterate_end;
}

void check_players(void)
{
  players_iterate(pplayer) {
    int palaces = 0;

    city_list_iterate(pplayer->cities, pcity) {
      if (city_got_building(pcity, B_PALACE)) {
        palaces++;
      }
    } city_list_iterate_end;
    qv_check(palaces <= 1);

    players_iterate(pplayer2) {
      const struct player_diplstate *state =
          pplayer_get_diplstate(pplayer, pplayer2);
      const struct player_diplstate *state2 =
          pplayer_get_diplstate(pplayer2, pplayer);

      qv_check(state->type == state2->type);
      if (state->type == DS_CEASEFIRE) {
        qv_check(state->turns_left == state2->turns_left);
      }
    } players_iterate_end;
  } players_iterate_end;

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    const struct player *pplayer = &game.players[i];

    if (!pplayer->is_alive) {
      qv_check(unit_list_size(&pplayer->units) == 0);
      qv_check(city_list_size(&pplayer->cities) == 0);
    }
    qv_check(!pplayer->is_dying);
  }
}

/* The reasons a city-map tile the city marks as worked or empty (the
 * status word) cannot be worked, each logged. */
void log_unworkable_tile(struct city *pcity, int city_x, int city_y,
                         const char *status)
{
  int map_x, map_y;

  city_map_to_map(&map_x, &map_y, pcity, city_x, city_y);

  const struct tile *ptile = map_get_tile(map_x, map_y);
  const struct player *pplayer = city_owner(pcity);

  if (is_enemy_unit_tile(ptile, pplayer)) {
    freelog(LOG_ERROR,
            "Tile at %s->%d,%d marked as %s but occupied by an enemy unit!",
            pcity->name, city_x, city_y, status);
  }
  if (game.borders > 0 && ptile->owner && ptile->owner != pplayer) {
    freelog(LOG_ERROR,
            "Tile at %s->%d,%d marked as %s but in enemy territory!",
            pcity->name, city_x, city_y, status);
  }
  if (!city_can_work_tile(pcity, city_x, city_y)) {
    freelog(LOG_ERROR, "Tile at %s->%d,%d marked as %s but is unavailable!",
            pcity->name, city_x, city_y, status);
  }
}

} // namespace

namespace {

void check_all(bool recount_sightings)
{
  check_map();
  check_fow(recount_sightings);
  check_misc();
  check_cities();
  check_units();
  check_players();
}

} // namespace

void sanity_check(void)
{
  check_all(true);
}

void sanity_check_tallied(void)
{
  check_all(false);
}

void real_sanity_check_city(struct city *pcity, const char *file, int line)
{
  qv_check(pcity->size >= 1);
  qv_check(is_normal_map_pos(pcity->x, pcity->y));
  unit_list_iterate(&pcity->units_supported, punit) {
    qv_check(punit->homecity == pcity->id);
    qv_check(punit->owner == pcity->owner);
  } unit_list_iterate_end;

  int workers = 0;

  city_map_iterate(x, y) {
    int map_x, map_y;

    if (!city_map_to_map(&map_x, &map_y, pcity, x, y)) {
      qv_check(get_worker_city(pcity, x, y) == C_TILE_UNAVAILABLE);
      continue;
    }

    const struct tile *ptile = map_get_tile(map_x, map_y);

    switch (get_worker_city(pcity, x, y)) {
    case C_TILE_WORKER:
      workers++;
      if (ptile->worked != pcity) {
        freelog(LOG_ERROR,
                "Tile at %s->%d,%d marked as worked but main map "
                "disagrees!",
                pcity->name, x, y);
      }
      log_unworkable_tile(pcity, x, y, "worked");
      break;
    case C_TILE_EMPTY:
      if (ptile->worked && ptile->worked != pcity) {
        freelog(LOG_ERROR,
                "Tile at %s->%d,%d marked as empty but worked by %s!",
                pcity->name, x, y, ptile->worked->name);
      }
      log_unworkable_tile(pcity, x, y, "empty");
      break;
    case C_TILE_UNAVAILABLE:
      if (city_can_work_tile(pcity, x, y)) {
        freelog(LOG_ERROR,
                "Tile at %s->%d,%d marked as unavailable but seems to be "
                "available!",
                pcity->name, x, y);
      }
      break;
    }
  } city_map_iterate_end;

  if (workers + city_specialists(pcity) != pcity->size + 1) {
    qv_check_fail("%s is illegal (size%d w%d e%d t%d s%d) in %s line %d",
                  pcity->name, pcity->size, workers, pcity->ppl_elvis,
                  pcity->ppl_taxman, pcity->ppl_scientist, file, line);
  }
}
