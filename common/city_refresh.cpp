/* The city refresh: tile output, trade, corruption and waste, taxes,
 * buildings, pollution, the citizens' moods through their five stages and
 * unit upkeep (generic_city_refresh), with the rules it is built from. */
#include "city_refresh.h"

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

/* Does the player know an advance named by the ruleset (rtech)?  A value
 * outside the advance table means "no such advance". */
static bool knows_rtech(const struct player *pplayer, int tech)
{
  // The range tests come first so that get_invention() is not asked about a number outside the
  // table; such a number simply yields false.
  return tech >= 0 && tech < game.num_tech_types && tech < A_LAST
         && get_invention(pplayer, tech) == TECH_KNOWN;
}

// Starts stage i + 1 from the result of stage i. Each later mood step calls this first and then
// changes its own stage alone, so the earlier stages stay readable after the refresh. Specialists
// have no stage and are not copied.
void happy_copy(struct city *pcity, int i)
{
  // The last stage is refused as a source because i + 1 would lie past the end of the arrays.
  if (i < 0 || i >= NUM_CITIZEN_STAGES - 1) {
    return;
  }
  pcity->ppl_happy[i + 1] = pcity->ppl_happy[i];
  pcity->ppl_content[i + 1] = pcity->ppl_content[i];
  pcity->ppl_unhappy[i + 1] = pcity->ppl_unhappy[i];
  pcity->ppl_angry[i + 1] = pcity->ppl_angry[i];
}

int city_specialists(const struct city *pcity)
{
  // Specialists are part of the city size but stand outside the four moods, so the moods of a
  // stage add up to the size minus this sum.
  return pcity->ppl_elvis + pcity->ppl_scientist + pcity->ppl_taxman;
}

// Reads stage 4, so the answer fits the current state only once citizen_happy_wonders() has run.
bool city_happy(const struct city *pcity)
{
  // Half the size is rounded up: a city of size 5 needs 3 happy citizens. A single unhappy or
  // angry citizen rules it out.
  return pcity->ppl_happy[4] >= (pcity->size + 1) / 2
         && pcity->ppl_unhappy[4] == 0 && pcity->ppl_angry[4] == 0;
}

bool city_unhappy(const struct city *pcity)
{
  // An angry citizen weighs as much as two unhappy ones. A tie is still order: 2 happy against 1
  // angry gives 2 < 2, which is false.
  return pcity->ppl_happy[4] < pcity->ppl_unhappy[4] + 2 * pcity->ppl_angry[4];
}

// Relies on the stored was_happy instead of the present moods, because set_food_trade_shields()
// needs the answer before this refresh has worked the moods out.
bool base_city_celebrating(const struct city *pcity)
{
  return pcity->size >= get_gov_pcity(pcity)->rapture_size && pcity->was_happy;
}

bool city_celebrating(const struct city *pcity)
{
  // Adds the test of the present stage 4 moods, so a city that celebrated before but has lost its
  // happy majority fails here.
  return base_city_celebrating(pcity) && city_happy(pcity);
}

bool city_rapture_grow(const struct city *pcity)
{
  /* A rapture delay of 0 or less (refused by the ruleset loader) counts as
   * 1: every turn of celebration may grow the city. */
  const int delay = MAX(game.rapturedelay, 1);

  // The test for rapture > 0 is needed because 0 % delay is also 0. With a delay of 3, growth
  // falls on rapture counts 3, 6, 9 and so on, provided there is a food surplus.
  return pcity->rapture > 0 && pcity->food_surplus > 0
         && pcity->rapture % delay == 0
         && government_has_flag(get_gov_pcity(pcity), G_RAPTURE_CITY_GROWTH);
}

// Gives the number of citizens content by nature, which shrinks as the empire grows. The result
// may be negative; citizen_happy_size() turns the part below zero into angry citizens.
int content_citizens(const struct player *pplayer)
{
  const struct government *g = get_gov_pplayer(pplayer);
  const int cities = city_list_size(&pplayer->cities);
  const int basis = game.cityfactor + g->empire_size_mod;
  const int step = g->empire_size_inc;
  int content = game.unhappysize;

  // The first city above the basis costs one content citizen, and each further full step costs
  // another. With unhappysize 4, basis 14 and step 10, cities 15 to 24 give 3, and city 25 gives 4
  // - 1 - 10 / 10 = 2.
  if (cities > basis) {
    content--;
    // A step of 0 means that the loss stops at one citizen; the test also keeps the division below
    // from dividing by 0.
    if (step != 0) {
      content -= (cities - basis - 1) / step;
    }
  }
  return content;
}

