/*
 * plrhand: notifications, player information, player slots and the
 * player requests.
 */
#include "plrhand.h"

#include <cstring>

#include "aidata.h"
#include "attribute.h"
#include "connecthand.h"
#include "diptreaty.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "srv_main.h"
#include "support.h"
#include "tech.h"

/* ---- notifications ------------------------------------------------------ */

void vnotify_conn_ex(struct conn_list *dest, int x, int y,
                     enum event_type event, const char *format,
                     va_list vargs)
{
  struct packet_generic_message genmsg = {};
  const bool has_pos = !(x == -1 && y == -1);
  const bool game_on =
      server_state == RUN_GAME_STATE || server_state == GAME_OVER_STATE;

  my_vsnprintf(genmsg.message, sizeof(genmsg.message), format, vargs);
  genmsg.event = event;

  /* lsend_each takes the next receiver before each send, so a receiver
   * cut during its own send does not break the walk. */
  lsend_each(dest, [&](struct connection *pconn) {
    bool send_pos = false;

    if (game_on && has_pos) {
      if (pconn->player) {
        send_pos = map_is_known(x, y, pconn->player);
      } else {
        send_pos = pconn->observer;
      }
    }
    if (send_pos) {
      CHECK_MAP_POS(x, y);
      genmsg.x = x;
      genmsg.y = y;
    } else {
      genmsg.x = -1;
      genmsg.y = -1;
    }
    send_packet_generic_message(pconn, PACKET_CHAT_MSG, &genmsg);
  });
}

void notify_conn_ex(struct conn_list *dest, int x, int y,
                    enum event_type event, const char *format, ...)
{
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, x, y, event, format, args);
  va_end(args);
}

void notify_conn(struct conn_list *dest, const char *format, ...)
{
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, -1, -1, E_NOEVENT, format, args);
  va_end(args);
}

void notify_player_ex(const struct player *pplayer, int x, int y,
                      enum event_type event, const char *format, ...)
{
  struct conn_list *dest = pplayer
      ? const_cast<struct conn_list *>(&pplayer->connections)
      : &game.game_connections;
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, x, y, event, format, args);
  va_end(args);
}

void notify_player(const struct player *pplayer, const char *format, ...)
{
  struct conn_list *dest = pplayer
      ? const_cast<struct conn_list *>(&pplayer->connections)
      : &game.game_connections;
  va_list args;

  va_start(args, format);
  vnotify_conn_ex(dest, -1, -1, E_NOEVENT, format, args);
  va_end(args);
}

void notify_embassies(const struct player *pplayer,
                      const struct player *pexclude, const char *format, ...)
{
  players_iterate(other) {
    if (other == pplayer || other == pexclude
        || !player_has_embassy(other, pplayer)) {
      continue;
    }

    va_list args;

    va_start(args, format);
    vnotify_conn_ex(&other->connections, -1, -1, E_NOEVENT, format, args);
    va_end(args);
  } players_iterate_end;
}

/* ---- player information ------------------------------------------------ */

namespace {

enum plr_info_level player_info_level(const struct player *plr,
                                      const struct player *receiver)
{
  if (plr == receiver) {
    return INFO_FULL;
  }
  if (!receiver) {
    return INFO_MINIMUM;
  }
  if (player_has_embassy(receiver, plr)) {
    return INFO_EMBASSY;
  }
  if (could_intel_with_player(receiver, plr)) {
    return INFO_MEETING;
  }
  return INFO_MINIMUM;
}

void package_player_common(const struct player *plr,
                           struct packet_player_info *packet)
{
  packet->playerno = plr->player_no;
  sz_strlcpy(packet->name, plr->name);
  packet->nation = plr->nation;
  packet->is_male = plr->is_male;
  packet->team = plr->team;
  packet->city_style = plr->city_style;
  packet->is_alive = plr->is_alive;
  packet->is_connected = plr->is_connected;
  packet->ai = plr->ai.control;
  packet->barbarian_type = plr->ai.barbarian_type;
  packet->reputation = plr->reputation;
  packet->turn_done = plr->turn_done;
  packet->nturns_idle = plr->nturns_idle;
  packet->gold = plr->economic.gold;
  packet->government = plr->government;
}

void package_player_info(const struct player *plr,
                         struct packet_player_info *packet,
                         const struct player *receiver,
                         enum plr_info_level min_info_level)
{
  const enum plr_info_level info_level =
      MAX(player_info_level(plr, receiver), min_info_level);

