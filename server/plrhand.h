/*
 * plrhand: the player information packets, player slots, contact and the
 * turn order, research, tax rates and government, pacts, the death of
 * players and civil war, and the player requests of clients.  The
 * notifications to players are in notify.h.
 *
 * plrhand.cpp holds player information, slots, contact and turn order;
 * plrhand_research.cpp research; plrhand_gov.cpp rates and government;
 * plrhand_pacts.cpp pacts, death and civil war.
 */
#pragma once

#include "connection.h"
#include "packets.h"

struct player;

/* ---- player information ------------------------------------------------ */

enum plr_info_level {
  INFO_MINIMUM = 0,
  INFO_MEETING = 1,
  INFO_EMBASSY = 2,
  INFO_FULL = 3
};

/* For every player (or only src) and every connection of dest, one
 * PACKET_PLAYER_INFO with what that receiver may see. */
void send_player_info_c(struct player *src, struct conn_list *dest);
/* To the destination player's connections, or all game connections. */
void send_player_info(struct player *src, struct player *dest);

/* The level of a player's record that a receiver gets (none: a plain
 * connection without a player). */
enum plr_info_level player_info_level(const struct player *plr,
                                      const struct player *receiver);
/* The connections to answer the request in hand on: the player's current
 * connection, else all of its connections. */
struct conn_list *player_reply_dest(struct player *pplayer);

/* ---- player slots ------------------------------------------------------ */

void server_player_init(struct player *pplayer, bool initmap);
void server_remove_player(struct player *pplayer);

/* ---- contact and turn order -------------------------------------------- */

/* Two players' units or cities met at (x, y). */
void make_contact(struct player *pplayer1, struct player *pplayer2, int x,
                  int y);
/* make_contact of pplayer with the owners of the cities and units on the
 * normal position (x, y) and its neighbours. */
void maybe_make_contact(int x, int y, struct player *pplayer);

/* A new random order of all players for this turn. */
void shuffle_players(void);
/* The i-th player of the turn's order (0 <= i < game.nplayers). */
struct player *shuffled_player(int i);

/* The players of the turn's order, shuffled once per turn. */
#define shuffled_players_iterate(NAME_pplayer)                                \
  do {                                                                        \
    for (int NAME_pplayer##_index_ = 0;                                       \
         NAME_pplayer##_index_ < game.nplayers; NAME_pplayer##_index_++) {    \
      struct player *NAME_pplayer = shuffled_player(NAME_pplayer##_index_);
#define shuffled_players_iterate_end                                          \
  }                                                                           \
  }                                                                           \
  while (false)

/* The start of the turn of the player's cities. */
void begin_player_turn(struct player *pplayer);
/* The turn notices of every player's cities to dest (none: each player's
 * own connections), then the world-wide ones. */
void send_player_turn_notifications(struct conn_list *dest);

/* ---- research ---------------------------------------------------------- */

/* Adds research points; every advance they pay for is completed. */
void update_tech(struct player *plr, int bulbs);
/* The current research target is completed. */
void tech_researched(struct player *plr);
/* Whether found_new_tech takes the advance: the future advance, or one
 * that exists, is not known and whose root requirement is known. */
bool is_valid_new_tech(const struct player *plr, int tech);
/* The player gains the advance by any means; an advance that
 * is_valid_new_tech refuses is logged and ignored.  With saving_bulbs the
 * points collected towards the current target are kept. */
void found_new_tech(struct player *plr, int tech_found, bool was_discovery,
                    bool saving_bulbs);
/* One more future advance, and one more advance researched. */
void found_new_future_tech(struct player *pplayer);
/* Switches the current target (a reachable advance), with the switching
 * penalty of the turn. */
void choose_tech(struct player *plr, int tech);
/* The long-term goal (an advance, or A_UNSET for none). */
void choose_tech_goal(struct player *plr, int tech);
/* The next step towards the goal becomes the target; FALSE when there is
 * none. */
bool choose_goal_tech(struct player *plr);
/* A random reachable advance becomes the target (the future advance when
 * none is reachable); positive points are lost. */
void choose_random_tech(struct player *plr);
/* The player's advances at the start of the game, with tech_count random
 * extra ones, and the first research target. */
void init_tech(struct player *plr, int tech_count);
/* pplayer takes a random advance that target knows (conquest). */
void get_a_tech(struct player *pplayer, struct player *target);
/* The Great Library's gift of the turn. */
void great_library(struct player *pplayer);
/* The research cost of an advance gained by treaty, for free, or by
 * conquest. */
void do_dipl_cost(struct player *pplayer);
void do_free_cost(struct player *pplayer);
void do_conquer_cost(struct player *pplayer);

/* ---- rates, government and revolution ---------------------------------- */

/* Once a turn: the revolution counts down. */
void update_revolution(struct player *pplayer);
/* Fits the rates to the player's government and tells the player which
 * rates changed. */
void check_player_government_rates(struct player *pplayer);

/* ---- pacts, death and civil war ---------------------------------------- */

/* Kills every player without units and cities, and every player marked
 * dying. */
void kill_dying_players(void);
void kill_player(struct player *pplayer);
/* Draws whether the fall of the capital splits the player's empire. */
bool civil_war_triggered(struct player *pplayer);
/* Splits the player: half of its cities go to a new computer player.
 * Nothing happens when no playable nation is free for the rebels. */
void civil_war(struct player *pplayer);
/* The rebel player in the next slot, or none when no nation is free. */
struct player *split_player(struct player *pplayer);
/* A free playable nation, preferably one of choices (ended by -1; may be
 * none); NO_NATION_SELECTED when every playable nation is taken. */
int pick_available_nation(const int *choices);

/* ---- player requests --------------------------------------------------- */

void handle_player_rates(struct player *pplayer,
                         struct packet_player_request *preq);
void handle_player_revolution(struct player *pplayer);
void handle_player_government(struct player *pplayer,
                              struct packet_player_request *preq);
void handle_player_research(struct player *pplayer,
                            struct packet_player_request *preq);
void handle_player_tech_goal(struct player *pplayer,
                             struct packet_player_request *preq);
void handle_player_cancel_pact(struct player *pplayer,
                               struct packet_generic_values *packet);
void handle_player_attribute_chunk(struct player *pplayer,
                                   struct packet_attribute_chunk *chunk);
void handle_player_attribute_block(struct player *pplayer);