// Serves both as the number of faces in citizen_happy_buildings() and as gold in
// get_city_tithes_bonus(), so a change here moves mood and income together.
int get_temple_power(const struct city *pcity)
{
  int power = knows_rtech(city_owner(pcity), game.rtech.temple_plus) ? 2 : 1;

  // Doubling comes after the advance is counted, so the power is 1 or 2 without the wonder and 2
  // or 4 with it.
  if (city_affected_by_wonder(pcity, B_ORACLE)) {
    power *= 2;
  }
  return power;
}

int get_colosseum_power(const struct city *pcity)
{
  return knows_rtech(city_owner(pcity), game.rtech.colosseum_plus) ? 4 : 3;
}

int get_cathedral_power(const struct city *pcity)
{
  const struct player *pplayer = city_owner(pcity);
  int power = 2;

  // Knowing this advance takes a point away. If the ruleset names no such advance, knows_rtech()
  // is false and the cathedral keeps the point.
  if (!knows_rtech(pplayer, game.rtech.cathedral_minus)) {
    power++;
  }
  if (knows_rtech(pplayer, game.rtech.cathedral_plus)) {
    power++;
  }
  // The wonder doubles cathedrals under variant 1 alone. The power is 2 to 4 before this step, so
  // 4 to 8 after it.
  if (improvement_variant(B_SARVENNE) == 1
      && city_affected_by_wonder(pcity, B_SARVENNE)) {
    power *= 2;
  }
  return power;
}

int get_city_shield_bonus(const struct city *pcity)
{
  int bonus = 100;

  // Without a factory the other buildings tested here add nothing.
  if (city_got_building(pcity, B_FACTORY)) {
    bonus = city_got_building(pcity, B_MFG) ? 200 : 150;
    if (city_affected_by_wonder(pcity, B_GASTREM)
        || city_got_building(pcity, B_POWER)
        || city_got_building(pcity, B_HYDRO)
        || city_got_building(pcity, B_NUCLEAR)) {
      // Raises the part above 100 by half: 150 becomes (450 - 300) / 2 + 100 = 175, and 200
      // becomes 250. One power source is enough, and a second one does not add more.
      bonus = (3 * bonus - 300) / 2 + 100;
    }
  }
  return bonus;
}

int get_city_tax_bonus(const struct city *pcity)
{
  int bonus = 100;

  // The tests are nested, so a bank counts only on top of a marketplace and a stock exchange only
  // on top of a bank. The percentage is applied to luxury as well as tax in
  // add_buildings_effect().
  if (city_got_building(pcity, B_MARKETPLACE)) {
    bonus = 150;
    if (city_got_building(pcity, B_BANK)) {
      bonus = city_got_building(pcity, B_STOCK) ? 250 : 200;
    }
  }
  return bonus;
}

int get_city_science_bonus(const struct city *pcity)
{
  int bonus = 100;

  /* The University and the Research Lab (or the wonder replacing it) add
   * to a Library only: a city that lost its Library gets nothing from the
   * buildings that stand on it. */
  if (city_got_building(pcity, B_LIBRARY)) {
    bonus = city_got_building(pcity, B_UNIVERSITY) ? 200 : 150;
    if (city_got_effect(pcity, B_RESEARCH)) {
      bonus += 50;
    }
  }
  // The two wonders are added outside the library test, so they help a city without a library too:
  // 100 + 50 + 100 = 250.
  if (city_affected_by_wonder(pcity, B_ILVARTH)) {
    bonus += 50;
  }
  if (city_affected_by_wonder(pcity, B_UNTHAR)) {
    bonus += 100;
  }
  // Halves the whole percentage and not just the bonus above 100. A city without any bonus drops
  // to 50, so it loses half of its base science.
  if (government_has_flag(get_gov_pcity(pcity), G_REDUCED_RESEARCH)) {
    bonus /= 2;
  }
  return bonus;
}

// Returns an amount of gold, not a percentage. set_tax_income() adds it to the tax before the tax
// bonus is applied, so a marketplace multiplies the tithes as well.
int get_city_tithes_bonus(const struct city *pcity)
{
  if (!government_has_flag(get_gov_pcity(pcity), G_CONVERT_TITHES_TO_MONEY)) {
    return 0;
  }

  int tithes = 0;

  if (city_got_building(pcity, B_TEMPLE)) {
    tithes += get_temple_power(pcity);
  }
  if (city_got_building(pcity, B_COLOSSEUM)) {
    tithes += get_colosseum_power(pcity);
  }
  if (city_got_effect(pcity, B_CATHEDRAL)) {
    tithes += get_cathedral_power(pcity);
  }
  // These two wonder amounts match the faces they give in citizen_happy_wonders(); keep both
  // places in step.
  if (city_affected_by_wonder(pcity, B_DREOLT)) {
    tithes += 2;
  }
  if (city_affected_by_wonder(pcity, B_CURE)) {
    tithes += 1;
  }
  return tithes;
}

