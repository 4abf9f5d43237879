/*
 * advdomestic: the domestic advisor.
 */
#include "advdomestic.h"

#include "aicity.h"
#include "aidata.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

/* The most the domestic advisor proposes: urgent, never "buy at once". */
constexpr int DOMESTIC_WANT_CAP = 199;
/* Citizens made content are each worth this. */
constexpr int HAPPY_CITIZEN_WORTH = 16;

bool next_to_water(const struct city *pcity)
{
  return is_terrain_near_tile(pcity->x, pcity->y, T_OCEAN);
}

/* A dangerous player has a city on our continent, or this is the
 * capital. */
bool city_exposed(const struct city *pcity, const struct ai_data *ai)
{
  // The continent number is checked against the size of the threat table before it is used as an
  // index. Without a table, or with a negative or too large number, only the palace test decides.
  const int c = map_get_continent(pcity->x, pcity->y);

  return (ai->threats.continent && c >= 0 && c <= ai->num_continents
          && ai->threats.continent[c])
         || city_got_building(pcity, B_PALACE);
}

// The result is the raw value of B_CITY in ai_eval_buildings, which later takes off upkeep times
// trade want. The fallback of 1 therefore ends as a want of 0 once upkeep and trade want are both
// at least 1. The handicap is tested first and gives 40 whatever the threats are.
int assess_threat_land(const struct city *pcity, const struct ai_data *ai,
                       const struct player *pplayer)
{
  if (ai_handicap(pplayer, H_DEFENSIVE)) {
    return 40;
  }
  return city_exposed(pcity, ai)
                 || (ai->threats.invasions && next_to_water(pcity))
             ? 14
             : 1;
}

// No city is passed in, so every city of the player gets the same value: 40, 15 or 1.
int assess_threat_sea(const struct ai_data *ai, const struct player *pplayer)
{
  if (ai_handicap(pplayer, H_DEFENSIVE)) {
    return 40;
  }
  return ai->threats.sea ? 15 : 1;
}

int assess_threat_air(const struct city *pcity, const struct ai_data *ai,
                      const struct player *pplayer)
{
  if (ai_handicap(pplayer, H_DEFENSIVE)) {
    return 50;
  }
  if (!ai->threats.air) {
    return 1;
  }
  return city_exposed(pcity, ai) || next_to_water(pcity) ? 13 : 1;
}

// Here the threat is used as a number, not a flag, and no threat gives 0 instead of 1. With
// ai->threats.nuclear at 1, an exposed or ocean-side city gets 15 * 3 = 45 and another one 15 * 2
// = 30.
int assess_threat_nuclear(const struct city *pcity, const struct ai_data *ai,
                          const struct player *pplayer)
{
  if (ai_handicap(pplayer, H_DEFENSIVE)) {
    return 50;
  }
  if (ai->threats.nuclear == 0) {
    return 0;
  }
  return city_exposed(pcity, ai) || next_to_water(pcity)
             ? 15 * (ai->threats.nuclear + 2)
             : 15 * (ai->threats.nuclear + 1);
}

// There is no handicap case here. B_SDI takes the larger of this and the nuclear value, so a
// handicapped player already gets 50 from that side.
int assess_threat_missile(const struct city *pcity, const struct ai_data *ai)
{
  return ai->threats.missile
                 && (city_exposed(pcity, ai) || next_to_water(pcity))
             ? 13
             : 1;
}

/* The best value of a tile a worker could be placed on, the corners of
 * the work area left out. */
int ai_best_tile_value(struct city *pcity)
{
  // Stays 0 when no tile can take a worker; a freed entertainer is then worth nothing in
  // impr_happy_val.
  int best = 0;

  city_map_iterate(cx, cy) {
    const bool corner = (cx == 0 || cx == CITY_MAP_SIZE - 1)
                        && (cy == 0 || cy == CITY_MAP_SIZE - 1);

    if (!corner && can_place_worker_here(pcity, cx, cy)) {
      best = MAX(best, city_tile_value(pcity, cx, cy, 0, 0));
    }
  } city_map_iterate_end;
  return best;
}

/* Ocean tiles of the work area, counting twice those this city works;
 * halved. */
