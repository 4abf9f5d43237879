/*
 * aibarbarian: the barbarian leader, who keeps under cover of its own
 * units or flees from the nearest enemy.
 */
#pragma once

struct player;
struct unit;

/* One call of the unit dispatcher for a unit with the barbarian leader
 * role.  The leader may be removed: callers look it up again by id. */
void ai_manage_barbarian_leader(struct player *pplayer, struct unit *leader);
