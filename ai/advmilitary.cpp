/*
 * advmilitary: the military advisor.
 */
#include "advmilitary.h"

#include <climits>

#include "advdomestic.h"
#include "aiair.h"
#include "aicity.h"
#include "aidata.h"
#include "aidiplomat.h"
#include "aiguard.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* power x hit points x firepower into a rating. */
constexpr int AI_RATING_DIVISOR = 30;
/* A sum of defence above this is capped before squaring. */
constexpr int DEFENSE_LARGE = 4096;
constexpr int DEFENSE_CAP = 32768;
/* Danger sums above this are divided by 4 before they overflow. */
constexpr long long DANGER_LIMIT = 16777216;
/* Shields and turns into want. */
constexpr int SHIELD_WEIGHTING = 17;

int clamp_int(long long v)
{
  return static_cast<int>(CLIP(static_cast<long long>(INT_MIN), v,
                               static_cast<long long>(INT_MAX)));
}

} // namespace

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
  } unit_list_iterate_end;
  return static_cast<int>(MIN(sum, static_cast<long long>(INT_MAX)));
}

} // namespace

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
  } unit_list_iterate_end;
  if (s > DEFENSE_LARGE) {
    freelog(LOG_VERBOSE,
            "Very large defense in assess_defense_quadratic: %lld in %s", s,
            pcity->name);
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

namespace {

/* What the threat of a unit depends on in the city; the same for every
 * unit. */
struct danger_target {
  bool coastal, coastal_defense, sam;
};

danger_target danger_target_of(struct city *pcity)
{
  return {is_terrain_near_tile(pcity->x, pcity->y, T_OCEAN),
          city_got_building(pcity, B_COASTAL),
          city_got_building(pcity, B_SAM)};
}

/* The threat of one enemy unit to the city. */
int assess_danger_unit(const danger_target &target, struct unit *punit)
{
  if (unit_flag(punit, F_NO_LAND_ATTACK)) {
    return 0;
  }
  if (is_sailing_unit(punit) && !target.coastal) {
    return 0;
  }
  int v = unit_att_rating(punit);

  if (is_sailing_unit(punit) && target.coastal_defense) {
    v /= 2;
  }
  if (is_air_unit(punit) && target.sam) {
    v /= 2;
  }
  return v;
}

/* Move fragments between the unit and the city, from the city's cost
 * map; never below 3 unless the unit is in the city. */
int assess_distance(struct city *pcity, struct unit *punit, int move_rate)
{
  (void)move_rate;
  if (same_pos(punit->x, punit->y, pcity->x, pcity->y)) {
    return 0;
  }
  if (is_tiles_adjacent(punit->x, punit->y, pcity->x, pcity->y)) {
    return SINGLE_MOVE;
  }
  const int index = map_pos_to_index(punit->x, punit->y);
  int distance;

  if (is_sailing_unit(punit)) {
    distance = warmap.seacost[index];
  } else if (!is_ground_unit(punit)) {
    distance = real_map_distance(punit->x, punit->y, pcity->x, pcity->y)
               * SINGLE_MOVE;
  } else if (punit->transported_by != -1) {
    /* The transporter shares the unit's tile. */
    distance = warmap.seacost[index];
  } else if (unit_flag(punit, F_IGTER)) {
    distance = real_map_distance(punit->x, punit->y, pcity->x, pcity->y)
               * SINGLE_MOVE;
  } else {
    distance = warmap.cost[index];
  }
  return MAX(distance, SINGLE_MOVE);
}

} // namespace

int assess_danger(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);

  generate_warmap(pcity, nullptr);

  pcity->ai.grave_danger = 0;
  pcity->ai.diplomat_threat = false;
  pcity->ai.has_diplomat = false;

  bool pikemen = false;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    if (unit_owner(punit) != pplayer) {
      continue;
    }
    if (unit_flag(punit, F_DIPLOMAT)) {
      pcity->ai.has_diplomat = true;
    }
    if (unit_flag(punit, F_PIKEMEN)) {
      pikemen = true;
    }
  } unit_list_iterate_end;

  /* 0 total, 1 stopped by walls, 2 ships past walls, 3 aircraft past
   * walls, 4 missiles. */
  long long danger[5] = {0, 0, 0, 0, 0};
  long long igwall_danger = 0;
  int urgency = 0;

  const danger_target target = danger_target_of(pcity);

  players_iterate(aplayer) {
    /* Nobody is a threat to itself. */
    if (aplayer == pplayer || !is_player_dangerous(pplayer, aplayer)) {
      continue;
    }
    unit_list_iterate(aplayer->units, punit) {
      int move_rate = unit_move_rate(punit);
      long long v = assess_danger_unit(target, punit);
      const int dist = assess_distance(pcity, punit, move_rate);
      const bool igwall = unit_really_ignores_citywalls(punit);
      const int paratroopers_range = unit_flag(punit, F_PARATROOPERS)
                                         ? unit_type(punit)->paratroopers_range
                                         : 0;

      if ((is_ground_unit(punit) && v > 0)
          || is_ground_units_transport(punit)) {
        if (dist <= 3 * move_rate || dist <= move_rate + paratroopers_range) {
          urgency++;
        }
        if (dist <= move_rate || dist <= move_rate + paratroopers_range) {
          pcity->ai.grave_danger++;
        }
      }
      if (paratroopers_range > 0 && can_unit_paradrop(punit)) {
        move_rate += paratroopers_range;
      }
      if (unit_flag(punit, F_HORSE)) {
        if (pikemen) {
          v /= 2;
        } else {
          (void)ai_wants_role_unit(
              pplayer, pcity, F_PIKEMEN,
              clamp_int(v * move_rate / MAX(1, 2 * dist)));
        }
      }
      if (unit_flag(punit, F_DIPLOMAT) && dist <= 2 * move_rate) {
        pcity->ai.diplomat_threat = true;
      }

      v *= v;
      const long long near = v * move_rate / MAX(1, dist);

      if (!igwall) {
        danger[1] += near;
      } else if (is_sailing_unit(punit)) {
        danger[2] += near;
      } else if (is_air_unit(punit) && !unit_flag(punit, F_NUCLEAR)) {
        danger[3] += near;
      }
      if (unit_flag(punit, F_MISSILE)) {
        danger[4] += v * move_rate / MAX(dist, MAX(move_rate, 1));
      }
      if (!unit_flag(punit, F_NUCLEAR)) {
        const long long w = dangerfunct(clamp_int(v), move_rate, dist);

        danger[0] += w;
        if (igwall) {
          igwall_danger += w;
        }
      }
    } unit_list_iterate_end;
  } players_iterate_end;

  pcity->ai.wallvalue =
      danger[0] == 0 ? 90
                     : static_cast<int>((90 * danger[0] - 80 * igwall_danger)
                                        / danger[0]);

  for (int i = 0; i < 5; i++) {
    if (danger[i] > DANGER_LIMIT) {
      freelog(LOG_ERROR,
              "Dangerous danger[%d] (%lld) in %s.  Beware of overflow.", i,
              danger[i], pcity->name);
      danger[i] /= 4;
    }
  }

  if (pcity->ai.grave_danger != 0) {
    urgency += 10;
  }

  const int def = assess_defense(pcity);
  const int def_igwall = assess_defense_igwall(pcity);

  pcity->ai.building_want[B_CITY] = ai_reevaluate_building(
      pcity->ai.building_want[B_CITY], urgency, clamp_int(danger[1]), def);
  pcity->ai.building_want[B_COASTAL] =
      ai_reevaluate_building(pcity->ai.building_want[B_COASTAL], urgency,
                             clamp_int(danger[2]), def_igwall);
  pcity->ai.building_want[B_SAM] =
      ai_reevaluate_building(pcity->ai.building_want[B_SAM], urgency,
                             clamp_int(danger[3]), def_igwall);
  pcity->ai.building_want[B_SDI] =
      ai_reevaluate_building(pcity->ai.building_want[B_SDI], urgency,
                             clamp_int(danger[4]), def_igwall);

  pcity->ai.danger = clamp_int(danger[0]);
  pcity->ai.urgency = urgency;
  return urgency;
}

