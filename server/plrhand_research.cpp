/*
 * plrhand: research.  Points turn into advances; an advance gained by any
 * means brings its notices, obsolete wonders, new governments, rail and
 * watchtower effects and the next research target; targets and goals
 * change on request; the start-of-game advances, the Great Library,
 * advances taken by conquest and the research costs of free advances.
 */
#include "notify.h"
#include "plrhand.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "game.h"
#include "gamehand.h"
#include "gamelog.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "nation.h"
#include "player.h"
#include "rand.h"
#include "srv_ai.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Game-log levels of the research entries. */
constexpr int GAMELOG_DISCOVERY = 2;
constexpr int GAMELOG_TECH_GIFT = 7;

/* get_tech_name answers from one static buffer: texts that name several
 * advances copy each name first. */
struct tech_name {
  char text[MAX_LEN_NAME + 32];

  tech_name(const struct player *pplayer, int tech)
  {
    if (tech == A_UNSET) {
      /* A goal that is not set reads as the "None" entry. */
      sz_strlcpy(text, advances[A_NONE].name);
    } else {
      sz_strlcpy(text, get_tech_name(pplayer, tech));
    }
  }
};

const char *nation_plural(const struct player *pplayer)
{
  return get_nation_name_plural(pplayer->nation);
}

/* bulbs_researched less the percentage of the cost of the current target;
 * the result may be negative. */
void charge_research(struct player *pplayer, int percent)
{
  const std::int64_t cost =
      std::int64_t{total_bulbs_required(pplayer)} * percent / 100;
  const std::int64_t left = pplayer->research.bulbs_researched - cost;

  pplayer->research.bulbs_researched = static_cast<int>(
      std::clamp(left, std::int64_t{INT_MIN}, std::int64_t{INT_MAX}));
}

/* Whether no player has researched a future advance yet. */
bool no_future_tech_known(void)
{
  players_iterate(pplayer) {
    if (pplayer->future_tech > 0) {
      return false;
    }
  } players_iterate_end;
  return true;
}

/* The notices of a gained advance that nobody knew: the game log, and the
 * owners of the wonders it makes obsolete. */
void announce_first_discovery(struct player *plr, int tech_found)
{
  const tech_name found(plr, tech_found);

  gamelog(GAMELOG_DISCOVERY, "%s are first to learn %s", nation_plural(plr),
          found.text);

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (!is_wonder(id) || improvement_types[id].obsolete_by != tech_found) {
      continue;
    }
    struct city *pcity = find_city_wonder(id);

    if (pcity) {
      notify_player_ex(city_owner(pcity), -1, -1, E_WONDER_OBSOLETE,
                       "Game: Discovery of %s OBSOLETES %s in %s!", found.text,
                       get_improvement_name(id), pcity->name);
    }
  }
}

/* Ground units standing in a fortress see with the watchtower range at
 * once. */
void watchtowers_see(struct player *plr)
{
  unit_list_iterate(plr->units, punit) {
    if (is_ground_unit(punit)
        && map_has_special(punit->x, punit->y, S_FORTRESS)) {
      unfog_area(plr, punit->x, punit->y, get_watchtower_vision(punit));
      fog_area(plr, punit->x, punit->y, unit_type(punit)->vision_range);
    }
  } unit_list_iterate_end;
}

/* The next target after the current one was gained, with the notice.
 * Returns whether the future advance was counted on the way. */
bool choose_next_target(struct player *plr, int tech_found)
{
  const tech_name found(plr, tech_found);

  if (choose_goal_tech(plr)) {
    const tech_name next(plr, plr->research.researching);
    const tech_name goal(plr, plr->ai.tech_goal);

    notify_player_ex(plr, -1, -1, E_TECH_LEARNED,
                     "Game: Learned %s.  Our scientists focus on %s, "
                     "goal is %s.",
                     found.text, next.text, goal.text);
    return false;
  }

  choose_random_tech(plr);
  if (is_future_tech(plr->research.researching)
      && is_future_tech(tech_found)) {
    /* The first half names the future advance just gained, the second
     * the one after it. */
    char learned[MAX_LEN_MSG], researching[MAX_LEN_MSG];

    my_snprintf(learned, sizeof(learned), "Game: Learned %s. ",
                get_tech_name(plr, plr->research.researching));
    plr->future_tech++;
    my_snprintf(researching, sizeof(researching), "Researching %s.",
                get_tech_name(plr, plr->research.researching));
    notify_player_ex(plr, -1, -1, E_TECH_LEARNED, "%s%s", learned,
                     researching);
    return true;
  }

  const tech_name next(plr, plr->research.researching);

  notify_player_ex(plr, -1, -1, E_TECH_LEARNED,
                   "Game: Learned %s.  Scientists choose to research %s.",
                   found.text, next.text);
  return false;
}

