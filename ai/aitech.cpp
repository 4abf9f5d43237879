/*
 * aitech: research choice of the computer players.
 */
#include "aitech.h"

#include <vector>

#include "game.h"
#include "improvement.h"
#include "log.h"
#include "nation.h"
#include "player.h"
#include "plrhand.h"
#include "tech.h"

namespace {

/* Steps further than any real goal: the nation's goals must be nearer. */
constexpr int MAX_GOAL_STEPS = 201;

// At least 1, because the wants are divided by it even for a player without cities.
int cities_nonzero(const struct player *pplayer)
{
  return MAX(city_list_size(&pplayer->cities), 1);
}

} // namespace

// Works in three passes: wants are spread down to prerequisites, averaged over the path to each
// goal, and then the best of each is picked. Either output pointer may be null. Wants are reported
// per city, and current_want is on the same scale so that callers can compare the pick with what
// is being pursued.
void ai_select_tech(struct player *pplayer, struct ai_tech_choice *choice,
                    struct ai_tech_choice *gol)
{
  // Keeps every index below the A_LAST entries of the vectors.
  const int num_techs = CLIP(0, game.num_tech_types, A_LAST);
  const int num_cities_nonzero = cities_nonzero(pplayer);
  /* Wants are summed over many advances: 64 bits, truncated back to the
   * int of the choice. */
  std::vector<long long> values(A_LAST, 0);
  std::vector<long long> goal_values(A_LAST, 0);
  std::vector<int> steps(A_LAST, 0);

  for (int k = 0; k < num_techs; k++) {
    steps[k] = num_unknown_techs_for_goal(pplayer, k);
  }

  for (int k = 0; k < num_techs; k++) {
    // Nothing left to research for this one; skipping it also avoids dividing by zero below.
    if (steps[k] <= 0) {
      continue;
    }
    const int want = pplayer->ai.tech_want[k];

    values[k] += want;
    for (int l = 0; l < num_techs; l++) {
      if (is_tech_a_req_for_goal(pplayer, l, k)) {
        // A want of 100 at 3 steps adds 33 to each prerequisite, while the advance itself keeps
        // the full 100. An advance needed by many wanted ones thus collects a share from each.
        values[l] += want / steps[k];
      }
    }
  }

  // Needs the finished values, so it cannot be merged with the loop above, which still adds to
  // other entries.
  for (int k = 0; k < num_techs; k++) {
    if (steps[k] < 1) {
      continue;
    }
    long long sum = values[k];

    for (int l = 0; l < num_techs; l++) {
      if (is_tech_a_req_for_goal(pplayer, l, k)) {
        sum += values[l];
      }
    }
    // The average value per step. If only that 3-step advance is wanted and it has two
    // prerequisites, this is (100 + 33 + 33) / 3 = 55, so a long path must be worthwhile along its
    // length.
    goal_values[k] = sum / steps[k];
    if (steps[k] < 6) {
      freelog(LOG_DEBUG, "%s: want = %d, value = %lld, goal_value = %lld",
              get_tech_name(pplayer, k), pplayer->ai.tech_want[k], values[k],
              goal_values[k]);
    }
  }

  // A_UNSET is also used as an index, so it must lie within the vectors. Its entry starts at 0 and
  // is the mark to beat; on equal values the lower number stays.
  int newtech = A_UNSET;
  int newgoal = A_UNSET;

  for (int k = 0; k < num_techs; k++) {
    // Research must be reachable now, whereas a goal may still be many steps away.
    if (values[k] > values[newtech] && tech_is_available(pplayer, k)
        && get_invention(pplayer, k) == TECH_REACHABLE) {
      newtech = k;
    }
    if (goal_values[k] > goal_values[newgoal]
        && tech_is_available(pplayer, k)) {
      newgoal = k;
    }
  }
  freelog(LOG_DEBUG, "%s wants %s with desire %lld (%d).", pplayer->name,
          get_tech_name(pplayer, newtech), values[newtech],
          newtech < A_LAST ? pplayer->ai.tech_want[newtech] : 0);

  // The current research or goal may be outside the table; it then counts as worth 0.
  const auto value_of = [](const std::vector<long long> &v, int tech) {
    return tech >= 0 && tech < A_LAST ? v[tech] : 0LL;
  };

  if (choice) {
    choice->choice = newtech;
    choice->want = static_cast<int>(values[newtech] / num_cities_nonzero);
    choice->current_want = static_cast<int>(
        value_of(values, pplayer->research.researching) / num_cities_nonzero);
  }
  if (gol) {
    gol->choice = newgoal;
    gol->want = static_cast<int>(goal_values[newgoal] / num_cities_nonzero);
    gol->current_want = static_cast<int>(
        value_of(goal_values, pplayer->ai.tech_goal) / num_cities_nonzero);
    freelog(LOG_DEBUG,
            "Gol->choice = %s, gol->want = %d, goal_value = %d, "
            "num_cities_nonzero = %d",
            get_tech_name(pplayer, gol->choice), gol->want, gol->current_want,
            num_cities_nonzero);
  }
}

