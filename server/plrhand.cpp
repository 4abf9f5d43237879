/*
 * plrhand: player information, player slots, attribute blocks, the turn
 * order and contact.
 */
#include "plrhand.h"

#include <cstring>

#include "attribute.h"
#include "citytools.h"
#include "cityturn.h"
#include "connecthand.h"
#include "diptreaty.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "rand.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "support.h"
#include "tech.h"
#include "unit.h"

/* ---- player information ------------------------------------------------ */

enum plr_info_level player_info_level(const struct player *plr,
                                      const struct player *receiver)
{
  // The tests run from the most to the least informative level and the first match wins. The null
  // test has to come before the embassy and meeting tests, which look at the receiver.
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

namespace {

/* The research target and goal a running game's player must have. */
void check_research_fields(const struct player *plr)
{
  // Before the game runs, target and goal may still be unset, so nothing is checked. The check
  // only logs; the packet goes out with whatever the player record holds.
  if (server_state != RUN_GAME_STATE) {
    return;
  }
  const int target = plr->research.researching;
  const int goal = plr->ai.tech_goal;

  // A_FUTURE is let through before tech_exists is asked, since it is a legal target without being
  // an ordinary advance. A_NONE is refused whatever tech_exists says about it.
  if (target != A_FUTURE && (target == A_NONE || !tech_exists(target))) {
    freelog(LOG_ERROR, "%s researches the bad advance %d", plr->name, target);
  }
  if (goal != A_UNSET && (goal == A_NONE || !tech_exists(goal))) {
    freelog(LOG_ERROR, "%s has the bad research goal %d", plr->name, goal);
  }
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
  // The levels are ordered numbers, so MAX makes min_info_level a floor that can raise the
  // receiver's level but not lower it. An observer without a player rates INFO_MINIMUM (0) by
  // itself and gets INFO_FULL (3) through the floor.
  const enum plr_info_level info_level =
      MAX(player_info_level(plr, receiver), min_info_level);

  package_player_common(plr, packet);

  // Recent contact opens the diplomatic fields only. The advances and rates further down still
  // need INFO_EMBASSY.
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
      // Embassies and shared vision are bit sets indexed by player number. Receiver 3 gets bit 8
      // or nothing, so it learns what plr has with it, but not what plr has with others.
      const unsigned int bit = 1u << receiver->player_no;

      if (player_has_embassy(plr, receiver)) {
        packet->embassy = static_cast<int>(bit);
      }
      if (gives_shared_vision(plr, receiver)) {
        packet->gives_shared_vision = bit;
      }
    }
    // The whole array is cleared first and the receiver's own entry put back afterwards, so
    // relations with third players do not leak.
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
      // Each state becomes one digit character, so state 2 is sent as '2'. This works only while
      // the states stay below 10.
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
    // Only whether a revolution is running is sent, not how many turns it has left.
    packet->revolution = plr->revolution > 0 ? 1 : 0;
  } else {
    // The loop starts at A_FIRST because the entry of A_NONE is written after both branches, with
    // its real state.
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
  // Since ntechs is clipped to 1..A_LAST, the terminator lands at A_LAST at the furthest. With no
  // advances defined, ntechs is 1: entry 0 keeps its digit and the text ends at entry 1.
  packet->inventions[ntechs] = '\0';

  // An embassy shows the current target but not the long-term goal, which goes out at INFO_FULL
  // alone.
  packet->tech_goal =
      info_level == INFO_FULL ? plr->ai.tech_goal : TECH_ID_UNSET;
  check_research_fields(plr);
}

} // namespace

