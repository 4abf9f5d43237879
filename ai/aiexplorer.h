/*
 * aiexplorer: exploring units and the airlift of defenders.
 */
#pragma once

struct player;
struct unit;

/* Moves the unit toward the most rewarding tile to explore; TRUE when it
 * moved on or must wait, FALSE when nothing is left.  The unit may die:
 * callers look it up again by id. */
bool ai_manage_explorer(struct unit *punit);

/* What exploring from (x, y) is worth to the unit. */
int explorer_desirable(int x, int y, struct player *pplayer,
                       struct unit *punit);
/* How likely (x, y) is ocean to the player: 0 surely land .. 100 surely
 * ocean. */
int likely_ocean(int x, int y, struct player *pplayer);
bool is_likely_coastline(int x, int y, struct player *pplayer);
bool is_likely_trireme_loss(struct player *pplayer, int x, int y);

/* Airlifts defenders, one at a time, from the quietest cities to the
 * one that needs them most. */
void ai_airlift(struct player *pplayer);