int ocean_workers(const struct city *pcity)
{
  int count = 0;

  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    if (map_get_terrain(mx, my) == T_OCEAN) {
      count += get_worker_city(pcity, cx, cy) == C_TILE_WORKER ? 2 : 1;
    }
  } city_map_checked_iterate_end;
  // Three worked and two unworked ocean tiles give (6 + 2) / 2 = 4. The division rounds down, so a
  // single unworked ocean tile counts as 0.
  return count / 2;
}

/* Worked tiles that carry the special. */
int worked_with_special(const struct city *pcity, enum tile_special_type spe)
{
  int count = 0;

  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    if (get_worker_city(pcity, cx, cy) == C_TILE_WORKER
        && map_has_special(mx, my, spe)) {
      count++;
    }
  } city_map_checked_iterate_end;
  return count;
}

/* What pollution of the level costs the owner. */
int pollution_cost_of(int level, int base)
{
  // Besides being the answer for a city without pollution, this keeps the division by level below
  // from dividing by zero.
  if (level <= 0) {
    return 0;
  }
  // A higher level gives amortize a smaller second argument: level 5 gives 20, and a level above
  // 100 gives 0.
  const int a = amortize(base, 100 / level);

  // The product is taken as long long because it can outgrow an int, and MAX keeps the divisor
  // positive when a reaches base. The 64 takes back the scale that pollution_benefit puts into
  // base: with base 896 and a 448 the result is 448 * 896 / 448 / 64 = 14.
  return static_cast<int>(static_cast<long long>(a) * base / MAX(1, base - a)
                          / 64);
}

// Treats the improvement under study as if it already stood. That lets pollution_benefit work out
// the city's future state with the same tests it would use for the present one.
bool has_or_is(const struct city *pcity, int have, int id)
{
  return city_got_building(pcity, have) || id == have;
}

/* Cities of the owner whose production feeds the army. */
int military_estimate(struct city *pcity, int shield_estimate)
{
  const struct player *pplayer = city_owner(pcity);
  // Looks at the city being valued, not at the cities counted below. B_KELVARO has to stand here,
  // be under construction here or stand elsewhere before F_HELP_WONDER units count as military
  // production.
  const bool helps_wonder =
      city_got_building(pcity, B_KELVARO)
      || (!pcity->is_building_unit && pcity->currently_building == B_KELVARO)
      || built_elsewhere(pcity, B_KELVARO);
  int count = 0;

  city_list_iterate(pplayer->cities, acity) {
    if (acity->is_building_unit) {
      const int t = acity->currently_building;

      if ((is_ground_unittype(t) && !unit_type_flag(t, F_NONMIL))
          || (unit_type_flag(t, F_HELP_WONDER) && helps_wonder)) {
        count++;
      }
    } else {
      const int b = acity->currently_building;

      if (b == B_BARRACKS || b == B_BARRACKS2 || b == B_BARRACKS3
          || b == B_KELVARO) {
        count++;
      }
    }
  } city_list_iterate_end;

  const int cities = city_list_size(&pplayer->cities);

  // The share of cities busy with military work, applied to this city's estimate: 3 of 6 cities
  // with an estimate of 20 give 10. The test for no cities guards the division.
  return count == 0 || cities == 0 ? 0 : count * shield_estimate / cities;
}

} // namespace

// Hands out the happy citizens in a fixed order: first to entertainers, then to sad citizens, and
// what is left over still earns the content worth. It works on copies, so the city is not changed
// and callers can take differences such as h(4) - h(3) to price one more citizen. With 1
// entertainer, 2 sad, a tile value of 10, no disorder and happy at 4, the value is 10 + 32 + 16 =
// 58.
int impr_happy_val(struct city *pcity, int happy, int tile_value)
{
  // A drop in content citizens between the entries 0 and 1 is added on top; a rise is not taken
  // off.
  int content = pcity->ppl_content[4];

  if (pcity->ppl_content[0] - pcity->ppl_content[1] > 0) {
    content += pcity->ppl_content[0] - pcity->ppl_content[1];
  }
  int elvis = pcity->ppl_elvis;
  // An angry citizen counts as two sad ones, so it takes two of the happy citizens to settle.
  int sad = pcity->ppl_unhappy[0]
            + (pcity->ppl_unhappy[3] - pcity->ppl_unhappy[2])
            + 2 * pcity->ppl_angry[0];
  int v = 0;

  freelog(LOG_DEBUG, "In %s, unh[0] = %d, unh[4] = %d, sad = %d", pcity->name,
          pcity->ppl_unhappy[0], pcity->ppl_unhappy[4], sad);

  // Entertainers come before sad citizens, so a small improvement in a city with many entertainers
  // is priced purely by the tile value, even when that is 0.
  while (happy > 0 && elvis > 0) {
    v += tile_value;
    happy--;
    elvis--;
  }
  while (happy > 0 && sad > 0) {
    v += HAPPY_CITIZEN_WORTH;
    happy--;
    sad--;
  }
  // While the city is in disorder, every content citizen and every sad one still left adds to the
  // value. With 3 content and 1 sad left over this adds 16 * 4 = 64.
  if (city_unhappy(pcity)) {
    v += HAPPY_CITIZEN_WORTH * (content + sad);
  }
  if (happy > 0) {
    v += HAPPY_CITIZEN_WORTH * happy;
  }
  freelog(LOG_DEBUG, "%s: %d elvis %d sad %d content %d size %d val",
          pcity->name, elvis, sad, content, pcity->size, v);
  return v;
}

