/* Cities: the city map, tile output, building and trade rules, production
 * queries, styles and the creation of city records.  The recomputation of a
 * whole city (generic_city_refresh) is in city_refresh.cpp. */
#include "city.h"

#include <cstring>
#include <new>

#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// Holds game.styles_count entries between city_styles_alloc and city_styles_free, and is null
// outside that span.
struct citystyle *city_styles = nullptr;

// Each tile of the city map once, nearest first: the centre, then four tiles each at squared
// distance 1, 2 and 4, then eight at 5, which makes 21. Code that walks the table and stops at the
// first hit relies on this order.
const struct city_map_index city_map_iterate_outwards_indices[NUM_CITY_TILES] =
    {{2, 2}, {1, 2}, {2, 1}, {3, 2}, {2, 3}, {1, 3}, {1, 1},
     {3, 1}, {3, 3}, {0, 2}, {2, 0}, {4, 2}, {2, 4}, {0, 3},
     {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}};

/* ---------------------------------------------------------------------- */
/* Lists                                                                   */

struct city *city_list_find_id(const struct city_list *This, int id)
{
  // 0 is the id of a record fresh from create_city_virtual, and marks an empty trade slot, so it
  // must not match a city.
  if (id == 0) {
    return nullptr;
  }
  city_list_iterate(This, pcity) {
    if (pcity->id == id) {
      return pcity;
    }
  } city_list_iterate_end;
  return nullptr;
}

// Ignores case; when names are equal the first city in the list wins.
struct city *city_list_find_name(const struct city_list *This,
                                 const char *name)
{
  city_list_iterate(This, pcity) {
    if (mystrcasecmp(name, pcity->name) == 0) {
      return pcity;
    }
  } city_list_iterate_end;
  return nullptr;
}

/* Compares two cities through pointers to their pointers, as genlist_sort
 * and qsort over city pointer arrays pass them. */
int city_name_compare(const void *p1, const void *p2)
{
  const struct city *c1 = *static_cast<const struct city *const *>(p1);
  const struct city *c2 = *static_cast<const struct city *const *>(p2);

  return mystrcasecmp(c1->name, c2->name);
}

bool is_valid_city_tile_type(int type)
{
  // A plain range test, so it holds only while every tile type lies between these two enumerators.
  return type >= C_TILE_EMPTY && type <= C_TILE_UNAVAILABLE;
}

/* ---------------------------------------------------------------------- */
/* City map                                                                */

bool is_valid_city_coords(int city_x, int city_y)
{
  if (city_x < 0 || city_y < 0 || city_x >= CITY_MAP_SIZE
      || city_y >= CITY_MAP_SIZE) {
    return false;
  }
  /* The four corners are not part of the city map. */
  return !((city_x == 0 || city_x == CITY_MAP_SIZE - 1)
           && (city_y == 0 || city_y == CITY_MAP_SIZE - 1));
}

bool is_city_center(int city_x, int city_y)
{
  return city_x == CITY_MAP_RADIUS && city_y == CITY_MAP_RADIUS;
}

// Both outputs are set even when the result is false, and may then lie outside the city map. With
// the centre at (10, 10), map position (11, 8) gives the vector (1, -2) and so city-map position
// (3, 0).
bool base_map_to_city_map(int *city_map_x, int *city_map_y, int city_center_x,
                          int city_center_y, int map_x, int map_y)
{
  int dx, dy;

  map_distance_vector(&dx, &dy, city_center_x, city_center_y, map_x, map_y);
  *city_map_x = dx + CITY_MAP_RADIUS;
  *city_map_y = dy + CITY_MAP_RADIUS;
  return is_valid_city_coords(*city_map_x, *city_map_y);
}

bool map_to_city_map(int *city_map_x, int *city_map_y,
                     const struct city *pcity, int map_x, int map_y)
{
  return base_map_to_city_map(city_map_x, city_map_y, pcity->x, pcity->y,
                              map_x, map_y);
}

bool base_city_map_to_map(int *map_x, int *map_y, int city_center_x,
                          int city_center_y, int city_map_x, int city_map_y)
{
  // A pair outside the city map is a caller's error. A false result means only that the position
  // is not on the world map.
  qv_assert(is_valid_city_coords(city_map_x, city_map_y));
  *map_x = city_center_x + city_map_x - CITY_MAP_RADIUS;
  *map_y = city_center_y + city_map_y - CITY_MAP_RADIUS;
  return normalize_map_pos(map_x, map_y);
}

bool city_map_to_map(int *map_x, int *map_y, const struct city *pcity,
                     int city_map_x, int city_map_y)
{
  return base_city_map_to_map(map_x, map_y, pcity->x, pcity->y, city_map_x,
                              city_map_y);
}

enum city_tile_type get_worker_city(const struct city *pcity, int city_x,
                                    int city_y)
{
  // Lets callers ask about any pair, corners and negative numbers included, without indexing
  // outside city_map.
  if (!is_valid_city_coords(city_x, city_y)) {
    return C_TILE_UNAVAILABLE;
  }
  return pcity->city_map[city_x][city_y];
}

bool is_worker_here(const struct city *pcity, int city_x, int city_y)
{
  return is_valid_city_coords(city_x, city_y)
         && get_worker_city(pcity, city_x, city_y) == C_TILE_WORKER;
}

// Keeps two records in step: the city's own city_map and the tile's worked pointer. Writing either
// one directly would leave the tile claimed by a city that no longer works it, or worked without a
// claim.
void set_worker_city(struct city *pcity, int city_x, int city_y,
                     enum city_tile_type type)
{
  int map_x, map_y;

  if (city_map_to_map(&map_x, &map_y, pcity, city_x, city_y)) {
    struct tile *ptile = map_get_tile(map_x, map_y);

    // The claim is cleared only if it is this city's own, so a claim by another city survives.
    if (pcity->city_map[city_x][city_y] == C_TILE_WORKER
        && ptile->worked == pcity) {
      ptile->worked = nullptr;
    }
    pcity->city_map[city_x][city_y] = type;
    if (type == C_TILE_WORKER) {
      ptile->worked = pcity;
    }
  } else {
    // A city near the edge of the map has city-map tiles with no world tile behind them; these can
    // be nothing but unavailable.
    qv_assert(type == C_TILE_UNAVAILABLE);
    pcity->city_map[city_x][city_y] = type;
  }
}

