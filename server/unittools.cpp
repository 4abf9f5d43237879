/*
 * unittools: PLACEHOLDER bodies until the unit rules are written.
 */
#include "unittools.h"

#include <vector>

#include "citytools.h"
#include "cityturn.h"
#include "improvement.h"
#include "maphand.h"
#include "plrhand.h"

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
#include "unittype.h"

std::vector<int> unit_list_ids(const struct unit_list *units)
{
  std::vector<int> ids;

  unit_list_iterate(units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  return ids;
}

struct unit *create_unit(struct player *pplayer, int x, int y, int type,
                         bool make_veteran, int homecity_id, int moves_left)
{
  return create_unit_full(pplayer, x, y, type, make_veteran, homecity_id,
                          moves_left, -1);
}

namespace {

/* Units can block work on a tile: every city within reach looks again. */
void update_city_tiles_around(int x, int y)
{
  city_map_iterate_outwards(cx, cy) {
    int x1, y1;

    if (base_city_map_to_map(&x1, &y1, x, y, cx, cy)) {
      struct city *pcity = map_get_city(x1, y1);

      if (pcity) {
        update_city_tile_status_map(pcity, x, y);
      }
    }
  } city_map_iterate_outwards_end;
  sync_cities();
}

}  // namespace

struct unit *create_unit_full(struct player *pplayer, int x, int y, int type,
                              bool make_veteran, int homecity_id,
                              int moves_left, int hp_left)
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

  struct city *pcity = find_city_by_id(homecity_id);

  punit->homecity = (pcity && !unit_flag(punit, F_NOHOME)) ? homecity_id : 0;
  if (hp_left >= 0) {
    punit->hp = hp_left;
  }
  if (moves_left >= 0) {
    punit->moves_left = MIN(moves_left, unit_move_rate(punit));
  }

  unit_list_insert(&pplayer->units, punit);
  unit_list_insert(&map_get_tile(x, y)->units, punit);
  if (pcity && !unit_flag(punit, F_NOHOME)) {
    qv_assert(city_owner(pcity) == pplayer);
    unit_list_insert(&pcity->units_supported, punit);
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
  }
  send_unit_info(nullptr, punit);
  update_city_tiles_around(x, y);
  return punit;
}

void wipe_unit(struct unit *punit)
{
  const int x = punit->x;
  const int y = punit->y;
  struct player *powner = unit_owner(punit);
  struct city *phome = player_find_city_by_id(powner, punit->homecity);
  struct packet_generic_integer packet = {};

  unit_list_iterate(&map_get_tile(x, y)->units, pcargo) {
    if (pcargo->transported_by == punit->id) {
      pcargo->transported_by = -1;
    }
  } unit_list_iterate_end;

  packet.value = punit->id;
  players_iterate(pplayer) {
    if (map_is_known_and_seen(x, y, pplayer)) {
      lsend_packet_generic_integer(&pplayer->connections, PACKET_REMOVE_UNIT,
                                   &packet);
    }
  } players_iterate_end;
  game_remove_unit(punit);
  update_city_tiles_around(x, y);

  struct city *pcity = map_get_city(x, y);

  if (phome) {
    city_refresh(phome);
    send_city_info(city_owner(phome), phome);
  }
  if (pcity && pcity != phome) {
    city_refresh(pcity);
    send_city_info(city_owner(pcity), pcity);
  }
  if (pcity && unit_list_size(&map_get_tile(x, y)->units) == 0) {
    send_city_info(nullptr, pcity);
  }
}

void bounce_unit(struct unit *punit, bool verbose)
{
  if (verbose) {
    notify_player(unit_owner(punit), "Game: Disbanded your %s.",
                  unit_name(punit->type));
  }
  wipe_unit(punit);
}

namespace {

void throw_units_from_illegal_cities(struct player *pplayer, bool verbose)
{
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = find_unit_by_id(id);

    if (!punit) {
      continue;
    }

    struct city *pcity = map_get_city(punit->x, punit->y);

    if (pcity && !pplayers_allied(city_owner(pcity), pplayer)) {
      bounce_unit(punit, verbose);
    }
  }
}

void resolve_stack_conflicts(struct player *pplayer, struct player *aplayer,
                             bool verbose)
{
  for (int id : unit_list_ids(&pplayer->units)) {
    struct unit *punit = find_unit_by_id(id);

    if (!punit) {
      continue;
    }

    const int x = punit->x;
    const int y = punit->y;
    struct tile *ptile = map_get_tile(x, y);

    if (!is_non_allied_unit_tile(ptile, pplayer)) {
      continue;
    }
    for (int other_id : unit_list_ids(&ptile->units)) {
      struct unit *other = find_unit_by_id(other_id);

      if (other
          && (unit_owner(other) == pplayer || unit_owner(other) == aplayer
              || ptile->terrain == T_OCEAN)) {
        bounce_unit(other, verbose);
      }
    }
  }
}

}  // namespace

void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose)
{
  throw_units_from_illegal_cities(pplayer, verbose);
  throw_units_from_illegal_cities(aplayer, verbose);
  resolve_stack_conflicts(pplayer, aplayer, verbose);
  resolve_stack_conflicts(aplayer, pplayer, verbose);
}

void make_partisans(struct city *pcity)
{
  (void) pcity;
}

void pay_for_units(struct player *pplayer, struct city *pcity)
{
  int potential_gold = 0;

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (city_got_building(pcity, id)) {
      potential_gold += improvement_value(id);
    }
  }
  for (int id : unit_list_ids(&pcity->units_supported)) {
    struct unit *punit = find_unit_by_id(id);

    if (!punit) {
      continue;
    }
    if (pplayer->economic.gold + potential_gold < punit->upkeep_gold) {
      notify_player_ex(pplayer, -1, -1, E_UNIT_LOST,
                       "Not enough gold. %s disbanded",
                       unit_name(punit->type));
      wipe_unit(punit);
    } else {
      pplayer->economic.gold -= punit->upkeep_gold;
    }
  }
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

/* PLACEHOLDER until the unit rules are written: no enemies are seen. */
bool enemies_at(struct unit *punit, int x, int y)
{
  (void) punit;
  (void) x;
  (void) y;
  return false;
}

/* PLACEHOLDER until huts are written. */
int find_a_unit_type(int role, int role_tech)
{
  (void) role_tech;
  return get_role_unit(role, 0);
}