void assess_danger_player(struct player *pplayer)
{
  city_list_iterate(pplayer->cities, pcity) {
    (void)assess_danger(pcity);
  } city_list_iterate_end;
}

namespace {

int best_type_of(struct city *pcity, enum unit_move_type which, int role,
                 bool attack)
{
  int best = -1;
  int best_rating = 0;
  int best_cost = 0;

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);

    if (ptype->move_type != which || !can_build_unit(pcity, type)
        || (role != L_LAST && !unit_has_role(type, role))) {
      continue;
    }
    const int rating = attack ? ai_unit_attack_desirability(type)
                              : ai_unit_defence_desirability(type);

    if (rating > best_rating
        || (best != -1 && rating == best_rating
            && ptype->build_cost <= best_cost)) {
      best = type;
      best_rating = rating;
      best_cost = ptype->build_cost;
    }
  }
  return best;
}

/* Research toward a unit type's advance: its cost in bulbs per city. */
int research_cost_per_city(struct player *pplayer, int tech)
{
  if (tech < 0 || tech >= game.num_tech_types
      || num_unknown_techs_for_goal(pplayer, tech) == 0) {
    return 0;
  }
  const int cities = MAX(city_list_size(&pplayer->cities), 1);

  return total_bulbs_required_for_goal(pplayer, tech) / 4 / cities;
}