/* Whether the advance changes what temples, colosseums or cathedrals do. */
bool changes_happy_buildings(int tech)
{
  return tech == game.rtech.cathedral_plus
         || tech == game.rtech.cathedral_minus
         || tech == game.rtech.colosseum_plus
         || tech == game.rtech.temple_plus;
}

/* The n-th (from 0) advance in id order that passes the test. */
template <class Test> int nth_advance(int n, Test test)
{
  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (test(i) && n-- == 0) {
      return i;
    }
  }
  return A_UNSET;
}

template <class Test> int count_advances(Test test)
{
  int count = 0;

  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (test(i)) {
      count++;
    }
  }
  return count;
}

/* Makes every advance of a list (ended by A_LAST, at most
 * MAX_NUM_TECH_LIST long) known. */
void learn_tech_list(struct player *plr, const int *list)
{
  for (int i = 0; i < MAX_NUM_TECH_LIST && list[i] != A_LAST; i++) {
    if (tech_exists(list[i])) {
      set_invention(plr, list[i], TECH_KNOWN);
    }
  }
}

} // namespace

/* ---- gaining advances -------------------------------------------------- */

void update_tech(struct player *plr, int bulbs)
{
  const std::int64_t sum =
      std::int64_t{plr->research.bulbs_researched} + bulbs;

  plr->research.bulbs_researched = static_cast<int>(
      std::clamp(sum, std::int64_t{INT_MIN}, std::int64_t{INT_MAX}));

  /* Each pass completes the target and leaves the excess over its cost;
   * a cost is at least 1, so the points run out. */
  while (plr->research.bulbs_researched >= total_bulbs_required(plr)) {
    if (!is_valid_new_tech(plr, plr->research.researching)) {
      /* A target that cannot be gained would never be completed: a new
       * one is chosen, which always can. */
      freelog(LOG_ERROR, "%s researches the advance %d, which it cannot gain",
              plr->name, plr->research.researching);
      const int points = plr->research.bulbs_researched;

      if (!choose_goal_tech(plr)) {
        choose_random_tech(plr);
      }
      plr->research.bulbs_researched = points;
      continue;
    }
    const int excess =
        plr->research.bulbs_researched - total_bulbs_required(plr);

    tech_researched(plr);
    plr->research.bulbs_researched += excess;
  }
}

void tech_researched(struct player *plr)
{
  const int tech = plr->research.researching;

  if (is_future_tech(tech)) {
    notify_embassies(plr, nullptr,
                     "Game: The %s have researched Future Tech. %d.",
                     nation_plural(plr), plr->future_tech);
    gamelog(GAMELOG_DISCOVERY, "%s discover Future Tech %d",
            nation_plural(plr), plr->future_tech);
  } else {
    const tech_name name(plr, tech);

    notify_embassies(plr, nullptr, "Game: The %s have researched %s.",
                     nation_plural(plr), name.text);
    gamelog(GAMELOG_DISCOVERY, "%s discover %s", nation_plural(plr),
            name.text);
  }
  found_new_tech(plr, tech, true, false);
}

bool is_valid_new_tech(const struct player *plr, int tech)
{
  if (is_future_tech(tech)) {
    return true;
  }
  return tech != A_NONE && tech_is_available(plr, tech)
         && get_invention(plr, tech) != TECH_KNOWN;
}