  package_player_common(plr, packet);

  if (info_level >= INFO_EMBASSY
      || (receiver
          && receiver->diplstates[plr->player_no].contact_turns_left > 0)) {
    packet->embassy = static_cast<int>(plr->embassy);
    packet->gives_shared_vision = plr->gives_shared_vision;
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      packet->diplstates[i] = plr->diplstates[i];
    }
  } else {
    packet->embassy = 0;
    packet->gives_shared_vision = 0;
    if (receiver) {
      const unsigned int bit = 1u << receiver->player_no;

      if (player_has_embassy(plr, receiver)) {
        packet->embassy = static_cast<int>(bit);
      }
      if (gives_shared_vision(plr, receiver)) {
        packet->gives_shared_vision = bit;
      }
    }
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      packet->diplstates[i] = {};
    }
    if (receiver) {
      packet->diplstates[receiver->player_no] =
          plr->diplstates[receiver->player_no];
    }
  }

  /* The text has one digit per advance; advance 0 is always there and
   * always shows its real state. */
  const int ntechs = CLIP(1, game.num_tech_types, A_LAST);

  if (info_level >= INFO_EMBASSY) {
    for (int i = 0; i < ntechs; i++) {
      packet->inventions[i] =
          static_cast<char>('0' + plr->research.inventions[i].state);
    }
    packet->tax = plr->economic.tax;
    packet->science = plr->economic.science;
    packet->luxury = plr->economic.luxury;
    packet->bulbs_researched = plr->research.bulbs_researched;
    packet->techs_researched = plr->research.techs_researched;
    packet->researching = plr->research.researching;
    packet->future_tech = plr->future_tech;
    packet->revolution = plr->revolution > 0 ? 1 : 0;
  } else {
    for (int i = A_FIRST; i < ntechs; i++) {
      packet->inventions[i] = '0';
    }
    packet->tax = 0;
    packet->science = 0;
    packet->luxury = 0;
    packet->bulbs_researched = 0;
    packet->techs_researched = 0;
    packet->researching = TECH_ID_UNKNOWN;
    packet->future_tech = 0;
    packet->revolution = 0;
  }
  packet->inventions[A_NONE] =
      static_cast<char>('0' + plr->research.inventions[A_NONE].state);
  packet->inventions[ntechs] = '\0';

  packet->tech_goal =
      info_level == INFO_FULL ? plr->ai.tech_goal : TECH_ID_UNSET;
}

}  // namespace

void send_player_info_c(struct player *src, struct conn_list *dest)
{
  players_iterate(pplayer) {
    if (src && pplayer != src) {
      continue;
    }
    lsend_each(dest, [pplayer](struct connection *pconn) {
      struct packet_player_info info = {};

      if (pconn->player) {
        package_player_info(pplayer, &info, pconn->player, INFO_MINIMUM);
      } else {
        package_player_info(pplayer, &info, nullptr,
                            pconn->observer ? INFO_FULL : INFO_MINIMUM);
      }
      send_packet_player_info(pconn, &info);
    });
  } players_iterate_end;
}

void send_player_info(struct player *src, struct player *dest)
{
  send_player_info_c(src, dest ? &dest->connections : &game.game_connections);
}

/* ---- player slots ------------------------------------------------------ */

void server_player_init(struct player *pplayer, bool initmap)
{
  if (initmap) {
    player_map_allocate(pplayer);
  }
  player_init(pplayer);
  ai_data_init(pplayer);
}

void server_remove_player(struct player *pplayer)
{
  if (!(game.is_new_game
        && (server_state == PRE_GAME_STATE
            || server_state == SELECT_RACES_STATE))) {
    die("You can't remove players after the game has started!");
  }

  freelog(LOG_NORMAL, "Removing player %s.", pplayer->name);
  notify_player(pplayer, "Game: You've been removed from the game!");
  notify_conn(&game.est_connections, "Game: %s has been removed from the game.",
              pplayer->name);

  struct packet_generic_integer removal = {};

  removal.value = pplayer->player_no;
  lsend_packet_generic_integer(&game.game_connections, PACKET_REMOVE_PLAYER,
                               &removal);

  conn_list_iterate(pplayer->connections, pconn) {
    if (!unattach_connection_from_player(pconn)) {
      die("player had a connection attached that didn't belong to it!");
    }
  } conn_list_iterate_end;

  ai_data_done(pplayer);
  game_remove_player(pplayer);
  game_renumber_players(pplayer->player_no);
}

