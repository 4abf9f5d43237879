/*
 * autoattack: once per turn, cities whose options say so send idle units
 * under automatic control out to strike the best enemy within reach and
 * bring them back; automatic military units still on their way go on.
 */
#pragma once

struct city;
struct player;
struct unit;

/* The automatic attacks of all players in the turn's order. */
void auto_attack(void);
void auto_attack_player(struct player *pplayer);
void auto_attack_city(struct player *pplayer, struct city *pcity);
void auto_attack_with_unit(struct player *pplayer, struct city *pcity,
                           struct unit *punit);
/* The defender to strike, or none (a too tough one makes the unit leave
 * automatic control). */
struct unit *search_best_target(struct player *pplayer, struct city *pcity,
                                struct unit *punit);