void ai_select_tech_goal(struct player *pplayer, struct ai_tech_choice *gol)
{
  ai_select_tech(pplayer, nullptr, gol);
}

int get_wonder_tech(struct player *pplayer)
{
  const int building = get_nation_by_plr(pplayer)->goals.wonder;

  // The nation's favourite wonder counts only while nobody has built it and it is not obsolete.
  if (improvement_exists(building) && is_wonder(building)
      && game.global_wonders[building] == 0 && !wonder_obsolete(building)) {
    const int tech = improvement_types[building].tech_req;

    if (tech >= 0 && tech < A_LAST && tech_is_available(pplayer, tech)
        && get_invention(pplayer, tech) != TECH_KNOWN) {
      return tech;
    }
  }
  return A_UNSET;
}

// Fallback for when the wants give no goal. The choice is left untouched if nothing qualifies, so
// the caller must have initialised it.
void ai_next_tech_goal_default(struct player *pplayer,
                               struct ai_tech_choice *choice)
{
  const struct nation_type *prace = get_nation_by_plr(pplayer);
  int bestdist = MAX_GOAL_STEPS + 1;
  int best_goal = A_UNSET;

  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    const int goal = prace->goals.tech[i];

    if (goal < 0 || goal >= A_LAST || !tech_is_available(pplayer, goal)
        || get_invention(pplayer, goal) == TECH_KNOWN) {
      continue;
    }
    const int dist = num_unknown_techs_for_goal(pplayer, goal);

    // The first usable entry wins, not the nearest: list order is the preference.
    if (dist < MAX_GOAL_STEPS) {
      best_goal = goal;
      bestdist = dist;
      break;
    }
  }

  const int wonder_tech = get_wonder_tech(pplayer);

  // The wonder wins only when strictly nearer: with a listed goal 5 steps away it needs 4 or
  // fewer. With no listed goal, bestdist is still 202.
  if (wonder_tech != A_UNSET
      && num_unknown_techs_for_goal(pplayer, wonder_tech) < bestdist) {
    best_goal = wonder_tech;
  }
  if (best_goal != A_UNSET) {
    choice->choice = best_goal;
    // Just a positive mark that a goal was found, not a measured want.
    choice->want = 1;
  }
}

void ai_manage_tech(struct player *pplayer)
{
  struct ai_tech_choice choice = {};
  struct ai_tech_choice gol = {};
  // Switching is free when got_tech is set; otherwise the bulbs already gathered count against it.
  const int penalty =
      pplayer->got_tech ? 0 : pplayer->research.bulbs_researched;

  ai_select_tech(pplayer, &choice, &gol);

  // With 40 bulbs gathered and got_tech unset, the new want must be more than 40 higher and the
  // required total at least 80, so research over half done is kept. The total is read before
  // choose_tech changes the research.
  if (choice.choice != pplayer->research.researching
      && choice.want - choice.current_want > penalty
      && penalty + pplayer->research.bulbs_researched
             <= total_bulbs_required(pplayer)) {
    freelog(LOG_DEBUG, "%s switching from %s to %s with penalty of %d.",
            pplayer->name,
            get_tech_name(pplayer, pplayer->research.researching),
            get_tech_name(pplayer, choice.choice), penalty);
    choose_tech(pplayer, choice.choice);
  }

  // Unlike research, the goal changes without a penalty, and it may become A_UNSET when no advance
  // has a positive value.
  if (gol.choice != pplayer->ai.tech_goal) {
    freelog(LOG_DEBUG,
            "%s changing goal from %s (want = %d) to %s (want = %d)",
            pplayer->name, get_tech_name(pplayer, pplayer->ai.tech_goal),
            gol.current_want, get_tech_name(pplayer, gol.choice), gol.want);
    choose_tech_goal(pplayer, gol.choice);
  }
}

int ai_next_tech_goal(struct player *pplayer)
{
  struct ai_tech_choice goal_choice = {A_UNSET, 0, 0};

  ai_select_tech_goal(pplayer, &goal_choice);
  // The per-city division can round to 0: a goal value of 7 with 10 cities also leads to the
  // fallback.
  if (goal_choice.want <= 0) {
    ai_next_tech_goal_default(pplayer, &goal_choice);
  }
  if (goal_choice.want > 0) {
    pplayer->ai.tech_goal = goal_choice.choice;
    return goal_choice.choice;
  }
  // Reports 0 rather than A_UNSET, and the stored goal stays as it was.
  return 0;
}