// Works out the pollution the city would have with the improvement, prices it and the present
// pollution on the same scale, and returns the present cost minus the future one. The result is
// positive when the improvement lowers pollution and negative when it raises it, as a factory can.
int pollution_benefit(struct player *pplayer, struct city *pcity, int id)
{
  int p = 0;

  city_map_checked_iterate(pcity->x, pcity->y, cx, cy, mx, my) {
    if (get_worker_city(pcity, cx, cy) == C_TILE_WORKER) {
      p += city_get_shields_tile(cx, cy, pcity);
    }
  } city_map_checked_iterate_end;

  // The improvement under study counts as a power source itself, so a power plant is charged for
  // the extra production it brings to a factory.
  const bool power = city_affected_by_wonder(pcity, B_GASTREM)
                     || has_or_is(pcity, B_POWER, id)
                     || has_or_is(pcity, B_HYDRO, id)
                     || has_or_is(pcity, B_NUCLEAR, id);
  // Percent added to the tile shields: 50 with a factory, 100 with B_MFG as well, and half as much
  // again with power. Power without a factory multiplies 0 and changes nothing. With 20 shields, a
  // factory and power this gives 20 * 175 / 100 = 35.
  int bonus = 0;

  if (has_or_is(pcity, B_FACTORY, id)) {
    bonus = 50;
    if (has_or_is(pcity, B_MFG, id)) {
      bonus = 100;
    }
  }
  if (power) {
    bonus = bonus * 3 / 2;
  }
  p = p * (100 + bonus) / 100;

  // The reductions do not add up: recycling wins over the halving. From 35 it leaves 11, while the
  // other sources leave 17.
  if (has_or_is(pcity, B_RECYCLING, id)) {
    p /= 3;
  } else if (has_or_is(pcity, B_HYDRO, id)
             || city_affected_by_wonder(pcity, B_GASTREM)
             || has_or_is(pcity, B_NUCLEAR, id)) {
    p /= 2;
  }
  // The share caused by the citizens, which B_MASS removes altogether. Two known advances with the
  // flag and size 10 add 2 * 10 / 4 = 5.
  if (!has_or_is(pcity, B_MASS, id)) {
    p += num_known_tech_with_flag(pplayer, TF_POPULATION_POLLUTION_INC)
         * pcity->size / 4;
  }
  // The first 20 points are free, so a small city can have no future cost at all.
  p = MAX(0, p - 20);

  const int base = 64 * (14 + pplayer->ai.warmth);
  const int now = pollution_cost_of(pcity->pollution, base);

  if (pcity->pollution > 0) {
    freelog(LOG_DEBUG, "City: %s, Pollu: %d, cost: %d, Id: %d, P: %d",
            pcity->name, pcity->pollution, now, id, p);
  }
  return now - pollution_cost_of(p, base);
}