// Leaves 0 <= notradesize < fulltradesize, so that their difference can serve as a divisor. For
// example, 5 and 5 become 5 and 6, and -3 and -1 become 0 and 1.
void city_clamp_trade_sizes(int *notradesize, int *fulltradesize)
{
  if (*notradesize < 0) {
    *notradesize = 0;
  }
  if (*fulltradesize <= *notradesize) {
    *fulltradesize = *notradesize + 1;
  }
}

/* The distance that corruption or waste is counted over: a fixed one, or
 * the distance to the palace, capped, or the cap without a palace.  The
 * distance to the palace is the real (diagonal) distance. */
static int city_distance_to_palace(const struct city *pcity,
                                   int fixed_distance, int max_distance_cap)
{
  // A fixed distance of 0 means that none is set. A fixed distance is used as it stands, without
  // the cap.
  if (fixed_distance != 0) {
    return fixed_distance;
  }

  const struct city *capital = find_palace(city_owner(pcity));

  // Without a palace the city is treated as if it lay at the cap, the largest distance the
  // measured case can give.
  if (!capital) {
    return max_distance_cap;
  }
  return MIN(max_distance_cap,
             real_map_distance(capital->x, capital->y, pcity->x, pcity->y));
}

// Works out one loss from the city size and one from the distance to the palace, and takes the
// larger of the two instead of their sum.
int city_corruption(const struct city *pcity, int trade)
{
  const struct government *g = get_gov_pcity(pcity);
  int notradesize = game.notradesize;
  int fulltradesize = game.fulltradesize;

  /* The sizes come from settings and saved games; a pair that is not
   * ordered is clamped rather than trusted (it would divide by 0). */
  city_clamp_trade_sizes(&notradesize, &fulltradesize);

  int trade_loss_by_size;

  // Small cities lose all their trade, and the loss falls off evenly until fulltradesize. With
  // sizes 1 and 4, a city of size 3 and 20 trade loses 20 * (4 - 3) / (4 - 1) = 6.
  if (pcity->size <= notradesize) {
    trade_loss_by_size = trade;
  } else if (pcity->size < fulltradesize) {
    trade_loss_by_size = clamp_to_int(static_cast<long long>(trade)
                                      * (fulltradesize - pcity->size)
                                      / (fulltradesize - notradesize));
  } else {
    trade_loss_by_size = 0;
  }

  // A corruption level of 0 removes the loss by distance but not the loss by size.
  if (g->corruption_level == 0) {
    return trade_loss_by_size;
  }

  const int dist = city_distance_to_palace(pcity, g->fixed_corruption_distance,
                                           g->corruption_max_distance_cap);
  // All factors are multiplied in long long before anything is divided, which avoids int overflow
  // and early rounding. With level 20, trade 10, extra distance 2, distance 6, factor 1 and
  // modifier 2, this is 1600, and 1600 / 200 gives a loss of 8.
  long long corruption =
      static_cast<long long>(g->corruption_level) * trade
      * (g->extra_corruption_distance
         + static_cast<long long>(dist) * g->corruption_distance_factor);

  // A courthouse and a palace together still halve the loss only once. In the example above it
  // falls from 8 to 4.
  if (city_got_building(pcity, B_COURTHOUSE)
      || city_got_building(pcity, B_PALACE)) {
    corruption /= 2;
  }
  /* A corruption modifier of 0 (refused by the ruleset loader) counts as
   * 1 here. */
  corruption /= static_cast<long long>(MAX(g->corruption_modifier, 1)) * 100;

  // The loss by distance can exceed the trade there is, so it is capped to keep the trade left
  // over from going negative.
  if (corruption >= trade_loss_by_size) {
    return clamp_to_int(MIN(corruption, static_cast<long long>(trade)));
  }
  return trade_loss_by_size;
}

// Follows the distance part of city_corruption() but has no loss by size, so a waste level of 0
// means no waste at all.
int city_waste(const struct city *pcity, int shields)
{
  const struct government *g = get_gov_pcity(pcity);

  if (g->waste_level == 0) {
    return 0;
  }

  const int dist = city_distance_to_palace(pcity, g->fixed_waste_distance,
                                           g->waste_max_distance_cap);
  // With 30 shields, distance 10, factor 1, no extra distance, level 20 and modifier 3, this gives
  // 30 * 10 * 20 / 3 = 2000, which is 20 shields after the division by 100 below.
  long long waste =
      static_cast<long long>(shields)
      * (g->extra_waste_distance
         + static_cast<long long>(dist) * g->waste_distance_factor)
      * g->waste_level
      / MAX(g->waste_modifier, 1); /* 0 is refused by the loader */

  // The divisor 200 joins the halving by a courthouse or palace with the percentage: 2000 becomes
  // 10 instead of 20.
  if (city_got_building(pcity, B_COURTHOUSE)
      || city_got_building(pcity, B_PALACE)) {
    waste /= 200;
  } else {
    waste /= 100;
  }
  return clamp_to_int(CLIP(0LL, waste, static_cast<long long>(shields)));
}

