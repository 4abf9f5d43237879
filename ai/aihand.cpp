/*
 * aihand: turn driver of the computer players, their tax rates, their
 * choice of government and the launch of a finished spaceship.
 */
#include "aihand.h"

#include "advmilitary.h"
#include "aicity.h"
#include "aidata.h"
#include "ailog.h"
#include "aisettler.h"
#include "aispace.h"
#include "aitech.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "cityturn.h"
#include "game.h"
#include "government.h"
#include "log.h"
#include "player.h"
#include "plrhand.h"
#include "spacerace.h"
#include "spaceship.h"
#include "tech.h"

namespace {

/* Percentage bonus of a government's abilities outside the economy; the
 * rapture growth also adds a point to the economic value. */
int government_ability_bonus(const struct government *gov, int *val)
{
  int bonus = 0;

  if (government_has_flag(gov, G_BUILD_VETERAN_DIPLOMAT)) {
    bonus += 3;
  }
  if (government_has_flag(gov, G_REVOLUTION_WHEN_UNHAPPY)) {
    bonus -= 3;
  }
  if (government_has_flag(gov, G_UNBRIBABLE)) {
    bonus += 5;
  }
  if (government_has_flag(gov, G_INSPIRES_PARTISANS)) {
    bonus += 3;
  }
  if (government_has_flag(gov, G_RAPTURE_CITY_GROWTH)) {
    bonus += 5;
    (*val)++;
  }
  if (government_has_flag(gov, G_FANATIC_TROOPS)) {
    bonus += 3;
  }
  return bonus;
}

/* Refreshes every city of the player and re-arranges its workers. */
void refresh_and_arrange(struct player *pplayer, bool trade_partners)
{
  city_list_iterate(pplayer->cities, pcity) {
    generic_city_refresh(pcity, trade_partners, nullptr);
    auto_arrange_workers(pcity);
  } city_list_iterate_end;
}

/* Switches the player to each government in turn and stores the worth
 * of its cities under it, discounted by the distance to its advance. */
void evaluate_governments(struct player *pplayer, struct ai_data *ai)
{
  const int current_gov = pplayer->government;

  for (int i = 0; i < game.government_count && i < ai->government_want_size;
       i++) {
    struct government *gov = get_government(i);
    int val = 0;

    if (i == game.government_when_anarchy) {
      continue;
    }

    pplayer->government = i;
    check_player_government_rates(pplayer);
    refresh_and_arrange(pplayer, true);

    city_list_iterate(pplayer->cities, pcity) {
      val += ai_eval_calc_city(pcity, ai);
    } city_list_iterate_end;

    const int bonus = government_ability_bonus(gov, &val);

    val += gov->trade_bonus + gov->shield_bonus + gov->food_bonus;
    val += static_cast<int>(static_cast<long long>(val) * bonus / 100);

    const int dist =
        MAX(num_unknown_techs_for_goal(pplayer, gov->required_tech), 1);

    ai->government_want[i] = amortize(val, dist);
  }

  /* The rates are not restored: the tax step of the turn sets them. */
  pplayer->government = current_gov;
  refresh_and_arrange(pplayer, false);
}

} // namespace

void ai_do_first_activities(struct player *pplayer)
{
  assess_danger_player(pplayer);
  ai_manage_units(pplayer);
}

void ai_do_last_activities(struct player *pplayer)
{
  /* The government first, so that the rates are set under its maximum;
   * the cities after the rates, so that spending sees the new income. */
  ai_manage_government(pplayer);
  ai_manage_taxes(pplayer);
  ai_manage_cities(pplayer);
  ai_manage_tech(pplayer);
  ai_manage_spaceship(pplayer);
}

void ai_player_cities_refresh(struct player *pplayer)
{
  city_list_iterate(pplayer->cities, pcity) {
    generic_city_refresh(pcity, true, nullptr);
  } city_list_iterate_end;
}