// Runs in three steps that depend on each other: it values the ordinary improvements, then the
// wonders, some of which are priced from the value of B_CAPITAL, and then turns all values into
// wants. Every entry of building_want is overwritten. The danger assessment in advmilitary raises
// some of these wants afterwards, so running this after it would lose that increase.
void ai_eval_buildings(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  const struct ai_data *ai = ai_data_get(pplayer);
  const struct government *gov = get_gov_pcity(pcity);
  const int t = pcity->ai.trade_want;
  const int trade = pcity->trade_prod;
  // The 50 rounds to the nearest whole: trade 30 at a science rate of 45 gives 1400 / 100 = 14.
  const int sci = (trade * pplayer->economic.science + 50) / 100;
  // Science and tax worth divide the same trade between them. With trade 30 and sci 14, science is
  // worth 22 * t and tax 23 * t. Both are halved again where three improvements share them.
  const int science_worth =
      ai_wants_no_science(pplayer) ? 0 : (trade + sci) * t / 2;
  const int tax_worth = (2 * trade - sci) * t / 2;
  // The same estimate is made in domestic_advisor_choose_build; a change to one belongs in the
  // other too.
  const int est_food =
      pcity->food_surplus + 2 * (pcity->ppl_scientist + pcity->ppl_taxman);
  // Dividing by the bonus takes the effect of buildings back out, and 1700 scales the rest by 17.
  // Production 30 with a bonus of 150 gives 340, which is 17 times 20.
  const int shield_estimate =
      pcity->shield_prod * 1700 / MAX(1, city_shield_bonus(pcity));
  const int factory_level = city_got_building(pcity, B_MFG)       ? 2
                            : city_got_building(pcity, B_FACTORY) ? 1
                                                                  : 0;
  const int best_tile = ai_best_tile_value(pcity);
  const int worst_tile = worst_worker_tile_value(pcity);
  const int s = MAX(pcity->size, 2);
  const int gw = food_weighting(s);
  const int gw1 = food_weighting(s + 1);
  // A multiplier for the improvements that bring food, 1 in a city that feeds itself. At size 5,
  // with settlers eating 1 and 9 food produced, the shortfall is 2 and hunger becomes 4. A city
  // with scientists or taxmen keeps 1.
  int hunger = 1;
  {
    const int shortfall =
        2 * pcity->size + settler_eats(pcity) - pcity->food_prod;

    if (shortfall >= 0 && pcity->ppl_scientist == 0
        && pcity->ppl_taxman == 0) {
      hunger = shortfall + 2;
    }
  }
  const int military = military_estimate(pcity, shield_estimate);
  int empire_production = 0;

  city_list_iterate(pplayer->cities, acity) {
    empire_production += acity->shield_prod;
  } city_list_iterate_end;

  const int rivals = game.nplayers - team_count_members_alive(pplayer->team);
  const auto h = [pcity, best_tile](int n) {
    return impr_happy_val(pcity, n, best_tile);
  };
  const bool pyramids_elsewhere = built_elsewhere(pcity, B_PYRAMIDS);
  // Entries start at 0, and an improvement that is skipped below stays at 0, which the last loop
  // turns into a want of 0.
  int values[B_LAST] = {};
  // The ruleset's count is clipped because values has room for B_LAST entries only.
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  for (int id = 0; id < num_impr; id++) {
    if (is_wonder(id) || !can_build_improvement(pcity, id)) {
      continue;
    }
    int v = 0;

    switch (id) {
    case B_AQUEDUCT:
    case B_SEWER: {
      const int l = id == B_AQUEDUCT ? game.aqueduct_size : game.sewer_size;

      // Close to the size limit with food to grow, the value is a fixed want, written as a
      // negative number. With a limit of 8, size 7 gives 66 and size 9 gives 100, as does any
      // happy city from size 7 on.
      if (pcity->size >= l - 1 && est_food > 0) {
        v = city_happy(pcity) || pcity->size > l ? -100 : -66;
      } else {
        const long long num =
            static_cast<long long>(l + 1) * gw * est_food * game.foodbox;
        // The further the city is from the limit the larger the divisor, and stored food makes it
        // smaller. With limit 8, size 4, a food box of 10, 15 food stored, weighting 10 and 4
        // food, this is 3600 / 435 = 8. MAX below covers a stock larger than the rest of the
        // divisor.
        const long long den =
            static_cast<long long>(l - MIN(pcity->size, l) + 1)
                * (MAX(pcity->size, l) + 1) * game.foodbox
            - pcity->food_stock;

        v = static_cast<int>(num / MAX(1LL, den));
      }
      break;
    }
    case B_BARRACKS:
    case B_BARRACKS2:
    case B_BARRACKS3:
      v = built_elsewhere(pcity, B_KELVARO) ? 0 : military;
      break;
    case B_CATHEDRAL:
      // Where B_SARVENNE already does the work of a cathedral, the building is only worth one more
      // citizen, the step from 3 to 4, and only while the cathedral_plus advance is still to come.
      if (improvement_variant(B_SARVENNE) == 1
          || !built_elsewhere(pcity, B_SARVENNE)) {
        v = h(get_cathedral_power(pcity));
      } else if (tech_exists(game.rtech.cathedral_plus)
                 && get_invention(pplayer, game.rtech.cathedral_plus)
                        != TECH_KNOWN) {
        v = h(4) - h(3);
      }
      break;
    case B_CITY:
      v = assess_threat_land(pcity, ai, pplayer);
      break;
    case B_COASTAL:
      v = assess_threat_sea(ai, pplayer);
      break;
    case B_COLOSSEUM:
      v = h(get_colosseum_power(pcity));
      break;
    case B_COURTHOUSE:
      // Under a government without a corruption level the courthouse is priced as making one
      // citizen content.
      v = gov->corruption_level != 0 ? pcity->corruption * 6 : h(1);
      break;
    case B_FACTORY:
    case B_MFG:
      // The production gain is half the estimate, or three quarters with power at hand: an
      // estimate of 340 gives 170 or 255. This matches the 50 and 75 percent in pollution_benefit.
      v = pollution_benefit(pplayer, pcity, id)
          + (city_got_building(pcity, B_HYDRO)
                     || city_got_building(pcity, B_NUCLEAR)
                     || city_got_building(pcity, B_POWER)
                     || city_affected_by_wonder(pcity, B_GASTREM)
                 ? shield_estimate * 3 / 4
                 : shield_estimate / 2);
      break;
    case B_GRANARY:
      if (improvement_variant(B_PYRAMIDS) != 0 || !pyramids_elsewhere) {
        v = gw1 * pcity->food_surplus;
      }
      break;
    case B_HARBOUR:
      v = ocean_workers(pcity) * gw * hunger;
      break;
    case B_HYDRO:
    case B_NUCLEAR:
    case B_POWER:
      // Only the first power source of a city has a value. Without a factory factory_level is 0
      // and just the pollution part remains; at level 2 an estimate of 340 adds 170.
      if (!city_got_building(pcity, B_HYDRO)
          && !city_got_building(pcity, B_NUCLEAR)
          && !city_got_building(pcity, B_POWER)
          && !city_affected_by_wonder(pcity, B_GASTREM)) {
        v = factory_level * shield_estimate / 4
            + pollution_benefit(pplayer, pcity, id);
      }
      break;
    case B_LIBRARY:
    case B_UNIVERSITY:
      v = science_worth / 2;
      break;
    case B_MARKETPLACE:
    case B_BANK:
    case B_STOCK:
      v = (3 * pcity->ppl_taxman + worst_tile * pcity->ppl_elvis + tax_worth)
          / 2;
      break;
    case B_MASS:
    case B_RECYCLING:
      v = pollution_benefit(pplayer, pcity, id);
      break;
    case B_OFFSHORE:
      v = ocean_workers(pcity) * 17;
      break;
    case B_RESEARCH:
      v = built_elsewhere(pcity, B_SETI) ? 0 : science_worth / 2;
      break;
    case B_SAM:
      v = assess_threat_air(pcity, ai, pplayer);
      break;
    case B_SDI:
      // One improvement answers both threats, so the larger value counts and not their sum.
      v = MAX(assess_threat_nuclear(pcity, ai, pplayer),
              assess_threat_missile(pcity, ai));
      break;
    case B_SCOMP:
      // A negative value is a fixed want that skips upkeep and cost. It holds until the ship has
      // 16 components; modules stop at 12 and structurals, wanted a little less at 80, at 32.
      v = game.spacerace && pplayer->spaceship.components <= 15 ? -90 : 0;
      break;
    case B_SMODULE:
      v = game.spacerace && pplayer->spaceship.modules <= 11 ? -90 : 0;
      break;
    case B_SSTRUCTURAL:
      v = game.spacerace && pplayer->spaceship.structurals <= 31 ? -80 : 0;
      break;
    case B_SUPERHIGHWAYS:
      v = worked_with_special(pcity, S_ROAD) * t;
      break;
    case B_SUPERMARKET:
      if (num_known_tech_with_flag(pplayer, TF_FARMLAND) > 0) {
        v = worked_with_special(pcity, S_FARMLAND) * gw * hunger;
      }
      break;
    case B_TEMPLE:
      v = h(get_temple_power(pcity));
      break;
    case B_CAPITAL:
      v = 12;
      break;
    default: /* airport, palace, police, port, solar plant */
      break;
    }
    values[id] = v;
  }

  if (values[B_COLOSSEUM] == 0 && tech_exists(game.rtech.colosseum_plus)
      && get_invention(pplayer, game.rtech.colosseum_plus) != TECH_KNOWN) {
    values[B_COLOSSEUM] = h(4) - h(3);
  }

  // Read only after the loop above has filled it. Some wonders are priced just above it, by 1 or
  // by 4, and it is 0 when the city cannot build B_CAPITAL.
  const int capital = values[B_CAPITAL];
  const bool knows_temple_plus =
      tech_exists(game.rtech.temple_plus)
      && get_invention(pplayer, game.rtech.temple_plus) == TECH_KNOWN;

  for (int id = 0; id < num_impr; id++) {
    if (!is_wonder(id) || !can_build_improvement(pcity, id)
        || wonder_obsolete(id) || !is_wonder_useful(id)) {
      continue;
    }
    int v = 0;

    switch (id) {
    case B_APOLLO:
      v = game.spacerace ? capital + 1 : 0;
      break;
    case B_KORVELL:
      // Adds the trade want once for each building in the city whose upkeep is exactly 1; dearer
      // buildings add nothing.
      for (int i = 0; i < num_impr; i++) {
        if (city_got_building(pcity, i) && improvement_upkeep(pcity, i) == 1) {
          v += t;
        }
      }
      break;
    case B_COLLOSSUS:
      v = (pcity->size + 1) * t;
      break;
    case B_ILVARTH:
      v = science_worth / 2;
      break;
    case B_CURE:
      v = h(1);
      break;
    case B_MOSKEL:
      // Added up as long long before the multiplication. With a research cost of 100, 200 bulbs
      // required, 50 researched and t at 2, this is 450 * 2 / 24 = 37.
      v = static_cast<int>((static_cast<long long>(game.researchcost)
                            + 2LL * total_bulbs_required(pplayer)
                            - pplayer->research.bulbs_researched)
                           * t / 24);
      break;
    case B_GREAT:
      /* Worth nothing with two rivals or fewer (and no division by 0). */
      if (rivals > 2) {
        // The worth grows with the share of rivals beyond the first two. With 5 rivals, 1000
        // bulbs, freecost 0 and t at 1 it is 1000 * 100 * 3 / 1000 = 300.
        v = static_cast<int>(
            static_cast<long long>(total_bulbs_required(pplayer))
            * (100 - game.freecost) * t * (rivals - 2) / (rivals * 200LL));
      }
      break;
    case B_WALL:
      v = city_got_citywalls(pcity) ? 0 : 1;
      break;
    case B_HANGING:
      v = h(3) - h(1);
      break;
    case B_GASTREM:
      // Next to B_POWER there is no production left to gain, so only the change in pollution
      // counts; next to B_HYDRO or B_NUCLEAR the wonder has no value here.
      if (!city_got_building(pcity, B_HYDRO)
          && !city_got_building(pcity, B_NUCLEAR)) {
        v = pollution_benefit(pplayer, pcity, id)
            + (city_got_building(pcity, B_POWER)
                   ? 0
                   : factory_level * shield_estimate / 4);
      }
      break;
    case B_UNTHAR:
      v = science_worth;
      break;
    case B_DREOLT:
      v = h(2);
      break;
    case B_TAVLOW:
      v = 17 * pcity->size + 17;
      break;
    case B_FESKAR:
      // Takes the dearest single upgrade among the supported units, not their sum: prices of 60
      // and 40 give 480.
      unit_list_iterate(pcity->units_supported, punit) {
        const int to = can_upgrade_unittype(pplayer, punit->type);

        if (to >= 0) {
          v = MAX(v, 8 * unit_upgrade_price(pplayer, punit->type, to));
        }
      } unit_list_iterate_end;
      break;
    case B_LIGHTHOUSE:
    case B_ORIVETH:
    case B_UNITED:
      v = capital + 4;
      break;
    case B_SARVENNE: {
      const int variant = improvement_variant(B_SARVENNE);
      const bool cathedral = city_got_building(pcity, B_CATHEDRAL);

      // In variant 0 the wonder serves cities without a cathedral, in variant 1 it strengthens
      // those that have one.
      if ((variant == 0 && !cathedral) || (variant == 1 && cathedral)) {
        v = h(get_cathedral_power(pcity));
      }
      break;
    }
    case B_ORACLE:
      // With a temple the wonder keeps a value after the temple_plus advance; without one it is
      // worth something only until that advance is known.
      if (city_got_building(pcity, B_TEMPLE)) {
        v = knows_temple_plus ? h(2) : (h(4) - h(1)) + (h(2) - h(1));
      } else {
        v = knows_temple_plus ? 0 : 2 * (h(2) - h(1));
      }
      break;
    case B_PYRAMIDS:
      if (improvement_variant(B_PYRAMIDS) == 0
          && !city_got_building(pcity, B_GRANARY)) {
        v = gw * pcity->food_surplus;
      }
      break;
    case B_SETI:
      v = city_got_building(pcity, B_RESEARCH) ? 0 : science_worth / 2;
      break;
    case B_OMBRITH:
      v = h(pcity->size);
      break;
    case B_KELVARO:
      v = military;
      break;
    case B_WOMENS:
      unit_list_iterate(pcity->units_supported, punit) {
        if (punit->unhappiness != 0) {
          v += 2 * t;
        }
      } unit_list_iterate_end;
      break;
    default: /* Pellorn, Manhatten, Quennet, Liberty */
      break;
    }
    values[id] = v;
  }

  for (int id = 0; id < num_impr; id++) {
    const int v = values[id];
    int want = 0;

    // A negative value is the want itself with its sign turned round, such as -90 for a spaceship
    // part. It is not reduced by upkeep or divided by cost.
    if (v < 0) {
      want = -v;
    } else if (!is_wonder(id)) {
      // Upkeep is charged at the trade want before the value is set against the cost. A value of
      // 20 with upkeep 2 and t at 3 leaves 14, which is scaled to 991 and, at a cost of 80, gives
      // a want of 12. A net of 0 or less gives 0.
      const int net = v - improvement_upkeep(pcity, id) * t;

      want =
          (net > 0 ? static_cast<int>(static_cast<long long>(net) * 1700 / 24)
                   : 0)
          / MAX(1, improvement_value(id));
    } else {
      // Wonders pay no upkeep here, but a weak empire wants them less. The inner division comes
      // first: the factor is 2 at a production of 0, 5 at 30, 10 at 40 and 100 from 49 on.
      const long long scaled =
          empire_production <= 49
              ? static_cast<long long>(v) * (100 / (50 - empire_production))
              : static_cast<long long>(v) * 100;

      want = static_cast<int>(scaled / MAX(1, improvement_value(id)));
    }
    pcity->ai.building_want[id] = want;
    if (v != 0) {
      freelog(LOG_DEBUG, "ai_eval_buildings: %s wants %s with desire %d.",
              pcity->name, get_improvement_name(id), want);
    }
  }
  // Clears the entries past the ruleset's count, so that no want from an earlier time stays there.
  for (int id = num_impr; id < B_LAST; id++) {
    pcity->ai.building_want[id] = 0;
  }
}

