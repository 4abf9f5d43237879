/*
 * aiservices: the services the computer players give the server.
 */
#include "aiservices.h"

#include "advdiplomacy.h"
#include "advdomestic.h"
#include "advmilitary.h"
#include "aidata.h"
#include "aiexplorer.h"
#include "aihand.h"
#include "aitech.h"
#include "aitools.h"
#include "aiunit.h"
#include "autosettlers.h"
#include "srv_ai.h"

namespace {

void city_weights(struct player *pplayer, struct srv_ai_city_weights *weights)
{
  const struct ai_data *ai = ai_data_get(pplayer);

  weights->food = ai->food_priority;
  weights->shield = ai->shield_priority;
  weights->gold = ai->gold_priority;
  weights->luxury = ai->luxury_priority;
  weights->science = ai->science_priority;
  weights->happy = ai->happy_priority;
}

} // namespace

/* Every member is set: one left out would be a warning (an error in the
 * test build), not a service silently left at the server's default. */
void ai_install_server_hooks(void)
{
  srv_ai_install_hooks({
      .data_init = ai_data_init,
      .data_done = ai_data_done,
      .data_turn_init = ai_data_turn_init,
      .data_turn_done = ai_data_turn_done,
      .city_weights = city_weights,
      .first_activities = ai_do_first_activities,
      .diplomacy_actions = ai_diplomacy_actions,
      .last_activities = ai_do_last_activities,
      .assess_danger_player = assess_danger_player,
      .treaty_evaluate = ai_treaty_evaluate,
      .treaty_accepted = ai_treaty_accepted,
      .eval_buildings = ai_eval_buildings,
      .advisor_choose_building = ai_advisor_choose_building,
      .city_infrastructure_cache = initialize_infrastructure_cache,
      .next_tech_goal = ai_next_tech_goal,
      .unit_new_role = ai_unit_new_role,
      .unit_move = ai_unit_move,
      .manage_explorer = ai_manage_explorer,
      .auto_settlers = auto_settlers,
      .unit_types_loaded = update_simple_ai_types,
  });
}
