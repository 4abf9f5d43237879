/*
 * aisettler: settler maps, discount and boat helpers.
 */
#include "aisettler.h"

#include <cstdlib>

#include <climits>
#include <cstring>
#include <vector>

#include "aidata.h"
#include "ailog.h"
#include "aitools.h"
#include "aiunit.h"
#include "autosettlers.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gotohand.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "movement.h"
#include "player.h"
#include "plrhand.h"
#include "settler_records.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unithand.h"
#include "unittype.h"

// Bit j of entry i is set while players i and j are not allied. recount_enemy_masks fills it and
// is_tile_dangerous_for reads it, so a change of alliance shows only after a recount.
std::uint32_t enemies[MAX_NUM_PLAYER_SLOTS];

namespace {

// Takes one twenty-fourth off the benefit for each turn of delay. Factors are gathered in b and
// denom and divided out together, so rounding happens once per round of the outer loop and not
// once per turn.
int amortize_afresh(int benefit, int delay)
{
  const int sign = benefit < 0 ? -1 : 1;
  /* The absolute value of INT_MIN does not fit an int. */
  long long b = std::llabs(static_cast<long long>(benefit));

  while (delay > 0 && b != 0) {
    long long denom = 1;

    // Twelve turns in one step: 23/24 to the twelfth power is very nearly 3/5. The bounds keep
    // both products well inside 64 bits.
    while (delay >= 12 && b < (1LL << 28) && denom < (1LL << 27)) {
      b *= 3;
      denom *= 5;
      delay -= 12;
    }
    // Turns left over from the steps of twelve are taken singly, again only while both numbers are
    // small enough.
    while (b < (1LL << 25) && delay > 0 && denom < (1LL << 25)) {
      b *= 23;
      denom *= 24;
      delay--;
    }
    if (denom > 1) {
      // Adding half the divisor rounds to the nearest. A benefit of 1250 over 12 turns becomes
      // 3750 / 5 = 750.
      b = (b + denom / 2) / denom;
    } else {
      /* A benefit of 2^25 or more with delay left makes neither step
       * above; one step in 64 bits keeps the loop going instead of
       * spinning forever. */
      b = (b * 23 + 12) / 24;
      delay--;
    }
  }
  return static_cast<int>(sign * b);
}

/* The last answers of amortize, by a hash of the question: the same few
 * benefits and delays come again and again. */
struct amortized {
  int benefit;
  int delay;
  int value;
  // Static storage starts as false, so an unused slot is not taken for the answer to benefit 0 and
  // delay 0.
  bool known;
};
constexpr unsigned AMORTIZED_SLOTS = 4096;
amortized amortized_memo[AMORTIZED_SLOTS];

} // namespace

// The result depends on the two arguments alone, so a remembered answer does not go stale and the
// table needs no clearing.
int amortize(int benefit, int delay)
{
  qv_assert(delay >= 0);

  // Unsigned arithmetic wraps around, which lets a negative benefit be hashed too.
  const unsigned slot = (static_cast<unsigned>(benefit) * 2654435761u
                         ^ static_cast<unsigned>(delay) * 40503u)
                        % AMORTIZED_SLOTS;
  amortized &m = amortized_memo[slot];

  // Different questions can share a slot, so the question itself is compared. On a mismatch the
  // newer answer replaces the older one.
  if (!m.known || m.benefit != benefit || m.delay != delay) {
    m = {benefit, delay, amortize_afresh(benefit, delay), true};
  }
  return m.value;
}

/* ---- reservations and danger ------------------------------------------ */

