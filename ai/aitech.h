/*
 * aitech: the research choice of the computer players.
 *
 * PLACEHOLDER: no research goal is chosen yet.
 */
#ifndef ZYR_AITECH_H
#define ZYR_AITECH_H

struct player;

/* The research of one computer player for the turn. */
void ai_manage_tech(struct player *pplayer);

/* A long-term research goal: when one is found the player's ai.tech_goal
 * is set to it and its id returned; when none, nothing changes and 0 is
 * returned. */
int ai_next_tech_goal(struct player *pplayer);

#endif /* ZYR_AITECH_H */
