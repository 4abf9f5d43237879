/* Technologies (advances), research state and research cost. */
#include "tech.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "player.h"
#include "shared.h"
#include "support.h"

// Holds the table of advances and works out, for a player, which advances are known, which can be
// researched now and what a goal costs. Once the table is filled, precalc_tech_data has to count
// the requirements, as one cost style multiplies by that count. After a player's states change,
// update_research derives the reachable ones from the known ones and, through
// build_required_techs, caches the missing advances, their number and their bulbs for each goal.
// The goal queries read that cache, while get_next_tech walks the requirement links itself and
// relies on the states being current.
struct advance advances[A_LAST];

// Indexed by enum tech_flag_id, so the order must match the enum: tech_flag_from_str returns the
// position of the match as the flag, and "Bridge" at index 2 gives TF_BRIDGE.
const char *const tech_flag_names[TF_LAST] = {"Bonus_Tech",
                                              "Boat_Fast",
                                              "Bridge",
                                              "Railroad",
                                              "Fortress",
                                              "Watchtower",
                                              "Population_Pollution_Inc",
                                              "Trade_Revenue_Reduce",
                                              "Airbase",
                                              "Farmland",
                                              "Reduce_Trireme_Loss1",
                                              "Reduce_Trireme_Loss2",
                                              "Build_Airborne"};

/* An id that indexes the per-player tables and the advance table. */
static bool tech_in_table(int tech)
{
  return tech >= 0 && tech < game.num_tech_types && tech < A_LAST;
}

enum tech_state get_invention(const struct player *pplayer, int tech)
{
  /* Ids that are not in the table (the "Never" id 200 of optional ruleset
   * advances, the future advance) are simply not known. */
  if (!tech_in_table(tech)) {
    return TECH_UNKNOWN;
  }
  return pplayer->research.inventions[tech].state;
}

void set_invention(struct player *pplayer, int tech, enum tech_state value)
{
  if (!tech_in_table(tech)) {
    freelog(LOG_ERROR, "set_invention: bad advance %d", tech);
    return;
  }
  // Leaving early on an unchanged value keeps a repeated TECH_KNOWN from raising global_advances
  // twice. Reachable states and goal totals are not refreshed here; that takes a call of
  // update_research.
  if (pplayer->research.inventions[tech].state == value) {
    return;
  }
  pplayer->research.inventions[tech].state = value;
  if (value == TECH_KNOWN) {
    game.global_advances[tech]++;
    improvements_update_obsolete();
  }
}

bool tech_exists(int id)
{
  if (!tech_in_table(id)) {
    return false;
  }
  return advances[id].req[0] != A_LAST && advances[id].req[1] != A_LAST;
}

// With root_req A_NONE nothing more is asked. Otherwise the root must be known, so an advance that
// names itself as its root is available only to a player who already knows it.
bool tech_is_available(const struct player *pplayer, int id)
{
  if (!tech_exists(id)) {
    return false;
  }
  return advances[id].root_req == A_NONE
         || get_invention(pplayer, advances[id].root_req) == TECH_KNOWN;
}

/* Marks in the goal's required set every advance still to learn on the way
 * from `tech` down.  A ruleset in which an advance requires itself cannot
 * be played. */
static void build_required_techs_helper(struct player *pplayer, int tech,
                                        int goal)
{
  tech_vector &required = pplayer->research.inventions[goal].required_techs;

  // Recurses into the first requirement and loops on to the second. The bit is set before going
  // down, so a requirement shared by two branches is walked once; a known or unavailable advance
  // ends the branch.
  while (tech_is_available(pplayer, tech)) {
    if (get_invention(pplayer, tech) == TECH_KNOWN
        || BV_ISSET(required, tech)) {
      return;
    }
    BV_SET(required, tech);

    if (advances[tech].req[0] == goal || advances[tech].req[1] == goal) {
      freelog(LOG_FATAL, "tech \"%s\": requires itself", advances[goal].name);
      exit(EXIT_FAILURE);
    }
    build_required_techs_helper(pplayer, advances[tech].req[0], goal);
    tech = advances[tech].req[1];
  }
}

