/*
 * aishared: move checks, nearest city, passengers, build choices and unit
 * ratings shared by the server and the computer players.
 */
#include "aishared.h"

#include "city.h"
#include "combat.h"
#include "game.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

/* The "no choice yet" mark of a build choice. */
#define AI_CHOICE_UNSET 199

/* The divisor that turns power x hit points x firepower into a
 * rating. */
#define AI_RATING_DIVISOR 30

int could_unit_move_to_tile(struct unit *punit, int x, int y)
{
  const enum unit_move_result result = test_unit_move_to_tile(
      punit->type, unit_owner(punit), ACTIVITY_IDLE, false, punit->x, punit->y,
      x, y, unit_flag(punit, F_IGZOC));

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
    } city_list_iterate_end;
  } players_iterate_end;

  return pc;
}

struct unit *other_passengers(struct unit *punit)
{
  unit_list_iterate(map_get_tile(punit->x, punit->y)->units, aunit) {
    if (is_ground_unit(aunit) && aunit != punit) {
      return aunit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

void init_choice(struct ai_choice *choice)
{
  choice->choice = AI_CHOICE_UNSET;
  choice->want = 0;
  choice->type = CT_BUILDING;
}

int unittype_att_rating(int type, bool veteran, int moves_left, int hp)
{
  const long long power = base_get_attack_power(type, veteran, moves_left);

  return static_cast<int>(power * hp * get_unit_type(type)->firepower
                          / AI_RATING_DIVISOR);
}

int unit_att_rating(const struct unit *punit)
{
  return unittype_att_rating(punit->type, punit->veteran, SINGLE_MOVE,
                             punit->hp);
}

int unit_def_rating_basic(const struct unit *punit)
{
  const long long power = base_get_defense_power(punit);

  return static_cast<int>(power * punit->hp * unit_type(punit)->firepower
                          / AI_RATING_DIVISOR);
}

int unit_def_rating_basic_sq(const struct unit *punit)
{
  const long long v = unit_def_rating_basic(punit);

  return static_cast<int>(v * v);
}
