/*
 * maphand: the players' map knowledge, vision, fog of war, shared vision,
 * and the tile and map information to the players.
 */
#include "maphand.h"

#include <array>
#include <cstring>

#include "city.h"
#include "citytools.h"
#include "game.h"
#include "log.h"
#include "mem.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "sernet.h"
#include "srv_main.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* The tile packet's owner for a tile without a border owner. */
constexpr int NO_TILE_OWNER = 65535;

/* What a player remembers of a tile nobody has told it about. */
constexpr std::int16_t NEVER_SEEN_YEAR = -4000;

// The player's bit in the 32-bit masks known, gives_shared_vision and really_gives_vision, so
// player numbers must stay below 32. Player 3 has the mask 8.
std::uint32_t player_mask(const struct player *pplayer)
{
  return std::uint32_t{1} << pplayer->player_no;
}

/* The memory of a tile; the tile must be normal. */
struct player_tile *ptile_of(int x, int y, const struct player *pplayer)
{
  return map_get_player_tile(x, y, pplayer);
}

/* The sighting counters of a tile, each a reference into its array of
 * the player's block (seen, then own_seen, then pending_seen); the tile
 * must be normal. */
struct seen_refs {
  std::uint16_t &seen, &own_seen, &pending_seen;
};

// The three arrays lie one after the other in a single allocation. On a map of 4000 tiles, index 5
// uses elements 5, 4005 and 8005 of the block. The result refers into the block itself, so writes
// through it change the player's counters, and it must not be used after player_map_free.
struct seen_refs pseen_of(int x, int y, const struct player *pplayer)
{
  const size_t index =
      static_cast<size_t>(map_pos_to_index(x, y)); /* asserts normal */
  const size_t ntiles = static_cast<size_t>(map_num_tiles());
  std::uint16_t *block = pplayer->private_seen;

  qv_assert(block != nullptr);
  return seen_refs{block[index], block[ntiles + index],
                   block[2 * ntiles + index]};
}

/* Per player slot: the tiles whose counters are broken (see
 * map_broken_seen_tally).  Only the changes made here move it; the
 * known bits a loaded game sets directly are caught by the next
 * recount. */
int broken_seen_tally[MAX_NUM_PLAYER_SLOTS];

bool refs_broken(const struct seen_refs &c, bool known)
{
  return seen_counters_broken(c.seen, c.own_seen, c.pending_seen, known);
}

/* f changes the counters of the tile or its known bit; the tally follows
 * the tile's broken state.  Players without counters have no tally. */
template <typename F>
void change_tile_seen(int x, int y, const struct player *pplayer, F &&f)
{
  // Without a block there is nothing to compare, but f still has to run, since it may only be
  // changing a known bit.
  if (!pplayer->private_seen) {
    f();
    return;
  }
  // c holds references, so the second refs_broken call below sees the values f has written, while
  // was_broken keeps the state from before.
  const struct seen_refs c = pseen_of(x, y, pplayer);
  const bool was_broken = refs_broken(c, map_is_known(x, y, pplayer));

  f();
  // The difference is +1 when the tile became broken, -1 when it was repaired and 0 when its state
  // stayed the same.
  broken_seen_tally[pplayer->player_no] +=
      static_cast<int>(refs_broken(c, map_is_known(x, y, pplayer)))
      - static_cast<int>(was_broken);
}

/* Every player that pplayer really gives its vision to, ascending. */
template <typename F> void receivers_iterate(struct player *pplayer, F &&f)
{
  players_iterate(pother) {
    if (really_gives_vision(pplayer, pother)) {
      f(pother);
    }
  } players_iterate_end;
}

// Sets up one tile in freshly allocated arrays whose contents are still undefined. That is why the
// counters are written directly: change_tile_seen would first judge the old state from garbage and
// spoil the tally. It is also why the city pointer is overwritten without being freed.
void player_tile_init(int x, int y, struct player *pplayer)
{
  struct player_tile *plrtile = ptile_of(x, y, pplayer);
  const struct seen_refs plrseen = pseen_of(x, y, pplayer);

  plrtile->terrain = T_UNKNOWN;
  plrtile->special = S_NO_SPECIAL;
  plrtile->city = nullptr;
  plrseen.seen = 0;
  plrseen.pending_seen = 0;
  // The sighting goes where change_tile_vision would have put it: a real one on a known tile, a
  // pending one on an unknown tile. enable_fog_of_war later withdraws exactly this one, so a tile
  // left without it would trip the counter asserts there.
  if (!game.fogofwar_old) {
    /* Without fog every tile carries one permanent sighting. */
    if (map_is_known(x, y, pplayer)) {
      plrseen.seen = 1;
    } else {
      plrseen.pending_seen = 1;
    }
  }
  // The permanent sighting is the player's own, and fog_area lowers seen and own_seen together, so
  // both must start equal.
  plrseen.own_seen = plrseen.seen;
  plrtile->last_updated = NEVER_SEEN_YEAR;
  /* The arrays are new and the tally was reset: only the new state
   * counts. */
  broken_seen_tally[pplayer->player_no] +=
      static_cast<int>(refs_broken(plrseen, map_is_known(x, y, pplayer)));
}

