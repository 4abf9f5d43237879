/*
 * advdiplomacy: diplomacy of the computer players.
 */
#include "advdiplomacy.h"

/* PLACEHOLDER: love and targets stay as set up. */
void ai_diplomacy_calculate(struct player *pplayer, struct ai_data *ai)
{
  (void) pplayer;
  (void) ai;
}

/* PLACEHOLDER: nothing is said or done. */
void ai_diplomacy_actions(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: no treaty is accepted. */
void ai_treaty_evaluate(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty)
{
  (void) pplayer;
  (void) aplayer;
  (void) ptreaty;
}

/* PLACEHOLDER: nothing is answered. */
void ai_treaty_accepted(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty)
{
  (void) pplayer;
  (void) aplayer;
  (void) ptreaty;
}
