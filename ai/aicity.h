/*
 * aicity: city management of the computer players: production choice,
 * buying, upgrades and emergencies.
 */
#pragma once

#include "unittype.h" /* U_LAST */

struct ai_choice;
struct ai_data;
struct city;
struct player;

/* The city's worth now under the priorities of the AI data: its
 * surpluses and moods weighted; never positive while food or shields run
 * short. */
int ai_eval_calc_city(const struct city *pcity, const struct ai_data *ai);

void ai_manage_cities(struct player *pplayer);

/* A city in grave danger without the gold for a defender sells the first
 * improvement in index order that it may sell and does not keep in danger
 * (ai_keeps_in_danger); false when there is none. */
bool try_to_sell_stuff(struct player *pplayer, struct city *pcity);
bool ai_keeps_in_danger(int id);

/* A boat of the ferry role with the choice's want. */
void ai_choose_ferryboat(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice);

/* The plain combat type the city can build that defends best there
 * against the attacker type (the cheaper on equal defence); 0 when
 * none. */
int ai_choose_defender_versus(struct city *pcity, int attacker_type);
/* Its two steps: the plain land and sea combat types the city can build,
 * in the order of simple_ai_types (their number is returned), and the
 * best of those against the attacker type. */
int ai_defender_candidates(struct city *pcity, int (&types)[U_LAST + 1]);
int ai_choose_defender_among(struct city *pcity, const int *types, int count,
                             int attacker_type);
