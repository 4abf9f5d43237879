/*
 * aiguard: bodyguards, ferries and caravans of the computer players.
 *
 * PLACEHOLDER: escorts, boats and caravans are still to be written.
 */
#pragma once

struct city;
struct player;
struct unit;

/* PLACEHOLDER: nothing needs a guard (want 0, neither named). */
int look_for_charge(struct player *pplayer, struct unit *punit,
                    struct unit **aunit, struct city **acity);
/* PLACEHOLDER: the bodyguard gives up its job. */
void ai_military_bodyguard(struct player *pplayer, struct unit *punit);
/* PLACEHOLDER: the caravan stays where it is. */
void ai_manage_caravan(struct player *pplayer, struct unit *punit);
/* PLACEHOLDER: the boat stays where it is. */
void ai_manage_ferryboat(struct player *pplayer, struct unit *punit);