bool is_real_tech(int tech)
{
  return tech >= 0 && tech < game.num_tech_types && tech != A_NONE
         && tech < A_LAST;
}

} // namespace

int ai_choose_attacker(struct city *pcity, enum unit_move_type which)
{
  return best_type_of(pcity, which, L_LAST, true);
}

int ai_choose_bodyguard(struct city *pcity, enum unit_move_type move_type,
                        int role)
{
  return best_type_of(pcity, move_type, role, false);
}

void process_defender_want(struct player *pplayer, struct city *pcity,
                           int danger, struct ai_choice *choice)
{
  const bool walls = city_got_citywalls(pcity);
  const bool shore = is_at_coast(pcity->x, pcity->y);
  long long desire[U_LAST] = {};
  int best = -1;
  long long best_d = 0;
  int best_cost = 0;

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);
    long long d = ai_unit_defence_desirability(type);

    if (unit_type_flag(type, F_FIELDUNIT)) {
      d /= 2;
    }
    d /= 15;
    d *= d;

    if (can_build_unit(pcity, type)) {
      if (walls && ptype->move_type == LAND_MOVING) {
        d = d * pcity->ai.wallvalue / 10;
      }
      if ((d > best_d || (d == best_d && ptype->build_cost <= best_cost))
          && ptype->build_cost <= pcity->shield_stock + 40) {
        best = type;
        best_d = d;
        best_cost = ptype->build_cost;
      }
    } else if (is_real_tech(ptype->tech_requirement)
               && num_unknown_techs_for_goal(pplayer, ptype->tech_requirement)
                      > 0
               && (ptype->move_type == LAND_MOVING
                   || (ptype->move_type == SEA_MOVING && shore))) {
      if (ptype->move_type == LAND_MOVING) {
        d = d * pcity->ai.wallvalue / 10;
      }
      const long long denom =
          research_cost_per_city(pplayer, ptype->tech_requirement)
          + ptype->build_cost;

      desire[type] = static_cast<long long>(danger) * d / MAX(denom, 1LL);
    }
  }

  if (!walls && best != -1 && get_unit_type(best)->move_type == LAND_MOVING) {
    best_d = best_d * pcity->ai.wallvalue / 10;
  }
  if (best_d == 0) {
    best_d = 1;
  }

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];

    if (desire[type] <= 0) {
      continue;
    }
    const int tech = get_unit_type(type)->tech_requirement;
    const long long want =
        desire[type] * (best != -1 ? best_cost : 0) / best_d;

    pplayer->ai.tech_want[tech] =
        clamp_int(pplayer->ai.tech_want[tech] + want);
    freelog(LOG_DEBUG, "%s wants %s for defense with desire %lld <%lld>",
            pcity->name, get_tech_name(pplayer, tech), want, desire[type]);
  }

  choice->choice = best != -1 ? best : 0;
  choice->want = danger;
  choice->type = CT_DEFENDER;
}

