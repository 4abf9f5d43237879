/*
 * aiexplorer: exploring units.
 */
#include "aiexplorer.h"

#include <cmath>

#include "ailog.h"
#include "aitools.h"
#include "city.h"
#include "explorer_reach.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Weights per percent of likelihood. */
constexpr int SAME_TER_SCORE = 21;
constexpr int DIFF_TER_SCORE = 81;
constexpr int KNOWN_SAME_TER_SCORE = 0;
constexpr int KNOWN_DIFF_TER_SCORE = 51;
// A hut is added as a flat amount, not per percent like the weights above.
constexpr int HUT_SCORE = 60902;
/* The largest value a tile can have, and the decay per move fragment. */
constexpr double BEST_NORMAL_TILE = 121802.0;
constexpr double DIST_FACTOR = 0.6;

/* The explorer recurses while it moves and has moves left; where moves
 * cost nothing it could move forever, so the depth is bounded. */
constexpr int MAX_EXPLORE_DEPTH = 64;

bool is_cardinal(int dir)
{
  return dir == DIR8_NORTH || dir == DIR8_WEST || dir == DIR8_EAST
         || dir == DIR8_SOUTH;
}

bool is_ocean_at(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

// Moves the unit to the best tile in reach and repeats from there. False tells the caller that
// nothing is left to explore, or that the unit is lost or stuck.
bool manage_explorer(struct unit *punit, int depth)
{
  struct player *pplayer = unit_owner(punit);
  const int unit_id = punit->id;

  /* An explorer that has seen all it can get to is told so without its
   * search (which would find nothing). */
  if (explorer_reach_is_empty(punit)) {
    UNIT_LOG(LOG_DEBUG, punit, "failed to explore more");
    return false;
  }
  struct pf_parameter parameter;

  pft_fill_default_parameter(&parameter);
  pft_fill_unit_parameter(&parameter, punit);
  // The search keeps to tiles that the player knows and that need no fight, which is why an
  // unknown tile in the loop below is reported as an error.
  parameter.get_TB = no_fights_or_unknown;
  parameter.omniscience = false;

  struct pf_map *map = pf_create_map(&parameter);
  int best_x = -1, best_y = -1;
  float best_value = 0.0f;
  int limit = 1000000000;

  while (pf_next(map)) {
    struct pf_position pos;

    pf_next_get_position(map, &pos);
    if (pos.total_MC > limit) {
      break;
    }
    if (!map_is_known(pos.x, pos.y, pplayer)) {
      freelog(LOG_ERROR, "explorer search returned an unknown tile (%d,%d)",
              pos.x, pos.y);
      continue;
    }
    const int desirable = explorer_desirable(pos.x, pos.y, pplayer, punit);

    if (desirable <= 0) {
      continue;
    }
    // Each move fragment multiplies the value by 0.6, so a tile worth 1000 at path cost 3 counts
    // as 216.
    const float value =
        static_cast<float>(desirable * std::pow(DIST_FACTOR, pos.total_MC));

    if (value > best_value) {
      best_value = value;
      best_x = pos.x;
      best_y = pos.y;
      // This is the cost at which even a tile worth BEST_NORMAL_TILE would decay to the best value
      // so far, so looking further is pointless. A best value of 60901 is half of it, and log(0.5)
      // / log(0.6) = 1.36 gives a limit of 1.
      limit = static_cast<int>(std::log(best_value / BEST_NORMAL_TILE)
                               / std::log(DIST_FACTOR));
    }
  }
  pf_destroy_map(map);

  if (best_x < 0) {
    UNIT_LOG(LOG_DEBUG, punit, "failed to explore more");
    return false;
  }
  const int start_x = punit->x, start_y = punit->y;

  if (!ai_unit_goto(punit, best_x, best_y)) {
    return false;
  }
  // The unit can die on the way, so it is looked up again by id before its moves are read.
  punit = player_find_unit_by_id(pplayer, unit_id);
  if (!punit) {
    return false;
  }
  if (punit->moves_left <= 0) {
    return true;
  }
  // Moving may have revealed new tiles, so the search starts afresh from the new position. A unit
  // that did not move would find the same target again, so it does not recurse.
  if (punit->x != start_x || punit->y != start_y) {
    if (depth >= MAX_EXPLORE_DEPTH) {
      return true;
    }
    return manage_explorer(punit, depth + 1);
  }
  /* A trireme that has used some of its moves waits by the coast. */
  return unit_flag(punit, F_TRIREME)
         && punit->moves_left != unit_move_rate(punit);
}

} // namespace