// Rebuilds the goal's cached set, count and bulb total from scratch. With cost style 0,
// researchcost 20, techs_researched 5 and two other missing advances, the steps cost 100, 120 and
// 140, together 360, before year, leakage and computer player scaling.
void build_required_techs(struct player *pplayer, int goal)
{
  struct player_invention *inv;
  int counter = 0;

  if (!tech_in_table(goal)) {
    return;
  }
  inv = &pplayer->research.inventions[goal];
  BV_CLR_ALL(inv->required_techs);

  if (get_invention(pplayer, goal) == TECH_KNOWN) {
    inv->num_required_techs = 0;
    inv->bulbs_required = 0;
    return;
  }

  build_required_techs_helper(pplayer, goal, goal);

  /* Under cost style 0 each further step is priced as if the steps before
   * it had been learned: raise techs_researched while summing. */
  inv->num_required_techs = 1;
  inv->bulbs_required = base_total_bulbs_required(pplayer, goal);
  for (int i = A_FIRST; i < game.num_tech_types; i++) {
    // The helper sets the goal's own bit too, but the goal was already counted and priced before
    // the loop.
    if (i == goal || !BV_ISSET(inv->required_techs, i)) {
      continue;
    }
    pplayer->research.techs_researched++;
    counter++;
    inv->num_required_techs++;
    inv->bulbs_required += base_total_bulbs_required(pplayer, i);
  }
  // techs_researched was raised only for the sums. Taking counter off again restores the player's
  // real number, so the loop must not be left by a return.
  pplayer->research.techs_researched -= counter;
}

// Reachable is dropped and then earned again from the two requirements, so it vanishes when a
// requirement is no longer known. An advance whose root is not known goes back to unknown,
// whatever its state was.
void update_research(struct player *pplayer)
{
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    struct player_invention *inv = &pplayer->research.inventions[i];

    if (!tech_is_available(pplayer, i)) {
      inv->state = TECH_UNKNOWN;
    } else {
      if (inv->state == TECH_REACHABLE) {
        inv->state = TECH_UNKNOWN;
      }
      if (inv->state == TECH_UNKNOWN
          && get_invention(pplayer, advances[i].req[0]) == TECH_KNOWN
          && get_invention(pplayer, advances[i].req[1]) == TECH_KNOWN) {
        inv->state = TECH_REACHABLE;
      }
    }
    build_required_techs(pplayer, i);
  }

  // Counted only after the loop above has finished, because that loop can still turn a known
  // advance into an unknown one.
  for (int flag = 0; flag < TF_LAST; flag++) {
    int count = 0;

    for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
      if (get_invention(pplayer, i) == TECH_KNOWN
          && tech_flag(i, static_cast<enum tech_flag_id>(flag))) {
        count++;
      }
    }
    pplayer->research.num_known_tech_with_flag[flag] = count;
  }
}

// The goal's own bit is in its required set, so the equal case has to be answered first.
// Requirements that were known when the set was built are not in it and give false.
bool is_tech_a_req_for_goal(const struct player *pplayer, int tech, int goal)
{
  if (tech == goal) {
    return false;
  }
  qv_assert(tech >= 0 && tech < A_LAST && goal >= 0 && goal < A_LAST);
  return BV_ISSET(pplayer->research.inventions[goal].required_techs, tech);
}

// Reads the number cached by build_required_techs, which includes the goal itself: a goal whose
// requirements are both known gives 1, a known goal 0.
int num_unknown_techs_for_goal(const struct player *pplayer, int goal)
{
  if (goal < 0 || goal >= A_LAST) {
    return 0;
  }
  return pplayer->research.inventions[goal].num_required_techs;
}

int total_bulbs_required_for_goal(const struct player *pplayer, int goal)
{
  if (goal < 0 || goal >= A_LAST) {
    return 0;
  }
  return pplayer->research.inventions[goal].bulbs_required;
}

// Searches the branch of the first requirement before the second and returns the first reachable
// advance it meets. If req[0] is known, the recursive call gives A_UNSET and the loop goes on with
// req[1].
static int get_next_tech_rec(const struct player *pplayer, int tech)
{
  while (tech_is_available(pplayer, tech)
         && get_invention(pplayer, tech) != TECH_KNOWN) {
    int sub;

    if (get_invention(pplayer, tech) == TECH_REACHABLE) {
      return tech;
    }
    sub = get_next_tech_rec(pplayer, advances[tech].req[0]);
    if (sub != A_UNSET) {
      return sub;
    }
    tech = advances[tech].req[1];
  }
  return A_UNSET;
}