void assign_settlers_player(struct player *pplayer)
{
  // Shifted as unsigned so that the bit of player 31 can be formed as well.
  const int mask = static_cast<int>(1u << pplayer->player_no);

  unit_list_iterate(pplayer->units, punit) {
    if (unit_flag(punit, F_SETTLERS) || unit_flag(punit, F_CITIES)) {
      if (punit->activity == ACTIVITY_GOTO) {
        qv_assert(punit->goto_dest.x != -1);
        qv_assert(punit->goto_dest.y != -1);
        if (is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)) {
          // A travelling settler reserves its destination for its own player's bit alone.
          // is_already_assigned later tests the bit of the player who asks.
          map_get_tile(punit->goto_dest.x, punit->goto_dest.y)->assigned |=
              mask;
        }
      } else {
        // A settler that is not travelling holds its tile against everybody, its own player
        // included.
        map_get_tile(punit->x, punit->y)->assigned = ~0;
      }
    } else {
      // Other units keep foreign settlers off but leave the tile open to their own. For player 2
      // the mask is 4, and every bit but that one is set.
      map_get_tile(punit->x, punit->y)->assigned |= ~mask;
    }
  } unit_list_iterate_end;
}

void assign_settlers(void)
{
  whole_map_iterate(x, y) {
    // Reservations are added bit by bit, so the whole map has to be empty before the first player
    // is entered.
    map_get_tile(x, y)->assigned = 0;
  } whole_map_iterate_end;

  /* The shuffled order only decides whose reservations are set first;
   * the bits do not depend on it. */
  for (int i = 0; i < game.nplayers; i++) {
    assign_settlers_player(shuffled_player(i));
  }
}

void assign_region(int x, int y, int player_no, int distance, bool coastal)
{
  // Each tile holds one bit per player in 32 bits.
  qv_assert(player_no < 32);
  square_iterate(x, y, distance, x1, y1) {
    // With coastal set, inland tiles are left out, since a ship threatens the sea and the shore.
    if (!coastal || is_at_coast(x1, y1)
        || map_get_terrain(x1, y1) == T_OCEAN) {
      territory[map_pos_to_index(x1, y1)] |= 1u << player_no;
    }
  } square_iterate_end;
}

void assign_territory_player(struct player *pplayer)
{
  const int n = pplayer->player_no;

  unit_list_iterate(pplayer->units, punit) {
    const struct unit_type *ptype = unit_type(punit);

    // Units that cannot attack claim no territory.
    if (ptype->attack_strength <= 0) {
      continue;
    }
    const int rate = ptype->move_rate;

    if (is_sailing_unit(punit)) {
      // The reach is one turn of full moves plus one tile: a rate of two SINGLE_MOVE gives a
      // distance of 3.
      assign_region(punit->x, punit->y, n, rate / SINGLE_MOVE + 1, true);
    } else if (is_ground_unit(punit)) {
      // For a unit with F_IGTER each fragment of its move rate counts as a tile, so the rate is
      // not divided.
      assign_region(punit->x, punit->y, n,
                    unit_flag(punit, F_IGTER) ? rate + 1
                                              : rate / SINGLE_MOVE + 1,
                    false);
    } else {
      assign_region(punit->x, punit->y, n, rate / SINGLE_MOVE + 1, false);
    }
  } unit_list_iterate_end;
  city_list_iterate(pplayer->cities, pcity) {
    assign_region(pcity->x, pcity->y, n, 3, false);
  } city_list_iterate_end;
}

void assign_territory(void)
{
  if (!territory) {
    return;
  }
  // Claims are only ever added by assign_region, so old ones must be wiped before the players are
  // entered again.
  std::memset(territory, 0,
              static_cast<size_t>(MAX(map_num_tiles(), 0))
                  * sizeof(*territory));
  for (int i = 0; i < game.nplayers; i++) {
    assign_territory_player(get_player(i));
  }
}

void recount_enemy_masks(void)
{
  for (int i = 0; i < game.nplayers; i++) {
    qv_assert(i < 32);
    enemies[i] = 0;
    for (int j = 0; j < game.nplayers; j++) {
      if (!pplayers_allied(get_player(i), get_player(j))) {
        enemies[i] |= 1u << j;
      }
    }
  }
}

