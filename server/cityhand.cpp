/*
 * cityhand: PLACEHOLDER bodies until the city requests are written;
 * every request is ignored.
 */
#include "cityhand.h"

void handle_city_sell(struct player *pplayer,
                      struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_buy(struct player *pplayer, struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_change(struct player *pplayer,
                        struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_worklist(struct player *pplayer,
                          struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_make_specialist(struct player *pplayer,
                                 struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_make_worker(struct player *pplayer,
                             struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_change_specialist(struct player *pplayer,
                                   struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_rename(struct player *pplayer,
                        struct packet_city_request *preq)
{
  (void) pplayer;
  (void) preq;
}

void handle_city_refresh(struct player *pplayer,
                         struct packet_generic_integer *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_city_options(struct player *pplayer,
                         struct packet_generic_values *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_city_name_suggest_req(struct connection *pconn,
                                  struct packet_generic_integer *packet)
{
  (void) pconn;
  (void) packet;
}

/* PLACEHOLDER until the city requests are written. */
void really_handle_city_buy(struct player *pplayer, struct city *pcity)
{
  (void) pplayer;
  (void) pcity;
}

/* PLACEHOLDER until the city requests are written. */
void really_handle_city_sell(struct player *pplayer, struct city *pcity,
                             int id)
{
  (void) pplayer;
  (void) pcity;
  (void) id;
}
