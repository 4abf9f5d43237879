/*
 * score: PLACEHOLDER bodies until scores are written.
 */
#include "score.h"

/* PLACEHOLDER: no scores are kept yet. */
void report_final_scores(void)
{
}

/* ---- added with the operator commands ----------------------------------- */

/* PLACEHOLDER until scores are written: no score page is sent. */
void report_progress_scores(void)
{
}
