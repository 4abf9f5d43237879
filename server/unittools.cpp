/*
 * unittools: PLACEHOLDER bodies until the unit rules are written.
 */
#include "unittools.h"

#include "city.h"
#include "game.h"
#include "idex.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "srv_main.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"

/* PLACEHOLDER: the unit gets its id and enters the id index, its owner's
 * list and its tile, and is sent (to its owner, see send_unit_info); its
 * vision, contact and the city updates come with the unit rules. */
struct unit *create_unit(struct player *pplayer, int x, int y, int type,
                         bool make_veteran, int homecity_id, int moves_left)
{
  qv_assert(is_normal_map_pos(x, y));

  const int id = get_next_id_number();

  if (id == 0) {
    return nullptr;
  }

  struct unit *punit = create_unit_virtual(pplayer, nullptr, type, make_veteran);

  punit->id = id;
  idex_register_unit(punit);
  punit->x = x;
  punit->y = y;

  const struct city *pcity = find_city_by_id(homecity_id);

  punit->homecity = (pcity && !unit_flag(punit, F_NOHOME)) ? homecity_id : 0;
  if (moves_left >= 0) {
    punit->moves_left = MIN(moves_left, unit_move_rate(punit));
  }

  unit_list_insert(&pplayer->units, punit);
  unit_list_insert(&map_get_tile(x, y)->units, punit);
  send_unit_info(nullptr, punit);
  return punit;
}

void package_unit(const struct unit *punit, struct packet_unit_info *packet)
{
  packet->id = punit->id;
  packet->owner = punit->owner;
  packet->x = punit->x;
  packet->y = punit->y;
  packet->veteran = punit->veteran;
  packet->homecity = punit->homecity;
  packet->type = punit->type;
  packet->movesleft = punit->moves_left;
  packet->hp = punit->hp;
  packet->activity = punit->activity;
  packet->activity_count = punit->activity_count;
  packet->unhappiness = punit->unhappiness;
  packet->upkeep = punit->upkeep;
  packet->upkeep_food = punit->upkeep_food;
  packet->upkeep_gold = punit->upkeep_gold;
  packet->ai = punit->ai.control;
  packet->fuel = punit->fuel;
  if (punit->goto_dest.x != -1 && punit->goto_dest.y != -1) {
    packet->goto_dest_x = punit->goto_dest.x;
    packet->goto_dest_y = punit->goto_dest.y;
  } else {
    /* Never a normal map position. */
    packet->goto_dest_x = 255;
    packet->goto_dest_y = 255;
  }
  packet->activity_target = punit->activity_target;
  packet->paradropped = punit->paradropped;
  packet->connecting = punit->connecting;
  packet->done_moving = punit->done_moving;

  int occupy = 0;

  unit_list_iterate(map_get_tile(punit->x, punit->y)->units, other) {
    if (other->transported_by == punit->id) {
      occupy++;
    }
  } unit_list_iterate_end;
  packet->occupy = occupy;
  packet->carried = punit->transported_by != -1;
}

/* PLACEHOLDER until vision is written: whatever dest asks for, only the
 * owner's connections get the unit (every receiver the rules will allow
 * includes them). */
void send_unit_info(struct player *dest, struct unit *punit)
{
  struct player *owner = unit_owner(punit);
  struct packet_unit_info info = {};

  if (dest && dest != owner) {
    return;
  }
  package_unit(punit, &info);
  lsend_packet_unit_info(&owner->connections, &info);
}

/* PLACEHOLDER: no unit packet is sent yet. */
void send_all_known_units(struct conn_list *dest)
{
  (void) dest;
}

/* PLACEHOLDER: units keep their hit points, fuel and type. */
void player_restore_units(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: no activity advances yet. */
void update_unit_activities(struct player *pplayer)
{
  (void) pplayer;
}

/* ---- added with the player rules ---------------------------------------- */

#include "game.h"
#include "unittype.h"

void wipe_unit(struct unit *punit)
{
  game_remove_unit(punit);
}

void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose)
{
  (void) pplayer;
  (void) aplayer;
  (void) verbose;
}

bool unit_profits_of_watchtower(const struct unit *punit)
{
  return is_ground_unit(punit)
         && num_known_tech_with_flag(unit_owner(punit), TF_WATCHTOWER) > 0;
}

int get_watchtower_vision(const struct unit *punit)
{
  const int base_vision = unit_type(punit)->vision_range;

  qv_assert(base_vision > 0);
  qv_assert(game.watchtower_vision > 0);
  qv_assert(game.watchtower_extra_vision >= 0);
  return MAX(base_vision + game.watchtower_extra_vision,
             game.watchtower_vision);
}