void process_attacker_want(struct city *pcity, int value, int victim_unit_type,
                           bool veteran, int x, int y,
                           struct ai_choice *choice, struct unit *boat,
                           int boattype)
{
  struct player *pplayer = city_owner(pcity);
  const enum unit_move_type orig_move_type =
      get_unit_type(choice->choice)->move_type;

  qv_assert(orig_move_type == SEA_MOVING || orig_move_type == LAND_MOVING);

  const int needferry =
      (orig_move_type == LAND_MOVING && !boat && boattype < U_LAST)
          ? get_unit_type(boattype)->build_cost
          : 0;
  const int victim_count =
      is_stack_vulnerable(x, y)
          ? 1
          : unit_list_size(&map_get_tile(x, y)->units) + 1;
  const bool unhap =
      ai_assess_military_unhappiness(pcity, get_gov_pplayer(pplayer));
  struct city *acity = map_get_city(x, y);
  const bool shore = is_at_coast(pcity->x, pcity->y);

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);
    const int tech_req = ptype->tech_requirement;
    const bool tech_missing =
        is_real_tech(tech_req)
        && num_unknown_techs_for_goal(pplayer, tech_req) > 0;
    const int successor = ptype->obsoleted_by;
    const bool successor_buildable =
        successor >= 0 && successor < U_LAST && unit_type_exists(successor)
        && can_build_unit_direct(pcity, successor);

    if (ptype->move_type != orig_move_type
        || (orig_move_type == SEA_MOVING && !shore) || !is_real_tech(tech_req)
        || ptype->attack_strength <= 0
        || (!tech_missing && successor_buildable)) {
      continue;
    }
    const int tech_cost = research_cost_per_city(pplayer, tech_req);
    int move_rate = ptype->move_rate;

    if (unit_type_flag(type, F_IGTER)) {
      move_rate *= 3;
    }
    const int bcost_balanced = build_cost_balanced(type);
    const bool vet =
        ptype->move_type == LAND_MOVING
        || (improvement_exists(B_PORT)
            && get_invention(pplayer, get_improvement_type(B_PORT)->tech_req)
                   == TECH_KNOWN);
    const long long att = static_cast<long long>(unittype_att_rating(
                              type, vet, SINGLE_MOVE, ptype->hp))
                          + (acity ? acity->ai.attack : 0);
    const int attack = clamp_int(att * att);
    const int move_time =
        acity ? turns_to_enemy_city(type, acity, move_rate, boattype < U_LAST,
                                    boat, boattype)
              : turns_to_enemy_unit(type, move_rate, x, y, victim_unit_type);
    const int vuln =
        unittype_def_rating_sq(type, victim_unit_type, x, y, false, veteran);
    long long desire;

    if (ptype->move_type == LAND_MOVING && acity && acity->ai.invasion == 2) {
      desire = static_cast<long long>(ptype->build_cost) * SHIELD_WEIGHTING;
    } else if (acity) {
      const int city_attack_sq = clamp_int(
          static_cast<long long>(acity->ai.attack) * acity->ai.attack);

      desire = kill_desire(value, attack, ptype->build_cost + acity->ai.bcost,
                           vuln, victim_count);
      if (static_cast<long long>(value) * city_attack_sq
          > static_cast<long long>(vuln) * acity->ai.bcost) {
        desire -= kill_desire(value, city_attack_sq, acity->ai.bcost, vuln,
                              victim_count);
      }
    } else {
      desire =
          kill_desire(value, attack, ptype->build_cost, vuln, victim_count);
    }
    if (ptype->move_type == SEA_MOVING && vuln == 0) {
      desire = 0;
    }
    desire -= static_cast<long long>(tech_cost) * SHIELD_WEIGHTING;
    desire -=
        static_cast<long long>(move_time) * (unhap ? 41 : SHIELD_WEIGHTING);

    const int want =
        military_amortize(pplayer, pcity, clamp_int(desire), MAX(move_time, 1),
                          bcost_balanced + needferry);

    if (want > 0 && tech_missing) {
      pplayer->ai.tech_want[tech_req] = clamp_int(
          static_cast<long long>(pplayer->ai.tech_want[tech_req]) + want);
      freelog(LOG_DEBUG,
              "%s wants %s to build %s to punish %s@(%d,%d) with desire %d",
              pplayer->name, get_tech_name(pplayer, tech_req), ptype->name,
              acity ? acity->name : "enemy", x, y, want);
    } else if (want > choice->want) {
      if (can_build_unit(pcity, type)) {
        CITY_LOG(
            LOG_DEBUG, pcity,
            "overriding %s(%d) with %s(%d) [attack=%d,value=%d,move_time=%d,"
            "vuln=%d,bcost=%d]",
            get_unit_type(choice->choice)->name, choice->want, ptype->name,
            want, attack, value, move_time, vuln, bcost_balanced);
        choice->choice = type;
        choice->type = CT_ATTACKER;
        choice->want = want;
      } else if (is_real_tech(tech_req)) {
        /* The type needs an improvement first. */
        const int impr = ptype->impr_requirement;

        if (impr >= 0 && impr < B_LAST && can_build_improvement(pcity, impr)) {
          CITY_LOG(LOG_DEBUG, pcity, "building %s to build %s",
                   get_improvement_name(impr), ptype->name);
          choice->choice = impr;
          choice->type = CT_BUILDING;
          choice->want = want;
        }
      }
    }
  }
}