/* seen and own_seen of pplayer, and seen of its receivers. */
void shared_vision_change_seen(int x, int y, struct player *pplayer,
                               int change)
{
  // own_seen moves for pplayer alone, because it records what the player sees without help. It is
  // the amount that give_shared_vision adds to a receiver and remove_shared_vision takes away
  // again. Receivers of receivers need no extra step, since really_gives_vision already includes
  // them.
  map_change_seen(x, y, pplayer, change);
  map_change_own_seen(x, y, pplayer, change);
  receivers_iterate(pplayer, [&](struct player *pother) {
    map_change_seen(x, y, pother, change);
  });
}

/* The tiles of the player's cities around (x, y) may have changed status
 * now that the player knows (x, y). */
void update_own_cities_around(struct player *pplayer, int x, int y)
{
  city_map_checked_iterate(x, y, cx, cy, cmx, cmy) {
    struct city *pcity = map_get_city(cmx, cmy);

    if (pcity && city_owner(pcity) == pplayer) {
      update_city_tile_status_map(pcity, x, y);
    }
  } city_map_checked_iterate_end;
  sync_cities();
}

/* The tile comes into the player's sight. */
void really_unfog_area(struct player *pplayer, int x, int y)
{
  // Read before map_set_known below, which would make every tile look known already and skip the
  // city update at the end.
  const bool old_known = map_is_known(x, y, pplayer);

  freelog(LOG_DEBUG, "really unfogging %d,%d\n", x, y);
  // The bit has to be set before the tile is sent, or send_tile_info_always would report the tile
  // as unknown.
  map_set_known(x, y, pplayer);

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    send_unit_info(pplayer, punit);
  } unit_list_iterate_end;

  reality_check_city(pplayer, x, y);
  if (struct city *pcity = map_get_city(x, y)) {
    send_city_info(pplayer, pcity);
  }

  // The callers have raised the seen counter already, so this call also refreshes the player's
  // memory of the tile before sending it. No separate update_tile_knowledge is needed here, unlike
  // in really_show_area.
  send_tile_info_always(pplayer, &pplayer->connections, x, y);

  if (!old_known) {
    update_own_cities_around(pplayer, x, y);
  }
}

/* The pending sightings of the square turn into real ones.  The counter
 * is emptied before its sightings are added, so the unfog_area they run
 * finds nothing pending here again. */
void reveal_pending_seen(struct player *pplayer, int x, int y, int len)
{
  // Each pending sighting is replayed through unfog_area rather than added to the counter, because
  // pending ones were never passed on to the receivers. With 2 pending on a tile, two calls raise
  // seen and own_seen by 2, and seen of each receiver by 2 as well.
  square_iterate(x, y, len, x1, y1) {
    const int pending = map_get_pending_seen(pplayer, x1, y1);

    map_set_pending_seen(pplayer, x1, y1, 0);
    for (int i = 0; i < pending; i++) {
      unfog_area(pplayer, x1, y1, 0);
    }
  } square_iterate_end;
}

/* The last sighting of the tile is gone. */
void really_fog_area(struct player *pplayer, int x, int y)
{
  freelog(LOG_DEBUG, "Fogging %i,%i. Previous fog: %i.", x, y,
          map_get_seen(x, y, pplayer));
  qv_assert(map_get_seen(x, y, pplayer) == 0);

  // Only the year is stamped. Terrain and special stay as last remembered, and as the counter is 0
  // the call below sends that memory as a fogged tile.
  update_player_tile_last_seen(pplayer, x, y);
  send_tile_info_always(pplayer, &pplayer->connections, x, y);
}

// Makes the tile known and brings the memory of it up to date, but adds no sighting. Unless the
// counter was already above 0, the tile therefore ends up known and fogged.
void really_show_area(struct player *pplayer, int x, int y)
{
  const bool old_known = map_is_known(x, y, pplayer);

  freelog(LOG_DEBUG, "Showing %i,%i", x, y);
  if (map_is_known_and_seen(x, y, pplayer)) {
    return;
  }

  map_set_known(x, y, pplayer);
  // The memory must be filled in by hand before sending: with a counter of 0,
  // send_tile_info_always sends what is remembered without refreshing it, which for a new tile
  // would be T_UNKNOWN.
  update_tile_knowledge(pplayer, x, y);
  update_player_tile_last_seen(pplayer, x, y);
  send_tile_info_always(pplayer, &pplayer->connections, x, y);

  reality_check_city(pplayer, x, y);
  if (struct city *pcity = map_get_city(x, y)) {
    update_dumb_city(pplayer, pcity);
    send_city_info(pplayer, pcity);
  }

  // Units are sent only for a tile in sight; a tile that is merely shown reveals its terrain and
  // city but not who stands on it.
  if (map_get_seen(x, y, pplayer) > 0) {
    unit_list_iterate(map_get_tile(x, y)->units, punit) {
      send_unit_info(pplayer, punit);
    } unit_list_iterate_end;
  }

  if (!old_known) {
    update_own_cities_around(pplayer, x, y);
  }
}

/* One sighting more (+1) or fewer (-1) of the tile: a real one when the
 * player knows it, else a pending one. */
void change_tile_vision(struct player *pplayer, int x, int y, int change)
{
  // Adding and withdrawing may take different branches for the same sighting. One added while the
  // tile is unknown is pending; when the tile becomes known, reveal_pending_seen makes it real,
  // and the withdrawal then rightly goes through fog_area.
  if (map_is_known(x, y, pplayer)) {
    if (change > 0) {
      unfog_area(pplayer, x, y, 0);
    } else {
      fog_area(pplayer, x, y, 0);
    }
  } else if (change > 0) {
    increment_pending_seen(pplayer, x, y);
  } else {
    decrement_pending_seen(pplayer, x, y);
  }
}