// Pays a cost out of a free allowance and reduces both. With 3 free, a cost of 2 leaves 1 free and
// nothing to pay; a second cost of 2 then leaves 0 free and 1 to pay.
void adjust_city_free_cost(int *num_free, int *this_cost)
{
  if (*num_free > 0 && *this_cost > 0) {
    int n = MIN(*num_free, *this_cost);

    *num_free -= n;
    *this_cost -= n;
  }
}

/* A government's free upkeep per city; 127 means the city size. */
static int citygov_free(const struct city *pcity, int value)
{
  return (value == G_CITY_SIZE_FREE) ? pcity->size : value;
}

int citygov_free_happy(const struct city *pcity, const struct government *gov)
{
  return citygov_free(pcity, gov->free_happy);
}

int citygov_free_shield(const struct city *pcity, const struct government *gov)
{
  return citygov_free(pcity, gov->free_shield);
}

int citygov_free_food(const struct city *pcity, const struct government *gov)
{
  return citygov_free(pcity, gov->free_food);
}

int citygov_free_gold(const struct city *pcity, const struct government *gov)
{
  return citygov_free(pcity, gov->free_gold);
}

/* Step 1: tile output, trade routes, corruption and waste. */
static void set_food_trade_shields(struct city *pcity)
{
  // Fetched once so that all tiles are worked out under the same celebration state.
  const bool is_celebrating = base_city_celebrating(pcity);

  // The loops below add to these totals, so they must start from 0 or the last refresh would be
  // counted again.
  pcity->food_prod = 0;
  pcity->shield_prod = 0;
  pcity->trade_prod = 0;
  pcity->food_surplus = 0;
  pcity->shield_surplus = 0;
  pcity->corruption = 0;
  pcity->shield_waste = 0;

  city_map_iterate(cx, cy) {
    if (get_worker_city(pcity, cx, cy) == C_TILE_WORKER) {
      pcity->food_prod +=
          base_city_get_food_tile(cx, cy, pcity, is_celebrating);
      pcity->shield_prod +=
          base_city_get_shields_tile(cx, cy, pcity, is_celebrating);
      pcity->trade_prod +=
          base_city_get_trade_tile(cx, cy, pcity, is_celebrating);
    }
  } city_map_iterate_end;

  // Recorded before trade routes and corruption are applied. generic_city_refresh() compares this
  // value with the previous one to decide whether the partners need a refresh.
  pcity->tile_trade = pcity->trade_prod;
  // Each citizen eats 2 food, specialists included, since they are part of the size. Food for
  // units is taken off later in city_support().
  pcity->food_surplus = pcity->food_prod - 2 * pcity->size;

  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    struct city *partner =
        pcity->trade[i] != 0 ? find_city_by_id(pcity->trade[i]) : nullptr;

    // The value is written for empty slots too, with a null partner, so no figure from an earlier
    // route stays behind.
    pcity->trade_value[i] = trade_between_cities(pcity, partner);
    pcity->trade_prod += pcity->trade_value[i];
  }

  // Corruption is charged on tile and route trade together, so it must follow the loop. Waste is
  // taken off here as well, before add_buildings_effect() multiplies the shields that remain.
  pcity->corruption = city_corruption(pcity, pcity->trade_prod);
  pcity->trade_prod -= pcity->corruption;
  pcity->shield_waste = city_waste(pcity, pcity->shield_prod);
  pcity->shield_prod -= pcity->shield_waste;
}

/* Step 2, stage 0: the mood by city size and empire size. */
static void citizen_happy_size(struct city *pcity)
{
  const int specialists = city_specialists(pcity);
  const int content = content_citizens(city_owner(pcity));
  int angry = 0;

  if (game.angrycitizen) {
    // Only a content figure below zero makes citizens angry: -2 gives 2 angry, 0 gives none. The
    // next line limits them to citizens who are not specialists.
    angry = (content < 1) ? -content : 0;
    angry = MIN(angry, pcity->size - specialists);
  }

  // Specialists are taken out of the content citizens first. With size 8, content 4 and 1
  // specialist, 3 are content and 4 unhappy. The unhappy are whatever remains, so moods and
  // specialists add up to the size.
  pcity->ppl_content[0] = MAX(0, MIN(pcity->size, content) - specialists);
  pcity->ppl_angry[0] = angry;
  pcity->ppl_unhappy[0] =
      pcity->size - specialists - pcity->ppl_content[0] - angry;
  pcity->ppl_happy[0] = 0;
}

