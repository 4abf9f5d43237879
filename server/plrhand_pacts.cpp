/*
 * plrhand: breaking pacts, the death of a player and civil war.  A player
 * cancels a pact one step at a time (losing reputation unless provoked,
 * perhaps losing its senate) and drags the other side's allies into a war;
 * a player without units and cities dies; the fall of a capital may split
 * an empire in two.
 */
#include "notify.h"
#include "plrhand.h"

#include <vector>

#include "city.h"
#include "citytools.h"
#include "diplhand.h"
#include "diptreaty.h"
#include "game.h"
#include "gamehand.h"
#include "gamelog.h"
#include "gamesetup.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "maphand.h"
#include "nation.h"
#include "player.h"
#include "rand.h"
#include "spacerace.h"
#include "spaceship.h"
#include "srv_ai.h"
#include "stdinhand.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "unit.h"
#include "unittools.h"

namespace {

/* Game-log level of the death of a player. */
constexpr int GAMELOG_DEATH = 1;

/* A cancelled pact lasts this many turns before it may count down. */
constexpr int CANCELLED_PACT_TURNS = 16;

const char *nation_plural(const struct player *pplayer)
{
  return get_nation_name_plural(pplayer->nation);
}

/* One step of cancelling: the state it leads to and the reputation it
 * costs without a reason to cancel. */
struct cancel_step {
  enum diplstate_type new_state;
  int reputation_loss;
};

/* DS_WAR has no step: there is no pact left. */
bool cancel_step_of(enum diplstate_type old, struct cancel_step *step)
{
  switch (old) {
  case DS_NEUTRAL:
  case DS_NO_CONTACT:
    *step = {DS_WAR, 0};
    return true;
  case DS_CEASEFIRE:
    *step = {DS_NEUTRAL, 166};
    return true;
  case DS_PEACE:
    *step = {DS_NEUTRAL, 200};
    return true;
  case DS_ALLIANCE:
    *step = {DS_PEACE, 250};
    return true;
  default:
    return false;
  }
}

/* One step down from the present state of pplayer towards pplayer2;
 * FALSE (nothing changed) when they are at war already. */
bool cancel_one_step(struct player *pplayer, struct player *pplayer2,
                     bool first_step)
{
  struct player_diplstate *ds = &pplayer->diplstates[pplayer2->player_no];
  struct player_diplstate *ds2 = &pplayer2->diplstates[pplayer->player_no];
  const enum diplstate_type old = ds->type;
  struct cancel_step step;

  if (!cancel_step_of(old, &step)) {
    freelog(LOG_VERBOSE, "non-pact diplstate in handle_player_cancel_pact");
    return false;
  }

  const bool has_senate =
      government_has_flag(get_gov_pplayer(pplayer), G_HAS_SENATE);

  if (ds->has_reason_to_cancel == 0) {
    pplayer->reputation = MAX(pplayer->reputation - step.reputation_loss, 0);
    notify_player_ex(pplayer, -1, -1, E_TREATY_BROKEN,
                     "Game: Your reputation is now %s.",
                     reputation_text(pplayer->reputation));
    /* The senate's draw is made only when a senate could dissolve. */
    if (has_senate && pplayer->revolution == 0
        && static_cast<int>(myrand(1000)) > pplayer->reputation) {
      notify_player_ex(pplayer, -1, -1, E_ANARCHY,
                       "Game: The senate decides to dissolve "
                       "rather than support your actions any longer.");
      handle_player_revolution(pplayer);
    }
  } else {
    ds->has_reason_to_cancel = 0;
    if (has_senate && first_step) {
      notify_player_ex(pplayer, -1, -1, E_TREATY_BROKEN,
                       "The senate passes your bill because of the "
                       "constant provocations of the %s.",
                       nation_plural(pplayer2));
    }
  }

  ds->type = step.new_state;
  ds2->type = step.new_state;
  ds->turns_left = CANCELLED_PACT_TURNS;
  ds2->turns_left = CANCELLED_PACT_TURNS;

  if (old == DS_ALLIANCE) {
    resolve_unit_stacks(pplayer, pplayer2, true);
  }
  return true;
}

/* pplayer cancels its pact with pplayer2: one step, or with CLAUSE_LAST
 * every step down to war; a war drags in pplayer2's allies. */
void cancel_pact(struct player *pplayer, struct player *pplayer2, int clause)
{
  if (pplayer == pplayer2
      || (pplayer->team != TEAM_NONE && pplayer->team == pplayer2->team)) {
    return;
  }

  if (clause == CLAUSE_VISION) {
    if (gives_shared_vision(pplayer, pplayer2)) {
      remove_shared_vision(pplayer, pplayer2);
      notify_player_ex(pplayer2, -1, -1, E_TREATY_BROKEN,
                       "%s no longer gives us shared vision!", pplayer->name);
    }
    return;
  }

  if (!cancel_one_step(pplayer, pplayer2, true)) {
    return;
  }
  /* The reason to cancel, if any, was used up by the first step. */
  while (clause == CLAUSE_LAST
         && pplayer->diplstates[pplayer2->player_no].type != DS_WAR) {
    cancel_one_step(pplayer, pplayer2, false);
  }

  const enum diplstate_type new_state =
      pplayer->diplstates[pplayer2->player_no].type;

  send_player_info(pplayer, nullptr);
  send_player_info(pplayer2, nullptr);
  check_city_workers(pplayer);
  check_city_workers(pplayer2);

  notify_player_ex(pplayer, -1, -1, E_TREATY_BROKEN,
                   "Game: The diplomatic state between the %s "
                   "and the %s is now %s.",
                   nation_plural(pplayer), nation_plural(pplayer2),
                   diplstate_text(new_state));
  notify_player_ex(pplayer2, -1, -1, E_TREATY_BROKEN,
                   "Game:  %s cancelled the diplomatic agreement! "
                   "The diplomatic state between the %s and the %s "
                   "is now %s.",
                   pplayer->name, nation_plural(pplayer2),
                   nation_plural(pplayer), diplstate_text(new_state));

  if (new_state != DS_WAR) {
    return;
  }
  players_iterate(other) {
    if (other->is_alive && other != pplayer && other != pplayer2
        && pplayers_allied(pplayer2, other)
        && !pplayers_at_war(pplayer, other)) {
      notify_player_ex(other, -1, -1, E_TREATY_BROKEN,
                       "Game: %s has attacked one of your allies! The "
                       "alliance brings you into the war as well.",
                       pplayer->name);
      cancel_pact(pplayer, other, CLAUSE_LAST);
    }
  } players_iterate_end;
}

/* Ids of the player's units or cities, to be looked up again one by one. */
std::vector<int> unit_ids_of(const struct player *pplayer)
{
  std::vector<int> ids;

  unit_list_iterate(pplayer->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  return ids;
}

std::vector<int> city_ids_of(const struct player *pplayer)
{
  std::vector<int> ids;

  city_list_iterate(pplayer->cities, pcity) {
    ids.push_back(pcity->id);
  } city_list_iterate_end;
  return ids;
}

/* The founder of the city when that is another living player. */
struct player *living_founder(const struct city *pcity,
                              const struct player *owner)
{
  if (pcity->original < 0 || pcity->original >= game.nplayers) {
    return nullptr;
  }
  struct player *founder = get_player(pcity->original);

  return founder != owner && founder->is_alive ? founder : nullptr;
}

/* The rebels' part of the old player's state. */
void copy_rebel_state(struct player *cplayer, const struct player *pplayer)
{
  cplayer->economic.gold = pplayer->economic.gold / 2;

  cplayer->research.techs_researched = pplayer->research.techs_researched;
  cplayer->research.researching = pplayer->research.researching;
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    /* Through the model's setter, so that the count of players knowing
     * each advance stays right. */
    set_invention(cplayer, i, pplayer->research.inventions[i].state);
  }
  update_research(cplayer);
  cplayer->research.bulbs_researched = 0;

  cplayer->ai.tech_goal = pplayer->ai.tech_goal;
  cplayer->ai.prev_gold = pplayer->ai.prev_gold;
  cplayer->ai.maxbuycost = pplayer->ai.maxbuycost;
  cplayer->ai.handicap = pplayer->ai.handicap;
  cplayer->ai.warmth = pplayer->ai.warmth;
  for (int i = 0; i < A_LAST + 1; i++) {
    cplayer->ai.tech_want[i] = pplayer->ai.tech_want[i];
  }
}

} // namespace