// Gives the likelihood of ocean in percent, using just what the player can know. Known tiles give
// exactly 0 or 100.
int likely_ocean(int x, int y, struct player *pplayer)
{
  if (map_is_known(x, y, pplayer)) {
    return is_ocean_at(x, y) ? 100 : 0;
  }
  int likely = 50;

  adjc_dir_iterate(x, y, x1, y1, dir) {
    if (!map_is_known(x1, y1, pplayer)) {
      continue;
    }
    if (is_cardinal(dir)) {
      /* The land we see beside it tells us the tile's own terrain. */
      return is_ocean_at(x, y) ? 100 : 0;
    }
    // Here the neighbour is diagonal. Each known one shifts the guess by 10, so two of ocean and
    // one of land give 60. With four diagonals the guess stays between 10 and 90, and 0 therefore
    // means certain land.
    likely += is_ocean_at(x1, y1) ? 10 : -10;
  } adjc_dir_iterate_end;
  return likely;
}

bool is_likely_coastline(int x, int y, struct player *pplayer)
{
  int likely = 50;

  adjc_iterate(x, y, x1, y1) {
    const int p = likely_ocean(x1, y1, pplayer);

    if (p == 0) {
      return true;
    }
    // Certain land has already returned above, so this sums the guesses. A neighbour at 10 adds 5
    // and one at 100 takes off 6. With no knowledge at all the sum stays 50, which does not count
    // as coast.
    likely += (50 - p) / 8;
  } adjc_iterate_end;
  return likely > 50;
}

bool is_likely_trireme_loss(struct player *pplayer, int x, int y)
{
  // A tile in wholly unknown surroundings scores 50 and has no likely coast, so it counts as a
  // risk unless the player owns the lighthouse.
  if (likely_ocean(x, y, pplayer) < 50 || is_likely_coastline(x, y, pplayer)
      || player_owns_active_wonder(pplayer, B_LIGHTHOUSE)) {
    return false;
  }
  return true;
}

int explorer_desirable(int x, int y, struct player *pplayer,
                       struct unit *punit)
{
  const bool land = is_ground_unit(punit);
  const int land_score = land ? SAME_TER_SCORE : DIFF_TER_SCORE;
  const int ocean_score = land ? DIFF_TER_SCORE : SAME_TER_SCORE;
  const int known_land_score =
      land ? KNOWN_SAME_TER_SCORE : KNOWN_DIFF_TER_SCORE;
  const int known_ocean_score =
      land ? KNOWN_DIFF_TER_SCORE : KNOWN_SAME_TER_SCORE;
  const int radius = unit_type(punit)->vision_range;
  // The computer's handicap over huts does not apply to human players, whose explorers seek any
  // hut they know of.
  const bool hut = (!pplayer->ai.control || !ai_handicap(pplayer, H_HUTS))
                   && map_is_known(x, y, pplayer)
                   && (map_get_special(x, y) & S_HUT);

  /* Most tiles an explorer passes have nothing unknown in sight: they are
   * worth nothing, whatever the tests below would say. */
  if (!hut && !explorer_unknown_in_sight(x, y, radius, pplayer)) {
    return 0;
  }

