/*
 * cityhand: the city requests of clients.
 *
 * Placeholder: the handlers the request dispatcher calls; the city rules
 * come later.
 */
#ifndef ZYR_CITYHAND_H
#define ZYR_CITYHAND_H

#include "packets.h"

struct city;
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

/* PLACEHOLDERS (added for the computer players) until the city requests
 * are written: buying and selling refuse, changing nothing. */
void really_handle_city_buy(struct player *pplayer, struct city *pcity);
void really_handle_city_sell(struct player *pplayer, struct city *pcity,
                             int id);

#endif /* ZYR_CITYHAND_H */
