/*
 * aidiplomat: diplomat and spy units (PLACEHOLDER bodies).
 */
#include "aidiplomat.h"

/* PLACEHOLDER until diplomats are written. */
void ai_manage_diplomat(struct player *pplayer, struct unit *punit)
{
  (void) pplayer;
  (void) punit;
}

/* PLACEHOLDER until diplomats are written. */
void ai_choose_diplomat_defensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice, int def)
{
  (void) pplayer;
  (void) pcity;
  (void) choice;
  (void) def;
}

/* PLACEHOLDER until diplomats are written. */
void ai_choose_diplomat_offensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice)
{
  (void) pplayer;
  (void) pcity;
  (void) choice;
}