void found_new_tech(struct player *plr, int tech_found, bool was_discovery,
                    bool saving_bulbs)
{
  if (!is_valid_new_tech(plr, tech_found)) {
    freelog(LOG_ERROR, "%s cannot gain the advance %d", plr->name, tech_found);
    return;
  }

  const bool future = is_future_tech(tech_found);
  const bool quennet_was_obsolete = wonder_obsolete(B_QUENNET);
  const bool was_first =
      future ? no_future_tech_known() : game.global_advances[tech_found] == 0;

  plr->research.techs_researched++;
  plr->got_tech = true;

  if (was_first) {
    announce_first_discovery(plr, tech_found);
  }

  if (!future) {
    const tech_name found(plr, tech_found);

    for (int gov = 0; gov < game.government_count; gov++) {
      if (governments[gov].required_tech == tech_found) {
        notify_player_ex(plr, -1, -1, E_NEW_GOVERNMENT,
                         "Game: Discovery of %s makes the government form %s "
                         "available. You may want to start a revolution.",
                         found.text, get_government_name(gov));
      }
    }
  }

  const bool bonus_tech_hack =
      !future && was_first && tech_flag(tech_found, TF_BONUS_TECH);

  if (!future) {
    set_invention(plr, tech_found, TECH_KNOWN);
  }
  update_research(plr);
  remove_obsolete_buildings(plr);

  if (!future && tech_flag(tech_found, TF_RAILROAD)) {
    upgrade_city_rails(plr, was_discovery);
  }
  if (!future && tech_flag(tech_found, TF_WATCHTOWER)) {
    watchtowers_see(plr);
  }

  if (tech_found == plr->ai.tech_goal) {
    plr->ai.tech_goal = A_UNSET;
  }

  bool future_counted = false;

  if (tech_found == plr->research.researching) {
    const int saved_bulbs = plr->research.bulbs_researched;

    future_counted = choose_next_target(plr, tech_found);
    if (saving_bulbs) {
      plr->research.bulbs_researched = saved_bulbs;
    }
  }
  if (future && !future_counted) {
    /* A future advance gained while another target was chosen is still
     * one more future advance. */
    plr->future_tech++;
  }

  if (bonus_tech_hack) {
    if (advances[tech_found].bonus_message) {
      notify_player(plr, "Game: %s", advances[tech_found].bonus_message);
    } else {
      notify_player(plr, "Game: Great scientists from all the world join "
                         "your civilization: you get an immediate advance.");
    }
    tech_researched(plr);
  }

  send_game_info(nullptr);
  send_player_info(plr, plr);

  if (!future && changes_happy_buildings(tech_found)) {
    city_list_iterate(plr->cities, pcity) {
      city_refresh(pcity);
      send_city_info(plr, pcity);
    } city_list_iterate_end;
  }

  if (!quennet_was_obsolete && wonder_obsolete(B_QUENNET)) {
    struct city *pcity = find_city_wonder(B_QUENNET);

    if (pcity) {
      /* The embassies the wonder gave are gone. */
      send_player_info(city_owner(pcity), nullptr);
    }
  }
}

void found_new_future_tech(struct player *pplayer)
{
  pplayer->future_tech++;
  pplayer->research.techs_researched++;
}

/* ---- targets and goals ------------------------------------------------- */

bool choose_goal_tech(struct player *plr)
{
  if (plr->research.bulbs_researched > 0) {
    plr->research.bulbs_researched = 0;
  }
  if (plr->ai.control) {
    srv_ai_next_tech_goal(plr);
  }

  int sub_goal = get_next_tech(plr, plr->ai.tech_goal);

  if (sub_goal == A_UNSET) {
    if (plr->ai.control || plr->research.techs_researched == 1) {
      srv_ai_next_tech_goal(plr);
      sub_goal = get_next_tech(plr, plr->ai.tech_goal);
    } else {
      plr->ai.tech_goal = A_UNSET;
    }
  }
  if (sub_goal == A_UNSET) {
    return false;
  }
  plr->research.researching = sub_goal;
  return true;
}

void choose_random_tech(struct player *plr)
{
  if (plr->research.bulbs_researched > 0) {
    plr->research.bulbs_researched = 0;
  }

  auto reachable = [plr](int i) {
    return get_invention(plr, i) == TECH_REACHABLE;
  };
  const int count = count_advances(reachable);

  if (count == 0) {
    plr->research.researching = A_FUTURE;
    return;
  }
  plr->research.researching = nth_advance(
      static_cast<int>(myrand(static_cast<RANDOM_TYPE>(count))), reachable);
}

void choose_tech(struct player *plr, int tech)
{
  if (tech == A_NONE || tech < 0 || tech >= game.num_tech_types) {
    freelog(LOG_ERROR, "%s cannot research the advance %d", plr->name, tech);
    return;
  }
  struct player_research *research = &plr->research;

  if (tech == research->researching
      || get_invention(plr, tech) != TECH_REACHABLE) {
    return;
  }

  if (!plr->got_tech && research->changed_from == -1) {
    /* The first switch of a turn costs the penalty; switching back later
     * in the turn gives the points back. */
    research->changed_from = research->researching;
    research->bulbs_researched_before = research->bulbs_researched;
    if (research->bulbs_researched > 0) {
      research->bulbs_researched -= static_cast<int>(
          std::int64_t{research->bulbs_researched} * game.techpenalty / 100);
    }
  } else if (tech == research->changed_from) {
    research->bulbs_researched = research->bulbs_researched_before;
    research->changed_from = -1;
  }
  research->researching = tech;
}

