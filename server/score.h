/*
 * score: scores, the score log and the final scores.
 *
 * Placeholder: only what the end of a game calls is declared so far.
 */
#pragma once

/* PACKET_ENDGAME_REPORT to all game connections. */
void report_final_scores(void);

struct player;

/* PLACEHOLDER until scores are written: the player's score (the score
 * record is left alone). */
int zyr_score(struct player *pplayer);

/* Once per turn at the end of the turn: every score, the score log and
 * now and then a historian's report. */
void make_history_report(void);

/* ---- added with the operator commands ---------------------------------- */

/* PLACEHOLDER until scores are written: the page of all players' scores
 * (the "score" command). */
void report_progress_scores(void);
