/*
 * srv_ai: the table of the computer players' services and its defaults.
 */
#include "srv_ai.h"

namespace {

// Holds the one table through which the server calls the computer players, and fills it with
// harmless defaults until real services are installed. Installing copies each given function into
// the table and puts the default where none is given. Callers fetch the table through srv_ai and
// can therefore call any member without testing it for null.
void no_player_work(struct player *) {}
void no_city_weights(struct player *, struct srv_ai_city_weights *weights)
{
  *weights = {};
}
void no_treaty_work(struct player *, struct player *, struct Treaty *) {}
void no_city_work(struct city *) {}
void no_building_choice(struct city *, struct ai_choice *) {}
int no_tech_goal(struct player *)
{
  return 0;
}
void no_unit_role(struct unit *, enum ai_unit_task, int, int) {}
bool no_unit_move(struct unit *, int, int)
{
  return false;
}
bool nothing_to_explore(struct unit *)
{
  return false;
}
void no_work() {}

constexpr struct srv_ai_hooks default_hooks = {
    .data_init = no_player_work,
    .data_done = no_player_work,
    .data_turn_init = no_player_work,
    .data_turn_done = no_player_work,
    .city_weights = no_city_weights,
    .first_activities = no_player_work,
    .diplomacy_actions = no_player_work,
    .last_activities = no_player_work,
    .assess_danger_player = no_player_work,
    .treaty_evaluate = no_treaty_work,
    .treaty_accepted = no_treaty_work,
    .eval_buildings = no_city_work,
    .advisor_choose_building = no_building_choice,
    .city_infrastructure_cache = no_city_work,
    .next_tech_goal = no_tech_goal,
    .unit_new_role = no_unit_role,
    .unit_move = no_unit_move,
    .manage_explorer = nothing_to_explore,
    .auto_settlers = no_work,
    .unit_types_loaded = no_work,
};

// Initialized at compile time, so srv_ai gives a usable table even to code that runs before main.
constinit struct srv_ai_hooks installed = default_hooks;

/* Each member given, or its default when it is not set; every member of
 * the table is listed. */
template <typename... Member>
void take(const struct srv_ai_hooks &given, Member... members)
{
  // Stops the build when a member is added to the table but not passed to take; it relies on the
  // struct holding nothing but function pointers of equal size.
  static_assert(sizeof(struct srv_ai_hooks)
                == sizeof...(Member) * sizeof(void (*)()));
  ((installed.*members =
        given.*members ? given.*members : default_hooks.*members),
   ...);
}

} // namespace

void srv_ai_install_hooks(const struct srv_ai_hooks &hooks)
{
  using h = srv_ai_hooks;

  // A later call replaces the whole table: a member left unset goes back to its default, not to
  // the function installed before.
  take(hooks, &h::data_init, &h::data_done, &h::data_turn_init,
       &h::data_turn_done, &h::city_weights, &h::first_activities,
       &h::diplomacy_actions, &h::last_activities, &h::assess_danger_player,
       &h::treaty_evaluate, &h::treaty_accepted, &h::eval_buildings,
       &h::advisor_choose_building, &h::city_infrastructure_cache,
       &h::next_tech_goal, &h::unit_new_role, &h::unit_move,
       &h::manage_explorer, &h::auto_settlers, &h::unit_types_loaded);
}

const struct srv_ai_hooks &srv_ai(void)
{
  return installed;
}
