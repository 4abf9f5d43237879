/*
 * autosettlers: automatic settlers and workers.
 *
 * The worth of a terrain work is the change of a city's valuation of the
 * tile when the work is done.  The evaluators change the live tile for
 * the moment of one valuation and restore it exactly; nothing reads or
 * sends the map in between.
 */
#include "autosettlers.h"

#include <climits>
#include <vector>

#include "aidata.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "plrhand.h"
#include "settler_records.h"
#include "tech.h"
#include "terrain.h"
#include "timing.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// Kept between runs: auto_settlers_player passes it to renew_timer_start and stores the result, so
// null is only the state before the first run.
struct timer *settler_timer = nullptr;

/* The tile as it was before an evaluator changed it. */
class tile_change {
public:
  explicit tile_change(struct tile *ptile)
      : ptile_(ptile), special_(ptile->special), terrain_(ptile->terrain)
  {}
  // Runs after the return expression has been evaluated, so an evaluator can return value_now()
  // directly and still get the value of the changed tile. Only special and terrain are put back;
  // an evaluator that changes another field must restore it itself.
  ~tile_change()
  {
    ptile_->special = special_;
    ptile_->terrain = terrain_;
  }
  // A copy would write the saved state back a second time, possibly over a later change.
  tile_change(const tile_change &) = delete;
  tile_change &operator=(const tile_change &) = delete;

private:
  struct tile *ptile_;
  enum tile_special_type special_;
  enum tile_terrain_type terrain_;
};

// Values the live tile as it stands, so a caller must make its change, with a tile_change in
// scope, before calling.
int value_now(struct city *pcity, int cx, int cy)
{
  return city_tile_value(pcity, cx, cy, 0, 0);
}

/* A 16-bit cache entry. */
short cache_value(int v)
{
  return static_cast<short>(v);
}

bool knows_tech_flag(struct player *pplayer, enum tech_flag_id flag)
{
  return player_knows_techs_with_flag(pplayer, flag);
}

} // namespace

// Returns -1 on a tile without pollution. Otherwise the value of the cleaned tile is raised by the
// city's best worker tile, doubled and lifted by 100, so cleaning outranks ordinary works:
// goodness 10 and best 15 give (10 + 15) * 2 + 100 = 150.
int ai_calc_pollution(struct city *pcity, int cx, int cy, int best, int x,
                      int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if (!tile_has_special(ptile, S_POLLUTION)) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->special = ptile->special & ~S_POLLUTION;
  const int goodness = value_now(pcity, cx, cy);

  return (goodness + best) * 2 + 100;
}

int ai_calc_fallout(struct city *pcity, struct player *pplayer, int cx, int cy,
                    int best, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if (!tile_has_special(ptile, S_FALLOUT)) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->special = ptile->special & ~S_FALLOUT;
  const int goodness = value_now(pcity, cx, cy);

  // For an AI player the plain tile value is cached, without the boost that other players' fallout
  // and all pollution get. What urgency remains comes from the warmth that evaluate_improvements
  // passes as extra.
  if (pplayer->ai.control) {
    return goodness;
  }
  return (goodness + best) * 2 + 100;
}

// For a human player an unknown tile counts as dry, so the advice does not depend on water the
// player has not seen. AI players are judged by the real map.
bool is_wet(struct player *pplayer, int x, int y)
{
  if (!pplayer->ai.control && !map_is_known(x, y, pplayer)) {
    return false;
  }
  const struct tile *ptile = map_get_tile(x, y);

  return ptile->terrain == T_OCEAN || ptile->terrain == T_RIVER
         || tile_has_special(ptile, S_RIVER)
         || tile_has_special(ptile, S_IRRIGATION);
}