void kill_something_with(struct player *pplayer, struct city *pcity,
                         struct unit *myunit, struct ai_choice *choice)
{
  qv_assert(is_military_unit(myunit) && !is_air_unit(myunit));

  if (pcity->ai.danger != 0 && assess_defense(pcity) == 0) {
    /* Nobody leaves a defenceless city in danger. */
    return;
  }
  if (!is_ground_unit(myunit) && !is_sailing_unit(myunit)) {
    freelog(LOG_ERROR,
            "ERROR: Attempting to deal with non-trivial unit_type in "
            "kill_something_with");
    return;
  }

  struct unit *ferryboat = nullptr;
  int boattype = U_LAST;

  if (is_ground_unit(myunit)) {
    int bx = -1;
    int by = -1;

    ferryboat = find_unit_by_id(find_boat(pplayer, &bx, &by, 2));
  }
  boattype = ai_boat_type(pplayer, ferryboat);

  struct ai_choice best_choice;
  int x = myunit->x;
  int y = myunit->y;

  best_choice.choice = myunit->type;
  best_choice.type = CT_ATTACKER;
  best_choice.want = find_something_to_kill(pplayer, myunit, &x, &y);

  if (myunit->id != 0) {
    freelog(LOG_ERROR, "ERROR: Non-virtual unit in kill_something_with!");
    return;
  }

  struct city *acity = map_get_city(x, y);
  int benefit = 0;
  int def_type = 0;
  bool def_vet = false;
  bool go_by_boat = false;

