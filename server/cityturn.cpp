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

/* ---- added with the unit rules ------------------------------------------ */

#include "city.h"
#include "unittools.h"

void city_refresh(struct city *pcity)
{
  generic_city_refresh(pcity, true, send_unit_info);
}

void auto_arrange_workers(struct city *pcity)
{
  (void) pcity;
}

bool city_reduce_size(struct city *pcity, int pop_loss)
{
  (void) pcity;
  (void) pop_loss;
  return true;
}
