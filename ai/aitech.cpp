/*
 * aitech: research choice of the computer players.
 */
#include "aitech.h"

/* PLACEHOLDER: the research stays as it is. */
void ai_manage_tech(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: no goal is found, so nothing changes. */
int ai_next_tech_goal(struct player *pplayer)
{
  (void) pplayer;
  return 0;
}
