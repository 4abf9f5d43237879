/*
 * The packets that start a game, as a server sends them, for client tests
 * on a FakeServer: the login reply, the default rules, the players, the
 * map and the game state.
 */
#pragma once

#include "packets.h"
#include "tech.h" /* A_UNSET */

struct FakeServer;

namespace fake_game {

struct options {
  int gold = 0;     /* of every player */
  int foodbox = 0;  /* 0: no granary at all */
  int researching = A_UNSET;
};

/* The login reply (accepted), our connection id 1. */
void login(FakeServer &server);
/* The default rules as the server sends them at game start. */
void send_rules(FakeServer &server);
/* Player p of the default nations, alive, knowing only None. */
struct packet_player_info player(int p, const options &opts = {});
/* Logs in; two players of the default nations, we are player 0, a 40x25
 * map; the game runs. */
void start_game(FakeServer &server, const options &opts = {});
/* A tile the server shows us (held until the next deliver). */
void tile(FakeServer &server, int x, int y, int terrain, int known,
          int special = 0);
/* A city of size 3 with its centre worked and a palace. */
struct packet_city_info city(int id, int owner, int x, int y);

}  // namespace fake_game
