/*
 * autoattack: the automatic attacks out of cities (autoattack.h).
 */
#include "autoattack.h"

#include <vector>

#include "city.h"
#include "combat.h"
#include "events.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "timing.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

struct timer *auto_attack_timer = nullptr;

bool city_attacks_anything(const struct city *pcity)
{
  for (enum city_options option :
       {CITYO_ATT_LAND, CITYO_ATT_SEA, CITYO_ATT_HELI, CITYO_ATT_AIR}) {
    if (is_city_option_set(pcity, option)) {
      return true;
    }
  }
  return false;
}

/* Sends the unit on its goto to (x, y). */
void goto_and_run(struct unit *punit, int x, int y)
{
  // The goto run at the end can cost the unit its life, so callers must look it up again by id
  // before using it further.
  set_unit_activity(punit, ACTIVITY_GOTO);
  punit->goto_dest.x = x;
  punit->goto_dest.y = y;
  send_unit_info(nullptr, punit);
  do_unit_goto(punit, GOTO_MOVE_ANY, false);
}

} // namespace

struct unit *search_best_target(struct player *pplayer, struct city *pcity,
                                struct unit *punit)
{
  // A unit that can attack more than once gets half its remaining moves, which leaves the other
  // half for the way home. A unit that attacks once may spend them all. With four full moves left
  // the first kind reaches two moves far.
  int range = unit_flag(punit, F_ONEATTACK) ? punit->moves_left
                                            : punit->moves_left / 2;

  // Without this floor a unit with a single move left would have a range of half a move.
  if (range < SINGLE_MOVE) {
    range = SINGLE_MOVE;
  }
  freelog(LOG_DEBUG,
          "doing autoattack for %s (%d/%d) in %s, range %d(%d), "
          "city_options %d",
          unit_type(punit)->name, punit->x, punit->y, pcity->name, range,
          punit->moves_left, static_cast<int>(pcity->city_options));

  struct unit *best = nullptr;
  int best_value = 0;

  square_iterate(punit->x, punit->y, range, x, y) {
    struct tile *ptile = map_get_tile(x, y);

    // Cities are left out even when enemy units stand in them, so automatic attacks strike units
    // in the open.
    if (same_pos(punit->x, punit->y, x, y) || ptile->city
        || unit_list_size(&ptile->units) == 0
        || !is_enemy_unit_tile(ptile, pplayer)) {
      continue;
    }
    freelog(LOG_DEBUG, "found enemy unit/stack at %d,%d", x, y);

    // The defender depends on the attacker, so a stack is judged by the unit that would meet this
    // one, not by its weakest member.
    struct unit *enemy = get_defender(punit, x, y);

    if (!enemy) {
      continue;
    }
    freelog(LOG_DEBUG, "defender is %s", unit_type(enemy)->name);

    // The cast relies on the move types being numbered from 1 in the same order as the four attack
    // options. Reordering either enum would make cities attack the wrong kinds.
    const enum city_options option =
        static_cast<enum city_options>(unit_type(enemy)->move_type - 1);

    if (!is_city_option_set(pcity, option)) {
      freelog(LOG_DEBUG, "wrong target type");
      continue;
    }

    const int move_cost = calculate_move_cost(punit, x, y);

    // Lying within the square is not enough: the cost of the move has to fit in the range as well.
    if (move_cost > range) {
      freelog(LOG_DEBUG, "too far away: %d", move_cost);
      continue;
    }
    if ((ai_handicap(pplayer, H_TARGETS)
         && !map_is_known_and_seen(x, y, pplayer))
        || !can_player_see_unit_at(pplayer, enemy, x, y)) {
      freelog(LOG_DEBUG, "can't see %s at (%d,%d)", unit_type(enemy)->name, x,
              y);
      continue;
    }
    if (!can_unit_attack_all_at_tile(punit, x, y)) {
      freelog(LOG_DEBUG, "%s at (%d,%d) cannot attack at (%d,%d)",
              unit_type(punit)->name, punit->x, punit->y, x, y);
      continue;
    }

    // A defender of strength 2 with 10 hit points and no cargo room is worth 2 + 5 + 0 = 7. One of
    // strength 1 with 20 hit points that can carry units is worth 1 + 10 + 1 = 12 and is
    // preferred.
    const int value = unit_type(enemy)->defense_strength + enemy->hp / 2
                      + (get_transporter_capacity(enemy) > 0 ? 1 : 0);

    /* Among equals the last one found wins. */
    if (!best || value >= best_value) {
      best = enemy;
      best_value = value;
    }
  } square_iterate_end;

  if (!best) {
    return nullptr;
  }
  freelog(LOG_DEBUG, "chosen target=%s (%d/%d)", unit_type(best)->name,
          best->x, best->y);