void handle_player_cancel_pact(struct player *pplayer,
                               struct packet_generic_values *packet)
{
  if (packet->id < 0 || packet->id >= game.nplayers) {
    return;
  }
  cancel_pact(pplayer, get_player(packet->id), packet->value1);
}

/* ---- death ------------------------------------------------------------- */

void kill_dying_players(void)
{
  players_iterate(pplayer) {
    if (!pplayer->is_alive) {
      continue;
    }
    if (unit_list_size(&pplayer->units) == 0
        && city_list_size(&pplayer->cities) == 0) {
      pplayer->is_dying = true;
    }
    if (pplayer->is_dying) {
      kill_player(pplayer);
    }
  } players_iterate_end;
}

void kill_player(struct player *pplayer)
{
  pplayer->is_alive = false;
  pplayer->is_dying = false;

  players_iterate(other) {
    if (gives_shared_vision(pplayer, other)) {
      remove_shared_vision(pplayer, other);
    }
    if (gives_shared_vision(other, pplayer)) {
      remove_shared_vision(other, pplayer);
    }
  } players_iterate_end;
  cancel_all_meetings(pplayer);
  map_know_and_see_all(pplayer);

  if (is_barbarian(pplayer)) {
    gamelog(GAMELOG_DEATH, "The feared barbarian leader %s is no more",
            pplayer->name);
    return;
  }

  notify_player_ex(nullptr, -1, -1, E_DESTROYED, "Game: The %s are no more!",
                   nation_plural(pplayer));
  gamelog(GAMELOG_DEATH, "%s civilization destroyed",
          get_nation_name(pplayer->nation));

  /* No palace rises from the ruins of a dead civilization. */
  const bool save_palace = game.savepalace;

  game.savepalace = false;

  for (int id : city_ids_of(pplayer)) {
    struct city *pcity = player_find_city_by_id(pplayer, id);
    struct player *founder = pcity ? living_founder(pcity, pplayer) : nullptr;

    if (founder) {
      transfer_city(founder, pcity, -1, true, true, false);
    }
  }
  for (int id : unit_ids_of(pplayer)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    if (punit) {
      wipe_unit(punit);
    }
  }
  for (int id : city_ids_of(pplayer)) {
    struct city *pcity = player_find_city_by_id(pplayer, id);

    if (pcity) {
      remove_city(pcity);
    }
  }

  game.savepalace = save_palace;

  spaceship_init(&pplayer->spaceship);
  send_spaceship_info(pplayer, nullptr);
  send_player_info_c(pplayer, &game.est_connections);
}

