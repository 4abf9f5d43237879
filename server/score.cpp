/*
 * score: PLACEHOLDER bodies until scores are written.
 */
#include "score.h"

/* PLACEHOLDER: no scores are kept yet. */
void report_final_scores(void)
{
}
