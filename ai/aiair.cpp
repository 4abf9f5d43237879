/*
 * aiair: air units (PLACEHOLDER bodies).
 */
#include "aiair.h"

/* PLACEHOLDER until air units are written. */
void ai_manage_airunit(struct player *pplayer, struct unit *punit)
{
  (void) pplayer;
  (void) punit;
}

/* PLACEHOLDER until air units are written. */
void ai_choose_attacker_air(struct player *pplayer, struct city *pcity,
                            struct ai_choice *choice)
{
  (void) pplayer;
  (void) pcity;
  (void) choice;
}
