/*
 * Computes the odds of one unit fighting another and picks units from a stack by them. The
 * legality checks near the top look at diplomacy, unit class and terrain, and are separate from
 * the odds, so a caller has to ask them first. For the odds, attack power comes from the attacker
 * alone, while every strength factor that depends on the pairing or the place is multiplied into
 * the defence power. Firepower is adjusted for the pairing separately. win_chance turns both
 * strengths, hit points and firepowers into a probability, and get_defender and get_attacker
 * compare units by it.
 */
#include "combat.h"

#include <climits>
#include <cmath>

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

/* ---------------------------------------------------------------------- */
/* Who may attack                                                          */

bool can_player_attack_tile(const struct player *pplayer, int x, int y)
{
  struct city *pcity = map_get_city(x, y);
  const struct tile *ptile = map_get_tile(x, y);

  // A city must belong to a player at war with pplayer, even when no units stand in it. An enemy
  // city without units passes, as the loop below then finds nothing to refuse.
  if (pcity && !pplayers_at_war(city_owner(pcity), pplayer)) {
    return false;
  }
  // Without a city there has to be something to fight, so an empty tile is refused here rather
  // than accepted by the empty loop.
  if (!pcity && unit_list_size(&ptile->units) == 0) {
    return false;
  }
  // One unit whose owner is not at war with pplayer protects the whole stack.
  unit_list_iterate(ptile->units, aunit) {
    if (!pplayers_at_war(unit_owner(aunit), pplayer)) {
      return false;
    }
  } unit_list_iterate_end;
  return true;
}

bool can_unit_attack_unit_at_tile(const struct unit *punit,
                                  const struct unit *pdefender, int dest_x,
                                  int dest_y)
{
  const enum tile_terrain_type fromtile = map_get_terrain(punit->x, punit->y);
  const enum tile_terrain_type totile = map_get_terrain(dest_x, dest_y);

  if (!is_military_unit(punit) || unit_type(punit)->attack_strength <= 0) {
    return false;
  }
  // Aircraft can be hit by non-fighters only where they are based, in a city or on an airbase.
  if (is_air_unit(pdefender) && !unit_flag(punit, F_FIGHTER)
      && !map_get_city(dest_x, dest_y)
      && !map_has_special(dest_x, dest_y, S_AIRBASE)) {
    return false;
  }
  // A ground unit whose own tile is ocean is being carried, and only marines can attack from
  // there.
  if (is_ground_unit(punit) && fromtile == T_OCEAN
      && !unit_flag(punit, F_MARINES)) {
    return false;
  }
  if (is_ground_unit(punit) && totile == T_OCEAN) {
    return false;
  }
  if (unit_flag(punit, F_NO_LAND_ATTACK) && totile != T_OCEAN) {
    return false;
  }
  return true;
}

// The whole stack must be attackable: one aircraft over open land keeps a non-fighter from
// attacking the ground units beneath it. An empty tile gives true.
bool can_unit_attack_all_at_tile(const struct unit *punit, int dest_x,
                                 int dest_y)
{
  unit_list_iterate(map_get_tile(dest_x, dest_y)->units, aunit) {
    if (!can_unit_attack_unit_at_tile(punit, aunit, dest_x, dest_y)) {
      return false;
    }
  } unit_list_iterate_end;
  return true;
}

bool can_unit_attack_tile(const struct unit *punit, int dest_x, int dest_y)
{
  return can_player_attack_tile(unit_owner(punit), dest_x, dest_y)
         && can_unit_attack_all_at_tile(punit, dest_x, dest_y);
}

bool is_stack_vulnerable(int x, int y)
{
  return !(map_get_city(x, y) || map_has_special(x, y, S_FORTRESS)
           || map_has_special(x, y, S_AIRBASE));
}

/* ---------------------------------------------------------------------- */
/* Walls and defences                                                      */

bool unit_ignores_citywalls(const struct unit *punit)
{
  return unit_flag(punit, F_IGWALL);
}

bool unit_really_ignores_citywalls(const struct unit *punit)
{
  // Ships are stopped by walls only when improvement_variant(B_CITY) is 1. defence_multiplication
  // tests the same condition for ships, so the two must change together.
  return unit_ignores_citywalls(punit) || is_air_unit(punit)
         || (is_sailing_unit(punit) && improvement_variant(B_CITY) != 1);
}

bool unit_behind_walls(const struct unit *punit)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  return pcity && city_got_citywalls(pcity);
}

bool unit_on_fortress(const struct unit *punit)
{
  return map_has_special(punit->x, punit->y, S_FORTRESS);
}

/* Does a city on the unit's tile have the building? */
static bool unit_in_city_with(const struct unit *punit, int building)
{
  struct city *pcity = map_get_city(punit->x, punit->y);

  return pcity && city_got_building(pcity, building);
}

