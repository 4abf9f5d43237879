/*
 * aibarbarian: the barbarian leader (PLACEHOLDER body).
 */
#include "aibarbarian.h"

/* PLACEHOLDER until the barbarian leader is written. */
void ai_manage_barbarian_leader(struct player *pplayer, struct unit *leader)
{
  (void) pplayer;
  (void) leader;
}