int get_next_tech(const struct player *pplayer, int goal)
{
  if (!tech_is_available(pplayer, goal)
      || get_invention(pplayer, goal) == TECH_KNOWN) {
    return A_UNSET;
  }
  return get_next_tech_rec(pplayer, goal);
}

/* Tech leakage: with n the counted player slots and k those of them that
 * know the advance (and, with `need_embassy`, with which the player has an
 * embassy), the cost becomes cost * (n - k) / n.  Without any counted slot
 * (possible when barbarians are left out) nothing leaks. */
static std::int64_t leak(std::int64_t cost, const struct player *pplayer,
                         int tech, bool need_embassy, bool skip_barbarians)
{
  int players = 0, players_with_tech = 0;

  players_iterate(other) {
    if (skip_barbarians && is_barbarian(other)) {
      continue;
    }
    players++;
    if (get_invention(other, tech) == TECH_KNOWN
        && (!need_embassy || player_has_embassy(pplayer, other))) {
      players_with_tech++;
    }
  } players_iterate_end;

  if (players == 0) {
    return cost;
  }
  // The asking player is not left out of the count. Cost 100 with four counted slots, one of which
  // knows the advance, gives 100 * 3 / 4 = 75; multiplying before dividing loses less to rounding.
  return cost * (players - players_with_tech) / players;
}

// Applies base cost, year, leakage and computer player scaling in that order, each on the result
// of the one before. Style 2 with researchcost 20 and preset_cost 125 gives 250, doubled to 500
// after year 0, 375 when one of four players leaks it, and 225 with a science_cost of 60.
int base_total_bulbs_required(const struct player *pplayer, int tech)
{
  int tech_cost_style = game.rgame.tech_cost_style;
  bool in_table = tech >= 0 && tech < A_LAST;
  /* 64 bits inside; the result equals the 32-bit one wherever that one did
   * not overflow. */
  std::int64_t cost;

  if (!is_future_tech(tech) && get_invention(pplayer, tech) == TECH_KNOWN) {
    return 0;
  }

  // A future advance is priced by the number of advances researched, whatever style the ruleset
  // chose.
  if (is_future_tech(tech)) {
    tech_cost_style = 0;
  }
  // An advance without a preset cost falls back to its requirement count, so one ruleset can mix
  // both kinds.
  if (tech_cost_style == 2
      && (!in_table || advances[tech].preset_cost == -1)) {
    tech_cost_style = 1;
  }

  switch (tech_cost_style) {
  case 0:
    cost =
        std::int64_t{game.researchcost} * pplayer->research.techs_researched;
    break;
  case 1:
    cost = std::int64_t{game.researchcost}
           * (in_table ? advances[tech].num_reqs : 0);
    break;
  case 2:
    cost = std::int64_t{game.researchcost} * advances[tech].preset_cost / 10;
    break;
  default:
    die("Invalid tech_cost_style %d %d", game.rgame.tech_cost_style,
        tech_cost_style);
  }

  if (game.year > 0) {
    cost *= 2;
  }

  switch (game.rgame.tech_leakage) {
  case 0:
    break;
  case 1:
    cost = leak(cost, pplayer, tech, true, false);
    break;
  case 2:
    cost = leak(cost, pplayer, tech, false, false);
    break;
  case 3:
    cost = leak(cost, pplayer, tech, false, true);
    break;
  default:
    die("Invalid tech_leakage %d", game.rgame.tech_leakage);
  }

  /* Computer players' research is scaled in the server only, so a client
   * shows the plain cost. */
  if (is_server && pplayer->ai.control) {
    qv_assert(pplayer->ai.science_cost > 0);
    cost = cost * pplayer->ai.science_cost / 100;
  }

  // Zero is the answer for an advance already known, so an unknown one that works out at 0, as in
  // style 0 while techs_researched is 0, costs 1 instead.
  if (cost == 0) {
    cost = 1;
  }
  return static_cast<int>(
      CLIP(std::int64_t{INT_MIN}, cost, std::int64_t{INT_MAX}));
}

int total_bulbs_required(const struct player *pplayer)
{
  return base_total_bulbs_required(pplayer, pplayer->research.researching);
}

