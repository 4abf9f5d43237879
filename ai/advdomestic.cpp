/*
 * advdomestic: the domestic advisor.
 */
#include "advdomestic.h"

#include "city.h"
#include "improvement.h"

/* PLACEHOLDER: every want is 0, so the advisor suggests nothing. */
void ai_eval_buildings(struct city *pcity)
{
  for (int id = 0; id < B_LAST; id++) {
    pcity->ai.building_want[id] = 0;
  }
}
