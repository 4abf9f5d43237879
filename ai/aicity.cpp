/*
 * aicity: city management of the computer players.
 */
#include "aicity.h"

#include "aidata.h"
#include "aiunit.h"
#include "city.h"

int ai_eval_calc_city(const struct city *pcity, const struct ai_data *ai)
{
  const int last = NUM_CITIZEN_STAGES - 1;
  int v = pcity->luxury_total * ai->luxury_priority
          + pcity->tax_total * ai->gold_priority
          + pcity->food_surplus * ai->food_priority
          + pcity->shield_surplus * ai->shield_priority
          + pcity->ppl_happy[last] * ai->happy_priority
          + pcity->science_total * ai->science_priority
          - pcity->ppl_unhappy[last] * ai->unhappy_priority
          - pcity->ppl_angry[last] * ai->angry_priority
          - pcity->pollution * ai->pollution_priority;

  if ((pcity->food_surplus < 0 || pcity->shield_surplus < 0) && v > 0) {
    v = 0;
  }
  return v;
}

/* PLACEHOLDER: production, workers and purchases stay as they are. */
void ai_manage_cities(struct player *pplayer)
{
  (void) pplayer;
}

void ai_choose_ferryboat(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice)
{
  ai_choose_role_unit(pplayer, pcity, choice, L_FERRYBOAT, choice->want);
}