bool is_tile_dangerous_for(const struct player *pplayer, int x, int y)
{
  // Without the map, or for a player with no bit in it, no tile counts as dangerous.
  if (!territory || pplayer->player_no >= 32) {
    return false;
  }
  return (territory[map_pos_to_index(x, y)] & enemies[pplayer->player_no])
         != 0;
}

bool is_already_assigned(struct unit *myunit, struct player *pplayer, int x,
                         int y)
{
  // On the unit's own tile or destination the reservation bits may stem from the unit itself. The
  // units standing there are looked at instead: a foreign one that is not allied, or a second
  // settler, makes the tile taken.
  if (same_pos(myunit->x, myunit->y, x, y)
      || (myunit->goto_dest.x != -1
          && same_pos(myunit->goto_dest.x, myunit->goto_dest.y, x, y))) {
    unit_list_iterate(map_get_tile(x, y)->units, punit) {
      if (myunit == punit) {
        continue;
      }
      if (!pplayers_allied(unit_owner(punit), pplayer)) {
        return true;
      }
      if (unit_flag(myunit, F_SETTLERS) && unit_flag(punit, F_SETTLERS)) {
        return true;
      }
    } unit_list_iterate_end;
    return false;
  }
  return (map_get_tile(x, y)->assigned & (1 << pplayer->player_no)) != 0;
}

/* ---- food of settlers ---------------------------------------------------- */

int unit_food_upkeep(struct unit *punit)
{
  // An id of 0 marks a virtual unit that is only being considered. It is charged the normal food
  // even without a home, while a real homeless unit costs nothing.
  if (punit->id != 0 && punit->homecity == 0) {
    return 0;
  }
  return utype_food_cost(unit_type(punit), get_gov_pplayer(unit_owner(punit)));
}

int unit_foodbox_cost(struct unit *punit)
{
  // A unit that already exists has a flat cost. For a virtual one the cost is the food box its
  // city would give up.
  if (punit->id != 0) {
    return 30;
  }
  struct city *pcity = map_get_city(punit->x, punit->y);

  qv_assert(pcity != nullptr);
  if (!pcity) {
    return 30;
  }
  int cost = city_granary_size(pcity->size);

  // A granary keeps half of the food box, so building the unit costs half as much food.
  if (city_got_effect(pcity, B_GRANARY)) {
    cost /= 2;
  }
  return cost;
}

/* ---- boats --------------------------------------------------------------- */

int find_boat(struct player *pplayer, int *x, int *y, int cap)
{
  // Only boats with a warmap cost below this are considered. The caller must have generated the
  // warmap from the place the passenger starts at.
  int best = 22;
  int id = 0;

  unit_list_iterate(pplayer->units, aunit) {
    if (!is_ground_units_transport(aunit)) {
      continue;
    }
    const int cost = warmap.cost[map_pos_to_index(aunit->x, aunit->y)];

    // A boat at cost 0 is on the starting tile and is accepted without asking for room. Any other
    // needs space for cap units. If none fits, the result is 0 and *x and *y keep their values.
    if (cost < best
        && (cost == 0
            || ground_unit_transporter_capacity(aunit->x, aunit->y, pplayer)
                   >= cap)) {
      id = aunit->id;
      best = cost;
      *x = aunit->x;
      *y = aunit->y;
    }
  } unit_list_iterate_end;
  return id;
}

/* ---- site values --------------------------------------------------------- */

