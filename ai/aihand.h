/*
 * aihand: the turn driver of the computer players and the decisions made
 * once per player and turn: tax rates, government and spaceship launch.
 *
 * The driver's order of steps is complete; the decisions are still
 * PLACEHOLDERS under which a computer player keeps its rates, government,
 * cities and research as they are.
 */
#ifndef ZYR_AIHAND_H
#define ZYR_AIHAND_H

struct player;

/* Start of the player's turn: the danger to each of its cities, then all
 * of its units. */
void ai_do_first_activities(struct player *pplayer);
/* End of the player's turn: government, tax rates, cities, research,
 * spaceship, in this order. */
void ai_do_last_activities(struct player *pplayer);

/* The government wants and goal of the player's data (part of the
 * per-turn rebuild). */
void ai_best_government(struct player *pplayer);

void ai_manage_government(struct player *pplayer);
void ai_manage_taxes(struct player *pplayer);
void ai_manage_spaceship(struct player *pplayer);

#endif /* ZYR_AIHAND_H */