bool is_wet_or_is_wet_cardinal_around(struct player *pplayer, int x, int y)
{
  if (is_wet(pplayer, x, y)) {
    return true;
  }
  static constexpr int offsets[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

  for (const auto &off : offsets) {
    int x1 = x + off[0];
    int y1 = y + off[1];

    // The order matters: normalize_map_pos adjusts x1 and y1 in place and fails off the map, so
    // is_wet sees only real positions. Diagonal neighbours do not count as a water source.
    if (normalize_map_pos(&x1, &y1) && is_wet(pplayer, x1, y1)) {
      return true;
    }
  }
  return false;
}

// Handles two kinds of irrigation, told apart by the terrain's irrigation_result. If the result is
// the same terrain, the work adds irrigation, or farmland where irrigation exists; both need water
// nearby and no city or mine. If it is another terrain, the work converts the tile, and water is
// not required. T_LAST means that irrigation is impossible. Returns -1 when no work applies.
int ai_calc_irrigate(struct city *pcity, struct player *pplayer, int cx,
                     int cy, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);
  const enum tile_terrain_type t = ptile->terrain;
  const enum tile_terrain_type r = get_tile_type(t)->irrigation_result;
  const bool has_city = ptile->city != nullptr;

  if (r == t) {
    const bool wet = is_wet_or_is_wet_cardinal_around(pplayer, x, y);

    if (!tile_has_special(ptile, S_IRRIGATION)
        && !tile_has_special(ptile, S_MINE) && !has_city && wet) {
      const tile_change restore(ptile);

      ptile->special = ptile->special | S_IRRIGATION;
      return value_now(pcity, cx, cy);
    }
    // Farmland is the second stage, so it is valued only on top of existing irrigation and with
    // the technology for it.
    if (tile_has_special(ptile, S_IRRIGATION)
        && !tile_has_special(ptile, S_FARMLAND)
        && !tile_has_special(ptile, S_MINE) && !has_city && wet
        && knows_tech_flag(pplayer, TF_FARMLAND)) {
      const tile_change restore(ptile);

      ptile->special = ptile->special | S_FARMLAND;
      return value_now(pcity, cx, cy);
    }
    return -1;
  }
  if (r == T_LAST) {
    return -1;
  }
  // Land under a city must not become ocean.
  if (has_city && r == T_OCEAN) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->terrain = r;
  // The mine belongs to the old terrain, so the converted tile is valued without it.
  ptile->special = ptile->special & ~S_MINE;
  return value_now(pcity, cx, cy);
}

// Only hills and mountains are considered, even if other terrain has a mining result. Existing
// irrigation also rules the mine out, so the two works do not undo each other.
int ai_calc_mine(struct city *pcity, int cx, int cy, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if ((ptile->terrain != T_HILLS && ptile->terrain != T_MOUNTAINS)
      || tile_has_special(ptile, S_IRRIGATION)
      || tile_has_special(ptile, S_MINE)) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->special = ptile->special | S_MINE;
  return value_now(pcity, cx, cy);
}

int ai_calc_transform(struct city *pcity, int cx, int cy, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);
  const enum tile_terrain_type t = ptile->terrain;

  if (t != T_ARCTIC && t != T_DESERT && t != T_JUNGLE && t != T_MOUNTAINS
      && t != T_SWAMP && t != T_TUNDRA) {
    return -1;
  }
  const enum tile_terrain_type r = get_tile_type(t)->transform_result;

  // Must come before the lookups below, since T_LAST is a marker and not a terrain with a tile
  // type.
  if (r == T_LAST) {
    return -1;
  }
  // Turning land into ocean needs a place that can be channelled and no city on the tile.
  if (r == T_OCEAN && (!can_channel_land(x, y) || ptile->city)) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->terrain = r;
  // A terrain whose mining_result is itself can carry a mine, so an existing one survives. With
  // any other result mining would change the terrain, and the mine has to go. The next test
  // applies the same rule to irrigation and farmland.
  if (get_tile_type(r)->mining_result != r) {
    ptile->special = ptile->special & ~S_MINE;
  }
  if (get_tile_type(r)->irrigation_result != r) {
    ptile->special = ptile->special & ~(S_IRRIGATION | S_FARMLAND);
  }
  return value_now(pcity, cx, cy);
}

// Returns -1 on ocean, on a tile that already has a road, and on a river while the player lacks
// the bridge technology.
int ai_calc_road(struct city *pcity, struct player *pplayer, int cx, int cy,
                 int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if (ptile->terrain == T_OCEAN
      || ((ptile->terrain == T_RIVER || tile_has_special(ptile, S_RIVER))
          && !knows_tech_flag(pplayer, TF_BRIDGE))
      || tile_has_special(ptile, S_ROAD)) {
    return -1;
  }
  const tile_change restore(ptile);

  ptile->special = ptile->special | S_ROAD;
  return value_now(pcity, cx, cy);
}