namespace {

/* Fixed-point weights of one food, shield and trade point. */
constexpr int FOOD_WEIGHT = 24;
// A food point weighs 24 but is multiplied by 19 in full_value, which makes 456. A shield at 408
// therefore counts a little less than food there.
constexpr int SHIELD_WEIGHT = 408;
constexpr int TRADE_WEIGHT = 288;

// One work tile of a possible city. Present yields are kept apart from what irrigation, a mine or
// a road adds, because the choice of tiles and the final value weigh them differently.
struct site_tile {
  int food;
  int irrigation;
  int shields;
  int mine;
  int trade;
  int road;
  // False for tiles off the map or not available to this site. Their values stay zero and are not
  // looked at.
  bool counted;
  // Set while the growth simulation of city_desirability has a citizen on the tile.
  bool worked;
};

// Ranks tiles for a city of the given size through its food weighting. Irrigation is left out, so
// the order follows the food a tile gives now.
int tile_worth(const site_tile &t, int size)
{
  return food_weighting(size) * t.food + t.shields + t.mine + t.trade + t.road;
}

int full_value(const site_tile &t)
{
  return 19 * (t.food + t.irrigation) + t.shields + t.mine + t.trade + t.road;
}

/* The seven values of the work tile at (x1, y1) for a site at (x, y). */
void value_site_tile(site_tile *t, int x, int y, int x1, int y1, bool centre,
                     bool coastal)
{
  const struct tile *ptile = map_get_tile(x1, y1);
  const enum tile_terrain_type terrain = ptile->terrain;
  const struct tile_type *ptype = get_tile_type(terrain);
  const bool same_continent =
      map_get_continent(x1, y1) == map_get_continent(x, y);

  // The 48 is two food, which the citizen working the tile uses up. A tile with 2 food counts 0
  // and one with 3 counts 24.
  t->food = get_tile_food_base(ptile) * FOOD_WEIGHT - 48;
  // The centre tile is worked without a citizen, so the two food are given back.
  if (centre) {
    t->food += 48;
  }
  t->irrigation = 0;
  // Irrigation counts only where it leaves the terrain as it is and on the site's own continent.
  if (ptype->irrigation_result == terrain && same_continent) {
    if (tile_has_special(ptile, S_IRRIGATION) || centre) {
      t->irrigation = ptype->irrigation_food_incr * FOOD_WEIGHT;
    } else if (is_water_adjacent_to_tile(x1, y1) && terrain != T_HILLS) {
      // Irrigation still to be dug is worth slightly less than irrigation already there.
      t->irrigation = ptype->irrigation_food_incr * FOOD_WEIGHT - 9;
    }
  } else if (terrain == T_OCEAN && coastal) {
    // On a coastal site an ocean tile is credited with one more food.
    t->food += FOOD_WEIGHT;
  }

  t->shields = get_tile_shield_base(ptile) * SHIELD_WEIGHT;
  // The city centre yields at least one shield, whatever its terrain.
  if (centre && t->shields < SHIELD_WEIGHT) {
    t->shields = SHIELD_WEIGHT;
  }
  if (tile_has_special(ptile, S_MINE)) {
    t->mine = ptype->mining_shield_incr * SHIELD_WEIGHT;
  } else if (terrain == T_HILLS && same_continent) {
    // A mine not yet dug is foreseen on hills alone, at a deduction for the work.
    t->mine = ptype->mining_shield_incr * SHIELD_WEIGHT - 300;
  } else {
    t->mine = 0;
  }

  t->trade = get_tile_trade_base(ptile) * TRADE_WEIGHT;
  t->road = 0;
  if (ptype->road_trade_incr > 0) {
    if (tile_has_special(ptile, S_ROAD) || centre) {
      t->road = ptype->road_trade_incr * TRADE_WEIGHT;
    } else if (same_continent) {
      t->road = ptype->road_trade_incr * TRADE_WEIGHT - 70;
    }
  }
  // A tile that has trade already gains one more: a trade of 1 counts 576, not 288. If only the
  // road would bring trade, the extra point goes to the road, so it is added once at most.
  if (t->trade != 0) {
    t->trade += TRADE_WEIGHT;
  } else if (t->road != 0) {
    t->road += TRADE_WEIGHT;
  }
}

} // namespace