// Rounds up: 100 bulbs at 30 a turn give (100 + 29) / 30 = 4 turns. The full cost is used, without
// taking off bulbs already collected. Without any science the huge result stands for "not in
// sight" and avoids dividing by zero.
int tech_turns_to_advance(const struct player *pplayer)
{
  std::int64_t science = 0;

  city_list_iterate(pplayer->cities, pcity) {
    science += pcity->science_total;
  } city_list_iterate_end;

  if (science <= 0) {
    return 1000000000;
  }
  return static_cast<int>((total_bulbs_required(pplayer) + science - 1)
                          / science);
}

// Style 0 changes with the player's techs_researched and leakage with what other players know, so
// either of them rules out a fixed cost.
bool techs_have_fixed_costs()
{
  return (game.rgame.tech_cost_style == 1 || game.rgame.tech_cost_style == 2)
         && game.rgame.tech_leakage == 0;
}

int find_tech_by_name(const char *s)
{
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    if (strcmp(advances[i].name, s) == 0) {
      return i;
    }
  }
  return A_LAST;
}

// The search includes index itself, so to list all advances with a flag, pass the last result plus
// 1 until A_LAST comes back. A negative index starts at 0.
int find_tech_by_flag(int index, enum tech_flag_id flag)
{
  for (int i = MAX(index, 0); i < game.num_tech_types && i < A_LAST; i++) {
    if (tech_flag(i, flag)) {
      return i;
    }
  }
  return A_LAST;
}

bool tech_flag(int tech, enum tech_flag_id flag)
{
  qv_assert(flag >= 0 && flag < TF_LAST);
  if (tech < 0 || tech >= A_LAST) {
    return false;
  }
  return (advances[tech].flags & (1u << flag)) != 0;
}

enum tech_flag_id tech_flag_from_str(const char *s)
{
  for (int i = 0; i < TF_LAST; i++) {
    if (mystrcasecmp(tech_flag_names[i], s) == 0) {
      return static_cast<enum tech_flag_id>(i);
    }
  }
  return TF_LAST;
}

bool is_future_tech(int tech)
{
  return tech == A_FUTURE;
}

// The text is in one static buffer, so a second call overwrites the first result; copy it if two
// names are needed together. Future advances are numbered from the next one: future_tech 3 gives
// "Future Tech. 4", and a null player gives 1.
const char *get_tech_name(const struct player *pplayer, int tech)
{
  static char buffer[200];

  switch (tech) {
  case A_UNKNOWN:
    sz_strlcpy(buffer, "(Unknown)");
    break;
  case A_FUTURE:
    my_snprintf(buffer, sizeof(buffer), "Future Tech. %d",
                pplayer ? pplayer->future_tech + 1 : 1);
    break;
  default:
    qv_assert(tech_exists(tech));
    sz_strlcpy(buffer, advances[tech].name);
    break;
  }
  return buffer;
}

/* Counts the distinct existing advances other than "None" reached from
 * `tech` through requirement links, itself included. */
static int precalc_tech_data_helper(int tech, bool *counted)
{
  if (tech == A_NONE || !tech_exists(tech) || counted[tech]) {
    return 0;
  }
  // Marking before the recursion counts a shared requirement once and also ends loops. If an
  // advance needs two others that both need a fourth, the result is 4, not 5.
  counted[tech] = true;
  return 1 + precalc_tech_data_helper(advances[tech].req[0], counted)
         + precalc_tech_data_helper(advances[tech].req[1], counted);
}

void precalc_tech_data()
{
  bool counted[A_LAST];

  for (int tech = 0; tech < game.num_tech_types && tech < A_LAST; tech++) {
    // The marks belong to one starting advance and must be cleared for the next, or requirements
    // shared with earlier entries would be left out.
    memset(counted, 0, sizeof(counted));
    advances[tech].num_reqs = precalc_tech_data_helper(tech, counted);
  }
}

void tech_free(int tech)
{
  struct advance *p;

  if (tech < 0 || tech >= A_LAST) {
    return;
  }
  p = &advances[tech];
  qv_free(p->helptext);
  p->helptext = nullptr;
  qv_free(p->bonus_message);
  p->bonus_message = nullptr;
}

void techs_free()
{
  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    tech_free(i);
  }
}