int ai_calc_railroad(struct city *pcity, struct player *pplayer, int cx,
                     int cy, int x, int y)
{
  struct tile *ptile = map_get_tile(x, y);

  if (ptile->terrain == T_OCEAN || !knows_tech_flag(pplayer, TF_RAILROAD)
      || tile_has_special(ptile, S_RAILROAD)) {
    return -1;
  }
  const tile_change restore(ptile);

  // Both bits are set because this value is also used for tiles without a road, where
  // evaluate_improvements weighs road and railroad as one project.
  ptile->special = ptile->special | S_ROAD | S_RAILROAD;
  return value_now(pcity, cx, cy);
}

// Counts the neighbouring roads that a road on this tile would usefully extend or join. Indices 0
// to 7 are the surrounding tiles row by row, 8 to 11 the tiles two steps away in a straight line.
// Roads at 1 and 6 alone, on open ground, give 2, as the tile links them. Roads at 1 and 3 alone
// give 0, since they already touch each other diagonally and each rule forbids the other.
int road_bonus(int x, int y, enum tile_special_type spc)
{
  qv_assert(spc == S_ROAD || spc == S_RAILROAD);
  if (!is_real_map_pos(x, y)) {
    return 0;
  }
  static constexpr int dxy[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                     {1, 0},   {-1, 1}, {0, 1},  {1, 1},
                                     {0, -2},  {-2, 0}, {2, 0},  {0, 2}};
  bool rd[12];
  // Marks mountains and ocean, terrain where a road is unlikely to go on.
  bool te[12];
  /* Away from the edges every neighbour is a normal position as it is. */
  const bool check = map_square_needs_checks(x, y, 2);

  for (int k = 0; k < 12; k++) {
    int x1 = x + dxy[k][0];
    int y1 = y + dxy[k][1];

    rd[k] = false;
    te[k] = false;
    // A position off the map keeps both flags false: it offers no road, and it also keeps a rule's
    // terrain list from counting as fully blocked.
    if (check && !normalize_map_pos(&x1, &y1)) {
      continue;
    }
    const struct tile *ptile = map_get_tile(x1, y1);

    rd[k] = tile_has_special(ptile, spc);
    unit_list_iterate(ptile->units, punit) {
      // Work in progress counts as done, for either value of spc, so other settlers can plan to
      // connect to it.
      if (punit->activity == ACTIVITY_ROAD
          || punit->activity == ACTIVITY_RAILROAD) {
        rd[k] = true;
      }
    } unit_list_iterate_end;
    te[k] = ptile->terrain == T_MOUNTAINS || ptile->terrain == T_OCEAN;
  }

  // One rule per neighbour. It scores when road has a road, none of no_road has one, the not_both
  // pair is not complete, and at least one tile in not_all_te is neither mountain nor ocean, which
  // leaves somewhere for the road to lead.
  struct road_rule {
    int road;
    int no_road[3];
    int not_both[2];
    int not_all_te[5];
  };
  /* -1 ends a list. */
  static constexpr road_rule rules[8] = {
      {0, {1, 3, -1}, {2, 8}, {2, 4, 5, 6, 7}},
      {2, {1, 4, -1}, {7, 10}, {0, 3, 5, 6, 7}},
      {5, {3, 6, 11}, {-1, -1}, {0, 1, 2, 4, 7}},
      {7, {4, 6, -1}, {0, 9}, {0, 1, 2, 3, 5}},
      {1, {3, 4, -1}, {-1, -1}, {5, 6, 7, -1, -1}},
      {3, {1, 6, -1}, {-1, -1}, {2, 4, 7, -1, -1}},
      {4, {1, 6, -1}, {-1, -1}, {0, 3, 5, -1, -1}},
      {6, {3, 4, -1}, {-1, -1}, {0, 1, 2, -1, -1}},
  };
  int bonus = 0;

  for (const road_rule &rule : rules) {
    if (!rd[rule.road]) {
      continue;
    }
    bool ok = true;

    for (const int k : rule.no_road) {
      if (k >= 0 && rd[k]) {
        ok = false;
      }
    }
    if (rule.not_both[0] >= 0 && rd[rule.not_both[0]]
        && rd[rule.not_both[1]]) {
      ok = false;
    }
    bool all_te = true;

    // Each rule lists at least three real indices, so skipping the -1 entries cannot leave all_te
    // true for want of tiles to test.
    for (const int k : rule.not_all_te) {
      if (k >= 0 && !te[k]) {
        all_te = false;
      }
    }
    if (all_te) {
      ok = false;
    }
    if (ok) {
      bonus++;
    }
  }
  return bonus;
}