namespace {

/* Caravans to help the owner's wonders on this continent. */
void ai_choose_help_wonder(struct player *pplayer, struct city *pcity,
                           struct ai_choice *choice)
{
  // With no unit in this role there is also no first one for get_role_unit to give below.
  if (num_role_units(F_HELP_WONDER) == 0) {
    return;
  }
  const int continent = map_get_continent(pcity->x, pcity->y);
  int unit_type = best_role_unit(pcity, F_HELP_WONDER);

  // A city that can build no such unit still takes the first one of the role, so that its cost and
  // speed can be weighed and its advance wanted below.
  if (unit_type == U_LAST) {
    unit_type = get_role_unit(F_HELP_WONDER, 0);
  }
  const struct unit_type *ptype = get_unit_type(unit_type);
  int caravans = 0;

  unit_list_iterate(pplayer->units, punit) {
    if (unit_flag(punit, F_HELP_WONDER)
        && map_get_continent(punit->x, punit->y) == continent) {
      caravans++;
    }
  } unit_list_iterate_end;
  // A city that has enough shields in stock for its caravan counts as having one already.
  city_list_iterate(pplayer->cities, acity) {
    if (acity->is_building_unit
        && unit_type_flag(acity->currently_building, F_HELP_WONDER)
        && acity->shield_stock >= unit_value(acity->currently_building)
        && map_get_continent(acity->x, acity->y) == continent) {
      caravans++;
    }
  } city_list_iterate_end;