/* Step 3: the split of trade into science, tax and luxury. */
struct tax_rates city_tax_rates(const struct player *pplayer,
                                const struct government *g)
{
  struct tax_rates r;

  r.science = pplayer->economic.science;
  r.luxury = pplayer->economic.luxury;
  // Tax is what the other two rates leave over, so the three add up to 100, as city_split_trade()
  // expects.
  r.tax = 100 - r.science - r.luxury;
  // Science above the limit moves to tax and luxury stays as set: 60 science, 10 luxury and 30 tax
  // become 50, 10 and 40.
  if (government_has_flag(g, G_REDUCED_RESEARCH) && r.science > 50) {
    r.science = 50;
    r.tax = 50 - r.luxury;
  }
  // Comes last because anarchy overrides the player's rates and the science limit alike.
  if (g->index == game.government_when_anarchy) {
    r.science = 0;
    r.tax = 0;
    r.luxury = 100;
  }
  return r;
}

// Rounds each share down, then hands the leftover points to the largest remainders so that no
// trade is lost. For 7 trade at 60% science, 30% tax and 10% luxury, the shares are 4, 2 and 0
// with remainders 20, 10 and 70, so the last point goes to luxury.
struct trade_split city_split_trade(int trade, const struct tax_rates &rates)
{
  const int sci_rate = rates.science;
  const int lux_rate = rates.luxury;
  const int tax_rate = rates.tax;
  int sci = trade * sci_rate / 100;
  int tax = trade * tax_rate / 100;
  int lux = trade * lux_rate / 100;
  int rest_sci = trade * sci_rate % 100;
  int rest_tax = trade * tax_rate % 100;
  int rest_lux = trade * lux_rate % 100;
  int rest = trade - sci - tax - lux;

  freelog(LOG_DEBUG, "trade_prod=%d, rates=(sci=%d%%, tax=%d%%, lux=%d%%)",
          trade, sci_rate, tax_rate, lux_rate);
  freelog(LOG_DEBUG,
          "  int parts (%d, %d, %d), rest (%d, %d, %d), remaing trade %d", sci,
          tax, lux, rest_sci, rest_tax, rest_lux, rest);

  while (rest > 0) {
    // Kept to notice a pass in which none of the cases below handed out a point.
    const int before = rest;

    if (rest_sci > rest_tax && rest_sci > rest_lux) {
      sci++;
      // Clearing the remainder stops the same share from winning the next point as well.
      rest_sci = 0;
      rest--;
    }
    if (rest_tax > rest_sci && rest_tax > rest_lux && rest > 0) {
      tax++;
      rest_tax = 0;
      rest--;
    }
    if (rest_lux > rest_sci && rest_lux > rest_tax && rest > 0) {
      lux++;
      rest_lux = 0;
      rest--;
    }
    // When two remainders tie for largest, the smaller share gets the point. If the shares are
    // equal too, the else branch decides: 5 trade at 50% science and 50% tax starts as 2 and 2,
    // and tax gets the fifth point.
    if (rest_sci == rest_tax && rest_sci > rest_lux && rest > 0) {
      if (sci < tax) {
        sci++;
        rest_sci = 0;
      } else {
        tax++;
        rest_tax = 0;
      }
      rest--;
    }
    if (rest_sci == rest_lux && rest_sci > rest_tax && rest > 0) {
      if (sci < lux) {
        sci++;
        rest_sci = 0;
      } else {
        lux++;
        rest_lux = 0;
      }
      rest--;
    }
    if (rest_tax == rest_lux && rest_tax > rest_sci && rest > 0) {
      if (tax < lux) {
        tax++;
        rest_tax = 0;
      } else {
        lux++;
        rest_lux = 0;
      }
      rest--;
    }
    if (rest == before) {
      /* Only rates that do not sum to 100 (refused where they enter) can
       * leave all remainders tied; the rest then becomes luxury instead
       * of looping for ever. */
      lux += rest;
      rest = 0;
    }
  }

  qv_assert(sci + tax + lux == trade);
  freelog(LOG_DEBUG, "  result (%d, %d, %d)", sci, tax, lux);
  return trade_split{sci, tax, lux};
}

static void set_tax_income(struct city *pcity)
{
  const struct player *pplayer = city_owner(pcity);
  const struct trade_split split = city_split_trade(
      pcity->trade_prod, city_tax_rates(pplayer, get_gov_pcity(pcity)));

  // Specialists add to the totals after the split, so they work even without trade, and before
  // add_buildings_effect(), so the building bonuses multiply their output too.
  pcity->luxury_total = split.luxury + 2 * pcity->ppl_elvis;
  pcity->science_total = split.science + 3 * pcity->ppl_scientist;
  pcity->tax_total =
      split.tax + 3 * pcity->ppl_taxman + get_city_tithes_bonus(pcity);
}

