/* The packets with which a server starts a game, sent from a fake server
 * end: the login reply, the default rules and the start of the game. */
#pragma once

#include "fake_server.h"
#include "packets.h"

/* The login accepted, connection id 1 (delivered). */
void send_login_accepted(FakeServer *server);
/* The default rules as the server sends them at game start; the client's
 * tables are then filled from the packets alone (delivered). */
void send_default_rules(FakeServer *server);
/* A map of the size, wrapping east to west (delivered). */
void send_map_info(FakeServer *server, int xsize, int ysize);
/* The game running, between a freeze and a thaw hint as the server does
 * it (which also sets the agents going) (delivered). */
void send_game_running(FakeServer *server);
/* An idle unit at full health (10 hit points) with 3 moves left. */
struct packet_unit_info unit_info_packet(int id, int owner, int x, int y,
                                         int type, int homecity = 0);