  if (acity) {
    struct player *owner = city_owner(acity);

    if (!pplayers_at_war(pplayer, owner)
        && ai_data_get(pplayer)->diplomacy.target != owner) {
      return;
    }
    int move_rate = unit_type(myunit)->move_rate;

    if (unit_flag(myunit, F_IGTER)) {
      move_rate *= 3;
    }
    if (is_ground_unit(myunit)) {
      go_by_boat = !goto_is_sane(myunit, acity->x, acity->y, true)
                   || warmap.cost[map_pos_to_index(acity->x, acity->y)]
                          > 12 * MIN(move_rate, 6);
    }
    const int move_time = turns_to_enemy_city(myunit->type, acity, move_rate,
                                              go_by_boat, ferryboat, boattype);

    def_type = ai_choose_defender_versus(acity, myunit->type);
    int vuln = 0;

    if (move_time > 1 && def_type >= 0 && def_type < U_LAST
        && unit_type_exists(def_type)) {
      def_vet = do_make_unit_veteran(acity, def_type);
      vuln =
          unittype_def_rating_sq(myunit->type, def_type, x, y, false, def_vet);
      benefit = get_unit_type(def_type)->build_cost;
    }

    struct unit *pdef = get_defender(myunit, x, y);

    if (pdef) {
      const int m = unittype_def_rating_sq(myunit->type, pdef->type, x, y,
                                           false, pdef->veteran);

      if (vuln < m) {
        benefit = unit_type(pdef)->build_cost;
        def_vet = pdef->veteran;
        def_type = pdef->type;
      }
    }
    if ((is_ground_unit(myunit) || is_heli_unit(myunit))
        && is_military_unit(myunit)) {
      benefit += 40;
    } else if (acity->ai.invasion & 1) {
      benefit += 40;
    }
  } else {
    struct unit *pdef = get_defender(myunit, x, y);

    if (!pdef) {
      return;
    }
    benefit = unit_type(pdef)->build_cost;
    def_vet = pdef->veteran;
    def_type = pdef->type;
  }

  if (!go_by_boat) {
    process_attacker_want(pcity, benefit, def_type, def_vet, x, y,
                          &best_choice, nullptr, U_LAST);
  } else {
    process_attacker_want(pcity, benefit, def_type, def_vet, x, y,
                          &best_choice, ferryboat, boattype);
  }

  if (best_choice.want > choice->want) {
    copy_if_better_choice(&best_choice, choice);
    if (go_by_boat && !ferryboat) {
      ai_choose_ferryboat(pplayer, pcity, choice);
    }
    freelog(LOG_DEBUG, "%s has chosen attacker, %s, want=%d", pcity->name,
            choice->type == CT_BUILDING ? get_improvement_name(choice->choice)
                                        : get_unit_type(choice->choice)->name,
            choice->want);
  }
}

void ai_unit_consider_bodyguard(struct city *pcity, int unit_type,
                                struct ai_choice *choice)
{
  if (choice->want >= 100) {
    return;
  }
  struct player *pplayer = city_owner(pcity);
  struct unit *virtualunit = create_unit_virtual(
      pplayer, pcity, unit_type, do_make_unit_veteran(pcity, unit_type));

  virtualunit->x = pcity->x;
  virtualunit->y = pcity->y;

  struct unit *aunit = nullptr;
  struct city *acity = nullptr;
  const int want = look_for_charge(pplayer, virtualunit, &aunit, &acity);

  if (want > choice->want) {
    choice->want = want;
    choice->choice = unit_type;
    choice->type = CT_DEFENDER;
  }
  destroy_unit_virtual(virtualunit);
}

