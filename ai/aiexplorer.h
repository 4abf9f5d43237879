/*
 * aiexplorer: exploring units and the airlift of defenders.
 *
 * PLACEHOLDER: exploring is still to be written.
 */
#pragma once

struct player;
struct unit;

/* Moves the unit toward the most rewarding tile to explore; TRUE when it
 * moved on or must wait, FALSE when nothing is left.  The unit may die:
 * callers look it up again by id. */
bool ai_manage_explorer(struct unit *punit);

/* PLACEHOLDER until the airlift is written: nobody is airlifted. */
void ai_airlift(struct player *pplayer);