  /* Stronger than 1.5 times our attack: left to the player. */
  if (2 * unit_type(best)->defense_strength
      > 3 * unit_type(punit)->attack_strength) {
    // The comparison is done in whole numbers. With attack 4, a defence of 6 gives 12 > 12 and is
    // still accepted, while 7 gives 14 > 12 and is refused.
    notify_player_ex(unit_owner(punit), punit->x, punit->y, E_NOEVENT,
                     "Game: Auto-Attack: %s's %s found a too tough enemy (%s)",
                     pcity->name, unit_type(punit)->name,
                     unit_type(best)->name);
    // Since auto_attack_city takes units under automatic control, this one is passed over until
    // control is switched on again, and the message is not repeated each turn.
    punit->ai.control = false;
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
    return nullptr;
  }
  return best;
}

void auto_attack_with_unit(struct player *pplayer, struct city *pcity,
                           struct unit *punit)
{
  struct unit *enemy = search_best_target(pplayer, pcity, punit);

  if (!enemy) {
    return;
  }
  freelog(LOG_DEBUG, "launching attack");
  notify_player_ex(unit_owner(punit), enemy->x, enemy->y, E_NOEVENT,
                   "Game: Auto-Attack: %s's %s attacking %s's %s", pcity->name,
                   unit_type(punit)->name, unit_owner(enemy)->name,
                   unit_type(enemy)->name);

  // The id and the home position are copied first, because neither the unit nor the city pointer
  // can be relied on after the fight.
  const int unit_id = punit->id;
  const int city_x = pcity->x, city_y = pcity->y;

  goto_and_run(punit, enemy->x, enemy->y);
  punit = find_unit_by_id(unit_id);
  if (!punit) {
    return;
  }
  // The way back starts at once with whatever moves the attack left.
  goto_and_run(punit, city_x, city_y);
  punit = find_unit_by_id(unit_id);
  // A unit that is home becomes idle and so can be picked by auto_attack_city again. One that is
  // still on its way is not made idle here.
  if (punit && same_pos(punit->x, punit->y, city_x, city_y)) {
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
  }
}

void auto_attack_city(struct player *pplayer, struct city *pcity)
{
  const int city_id = pcity->id;
  const int city_x = pcity->x, city_y = pcity->y;

  // The ids are collected before the first attack, since units leave and rejoin the tile's list
  // while the loop runs.
  for (int id : unit_list_ids(&map_get_tile(city_x, city_y)->units)) {
    struct unit *punit = find_unit_by_id(id);

    // An earlier attack in this loop may have changed the world, so the city is looked up anew for
    // each unit, and the loop ends when it is gone.
    pcity = find_city_by_id(city_id);
    if (!pcity) {
      return;
    }
    if (punit && same_pos(punit->x, punit->y, city_x, city_y)
        && punit->ai.control && punit->activity == ACTIVITY_IDLE
        && is_military_unit(punit)) {
      auto_attack_with_unit(pplayer, pcity, punit);
    }
  }
}

void auto_attack_player(struct player *pplayer)
{
  freelog(LOG_DEBUG, "doing auto_attack for: %s", pplayer->name);

  // Ids are used here for the same reason as with units: the player's city list may change during
  // the attacks.
  std::vector<int> city_ids;

  city_list_iterate(&pplayer->cities, pcity) {
    city_ids.push_back(pcity->id);
  } city_list_iterate_end;
  for (int id : city_ids) {
    struct city *pcity = player_find_city_by_id(pplayer, id);

    // A city in disorder sends nobody out.
    if (pcity && city_attacks_anything(pcity) && pcity->anarchy == 0) {
      auto_attack_city(pplayer, pcity);
    }
  }

  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = player_find_unit_by_id(pplayer, id);

    // Full moves mean that the unit has not moved yet this turn. This keeps units that were just
    // sent out by the city loop from being driven on a second time.
    if (punit && punit->ai.control && is_military_unit(punit)
        && punit->activity == ACTIVITY_GOTO
        && punit->moves_left == unit_move_rate(punit)) {
      do_unit_goto(punit, GOTO_MOVE_ANY, false);
    }
  }
}

void auto_attack(void)
{
  // The timer is kept between turns and handed back for reuse, so a new one is not needed for
  // every call.
  auto_attack_timer =
      renew_timer_start(auto_attack_timer, TIMER_CPU, TIMER_ACTIVE);
  shuffled_players_iterate(pplayer) {
    auto_attack_player(pplayer);
  } shuffled_players_iterate_end;
  freelog(LOG_VERBOSE, "autoattack consumed %g milliseconds.",
          1000.0 * read_timer_seconds(auto_attack_timer));
}
