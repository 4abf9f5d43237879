/* Helpers shared by the score and report tests. */
#pragma once

#include "city.h"

/* Every citizen of the city an entertainer, none in a mood. */
inline void all_entertainers(struct city *pcity)
{
  for (int stage = 0; stage < NUM_CITIZEN_STAGES; stage++) {
    pcity->ppl_happy[stage] = 0;
    pcity->ppl_content[stage] = 0;
    pcity->ppl_unhappy[stage] = 0;
    pcity->ppl_angry[stage] = 0;
  }
  pcity->ppl_elvis = pcity->size;
}