// Fills the city's table of work values, which evaluate_improvements reads. It has to run for all
// of a player's cities before any of that player's settlers are evaluated, or they choose from old
// values.
void initialize_infrastructure_cache(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  const int best = best_worker_tile_value(pcity);

  // The walk below does not reach the corners of the square array or positions off the map, so
  // every entry first gets the value for an impossible work.
  for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
    for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
      pcity->ai.detox[cx][cy] = -1;
      pcity->ai.derad[cx][cy] = -1;
      pcity->ai.mine[cx][cy] = -1;
      pcity->ai.irrigate[cx][cy] = -1;
      pcity->ai.transform[cx][cy] = -1;
      pcity->ai.road[cx][cy] = -1;
      pcity->ai.railroad[cx][cy] = -1;
    }
  }
  city_map_iterate_outwards(cx, cy) {
    int x;
    int y;

    if (!city_map_to_map(&x, &y, pcity, cx, cy)) {
      continue;
    }
    pcity->ai.detox[cx][cy] =
        cache_value(ai_calc_pollution(pcity, cx, cy, best, x, y));
    pcity->ai.derad[cx][cy] =
        cache_value(ai_calc_fallout(pcity, pplayer, cx, cy, best, x, y));
    pcity->ai.mine[cx][cy] = cache_value(ai_calc_mine(pcity, cx, cy, x, y));
    pcity->ai.irrigate[cx][cy] =
        cache_value(ai_calc_irrigate(pcity, pplayer, cx, cy, x, y));
    pcity->ai.transform[cx][cy] =
        cache_value(ai_calc_transform(pcity, cx, cy, x, y));
    pcity->ai.road[cx][cy] =
        cache_value(ai_calc_road(pcity, pplayer, cx, cy, x, y));
    pcity->ai.railroad[cx][cy] =
        cache_value(ai_calc_railroad(pcity, pplayer, cx, cy, x, y));
  } city_map_iterate_outwards_end;
}

// Scores one work and replaces the best so far if it wins. Ties go to the tile with the higher
// present value. The caller must set the best values beforehand, as the outputs are written only
// on a win.
void consider_settler_action(struct player *pplayer, enum unit_activity act,
                             int extra, int new_tile_value, int old_tile_value,
                             bool in_use, int delay, int *best_value,
                             int *best_old_tile_value,
                             enum unit_activity *best_act, int *gx, int *gy,
                             int x, int y)
{
  (void)pplayer;
  int total_value = 0;
  int base_value = 0;

  // An extra of -1 means no bonus, so the work must raise the tile's value to count at all. With
  // an extra of 0 or more, it may count even without a gain.
  if (extra >= 0 || new_tile_value > old_tile_value) {
    // A gain on a worked tile weighs four times as much, as the city profits at once. With extra
    // -1, a gain of 11 gives -64 + 11 * 64 = 640 in use, but -64 + 11 * 16 = 112 otherwise.
    const int mult = in_use ? 64 : 16;

    base_value = extra * 64 + (new_tile_value - old_tile_value) * mult;
    if (base_value < 0) {
      base_value = 0;
    }
    const int a = amortize(base_value, delay);

    // Turns the discounted amount into a total worth. If base_value is 640 and amortize leaves
    // 320, the result is 320 * 640 / 320 / 64 = 10. MAX keeps the divisor positive when nothing
    // was discounted away.
    total_value = (a * base_value / MAX(1, base_value - a)) / 64;
  }

  if (total_value > *best_value
      || (total_value == *best_value
          && old_tile_value > *best_old_tile_value)) {
    freelog(LOG_DEBUG,
            "Replacing (%d, %d) = %d with %s (%d, %d) = %d [d=%d b=%d]", *gx,
            *gy, *best_value, get_activity_text(act), x, y, total_value, delay,
            base_value);
    *best_value = total_value;
    *best_old_tile_value = old_tile_value;
    *best_act = act;
    *gx = x;
    *gy = y;
  }
}