void adjust_ai_unit_choice(struct city *pcity, struct ai_choice *choice)
{
  if (!is_unit_choice_type(choice->type) || choice->choice < 0
      || choice->choice >= U_LAST || !unit_type_exists(choice->choice)
      || unit_type_flag(choice->choice, F_NONMIL)
      || do_make_unit_veteran(pcity, choice->choice)) {
    return;
  }
  struct player *pplayer = city_owner(pcity);
  enum unit_move_type move_type = get_unit_type(choice->choice)->move_type;

  if (improvement_variant(B_BARRACKS) == 1) {
    move_type = LAND_MOVING;
  }
  auto known = [pplayer](int id) {
    return improvement_exists(id)
           && get_invention(pplayer, get_improvement_type(id)->tech_req)
                  == TECH_KNOWN;
  };
  int id = B_LAST;

  switch (move_type) {
  case LAND_MOVING:
    if (known(B_BARRACKS3)) {
      id = B_BARRACKS3;
    } else if (known(B_BARRACKS2)) {
      id = B_BARRACKS2;
    } else if (known(B_BARRACKS)) {
      id = B_BARRACKS;
    }
    break;
  case SEA_MOVING:
    if (known(B_PORT)) {
      id = B_PORT;
    }
    break;
  case HELI_MOVING:
  case AIR_MOVING:
    if (known(B_AIRPORT)
        && pcity->shield_surplus > improvement_value(B_AIRPORT) / 10) {
      id = B_AIRPORT;
    }
    break;
  default:
    freelog(LOG_ERROR, "Unknown move_type in adjust_ai_unit_choice");
    qv_assert(false);
    break;
  }
  if (id != B_LAST) {
    choice->choice = id;
    choice->type = CT_BUILDING;
  }
}

