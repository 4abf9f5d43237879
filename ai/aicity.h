/*
 * aicity: city management of the computer players: production choice,
 * buying, upgrades and emergencies.
 *
 * PLACEHOLDER: the cities are still left as they are.
 */
#ifndef ZYR_AICITY_H
#define ZYR_AICITY_H

struct player;

void ai_manage_cities(struct player *pplayer);

#endif /* ZYR_AICITY_H */