  city_list_iterate(pplayer->cities, acity) {
    if (acity == pcity || acity->is_building_unit
        || !is_wonder(acity->currently_building)
        || map_get_continent(acity->x, acity->y) != continent) {
      continue;
    }
    // The caravans at hand are enough for this wonder: 3 of them at a cost of 50 cover 140 missing
    // points.
    if (caravans * ptype->build_cost >= build_points_left(acity)) {
      continue;
    }
    // The distance was stored by establish_city_distances for this city, not for the pair of
    // cities. A distance of 9 with a move rate of 3 takes 24 off the want.
    const int distance_term =
        pcity->ai.distance_to_wonder_city * 8 / MAX(1, ptype->move_rate);
    const int want =
        pcity->ai.building_want[acity->currently_building] - distance_term;

    // Without the unit the want goes to its advance, and the choice is left alone.
    if (!can_build_unit_direct(pcity, unit_type)) {
      const int tech = ptype->tech_requirement;

      if (tech >= 0 && tech <= A_LAST) {
        pplayer->ai.tech_want[tech] += want;
      }
    } else if (want > choice->want) {
      // Raising the want inside the loop makes a later wonder city beat the best one so far.
      choice->want = want;
      choice->type = CT_NONMIL;
      ai_choose_role_unit(pplayer, pcity, choice, F_HELP_WONDER,
                          distance_term / 2);
    }
  } city_list_iterate_end;
}

} // namespace