void send_player_info_c(struct player *src, struct conn_list *dest)
{
  players_iterate(pplayer) {
    // Without a src no player is skipped, so the whole player list is sent.
    if (src && pplayer != src) {
      continue;
    }
    // The packet is built anew for each connection, because two receivers in one list may be
    // entitled to different contents. It starts zeroed, so unset fields hold no stale data.
    lsend_each(dest, [pplayer](struct connection *pconn) {
      struct packet_player_info info = {};

      // A connection with a player is judged by that player's knowledge, even if its observer flag
      // is set. The flag matters only for a connection without a player.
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

struct conn_list *player_reply_dest(struct player *pplayer)
{
  return pplayer->current_conn ? pplayer->current_conn->self
                               : &pplayer->connections;
}

/* ---- player slots ------------------------------------------------------ */

void server_player_init(struct player *pplayer, bool initmap)
{
  // Map memory is taken only on request, while the player record and the computer player's data
  // are set up on each call.
  if (initmap) {
    player_map_allocate(pplayer);
  }
  player_init(pplayer);
  srv_ai_data_init(pplayer);
}

void server_remove_player(struct player *pplayer)
{
  // Removal needs a new game that has not started yet. A game with is_new_game unset is refused
  // even in the pre-game state, and die() ends the server.
  if (!(game.is_new_game
        && (server_state == PRE_GAME_STATE
            || server_state == SELECT_RACES_STATE))) {
    die("You can't remove players after the game has started!");
  }

  freelog(LOG_NORMAL, "Removing player %s.", pplayer->name);
  // The notices go out while the connections are still attached, as the player is reached through
  // its connection list.
  notify_player(pplayer, "Game: You've been removed from the game!");
  notify_conn(&game.est_connections,
              "Game: %s has been removed from the game.", pplayer->name);

  struct packet_generic_integer removal = {};

  // Clients know the player by its present number, so the packet is sent before the players are
  // renumbered.
  removal.value = pplayer->player_no;
  lsend_packet_generic_integer(&game.game_connections, PACKET_REMOVE_PLAYER,
                               &removal);

  conn_list_iterate(pplayer->connections, pconn) {
    // A failure means that the player's list and the connection disagree about who is attached, a
    // broken invariant that the server does not try to survive.
    if (!unattach_connection_from_player(pconn)) {
      die("player had a connection attached that didn't belong to it!");
    }
  } conn_list_iterate_end;

  srv_ai_data_done(pplayer);
  game_remove_player(pplayer);
  // The number is read from the record after game_remove_player, so that call has to leave
  // player_no intact.
  game_renumber_players(pplayer->player_no);
}

/* ---- attribute blocks -------------------------------------------------- */

void handle_player_attribute_chunk(struct player *pplayer,
                                   struct packet_attribute_chunk *chunk)
{
  generic_handle_attribute_chunk(pplayer, chunk, pplayer->current_conn);
}

void handle_player_attribute_block(struct player *pplayer)
{
  // The block goes to the player's current connection and not to its other ones.
  send_attribute_block(pplayer, pplayer->current_conn);
}

/* ---- turn order -------------------------------------------------------- */

namespace {

/* The turn's order, and the number of players when it was made (0
 * before the first shuffle). */
struct player *shuffled_plr[MAX_NUM_PLAYER_SLOTS];
int shuffled_nplayers = 0;

} // namespace

void shuffle_players(void)
{
  const int n = game.nplayers;

  // Each shuffle starts again from slot order, so the result does not build on the previous turn's
  // order.
  for (int i = 0; i < n; i++) {
    shuffled_plr[i] = get_player(i);
  }
  // A Fisher-Yates shuffle: position i gets a random one of the players not placed yet, which
  // makes all orders equally likely. With 4 players and i = 1, myrand(3) gives 0 to 2, so j is 1
  // to 3. The last position has no choice left, hence n - 1.
  for (int i = 0; i < n - 1; i++) {
    const int j =
        i + static_cast<int>(myrand(static_cast<RANDOM_TYPE>(n - i)));
    struct player *tmp = shuffled_plr[i];

    shuffled_plr[i] = shuffled_plr[j];
    shuffled_plr[j] = tmp;
  }
  // The count is kept because players may be added before the next shuffle; shuffled_player
  // compares it with the current number.
  shuffled_nplayers = n;
}

struct player *shuffled_player(int i)
{
  qv_assert(i >= 0 && i < game.nplayers);

  // Each fallback below returns the player in slot i, so a loop from 0 to game.nplayers - 1 still
  // visits every player once.
  if (shuffled_nplayers == 0) {
    freelog(LOG_ERROR, "shuffled_player() called before shuffled");
    return get_player(i);
  }
  // With fewer players than at the shuffle, the table may name players who are gone, so the whole
  // order is dropped in favour of slot order.
  if (game.nplayers < shuffled_nplayers) {
    freelog(LOG_ERROR, "number of players shrunk between shuffles (%d < %d)",
            game.nplayers, shuffled_nplayers);
    return get_player(i);
  }
  // After a shuffle of 5 players and one addition, i = 5 gives slot 5. That player is not in the
  // table, which holds slots 0 to 4, so nobody comes up twice.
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

      // A connection without a player has no cities to report and gets just the world-wide notices
      // at the end.
      if (pplayer) {
        city_list_iterate(pplayer->cities, pcity) {
          // The notice goes to this one connection. Sending it to all of the player's connections
          // would repeat it when several of them are in dest.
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

  // dest may be null here; the callee receives it unchanged.
  send_global_city_turn_notifications(dest);
}

/* ---- contact ----------------------------------------------------------- */

void make_contact(struct player *pplayer1, struct player *pplayer2, int x,
                  int y)
{
  // Equal players are an ordinary case, since maybe_make_contact also passes the owners of the
  // player's own cities and units.
  if (pplayer1 == pplayer2 || !pplayer1->is_alive || !pplayer2->is_alive
      || is_barbarian(pplayer1) || is_barbarian(pplayer2)) {
    return;
  }

  // Each player keeps its own record of the other, indexed by the other's number. Both are changed
  // together so that the two views agree.
  struct player_diplstate *ds1 = &pplayer1->diplstates[pplayer2->player_no];
  struct player_diplstate *ds2 = &pplayer2->diplstates[pplayer1->player_no];

  // Each meeting restarts the countdown, not just the first one. While it is above 0,
  // package_player_info shows the other side's diplomatic states even without an embassy.
  ds1->contact_turns_left = game.contactturns;
  ds2->contact_turns_left = game.contactturns;

  // One side's state is enough for the test, because both sides leave DS_NO_CONTACT together here.
  if (ds1->type == DS_NO_CONTACT) {
    const enum diplstate_type state =
        diplomacy_possible(pplayer1, pplayer2) ? DS_NEUTRAL : DS_WAR;

    ds1->type = state;
    ds2->type = state;
    notify_player_ex(pplayer1, x, y, E_FIRST_CONTACT,
                     "Game: You have made contact with the %s, ruled by %s.",
                     get_nation_name_plural(pplayer2->nation), pplayer2->name);
    notify_player_ex(pplayer2, x, y, E_FIRST_CONTACT,
                     "Game: You have made contact with the %s, ruled by %s.",
                     get_nation_name_plural(pplayer1->nation), pplayer1->name);
    // The sends come after both records are complete: the packets then carry the new state, and
    // the fresh contact turns let each side see the other's diplomatic fields.
    send_player_info(pplayer1, pplayer2);
    send_player_info(pplayer2, pplayer1);
    send_player_info(pplayer1, pplayer1);
    send_player_info(pplayer2, pplayer2);
    check_city_workers(pplayer1);
    check_city_workers(pplayer2);
    // Both players have just been sent their own records, so the update for renewed contact below
    // would only repeat them.
    return;
  }

  /* Without an embassy only the players themselves see the renewed
   * contact turns. */
  if (!player_has_embassy(pplayer1, pplayer2)
      && !player_has_embassy(pplayer2, pplayer1)) {
    send_player_info(pplayer1, pplayer1);
    send_player_info(pplayer2, pplayer2);
  }
}

void maybe_make_contact(int x, int y, struct player *pplayer)
{
  CHECK_MAP_POS(x, y);
  // Radius 1 covers the position itself and its neighbours, up to nine tiles.
  square_iterate(x, y, 1, x1, y1) {
    struct city *pcity = map_get_city(x1, y1);

    if (pcity) {
      // The event is placed at the centre (x, y), not at the tile where the other side stands.
      make_contact(pplayer, city_owner(pcity), x, y);
    }
    unit_list_iterate(map_get_tile(x1, y1)->units, punit) {
      // Several units of one owner lead to repeated calls. The first call ends DS_NO_CONTACT, so
      // the contact message is not repeated for the rest.
      make_contact(pplayer, unit_owner(punit), x, y);
    } unit_list_iterate_end;
  } square_iterate_end;
}
