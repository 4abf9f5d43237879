/*
 * aitools: the movement tools of the computer players and the small
 * helpers that the city and player advisors share.
 *
 * The deterministic queries are complete; the careful one-step move of a
 * computer player's unit is still a PLACEHOLDER that refuses every step.
 */
#ifndef ZYR_AITOOLS_H
#define ZYR_AITOOLS_H

#include "city.h" /* struct ai_choice */

struct player;
struct unit;

/* 1 when the unit may step to the adjacent position (x, y) now, -1 when
 * only a zone of control stops it, 0 otherwise.  Changes nothing. */
int could_unit_move_to_tile(struct unit *punit, int x, int y);

/* The city nearest to (x, y) by real distance; the first found (players
 * in slot order, cities in list order) wins ties.  With a player: only
 * cities whose tile it knows, and with enemy only those of players at war
 * with it.  Unless everywhere, only cities on the continent of (x, y)
 * when that tile has a continent number other than 0. */
struct city *dist_nearest_city(struct player *pplayer, int x, int y,
                               bool everywhere, bool enemy);

/* At war, the planned target, a reason to cancel a pact, a reputation
 * below what we accept, or allied with one of our enemies. */
bool is_player_dangerous(struct player *pplayer, struct player *aplayer);

/* TRUE when the player researches a future advance. */
bool ai_wants_no_science(struct player *pplayer);

/* The larger of twice the player's citizens and its largest planned
 * purchase. */
int ai_gold_reserve(struct player *pplayer);

/* Changes to the government at once, without the turns of anarchy:
 * through the government request under anarchy. */
void ai_government_change(struct player *pplayer, int gov);

/* Clears a build choice: choice 199, want 0, type building. */
void init_choice(struct ai_choice *choice);

/* The candidate replaces best when its want is strictly higher. */
void copy_if_better_choice(const struct ai_choice *cur,
                           struct ai_choice *best);

/* The buildable improvement with the highest building want (200 and want
 * 0 when none); a wonder only in a city that is already well into one, or
 * an average site or better, not building another, not in grave
 * danger. */
void ai_advisor_choose_building(struct city *pcity, struct ai_choice *choice);

/* PLACEHOLDER until the movement tools are written: every step is
 * refused (FALSE, nothing moved). */
bool ai_unit_move(struct unit *punit, int x, int y);

#endif /* ZYR_AITOOLS_H */
