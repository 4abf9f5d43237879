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
 * tile was known already, and the stretch is closed: every sea step out of
 * a tile of it into a known tile ends in it.  While the owner forgets
 * nothing, its tiles stay worth nothing (huts are only ever taken, and a
 * tile of it whose terrain changes has its move costs reset), and a flood
 * from any of its tiles stays within it as long as it is closed.  A sea
 * step that may be new leaves a tile whose move costs were reset or enters
 * one (the reset changes its neighbours' costs towards it) or enters a
 * tile learnt since; so a kept stretch is checked at those steps alone,
 * and a new step out of it takes the flood on from there, adding what it
 * reaches to the stretch.  Steps that were lost leave a stretch larger than
 * a fresh flood, still closed: its verdict of nothing still holds, and one
 * of "there may be" only costs the explorer its own search, which then
 * finds nothing as well.
 *
 * A land explorer's search steps between any two known land tiles, and
 * onto the sea only where a boat of the owner or an ally has room (and on
 * from there).  Its flood takes every step between known land tiles and
 * keeps the known sea tiles beside the land as the shore: with no such
 * boat on the shore, the search stays on the flooded land, where only a
 * tile without a city is worth anything.  Boats come and go, so the shore
 * is looked at each time; the land is kept as the sea is, every step
 * between two land tiles going both ways.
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
  int radius;                /* the explorers' sight */
  bool land;                 /* of land units, else of ships */
  unsigned int cost_serial;  /* move_costs_serial () when last valid */
  unsigned int known_serial; /* map_known_serial () of the owner, too */
  unsigned int known_clears; /* map_known_clears () of the owner */
  std::vector<bool> tiles;   /* by map index: flooded */
  /* Of land units: the known sea tiles on or next to the stretch, where a
   * boat could take them on (some may be land by now). */
  std::vector<int> shore;
  std::vector<bool> on_shore; /* by map index */
};

std::vector<empty_stretch> kept;
/* More stretches than this are dropped all at once. */
constexpr size_t kMaxKept = 512;

/* The stretch being flooded or brought up to date, and its tiles still to
 * be taken on from. */
empty_stretch flood;
std::vector<int> pending;

/* A tile of the flood that may be worth exploring: to a ship only sea, to
 * a land unit only land, never a city. */
bool may_be_worth(const empty_stretch &e, const struct tile *ptile, int x,
                  int y, const struct player *pplayer)
{
  if (ptile->city) {
    return false;
  }
  if (!e.land && (ptile->terrain != T_OCEAN || ptile->continent != 0)) {
    return false;
  }
  if (e.land && ptile->terrain == T_OCEAN) {
    return false;
  }
  return tile_has_special(ptile, S_HUT)
         || explorer_unknown_in_sight(x, y, e.radius, pplayer);
}

void add_to_shore(empty_stretch &e, int index)
{
  if (!e.on_shore[static_cast<size_t>(index)]) {
    e.on_shore[static_cast<size_t>(index)] = true;
    e.shore.push_back(index);
  }
}

/* Into the stretch and `pending`: the tile, when it is known, not in the
 * stretch yet and (for land units) land; a known sea tile goes to the
 * shore of land units instead. */
void enter(empty_stretch &e, int x, int y, const struct player *pplayer)
{
  const int index = map_pos_to_index(x, y);
  const struct tile *ptile = map_get_tile(x, y);

  if (e.tiles[static_cast<size_t>(index)] || !tile_is_known(ptile, pplayer)) {
    return;
  }
  if (e.land && ptile->terrain == T_OCEAN) {
    add_to_shore(e, index);
    return;
  }
  e.tiles[static_cast<size_t>(index)] = true;
  pending.push_back(index);
}

/* The steps out of a tile of the stretch: sea steps for ships, every step
 * for land units (their boats are looked at on the shore). */
void steps_out(empty_stretch &e, int x, int y, const struct player *pplayer)
{
  const struct tile *ptile = map_get_tile(x, y);

  if (e.land && ptile->terrain == T_OCEAN) {
    /* Land once: a land unit gets here only on a boat. */
    add_to_shore(e, map_pos_to_index(x, y));
    return;
  }
  adjc_dir_iterate(x, y, x1, y1, dir) {
    if (e.land || ptile->move_cost[dir] == MOVE_COST_SEA) {
      enter(e, x1, y1, pplayer);
    }
  } adjc_dir_iterate_end;
}

/* TRUE when a step of the kind the stretch follows leads from the
 * neighbour (x1, y1), in the stretch, into (x, y). */
bool step_in(const empty_stretch &e, int x1, int y1, int dir_from_tile)
{
  if (!e.tiles[static_cast<size_t>(map_pos_to_index(x1, y1))]) {
    return false;
  }
  return e.land
         || map_get_tile(x1, y1)->move_cost[DIR_REVERSE(dir_from_tile)]
                == MOVE_COST_SEA;
}

/* The flood on from the tiles in `pending` (already in the stretch);
 * FALSE as soon as a flooded tile may be worth exploring. */
bool flood_on(empty_stretch &e, const struct player *pplayer)
{
  /* Nearest first: a ship with something to explore close by learns so
   * after a few tiles. */
  for (size_t next = 0; next < pending.size(); next++) {
    const int index = pending[next];
    int x, y;

    index_to_map_pos(&x, &y, index);
    if (may_be_worth(e, map_get_tile(x, y), x, y, pplayer)) {
      return false;
    }
    steps_out(e, x, y, pplayer);
  }
  return true;
}

