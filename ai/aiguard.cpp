/*
 * aiguard: bodyguards, ferries and caravans (PLACEHOLDER bodies).
 */
#include "aiguard.h"

#include "aiunit.h"
#include "unit.h"

/* PLACEHOLDER until bodyguards are written. */
int look_for_charge(struct player *pplayer, struct unit *punit,
                    struct unit **aunit, struct city **acity)
{
  (void) pplayer;
  (void) punit;
  *aunit = nullptr;
  *acity = nullptr;
  return 0;
}

/* PLACEHOLDER until bodyguards are written. */
void ai_military_bodyguard(struct player *pplayer, struct unit *punit)
{
  (void) pplayer;
  ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
}

/* PLACEHOLDER until caravans are written. */
void ai_manage_caravan(struct player *pplayer, struct unit *punit)
{
  (void) pplayer;
  (void) punit;
}

/* PLACEHOLDER until ferries are written. */
void ai_manage_ferryboat(struct player *pplayer, struct unit *punit)
{
  (void) pplayer;
  (void) punit;
}
