/*
 * aiair: the air units of the computer players and the aircraft their
 * cities build.
 *
 * PLACEHOLDER: air units are still to be written.
 */
#pragma once

struct ai_choice;
struct city;
struct player;
struct unit;

/* PLACEHOLDER: the aircraft stays where it is. */
void ai_manage_airunit(struct player *pplayer, struct unit *punit);
/* PLACEHOLDER: no aircraft is proposed (the choice stays). */
void ai_choose_attacker_air(struct player *pplayer, struct city *pcity,
                            struct ai_choice *choice);