void get_worker_on_map_position(int map_x, int map_y,
                                enum city_tile_type *result_city_tile_type,
                                struct city **result_pcity)
{
  *result_pcity = map_get_tile(map_x, map_y)->worked;
  *result_city_tile_type = *result_pcity ? C_TILE_WORKER : C_TILE_EMPTY;
}

// Turns the question round: the city area is symmetric, so a city stands within the area around
// (x, y) exactly when (x, y) lies within that city's own area.
bool city_exists_within_city_radius(int x, int y, bool may_be_on_center)
{
  city_map_checked_iterate(x, y, cx, cy, map_x, map_y) {
    if (may_be_on_center || !is_city_center(cx, cy)) {
      if (map_get_city(map_x, map_y)) {
        return true;
      }
    }
  } city_map_checked_iterate_end;
  return false;
}

bool city_can_be_built_here(int x, int y, const struct unit *punit)
{
  const bool ocean = (map_get_terrain(x, y) == T_OCEAN);

  // Without a unit neither terrain rule applies, and only the distance to other cities counts.
  if (punit && is_ground_unit(punit) && ocean) {
    return false;
  }
  if (punit && is_sailing_unit(punit) && !ocean) {
    return false;
  }

  /* A minimum distance of 0 or 1 only keeps the tile itself free. */
  int radius = MAX(game.rgame.min_dist_bw_cities - 1, 0);

  // The distance is measured as a square: a minimum of 2 gives radius 1, so the tile and its eight
  // neighbours must be free of cities.
  square_iterate(x, y, radius, x1, y1) {
    if (map_get_city(x1, y1)) {
      return false;
    }
  } square_iterate_end;
  return true;
}

/* ---------------------------------------------------------------------- */
/* Tile output                                                             */

/* The normal map position of a city-map pair, which must lie on the map. */
static struct tile *city_map_tile(const struct city *pcity, int city_x,
                                  int city_y)
{
  int map_x, map_y;
  bool is_real = city_map_to_map(&map_x, &map_y, pcity, city_x, city_y);

  qv_assert(is_real);
  return map_get_tile(map_x, map_y);
}

/* Step 7 of the tile output: one point is lost above the threshold. */
static int apply_before_penalty(int value, int before_penalty)
{
  // A threshold of 0 turns the rule off. With a threshold of 2, a value of 3 drops to 2 while 2
  // stays as it is.
  if (before_penalty > 0 && value > before_penalty) {
    value--;
  }
  return value;
}

/* Pollution, then fallout, each taking a percentage of what is left. */
static int apply_dirt_penalties(int value, const struct tile *ptile,
                                int pollution_pct, int fallout_pct)
{
  // Each loss is rounded down. With both at 50 percent, 10 falls to 5 and then to 3, and a value
  // of 1 loses nothing.
  if (tile_has_special(ptile, S_POLLUTION)) {
    value -= (value * pollution_pct) / 100;
  }
  if (tile_has_special(ptile, S_FALLOUT)) {
    value -= (value * fallout_pct) / 100;
  }
  return value;
}

// The order of the steps is part of the rule, since each percentage works on what the steps before
// it have produced. The celebration flag is passed in so that a caller can ask about a state the
// city is not in.
int base_city_get_shields_tile(int city_x, int city_y,
                               const struct city *pcity, bool is_celebrating)
{
  const struct tile *ptile = city_map_tile(pcity, city_x, city_y);
  const struct tile_type *type = get_tile_type(ptile->terrain);
  const struct government *g = get_gov_pcity(pcity);
  int s = get_tile_shield_base(ptile);

  if (tile_has_special(ptile, S_MINE)) {
    s += type->mining_shield_incr;
  }
  // Works on terrain plus mine, before the wonder, building and government points. At 50 percent,
  // 3 becomes 4 and 1 stays 1.
  if (tile_has_special(ptile, S_RAILROAD)) {
    s += (s * terrain_control.rail_shield_bonus) / 100;
  }
  if (city_affected_by_wonder(pcity, B_TAVLOW)) {
    s++;
  }
  if (ptile->terrain == T_OCEAN && city_got_building(pcity, B_OFFSHORE)) {
    s++;
  }
  // The government bonus goes only to tiles that already yield something. It must follow the two
  // single points above, which can lift a barren tile from 0 to 1.
  if (s > 0) {
    s += is_celebrating ? g->celeb_shield_bonus : g->shield_bonus;
  }
  s = apply_before_penalty(s, is_celebrating ? g->celeb_shields_before_penalty
                                             : g->shields_before_penalty);
  s = apply_dirt_penalties(s, ptile, terrain_control.pollution_shield_penalty,
                           terrain_control.fallout_shield_penalty);
  // Applied last, so that no penalty can push the centre below its minimum.
  if (is_city_center(city_x, city_y)) {
    s = MAX(s, game.rgame.min_city_center_shield);
  }
  return s;
}

