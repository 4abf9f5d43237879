/*
 * cityturn: PLACEHOLDER bodies until the city rules are written.
 */
#include "cityturn.h"

/* PLACEHOLDER: the cities do not grow, build or pay upkeep yet. */
void update_city_activities(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: nothing is prepared at the start of the turn yet. */
void begin_cities_turn(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER: there are no turn notices yet. */
void send_city_turn_notifications(struct conn_list *dest, struct city *pcity)
{
  (void) dest;
  (void) pcity;
}

/* PLACEHOLDER: there are no turn notices yet. */
void send_global_city_turn_notifications(struct conn_list *dest)
{
  (void) dest;
}

/* ---- added with the player rules ---------------------------------------- */

#include "city.h"
#include "player.h"

void city_refresh(struct city *pcity)
{
  generic_city_refresh(pcity, false, nullptr);
}

void global_city_refresh(struct player *pplayer)
{
  city_list_iterate(pplayer->cities, pcity) {
    city_refresh(pcity);
  } city_list_iterate_end;
}

void auto_arrange_workers(struct city *pcity)
{
  (void) pcity;
}

void remove_obsolete_buildings(struct player *pplayer)
{
  (void) pplayer;
}
