/*
 * aiunit: unit dispatcher, roles and ratings of the computer players.
 */
#include "aiunit.h"

#include "aidata.h"
#include "aisettler.h"
#include "combat.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"

int simple_ai_types[U_LAST + 1];

/* The divisor that turns power x hit points x firepower into a
 * rating. */
#define AI_RATING_DIVISOR 30
/* Carriers and large transports carry this many units or more. */
#define AI_SIMPLE_MAX_CAPACITY 7

void update_simple_ai_types(void)
{
  int i = 0;

  for (int id = 0; id < game.num_unit_types && id < U_LAST; id++) {
    const struct unit_type *ptype = get_unit_type(id);

    if (unit_type_exists(id) && !unit_type_flag(id, F_NONMIL)
        && !unit_type_flag(id, F_MISSILE)
        && !unit_type_flag(id, F_NO_LAND_ATTACK)
        && ptype->move_type != AIR_MOVING
        && ptype->transport_capacity <= AI_SIMPLE_MAX_CAPACITY) {
      simple_ai_types[i++] = id;
    }
  }
  /* At most U_LAST types are listed: the end mark has its own entry. */
  qv_assert(i <= U_LAST);
  simple_ai_types[i] = U_LAST;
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

int unit_att_rating_now(const struct unit *punit)
{
  return unittype_att_rating(punit->type, punit->veteran, punit->moves_left,
                             punit->hp);
}

int unit_att_rating_sq(const struct unit *punit)
{
  const long long v = unit_att_rating(punit);

  return static_cast<int>(v * v);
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

void ai_unit_new_role(struct unit *punit, enum ai_unit_task task, int x,
                      int y)
{
  struct unit *charge = find_unit_by_id(punit->ai.charge);
  struct unit *bodyguard = find_unit_by_id(punit->ai.bodyguard);

  if (task == AIUNIT_NONE || task == AIUNIT_DEFEND_HOME) {
    ai_clear_ferry(punit);
  }

  if (punit->activity == ACTIVITY_GOTO) {
    /* PLACEHOLDER until the activity request exists: the activity is set
     * here and the owner learns it with the next unit packet. */
    set_unit_activity(punit, ACTIVITY_IDLE);
  }

  if (punit->ai.ai_role == AIUNIT_BUILD_CITY) {
    if (is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)) {
      remove_city_from_minimap(punit->goto_dest.x, punit->goto_dest.y);
    } else {
      freelog(LOG_ERROR, "city founder %d had no site to give back",
              punit->id);
    }
  }

  if (charge && charge->ai.bodyguard == punit->id) {
    charge->ai.bodyguard = 0;
  }
  punit->ai.charge = 0;

  punit->ai.ai_role = task;
  if (x == -1 && y == -1) {
    punit->goto_dest.x = -1;
    punit->goto_dest.y = -1;
  } else {
    qv_assert(is_normal_map_pos(x, y));
    punit->goto_dest.x = x;
    punit->goto_dest.y = y;
  }

  if (task == AIUNIT_NONE && bodyguard && bodyguard != punit) {
    ai_unit_new_role(bodyguard, AIUNIT_NONE, -1, -1);
  }

  if (task == AIUNIT_BUILD_CITY) {
    qv_assert(is_normal_map_pos(x, y));
    add_city_to_minimap(x, y);
  }
}

void ai_manage_units(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER until unit roles are written. */
int ai_wants_role_unit(struct player *pplayer, struct city *pcity, int role,
                       int want)
{
  (void) pplayer;
  (void) want;
  return best_role_unit(pcity, role);
}

void ai_choose_role_unit(struct player *pplayer, struct city *pcity,
                         struct ai_choice *choice, int role, int want)
{
  const int type = ai_wants_role_unit(pplayer, pcity, role, want);

  if (type != U_LAST) {
    choice->choice = type;
  }
}
