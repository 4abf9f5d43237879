/*
 * aidiplomat: the diplomat and spy units of the computer players and the
 * diplomats their cities build.
 *
 * PLACEHOLDER: diplomats are still to be written.
 */
#pragma once

struct ai_choice;
struct city;
struct player;
struct unit;

/* PLACEHOLDER: the diplomat stays where it is. */
void ai_manage_diplomat(struct player *pplayer, struct unit *punit);
/* PLACEHOLDER: no defensive diplomat is proposed (the choice stays). */
void ai_choose_diplomat_defensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice, int def);
/* PLACEHOLDER: no offensive diplomat is proposed (the choice stays). */
void ai_choose_diplomat_offensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice);