/* PLACEHOLDER until the death of players is written: nothing kills a
 * player yet, so there is never anyone to remove. */
void kill_dying_players(void)
{
}

/* ---- player requests ---------------------------------------------------- */

/* PLACEHOLDER until tax rates are written: the request is ignored. */
void handle_player_rates(struct player *pplayer,
                         struct packet_player_request *preq)
{
  (void) pplayer;
  (void) preq;
}

/* PLACEHOLDER until revolutions are written: the request is ignored. */
void handle_player_revolution(struct player *pplayer)
{
  (void) pplayer;
}

/* PLACEHOLDER until governments are written: the request is ignored. */
void handle_player_government(struct player *pplayer,
                              struct packet_player_request *preq)
{
  (void) pplayer;
  (void) preq;
}

/* PLACEHOLDER until research is written: the request is ignored. */
void handle_player_research(struct player *pplayer,
                            struct packet_player_request *preq)
{
  (void) pplayer;
  (void) preq;
}

/* PLACEHOLDER until research is written: the request is ignored. */
void handle_player_tech_goal(struct player *pplayer,
                             struct packet_player_request *preq)
{
  (void) pplayer;
  (void) preq;
}

/* PLACEHOLDER until pacts are written: the request is ignored. */
void handle_player_cancel_pact(struct player *pplayer,
                               struct packet_generic_values *packet)
{
  (void) pplayer;
  (void) packet;
}

void handle_player_attribute_chunk(struct player *pplayer,
                                   struct packet_attribute_chunk *chunk)
{
  generic_handle_attribute_chunk(pplayer, chunk);
}

void handle_player_attribute_block(struct player *pplayer)
{
  send_attribute_block(pplayer, pplayer->current_conn);
}

/* ---- added with the turn loop ------------------------------------------ */

#include "cityturn.h"
#include "nation.h"
#include "rand.h"

namespace {

/* The turn's order, and the number of players when it was made (0
 * before the first shuffle). */
struct player *shuffled_plr[MAX_NUM_PLAYER_SLOTS];
int shuffled_nplayers = 0;

}  // namespace

void shuffle_players(void)
{
  const int n = game.nplayers;

  for (int i = 0; i < n; i++) {
    shuffled_plr[i] = get_player(i);
  }
  for (int i = 0; i < n - 1; i++) {
    const int j = i + static_cast<int>(myrand(static_cast<RANDOM_TYPE>(n - i)));
    struct player *tmp = shuffled_plr[i];

    shuffled_plr[i] = shuffled_plr[j];
    shuffled_plr[j] = tmp;
  }
  shuffled_nplayers = n;
}

struct player *shuffled_player(int i)
{
  qv_assert(i >= 0 && i < game.nplayers);

  if (shuffled_nplayers == 0) {
    freelog(LOG_ERROR, "shuffled_player() called before shuffled");
    return get_player(i);
  }
  if (game.nplayers < shuffled_nplayers) {
    freelog(LOG_ERROR, "number of players shrunk between shuffles (%d < %d)",
            game.nplayers, shuffled_nplayers);
    return get_player(i);
  }
  if (i >= shuffled_nplayers) {
    /* Added since the shuffle (a civil war). */
    return get_player(i);
  }
  return shuffled_plr[i];
}

void begin_player_turn(struct player *pplayer)
{
  begin_cities_turn(pplayer);
}

void send_player_turn_notifications(struct conn_list *dest)
{
  if (dest) {
    conn_list_iterate(dest, pconn) {
      struct player *pplayer = pconn->player;

      if (pplayer) {
        city_list_iterate(pplayer->cities, pcity) {
          send_city_turn_notifications(pconn->self, pcity);
        } city_list_iterate_end;
      }
    } conn_list_iterate_end;
  } else {
    players_iterate(pplayer) {
      city_list_iterate(pplayer->cities, pcity) {
        send_city_turn_notifications(&pplayer->connections, pcity);
      } city_list_iterate_end;
    } players_iterate_end;
  }

  send_global_city_turn_notifications(dest);
}