int base_city_get_food_tile(int city_x, int city_y, const struct city *pcity,
                            bool is_celebrating)
{
  const struct tile *ptile = city_map_tile(pcity, city_x, city_y);
  const struct tile_type *type = get_tile_type(ptile->terrain);
  const struct government *g = get_gov_pcity(pcity);
  /* A city centre whose terrain can be irrigated in place is watered. */
  const bool auto_water = is_city_center(city_x, city_y)
                          && ptile->terrain == type->irrigation_result
                          && terrain_control.may_irrigate;
  int f = get_tile_food_base(ptile);

  if (tile_has_special(ptile, S_IRRIGATION) || auto_water) {
    f += type->irrigation_food_incr;
    // The supermarket bonus needs farmland on watered land. On a self-watered centre the owner's
    // farmland advance stands in for the tile special.
    if ((tile_has_special(ptile, S_FARMLAND)
         || (auto_water
             && player_knows_techs_with_flag(city_owner(pcity), TF_FARMLAND)))
        && city_got_building(pcity, B_SUPERMARKET)) {
      // Comes before harbour and railroad, so the percentages build on each other: at 50 percent
      // each, 3 becomes 4 here and 6 after the railroad.
      f += (f * terrain_control.farmland_supermarket_food_bonus) / 100;
    }
  }
  if (ptile->terrain == T_OCEAN && city_got_building(pcity, B_HARBOUR)) {
    f++;
  }
  if (tile_has_special(ptile, S_RAILROAD)) {
    f += (f * terrain_control.rail_food_bonus) / 100;
  }
  // As with shields, a tile without food gets no government bonus, but the harbour point above can
  // first make an ocean tile qualify.
  if (f > 0) {
    f += is_celebrating ? g->celeb_food_bonus : g->food_bonus;
  }
  f = apply_before_penalty(f, is_celebrating ? g->celeb_food_before_penalty
                                             : g->food_before_penalty);
  f = apply_dirt_penalties(f, ptile, terrain_control.pollution_food_penalty,
                           terrain_control.fallout_food_penalty);
  if (is_city_center(city_x, city_y)) {
    f = MAX(f, game.rgame.min_city_center_food);
  }
  return f;
}

int base_city_get_trade_tile(int city_x, int city_y, const struct city *pcity,
                             bool is_celebrating)
{
  const struct tile *ptile = city_map_tile(pcity, city_x, city_y);
  const struct tile_type *type = get_tile_type(ptile->terrain);
  const struct government *g = get_gov_pcity(pcity);
  int t = get_tile_trade_base(ptile);

  // The river adds nothing on ocean, even if the special is set there.
  if (tile_has_special(ptile, S_RIVER) && ptile->terrain != T_OCEAN) {
    t += terrain_control.river_trade_incr;
  }
  if (tile_has_special(ptile, S_ROAD)) {
    t += type->road_trade_incr;
  }
  // A tile with neither terrain, river nor road trade gets none of the bonuses below.
  if (t > 0) {
    if (tile_has_special(ptile, S_RAILROAD)) {
      t += (t * terrain_control.rail_trade_bonus) / 100;
    }
    // Differs from the outer test only when a negative railroad bonus has used up the trade.
    if (t > 0) {
      t += is_celebrating ? g->celeb_trade_bonus : g->trade_bonus;
    }
    // Unlike the extra shield from B_TAVLOW, this point cannot give trade to a tile that had none.
    if (city_affected_by_wonder(pcity, B_COLLOSSUS)) {
      t++;
    }
    // The percentage also covers the government and wonder points added just before, and needs a
    // road on the tile as well as the building.
    if (tile_has_special(ptile, S_ROAD)
        && city_got_building(pcity, B_SUPERHIGHWAYS)) {
      t += (t * terrain_control.road_superhighway_trade_bonus) / 100;
    }
    t = apply_before_penalty(t, is_celebrating ? g->celeb_trade_before_penalty
                                               : g->trade_before_penalty);
    t = apply_dirt_penalties(t, ptile, terrain_control.pollution_trade_penalty,
                             terrain_control.fallout_trade_penalty);
  }
  // Stands outside the block above, so that a centre with no trade of its own still gets the
  // minimum.
  if (is_city_center(city_x, city_y)) {
    t = MAX(t, game.rgame.min_city_center_trade);
  }
  return t;
}

// The yield under the city's present state of celebration; call the base function to compare both
// states.
int city_get_shields_tile(int city_x, int city_y, const struct city *pcity)
{
  return base_city_get_shields_tile(city_x, city_y, pcity,
                                    city_celebrating(pcity));
}

int city_get_food_tile(int city_x, int city_y, const struct city *pcity)
{
  return base_city_get_food_tile(city_x, city_y, pcity,
                                 city_celebrating(pcity));
}

int city_get_trade_tile(int city_x, int city_y, const struct city *pcity)
{
  return base_city_get_trade_tile(city_x, city_y, pcity,
                                  city_celebrating(pcity));
}

// The yield of a tile seen without a city: only terrain, specials and dirt count. There is no
// government, building or wonder bonus and no minimum for a centre, so the number can differ from
// city_get_food_tile for the same tile.
int get_food_tile(int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);
  int f = get_tile_food_base(ptile);

  if (tile_has_special(ptile, S_IRRIGATION)) {
    f += get_tile_type(ptile->terrain)->irrigation_food_incr;
  }
  if (tile_has_special(ptile, S_RAILROAD)) {
    f += (f * terrain_control.rail_food_bonus) / 100;
  }
  return apply_dirt_penalties(f, ptile, terrain_control.pollution_food_penalty,
                              terrain_control.fallout_food_penalty);
}

int get_shields_tile(int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);
  int s = get_tile_shield_base(ptile);

  if (tile_has_special(ptile, S_MINE)) {
    s += get_tile_type(ptile->terrain)->mining_shield_incr;
  }
  if (tile_has_special(ptile, S_RAILROAD)) {
    s += (s * terrain_control.rail_shield_bonus) / 100;
  }
  return apply_dirt_penalties(s, ptile,
                              terrain_control.pollution_shield_penalty,
                              terrain_control.fallout_shield_penalty);
}

int get_trade_tile(int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);
  int t = get_tile_trade_base(ptile);

  if (tile_has_special(ptile, S_RIVER) && ptile->terrain != T_OCEAN) {
    t += terrain_control.river_trade_incr;
  }
  if (tile_has_special(ptile, S_ROAD)) {
    t += get_tile_type(ptile->terrain)->road_trade_incr;
  }
  // Railroad and dirt work by percentage, so they are skipped when there is nothing to take a
  // share of.
  if (t > 0) {
    if (tile_has_special(ptile, S_RAILROAD)) {
      t += (t * terrain_control.rail_trade_bonus) / 100;
    }
    t = apply_dirt_penalties(t, ptile, terrain_control.pollution_trade_penalty,
                             terrain_control.fallout_trade_penalty);
  }
  return t;
}

/* ---------------------------------------------------------------------- */
/* Building rules                                                          */