// Values a site in fixed-point weights. For an existing city this is the gain from joining it. For
// an empty site the growth up to size 20 is simulated citizen by citizen, and the outcome is
// stored in minimap.
int city_desirability(struct player *pplayer, int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);

  if (!minimap) {
    /* The settler maps come with the game's start. */
    return 0;
  }
  if (recorded_square_threatened(pplayer, x, y) || ptile->terrain == T_OCEAN) {
    return 0;
  }
  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    if (pcity->size >= game.add_to_size_limit) {
      return 0;
    }
  } else {
    // A negative entry rules the tile out, a positive one is an earlier answer, and 0 means that
    // the site has not been valued yet.
    const int cached = minimap[map_pos_to_index(x, y)];

    if (cached < 0) {
      return 0;
    }
    if (cached > 0) {
      return cached;
    }
  }

  const bool coastal = is_terrain_near_tile(x, y, T_OCEAN);

  if (!pcity) {
    /* A new city needs food at its centre; that tile's value depends on
     * no other. */
    site_tile centre = {};

    value_site_tile(&centre, x, y, x, y, true, coastal);
    // Testing the centre first saves valuing the other tiles. A centre with 1 food counts 24 and
    // fails, while one with 2 counts 48 and passes.
    if (centre.food + centre.irrigation <= 37) {
      return 0;
    }
  }
  site_tile tiles[CITY_MAP_SIZE][CITY_MAP_SIZE] = {};

  city_map_iterate(cx, cy) {
    int mx;
    int my;
    site_tile *t = &tiles[cx][cy];

    if (!base_city_map_to_map(&mx, &my, x, y, cx, cy)) {
      continue;
    }
    // A city that exists offers only its free tiles. A new one may use each tile that minimap has
    // not ruled out.
    if (pcity) {
      t->counted = !is_city_center(cx, cy)
                   && get_worker_city(pcity, cx, cy) == C_TILE_EMPTY;
    } else {
      t->counted = minimap[map_pos_to_index(mx, my)] >= 0;
    }
    if (t->counted) {
      value_site_tile(t, x, y, mx, my, is_city_center(cx, cy), coastal);
    }
  } city_map_iterate_end;

  if (pcity) {
    /* Joining: the best free tile at the city's size. */
    int best = 0;
    const site_tile *best_tile = nullptr;

    for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
      for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
        if (!is_valid_city_coords(cx, cy) || is_city_center(cx, cy)
            || !tiles[cx][cy].counted) {
          continue;
        }
        const int w = tile_worth(tiles[cx][cy], pcity->size);

        if (w > best) {
          best = w;
          best_tile = &tiles[cx][cy];
        }
      }
    }
    // Joining brings the full value of one more worked tile, less a fixed 750, which is 1250
    // discounted over 12 turns.
    const int val =
        best_tile ? full_value(*best_tile) - amortize(1250, 12) : 0;

    freelog(LOG_DEBUG, "Desire to add ourselves to city %s = %d -> %d",
            pcity->name, val, val * 100 / 1680);
    return val;
  }

  const site_tile &centre = tiles[CITY_MAP_RADIUS][CITY_MAP_RADIUS];
  const int cfood = centre.food + centre.irrigation;

  if (cfood <= 37) {
    return 0;
  }
  const struct tile_type *ptype = get_tile_type(ptile->terrain);
  int defense = ptype->defense_bonus;

  if (tile_has_special(ptile, S_RIVER)) {
    defense +=
        ptype->defense_bonus * terrain_control.river_defense_bonus / 100;
  }
  // The centre and the defence of the terrain, river included, give the starting value. Food is
  // weighed as in full_value.
  long long value = 19LL * cfood + centre.shields + centre.mine + centre.trade
                    + centre.road + 68LL * defense - 488;

  freelog(LOG_DEBUG, "City value (%d, %d) = %lld, harbour = %d, cfood = %d", x,
          y, value, coastal, cfood);

  // The food surplus per turn, in units of 1/24 food. The simulation ends once it is no longer
  // positive.
  long long f = cfood;
  long long amort_x = 0;
  long long amort_y = 0;
  bool at_four = false;

  for (int n = 1; n <= 20 && f > 0; n++) {
    int turns = 0;
    // Each size brings one new citizen to place. Taking a citizen off a poor tile gives one more
    // to place within the same size.
    int picks = 1;
    bool ended = false;

    do {
      int best = 0;
      int second = 0;
      site_tile *best_tile = nullptr;
      site_tile *worst_tile = nullptr;
      int worst = 0;

      for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
        for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
          if (!is_valid_city_coords(cx, cy) || is_city_center(cx, cy)) {
            continue;
          }
          site_tile *t = &tiles[cx][cy];

          if (!t->counted) {
            continue;
          }
          const int w = tile_worth(*t, n);

          if (!t->worked) {
            // The runner-up among the free tiles is remembered too, as the swap below needs
            // something to compare the worst worked tile with.
            if (w > best) {
              second = best;
              best = w;
              best_tile = t;
            } else if (w > second) {
              second = w;
            }
          } else if (!worst_tile || w < worst || worst < 0) {
            worst = w;
            worst_tile = t;
          }
        }
      }
      // No free tile is worth working, so growth ends here for good.
      if (best == 0 || !best_tile) {
        ended = true;
        break;
      }
      best_tile->worked = true;
      if (full_value(*best_tile) > 0) {
        value += full_value(*best_tile);
      }
      f += best_tile->food + best_tile->irrigation;
      // If the poorest tile in use is worth less than the second best free one, its citizen is
      // released. The extra pick sends the loop round again to place him better.
      if (worst_tile && worst >= 0 && worst < second) {
        worst_tile->worked = false;
        value -= worst_tile->shields + worst_tile->mine + worst_tile->trade
                 + worst_tile->road;
        f -= worst_tile->food + worst_tile->irrigation;
        picks++;
      }
      picks--;
    } while (picks > 0);
    if (ended) {
      break;
    }
    if (f > 0) {
      // Turns to fill the food box at this size, rounded up. The factor 24 matches the units of f:
      // with a box of 10, size 1 and f = 50, 240 / 50 gives 5 turns.
      turns = static_cast<int>((24LL * n * game.foodbox + f - 1) / f);
    }
    if (n == 4) {
      // At size four a charge is taken off, which shrinks the longer the city needs for that size.
      // The value reached here is kept as a floor.
      value -= amortize(1250, turns);
      amort_x = amortize(680, turns);
      amort_y = value;
      at_four = true;
    }
  }
  if (at_four) {
    // Growth beyond size four counts less amort_x, but cannot pull the value below what it was at
    // size four.
    value = MAX(value - amort_x, amort_y);
  }
  value -= 1870;

  // Brought into the range of an int before the cast, which could not hold a larger sum.
  const int result =
      static_cast<int>(CLIP(static_cast<long long>(INT_MIN), value,
                            static_cast<long long>(INT_MAX)));

  // Only a fully simulated new site is stored. The early exits and the value of joining a city
  // leave minimap unchanged.
  minimap[map_pos_to_index(x, y)] = result;
  return result;
}