/* The same for every tile of the city map around (x, y). */
void change_city_area_vision(struct player *pplayer, int x, int y, int change)
{
  // The outer buffering spans the whole city area, while unfog_area and fog_area buffer again
  // inside it for each tile, so every buffer call needs its matching unbuffer.
  buffer_shared_vision(pplayer);
  city_map_checked_iterate(x, y, cx, cy, mx, my) {
    change_tile_vision(pplayer, mx, my, change);
  } city_map_checked_iterate_end;
  unbuffer_shared_vision(pplayer);
}

/* Every player's really_gives_vision from gives_shared_vision: the
 * closure, without the player itself. */
void create_vision_dependencies(void)
{
  // Starting again from the direct gifts drops indirect ones that no longer have a path, which
  // matters when vision is removed.
  players_iterate(pplayer) {
    pplayer->really_gives_vision = pplayer->gives_shared_vision;
  } players_iterate_end;

  bool added;

  // Passes repeat until one adds nothing, since a bit added late can open a new path for a player
  // handled earlier. If 1 gives to 2 and 2 gives to 3, then 1 also gives to 3. Bits are only ever
  // added here, so the loop ends.
  do {
    added = false;
    players_iterate(pa) {
      players_iterate(pb) {
        if (pb == pa || !really_gives_vision(pa, pb)) {
          continue;
        }
        players_iterate(pc) {
          // The test against pa keeps a circle, such as 1 to 2 and 2 to 1, from making a player
          // its own receiver, which would count its sightings twice.
          if (pc != pa && really_gives_vision(pb, pc)
              && !really_gives_vision(pa, pc)) {
            pa->really_gives_vision |= player_mask(pc);
            added = true;
          }
        } players_iterate_end;
      } players_iterate_end;
    } players_iterate_end;
  } while (added);
}

using vision_masks = std::array<std::uint32_t, MAX_NUM_PLAYER_SLOTS>;

vision_masks save_vision_masks(void)
{
  // Zeroed first, so slots that the iteration does not visit hold an empty mask.
  vision_masks saved{};

  players_iterate(pplayer) {
    saved[pplayer->player_no] = pplayer->really_gives_vision;
  } players_iterate_end;
  return saved;
}

// Hands over one tile of pfrom's knowledge, without passing it on to the receivers of pdest. A
// tile pdest sees for itself is left alone. Otherwise a tile pfrom sees now is always taken, and
// one pfrom only remembers is taken when pdest does not know it or has the older memory: 1510
// replaces 1500, but not the reverse.
void really_give_tile_info_from_player_to_player(struct player *pfrom,
                                                 struct player *pdest, int x,
                                                 int y)
{
  if (map_is_known_and_seen(x, y, pdest)) {
    return;
  }

  struct player_tile *from_tile = ptile_of(x, y, pfrom);
  struct player_tile *dest_tile = ptile_of(x, y, pdest);

  if (!map_is_known_and_seen(x, y, pfrom)) {
    if (!map_is_known(x, y, pfrom)) {
      return;
    }
    /* Equal years keep what pdest remembers. */
    if (map_is_known(x, y, pdest)
        && from_tile->last_updated <= dest_tile->last_updated) {
      return;
    }
  }

  // Known before sending, as otherwise pdest would be told that the tile is unknown.
  map_set_known(x, y, pdest);
  dest_tile->terrain = from_tile->terrain;
  dest_tile->special = from_tile->special;
  dest_tile->last_updated = from_tile->last_updated;
  send_tile_info_always(pdest, &pdest->connections, x, y);

  // pdest remembers a city that pfrom does not, or a different one, so that memory is checked
  // against the real map instead of being trusted or simply dropped.
  if (dest_tile->city
      && (!from_tile->city || from_tile->city->id != dest_tile->city->id)) {
    reality_check_city(pdest, x, y);
  }
  if (from_tile->city) {
    // The contents are copied into a record of pdest's own. Sharing the pointer would let
    // player_map_free release the same record once for each player.
    if (!dest_tile->city) {
      dest_tile->city =
          static_cast<struct dumb_city *>(qv_malloc(sizeof(struct dumb_city)));
    }
    *dest_tile->city = *from_tile->city;
    send_city_info_at_tile(pdest, &pdest->connections, nullptr, x, y);
  }

  // The tile is known now, and sightings on known tiles are withdrawn from the real counter, so
  // none may stay pending.
  reveal_pending_seen(pdest, x, y, 0);
  update_own_cities_around(pdest, x, y);
}

} // namespace

/* ---- queries ------------------------------------------------------------ */

bool map_is_known(int x, int y, const struct player *pplayer)
{
  return tile_is_known(map_get_tile(x, y), pplayer);
}

bool map_is_known_and_seen(int x, int y, const struct player *pplayer)
{
  // The known bit is tested first, so the counters are not touched for an unknown tile, even when
  // the player has no counter block.
  return map_is_known(x, y, pplayer) && pseen_of(x, y, pplayer).seen > 0;
}

