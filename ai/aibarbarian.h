/*
 * aibarbarian: the barbarian leader.
 *
 * PLACEHOLDER: the leader is still to be written.
 */
#pragma once

struct player;
struct unit;

/* PLACEHOLDER: the leader stays where it is. */
void ai_manage_barbarian_leader(struct player *pplayer, struct unit *leader);