bool city_got_building(const struct city *pcity, int id)
{
  // Any state but I_NONE counts, so a building marked I_OBSOLETE is still there. The existence
  // test comes first because id is used as an index.
  return improvement_exists(id) && pcity->improvements[id] != I_NONE;
}

bool city_has_terr_spec_gate(const struct city *pcity, int id)
{
  const struct impr_type *impr = get_improvement_type(id);
  const enum tile_special_type *spec_gate = impr->spec_gate;
  const enum tile_terrain_type *terr_gate = impr->terr_gate;
  // Either list may be missing or hold nothing but its end marker; both mean no condition of that
  // kind.
  const bool no_spec = !spec_gate || *spec_gate == S_NO_SPECIAL;
  const bool no_terr = !terr_gate || *terr_gate == T_LAST;

  // Needed as a case of its own, because with no gates both loops below find nothing and the
  // result would be false.
  if (no_spec && no_terr) {
    return true;
  }
  // The gates are alternatives: one listed special or one listed terrain, on the centre or near
  // it, is enough.
  for (const enum tile_special_type *sp = spec_gate; sp && *sp != S_NO_SPECIAL;
       sp++) {
    if (map_has_special(pcity->x, pcity->y, *sp)
        || is_special_near_tile(pcity->x, pcity->y, *sp)) {
      return true;
    }
  }
  for (const enum tile_terrain_type *t = terr_gate; t && *t != T_LAST; t++) {
    if (map_get_terrain(pcity->x, pcity->y) == *t
        || is_terrain_near_tile(pcity->x, pcity->y, *t)) {
      return true;
    }
  }
  return false;
}

// The weakest of three tests that build on each other. could_build_improvement adds the required
// building, and can_build_improvement adds the owner's present technology.
bool can_eventually_build_improvement(const struct city *pcity, int id)
{
  struct player *pplayer = city_owner(pcity);

  if (!could_player_eventually_build_improvement(pplayer, id)) {
    return false;
  }
  if (city_got_building(pcity, id)) {
    return false;
  }
  if (!city_has_terr_spec_gate(pcity, id)) {
    return false;
  }
  // The cast only satisfies the parameter type of improvement_redundant.
  return !improvement_redundant(pplayer, const_cast<struct city *>(pcity), id,
                                true);
}

bool could_build_improvement(const struct city *pcity, int id)
{
  if (!can_eventually_build_improvement(pcity, id)) {
    return false;
  }
  int bldg_req = get_improvement_type(id)->bldg_req;

  // B_LAST as the requirement means that no other building is needed.
  return bldg_req == B_LAST || city_got_building(pcity, bldg_req);
}

bool can_build_improvement(const struct city *pcity, int id)
{
  // The existence test must stay first, since the tests after it look up data by id.
  return improvement_exists(id)
         && player_knows_improvement_tech(city_owner(pcity), id)
         && could_build_improvement(pcity, id);
}

/* A sea unit type is built only next to the ocean. */
static bool city_has_sea_access_for(const struct city *pcity, int id)
{
  return !is_water_unit(id)
         || is_terrain_near_tile(pcity->x, pcity->y, T_OCEAN);
}

bool can_build_unit_direct(const struct city *pcity, int id)
{
  // Asks about the owner first; the building and the sea access that follow are matters of this
  // one city.
  if (!can_player_build_unit_direct(city_owner(pcity), id)) {
    return false;
  }

  int impr_req = get_unit_type(id)->impr_requirement;

  if (impr_req < 0 || impr_req > B_LAST) {
    /* Ruleset data out of range: the type cannot be built anywhere. */
    freelog(LOG_ERROR, "Unit type %s requires building %d.", unit_name(id),
            impr_req);
    return false;
  }
  if (impr_req != B_LAST && !city_got_building(pcity, impr_req)) {
    return false;
  }
  return city_has_sea_access_for(pcity, id);
}

// Adds obsolescence to can_build_unit_direct: a type is refused once the owner can build any later
// type in its obsoleted_by chain. A successor out of reach does not end the walk, so one further
// along still counts.
bool can_build_unit(const struct city *pcity, int id)
{
  if (!can_build_unit_direct(pcity, id)) {
    return false;
  }

  const struct player *pplayer = city_owner(pcity);
  int next = id;

  /* At most U_LAST steps, so that a cyclic chain in a ruleset ends. */
  for (int steps = 0; steps < U_LAST; steps++) {
    next = get_unit_type(next)->obsoleted_by;
    if (!unit_type_exists(next)) {
      break;
    }
    // The question is put to the player and not to this city, so a successor retires the old type
    // even where this city lacks the building the successor needs.
    if (can_player_build_unit_direct(pplayer, next)) {
      return false;
    }
  }
  return true;
}

// Leaves out the required building, which the city may still get, but not the sea, which it
// cannot.
bool can_eventually_build_unit(const struct city *pcity, int id)
{
  return can_player_eventually_build_unit(city_owner(pcity), id)
         && city_has_sea_access_for(pcity, id);
}

bool wonder_replacement(const struct city *pcity, int id)
{
  // A wonder is never replaced by another wonder, and ids out of range are turned away before
  // is_wonder sees them.
  if (id < 0 || id >= B_LAST || is_wonder(id)) {
    return false;
  }
  switch (id) {
  case B_BARRACKS:
  case B_BARRACKS2:
  case B_BARRACKS3:
    return city_affected_by_wonder(pcity, B_KELVARO);
  case B_CATHEDRAL:
    // Only variant 0 of this wonder stands in for the building; under other variants the city gets
    // no replacement. B_PYRAMIDS below follows the same rule.
    return improvement_variant(B_SARVENNE) == 0
           && city_affected_by_wonder(pcity, B_SARVENNE);
  case B_CITY:
    return city_affected_by_wonder(pcity, B_WALL);
  case B_GRANARY:
    return improvement_variant(B_PYRAMIDS) == 0
           && city_affected_by_wonder(pcity, B_PYRAMIDS);
  case B_HYDRO:
  case B_NUCLEAR:
  case B_POWER:
    return city_affected_by_wonder(pcity, B_GASTREM);
  case B_POLICE:
    return city_affected_by_wonder(pcity, B_WOMENS);
  case B_RESEARCH:
    return city_affected_by_wonder(pcity, B_SETI);
  default:
    return false;
  }
}