// Weighs every work on every reachable tile of the player's cities and returns how much the best
// one is wanted, from 0 up. The caller must preset best_act, gx and gy, which stay untouched if
// nothing wins. They can be set even when the returned want is 0, because upkeep is subtracted
// only at the end.
int evaluate_improvements(struct unit *punit, enum unit_activity *best_act,
                          int *gx, int *gy)
{
  struct player *pplayer = unit_owner(punit);
  const unsigned short ucont = map_get_continent(punit->x, punit->y);
  const int mv_rate = MAX(unit_type(punit)->move_rate, 1);
  const int food_upkeep = unit_food_upkeep(punit);
  const int food_cost = unit_foodbox_cost(punit);
  const bool can_rr = knows_tech_flag(pplayer, TF_RAILROAD);
  int best_value = 0;
  // Together with a best_value of 0, this start keeps a worthless work from winning the tie,
  // unless its tile is valued above 9999.
  int best_old_tile_value = 9999;

  // Fills the shared warmap with travel costs from the unit's place. Another warmap made before
  // the loops end would spoil the distances.
  generate_warmap(map_get_city(punit->x, punit->y), punit);

  city_list_iterate(pplayer->cities, pcity) {
    /* Away from the edges the city's map lies on the map as it is. */
    const bool near_edge =
        map_square_needs_checks(pcity->x, pcity->y, CITY_MAP_RADIUS);

    city_map_iterate_outwards(cx, cy) {
      int x = pcity->x + cx - CITY_MAP_RADIUS;
      int y = pcity->y + cy - CITY_MAP_RADIUS;

      // Off the edges the short circuit skips city_map_to_map, and the x and y computed above
      // hold. Tiles on another continent are dropped.
      if ((near_edge && !city_map_to_map(&x, &y, pcity, cx, cy))
          || get_worker_city(pcity, cx, cy) == C_TILE_UNAVAILABLE
          || map_get_continent(x, y) != ucont) {
        continue;
      }
      const int cost = warmap.cost[map_pos_to_index(x, y)];

      // Limits the journey to 12 turns of movement, then leaves out dangerous tiles and those
      // another settler has claimed.
      if (cost > 12 * mv_rate || is_tile_dangerous_for(pplayer, x, y)
          || is_already_assigned(punit, pplayer, x, y)) {
        continue;
      }
      const bool in_use = get_worker_city(pcity, cx, cy) == C_TILE_WORKER;
      const int oldv = recorded_city_tile_value(pcity, cx, cy);
      const int t0 = cost / mv_rate;
      // Turns until the work is finished: work time rounded up, plus travel. With mv_rate 3, cost
      // 6 and work 5 this is (15 + 2) / 3 + 2 = 7. Faster units also work faster: mv_rate 6 gives
      // 3 + 1 = 4.
      auto delay = [t0, mv_rate](int work) {
        return (3 * work + mv_rate - 1) / mv_rate + t0;
      };
      auto consider = [&](enum unit_activity act, int extra, int newv,
                          int work) {
        consider_settler_action(pplayer, act, extra, newv, oldv, in_use,
                                delay(work), &best_value, &best_old_tile_value,
                                best_act, gx, gy, x, y);
      };
      const struct tile *ptile = map_get_tile(x, y);

      consider(ACTIVITY_IRRIGATE, -1, pcity->ai.irrigate[cx][cy],
               map_build_irrigation_time(x, y));
      if (unit_flag(punit, F_TRANSFORM)) {
        consider(ACTIVITY_TRANSFORM, -1, pcity->ai.transform[cx][cy],
                 map_transform_time(x, y));
      }
      consider(ACTIVITY_MINE, -1, pcity->ai.mine[cx][cy],
               map_build_mine_time(x, y));
      if (!tile_has_special(ptile, S_ROAD)) {
        consider(ACTIVITY_ROAD, recorded_road_bonus(x, y, S_ROAD) * 5,
                 pcity->ai.road[cx][cy], map_build_road_time(x, y));
        // The road is also weighed as the first half of a railroad. The activity is still the
        // road, but the value is that of the finished railroad and the delay covers both builds.
        consider(ACTIVITY_ROAD, recorded_road_bonus(x, y, S_RAILROAD) * 3,
                 pcity->ai.railroad[cx][cy],
                 map_build_road_time(x, y) + map_build_rail_time(x, y));
      } else if (!tile_has_special(ptile, S_RAILROAD) && can_rr) {
        consider(ACTIVITY_RAILROAD, recorded_road_bonus(x, y, S_RAILROAD) * 3,
                 pcity->ai.railroad[cx][cy], map_build_rail_time(x, y));
      }
      if (tile_has_special(ptile, S_POLLUTION)) {
        // The warmth acts as the extra, so cleaning gets a base of 50 * 64 = 3200 or, when warming
        // threatens, 6400 before the tile's own gain is added.
        consider(ACTIVITY_POLLUTION, pplayer->ai.warmth,
                 pcity->ai.detox[cx][cy], map_clean_pollution_time(x, y));
      }
      if (tile_has_special(ptile, S_FALLOUT)) {
        consider(ACTIVITY_FALLOUT, pplayer->ai.warmth, pcity->ai.derad[cx][cy],
                 map_clean_fallout_time(x, y));
      }
    } city_map_iterate_outwards_end;
  } city_list_iterate_end;

  // Charges the unit's food upkeep and scales by its cost in food. A best value of 100, upkeep 1
  // and food cost 10 give (100 - 19) * 100 / 50 = 162. The 64-bit arithmetic keeps the product
  // from overflowing before the result is clamped to an int.
  long long want = (static_cast<long long>(best_value) - 19LL * food_upkeep)
                   * 100 / (food_cost + 40);

  if (want < 0) {
    want = 0;
  }
  if (want > 0) {
    UNIT_LOG(LOG_DEBUG, punit,
             "Settler %d@(%d,%d) wants to %s at (%d,%d) with desire %lld",
             punit->id, punit->x, punit->y, get_activity_text(*best_act), *gx,
             *gy, want);
  }
  return static_cast<int>(MIN(want, static_cast<long long>(INT_MAX)));
}

