/*
 * advmilitary: the military advisor.
 */
#include "advmilitary.h"

#include <climits>

#include "aitools.h"
#include "city.h"
#include "combat.h"
#include "log.h"
#include "map.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* power x hit points x firepower into a rating. */
constexpr int AI_RATING_DIVISOR = 30;
/* A sum of defence above this is capped before squaring. */
constexpr int DEFENSE_LARGE = 4096;
constexpr int DEFENSE_CAP = 32768;

}  // namespace

/* PLACEHOLDER until the danger assessment is written: the cities keep the
 * danger values they have. */
void assess_danger_player(struct player *pplayer)
{
  (void) pplayer;
}

int base_assess_defense_unit(struct city *pcity, struct unit *punit,
                             bool igwall, bool quadratic, int wall_value)
{
  if (!is_military_unit(punit)) {
    return 0;
  }
  const struct unit_type *ptype = unit_type(punit);
  long long d = static_cast<long long>(get_defense_power(punit)) * punit->hp;
  bool walls = false;

  if (!is_sailing_unit(punit)) {
    d *= ptype->firepower;
    if (is_ground_unit(punit) && pcity) {
      d *= 3;
      walls = !igwall && city_got_citywalls(pcity);
    }
  }
  d /= AI_RATING_DIVISOR;
  if (quadratic) {
    d *= d;
  }
  if (walls) {
    d = d * wall_value / 10;
  }
  return static_cast<int>(MIN(d, static_cast<long long>(INT_MAX)));
}

int assess_defense_unit(struct city *pcity, struct unit *punit, bool igwall)
{
  return base_assess_defense_unit(pcity, punit, igwall, true,
                                  pcity->ai.wallvalue);
}

namespace {

int defense_sum(struct city *pcity, bool igwall)
{
  long long sum = 0;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    sum += assess_defense_unit(pcity, punit, igwall);
  } LIST_ITERATE_END;
  return static_cast<int>(MIN(sum, static_cast<long long>(INT_MAX)));
}

}  // namespace

int assess_defense(struct city *pcity)
{
  return defense_sum(pcity, false);
}

int assess_defense_igwall(struct city *pcity)
{
  return defense_sum(pcity, true);
}

int assess_defense_quadratic(struct city *pcity)
{
  int w = 0;

  while (w * w < 10 * pcity->ai.wallvalue) {
    w++;
  }
  long long s = 0;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    s += base_assess_defense_unit(pcity, punit, false, false, w);
  } LIST_ITERATE_END;
  if (s > DEFENSE_LARGE) {
    freelog(LOG_VERBOSE, "Very large defense in assess_defense_quadratic: %lld in %s",
            s, pcity->name);
    s = MIN(s, static_cast<long long>(DEFENSE_CAP));
  }
  return static_cast<int>(s * s);
}

int dangerfunct(int danger, int move_rate, int distance)
{
  if (move_rate == 0) {
    return danger;
  }
  long long d = 2LL * danger;

  while (distance >= move_rate) {
    d /= 2;
    distance -= move_rate;
  }

  /* Move rates are 0 or at least a whole move; a ruleset's rate of 1 or
   * 2 fragments counts a third of a turn as one fragment. */
  const int m = MAX(move_rate / 3, 1);
  long long num = 4LL * move_rate;
  long long den = 4LL * move_rate;

  while (distance > 0 && distance >= m) {
    num *= 4;
    den *= 5;
    distance -= m;
  }
  while (distance > 0) {
    distance--;
    den += (den + 2 * m) / (4 * m);
  }
  return static_cast<int>((d * num + den / 2) / den);
}

int ai_wall_value(int danger, int danger_ignoring_walls)
{
  if (danger_ignoring_walls == 0 || danger == 0) {
    return 90;
  }
  return static_cast<int>((90LL * danger - 80LL * danger_ignoring_walls)
                          / danger);
}

int ai_reevaluate_building(int want, int urgency, int danger, int defense)
{
  if (want == 0 || danger <= 0) {
    return want;
  }
  want = MAX(want, 100 + MAX(urgency, 0));
  if (urgency > 0 && danger > 2LL * defense) {
    want += 100;
  } else if (defense != 0 && danger > defense) {
    want = MAX(want, static_cast<int>(100LL * danger / defense));
  }
  return want;
}

int ai_unit_defence_desirability(int type)
{
  const struct unit_type *ptype = get_unit_type(type);
  long long desire = ptype->hp;

  if (ptype->move_type != SEA_MOVING && ptype->move_type != HELI_MOVING) {
    desire *= ptype->firepower;
  }
  desire *= ptype->defense_strength;
  desire += ptype->move_rate / 3;
  desire += ptype->attack_strength;
  if (unit_type_flag(type, F_PIKEMEN)) {
    desire = desire * 3 / 2;
  }
  if (unit_type_flag(type, F_GAMELOSS)) {
    desire /= 10;
  }
  return static_cast<int>(desire);
}

int ai_unit_attack_desirability(int type)
{
  const struct unit_type *ptype = get_unit_type(type);
  long long desire = static_cast<long long>(ptype->hp) * ptype->move_rate
                     * ptype->firepower * ptype->attack_strength;

  desire += ptype->defense_strength;
  if (unit_type_flag(type, F_IGTER)) {
    desire = desire * 3 / 2;
  }
  if (unit_type_flag(type, F_GAMELOSS)) {
    desire /= 10;
  }
  if (unit_type_flag(type, F_IGTIRED)) {
    desire = desire * 5 / 4;
  }
  if (unit_type_flag(type, F_MARINES)) {
    desire = desire * 5 / 4;
  }
  if (unit_type_flag(type, F_IGWALL)) {
    desire = desire * 5 / 4;
  }
  return static_cast<int>(desire);
}

/* PLACEHOLDER until the military advice is written. */
void military_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice)
{
  (void) pplayer;
  (void) pcity;
  init_choice(choice);
}

/* PLACEHOLDER until the military advice is written. */
void establish_city_distances(struct player *pplayer, struct city *pcity)
{
  (void) pplayer;
  (void) pcity;
}