enum known_type map_get_known(int x, int y, struct player *pplayer)
{
  if (!map_is_known(x, y, pplayer)) {
    return TILE_UNKNOWN;
  }
  return pseen_of(x, y, pplayer).seen == 0 ? TILE_KNOWN_FOGGED : TILE_KNOWN;
}

int map_get_seen(int x, int y, const struct player *pplayer)
{
  return pseen_of(x, y, pplayer).seen;
}

int map_get_own_seen(int x, int y, const struct player *pplayer)
{
  const int own_seen = pseen_of(x, y, pplayer).own_seen;

  // Own sightings of an unknown tile belong in pending_seen. Finding one here means that a counter
  // was raised without the tile being made known.
  if (own_seen != 0) {
    qv_assert(map_is_known(x, y, pplayer));
  }
  return own_seen;
}

struct player_tile *map_get_player_tile(int x, int y,
                                        const struct player *pplayer)
{
  const int index = map_pos_to_index(x, y); /* asserts a normal position */

  qv_assert(pplayer->private_map != nullptr);
  return pplayer->private_map + index;
}

struct player_tile_seen map_get_player_tile_seen(int x, int y,
                                                 const struct player *pplayer)
{
  const struct seen_refs c = pseen_of(x, y, pplayer);

  return player_tile_seen{c.seen, c.own_seen, c.pending_seen};
}

struct player_seen_arrays map_get_seen_arrays(const struct player *pplayer)
{
  const std::uint16_t *block = pplayer->private_seen;
  const size_t ntiles = static_cast<size_t>(map_num_tiles());

  if (!block) {
    // A player without a map gets three null pointers, so callers have to test before indexing.
    // Otherwise the pointers lead into the live block and end with it.
    return player_seen_arrays{nullptr, nullptr, nullptr};
  }
  return player_seen_arrays{block, block + ntiles, block + 2 * ntiles};
}

// Looks at the tile and its neighbours for land. Such land counts when the player knows it or one
// of its orthogonal neighbours, known ocean included. A computer player without the H_MAP handicap
// needs no knowledge, so any land in the square is enough.
bool is_coast_seen(int x, int y, struct player *pplayer)
{
  const bool sees_whole_map = !ai_handicap(pplayer, H_MAP);

  square_iterate(x, y, 1, x1, y1) {
    if (map_get_terrain(x1, y1) == T_OCEAN) {
      continue;
    }
    if (sees_whole_map || map_is_known(x1, y1, pplayer)) {
      return true;
    }
    cardinal_adjc_iterate(x1, y1, x2, y2) {
      if (map_is_known(x2, y2, pplayer)) {
        return true;
      }
    } cardinal_adjc_iterate_end;
  } square_iterate_end;
  return false;
}

/* ---- knowledge and counters -------------------------------------------- */

void map_set_known(int x, int y, struct player *pplayer)
{
  // The known field is shared by all players, one bit each, so the change must leave the other
  // bits as they are.
  change_tile_seen(x, y, pplayer,
                   [&] { map_get_tile(x, y)->known |= player_mask(pplayer); });
}

void map_clear_known(int x, int y, struct player *pplayer)
{
  change_tile_seen(x, y, pplayer, [&] {
    map_get_tile(x, y)->known &= ~player_mask(pplayer);
  });
}

int map_broken_seen_tally(const struct player *pplayer)
{
  return broken_seen_tally[pplayer->player_no];
}

void map_set_broken_seen_tally(const struct player *pplayer, int count)
{
  broken_seen_tally[pplayer->player_no] = count;
}

void map_change_seen(int x, int y, struct player *pplayer, int change)
{
  const struct seen_refs plrseen = pseen_of(x, y, pplayer);
  // Computed as int so that the assert can see a bad result. Taking 1 from a counter of 0 gives -1
  // here, whereas in 16 bits it would silently become 65535.
  const int seen = plrseen.seen + change;

  /* A counter below 0 or past 16 bits is a withdrawal that never had its
   * sighting, or a sighting never withdrawn. */
  qv_assert(seen >= 0 && seen <= UINT16_MAX);
  change_tile_seen(x, y, pplayer,
                   [&] { plrseen.seen = static_cast<std::uint16_t>(seen); });
}

void map_change_own_seen(int x, int y, struct player *pplayer, int change)
{
  const struct seen_refs plrseen = pseen_of(x, y, pplayer);
  const int own_seen = plrseen.own_seen + change;

  qv_assert(own_seen >= 0 && own_seen <= UINT16_MAX);
  change_tile_seen(x, y, pplayer, [&] {
    plrseen.own_seen = static_cast<std::uint16_t>(own_seen);
  });
}

void update_tile_knowledge(struct player *pplayer, int x, int y)
{
  struct player_tile *plrtile = ptile_of(x, y, pplayer);

  // The year of the memory is not touched; callers that need it call update_player_tile_last_seen
  // as well.
  plrtile->terrain = map_get_terrain(x, y);
  plrtile->special = map_get_special(x, y);
}

void update_player_tile_last_seen(struct player *pplayer, int x, int y)
{
  ptile_of(x, y, pplayer)->last_updated = static_cast<std::int16_t>(game.year);
}

void increment_pending_seen(struct player *pplayer, int x, int y)
{
  const struct seen_refs plrseen = pseen_of(x, y, pplayer);

  qv_assert(plrseen.pending_seen < UINT16_MAX);
  change_tile_seen(x, y, pplayer, [&] { plrseen.pending_seen++; });
}