// Picks the best work or city site for one unit, claims the tile, sends the unit there and starts
// at once if it arrives with moves left. The unit can vanish on the way, so it is looked up again
// by id after the calls that may remove it.
void auto_settler_findwork(struct player *pplayer, struct unit *punit)
{
  enum unit_activity best_act = ACTIVITY_IDLE;
  int gx = -1;
  int gy = -1;
  int want = 0;
  const int id = punit->id;

  if (unit_flag(punit, F_SETTLERS)) {
    want = evaluate_improvements(punit, &best_act, &gx, &gy);
  }
  if (unit_flag(punit, F_CITIES) && pplayer->ai.control) {
    int x = -1;
    int y = -1;
    struct unit *ferryboat = nullptr;
    const int city_want = evaluate_city_building(punit, &x, &y, &ferryboat);

    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
    // Terrain work wins a tie. ACTIVITY_UNKNOWN is no real activity here but the mark for founding
    // a city, tested again below.
    if (city_want > want) {
      want = city_want;
      gx = x;
      gy = y;
      best_act = ACTIVITY_UNKNOWN;
    }
  }

  // The test is on the place and not on want, so a work whose want fell to 0 through upkeep is
  // still done. Without a place the unit leaves automatic control; a human player's unit is then
  // skipped in later runs.
  if (gx == -1 || gy == -1) {
    punit->ai.control = false;
    return;
  }

  // One bit per player, so player 3 sets 8 and claims of different players on a tile do not
  // disturb each other.
  map_get_tile(gx, gy)->assigned |= 1 << pplayer->player_no;
  if (unit_flag(punit, F_CITIES) && best_act == ACTIVITY_UNKNOWN) {
    ai_unit_new_role(punit, AIUNIT_BUILD_CITY, gx, gy);
  } else {
    ai_unit_new_role(punit, AIUNIT_AUTO_SETTLER, gx, gy);
  }

  if (!ai_gothere(pplayer, punit, gx, gy)) {
    return;
  }
  punit = find_unit_by_id(id);
  // A unit still on its way keeps its role and starts nothing. On a later run auto_settlers_player
  // interrupts its journey and lets it choose again.
  if (!punit || punit->moves_left <= 0
      || !same_pos(punit->x, punit->y, gx, gy)) {
    return;
  }
  if (best_act == ACTIVITY_UNKNOWN) {
    /* Leaving the role releases the planned site; leaving it before the
     * founding keeps the removal of the used-up unit from releasing the
     * site a second time, which would uncover the new city's land. */
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
    (void)ai_do_build_city(pplayer, punit);
  } else {
    handle_unit_activity_request(punit, best_act);
    send_unit_info(nullptr, punit);
  }
}

