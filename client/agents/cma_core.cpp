/* City governor agent.  Not written yet: no city is under the governor. */
#include "cma_core.h"

/* PLACEHOLDER: no city is under the governor yet. */
bool cma_is_city_under_agent(struct city *pcity, void *parameter)
{
  (void) pcity;
  (void) parameter;
  return false;
}

/* PLACEHOLDER: no city is under the governor yet. */
void cma_release_city(struct city *pcity)
{
  (void) pcity;
}
