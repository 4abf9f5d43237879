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
#include "unit.h"
#include "unittype.h"

/* PLACEHOLDER: the unit gets its id and enters the id index, its owner's
 * list and its tile; its vision, the unit packets, contact and the city
 * updates come with the unit rules. */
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
  return punit;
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