// Runs all automatic settlers of one player: first the work values of every city are refreshed,
// then each idle unit looks for work. Units busy with a terrain work are left alone until they are
// done.
void auto_settlers_player(struct player *pplayer)
{
  settler_timer = renew_timer_start(settler_timer, TIMER_CPU, TIMER_ACTIVE);

  city_list_iterate(pplayer->cities, pcity) {
    initialize_infrastructure_cache(pcity);
  } city_list_iterate_end;

  pplayer->ai.warmth = game.heating > game.warminglevel ? 100 : 50;
  freelog(LOG_DEBUG, "Warmth = %d, game.globalwarming=%d", pplayer->ai.warmth,
          game.globalwarming);

  /* Ids, so that a unit that founds a city and vanishes leaves the walk
   * intact. */
  std::vector<int> ids;

  unit_list_iterate(pplayer->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;

  for (const int id : ids) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    // An AI player's settlers are handled whatever their own flag says; a human player's only when
    // set to automatic.
    if (!punit || !(punit->ai.control || pplayer->ai.control)
        || !(unit_flag(punit, F_SETTLERS) || unit_flag(punit, F_CITIES))) {
      continue;
    }
    freelog(LOG_DEBUG, "%s's settler at (%d, %d) is ai controlled.",
            pplayer->name, punit->x, punit->y);
    if (punit->activity == ACTIVITY_SENTRY) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    }
    // A journey is broken off while moves remain, so the target is chosen afresh from this turn's
    // values. Without moves left the order stands.
    if (punit->activity == ACTIVITY_GOTO && punit->moves_left > 0) {
      handle_unit_activity_request(punit, ACTIVITY_IDLE);
    }
    if (punit->activity == ACTIVITY_IDLE) {
      auto_settler_findwork(pplayer, punit);
    }
    freelog(LOG_DEBUG, "Has been processed.");
  }
  if (timer_in_use(settler_timer)) {
    freelog(LOG_VERBOSE, "%s's autosettlers consumed %g milliseconds.",
            pplayer->name, 1000.0 * read_timer_seconds(settler_timer));
  }
}

void auto_settlers(void)
{
  if (!territory) {
    /* The maps come with the game's start. */
    return;
  }
  // These records cover all players and must be rebuilt before the first settler is evaluated, as
  // the choice of work and of city sites relies on them.
  assign_settlers();
  assign_territory();
  recount_enemy_masks();
  for (int i = 0; i < game.nplayers; i++) {
    auto_settlers_player(shuffled_player(i));
  }
}

// Estimates how much the city wants to build a settler by evaluating a virtual one standing in it.
// The chosen work and place are discarded; only the want is kept. If no suitable unit can be
// built, settler_want keeps its former value.
void contemplate_terrain_improvements(struct city *pcity)
{
  const int unit_type = best_role_unit(pcity, F_SETTLERS);

  if (unit_type == U_LAST) {
    freelog(LOG_DEBUG, "No F_SETTLERS role unit available");
    return;
  }
  struct unit *virtualunit =
      create_unit_virtual(city_owner(pcity), pcity, unit_type, false);

  virtualunit->x = pcity->x;
  virtualunit->y = pcity->y;

  enum unit_activity best_act = ACTIVITY_IDLE;
  int gx = -1;
  int gy = -1;
  const int want = evaluate_improvements(virtualunit, &best_act, &gx, &gy);

  destroy_unit_virtual(virtualunit);

  const struct ai_data *ai = ai_data_get(city_owner(pcity));
  const int cont = map_get_continent(pcity->x, pcity->y);
  int k = 1;

  // Guards the index and the arrays, which may not be allocated. Six workers for two cities on the
  // continent give k = 3, so a want of 90 becomes 30: the more workers there are, the less another
  // is needed.
  if (cont >= 0 && cont <= ai->num_continents && ai->stats.workers
      && ai->stats.cities) {
    k = ai->stats.workers[cont] / MAX(1, ai->stats.cities[cont]);
  }
  // With fewer workers than cities the division gives 0, which must not reach the division of
  // want.
  k = MAX(k, 1);
  qv_assert(want >= 0);
  pcity->ai.settler_want = want / k;
}

// Only puts the unit under automatic control; auto_settlers_player finds its work later. A role
// already held, such as a planned city, is kept along with its target.
void ai_manage_settler(struct player *pplayer, struct unit *punit)
{
  (void)pplayer;
  punit->ai.control = true;
  if (punit->ai.ai_role == AIUNIT_NONE) {
    ai_unit_new_role(punit, AIUNIT_AUTO_SETTLER, -1, -1);
  }
}