void decrement_pending_seen(struct player *pplayer, int x, int y)
{
  const struct seen_refs plrseen = pseen_of(x, y, pplayer);

  // A withdrawal needs a pending sighting to match; going below 0 would wrap the unsigned counter
  // to 65535.
  qv_assert(plrseen.pending_seen != 0);
  change_tile_seen(x, y, pplayer, [&] { plrseen.pending_seen--; });
}

int map_get_pending_seen(struct player *pplayer, int x, int y)
{
  return pseen_of(x, y, pplayer).pending_seen;
}

void map_set_pending_seen(struct player *pplayer, int x, int y, int value)
{
  qv_assert(value >= 0 && value <= UINT16_MAX);
  change_tile_seen(x, y, pplayer, [&] {
    pseen_of(x, y, pplayer).pending_seen = static_cast<std::uint16_t>(value);
  });
}

/* ---- vision ------------------------------------------------------------- */

void unfog_area(struct player *pplayer, int x, int y, int len)
{
  CHECK_MAP_POS(x, y);
  buffer_shared_vision(pplayer);
  square_iterate(x, y, len, x1, y1) {
    // The counters go up before the tests below, so a value of 1 marks the first sighting. Going
    // from 0 to 1 brings the tile into sight, while going from 1 to 2 changes nothing the player
    // can see and sends nothing.
    shared_vision_change_seen(x1, y1, pplayer, +1);
    if (map_get_seen(x1, y1, pplayer) == 1 || !map_is_known(x1, y1, pplayer)) {
      really_unfog_area(pplayer, x1, y1);
    }
    receivers_iterate(pplayer, [&](struct player *pother) {
      if (map_get_seen(x1, y1, pother) == 1 || !map_is_known(x1, y1, pother)) {
        really_unfog_area(pother, x1, y1);
      }
      // The tile is known to the receiver by now, so the sightings it had pending there become
      // real and travel on to its own receivers.
      reveal_pending_seen(pother, x1, y1, 0);
    });
  } square_iterate_end;
  // pplayer's own pending sightings follow once the whole square is known. Each runs unfog_area
  // with radius 0, so the recursion stays on single tiles.
  reveal_pending_seen(pplayer, x, y, len);
  unbuffer_shared_vision(pplayer);
}

void fog_area(struct player *pplayer, int x, int y, int len)
{
  CHECK_MAP_POS(x, y);
  buffer_shared_vision(pplayer);
  square_iterate(x, y, len, x1, y1) {
    if (map_is_known(x1, y1, pplayer)) {
      // The mirror of unfog_area: the counters go down first, and a value of 0 means the last
      // sighting has gone. From 2 to 1 the tile stays in sight. Each receiver is tested by its own
      // counter, as it may still see the tile by other means.
      shared_vision_change_seen(x1, y1, pplayer, -1);
      if (map_get_seen(x1, y1, pplayer) == 0) {
        really_fog_area(pplayer, x1, y1);
      }
      receivers_iterate(pplayer, [&](struct player *pother) {
        if (map_get_seen(x1, y1, pother) == 0) {
          really_fog_area(pother, x1, y1);
        }
      });
    } else {
      // An unknown tile has only a pending sighting to withdraw. Receivers are left out because
      // pending sightings were never shared with them.
      decrement_pending_seen(pplayer, x1, y1);
    }
  } square_iterate_end;
  unbuffer_shared_vision(pplayer);
}

void show_area(struct player *pplayer, int x, int y, int len)
{
  CHECK_MAP_POS(x, y);
  buffer_shared_vision(pplayer);
  square_iterate(x, y, len, x1, y1) {
    really_show_area(pplayer, x1, y1);
    receivers_iterate(pplayer, [&](struct player *pother) {
      really_show_area(pother, x1, y1);
      // Showing a tile adds no sighting by itself, but it makes those already pending real, so a
      // tile shown here can end up in full sight.
      reveal_pending_seen(pother, x1, y1, 0);
    });
  } square_iterate_end;
  reveal_pending_seen(pplayer, x, y, len);
  unbuffer_shared_vision(pplayer);
}

void map_unfog_pseudo_city_area(struct player *pplayer, int x, int y)
{
  freelog(LOG_DEBUG, "Unfogging city area at %i,%i", x, y);
  // Only a position is needed, not a city. Each call must be balanced by one
  // map_fog_pseudo_city_area for the same player and place, or the area stays in sight for good.
  change_city_area_vision(pplayer, x, y, +1);
}

void map_fog_pseudo_city_area(struct player *pplayer, int x, int y)
{
  freelog(LOG_DEBUG, "Fogging city area at %i,%i", x, y);
  change_city_area_vision(pplayer, x, y, -1);
}

void map_unfog_city_area(struct city *pcity)
{
  if (!pcity) {
    freelog(LOG_ERROR, "Attempting to unfog non-existent city");
    return;
  }
  map_unfog_pseudo_city_area(city_owner(pcity), pcity->x, pcity->y);
}

void map_fog_city_area(struct city *pcity)
{
  if (!pcity) {
    freelog(LOG_ERROR, "Attempting to fog non-existent city");
    return;
  }
  map_fog_pseudo_city_area(city_owner(pcity), pcity->x, pcity->y);
}