/* Step 4: building bonuses on shields, tax, luxury and science. */
static void add_buildings_effect(struct city *pcity)
{
  pcity->tax_bonus = get_city_tax_bonus(pcity);
  pcity->science_bonus = get_city_science_bonus(pcity);
  pcity->shield_bonus = get_city_shield_bonus(pcity);

  // Percentages are applied to whole totals and rounded down: 15 shields at 150 give 22.
  pcity->shield_prod = (pcity->shield_prod * pcity->shield_bonus) / 100;
  pcity->luxury_total = (pcity->luxury_total * pcity->tax_bonus) / 100;
  pcity->tax_total = (pcity->tax_total * pcity->tax_bonus) / 100;
  pcity->science_total = (pcity->science_total * pcity->science_bonus) / 100;
  // The surplus starts as the full production; city_support() then takes off the unit upkeep, so
  // this must be set before it runs.
  pcity->shield_surplus = pcity->shield_prod;
}

/* Step 5: the chance of pollution. */
static void set_pollution(struct city *pcity)
{
  // Uses the shields after waste and building bonuses, so a factory raises pollution as well.
  int poll = pcity->shield_prod;

  // The recycling test comes first and excludes the others, so the reductions do not add up.
  if (city_got_building(pcity, B_RECYCLING)) {
    poll /= 3;
  } else if (city_got_building(pcity, B_HYDRO)
             || city_got_building(pcity, B_NUCLEAR)
             || city_affected_by_wonder(pcity, B_GASTREM)) {
    poll /= 2;
  }
  if (!city_got_building(pcity, B_MASS)) {
    // Multiplied before dividing by 4: 2 such advances in a city of size 10 add 20 / 4 = 5.
    poll += num_known_tech_with_flag(city_owner(pcity),
                                     TF_POPULATION_POLLUTION_INC)
            * pcity->size / 4;
  }
  // The first 20 points are free. With 60 shields halved to 30 and 5 from the population, 15
  // remain.
  pcity->pollution = MAX(0, poll - 20);
}

/* Content-making "faces" on one stage: first angry become unhappy, then
 * unhappy become content, one citizen per face.  Returns the faces left. */
static int make_content(struct city *pcity, int stage, int faces)
{
  // An angry citizen needs two faces to become content. With 1 angry, 2 unhappy and 3 faces, the
  // first face makes 3 unhappy and the other two make 2 of them content.
  while (faces > 0 && pcity->ppl_angry[stage] > 0) {
    pcity->ppl_angry[stage]--;
    pcity->ppl_unhappy[stage]++;
    faces--;
  }
  while (faces > 0 && pcity->ppl_unhappy[stage] > 0) {
    pcity->ppl_unhappy[stage]--;
    pcity->ppl_content[stage]++;
    faces--;
  }
  return faces;
}

/* Step 6, stage 1: luxury. */
static void citizen_happy_luxury(struct city *pcity)
{
  // Luxury is spent from a local copy, so luxury_total still shows the full amount after the
  // refresh.
  int x = pcity->luxury_total;
  int *happy = &pcity->ppl_happy[1];
  int *content = &pcity->ppl_content[1];
  int *unhappy = &pcity->ppl_unhappy[1];
  int *angry = &pcity->ppl_angry[1];

  happy_copy(pcity, 0);

  // The order of the loops sets who gains first. With luxury 12, 2 content, 3 unhappy and 1 angry,
  // 2 points calm the angry one, 4 make both content citizens happy, 4 lift one unhappy citizen
  // straight to happy, and the last 2 make one content. That leaves 3 happy, 1 content and 2
  // unhappy.
  while (x >= 2 && *angry > 0) {
    (*angry)--;
    (*unhappy)++;
    x -= 2;
  }
  while (x >= 2 && *content > 0) {
    (*content)--;
    (*happy)++;
    x -= 2;
  }
  while (x >= 4 && *unhappy > 0) {
    (*unhappy)--;
    (*happy)++;
    x -= 4;
  }
  // A single test is enough: if anyone is still unhappy here, the loop above ended with fewer than
  // 4 points.
  if (x >= 2 && *unhappy > 0) {
    (*unhappy)--;
    (*content)++;
  }
}