// Workers, founders, caravans and buildings are tried in this order, and each later one has to be
// strictly wanted more than what is already chosen, so a tie stays with the earlier. The building
// wants read here come from ai_eval_buildings and the danger assessment.
void domestic_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice)
{
  const struct government *gov = get_gov_pplayer(pplayer);
  const int est_food =
      pcity->food_surplus + 2 * (pcity->ppl_scientist + pcity->ppl_taxman);

  init_choice(choice);

  const int worker = best_role_unit(pcity, F_SETTLERS);

  // Workers have to leave some food over after they are fed; founders below may use up the whole
  // estimate.
  if (worker != U_LAST
      && utype_food_cost(get_unit_type(worker), gov) < est_food
      && pcity->ai.settler_want > 0) {
    freelog(LOG_DEBUG, "%s (%d, %d) desires settlers with passion %d",
            pcity->name, pcity->x, pcity->y, pcity->ai.settler_want);
    choice->want = pcity->ai.settler_want;
    choice->type = CT_NONMIL;
    ai_choose_role_unit(pplayer, pcity, choice, F_SETTLERS,
                        pcity->ai.settler_want);
  }

  const int founder = best_role_unit(pcity, F_CITIES);

  if (founder != U_LAST
      && utype_food_cost(get_unit_type(founder), gov) <= est_food) {
    // The sign of founder_want carries a second meaning: a negative want asks for a boat, with the
    // strength given by its size. So -70 proposes a ferry with a want of 70.
    if (pcity->ai.founder_want > choice->want) {
      freelog(LOG_DEBUG, "%s (%d, %d) desires founders with passion %d",
              pcity->name, pcity->x, pcity->y, pcity->ai.founder_want);
      choice->want = pcity->ai.founder_want;
      choice->type = CT_NONMIL;
      ai_choose_role_unit(pplayer, pcity, choice, F_CITIES,
                          pcity->ai.founder_want);
    } else if (-pcity->ai.founder_want > choice->want) {
      /* A boat first. */
      choice->want = -pcity->ai.founder_want;
      choice->choice = founder;
      choice->type = CT_NONMIL;
      ai_choose_ferryboat(pplayer, pcity, choice);
    }
  }

  ai_choose_help_wonder(pplayer, pcity, choice);

  struct ai_choice cur;

  ai_advisor_choose_building(pcity, &cur);
  if (cur.want > choice->want) {
    *choice = cur;
  }

  // A want of 0 is replaced by 1, so that a city with no other plan gets a trade unit if it can
  // build one, and B_CAPITAL otherwise.
  if (choice->want == 0) {
    const int trader = best_role_unit(pcity, F_TRADE_ROUTE);

    choice->want = 1;
    if (trader != U_LAST) {
      choice->choice = trader;
      choice->type = CT_NONMIL;
    } else {
      choice->choice = B_CAPITAL;
      choice->type = CT_BUILDING;
    }
  }
  choice->want = MIN(choice->want, DOMESTIC_WANT_CAP);
}