void military_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice)
{
  init_choice(choice);

  const int urgency = assess_danger(pcity);
  const int our_def = assess_defense_quadratic(pcity);

  CITY_LOG(LOG_DEBUG, pcity,
           "%s: danger = %d, grave_danger = %d, our_def = %d", pcity->name,
           pcity->ai.danger, pcity->ai.grave_danger, our_def);

  ai_choose_diplomat_defensive(pplayer, pcity, choice, our_def);

  if (pcity->ai.danger != 0) {
    const int num_defenders =
        unit_list_size(&map_get_tile(pcity->x, pcity->y)->units);
    long long danger;

    if (pcity->ai.danger < our_def) {
      danger = 100LL * pcity->ai.danger / our_def;
    } else if (urgency == 0) {
      danger = 100;
    } else if (our_def == 0) {
      danger = urgency + 200LL;
    } else {
      danger = MIN(100LL * pcity->ai.danger / our_def, 200LL) + urgency;
    }
    if (pcity->shield_surplus <= 0 && our_def != 0) {
      danger = 0;
    }
    const int *want = pcity->ai.building_want;

    if (want[B_CITY] != 0 && our_def != 0
        && can_build_improvement(pcity, B_CITY)
        && (danger <= 100 || num_defenders > 1
            || (pcity->ai.grave_danger == 0
                && pplayer->economic.gold > 2 * (80 - pcity->shield_stock)))
        && ai_fuzzy(pplayer, true)) {
      choice->choice = B_CITY;
      choice->want = urgency == 0 ? MIN(want[B_CITY], 100) : want[B_CITY];
      choice->type = CT_BUILDING;
    } else if (want[B_COASTAL] != 0 && our_def != 0
               && can_build_improvement(pcity, B_COASTAL)
               && (danger <= 100 || num_defenders > 1)
               && ai_fuzzy(pplayer, true)) {
      choice->choice = B_COASTAL;
      choice->want =
          urgency == 0 ? MIN(want[B_COASTAL], 100) : want[B_COASTAL];
      choice->type = CT_BUILDING;
    } else if (want[B_SAM] != 0 && our_def != 0
               && can_build_improvement(pcity, B_SAM)
               && (danger <= 100 || num_defenders > 1)
               && ai_fuzzy(pplayer, true)) {
      choice->choice = B_SAM;
      choice->want = urgency == 0 ? MIN(want[B_SAM], 100) : want[B_SAM];
      choice->type = CT_BUILDING;
    } else if (danger > 0 && num_defenders <= urgency) {
      process_defender_want(pplayer, pcity, clamp_int(danger), choice);
      if (urgency == 0
          && get_unit_type(choice->choice)->defense_strength == 1) {
        choice->want =
            clamp_int(MIN(danger, city_got_barracks(pcity) ? 49LL : 25LL));
      } else {
        choice->want = clamp_int(danger);
      }
      CITY_LOG(LOG_DEBUG, pcity, "%s wants %s to defend with desire %d.",
               pcity->name, get_unit_type(choice->choice)->name, choice->want);
    }
  }

  if (pcity->shield_surplus <= 0
      || pcity->ppl_unhappy[4] > pcity->ppl_unhappy[2]) {
    return;
  }

  int unit_type = ai_choose_bodyguard(pcity, LAND_MOVING, L_DEFEND_GOOD);

  if (unit_type >= 0) {
    ai_unit_consider_bodyguard(pcity, unit_type, choice);
  }
  if (choice->want > 100 && pcity->ai.grave_danger != 0) {
    CITY_LOG(LOG_DEBUG, pcity, "severe danger (want %d), force defender",
             choice->want);
    return;
  }
  ai_choose_diplomat_offensive(pplayer, pcity, choice);

  unit_type = ai_choose_bodyguard(pcity, SEA_MOVING, L_DEFEND_GOOD);
  if (unit_type >= 0) {
    ai_unit_consider_bodyguard(pcity, unit_type, choice);
  }
  (void)ai_choose_attacker_air(pplayer, pcity, choice);

  unit_type = ai_choose_attacker(pcity, SEA_MOVING);
  if (unit_type >= 0) {
    struct unit *virtualunit = create_unit_virtual(
        pplayer, pcity, unit_type, do_make_unit_veteran(pcity, unit_type));

    virtualunit->x = pcity->x;
    virtualunit->y = pcity->y;
    kill_something_with(pplayer, pcity, virtualunit, choice);
    destroy_unit_virtual(virtualunit);
  }
  unit_type = ai_choose_attacker(pcity, LAND_MOVING);
  if (unit_type >= 0) {
    struct unit *virtualunit =
        create_unit_virtual(pplayer, pcity, unit_type, true);

    virtualunit->x = pcity->x;
    virtualunit->y = pcity->y;
    kill_something_with(pplayer, pcity, virtualunit, choice);
    destroy_unit_virtual(virtualunit);
  }
  adjust_ai_unit_choice(pcity, choice);

  if (choice->want > 0) {
    CITY_LOG(LOG_DEBUG, pcity, "military advisor choice: %s (want %d)",
             is_unit_choice_type(choice->type)
                 ? get_unit_type(choice->choice)->name
                 : get_improvement_name(choice->choice),
             choice->want);
  } else {
    CITY_LOG(LOG_DEBUG, pcity, "military advisor has no advice");
  }
}

void establish_city_distances(struct player *pplayer, struct city *pcity)
{
  generate_warmap(pcity, nullptr);

  const int helper = best_role_unit(pcity, F_HELP_WONDER);
  const int move_rate = helper != U_LAST
                            ? MAX(get_unit_type(helper)->move_rate, 1)
                            : SINGLE_MOVE;
  const bool wonder =
      !pcity->is_building_unit && is_wonder(pcity->currently_building);
  const int wonder_continent =
      wonder ? map_get_continent(pcity->x, pcity->y) : -1;

  pcity->ai.downtown = 0;
  city_list_iterate(pplayer->cities, othercity) {
    const int dist = warmap.cost[map_pos_to_index(othercity->x, othercity->y)];

    if (wonder_continent == map_get_continent(othercity->x, othercity->y)) {
      othercity->ai.distance_to_wonder_city = dist;
    }
    pcity->ai.downtown += MAX(0, 5 - (dist + move_rate - 1) / move_rate);
  } city_list_iterate_end;
}

void military_advisor_choose_tech(struct player *pplayer,
                                  struct ai_choice *choice)
{
  (void)pplayer;
  init_choice(choice);
}