void make_contact(struct player *pplayer1, struct player *pplayer2, int x,
                  int y)
{
  (void) pplayer1;
  (void) pplayer2;
  (void) x;
  (void) y;
}

void init_tech(struct player *plr, int tech_count)
{
  (void) tech_count;

  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    set_invention(plr, i, TECH_UNKNOWN);
  }
  set_invention(plr, A_NONE, TECH_KNOWN);
  plr->research.techs_researched = 1;

  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    const int tech = game.rgame.global_init_techs[i];

    if (tech == A_LAST) {
      break;
    }
    if (tech_exists(tech)) {
      set_invention(plr, tech, TECH_KNOWN);
    }
  }

  const struct nation_type *nation = get_nation_by_plr(plr);

  if (nation) {
    for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
      const int tech = nation->init_techs[i];

      if (tech == A_LAST) {
        break;
      }
      if (tech_exists(tech)) {
        set_invention(plr, tech, TECH_KNOWN);
      }
    }
  }
  update_research(plr);
}

void great_library(struct player *pplayer)
{
  (void) pplayer;
}

void update_revolution(struct player *pplayer)
{
  (void) pplayer;
}

/* ---- added with the operator commands ----------------------------------- */

/* PLACEHOLDER until tax rates are written: the rates are limited without
 * telling the player. */
void check_player_government_rates(struct player *pplayer)
{
  player_limit_to_government_rates(pplayer);
}

/* ---- added with the city rules ------------------------------------------ */

void maybe_make_contact(int x, int y, struct player *pplayer)
{
  (void) x;
  (void) y;
  (void) pplayer;
}

struct conn_list *player_reply_dest(struct player *pplayer)
{
  return &pplayer->connections;
}

bool civil_war_triggered(struct player *pplayer)
{
  (void) pplayer;
  return false;
}

void civil_war(struct player *pplayer)
{
  (void) pplayer;
}

void update_tech(struct player *plr, int bulbs)
{
  plr->research.bulbs_researched += bulbs;
}

bool is_valid_new_tech(const struct player *plr, int tech)
{
  if (tech == A_FUTURE) {
    return true;
  }
  return tech != A_NONE && tech_exists(tech)
         && get_invention(plr, tech) == TECH_REACHABLE;
}

void found_new_tech(struct player *plr, int tech_found, bool was_discovery,
                    bool saving_bulbs)
{
  (void) was_discovery;
  (void) saving_bulbs;
  if (!is_valid_new_tech(plr, tech_found)) {
    freelog(LOG_ERROR, "%s cannot gain advance %d", plr->name, tech_found);
    return;
  }
  if (tech_found == A_FUTURE) {
    plr->future_tech++;
    return;
  }
  set_invention(plr, tech_found, TECH_KNOWN);
  plr->research.techs_researched++;
  game.global_advances[tech_found]++;
  update_research(plr);
}

void do_free_cost(struct player *pplayer)
{
  (void) pplayer;
}

void get_a_tech(struct player *pplayer, struct player *target)
{
  (void) pplayer;
  (void) target;
}

bool choose_goal_tech(struct player *plr)
{
  (void) plr;
  return false;
}

void choose_random_tech(struct player *plr)
{
  if (plr->research.bulbs_researched > 0) {
    plr->research.bulbs_researched = 0;
  }

  int reachable = 0;

  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(plr, i) == TECH_REACHABLE) {
      reachable++;
    }
  }
  if (reachable == 0) {
    plr->research.researching = A_FUTURE;
    return;
  }

  int choice = static_cast<int>(myrand(reachable));

  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(plr, i) == TECH_REACHABLE && choice-- == 0) {
      plr->research.researching = i;
      return;
    }
  }
}

void choose_tech(struct player *plr, int tech)
{
  if (tech < 0 || tech >= game.num_tech_types || tech == A_NONE) {
    freelog(LOG_ERROR, "%s cannot research the advance %d", plr->name, tech);
    return;
  }
  if (get_invention(plr, tech) == TECH_REACHABLE) {
    plr->research.researching = tech;
  }
}

void choose_tech_goal(struct player *plr, int tech)
{
  notify_player(plr, "Game: Technology goal is %s.",
                get_tech_name(plr, tech));
  plr->ai.tech_goal = tech;
}