// Scans the square around the unit and returns the best want, with the site in *gx and *gy. Travel
// time discounts the site's value, and the cost of the founder divides it. If nothing has a
// positive want, 0 is returned and *gx and *gy are left alone.
int evaluate_city_building(struct unit *punit, int *gx, int *gy,
                           struct unit **ferryboat)
{
  struct city *mycity = map_get_city(punit->x, punit->y);
  struct player *pplayer = unit_owner(punit);
  const bool nav_known = get_invention(pplayer, game.rtech.nav) == TECH_KNOWN;
  const unsigned short ucont = map_get_continent(punit->x, punit->y);
  // Kept at 1 or more because it is used as a divisor below.
  const int mv_rate = MAX(unit_type(punit)->move_rate, 1);
  const int food_upkeep = unit_food_upkeep(punit);
  const int food_cost = unit_foodbox_cost(punit);
  int best = 0;
  int best_turns = 0;
  struct unit *boat = nullptr;
  int bx = -1;
  int by = -1;

  *ferryboat = nullptr;
  if (pplayer->ai.control) {
    // find_boat reads the costs of this map, so it has to be made before the call.
    generate_warmap(mycity, punit);
    boat = find_unit_by_id(find_boat(pplayer, &bx, &by, 1));
    // Already aboard: the settler travels with this boat, and sea costs are reckoned from it.
    if (boat && same_pos(boat->x, boat->y, punit->x, punit->y)) {
      *ferryboat = boat;
      really_generate_warmap(mycity, boat, SEA_MOVING);
    }
  }
  generate_warmap(mycity, punit);
  // A virtual settler has no role to change.
  if (punit->id != 0) {
    ai_unit_new_role(punit, AIUNIT_AUTO_SETTLER, -1, -1);
  }