/* Step 7, stage 2: temples, courthouses, colosseums and cathedrals. */
static void citizen_happy_buildings(struct city *pcity)
{
  const struct government *g = get_gov_pcity(pcity);
  int faces = 0;

  happy_copy(pcity, 1);

  if (city_got_building(pcity, B_TEMPLE)) {
    faces += get_temple_power(pcity);
  }
  // A courthouse adds a face only where the government has no corruption by distance for it to
  // halve.
  if (city_got_building(pcity, B_COURTHOUSE) && g->corruption_level == 0) {
    faces++;
  }
  if (city_got_building(pcity, B_COLOSSEUM)) {
    faces += get_colosseum_power(pcity);
  }
  if (city_got_effect(pcity, B_CATHEDRAL)) {
    faces += get_cathedral_power(pcity);
  }
  make_content(pcity, 2, faces);
}

/* Unhappiness caused by units away from home, on stage 3. */
static void citizen_happy_units(struct city *pcity, int unhap)
{
  // Turns content citizens unhappy at one point each, then happy ones at two points each. With 3
  // points, 1 content and 2 happy, the result is 2 unhappy and 1 happy. Points left when neither
  // kind remains have no effect.
  int *happy = &pcity->ppl_happy[3];
  int *content = &pcity->ppl_content[3];
  int *unhappy = &pcity->ppl_unhappy[3];

  while (unhap > 0 && *content > 0) {
    (*content)--;
    (*unhappy)++;
    unhap--;
  }
  while (unhap >= 2 && *happy > 0) {
    (*happy)--;
    (*unhappy)++;
    unhap -= 2;
  }
  // At most one point can be left while someone is happy, and it moves that citizen down a single
  // step to content.
  if (unhap > 0 && *happy > 0) {
    (*happy)--;
    (*content)++;
  }
}

/* Step 8, stage 3: martial law and the upkeep of supported units. */
static void city_support(struct city *pcity,
                         city_refresh_unit_cb send_unit_info)
{
  const struct government *g = get_gov_pcity(pcity);
  const bool have_police = city_got_effect(pcity, B_POLICE);
  // These four allowances belong to the city as a whole and are used up across the unit loop
  // below, so units early in the list are the first to be covered.
  int free_happy = citygov_free_happy(pcity, g);
  int free_shield = citygov_free_shield(pcity, g);
  int free_food = citygov_free_food(pcity, g);
  int free_gold = citygov_free_gold(pcity, g);

  // Must come before martial law and the unit loop, since both change stage 3 in place.
  happy_copy(pcity, 2);

  // Under variant 0 the police effect enlarges the shared allowance once; under variant 1 it
  // instead takes a point off each unit's cost in the loop below.
  if (improvement_variant(B_WOMENS) == 0 && have_police) {
    free_happy += g->unit_happy_cost_factor;
  }

  if (g->martial_law_max > 0) {
    int city_units = 0;

    // Counts military units of the city's owner standing on the city tile, whichever city supports
    // them, up to the government's limit.
    unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
      if (city_units < g->martial_law_max && is_military_unit(punit)
          && punit->owner == pcity->owner) {
        city_units++;
      }
    } unit_list_iterate_end;
    // Done before the units cause unhappiness, so martial law does not soothe what they add
    // afterwards; the wonders of stage 4 still can.
    make_content(pcity, 3, city_units * g->martial_law_per);
  }

  unit_list_iterate(pcity->units_supported, this_unit) {
    const struct unit_type *ut = unit_type(this_unit);
    int shield_cost = utype_shield_cost(ut, g);
    int happy_cost = utype_happy_cost(ut, g);
    int food_cost = utype_food_cost(ut, g);
    int gold_cost = utype_gold_cost(ut, g);
    // The old figures are kept so that the callback at the end of the loop is called for changed
    // units alone.
    const int old_unhappiness = this_unit->unhappiness;
    const int old_upkeep = this_unit->upkeep;
    const int old_upkeep_food = this_unit->upkeep_food;
    const int old_upkeep_gold = this_unit->upkeep_gold;

    // Cleared first because the values are set below only when something is left to pay; a unit
    // covered by the allowance must show 0.
    this_unit->unhappiness = 0;
    this_unit->upkeep = 0;
    this_unit->upkeep_food = 0;
    this_unit->upkeep_gold = 0;

    // A unit that is not aggressive costs 1 if it is a field unit and nothing otherwise, whatever
    // its type's cost. A type with cost 0 stays at 0.
    if (happy_cost > 0 && !unit_being_aggressive(this_unit)) {
      happy_cost = is_field_unit(this_unit) ? 1 : 0;
    }
    if (happy_cost > 0 && improvement_variant(B_WOMENS) == 1 && have_police) {
      happy_cost--;
    }
    adjust_city_free_cost(&free_happy, &happy_cost);
    if (happy_cost > 0) {
      citizen_happy_units(pcity, happy_cost);
      this_unit->unhappiness = happy_cost;
    }

    adjust_city_free_cost(&free_shield, &shield_cost);
    if (shield_cost > 0) {
      // The surplus may go below zero here; unhappy_city_check() keeps such a deficit.
      pcity->shield_surplus -= shield_cost;
      this_unit->upkeep = shield_cost;
    }

    adjust_city_free_cost(&free_food, &food_cost);
    if (food_cost > 0) {
      pcity->food_surplus -= food_cost;
      this_unit->upkeep_food = food_cost;
    }

    // Gold upkeep is recorded on the unit and is not taken from the city's tax_total, unlike
    // shields and food, which reduce the city's surplus.
    adjust_city_free_cost(&free_gold, &gold_cost);
    if (gold_cost > 0) {
      this_unit->upkeep_gold = gold_cost;
    }

    // The callback may be null. It runs after all four figures are final, so it sees a complete
    // update of the unit.
    if (send_unit_info
        && (old_unhappiness != this_unit->unhappiness
            || old_upkeep != this_unit->upkeep
            || old_upkeep_food != this_unit->upkeep_food
            || old_upkeep_gold != this_unit->upkeep_gold)) {
      send_unit_info(unit_owner(this_unit), this_unit);
    }
  } unit_list_iterate_end;
}