bool unit_behind_coastal(const struct unit *punit)
{
  return unit_in_city_with(punit, B_COASTAL);
}

bool unit_behind_sam(const struct unit *punit)
{
  return unit_in_city_with(punit, B_SAM);
}

bool unit_behind_sdi(const struct unit *punit)
{
  return unit_in_city_with(punit, B_SDI);
}

struct city *sdi_defense_close(const struct player *owner, int x, int y)
{
  // Covers the 5 by 5 square centred on the tile and returns the first match, not the nearest.
  // Cities of neutral players count too, since only allies of owner are passed over.
  square_iterate(x, y, 2, x1, y1) {
    struct city *pcity = map_get_city(x1, y1);

    if (pcity && !pplayers_allied(city_owner(pcity), owner)
        && city_got_building(pcity, B_SDI)) {
      return pcity;
    }
  } square_iterate_end;
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* Strengths                                                               */

int base_get_attack_power(int type, bool veteran, int moves_left)
{
  // Scaling before the veteran bonus keeps the half that integer division would drop: strength 1
  // becomes 10 and then 15, where unscaled it would stay 1.
  int power = get_unit_type(type)->attack_strength * POWER_FACTOR;

  if (veteran) {
    power = (power * 3) / 2;
  }
  // The veteran bonus is already included here. A veteran of strength 4 has 60, and with half of
  // SINGLE_MOVE left it attacks with 30. At zero or negative moves the power is 0, unless the type
  // has F_IGTIRED.
  if (!unit_type_flag(type, F_IGTIRED) && moves_left < SINGLE_MOVE) {
    /* A tired unit attacks with the share of a move it has left. */
    power = (MAX(moves_left, 0) * power) / SINGLE_MOVE;
  }
  return power;
}

int get_attack_power(const struct unit *punit)
{
  return base_get_attack_power(punit->type, punit->veteran, punit->moves_left);
}

int get_total_attack_power(const struct unit *attacker,
                           const struct unit * /*defender*/)
{
  // The defender is not used: strength factors that depend on the pairing are applied in
  // defence_multiplication instead.
  return get_attack_power(attacker);
}

int base_get_defense_power(const struct unit *punit)
{
  int power = unit_type(punit)->defense_strength * POWER_FACTOR;

  if (punit->veteran) {
    power = (power * 3) / 2;
  }
  return power;
}

/* The terrain's defence factor at a tile, raised on a river. */
static int tile_defense_bonus(int x, int y)
{
  // The factor is in tenths, so 10 leaves the strength unchanged. With a river bonus of 50
  // percent, 10 becomes 15.
  int db = get_tile_type(map_get_terrain(x, y))->defense_bonus;

  if (map_has_special(x, y, S_RIVER)) {
    db += (db * terrain_control.river_defense_bonus) / 100;
  }
  return db;
}

int get_defense_power(const struct unit *punit)
{
  // Dividing by 10 last keeps the precision of the tenths: strength 2 gives 20, and on a factor of
  // 15 that is 20 * 15 / 10 = 30.
  return (base_get_defense_power(punit)
          * tile_defense_bonus(punit->x, punit->y))
         / 10;
}

int defence_multiplication(int att_type, int def_type, int x, int y,
                           int defensepower, bool fortified)
{
  struct city *pcity = map_get_city(x, y);

  // For an att_type that does not exist the factors that depend on the attacker are skipped, while
  // those for fortress, city and fortifying below still apply.
  if (unit_type_exists(att_type)) {
    if (unit_type_flag(def_type, F_PIKEMEN)
        && unit_type_flag(att_type, F_HORSE)) {
      defensepower *= 2;
    }
    if (unit_type_flag(def_type, F_AEGIS)
        && (is_air_unittype(att_type) || is_heli_unittype(att_type))) {
      defensepower *= 5;
    }
    // The building factors stack: a missile attacking a city with both B_SAM and B_SDI meets four
    // times the defence.
    if (is_air_unittype(att_type) && pcity) {
      if (city_got_building(pcity, B_SAM)) {
        defensepower *= 2;
      }
      if (city_got_building(pcity, B_SDI)
          && unit_type_flag(att_type, F_MISSILE)) {
        defensepower *= 2;
      }
    } else if (is_water_unit(att_type) && pcity) {
      if (city_got_building(pcity, B_COASTAL)) {
        defensepower *= 2;
      }
    }
    // Walls come on top of the factors above. A ground defender of power 30 behind walls gets 90
    // here, and the city bonus at the end raises it to 135.
    if (!unit_type_flag(att_type, F_IGWALL)
        && (is_ground_unittype(att_type) || is_heli_unittype(att_type)
            || (is_water_unit(att_type) && improvement_variant(B_CITY) == 1))
        && pcity && city_got_citywalls(pcity)) {
      defensepower *= 3;
    }
    if (unit_type_flag(att_type, F_FIGHTER) && is_heli_unittype(def_type)) {
      defensepower /= 2;
    }
  }

  // A fortress gives nothing on a city tile, so its bonus never adds to that of walls.
  if (map_has_special(x, y, S_FORTRESS) && !pcity) {
    defensepower +=
        (defensepower * terrain_control.fortress_defense_bonus) / 100;
  }
  /* Only ground units can fortify, so the fortified bonus is given to
   * ground defenders only, like the bonus inside a city. */
  if ((pcity || fortified) && is_ground_unittype(def_type)) {
    // Given once, so a unit fortified inside a city gets 3/2 and not 9/4.
    defensepower = (defensepower * 3) / 2;
  }
  return defensepower;
}

int get_total_defense_power(const struct unit *attacker,
                            const struct unit *defender)
{
  return defence_multiplication(attacker->type, defender->type, defender->x,
                                defender->y, get_defense_power(defender),
                                defender->activity == ACTIVITY_FORTIFIED);
}

int get_virtual_defense_power(int att_type, int def_type, int x, int y,
                              bool fortified, bool veteran)
{
  // A land unit cannot hold an ocean tile, so its defence there counts as nothing.
  if (is_ground_unittype(def_type) && map_get_terrain(x, y) == T_OCEAN) {
    return 0;
  }

  // POWER_FACTOR and the division by 10 in get_defense_power cancel out, so neither appears here:
  // strength 2 on a factor of 15 gives 30 either way. Changing one of them means changing this
  // line.
  int defensepower =
      get_unit_type(def_type)->defense_strength * tile_defense_bonus(x, y);

  if (veteran) {
    defensepower = (defensepower * 3) / 2;
  }
  return defence_multiplication(att_type, def_type, x, y, defensepower,
                                fortified);
}

// Starts from the types' own values and lets the special cases override them. The cases depend on
// where the defender stands, not on the attacker's tile.
void get_modified_firepower(const struct unit *attacker,
                            const struct unit *defender, int *att_fp,
                            int *def_fp)
{
  *att_fp = unit_type(attacker)->firepower;
  *def_fp = unit_type(defender)->firepower;

  /* A ship in harbour is a sitting duck. */
  if (is_sailing_unit(defender) && map_get_city(defender->x, defender->y)) {
    *att_fp *= 2;
    *def_fp = 1;
  }
  /* A helicopter caught by a fighter. */
  if (is_heli_unit(defender) && unit_flag(attacker, F_FIGHTER)) {
    *def_fp = 1;
  }
  /* Shore bombardment. */
  if (is_sailing_unit(attacker) && is_ground_unit(defender)
      && map_get_terrain(defender->x, defender->y) != T_OCEAN) {
    *att_fp = 1;
    *def_fp = 1;
  }
}

int get_defense_rating(const struct unit *attacker,
                       const struct unit *defender)
{
  int afp, dfp;

  get_modified_firepower(attacker, defender, &afp, &dfp);
  /* A firepower of 0 (refused by the ruleset loader) counts as 1. */
  afp = MAX(afp, 1);

  // Wide arithmetic, because the product of power, rounds and firepower may not fit an int; the
  // result is clipped to the int range at the end.
  long long rating = get_total_defense_power(attacker, defender);

  // The rounds the defender survives, rounded up: 10 hit points against firepower 3 last (10 + 3 -
  // 1) / 3 = 4 rounds.
  rating *= (defender->hp + afp - 1) / afp;
  rating *= dfp;
  return static_cast<int>(CLIP(static_cast<long long>(INT_MIN), rating,
                               static_cast<long long>(INT_MAX)));
}

double unit_win_chance(const struct unit *attacker,
                       const struct unit *defender)
{
  int att_fp, def_fp;

  get_modified_firepower(attacker, defender, &att_fp, &def_fp);
  return win_chance(get_total_attack_power(attacker, defender), attacker->hp,
                    att_fp, get_total_defense_power(attacker, defender),
                    defender->hp, def_fp);
}

double win_chance(int as, int ahp, int afp, int ds, int dhp, int dfp)
{
  /* Firepower of 0 or less (refused by the ruleset loader) counts as 1. */
  afp = MAX(afp, 1);
  dfp = MAX(dfp, 1);

  /* Rounds the attacker can lose before dying, and the defender. */
  const int att_n_lose = (ahp + dfp - 1) / dfp;
  const int def_n_lose = (dhp + afp - 1) / afp;

  // Tested before the defender, so when both sides have no hit points the attacker is given no
  // chance.
  if (att_n_lose <= 0) {
    return 0.0;
  }
  if (def_n_lose <= 0) {
    return 1.0;
  }

  // Each round is won in proportion to strength, 30 against 10 giving the defender 0.25. Two zero
  // strengths would divide by zero and count as even.
  const double def_p = (as + ds == 0) ? 0.5
                                      : static_cast<double>(ds)
                                            / (static_cast<double>(as) + ds);
  const double att_p = 1.0 - def_p;

  /* The attacker wins D rounds before losing A: p^D times the sum over k
   * of C(D - 1 + k, k) q^k, built term by term. */
  double term = std::pow(att_p, def_n_lose - 1);
  // Example: strengths 30 and 10, with each side able to lose 2 rounds. The first term is 0.75,
  // the next is 0.75 * 0.25 * 2 / 1 = 0.375, the sum is 1.125, and the result is 0.75 * 1.125 =
  // 0.84375.
  double sum = term;

  for (int k = 1; k < att_n_lose; k++) {
    term = term * def_p * (def_n_lose - 1 + k) / k;
    sum += term;
  }
  // The deciding round is won by the attacker, which is the factor missing from the power of
  // def_n_lose - 1 above.
  return att_p * sum;
}

/* ---------------------------------------------------------------------- */
/* Choice of units                                                         */

struct unit *get_defender(const struct unit *attacker, int x, int y)
{
  const struct tile *ptile = map_get_tile(x, y);
  struct unit *bestdef = nullptr;
  // Starting below 0 makes the first unit able to defend win the comparison even when its chance
  // of surviving is 0.
  int bestvalue = -1, best_cost = 0, rating_of_best = 0;