/* ---- civil war --------------------------------------------------------- */

bool civil_war_triggered(struct player *pplayer)
{
  const int dice = static_cast<int>(myrand(100));
  int prob = get_government_civil_war_prob(pplayer->government);

  city_list_iterate(pplayer->cities, pcity) {
    if (city_unhappy(pcity)) {
      prob += 5;
    }
    if (city_celebrating(pcity)) {
      prob -= 5;
    }
  } city_list_iterate_end;

  freelog(LOG_VERBOSE, "Civil war chance for %s: prob %d, dice %d",
          pplayer->name, prob, dice);
  return dice < prob;
}

void civil_war(struct player *pplayer)
{
  struct player *cplayer = split_player(pplayer);

  if (!cplayer) {
    return;
  }

  send_game_info(nullptr);
  send_player_info(pplayer, nullptr);
  send_player_info(cplayer, nullptr);

  freelog(LOG_VERBOSE,
          "%s's nation is thrust into civil war, created AI "
          "player %s",
          pplayer->name, cplayer->name);
  notify_player_ex(pplayer, -1, -1, E_CIVIL_WAR,
                   "Game: Your nation is thrust into civil war,  %s is "
                   "declared the leader of the rebel states.",
                   cplayer->name);

  /* Half of the cities, rounded down, never the palace: with n still to
   * give and m left to look at, a city goes when n >= m, else by a coin
   * (drawn only while n > 0). */
  const std::vector<int> ids = city_ids_of(pplayer);
  int to_give = static_cast<int>(ids.size()) / 2;
  int left = static_cast<int>(ids.size());

  for (int id : ids) {
    struct city *pcity = player_find_city_by_id(pplayer, id);

    if (pcity && !city_got_building(pcity, B_PALACE)
        && (to_give >= left || (to_give > 0 && myrand(2) == 1))) {
      char name[MAX_LEN_NAME];
      const int x = pcity->x, y = pcity->y;

      sz_strlcpy(name, pcity->name);
      transfer_city(cplayer, pcity, -1, false, false, false);
      freelog(LOG_VERBOSE, "%s declares allegiance to %s", name,
              cplayer->name);
      notify_player_ex(pplayer, x, y, E_CITY_LOST,
                       "Game: %s declares allegiance to %s.", name,
                       cplayer->name);
      to_give--;
    }
    left--;
  }

  resolve_unit_stacks(pplayer, cplayer, false);

  notify_player(nullptr,
                "Game: The capture of %s's capital and the destruction "
                "of the empire's administrative\n"
                "      structures have sparked a civil war.  "
                "Opportunists have flocked to the rebel cause,\n"
                "      and the upstart %s now holds power in %d rebel "
                "provinces.",
                pplayer->name, cplayer->name,
                city_list_size(&cplayer->cities));
}

