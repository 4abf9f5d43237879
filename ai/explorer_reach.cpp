/*
 * explorer_reach: the tiles a sea explorer could reach at most, flooded
 * over the sea steps of the cached move costs into known tiles.  The
 * explorer's own search enters only known tiles and moves only by such
 * steps (a step out of the sea is a fight, which it never plans), so what
 * it reaches lies among these tiles.  Of them only a sea tile without a
 * city is worth anything to a ship, and only with an unknown tile in the
 * ship's sight or a hut on it; the land and the cities on the way (coastal
 * cities take ships through) are passed, never counted.
 *
 * Sea steps go both ways (between two seas, or a sea and a city), so the
 * flood from any known tile of a flood is that flood again or, from its
 * start, a part of it: a stretch found to hold nothing holds nothing for
 * every ship of the owner with the same sight that stands in it.
 *
 * The flood reads the move costs of the tiles it crosses, the huts and the
 * owner's known tiles: those next to the stretch (to enter them) and those
 * in sight of its sea tiles.  When nothing was found, all in sight of a sea
 * tile was known already; a tile learnt later matters only next to the
 * stretch, where the flood could now enter it (beside a coastal city, or
 * a ship without sight).  A move cost change matters on the stretch, or
 * next to it on a tile that is sea or a city now: only such a tile takes a
 * sea step.  So the verdict holds until a known bit of the owner is
 * cleared, a tile next to the stretch is learnt, or such a move cost
 * changes.  Huts are only ever taken.
 */
#include "explorer_reach.h"

#include <cstddef>
#include <vector>

#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

namespace {

struct empty_stretch {
  int owner;
  int radius;                /* the ships' sight */
  unsigned int cost_serial;  /* move_costs_serial () when last valid */
  unsigned int known_serial; /* map_known_serial () of the owner, too */
  unsigned int known_clears; /* map_known_clears () of the owner */
  std::vector<bool> tiles;   /* by map index: flooded */
};

std::vector<empty_stretch> kept;
/* More stretches than this are dropped all at once. */
constexpr size_t kMaxKept = 512;

std::vector<bool> flooded;
std::vector<int> pending;

/* TRUE when one of the tiles is on or next to the stretch. */
bool touches(const empty_stretch &e, const int *indexes, int count)
{
  for (int i = 0; i < count; i++) {
    int cx, cy;

    index_to_map_pos(&cx, &cy, indexes[i]);
    square_iterate(cx, cy, 1, x1, y1) {
      if (e.tiles[static_cast<size_t>(map_pos_to_index(x1, y1))]) {
        return true;
      }
    } square_iterate_end;
  }
  return false;
}

/* TRUE when a move cost change on one of the tiles may alter the flood:
 * on a flooded tile, or next to one where there is sea or a city now (a
 * sea step into the tile may be new; land without a city takes none). */
bool costs_touch(const empty_stretch &e, const int *indexes, int count)
{
  for (int i = 0; i < count; i++) {
    const struct tile *ptile = map.tiles + indexes[i];

    if (e.tiles[static_cast<size_t>(indexes[i])]) {
      return true;
    }
    if (ptile->terrain == T_OCEAN || ptile->city) {
      if (touches(e, indexes + i, 1)) {
        return true;
      }
    }
  }
  return false;
}

bool still_empty(empty_stretch &e, const struct player *pplayer)
{
  if (e.known_clears != map_known_clears(pplayer)) {
    return false;
  }
  const int *changed = nullptr;
  const int costs = move_costs_changed_since(e.cost_serial, &changed);

  if (costs < 0 || costs_touch(e, changed, costs)) {
    return false;
  }
  const int *learnt = nullptr;
  const int known = map_known_learnt_since(pplayer, e.known_serial, &learnt);

  if (known < 0 || touches(e, learnt, known)) {
    return false;
  }
  e.cost_serial = move_costs_serial();
  e.known_serial = map_known_serial(pplayer);
  return true;
}

/* A tile of the flood that may be worth exploring to the ship. */
bool may_be_worth(const struct tile *ptile, int x, int y, int radius,
                  const struct player *pplayer)
{
  if (ptile->terrain != T_OCEAN || ptile->city || ptile->continent != 0) {
    return false;
  }
  if (tile_has_special(ptile, S_HUT)) {
    return true;
  }
  square_iterate(x, y, radius, x1, y1) {
    if (!tile_is_known(map_get_tile(x1, y1), pplayer)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

/* The flood from the unit's tile into `flooded`; FALSE as soon as a
 * flooded tile may be worth exploring. */
bool flood_is_empty(const struct unit *punit, int radius)
{
  const struct player *pplayer = unit_owner(punit);

  flooded.assign(static_cast<size_t>(map_num_tiles()), false);
  pending.clear();

  const int start = map_pos_to_index(punit->x, punit->y);

  flooded[static_cast<size_t>(start)] = true;
  pending.push_back(start);
  /* Nearest first: a ship with something to explore close by learns so
   * after a few tiles. */
  for (size_t next = 0; next < pending.size(); next++) {
    const int index = pending[next];
    int x, y;

    index_to_map_pos(&x, &y, index);

    const struct tile *ptile = map_get_tile(x, y);

    if (may_be_worth(ptile, x, y, radius, pplayer)) {
      return false;
    }
    adjc_dir_iterate(x, y, x1, y1, dir) {
      if (ptile->move_cost[dir] != MOVE_COST_SEA) {
        continue;
      }
      const int index1 = map_pos_to_index(x1, y1);

      if (!flooded[static_cast<size_t>(index1)]
          && tile_is_known(map_get_tile(x1, y1), pplayer)) {
        flooded[static_cast<size_t>(index1)] = true;
        pending.push_back(index1);
      }
    } adjc_dir_iterate_end;
  }
  return true;
}

} // namespace

bool explorer_reach_is_empty(const struct unit *punit)
{
  if (!is_sailing_unit(punit)) {
    return false;
  }
  const struct player *pplayer = unit_owner(punit);
  const int radius = unit_type(punit)->vision_range;
  const size_t here =
      static_cast<size_t>(map_pos_to_index(punit->x, punit->y));

  for (size_t i = 0; i < kept.size();) {
    empty_stretch &e = kept[i];

    if (e.owner != punit->owner || e.radius != radius
        || e.tiles.size() != static_cast<size_t>(map_num_tiles())
        || !e.tiles[here]) {
      i++;
      continue;
    }
    if (still_empty(e, pplayer)) {
      return true;
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!flood_is_empty(punit, radius)) {
    return false;
  }
  if (kept.size() >= kMaxKept) {
    kept.clear();
  }
  kept.push_back({punit->owner, radius, move_costs_serial(),
                  map_known_serial(pplayer), map_known_clears(pplayer),
                  std::move(flooded)});
  flooded.clear();
  return true;
}

void explorer_reach_forget(void)
{
  kept.clear();
}