// Withdraws the sighting the unit holds from where it stands, so it has to run while position,
// owner, type and fortress are still those the sighting was made with. A larger radius than the
// one added would take sightings that are not there and trip the counter asserts.
void remove_unit_sight_points(struct unit *punit)
{
  const int x = punit->x, y = punit->y;
  struct player *pplayer = unit_owner(punit);

  if (map_has_special(x, y, S_FORTRESS) && unit_profits_of_watchtower(punit)) {
    fog_area(pplayer, x, y, get_watchtower_vision(punit));
  } else {
    fog_area(pplayer, x, y, unit_type(punit)->vision_range);
  }
}

void reveal_hidden_units(struct player *pplayer, int x, int y)
{
  // Only the neighbouring tiles are searched, not (x, y) itself.
  adjc_iterate(x, y, x1, y1) {
    unit_list_iterate(map_get_tile(x1, y1)->units, punit) {
      if (is_hiding_unit(punit)) {
        send_unit_info(pplayer, punit);
      }
    } unit_list_iterate_end;
  } adjc_iterate_end;
}

/* ---- the whole map ------------------------------------------------------ */

void map_know_all(struct player *pplayer)
{
  whole_map_iterate(x, y) {
    // Knowledge only: tiles out of sight stay fogged, whereas map_know_and_see_all adds a lasting
    // sighting to each tile, and one more each time it is called.
    show_area(pplayer, x, y, 0);
  } whole_map_iterate_end;
}

void map_know_and_see_all(struct player *pplayer)
{
  whole_map_iterate(x, y) {
    unfog_area(pplayer, x, y, 0);
  } whole_map_iterate_end;
}

void show_map_to_all(void)
{
  players_iterate(pplayer) {
    map_know_and_see_all(pplayer);
  } players_iterate_end;
}

void player_map_allocate(struct player *pplayer)
{
  // Both arrays must have been freed or never made, since overwriting the pointers would leak
  // them.
  qv_assert(pplayer->private_map == nullptr);
  qv_assert(pplayer->private_seen == nullptr);
  pplayer->private_map = static_cast<struct player_tile *>(qv_malloc(
      static_cast<size_t>(map_num_tiles()) * sizeof(struct player_tile)));
  pplayer->private_seen = static_cast<std::uint16_t *>(qv_malloc(
      3 * static_cast<size_t>(map_num_tiles()) * sizeof(std::uint16_t)));
  // The reset comes before the loop, because player_tile_init adds each broken tile to the tally.
  // The known bits are read there too, so they have to be settled by then.
  broken_seen_tally[pplayer->player_no] = 0;
  whole_map_iterate(x, y) {
    player_tile_init(x, y, pplayer);
  } whole_map_iterate_end;
}

void player_map_free(struct player *pplayer)
{
  // A player without a map is skipped, so a second call does nothing.
  if (!pplayer->private_map) {
    return;
  }
  whole_map_iterate(x, y) {
    struct player_tile *plrtile = ptile_of(x, y, pplayer);

    // The remembered cities are separate allocations that only these pointers reach, so they go
    // before the array does.
    if (plrtile->city) {
      qv_free(plrtile->city);
      plrtile->city = nullptr;
    }
  } whole_map_iterate_end;
  qv_free(pplayer->private_map);
  pplayer->private_map = nullptr;
  qv_free(pplayer->private_seen);
  pplayer->private_seen = nullptr;
  broken_seen_tally[pplayer->player_no] = 0;
}

void disable_fog_of_war(void)
{
  players_iterate(pplayer) {
    whole_map_iterate(x, y) {
      // Fog is switched off by one extra sighting per player and tile, which keeps every counter
      // above 0 whatever units and cities do. Unknown tiles get it as a pending one and stay
      // unknown.
      change_tile_vision(pplayer, x, y, +1);
    } whole_map_iterate_end;
  } players_iterate_end;
}

void enable_fog_of_war(void)
{
  players_iterate(pplayer) {
    whole_map_iterate(x, y) {
      // Takes back the one sighting that disable_fog_of_war or player_tile_init added, so it must
      // run only while that sighting is in place. Tiles with no other sighting become fogged.
      change_tile_vision(pplayer, x, y, -1);
    } whole_map_iterate_end;
  } players_iterate_end;
}

/* ---- shared vision ------------------------------------------------------ */

bool really_gives_vision(const struct player *me, const struct player *them)
{
  return (me->really_gives_vision & player_mask(them)) != 0;
}

void buffer_shared_vision(struct player *pplayer)
{
  // The receivers are looked up afresh here and in unbuffer_shared_vision, so the vision masks
  // must not change between the two calls, or some connections would stay buffered.
  receivers_iterate(pplayer, [](struct player *pother) {
    conn_list_do_buffer(&pother->connections);
  });
  conn_list_do_buffer(&pplayer->connections);
}

void unbuffer_shared_vision(struct player *pplayer)
{
  receivers_iterate(pplayer, [](struct player *pother) {
    conn_list_do_unbuffer(&pother->connections);
  });
  conn_list_do_unbuffer(&pplayer->connections);
}