// Use this to ask whether a building's effect is present, and city_got_building to ask whether the
// building itself stands here.
bool city_got_effect(const struct city *pcity, int id)
{
  return city_got_building(pcity, id) || wonder_replacement(pcity, id);
}

bool city_got_citywalls(const struct city *pcity)
{
  return city_got_building(pcity, B_CITY)
         || city_affected_by_wonder(pcity, B_WALL);
}

bool city_affected_by_wonder(const struct city *pcity, int id)
{
  /* Only an existing wonder that is not obsolete acts at all; a building
   * that is no wonder affects nothing through this test. */
  if (!improvement_exists(id) || !is_wonder(id) || wonder_obsolete(id)) {
    return false;
  }
  // Comes before the lists below, so a wonder named in neither still affects the city it stands
  // in.
  if (city_got_building(pcity, id)) {
    return true;
  }
  // Once built, this one affects the cities of every player, so no owner is compared.
  if (id == B_MANHATTEN) {
    return game.global_wonders[id] != 0;
  }

  // global_wonders holds the id of the city with the wonder. From here on the wonder reaches only
  // cities of that city's owner, and does nothing if the city cannot be found.
  const struct city *tmp = find_city_by_id(game.global_wonders[id]);

  if (!tmp || tmp->owner != pcity->owner) {
    return false;
  }
  // The first group reaches all cities of the owner. A wonder missing from this switch works only
  // in its own city, so a new wonder with wider reach must be added here.
  switch (id) {
  case B_APOLLO:
  case B_KORVELL:
  case B_CURE:
  case B_MOSKEL:
  case B_GREAT:
  case B_WALL:
  case B_HANGING:
  case B_LIGHTHOUSE:
  case B_ORIVETH:
  case B_SARVENNE:
  case B_ORACLE:
  case B_PYRAMIDS:
  case B_SETI:
  case B_LIBERTY:
  case B_KELVARO:
  case B_UNITED:
  case B_WOMENS:
    return true;
  case B_GASTREM:
  case B_DREOLT:
    // Variant 1 narrows the reach to cities on the same continent as the wonder.
    if (improvement_variant(id) != 1) {
      return true;
    }
    return map_get_continent(tmp->x, tmp->y)
           == map_get_continent(pcity->x, pcity->y);
  default:
    return false;
  }
}

// The caller passes in whether B_KORVELL applies, so that a loop over all buildings, as in
// city_gold_surplus, looks the wonder up only once.
int improvement_upkeep_korvell(const struct city *pcity, int id,
                               bool korvell_affected)
{
  if (!improvement_exists(id) || is_wonder(id)) {
    return 0;
  }

  int upkeep = get_improvement_type(id)->upkeep;

  // Waives an upkeep of exactly 1; a building that costs 2 is still paid in full.
  if (upkeep == 1 && korvell_affected) {
    return 0;
  }
  // Under such a government these three cost nothing, whatever their upkeep.
  if ((id == B_CATHEDRAL || id == B_COLOSSEUM || id == B_TEMPLE)
      && government_has_flag(get_gov_pcity(pcity),
                             G_CONVERT_TITHES_TO_MONEY)) {
    return 0;
  }
  return upkeep;
}

int improvement_upkeep(const struct city *pcity, int id)
{
  return improvement_upkeep_korvell(pcity, id,
                                    city_affected_by_wonder(pcity, B_KORVELL));
}

int city_gold_surplus(const struct city *pcity)
{
  const bool korvell = city_affected_by_wonder(pcity, B_KORVELL);
  int cost = 0;

  // Bounded by both the number of types in the ruleset and B_LAST, the length with which the
  // improvements array is initialised.
  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      cost += improvement_upkeep_korvell(pcity, id, korvell);
    }
  }
  unit_list_iterate(pcity->units_supported, punit) {
    cost += punit->upkeep_gold;
  } unit_list_iterate_end;
  // Negative when the buildings and units cost more than the taxes bring in.
  return pcity->tax_total - cost;
}

const char *get_impr_name_ex(const struct city *pcity, int id)
{
  // A marked name is written here and lasts only until the next such call, so two results cannot
  // be used side by side without copying the first.
  static char buffer[256];
  const char *state = nullptr;

  if (pcity) {
    struct player *pplayer = city_owner(pcity);

    // Obsolete wins over redundant; at most one mark is shown.
    if (improvement_obsolete(pplayer, id)) {
      state = skip_intl_qualifier_prefix("?obsolete:O");
    } else if (improvement_redundant(pplayer, const_cast<struct city *>(pcity),
                                     id, false)) {
      state = skip_intl_qualifier_prefix("?redundant:*");
    }
  } else if (is_wonder(id)) {
    state = skip_intl_qualifier_prefix(
        game.global_wonders[id] != 0 ? "?built:B" : "?wonder:w");
  }
  if (!state) {
    return get_improvement_name(id);
  }
  my_snprintf(buffer, sizeof(buffer), "%s(%s)", get_improvement_name(id),
              state);
  return buffer;
}

/* ---------------------------------------------------------------------- */
/* Production                                                              */

/* The shield cost of a production target. */
static int production_cost(int id, bool is_unit)
{
  return is_unit ? unit_value(id) : improvement_value(id);
}

int city_buy_cost(const struct city *pcity)
{
  const int build = pcity->shield_stock;
  const int total =
      production_cost(pcity->currently_building, pcity->is_building_unit);
  // 64 bits, because the square taken below for units would overflow an int for large costs.
  const long long r = static_cast<long long>(total) - build;

  if (r <= 0) {
    return 0;
  }

  long long cost;

  if (pcity->is_building_unit) {
    // The square makes large gaps dear for units: 40 missing shields cost 80 + 80 = 160, against
    // 80 for an ordinary building and 160 for a wonder.
    cost = 2 * r + (r * r) / 20;
  } else if (is_wonder(pcity->currently_building)) {
    cost = 4 * r;
  } else {
    cost = 2 * r;
  }
  // Starting from nothing doubles the price, so the unit that lacks 40 shields then costs 320.
  // Even one shield in stock avoids this.
  if (build == 0) {
    cost *= 2;
  }
  return clamp_to_int(cost);
}

