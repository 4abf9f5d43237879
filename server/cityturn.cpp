/*
 * cityturn: PLACEHOLDER bodies until the city rules are written.
 */
#include "cityturn.h"

#include "city.h"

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

/* PLACEHOLDER until the city rules are written: the workers stay where
 * they are; the city is refreshed. */
void auto_arrange_workers(struct city *pcity)
{
  generic_city_refresh(pcity, true, nullptr);
}

/* PLACEHOLDER until the city rules are written: the plain refresh. */
void city_refresh(struct city *pcity)
{
  generic_city_refresh(pcity, true, nullptr);
}