void give_shared_vision(struct player *pfrom, struct player *pto)
{
  if (pfrom == pto) {
    return;
  }
  if (gives_shared_vision(pfrom, pto)) {
    freelog(LOG_ERROR,
            "Trying to give shared vision from %s to %s, "
            "but that vision is already given!",
            pfrom->name, pto->name);
    return;
  }

  // Taken before the masks change, since the loop below finds the new pairs by comparing old and
  // new.
  const vision_masks before = save_vision_masks();

  pfrom->gives_shared_vision |= player_mask(pto);
  // Rebuilt before any buffering starts, so that buffer and unbuffer see the same receivers.
  create_vision_dependencies();
  freelog(LOG_DEBUG, "giving shared vision from %s to %s\n", pfrom->name,
          pto->name);

  // One gift can create several new pairs. If 1 already gives to 2 and 2 now gives to 3, both 2 to
  // 3 and 1 to 3 are new, so all pairs are compared and not just pfrom and pto.
  players_iterate(pplayer) {
    buffer_shared_vision(pplayer);
    players_iterate(pplayer2) {
      if (!really_gives_vision(pplayer, pplayer2)
          || (before[pplayer->player_no] & player_mask(pplayer2)) != 0) {
        continue;
      }
      freelog(LOG_DEBUG, "really giving shared vision from %s to %s\n",
              pplayer->name, pplayer2->name);
      whole_map_iterate(x, y) {
        // Only own sightings are handed over. What pplayer sees through a third player reaches
        // pplayer2 by that player's own pair, and would count twice if taken from seen.
        const int change = map_get_own_seen(x, y, pplayer);

        if (change > 0) {
          map_change_seen(x, y, pplayer2, change);
          // Equality means the counter was 0 before, so the tile has just come into sight. With a
          // change of 2, going from 0 to 2 unfogs the tile, while going from 1 to 3 does not.
          if (map_get_seen(x, y, pplayer2) == change) {
            really_unfog_area(pplayer2, x, y);
            reveal_pending_seen(pplayer2, x, y, 0);
          }
        }
      } whole_map_iterate_end;
      // Comes after the sightings, so tiles now in sight are passed over and only remembered ones
      // are compared by year.
      give_map_from_player_to_player(pplayer, pplayer2);
    } players_iterate_end;
    unbuffer_shared_vision(pplayer);
  } players_iterate_end;

  if (server_state == RUN_GAME_STATE) {
    send_player_info(pfrom, nullptr);
  }
}

void remove_shared_vision(struct player *pfrom, struct player *pto)
{
  qv_assert(pfrom != pto);
  if (!gives_shared_vision(pfrom, pto)) {
    freelog(LOG_ERROR,
            "Tried removing the shared vision from %s to %s, "
            "but it did not exist in the first place!",
            pfrom->name, pto->name);
    return;
  }

  const vision_masks before = save_vision_masks();

  freelog(LOG_DEBUG, "removing shared vision from %s to %s\n", pfrom->name,
          pto->name);
  pfrom->gives_shared_vision &= ~player_mask(pto);
  create_vision_dependencies();

  players_iterate(pplayer) {
    buffer_shared_vision(pplayer);
    players_iterate(pplayer2) {
      // Handles pairs that had vision before and have lost it. A pair that still has another path,
      // say 1 giving to 3 directly when 2 stops giving to 3, keeps its bit and is skipped.
      if ((before[pplayer->player_no] & player_mask(pplayer2)) == 0
          || really_gives_vision(pplayer, pplayer2)) {
        continue;
      }
      freelog(LOG_DEBUG, "really removing shared vision from %s to %s\n",
              pplayer->name, pplayer2->name);
      whole_map_iterate(x, y) {
        // own_seen changes always reach the receivers too, so the current value is what pplayer2
        // holds from this player. The tiles stay known afterwards; they only become fogged when no
        // sighting is left.
        const int change = map_get_own_seen(x, y, pplayer);

        if (change > 0) {
          map_change_seen(x, y, pplayer2, -change);
          if (map_get_seen(x, y, pplayer2) == 0) {
            really_fog_area(pplayer2, x, y);
          }
        }
      } whole_map_iterate_end;
    } players_iterate_end;
    unbuffer_shared_vision(pplayer);
  } players_iterate_end;

  if (server_state == RUN_GAME_STATE) {
    send_player_info(pfrom, nullptr);
  }
}

/* ---- tile and map information ------------------------------------------- */

namespace {

/* Position, owner and continent: the tile's current ones for everybody. */
struct packet_tile_info tile_info_base(int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);
  struct packet_tile_info info = {};

  info.x = x;
  info.y = y;
  info.owner = ptile->owner ? ptile->owner->player_no : NO_TILE_OWNER;
  info.continent = ptile->continent;
  return info;
}

void set_current_state(struct packet_tile_info *info, int x, int y)
{
  info->type = map_get_terrain(x, y);
  info->special = map_get_special(x, y);
}

void set_remembered_state(struct packet_tile_info *info, int x, int y,
                          const struct player *pplayer)
{
  const struct player_tile *plrtile = ptile_of(x, y, pplayer);

  info->type = plrtile->terrain;
  info->special = plrtile->special;
}

} // namespace