// The classes that matter when production changes; a switch within one class keeps the
// before_change shields whole.
enum production_class_type {
  PCT_UNIT,
  PCT_NORMAL_IMPROVEMENT,
  PCT_WONDER
};

static enum production_class_type production_class(int id, bool is_unit)
{
  if (is_unit) {
    return PCT_UNIT;
  }
  return is_wonder(id) ? PCT_WONDER : PCT_NORMAL_IMPROVEMENT;
}

// Works out the stock from three separate pools and never reads shield_stock. Asking about several
// targets, or applying several changes in turn, therefore does not add up losses.
int city_change_production_penalty(struct city *pcity, int target,
                                   bool is_unit, bool apply_it)
{
  // The starting point is what the city was making before its changes, not currently_building, so
  // going back to the first class brings the full shields back.
  const enum production_class_type orig_class =
      production_class(pcity->changed_from_id, pcity->changed_from_is_unit);
  const enum production_class_type new_class =
      production_class(target, is_unit);
  int before_change = pcity->before_change_shields;

  /* Changing between classes costs half the shields, unless something was
   * completed last turn. */
  if (orig_class != new_class
      && game_next_year(pcity->turn_last_built) < game.year) {
    before_change /= 2;
  }

  /* Caravan shields count whole only towards a wonder; the two halvings are
   * rounded down separately. */
  const int caravan = (new_class == PCT_WONDER) ? pcity->caravan_shields
                                                : pcity->caravan_shields / 2;
  // With pools of 10 disbanded, 31 before_change and 15 caravan shields, a late switch from unit
  // to building leaves 10 + 15 + 7 = 32. A late switch from unit to wonder leaves 10 + 15 + 15 =
  // 40.
  const int shield_stock_after_adjustment =
      pcity->disbanded_shields + before_change + caravan;

  if (apply_it) {
    pcity->shield_stock = shield_stock_after_adjustment;
  }
  return shield_stock_after_adjustment;
}

int city_turns_to_build(const struct city *pcity, int id, bool id_is_unit,
                        bool include_shield_stock)
{
  const int surplus = pcity->shield_surplus;
  // The cast does no harm, because with apply_it false the city is only read. The stock counted is
  // what would remain after switching to this target.
  const int stock =
      include_shield_stock ? city_change_production_penalty(
          const_cast<struct city *>(pcity), id, id_is_unit, false)
                           : 0;
  const int cost = production_cost(id, id_is_unit);

  // A cost already covered still counts as one turn, never 0.
  if (stock >= cost) {
    return 1;
  }
  // 999 stands for no progress; the test also keeps the division below from dividing by 0.
  if (surplus < 1) {
    return 999;
  }
  // Rounds up: cost 50, stock 12 and surplus 10 give (38 + 9) / 10 = 4 turns.
  return (cost - stock + surplus - 1) / surplus;
}

int city_turns_to_grow(const struct city *pcity)
{
  const int surplus = pcity->food_surplus;

  // Also rounds up: a granary of 20 with 5 in stock and a surplus of 4 gives 18 / 4 = 4 turns.
  if (surplus > 0) {
    return (city_granary_size(pcity->size) + surplus - pcity->food_stock - 1)
           / surplus;
  }
  // Division rounds towards zero, so a stock of 10 at -3 a turn gives -3 - 1 = -4: the food lasts
  // three turns and fails in the fourth. An empty stock gives -1.
  if (surplus < 0) {
    /* A negative count: turns until the city starves. */
    return pcity->food_stock / surplus - 1;
  }
  // With no surplus the size does not change; callers get a huge number instead of a division by
  // 0.
  return 1000000000;
}

int city_granary_size(int city_size)
{
  const long long ini =
      static_cast<long long>(game.rgame.granary_food_ini) * game.foodbox;
  // Multiplies before dividing, so that rounding happens once. With granary_food_ini 1,
  // granary_food_inc 100 and foodbox 10, a city of size 3 needs 10 + 30 = 40.
  const long long inc = static_cast<long long>(city_size)
                        * game.rgame.granary_food_inc * game.foodbox / 100;

  return clamp_to_int(ini + inc);
}

int city_population(const struct city *pcity)
{
  // Ten times the sum 1 + 2 + ... + size, so size 1 gives 10 and size 3 gives 60.
  return pcity->size * (pcity->size + 1) * 5;
}

/* ---------------------------------------------------------------------- */
/* Trade routes                                                            */

bool can_cities_trade(const struct city *pc1, const struct city *pc2)
{
  if (!pc1 || !pc2 || pc1 == pc2) {
    return false;
  }
  // Cities of different owners may trade at any distance; those of one owner must be more than 8
  // apart.
  return pc1->owner != pc2->owner
         || map_distance(pc1->x, pc1->y, pc2->x, pc2->y) > 8;
}

bool have_cities_trade_route(const struct city *pc1, const struct city *pc2)
{
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    // trade holds city ids. A route recorded in just one of the two cities counts as well.
    if (pc1->trade[i] == pc2->id || pc2->trade[i] == pc1->id) {
      return true;
    }
  }
  return false;
}

int city_num_trade_routes(const struct city *pcity)
{
  int n = 0;

  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pcity->trade[i] != 0) {
      n++;
    }
  }
  return n;
}

// The weakest value over all slots, used or not, so it says which route to replace only when the
// city is full. slot may be null if only the value is wanted.
int get_city_min_trade_route(const struct city *pcity, int *slot)
{
  int value = pcity->trade_value[0];

  if (slot) {
    *slot = 0;
  }
  for (int i = 1; i < NUM_TRADEROUTES; i++) {
    // Strictly less, so among equal values the lowest slot is reported.
    if (pcity->trade_value[i] < value) {
      value = pcity->trade_value[i];
      if (slot) {
        *slot = i;
      }
    }
  }
  return value;
}

