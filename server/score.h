/*
 * score: scores, the score log and the final scores.
 *
 * Placeholder: only what the end of a game calls is declared so far.
 */
#ifndef ZYR_SCORE_H
#define ZYR_SCORE_H

/* PACKET_ENDGAME_REPORT to all game connections. */
void report_final_scores(void);

/* ---- added with the operator commands ---------------------------------- */

/* PLACEHOLDER until scores are written: the page of all players' scores
 * (the "score" command). */
void report_progress_scores(void);

#endif /* ZYR_SCORE_H */
