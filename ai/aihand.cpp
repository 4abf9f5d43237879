/*
 * aihand: turn driver of the computer players.
 */
#include "aihand.h"

#include "advmilitary.h"
#include "aicity.h"
#include "aidata.h"
#include "aitech.h"
#include "aiunit.h"
#include "player.h"
#include "tech.h"

void ai_do_first_activities(struct player *pplayer)
{
  assess_danger_player(pplayer);
  ai_manage_units(pplayer);
}

void ai_do_last_activities(struct player *pplayer)
{
  /* The government first, so that the rates are set under its maximum;
   * the cities after the rates, so that spending sees the new income. */
  ai_manage_government(pplayer);
  ai_manage_taxes(pplayer);
  ai_manage_cities(pplayer);
  ai_manage_tech(pplayer);
  ai_manage_spaceship(pplayer);
}

void ai_best_government(struct player *pplayer)
{
  struct ai_data *ai = ai_data_get(pplayer);

  ai->goal.govt.idx = pplayer->government;
  ai->goal.govt.val = 0;
  ai->goal.govt.req = A_UNSET;
  ai->goal.revolution = pplayer->government;

  if (ai_handicap(pplayer, H_AWAY) || !pplayer->is_alive) {
    return;
  }

  /* PLACEHOLDER until the government wants are written: the current
   * government stays the goal. */
}

/* PLACEHOLDER until the government choice is written: the goal is always
 * the current government, so nothing changes. */
void ai_manage_government(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER until the tax rates are written: the rates stay. */
void ai_manage_taxes(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER until spaceship placement is written: nothing is placed or
 * launched. */
void ai_manage_spaceship(struct player *pplayer)
{
  (void) pplayer;
}
