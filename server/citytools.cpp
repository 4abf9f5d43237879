/*
 * citytools: PLACEHOLDER bodies until the city rules are written.
 */
#include "citytools.h"

#include "city.h"
#include "game.h"
#include "improvement.h"

bool nocity_send = false;

/* PLACEHOLDER: no city packet is sent yet. */
void send_player_cities(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: no city packet is sent yet. */
void send_all_known_cities(struct conn_list *dest)
{
  (void) dest;
}

struct city *find_city_wonder(int id)
{
  if (id < 0 || id >= B_LAST) {
    return nullptr;
  }
  return find_city_by_id(game.global_wonders[id]);
}

/* PLACEHOLDER: the workers stay where they are. */
void check_city_workers(struct player *pplayer)
{
  (void) pplayer;
}
