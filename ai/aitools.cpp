/*
 * aitools: movement tools and shared helpers of the computer players.
 */
#include "aitools.h"

#include "aidata.h"
#include "citytools.h"
#include "log.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "plrhand.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"

/* The "no improvement" and "no choice yet" marks of a build choice. */
#define AI_CHOICE_NONE 200
#define AI_CHOICE_UNSET 199

int could_unit_move_to_tile(struct unit *punit, int x, int y)
{
  const enum unit_move_result result = test_unit_move_to_tile(
      punit->type, unit_owner(punit), ACTIVITY_IDLE, false, punit->x,
      punit->y, x, y, unit_flag(punit, F_IGZOC));

  if (result == MR_OK) {
    return 1;
  }
  /* Callers act on 1 alone; the zone-of-control refusal is told apart
   * for those that may want to clear the zone first. */
  return result == MR_ZOC ? -1 : 0;
}

struct city *dist_nearest_city(struct player *pplayer, int x, int y,
                               bool everywhere, bool enemy)
{
  const int con = map_get_continent(x, y);
  struct city *pc = nullptr;
  int dist = -1;

  players_iterate(pplay) {
    if (enemy && pplayer && !pplayers_at_war(pplayer, pplay)) {
      continue;
    }

    city_list_iterate(pplay->cities, pcity) {
      const int city_dist = real_map_distance(x, y, pcity->x, pcity->y);

      if ((dist == -1 || city_dist < dist)
          && (everywhere || con == 0
              || con == map_get_continent(pcity->x, pcity->y))
          && (!pplayer || map_is_known(pcity->x, pcity->y, pplayer))) {
        dist = city_dist;
        pc = pcity;
      }
    } LIST_ITERATE_END;
  } players_iterate_end;

  return pc;
}

bool is_player_dangerous(struct player *pplayer, struct player *aplayer)
{
  const struct ai_data *ai = ai_data_get(pplayer);

  if (pplayers_at_war(pplayer, aplayer)) {
    return true;
  }
  if (ai->diplomacy.target == aplayer) {
    return true;
  }
  if (pplayer_get_diplstate(pplayer, aplayer)->has_reason_to_cancel != 0) {
    return true;
  }
  if (aplayer->reputation < ai->diplomacy.acceptable_reputation) {
    return true;
  }
  return ai->diplomacy.player_intel[aplayer->player_no].is_allied_with_enemy
         != nullptr;
}

bool ai_wants_no_science(struct player *pplayer)
{
  return is_future_tech(pplayer->research.researching);
}

int ai_gold_reserve(struct player *pplayer)
{
  return MAX(total_player_citizens(pplayer) * 2, pplayer->ai.maxbuycost);
}

void ai_government_change(struct player *pplayer, int gov)
{
  if (gov == pplayer->government) {
    return;
  }

  struct packet_player_request preq = {};

  preq.government = gov;
  pplayer->revolution = 0;
  pplayer->government = game.government_when_anarchy;
  handle_player_government(pplayer, &preq);
  pplayer->revolution = -1;
}

void init_choice(struct ai_choice *choice)
{
  choice->choice = AI_CHOICE_UNSET;
  choice->want = 0;
  choice->type = CT_BUILDING;
}

namespace {

const char *choice_name(const struct ai_choice *choice)
{
  if (choice->type != CT_BUILDING) {
    return choice->choice >= 0 && choice->choice < U_LAST
               ? get_unit_type(choice->choice)->name
               : "(none)";
  }
  return choice->choice >= 0 && choice->choice < B_LAST
             ? get_improvement_name(choice->choice)
             : "(none)";
}

}  // namespace

void copy_if_better_choice(const struct ai_choice *cur,
                           struct ai_choice *best)
{
  if (cur->want > best->want) {
    freelog(LOG_DEBUG, "Overriding choice (%s, %d) with (%s, %d)",
            choice_name(best), best->want, choice_name(cur), cur->want);
    *best = *cur;
  }
}

void ai_advisor_choose_building(struct city *pcity, struct ai_choice *choice)
{
  const struct player *plr = city_owner(pcity);
  int cities = 0;
  long long danger = 0;
  long long downtown = 0;

  city_list_iterate(plr->cities, acity) {
    cities++;
    danger += acity->ai.danger;
    downtown += acity->ai.downtown;
  } LIST_ITERATE_END;

  const bool building_wonder =
      !pcity->is_building_unit && is_wonder(pcity->currently_building);
  int id = AI_CHOICE_NONE;
  int want = 0;
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  for (int i = 0; i < num_impr; i++) {
    bool considered = true;

    if (is_wonder(i)) {
      considered =
          (building_wonder && pcity->shield_stock * 2 >= improvement_value(i))
          || (!is_building_other_wonder(pcity) && pcity->ai.grave_danger == 0
              && static_cast<long long>(pcity->ai.downtown) * cities >= downtown
              && static_cast<long long>(pcity->ai.danger) * cities <= danger);
    }
    if (!considered || pcity->ai.building_want[i] <= want) {
      continue;
    }
    if (can_build_improvement(pcity, i)) {
      want = pcity->ai.building_want[i];
      id = i;
    } else {
      freelog(LOG_DEBUG, "%s can't build %s", pcity->name,
              get_improvement_name(i));
    }
  }

  if (id != AI_CHOICE_NONE) {
    freelog(LOG_DEBUG, "AI_Chosen: %s with desire = %d for %s",
            get_improvement_name(id), want, pcity->name);
  } else {
    freelog(LOG_DEBUG, "AI_Chosen: None for %s", pcity->name);
  }
  choice->choice = id;
  choice->want = want;
  choice->type = CT_BUILDING;
}

bool ai_unit_move(struct unit *punit, int x, int y)
{
  (void) punit;
  (void) x;
  (void) y;
  return false;
}