void ai_manage_taxes(struct player *pplayer)
{
  const int maxrate = ai_handicap(pplayer, H_RATES)
                          ? get_government_max_rate(pplayer->government)
                          : 100;
  struct player_economic *econ = &pplayer->economic;

  qv_assert(maxrate >= 50);

  econ->luxury = 0;
  if (ai_wants_no_science(pplayer)) {
    econ->tax = MIN(100 - econ->luxury, maxrate);
    econ->science = 100 - econ->tax - econ->luxury;
    ai_player_cities_refresh(pplayer);
  } else {
    econ->science = MIN(100 - econ->luxury, maxrate);
    econ->tax = 100 - econ->science - econ->luxury;
    ai_player_cities_refresh(pplayer);

    while (econ->tax < maxrate && econ->science > 10) {
      if (player_get_expected_income(pplayer) < 0) {
        econ->tax += 10;
        econ->science -= 10;
        ai_player_cities_refresh(pplayer);
      } else if (econ->gold < ai_gold_reserve(pplayer)) {
        econ->tax += 10;
        econ->science -= 10;
        ai_player_cities_refresh(pplayer);
        break;
      } else {
        break;
      }
    }
  }

  freelog(LOG_DEBUG, "%s rates: Sci %d Lux%d Tax %d NetIncome %d",
          pplayer->name, econ->science, econ->luxury, econ->tax,
          player_get_expected_income(pplayer));
}

void ai_best_government(struct player *pplayer)
{
  struct ai_data *ai = ai_data_get(pplayer);

  ai->goal.govt.idx = pplayer->government;
  ai->goal.govt.val = 0;
  ai->goal.govt.req = A_UNSET;
  ai->goal.revolution = pplayer->government;

  if (ai_handicap(pplayer, H_AWAY) || !pplayer->is_alive) {
    return;
  }

  if (ai->govt_reeval == 0) {
    evaluate_governments(pplayer, ai);
    ai->govt_reeval = static_cast<std::int16_t>(
        CLIP(5, city_list_size(&pplayer->cities), 20));
  }
  ai->govt_reeval--;

  /* The best one we can switch to now, and the best one of all. */
  int best_val = 0;

  for (int i = 0; i < game.government_count && i < ai->government_want_size;
       i++) {
    const int want = ai->government_want[i];

    if (want > best_val && can_change_to_government(pplayer, i)) {
      best_val = want;
      ai->goal.revolution = i;
    }
    if (want > ai->goal.govt.val) {
      ai->goal.govt.idx = i;
      ai->goal.govt.val = want;
      ai->goal.govt.req = get_government(i)->required_tech;
    }
  }
  ai->goal.govt.val -= ai->government_want[ai->goal.revolution];
}

void ai_manage_government(struct player *pplayer)
{
  struct ai_data *ai = ai_data_get(pplayer);

  if (!pplayer->is_alive || ai_handicap(pplayer, H_AWAY)) {
    return;
  }

  if (ai->goal.revolution != pplayer->government) {
    ai_government_change(pplayer, ai->goal.revolution);
  }

  const int req = ai->goal.govt.req;

  if (req >= 0 && req < A_LAST && get_invention(pplayer, req) != TECH_KNOWN) {
    /* The research want of the best government's advance.  The city
     * management of the same turn clears every research want before the
     * research choice reads them, so this is for the log alone. */
    pplayer->ai.tech_want[req] += ai->goal.govt.val;
    freelog(LOG_DEBUG, "%s wants %s with want %d", pplayer->name,
            get_tech_name(pplayer, req), pplayer->ai.tech_want[req]);
  }
}

void ai_manage_spaceship(struct player *pplayer)
{
  if (!game.spacerace || pplayer->spaceship.state != SSHIP_STARTED) {
    return;
  }

  ai_spaceship_autoplace(pplayer, &pplayer->spaceship);

  const struct player_spaceship *ship = &pplayer->spaceship;

  if (ship->structurals == NUM_SS_STRUCTURALS
      && ship->components == NUM_SS_COMPONENTS
      && ship->modules == NUM_SS_MODULES) {
    handle_spaceship_launch(pplayer);
  }
}
