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
 * The flood reads the move costs of the tiles it crosses, the owner's
 * known tiles and the huts.  A verdict of nothing holds until the owner's
 * known tiles change, a move cost on or next to a flooded tile changes, or
 * the unit moves or changes type or owner.  Huts are only ever taken.
 */
#include "explorer_reach.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

namespace {

struct empty_reach {
  int x, y;
  int type;
  int owner;
  unsigned int cost_serial;   /* move_costs_serial () when last valid */
  unsigned int known_changes; /* map_known_changes () of the owner */
  std::vector<int> tiles;     /* the flooded tiles' indexes, sorted */
};

/* By unit id. */
std::unordered_map<int, empty_reach> kept;
/* More verdicts than this are dropped all at once (units die and leave
 * theirs behind). */
constexpr size_t kMaxKept = 4096;

std::vector<unsigned char> flooded;
std::vector<int> pending;

bool still_empty(empty_reach &e, const struct unit *punit)
{
  if (e.x != punit->x || e.y != punit->y || e.type != punit->type
      || e.owner != punit->owner
      || e.known_changes != map_known_changes(unit_owner(punit))) {
    return false;
  }
  const int *changed = nullptr;
  const int count = move_costs_changed_since(e.cost_serial, &changed);

  if (count < 0) {
    return false;
  }
  for (int i = 0; i < count; i++) {
    int cx, cy;

    index_to_map_pos(&cx, &cy, changed[i]);
    square_iterate(cx, cy, 1, x1, y1) {
      if (std::binary_search(e.tiles.begin(), e.tiles.end(),
                             map_pos_to_index(x1, y1))) {
        return false;
      }
    } square_iterate_end;
  }
  e.cost_serial = move_costs_serial();
  return true;
}

/* A tile of the flood that may be worth exploring to the ship. */
bool may_be_worth(const struct tile *ptile, int x, int y, int radius,
                  const struct player *pplayer)
{
  if (ptile->terrain != T_OCEAN || ptile->city || map_get_continent(x, y) != 0) {
    return false;
  }
  if (tile_has_special(ptile, S_HUT)) {
    return true;
  }
  square_iterate(x, y, radius, x1, y1) {
    if (!map_is_known(x1, y1, pplayer)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

/* The flood from the unit's tile; FALSE as soon as a flooded tile may be
 * worth exploring, else TRUE with the flooded tiles in `tiles`. */
bool flood_is_empty(const struct unit *punit, std::vector<int> *tiles)
{
  const struct player *pplayer = unit_owner(punit);
  const int radius = unit_type(punit)->vision_range;

  flooded.assign(static_cast<size_t>(map_num_tiles()), 0);
  pending.clear();
  tiles->clear();

  const int start = map_pos_to_index(punit->x, punit->y);

  flooded[static_cast<size_t>(start)] = 1;
  pending.push_back(start);
  while (!pending.empty()) {
    const int index = pending.back();
    int x, y;

    pending.pop_back();
    tiles->push_back(index);
    index_to_map_pos(&x, &y, index);

    const struct tile *ptile = map_get_tile(x, y);

    if (may_be_worth(ptile, x, y, radius, pplayer)) {
      return false;
    }
    adjc_dir_iterate(x, y, x1, y1, dir) {
      const int index1 = map_pos_to_index(x1, y1);

      if (ptile->move_cost[dir] == MOVE_COST_SEA
          && !flooded[static_cast<size_t>(index1)]
          && map_is_known(x1, y1, pplayer)) {
        flooded[static_cast<size_t>(index1)] = 1;
        pending.push_back(index1);
      }
    } adjc_dir_iterate_end;
  }
  std::sort(tiles->begin(), tiles->end());
  return true;
}

} // namespace

bool explorer_reach_is_empty(const struct unit *punit)
{
  if (!is_sailing_unit(punit)) {
    return false;
  }
  auto found = kept.find(punit->id);

  if (found != kept.end()) {
    if (still_empty(found->second, punit)) {
      return true;
    }
    kept.erase(found);
  }
  std::vector<int> tiles;

  if (!flood_is_empty(punit, &tiles)) {
    return false;
  }
  if (kept.size() >= kMaxKept) {
    kept.clear();
  }
  kept[punit->id] = {punit->x,
                     punit->y,
                     punit->type,
                     punit->owner,
                     move_costs_serial(),
                     map_known_changes(unit_owner(punit)),
                     std::move(tiles)};
  return true;
}

void explorer_reach_forget(void)
{
  kept.clear();
}
