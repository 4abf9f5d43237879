/*
 * aidata: PLACEHOLDER bodies until the computer players are written; no
 * data is kept yet.
 */
#include "aidata.h"

void ai_data_init(struct player *pplayer)
{
  (void) pplayer;
}

void ai_data_done(struct player *pplayer)
{
  (void) pplayer;
}
