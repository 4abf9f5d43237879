/*
 * aiexplorer: exploring units.
 */
#include "aiexplorer.h"

#include "ailog.h"
#include "unit.h"

/* PLACEHOLDER: nothing is explored; the unit stays where it is. */
bool ai_manage_explorer(struct unit *punit)
{
  UNIT_LOG(LOG_DEBUG, punit, "failed to explore more");
  return false;
}

/* PLACEHOLDER until the airlift is written. */
void ai_airlift(struct player *pplayer)
{
  (void) pplayer;
}