void choose_tech_goal(struct player *plr, int tech)
{
  const tech_name goal(plr, tech);

  notify_player(plr, "Game: Technology goal is %s.", goal.text);
  plr->ai.tech_goal = tech;
}

void handle_player_research(struct player *pplayer,
                            struct packet_player_request *preq)
{
  if (preq->tech < 0 || preq->tech >= game.num_tech_types
      || preq->tech == A_NONE) {
    return;
  }
  choose_tech(pplayer, preq->tech);
  send_player_info(pplayer, pplayer);
}

void handle_player_tech_goal(struct player *pplayer,
                             struct packet_player_request *preq)
{
  const int tech = preq->tech;

  if (tech != A_UNSET && (tech == A_NONE || !tech_exists(tech))) {
    return;
  }
  choose_tech_goal(pplayer, tech);
  send_player_info(pplayer, pplayer);
}

/* ---- advances at the start, by conquest and from the library ----------- */

void init_tech(struct player *plr, int tech_count)
{
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    set_invention(plr, i, TECH_UNKNOWN);
  }
  set_invention(plr, A_NONE, TECH_KNOWN);
  plr->research.techs_researched = 1;

  learn_tech_list(plr, game.rgame.global_init_techs);

  const struct nation_type *nation = get_nation_by_plr(plr);

  if (nation) {
    learn_tech_list(plr, nation->init_techs);
  }

  for (int i = 0; i < tech_count; i++) {
    update_research(plr);
    choose_random_tech(plr);
    if (is_future_tech(plr->research.researching)) {
      /* Everything is known already. */
      break;
    }
    set_invention(plr, plr->research.researching, TECH_KNOWN);
  }

  update_research(plr);
  if (!choose_goal_tech(plr)) {
    choose_random_tech(plr);
  }
}

void get_a_tech(struct player *pplayer, struct player *target)
{
  auto candidate = [pplayer, target](int i) {
    return get_invention(target, i) == TECH_KNOWN
           && get_invention(pplayer, i) != TECH_KNOWN
           && tech_is_available(pplayer, i);
  };
  const int count = count_advances(candidate);

  if (count == 0) {
    if (target->future_tech > pplayer->future_tech) {
      found_new_future_tech(pplayer);
    }
    return;
  }

  const int stolen = nth_advance(
      static_cast<int>(myrand(static_cast<RANDOM_TYPE>(count))), candidate);
  const tech_name name(pplayer, stolen);

  gamelog(GAMELOG_TECH_GIFT, "%s steal %s from %s", nation_plural(pplayer),
          name.text, nation_plural(target));
  notify_player_ex(pplayer, -1, -1, E_TECH_GAIN,
                   "Game: You steal %s from the %s.", name.text,
                   nation_plural(target));
  notify_player_ex(target, -1, -1, E_ENEMY_DIPLOMAT_THEFT,
                   "Game: The %s stole %s from you!", nation_plural(pplayer),
                   name.text);
  notify_embassies(pplayer, target, "Game: The %s have stolen %s from the %s.",
                   nation_plural(pplayer), name.text, nation_plural(target));

  do_conquer_cost(pplayer);
  found_new_tech(pplayer, stolen, false, true);
}

void great_library(struct player *pplayer)
{
  if (wonder_obsolete(B_GREAT)) {
    return;
  }
  struct city *pcity = find_city_wonder(B_GREAT);

  if (!pcity || city_owner(pcity) != pplayer) {
    return;
  }

  const int tech = nth_advance(0, [pplayer](int i) {
    return get_invention(pplayer, i) != TECH_KNOWN
           && tech_is_available(pplayer, i) && game.global_advances[i] >= 2;
  });

  if (tech == A_UNSET) {
    return;
  }
  const tech_name name(pplayer, tech);

  notify_player_ex(pplayer, -1, -1, E_TECH_GAIN,
                   "Game: %s acquired from The Great Library!", name.text);
  gamelog(GAMELOG_TECH_GIFT, "%s discover %s (Library)",
          nation_plural(pplayer), name.text);
  notify_embassies(pplayer, nullptr,
                   "Game: The %s have acquired %s from the Great Library.",
                   nation_plural(pplayer), name.text);
  do_free_cost(pplayer);
  found_new_tech(pplayer, tech, false, false);
}

/* ---- research costs ---------------------------------------------------- */

void do_dipl_cost(struct player *pplayer)
{
  charge_research(pplayer, game.diplcost);
}

void do_free_cost(struct player *pplayer)
{
  charge_research(pplayer, game.freecost);
}

void do_conquer_cost(struct player *pplayer)
{
  charge_research(pplayer, game.conquercost);
}