  // These tiles are worth nothing even with a hut or unknown land in sight. Units other than
  // ground units are kept to tiles of continent 0.
  if ((unit_flag(punit, F_TRIREME) && is_likely_trireme_loss(pplayer, x, y))
      || map_get_city(x, y) || (!land && map_get_continent(x, y) != 0)
      || (is_barbarian(pplayer) && (map_get_special(x, y) & S_HUT))) {
    return 0;
  }
  int desirable = 0;
  int unknown = 0;

  square_iterate(x, y, radius, x1, y1) {
    const int p = likely_ocean(x1, y1, pplayer);

    if (map_is_known(x1, y1, pplayer)) {
      // Known tiles count just in the ring next to the tile, whereas unknown ones count in the
      // whole vision square. For a ground unit a known ocean neighbour adds 100 * 51 = 5100.
      if (real_map_distance(x, y, x1, y1) == 1) {
        desirable += (100 - p) * known_land_score + p * known_ocean_score;
      }
    } else {
      unknown++;
      desirable += (100 - p) * land_score + p * ocean_score;
    }
  } square_iterate_end;

  // Known terrain alone gives no reason to go there, so its points are dropped. The hut is added
  // afterwards and so keeps its value.
  if (unknown == 0) {
    desirable = 0;
  }
  if (hut) {
    desirable += HUT_SCORE;
  }
  return desirable;
}

bool ai_manage_explorer(struct unit *punit)
{
  return manage_explorer(punit, 0);
}

namespace {

int defence_rating(const struct unit_type *ptype)
{
  return ptype->defense_strength * ptype->hp * ptype->firepower;
}

/* The city that needs defenders most: by urgency, else by danger. */
struct city *airlift_target(struct player *pplayer)
{
  struct city *most_needed = nullptr;
  int comparison = 0;

  city_list_iterate(pplayer->cities, pcity) {
    if (pcity->ai.urgency > comparison && pcity->airlift) {
      comparison = pcity->ai.urgency;
      most_needed = pcity;
    }
  } city_list_iterate_end;
  // Danger is consulted just when no city that can airlift has any urgency, so an urgent city wins
  // over one in greater danger.
  if (!most_needed) {
    comparison = 0;
    city_list_iterate(pplayer->cities, pcity) {
      if (pcity->ai.danger > comparison && pcity->airlift) {
        comparison = pcity->ai.danger;
        most_needed = pcity;
      }
    } city_list_iterate_end;
  }
  return most_needed;
}

} // namespace

void ai_airlift(struct player *pplayer)
{
  /* Each round moves one unit; a failed airlift ends it all. */
  for (;;) {
    struct city *most_needed = airlift_target(pplayer);

    if (!most_needed) {
      return;
    }
    struct unit *transported = nullptr;
    int comparison = 0;

    unit_list_iterate(pplayer->units, punit) {
      struct city *pcity = map_get_city(punit->x, punit->y);
      const struct unit_type *ptype = unit_type(punit);

      // The unit must come from a city of ours without urgency. For the first pick its rating must
      // exceed that city's danger: danger 15 and rating 20 give -5, which is below 0. The last
      // test drops units without attack strength and carriers whose capacity is not below their
      // attack.
      if (pcity && pcity->owner == pplayer->player_no && pcity->ai.urgency == 0
          && pcity->ai.danger - defence_rating(ptype) < comparison
          && unit_can_airlift_to(punit, most_needed)
          && defence_rating(ptype) > 2
          && (punit->ai.ai_role == AIUNIT_NONE
              || punit->ai.ai_role == AIUNIT_DEFEND_HOME)
          && ptype->attack_strength > ptype->transport_capacity) {
        comparison = pcity->ai.danger;
        transported = punit;
      }
    } unit_list_iterate_end;
    if (!transported) {
      return;
    }
    UNIT_LOG(LOG_DEBUG, transported, "airlifted to defend %s",
             most_needed->name);
    // Going on after a failure could pick the same unit and city again without end.
    if (!do_airline(transported, most_needed)) {
      return;
    }
  }
}