  /* Away from the edges of a plain map the square lies as it is, and the
   * distance is the larger offset. */
  const bool near_edge = map_square_needs_checks(punit->x, punit->y, 11);

  square_dxy_iterate(punit->x, punit->y, 11, x1, y1, dx, dy) {
    // The exact distance matters only where the square can cross the map's edge. Elsewhere the
    // larger offset gives the same number more cheaply.
    const int d = near_edge ? real_map_distance(punit->x, punit->y, x1, y1)
                            : MAX(std::abs(dx), std::abs(dy));
    const unsigned short cont = map_get_continent(x1, y1);

    /* None of the tests changes anything: the cheap ones go first. */
    if ((cont == ucont && d > 7) || is_tile_dangerous_for(pplayer, x1, y1)
        || is_already_assigned(punit, pplayer, x1, y1)
        || !recorded_city_can_be_built_here(x1, y1, punit)
        || recorded_city_near(x1, y1)) {
      continue;
    }
    const int index = map_pos_to_index(x1, y1);
    long long moves;
    bool needs_boat = false;

    if (*ferryboat) {
      // Sea costs are converted from the boat's pace to the settler's, so that the division below
      // gives boat turns. With rates of 3 and 12, a sea cost of 24 becomes 6, which is 2 turns.
      // The 9999 stands for out of reach.
      moves = is_at_coast(x1, y1)
                  ? static_cast<long long>(warmap.seacost[index]) * mv_rate
                        / MAX(unit_type(*ferryboat)->move_rate, 1)
                  : 9999;
    } else if (goto_is_sane(punit, x1, y1, true)
               && warmap.cost[index] <= 12 * mv_rate) {
      moves = warmap.cost[index];
    } else if (!is_at_coast(x1, y1)) {
      moves = 9999;
    } else if (boat) {
      // The walk to the waiting boat, the distance from there to the site and one turn more.
      moves = warmap.cost[map_pos_to_index(boat->x, boat->y)]
              + real_map_distance(boat->x, boat->y, x1, y1) + mv_rate;
    } else if (punit->id == 0 && mycity && is_at_coast(mycity->x, mycity->y)) {
      moves = static_cast<long long>(warmap.seacost[index]) * mv_rate / 9;
      needs_boat = true;
    } else {
      moves = 9999;
    }
    // Part turns are dropped and the rest is doubled, so distance weighs twice in the discount.
    const int turns = static_cast<int>(2 * (moves / mv_rate));
    // What the settler costs each turn in the weights of full_value: 456 per food, plus one shield
    // if the site is on another continent.
    const int c = 456 * food_upkeep + (cont != ucont ? 408 : 0);
    // The upkeep lost on the way is taken off. One food over 12 turns costs 456 - 274 = 182.
    long long want = static_cast<long long>(
                         amortize(city_desirability(pplayer, x1, y1), turns))
                     - (c - amortize(c, turns));

    // Scales to a percentage and divides by the price of the founder. A want of 1680 with a food
    // cost of 30 gives 7000 / 70 = 100, and having to build a boat raises the divisor to 110.
    want = want * 100 / 24 / (food_cost + (needs_boat ? 80 : 40));
    // Joining a city is dropped once some other target has been found earlier in the scan.
    if (best > 0 && map_get_city(x1, y1)) {
      want = 0;
    }
    if (want > 0 && pplayer->ai.expand != 100) {
      want = want * pplayer->ai.expand / 100;
    }
    // Without the navigation advance, a site on another continent must lie within 7 tiles.
    if ((cont == ucont || nav_known || d <= 7) && want > best) {
      best = static_cast<int>(want);
      best_turns = turns;
      // The pair -1, -1 tells contemplate_new_city that a boat is needed before any site can be
      // reached.
      if (needs_boat) {
        *gx = -1;
        *gy = -1;
      } else {
        *gx = x1;
        *gy = y1;
      }
    }
  } square_dxy_iterate_end;

