/*
 * advdiplomacy: the diplomacy of the computer players: love, war targets,
 * messages, and the evaluation of treaties.
 *
 * PLACEHOLDER: no computer player speaks, proposes, accepts or declares
 * anything yet.
 */
#pragma once

struct ai_data;
struct player;
struct Treaty;

/* Updates love, war target and countdown (part of the per-turn
 * rebuild). */
void ai_diplomacy_calculate(struct player *pplayer, struct ai_data *ai);
/* The diplomacy of one computer player for the turn. */
void ai_diplomacy_actions(struct player *pplayer);
/* A clause of the computer player's open treaty with aplayer changed. */
void ai_treaty_evaluate(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty);
/* The computer player's treaty with aplayer was agreed. */
void ai_treaty_accepted(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty);