void send_tile_info(struct conn_list *dest, int x, int y)
{
  struct packet_tile_info info = tile_info_base(x, y);

  if (!dest) {
    dest = &game.game_connections;
  }
  /* Every player that sees the tile remembers it as it is, whether or not
   * one of its connections is told (computer players, players away). */
  players_iterate(pplayer) {
    // This has to come before the sending loop and cover all players: once the tile is fogged, its
    // memory is what gets sent, and it would otherwise be out of date.
    if (map_is_known_and_seen(x, y, pplayer)) {
      update_tile_knowledge(pplayer, x, y);
    }
  } players_iterate_end;
  conn_list_iterate(dest, pconn) {
    struct player *pplayer = pconn->player;

    // A connection with neither a player nor observer status gets nothing. An observer without a
    // player gets the real state of every tile, and a player is sent nothing about tiles it does
    // not know.
    if (!pplayer && !pconn->observer) {
      continue;
    }
    if (!pplayer || map_is_known_and_seen(x, y, pplayer)) {
      info.known = TILE_KNOWN;
      set_current_state(&info, x, y);
      send_packet_tile_info(pconn, &info);
    } else if (map_is_known(x, y, pplayer)) {
      info.known = TILE_KNOWN_FOGGED;
      set_remembered_state(&info, x, y, pplayer);
      send_packet_tile_info(pconn, &info);
    }
  } conn_list_iterate_end;
}

// Builds one packet from pplayer's point of view and sends it to all of dest, so the connections
// should share that view. A null pplayer means the real state of the map.
void send_tile_info_always(struct player *pplayer, struct conn_list *dest,
                           int x, int y)
{
  struct packet_tile_info info = tile_info_base(x, y);

  if (!pplayer) {
    info.known = TILE_KNOWN;
    set_current_state(&info, x, y);
  } else if (map_is_known(x, y, pplayer)) {
    if (map_get_seen(x, y, pplayer) > 0) {
      // Refreshing the memory first lets the seen and the fogged case share the line below: for a
      // tile in sight, the remembered state is then the current one.
      update_tile_knowledge(pplayer, x, y);
      info.known = TILE_KNOWN;
    } else {
      info.known = TILE_KNOWN_FOGGED;
    }
    set_remembered_state(&info, x, y, pplayer);
  } else {
    info.known = TILE_UNKNOWN;
    set_current_state(&info, x, y);
  }
  lsend_packet_tile_info(dest, &info);
}

void send_all_known_tiles(struct conn_list *dest)
{
  const int count = map_num_tiles();

  if (!dest) {
    dest = &game.game_connections;
  }

  conn_list_do_buffer(dest);
  for (int index = 0; index < count; index++) {
    int x, y;

    index_to_map_pos(&x, &y, index);
    conn_list_iterate(dest, pconn) {
      struct player *pplayer = pconn->player;

      if (!pplayer && !pconn->observer) {
        continue;
      }
      if (!pplayer) {
        // The view differs from one connection to the next, so each gets its own packet through
        // its single-entry list.
        send_tile_info_always(nullptr, pconn->self, x, y);
      } else if (map_is_known(x, y, pplayer)) {
        send_tile_info_always(pplayer, pconn->self, x, y);
      }
    } conn_list_iterate_end;

    /* At most about one row waits in the buffers. */
    if ((index + 1) % map.xsize == 0) {
      // On a map 80 tiles wide this happens after index 79, 159 and so on. Buffering is opened
      // again straight away, so the unbuffer after the loop always has a partner.
      conn_list_do_unbuffer(dest);
      flush_packets();
      conn_list_do_buffer(dest);
    }
  }
  conn_list_do_unbuffer(dest);
}

void send_map_info(struct conn_list *dest)
{
  struct packet_map_info minfo = {};

  minfo.xsize = map.xsize;
  minfo.ysize = map.ysize;
  minfo.topology_id = map.topology_id;
  minfo.is_earth = map.is_earth;
  lsend_packet_map_info(dest ? dest : &game.game_connections, &minfo);
}

void give_map_from_player_to_player(struct player *pfrom, struct player *pdest)
{
  buffer_shared_vision(pdest);
  whole_map_iterate(x, y) {
    give_tile_info_from_player_to_player(pfrom, pdest, x, y);
  } whole_map_iterate_end;
  unbuffer_shared_vision(pdest);
}

void give_seamap_from_player_to_player(struct player *pfrom,
                                       struct player *pdest)
{
  buffer_shared_vision(pdest);
  whole_map_iterate(x, y) {
    // The real terrain decides what counts as sea, not what pfrom remembers of the tile.
    if (map_get_terrain(x, y) == T_OCEAN) {
      give_tile_info_from_player_to_player(pfrom, pdest, x, y);
    }
  } whole_map_iterate_end;
  unbuffer_shared_vision(pdest);
}

void give_citymap_from_player_to_player(struct city *pcity,
                                        struct player *pfrom,
                                        struct player *pdest)
{
  buffer_shared_vision(pdest);
  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    give_tile_info_from_player_to_player(pfrom, pdest, mx, my);
  } city_map_checked_iterate_end;
  unbuffer_shared_vision(pdest);
}

void give_tile_info_from_player_to_player(struct player *pfrom,
                                          struct player *pdest, int x, int y)
{
  // pdest and each receiver are judged separately, so one may take the tile while another keeps a
  // newer memory. If pfrom is itself a receiver of pdest, nothing happens for it, as its years are
  // equal or it sees the tile.
  really_give_tile_info_from_player_to_player(pfrom, pdest, x, y);
  receivers_iterate(pdest, [&](struct player *pother) {
    really_give_tile_info_from_player_to_player(pfrom, pother, x, y);
  });
}