/* Step 9, stage 4: wonders and government. */
static void citizen_happy_wonders(struct city *pcity)
{
  int bonus = 0;

  happy_copy(pcity, 3);

  if (city_affected_by_wonder(pcity, B_HANGING)) {
    // The city that has the wonder gets 3, other affected cities 1. With a bonus of 3 and 1
    // content citizen, that one becomes happy and 2 faces go on to make_content().
    bonus += city_got_building(pcity, B_HANGING) ? 3 : 1;
    while (bonus > 0 && pcity->ppl_content[4] > 0) {
      pcity->ppl_content[4]--;
      pcity->ppl_happy[4]++;
      bonus--;
    }
    /* What is left of the bonus makes others content below. */
  }
  if (city_affected_by_wonder(pcity, B_DREOLT)) {
    bonus += 2;
  }
  if (city_affected_by_wonder(pcity, B_CURE)) {
    bonus += 1;
  }
  make_content(pcity, 4, bonus);

  // Comes after the faces are used, so it sweeps up whoever is still unhappy or angry. With both
  // counts at 0, city_unhappy() cannot be true in the check that follows.
  if (city_affected_by_wonder(pcity, B_OMBRITH)
      || government_has_flag(get_gov_pcity(pcity), G_NO_UNHAPPY_CITIZENS)) {
    pcity->ppl_content[4] += pcity->ppl_unhappy[4] + pcity->ppl_angry[4];
    pcity->ppl_unhappy[4] = 0;
    pcity->ppl_angry[4] = 0;
  }
}

/* Step 10: a city in disorder keeps its deficits, loses its surpluses and
 * raises neither tax nor science. */
static void unhappy_city_check(struct city *pcity)
{
  // Needs the final stage 4 moods, so it must run last. MIN with 0 turns a surplus of 5 into 0 but
  // leaves -3 alone; luxury_total is not touched.
  if (city_unhappy(pcity)) {
    pcity->food_surplus = MIN(0, pcity->food_surplus);
    pcity->shield_surplus = MIN(0, pcity->shield_surplus);
    pcity->tax_total = 0;
    pcity->science_total = 0;
  }
}

// The order of the steps matters: trade must be known before it is split, the split before the
// bonuses, and luxury with its bonus before it changes moods. Each mood step builds on the stage
// filled by the one before it.
void generic_city_refresh(struct city *pcity, bool refresh_trade_route_cities,
                          city_refresh_unit_cb send_unit_info)
{
  // Saved first, because set_food_trade_shields() overwrites it.
  const int prev_tile_trade = pcity->tile_trade;

  set_food_trade_shields(pcity);
  citizen_happy_size(pcity);
  set_tax_income(pcity);
  add_buildings_effect(pcity);
  set_pollution(pcity);
  citizen_happy_luxury(pcity);
  citizen_happy_buildings(pcity);
  city_support(pcity, send_unit_info);
  citizen_happy_wonders(pcity);
  unhappy_city_check(pcity);

  // Partners are refreshed only if the tile trade changed, and with false for the flag, so two
  // cities trading with each other do not refresh one another without end.
  if (refresh_trade_route_cities && pcity->tile_trade != prev_tile_trade) {
    for (int i = 0; i < NUM_TRADEROUTES; i++) {
      struct city *partner =
          pcity->trade[i] != 0 ? find_city_by_id(pcity->trade[i]) : nullptr;

      // An empty slot, or an id for which no city is found, is skipped.
      if (partner) {
        generic_city_refresh(partner, false, send_unit_info);
      }
    }
  }
}