  if (punit->id != 0) {
    UNIT_LOG(
        LOG_DEBUG, punit,
        "%s %d(%d, %d) wants city at (%d, %d) with want %d, distance %d moves",
        unit_type(punit)->name, punit->id, punit->x, punit->y, *gx, *gy, best,
        best_turns);
  } else if (mycity) {
    freelog(
        LOG_DEBUG,
        "%s %d(%d, %d) wants city at (%d, %d) with want %d, distance %d moves",
        mycity->name, mycity->id, punit->x, punit->y, *gx, *gy, best,
        best_turns);
  }
  return best;
}

bool ai_do_build_city(struct player *pplayer, struct unit *punit)
{
  const int x = punit->x;
  const int y = punit->y;
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  sz_strlcpy(req.name, city_name_suggestion(pplayer, x, y));
  handle_unit_build_city(pplayer, &req);

  // Success is judged by whether a city now stands on the tile, not by an answer from the handler.
  struct city *pcity = map_get_city(x, y);

  if (!pcity) {
    freelog(LOG_ERROR, "%s: Failed to build city at (%d, %d)", pplayer->name,
            x, y);
    return false;
  }
  // Ids are gathered first and looked up again in a second pass, so a city that is gone by then is
  // skipped.
  std::vector<int> ids;

  // Cities whose centre lies in the work area of the new one, itself included, have their stored
  // tile values rebuilt.
  city_map_checked_iterate(x, y, cx, cy, mx, my) {
    struct city *acity = map_get_city(mx, my);

    if (acity && city_owner(acity) == pplayer) {
      ids.push_back(acity->id);
    }
  } city_map_checked_iterate_end;
  for (const int id : ids) {
    struct city *acity = find_city_by_id(id);

    if (acity) {
      initialize_infrastructure_cache(acity);
    }
  }
  return true;
}

// Asks evaluate_city_building what a founder built here would be worth, using a virtual unit that
// stands in the city.
void contemplate_new_city(struct city *pcity)
{
  const int unit_type = best_role_unit(pcity, F_CITIES);

  if (unit_type == U_LAST) {
    freelog(LOG_DEBUG, "No F_CITIES role unit available");
    return;
  }
  struct unit *virtualunit =
      create_unit_virtual(city_owner(pcity), pcity, unit_type, false);

  // The evaluation starts from the unit's position, so the virtual one has to be placed in the
  // city first.
  virtualunit->x = pcity->x;
  virtualunit->y = pcity->y;

  int x = -1;
  int y = -1;
  struct unit *ferryboat = nullptr;
  const int want = evaluate_city_building(virtualunit, &x, &y, &ferryboat);

  destroy_unit_virtual(virtualunit);
  // The sign carries the need for a boat: a want of 120 that depends on one is stored as -120.
  pcity->ai.founder_want = (x == -1 && want > 0) ? -want : want;
}