  unit_list_iterate(ptile->units, defender) {
    if (!unit_can_defend_here(defender)) {
      continue;
    }

    const int build_cost = unit_type(defender)->build_cost;
    const int defense_rating = get_defense_rating(attacker, defender);
    // The chance of surviving as a whole number, 15625 for a win chance of 0.84375. Chances that
    // differ by less than a step can come out equal and reach the tie-breaks below.
    const int unit_def =
        static_cast<int>(100000 * (1 - unit_win_chance(attacker, defender)));
    bool change = false;

    qv_assert(unit_def >= 0);

    /* A later unit replaces the best one only when strictly better. */
    if (unit_def > bestvalue) {
      change = true;
    } else if (unit_def == bestvalue) {
      // Between equal chances the cheaper unit is risked, and at equal cost the one with the
      // higher defence rating.
      if (build_cost < best_cost) {
        change = true;
      } else if (build_cost == best_cost && rating_of_best < defense_rating) {
        change = true;
      }
    }
    if (change) {
      // These four describe the same unit and must be set together, or later ties would be judged
      // against another unit's cost or rating.
      bestvalue = unit_def;
      bestdef = defender;
      best_cost = build_cost;
      rating_of_best = defense_rating;
    }
  } unit_list_iterate_end;

  const int count = unit_list_size(&ptile->units);