struct player *split_player(struct player *pplayer)
{
  if (game.nplayers >= MAX_NUM_PLAYERS) {
    freelog(LOG_ERROR, "no player slot left for the rebels of %s",
            pplayer->name);
    return nullptr;
  }
  /* Choosing the nation first draws exactly as choosing it after the slot
   * is set up: setting up draws nothing. */
  const int nation =
      pick_available_nation(get_nation_civilwar(pplayer->nation));

  if (nation == NO_NATION_SELECTED) {
    freelog(LOG_NORMAL,
            "No nation is left for the rebels of %s: "
            "no civil war.",
            pplayer->name);
    return nullptr;
  }

  const int newplayer = game.nplayers;
  struct player *cplayer = get_player(newplayer);

  server_player_init(cplayer, true);
  cplayer->nation = nation;
  pick_ai_player_name(nation, cplayer->name);
  sz_strlcpy(cplayer->username, "Unassigned");
  cplayer->government = game.government_when_anarchy;
  cplayer->revolution = 1;
  cplayer->is_connected = false;
  cplayer->capital = true;

  players_iterate(other) {
    struct player_diplstate *to_other = &cplayer->diplstates[other->player_no];
    struct player_diplstate *from_other = &other->diplstates[newplayer];

    to_other->type = DS_NEUTRAL;
    to_other->turns_left = 0;
    to_other->has_reason_to_cancel = 0;
    from_other->type = DS_NEUTRAL;
    from_other->turns_left = 0;
    from_other->has_reason_to_cancel = 0;
    if (other != pplayer) {
      send_player_info(other, other);
    }
  } players_iterate_end;

  copy_rebel_state(cplayer, pplayer);
  cplayer->embassy = 0;
  cplayer->turn_done = true;
  cplayer->ai.control = true;
  set_ai_level_direct(cplayer, game.skill_level);

  if (pplayer->government != game.government_when_anarchy) {
    pplayer->government = game.government_when_anarchy;
    pplayer->revolution = 1;
  }
  pplayer->economic.gold = cplayer->economic.gold;
  pplayer->research.bulbs_researched = 0;
  pplayer->embassy = 0;
  if (pplayer->team != TEAM_NONE) {
    players_iterate(other) {
      if (other != pplayer && other->team == pplayer->team) {
        establish_embassy(pplayer, other);
      }
    } players_iterate_end;
  }
  player_limit_to_government_rates(pplayer);
  give_map_from_player_to_player(pplayer, cplayer);

  game.nplayers++;
  game.max_players = game.nplayers;

  srv_ai_data_turn_init(cplayer);
  srv_ai_assess_danger_player(cplayer);
  if (pplayer->ai.control) {
    srv_ai_assess_danger_player(pplayer);
  }
  return cplayer;
}

int pick_available_nation(const int *choices)
{
  enum availability {
    UNAVAILABLE,
    AVAILABLE,
    PREFERRED
  };
  std::vector<availability> availability_of(
      static_cast<size_t>(MAX(game.playable_nation_count, 0)), AVAILABLE);
  auto playable = [&availability_of](int nation) {
    return nation >= 0 && nation < static_cast<int>(availability_of.size());
  };

  for (int i = 0; choices && choices[i] != -1; i++) {
    if (playable(choices[i])) {
      availability_of[static_cast<size_t>(choices[i])] = PREFERRED;
    }
  }
  players_iterate(other) {
    if (playable(other->nation)) {
      availability_of[static_cast<size_t>(other->nation)] = UNAVAILABLE;
    }
  } players_iterate_end;

  /* The k-th nation in id order of those at least as good as `wanted`. */
  auto draw = [&availability_of](availability wanted) {
    int count = 0;

    for (availability a : availability_of) {
      count += a >= wanted ? 1 : 0;
    }
    if (count == 0) {
      return NO_NATION_SELECTED;
    }
    int k = static_cast<int>(myrand(static_cast<RANDOM_TYPE>(count)));

    for (size_t i = 0; i < availability_of.size(); i++) {
      if (availability_of[i] >= wanted && k-- == 0) {
        return static_cast<int>(i);
      }
    }
    return NO_NATION_SELECTED;
  };

  for (availability a : availability_of) {
    if (a == PREFERRED) {
      return draw(PREFERRED);
    }
  }
  return draw(AVAILABLE);
}