int trade_between_cities(const struct city *pc1, const struct city *pc2)
{
  if (!pc1 || !pc2) {
    return 0;
  }

  // Adding 4 rounds to the nearest whole: tile trade of 10 and 15 gives 29 / 8 = 3. Different
  // continents make that 6, and a shared owner halves it back to 3.
  int bonus = (pc1->tile_trade + pc2->tile_trade + 4) / 8;

  if (map_get_continent(pc1->x, pc1->y) != map_get_continent(pc2->x, pc2->y)) {
    bonus *= 2;
  }
  if (pc1->owner == pc2->owner) {
    bonus /= 2;
  }
  return bonus;
}

bool can_establish_trade_route(const struct city *pc1, const struct city *pc2)
{
  /* Cities that cannot trade at all are refused, not asserted: the pair
   * may come from a unit order. */
  if (!can_cities_trade(pc1, pc2) || have_cities_trade_route(pc1, pc2)) {
    return false;
  }

  // -1 means not worked out yet. The value is needed only if a city has no free slot, and is
  // computed once even if both are full.
  int trade = -1;

  if (city_num_trade_routes(pc1) == NUM_TRADEROUTES) {
    trade = trade_between_cities(pc1, pc2);
    // A full city accepts a new route only if it beats its weakest one; an equal value is refused.
    if (get_city_min_trade_route(pc1, nullptr) >= trade) {
      return false;
    }
  }
  if (city_num_trade_routes(pc2) == NUM_TRADEROUTES) {
    if (trade == -1) {
      trade = trade_between_cities(pc1, pc2);
    }
    if (get_city_min_trade_route(pc2, nullptr) >= trade) {
      return false;
    }
  }
  return true;
}

int get_caravan_enter_city_trade_bonus(const struct city *pc1,
                                       const struct city *pc2)
{
  // With trade_prod 10 and 14 at distance 14, this gives 24 * 24 / 24 = 24, then 72. Each reducing
  // advance keeps two thirds: 48, then 32.
  long long tb = static_cast<long long>(pc1->trade_prod) + pc2->trade_prod;

  tb = tb * (map_distance(pc1->x, pc1->y, pc2->x, pc2->y) + 10) / 24;
  tb *= 3;

  const int reductions =
      num_known_tech_with_flag(city_owner(pc1), TF_TRADE_REVENUE_REDUCE);

  // Rounds down at every step, so the loop cannot be replaced by one power of 2/3. It stops early
  // at 0, which no further step changes.
  for (int i = 0; i < reductions && tb != 0; i++) {
    tb = (tb * 2) / 3;
  }
  return clamp_to_int(tb);
}

/* ---------------------------------------------------------------------- */
/* Allegiance and surroundings                                             */

struct player *city_owner(const struct city *pcity)
{
  return get_player(pcity->owner);
}

// Like the three tests after it, returns the city itself so that the result serves both as an
// answer and as a pointer. Null means no city on the tile or one that fails the test.
struct city *is_enemy_city_tile(const struct tile *ptile,
                                const struct player *pplayer)
{
  struct city *pcity = ptile->city;

  return (pcity && pplayers_at_war(city_owner(pcity), pplayer)) ? pcity
                                                                : nullptr;
}

struct city *is_allied_city_tile(const struct tile *ptile,
                                 const struct player *pplayer)
{
  struct city *pcity = ptile->city;

  return (pcity && pplayers_allied(city_owner(pcity), pplayer)) ? pcity
                                                                : nullptr;
}

struct city *is_non_attack_city_tile(const struct tile *ptile,
                                     const struct player *pplayer)
{
  struct city *pcity = ptile->city;

  return (pcity && pplayers_non_attack(city_owner(pcity), pplayer)) ? pcity
                                                                    : nullptr;
}

// Wider than the enemy test: a city counts whenever its owner is not allied with the player, at
// war or not.
struct city *is_non_allied_city_tile(const struct tile *ptile,
                                     const struct player *pplayer)
{
  struct city *pcity = ptile->city;

  return (pcity && !pplayers_allied(city_owner(pcity), pplayer)) ? pcity
                                                                 : nullptr;
}

bool is_friendly_city_near(const struct player *owner, int x, int y)
{
  // Looks at the 7 by 7 square around the position, the position itself included.
  square_iterate(x, y, 3, x1, y1) {
    struct city *pcity = map_get_city(x1, y1);

    if (pcity && pplayers_allied(owner, city_owner(pcity))) {
      return true;
    }
  } square_iterate_end;
  return false;
}

bool is_unit_near_a_friendly_city(const struct unit *punit)
{
  return is_friendly_city_near(unit_owner(punit), punit->x, punit->y);
}

bool is_city_option_set(const struct city *pcity, enum city_options option)
{
  // Keeps the shift below within 32 bits; a larger shift would be undefined.
  if (option < 0 || option >= 32) {
    return false;
  }
  return (pcity->city_options & (1u << option)) != 0;
}

/* ---------------------------------------------------------------------- */
/* Styles                                                                  */

void city_styles_alloc(int num)
{
  // Allocates at least one entry, so that even a ruleset with no styles gets a real array. An
  // earlier array is not released here, so city_styles_free must be called before loading again.
  city_styles = static_cast<struct citystyle *>(
      qv_calloc(static_cast<size_t>(MAX(num, 1)), sizeof(struct citystyle)));
  game.styles_count = num;
}

void city_styles_free()
{
  qv_free(city_styles);
  city_styles = nullptr;
  // Reset together with the pointer, because get_style_by_name relies on the count alone.
  game.styles_count = 0;
}

int get_style_by_name(const char *style_name)
{
  for (int i = 0; i < game.styles_count; i++) {
    // The match is exact, including case; a caller must check for -1 before using the result as an
    // index.
    if (strcmp(style_name, city_styles[i].name) == 0) {
      return i;
    }
  }
  return -1;
}

static bool is_valid_style(int style)
{
  return city_styles && style >= 0 && style < game.styles_count;
}

