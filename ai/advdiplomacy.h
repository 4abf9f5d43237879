/*
 * advdiplomacy: the diplomacy of the computer players: love, war targets,
 * messages, the pricing of treaty clauses in gold and the answers to
 * treaties.
 */
#pragma once

struct ai_data;
struct Clause;
struct player;
struct Treaty;

/* Updates love, war target and countdown (part of the per-turn
 * rebuild). */
void ai_diplomacy_calculate(struct player *pplayer, struct ai_data *ai);
/* The diplomacy of one computer player for the turn. */
void ai_diplomacy_actions(struct player *pplayer);
/* A clause of the computer player's open treaty with aplayer changed:
 * accepts it when it is worth it. */
void ai_treaty_evaluate(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty);
/* The computer player's treaty with aplayer was agreed. */
void ai_treaty_accepted(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty);

/* The clause's worth in gold to pplayer (negative: a cost; -100000 rules
 * the treaty out).  Messages go out only when verbose. */
int ai_goldequiv_clause(struct player *pplayer, struct player *aplayer,
                        struct Clause *pclause, struct ai_data *ai,
                        bool verbose);
/* What missing love costs in gold (0 or negative). */
int greed(int missing_love);
/* An advance's worth in gold to pplayer. */
int ai_goldequiv_tech(struct player *pplayer, int tech);
/* How much pplayer wants a war against aplayer. */
int ai_war_desire(struct player *pplayer, struct player *aplayer,
                  struct ai_data *ai);
