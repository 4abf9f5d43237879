/*
 * cityhand: the city requests of clients: sell, buy, change production,
 * worklist, workers and specialists, rename, options, refresh and a name
 * for a new city.  Computer players sell and buy through the really_
 * functions.
 */
#pragma once

#include "packets.h"

struct city;
struct connection;
struct player;

void handle_city_sell(struct player *pplayer,
                      struct packet_city_request *preq);
void handle_city_buy(struct player *pplayer, struct packet_city_request *preq);
void handle_city_change(struct player *pplayer,
                        struct packet_city_request *preq);
void handle_city_worklist(struct player *pplayer,
                          struct packet_city_request *preq);
void handle_city_make_specialist(struct player *pplayer,
                                 struct packet_city_request *preq);
void handle_city_make_worker(struct player *pplayer,
                             struct packet_city_request *preq);
void handle_city_change_specialist(struct player *pplayer,
                                   struct packet_city_request *preq);
void handle_city_rename(struct player *pplayer,
                        struct packet_city_request *preq);
void handle_city_refresh(struct player *pplayer,
                         struct packet_generic_integer *packet);
void handle_city_options(struct player *pplayer,
                         struct packet_generic_values *packet);
void handle_city_name_suggest_req(struct connection *pconn,
                                  struct packet_generic_integer *packet);

/* The actions behind selling and buying, with their rule checks; pcity
 * belongs to pplayer. */
void really_handle_city_sell(struct player *pplayer, struct city *pcity,
                             int id);
void really_handle_city_buy(struct player *pplayer, struct city *pcity);
