/*
 * aidiplomat: the diplomat and spy units of the computer players and the
 * diplomats their cities build.
 *
 * The military advisor asks for defensive diplomats where enemy diplomats
 * come near and for offensive ones where a foreign city is worth an
 * embassy, a theft or a revolt; the unit dispatcher hands every diplomat
 * and spy to ai_manage_diplomat once per turn.  Every action goes through
 * the server's request handlers with the unit's owner as sender.
 */
#pragma once

struct ai_choice;
struct city;
struct pf_map;
struct player;
struct unit;

/* With a non-zero danger, a city under diplomat threat without a diplomat
 * of its own builds one at want 16000 (and becomes urgent); when it
 * cannot, the first diplomat type's advance is wanted 3000 more. */
void ai_choose_diplomat_defensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice, int def);
/* A diplomat to send to the nearest worthwhile foreign city, when its
 * want beats the choice; the target city is then reserved for this turn. */
void ai_choose_diplomat_offensive(struct player *pplayer, struct city *pcity,
                                  struct ai_choice *choice);
/* The turn of one diplomat or spy: bribes on the way, guarding, missions
 * and the action on the target city. */
void ai_manage_diplomat(struct player *pplayer, struct unit *punit);

/* Buildings of the city that sabotage can hit: neither wonders nor the
 * palace. */
int count_sabotagable_improvements(const struct city *pcity);
/* Advances the other player knows and the player does not. */
int count_stealable_techs(const struct player *pplayer,
                          const struct player *aplayer);

/* The first city by increasing path cost on the unit's map that is worth
 * a visit, with its path cost; none and -1 when there is none. */
void find_city_to_diplomat(struct player *pplayer, struct unit *punit,
                           struct city **ctarget, int *move_dist,
                           struct pf_map *map);
/* The own city that most needs the diplomat, weighed by distance; none
 * when no city needs it. */
struct city *ai_diplomat_defend(struct player *pplayer, struct unit *punit,
                                int utype, struct pf_map *map);
/* Bribes a lone enemy unit within this turn's reach when affordable.
 * FALSE when the diplomat is done for the turn (gone, no moves left or
 * stopped on the way). */
bool ai_diplomat_bribe_nearby(struct player *pplayer, struct unit *punit,
                              struct pf_map *map);
/* The diplomat next to (or in) the city does the first action that
 * applies: embassy, theft, revolt, sabotage, poison. */
void ai_diplomat_city(struct unit *punit, struct city *ctarget);
