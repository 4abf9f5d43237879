/*
 * aitools: the movement tools of the computer players and the small
 * helpers that the city and player advisors share.
 *
 * A unit of a computer player moves only through these, and they only
 * through the server's request handlers.
 */
#pragma once

#include "aishared.h" /* could_unit_move_to_tile, init_choice */
#include "city.h"     /* struct ai_choice */

struct government;
struct pf_path;
struct player;
struct unit;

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

/* TRUE for the unit kinds of a build choice. */
bool is_unit_choice_type(enum choice_type type);

/* The candidate replaces best when its want is strictly higher. */
void copy_if_better_choice(const struct ai_choice *cur,
                           struct ai_choice *best);

/* The buildable improvement with the highest building want (200 and want
 * 0 when none); a wonder only in a city that is already well into one, or
 * an average site or better, not building another, not in grave
 * danger. */
void ai_advisor_choose_building(struct city *pcity, struct ai_choice *choice);

/* One step to the adjacent (x, y); refused (FALSE, nothing sent) into
 * enemies, into a hut for barbarians, away from a bodyguard without
 * moves, and onto a tile next to enemies when it would end the move
 * there for no need.  TRUE when the unit stands on (x, y) afterwards;
 * its bodyguard follows. */
bool ai_unit_move(struct unit *punit, int x, int y);
/* One step or attack onto the adjacent (x, y); TRUE when the unit is
 * still alive. */
bool ai_unit_attack(struct unit *punit, int x, int y);
/* The bodyguard with that id steps after its charge to (x, y). */
void ai_unit_bodyguard_move(int unitid, int x, int y);
/* TRUE when the unit has a bodyguard that still exists (which is then
 * told whom it guards). */
bool has_bodyguard(struct unit *punit);
/* Walks the path, the last step as an attack; FALSE only when the unit
 * died. */
bool ai_unit_execute_path(struct unit *punit, struct pf_path *path);
/* The server's goto takes the unit toward (x, y) for this turn; its
 * activity and target are restored afterwards.  FALSE only when it died. */
bool ai_unit_goto(struct unit *punit, int x, int y);
/* ai_unit_goto to the unit's goto_dest, which must be set. */
bool ai_unit_gothere(struct unit *punit);
/* Whether the unit wants a bodyguard on its way to (x, y): the danger
 * there against its own defence. */
void ai_gothere_bodyguard(struct unit *punit, int x, int y);
/* Goes to (x, y) on land or, when needed, by boat.  TRUE when the unit
 * is on or next to (x, y), or waits for its bodyguard. */
bool ai_gothere(struct player *pplayer, struct unit *punit, int x, int y);
/* Whole turns to (x, y) from the cost map last made for the unit. */
int unit_move_turns(struct unit *punit, int x, int y);
/* Rehomes the unit to the city when the city can afford its upkeep. */
bool ai_unit_make_homecity(struct unit *punit, struct city *pcity);

/* TRUE when the units the city supports make its people unhappy under
 * the government. */
bool ai_assess_military_unhappiness(struct city *pcity, struct government *g);

/* Shields lost when the defender loses: the whole stack where stacks die
 * together. */
int stack_cost(struct unit *pdefender);
/* The value discounted over the delay plus the turns to build the cost
 * from the city's (or the empire's average) production; 0 for no value. */
int military_amortize(struct player *pplayer, struct city *pcity, int value,
                      int delay, int build_cost);
