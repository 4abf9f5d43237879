/*
 * score: PLACEHOLDER bodies until scores are written.
 */
#include "score.h"

/* PLACEHOLDER: no scores are kept yet. */
void report_final_scores(void)
{
}

/* ---- added with the turn loop ------------------------------------------- */

#include "game.h"
#include "player.h"
#include "rand.h"
#include "report.h"

namespace {

/* Turns until the next historian's report, and its kind. */
int time_to_report = 20;
int history_report_kind = HISTORIAN_RICHEST;

}  // namespace

/* PLACEHOLDER until scores are written: nobody scores yet. */
int zyr_score(struct player *pplayer)
{
  (void) pplayer;
  return 0;
}

/* PLACEHOLDER until the score log is written: nothing is logged. */
static void log_zyr_score(void)
{
}

void make_history_report(void)
{
  players_iterate(pplayer) {
    zyr_score(pplayer);
  } players_iterate_end;

  if (game.scorelog) {
    log_zyr_score();
  }

  if (game.nplayers == 1) {
    return;
  }

  time_to_report--;
  if (time_to_report <= 0) {
    time_to_report = 20 + static_cast<int>(myrand(20));
    historian_generic(history_report_kind);
    history_report_kind = (history_report_kind + 1) % HISTORIAN_LAST;
  }
}

/* ---- added with the operator commands ----------------------------------- */

/* PLACEHOLDER until scores are written: no score page is sent. */
void report_progress_scores(void)
{
}
