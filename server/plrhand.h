/*
 * plrhand: notifications to players and connections, the player
 * information packets, player slots, and the player requests of clients.
 */
#ifndef ZYR_PLRHAND_H
#define ZYR_PLRHAND_H

#include <cstdarg>

#include "connection.h"
#include "events.h"
#include "packets.h"

struct player;

/* ---- notifications ------------------------------------------------------
 * A notification is a PACKET_CHAT_MSG with a text (cut to MAX_LEN_MSG - 1
 * characters), a map position and an event kind.  A receiver gets the
 * position only while the game runs (or is over) and only when its player
 * knows the tile; an observer without a player gets every position.  The
 * texts carry their own "Game: " or "Server: " prefix. */
void vnotify_conn_ex(struct conn_list *dest, int x, int y,
                     enum event_type event, const char *format,
                     va_list vargs) __attribute__((format(printf, 5, 0)));
void notify_conn_ex(struct conn_list *dest, int x, int y,
                    enum event_type event, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void notify_conn(struct conn_list *dest, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* To the player's connections, or (no player) to every game connection. */
void notify_player_ex(const struct player *pplayer, int x, int y,
                      enum event_type event, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void notify_player(const struct player *pplayer, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* To every player holding an embassy with pplayer, except pplayer and
 * pexclude. */
void notify_embassies(const struct player *pplayer,
                      const struct player *pexclude, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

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

/* ---- player slots ------------------------------------------------------ */

void server_player_init(struct player *pplayer, bool initmap);
void server_remove_player(struct player *pplayer);
/* Removes the players that the last request or turn killed. */
void kill_dying_players(void);

/* ---- player requests ---------------------------------------------------- */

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


/* ---- added with the turn loop ------------------------------------------ */

/* A new random order of all players for this turn. */
void shuffle_players(void);
/* The i-th player of the turn's order (0 <= i < game.nplayers). */
struct player *shuffled_player(int i);

/* The players of the turn's order, shuffled once per turn. */
#define shuffled_players_iterate(NAME_pplayer)                               \
  do {                                                                       \
    for (int NAME_pplayer##_index_ = 0;                                      \
         NAME_pplayer##_index_ < game.nplayers; NAME_pplayer##_index_++) {   \
      struct player *NAME_pplayer = shuffled_player(NAME_pplayer##_index_);
#define shuffled_players_iterate_end                                         \
  }                                                                          \
  } while (false)

/* The start of the turn of the player's cities. */
void begin_player_turn(struct player *pplayer);
/* The turn notices of every player's cities to dest (none: each player's
 * own connections), then the world-wide ones. */
void send_player_turn_notifications(struct conn_list *dest);

/* PLACEHOLDER until contact is written: nothing happens. */
void make_contact(struct player *pplayer1, struct player *pplayer2, int x,
                  int y);

/* The player's advances at the start of the game.  PLACEHOLDER until
 * research is written: only the advances every player and the nation
 * start with; the random extra advances and the first research target
 * come with research. */
void init_tech(struct player *plr, int tech_count);
/* PLACEHOLDER until research is written: the library gives nothing. */
void great_library(struct player *pplayer);
/* PLACEHOLDER until revolutions are written: nothing changes. */
void update_revolution(struct player *pplayer);

/* ---- added with the operator commands ---------------------------------- */

/* PLACEHOLDER until tax rates are written: fits the player's rates to its
 * government. */
void check_player_government_rates(struct player *pplayer);


/* ---- added with the city rules ------------------------------------------ */

/* PLACEHOLDER until contact is written: nobody is met. */
void maybe_make_contact(int x, int y, struct player *pplayer);

/* PLACEHOLDER until civil war is written: never triggered (no draw). */
bool civil_war_triggered(struct player *pplayer);
/* PLACEHOLDER until civil war is written: nothing happens. */
void civil_war(struct player *pplayer);

/* Research.  PLACEHOLDER until research is written: the points are added
 * but complete nothing. */
void update_tech(struct player *plr, int bulbs);
/* PLACEHOLDER until research is written: the advance becomes known and
 * reachability is recomputed; an advance that is known, does not exist or
 * cannot be researched yet is refused. */
void found_new_tech(struct player *plr, int tech_found, bool was_discovery,
                    bool saving_bulbs);
/* Whether found_new_tech would take the advance. */
bool is_valid_new_tech(const struct player *plr, int tech);
/* PLACEHOLDER until research is written: no cost is applied. */
void do_free_cost(struct player *pplayer);
/* PLACEHOLDER until research is written: nothing is taken. */
void get_a_tech(struct player *pplayer, struct player *target);
/* PLACEHOLDER until research is written: no goal is followed. */
bool choose_goal_tech(struct player *plr);
/* A random reachable advance becomes the target (the future advance
 * when none is reachable); positive points are lost. */
void choose_random_tech(struct player *plr);

/* PLACEHOLDER (added for the computer players): sets the research target
 * to a reachable advance; the switching penalty comes with research. */
void choose_tech(struct player *plr, int tech);
/* Sets the research goal and tells the player. */
void choose_tech_goal(struct player *plr, int tech);
/* The connections to answer the request being handled on.  PLACEHOLDER
 * until player information is written: all of the player's connections. */
struct conn_list *player_reply_dest(struct player *pplayer);

#endif /* ZYR_PLRHAND_H */