/* Does the player know the advance that a style needs? */
static bool player_knows_style_tech(const struct player *pplayer, int tech)
{
  // An advance number outside the ruleset counts as unknown, so a style that asks for one is never
  // taken up.
  return tech >= 0 && tech < game.num_tech_types
         && get_invention(pplayer, tech) == TECH_KNOWN;
}

int get_player_city_style(const struct player *pplayer)
{
  int style = pplayer->city_style;

  // An invalid style is handed back unchanged, so the caller may receive an index that has no
  // entry.
  if (!is_valid_style(style)) {
    return style;
  }

  int prev = style;
  int replace = city_styles[prev].replaced_by;

  /* At most styles_count steps, so that a cyclic chain ends. */
  for (int steps = 0; steps < game.styles_count && is_valid_style(replace);
       steps++) {
    // Moves on even when the advance is missing, so the last style in the chain whose advance is
    // known wins. If A leads to B and B to C, a player who knows only C's advance gets C.
    prev = replace;
    if (player_knows_style_tech(pplayer, city_styles[replace].techreq)) {
      style = replace;
    }
    replace = city_styles[prev].replaced_by;
  }
  return style;
}

int get_city_style(const struct city *pcity)
{
  return get_player_city_style(city_owner(pcity));
}

/* ---------------------------------------------------------------------- */
/* Creation                                                                */

struct city *create_city_virtual(struct player *pplayer, int x, int y,
                                 const char *name)
{
  /* The record holds unit lists, so it is constructed in place; the value
   * initialisation zero-fills every plain member first. */
  void *mem = qv_calloc(1, sizeof(struct city));
  // Built in memory from qv_calloc, so the record must go back through remove_city_virtual and not
  // through delete.
  struct city *pcity = new (mem) city();

  // Stays 0 until the caller gives it an id. Nothing in this function enters the city in a list or
  // puts it on the map.
  pcity->id = 0;
  pcity->owner = pplayer->player_no;
  pcity->x = x;
  pcity->y = y;
  sz_strlcpy(pcity->name, name);
  pcity->size = 1;
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    pcity->ppl_happy[i] = 0;
    pcity->ppl_content[i] = 0;
    pcity->ppl_unhappy[i] = 0;
    pcity->ppl_angry[i] = 0;
  }
  // The single citizen of a city of size 1 appears in this stage only; the others stay at 0.
  pcity->ppl_content[4] = 1;
  pcity->ppl_elvis = 1;
  pcity->ppl_scientist = 0;
  pcity->ppl_taxman = 0;
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    pcity->trade[i] = 0;
    pcity->trade_value[i] = 0;
  }
  pcity->shield_waste = 0;
  pcity->trade_prod = 0;
  pcity->corruption = 0;
  pcity->tile_trade = 0;
  pcity->shield_bonus = 100;
  pcity->tax_bonus = 100;
  pcity->science_bonus = 100;
  pcity->food_stock = 0;
  pcity->shield_stock = 0;
  improvement_status_init(pcity->improvements, B_LAST);
  init_worklist(&pcity->worklist);
  pcity->steal = 0;
  pcity->did_buy = true;
  pcity->did_sell = false;
  // Counts as a completion this year, so city_change_production_penalty takes no loss between
  // classes at first.
  pcity->turn_last_built = game.year;
  pcity->changed_from_id = 0;
  pcity->changed_from_is_unit = false;
  pcity->disbanded_shields = 0;
  pcity->caravan_shields = 0;
  pcity->before_change_shields = 0;
  pcity->anarchy = 0;
  pcity->rapture = 0;
  pcity->was_happy = false;
  pcity->airlift = false;
  pcity->original = pplayer->player_no;
  pcity->city_options = CITYOPT_DEFAULT;
  pcity->turn_founded = game.turn;
  for (int &want : pcity->ai.building_want) {
    want = 0;
  }
  pcity->ai.trade_want = 1;
  pcity->ai.danger = 0;
  pcity->ai.urgency = 0;
  pcity->ai.grave_danger = 0;
  pcity->ai.wallvalue = 0;
  pcity->ai.downtown = 0;
  pcity->ai.invasion = 0;
  pcity->ai.attack = 0;
  pcity->ai.bcost = 0;
  pcity->debug = false;

  /* The first production: the best first-build unit, else the capital. */
  int first = best_role_unit(pcity, L_FIRSTBUILD);

  // The choice comes last because the tests of what a city can build read its owner, position and
  // improvements, which must be set by then. A result out of range means that no unit fits.
  if (first >= 0 && first < U_LAST) {
    pcity->is_building_unit = true;
    pcity->currently_building = first;
  } else {
    pcity->is_building_unit = false;
    pcity->currently_building = B_CAPITAL;
  }
  return pcity;
}

void remove_city_virtual(struct city *pcity)
{
  // The destructor runs by hand because the memory did not come from new; it must run before the
  // memory is freed.
  pcity->~city();
  qv_free(pcity);
}

/* Re-evaluates redundancy at the range where the building acts. */
static void update_redundancy_for(struct city *pcity, int impr)
{
  // One building can make others redundant beyond its own city, so the update covers the range
  // given by equiv_range and not just pcity.
  improvements_update_redundant(city_owner(pcity), pcity,
                                map_get_continent(pcity->x, pcity->y),
                                get_improvement_type(impr)->equiv_range);
}

void city_add_improvement(struct city *pcity, int impr)
{
  // A building that is obsolete on arrival is still recorded as present, so city_got_building
  // finds it.
  if (improvement_obsolete(city_owner(pcity), impr)) {
    mark_improvement(pcity, impr, I_OBSOLETE);
  } else {
    mark_improvement(pcity, impr, I_ACTIVE);
  }
  // Must follow the marking, so that the new building is counted when redundancy is judged.
  update_redundancy_for(pcity, impr);
}

void city_remove_improvement(struct city *pcity, int impr)
{
  freelog(LOG_DEBUG, "Improvement %s removed from city %s",
          get_improvement_name(impr), pcity->name);
  // Cleared before the update, so that buildings this one made redundant are judged without it.
  mark_improvement(pcity, impr, I_NONE);
  update_redundancy_for(pcity, impr);
}