/* The steps that may be new at one tile, whose move costs were reset or
 * which was learnt: out of it when it is in the stretch, else into it from
 * the stretch; their ends outside go to `pending`.  FALSE when the tile
 * itself, in the stretch, may now be worth exploring. */
bool steps_at(empty_stretch &e, int index, const struct player *pplayer)
{
  int x, y;

  index_to_map_pos(&x, &y, index);

  if (e.tiles[static_cast<size_t>(index)]) {
    if (may_be_worth(e, map_get_tile(x, y), x, y, pplayer)) {
      return false;
    }
    steps_out(e, x, y, pplayer);
    return true;
  }
  adjc_dir_iterate(x, y, x1, y1, dir) {
    if (step_in(e, x1, y1, dir)) {
      enter(e, x, y, pplayer);
      break;
    }
  } adjc_dir_iterate_end;
  return true;
}

/* The stretch brought up to date: TRUE when it still holds nothing. */
bool still_empty(empty_stretch &e, const struct player *pplayer)
{
  if (e.known_clears != map_known_clears(pplayer)) {
    return false;
  }
  const int *changed = nullptr;
  const int costs = move_costs_changed_since(e.cost_serial, &changed);
  const int *learnt = nullptr;
  const int known = map_known_learnt_since(pplayer, e.known_serial, &learnt);

  if (costs < 0 || known < 0) {
    return false;
  }
  pending.clear();
  /* The learnt tiles first: until the steps at reset tiles are taken, only
   * those steps add to the stretch. */
  for (int i = 0; i < known; i++) {
    if (e.tiles[static_cast<size_t>(learnt[i])]) {
      /* Known when flooded, so forgotten and learnt again since. */
      return false;
    }
    (void)steps_at(e, learnt[i], pplayer);
  }
  for (int i = 0; i < costs; i++) {
    if (!steps_at(e, changed[i], pplayer)) {
      return false;
    }
  }
  if (!flood_on(e, pplayer)) {
    return false;
  }
  e.cost_serial = move_costs_serial();
  e.known_serial = map_known_serial(pplayer);
  return true;
}

/* TRUE when a boat on the shore could take a land unit of the owner on. */
bool boat_on_shore(const empty_stretch &e, const struct player *pplayer)
{
  for (const int index : e.shore) {
    const struct tile *ptile = map.tiles + index;
    int x, y;

    if (ptile->terrain != T_OCEAN || unit_list_size(&ptile->units) == 0) {
      continue;
    }
    index_to_map_pos(&x, &y, index);
    if (ground_unit_transporter_capacity(x, y, pplayer) > 0) {
      return true;
    }
  }
  return false;
}

/* The flood from the unit's tile into `flood`; FALSE as soon as a flooded
 * tile may be worth exploring. */
bool flood_is_empty(const struct unit *punit, int radius, bool land)
{
  const struct player *pplayer = unit_owner(punit);
  const size_t tiles = static_cast<size_t>(map_num_tiles());

  flood.owner = punit->owner;
  flood.radius = radius;
  flood.land = land;
  flood.cost_serial = move_costs_serial();
  flood.known_serial = map_known_serial(pplayer);
  flood.known_clears = map_known_clears(pplayer);
  flood.tiles.assign(tiles, false);
  flood.shore.clear();
  flood.on_shore.assign(land ? tiles : 0, false);
  pending.clear();

  const int start = map_pos_to_index(punit->x, punit->y);

  flood.tiles[static_cast<size_t>(start)] = true;
  pending.push_back(start);
  return flood_on(flood, pplayer);
}

} // namespace

bool explorer_reach_is_empty(const struct unit *punit)
{
  const bool land = is_ground_unit(punit);

  if (!land && !is_sailing_unit(punit)) {
    return false;
  }
  if (land && map_get_terrain(punit->x, punit->y) == T_OCEAN) {
    /* On a boat. */
    return false;
  }
  const struct player *pplayer = unit_owner(punit);
  const int radius = unit_type(punit)->vision_range;
  const size_t here =
      static_cast<size_t>(map_pos_to_index(punit->x, punit->y));

  for (size_t i = 0; i < kept.size();) {
    empty_stretch &e = kept[i];

    if (e.owner != punit->owner || e.radius != radius || e.land != land
        || e.tiles.size() != static_cast<size_t>(map_num_tiles())
        || !e.tiles[here]) {
      i++;
      continue;
    }
    if (still_empty(e, pplayer)) {
      return !land || !boat_on_shore(e, pplayer);
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!flood_is_empty(punit, radius, land)) {
    return false;
  }
  if (kept.size() >= kMaxKept) {
    kept.clear();
  }
  kept.push_back(std::move(flood));
  flood = empty_stretch{};
  const empty_stretch &e = kept.back();

  return !land || !boat_on_shore(e, pplayer);
}

bool explorer_unknown_in_sight(int x, int y, int radius,
                               const struct player *pplayer)
{
  square_iterate(x, y, radius, x1, y1) {
    if (!tile_is_known(map_get_tile(x1, y1), pplayer)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

void explorer_reach_forget(void)
{
  kept.clear();
}