  // Units are present but none can defend here. This is logged and the caller gets nullptr, as it
  // does without a log for an empty tile.
  if (count > 0 && !bestdef) {
    const struct unit *first = unit_list_get(&ptile->units, 0);
    const enum tile_terrain_type terrain = map_get_terrain(x, y);

    freelog(LOG_ERROR,
            "get_defender bug: %s's %s vs %s's %s (total %d units) on %s at "
            "(%d,%d). ",
            unit_owner(first)->name, unit_name(first->type),
            unit_owner(attacker)->name, unit_name(attacker->type), count,
            terrain < T_COUNT ? get_terrain_name(terrain) : "unknown terrain",
            x, y);
  }
  return bestdef;
}

struct unit *get_attacker(const struct unit *defender, int x, int y)
{
  struct unit *bestatt = nullptr;
  int bestvalue = -1, best_cost = 0;

  unit_list_iterate(map_get_tile(x, y)->units, attacker) {
    // A single unit allied with the defender's owner rules out the whole tile, even if a candidate
    // was already found.
    if (pplayers_allied(unit_owner(defender), unit_owner(attacker))) {
      return nullptr;
    }

    const int build_cost = unit_type(attacker)->build_cost;
    const int unit_a =
        static_cast<int>(100000 * unit_win_chance(attacker, defender));

    // The highest win chance leads, then the lower cost; on a full tie the earlier unit stays. A
    // unit with no chance at all can still be chosen, as 0 beats the initial -1.
    if (unit_a > bestvalue
        || (unit_a == bestvalue && build_cost < best_cost)) {
      bestvalue = unit_a;
      bestatt = attacker;
      best_cost = build_cost;
    }
  } unit_list_iterate_end;
  return bestatt;
}
