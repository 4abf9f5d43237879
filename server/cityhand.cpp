/*
 * cityhand: the city requests of clients.  Every handler looks the city up
 * among the sender's own cities and ignores any other id.
 */
#include "cityhand.h"

#include "city.h"
#include "citytools.h"
#include "cityturn.h"
#include "connection.h"
#include "events.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "sanitycheck.h"
#include "shared.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"
#include "worklist.h"

namespace {

/* Specialist kinds of the specialist requests. */
enum specialist_kind {
  // Clients send these numbers in specialist_from and specialist_to, so changing one changes the
  // meaning of the requests.
  SP_ELVIS = 0,
  SP_SCIENTIST = 1,
  SP_TAXMAN = 2
};

/* A production target the rules know. */
bool is_known_target(int id, bool is_unit)
{
  if (is_unit) {
    // The range is tested first, so that the look-up is asked about ids within the table.
    return id >= 0 && id < game.num_unit_types && unit_type_exists(id);
  }
  return id >= 0 && id < game.num_impr_types && improvement_exists(id);
}

/* The worklist up to its first entry of a bad kind or an unknown target;
 * that entry and all after it become end marks. */
void cut_worklist(struct worklist *pwl)
{
  if (!pwl->is_valid) {
    /* A list the client did not fill in is an empty one. */
    init_worklist(pwl);
    return;
  }
  // Once set it stays set, so everything behind the cut is overwritten too. A unit, an unknown id
  // and a building become the unit followed by end marks.
  bool cut = false;

  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    const int kind = pwl->wlefs[i];

    const bool known_entry =
        (kind == WEF_UNIT || kind == WEF_IMPR)
        && is_known_target(pwl->wlids[i], kind == WEF_UNIT);

    // An end mark is not a known entry either. Testing for it first keeps a normal end of the list
    // out of the error log.
    if (!cut && kind == WEF_END) {
      cut = true;
    } else if (!cut && !known_entry) {
      freelog(LOG_ERROR, "worklist entry %d (kind %d, id %d) refused", i, kind,
              pwl->wlids[i]);
      cut = true;
    }
    if (cut) {
      pwl->wlefs[i] = WEF_END;
      pwl->wlids[i] = 0;
    }
  }
}

/* Refresh, then the city's information to its owner. */
void refresh_and_send(struct player *pplayer, struct city *pcity)
{
  // The refresh comes first so that the information sent holds the recomputed values.
  city_refresh(pcity);
  send_city_info(pplayer, pcity);
}

} // namespace

/* ---- selling and buying ------------------------------------------------ */

void handle_city_sell(struct player *pplayer, struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  // The id comes straight from the client and is checked against the table before
  // can_sell_building uses it.
  if (!pcity || preq->build_id < 0 || preq->build_id >= game.num_impr_types) {
    return;
  }
  really_handle_city_sell(pplayer, pcity, preq->build_id);
}

void really_handle_city_sell(struct player *pplayer, struct city *pcity,
                             int id)
{
  // A city sells one building per turn; did_sell is set below once a sale is certain.
  if (pcity->did_sell) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT,
                     "Game: You have already sold something here this turn.");
    return;
  }
  if (!can_sell_building(pcity, id)) {
    return;
  }

  pcity->did_sell = true;
  notify_player_ex(pplayer, pcity->x, pcity->y, E_IMP_SOLD,
                   "Game: You sell %s in %s for %d gold.",
                   get_improvement_name(id), pcity->name,
                   improvement_value(id));
  do_sell_building(pplayer, pcity, id);

  city_refresh(pcity);
  // The null destination sends the city to everybody rather than to its owner alone, while the
  // player's information, with the new gold, goes to the owner.
  send_city_info(nullptr, pcity);
  send_player_info(pplayer, pplayer);
}

void handle_city_buy(struct player *pplayer, struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  if (pcity) {
    really_handle_city_buy(pplayer, pcity);
  }
}

void really_handle_city_buy(struct player *pplayer, struct city *pcity)
{
  const int id = pcity->currently_building;
  const bool is_unit = pcity->is_building_unit;
  // The checks below fill in a fixed text that is sent in one place. The capital case needs the
  // building's name in its message, so it notifies and returns by itself.
  const char *refusal = nullptr;

  if (pcity->turn_founded == game.turn) {
    refusal = "Game: Cannot buy in city created this turn.";
  } else if (pcity->did_buy) {
    refusal = "Game: You have already bought this turn.";
  } else if (!is_unit && id == B_CAPITAL) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT,
                     "Game: You don't buy %s!", get_improvement_name(id));
    return;
  } else if (is_unit && pcity->anarchy != 0) {
    refusal = "Game: Can't buy units when city is in disorder.";
  }
  if (refusal) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT, "%s", refusal);
    return;
  }

  const char *name =
      is_unit ? get_unit_type(id)->name : get_improvement_name(id);
  // This is the full price in shields, while cost is the gold asked for what is still lacking.
  const int total = is_unit ? unit_value(id) : improvement_value(id);
  const int cost = city_buy_cost(pcity);

  // A cost of zero means there is nothing to buy. This and a lack of gold end the request without
  // a message.
  if (cost == 0 || cost > pplayer->economic.gold) {
    return;
  }

  pplayer->economic.gold -= cost;
  if (pcity->shield_stock < total) {
    /* The bought shields count as added this turn, like those of
     * disbanded units. */
    pcity->disbanded_shields += total - pcity->shield_stock;
    pcity->shield_stock = total;
    pcity->did_buy = true;
  }

  city_refresh(pcity);

  // The object lives to the end of the function, so it spans the message and both updates below.
  const buffered_list_output buffered(&pplayer->connections);
  notify_player_ex(
      pplayer, pcity->x, pcity->y, is_unit ? E_UNIT_BUY : E_IMP_BUY,
      "Game: %s bought in %s for %d gold.", name, pcity->name, cost);
  send_city_info(pplayer, pcity);
  send_player_info(pplayer, pplayer);
}

/* ---- production -------------------------------------------------------- */

void handle_city_change(struct player *pplayer,
                        struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  if (!pcity) {
    return;
  }
  const int id = preq->build_id;
  // Units and improvements are numbered separately, so the same id means different things
  // depending on this flag, and each branch checks it against its own table.
  const bool is_unit = preq->is_build_id_unit_id;

  if (is_unit) {
    if (id < 0 || id >= game.num_unit_types || !can_build_unit(pcity, id)) {
      return;
    }
  } else if (id < 0 || id >= game.num_impr_types
             || !can_build_improvement(pcity, id)) {
    return;
  }

  // Shields that were paid for stay with what they were bought for. Otherwise a player could buy
  // one thing and move the stock to another.
  if (pcity->did_buy && pcity->shield_stock > 0) {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT,
                     "Game: You have bought this turn, can't change.");
    return;
  }

  change_build_target(pplayer, pcity, id, is_unit, E_NOEVENT);
  sanity_check_city(pcity);
  refresh_and_send(pplayer, pcity);
}

void handle_city_worklist(struct player *pplayer,
                          struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  if (!pcity) {
    return;
  }
  // The list is cut inside the packet before it is copied, so the city does not take over entries
  // the rules do not know.
  cut_worklist(&preq->worklist);
  copy_worklist(&pcity->worklist, &preq->worklist);
  send_city_info(pplayer, pcity);
}

/* ---- workers and specialists ------------------------------------------- */

void handle_city_make_specialist(struct player *pplayer,
                                 struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);
  const int x = preq->worker_x, y = preq->worker_y;

  if (!pcity || !is_valid_city_coords(x, y)) {
    return;
  }

  // Choosing the centre asks the server to arrange all workers itself, which replaces any
  // placement made by hand.
  if (is_city_center(x, y)) {
    auto_arrange_workers(pcity);
    sync_cities();
  } else if (is_worker_here(pcity, x, y)) {
    server_remove_worker_city(pcity, x, y);
    // The citizen taken off the tile becomes an entertainer, so workers and specialists together
    // still match the city's size.
    pcity->ppl_elvis++;
    city_refresh(pcity);
    sync_cities();
  } else {
    notify_player_ex(pplayer, pcity->x, pcity->y, E_NOEVENT,
                     "Game: You don't have a worker here.");
  }
  sanity_check_city(pcity);
}

void handle_city_make_worker(struct player *pplayer,
                             struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);
  const int x = preq->worker_x, y = preq->worker_y;

  if (!pcity) {
    return;
  }
  if (!is_valid_city_coords(x, y)) {
    freelog(LOG_ERROR, "invalid city coords %d,%d in package", x, y);
    return;
  }

  if (is_city_center(x, y)) {
    auto_arrange_workers(pcity);
    sync_cities();
    return;
  }
  // A worker on a tile has to come from the specialists, so one must exist and the tile must be
  // free and usable.
  if (city_specialists(pcity) == 0
      || get_worker_city(pcity, x, y) != C_TILE_EMPTY) {
    return;
  }

  server_set_worker_city(pcity, x, y);
  // Entertainers are used up first, then scientists, then taxmen. With no entertainer, 1 scientist
  // and 2 taxmen, the scientist goes. The last branch needs no test, because the check above made
  // sure that there is a specialist.
  if (pcity->ppl_elvis > 0) {
    pcity->ppl_elvis--;
  } else if (pcity->ppl_scientist > 0) {
    pcity->ppl_scientist--;
  } else {
    pcity->ppl_taxman--;
  }

  sanity_check_city(pcity);
  city_refresh(pcity);
  sync_cities();
}

void handle_city_change_specialist(struct player *pplayer,
                                   struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  if (!pcity) {
    return;
  }

  // The source is checked and reduced first, and every refusal happens here before anything has
  // changed. The second switch cannot refuse, so a citizen who was taken out is put back in some
  // role.
  switch (preq->specialist_from) {
  case SP_ELVIS:
    /* Entertainers keep small cities content. */
    if (pcity->size < 5 || pcity->ppl_elvis == 0) {
      // A city of size 4 is refused even when it has entertainers, one of size 5 is not.
      return;
    }
    pcity->ppl_elvis--;
    break;
  case SP_SCIENTIST:
    if (pcity->ppl_scientist == 0) {
      return;
    }
    pcity->ppl_scientist--;
    break;
  case SP_TAXMAN:
    if (pcity->ppl_taxman == 0) {
      return;
    }
    pcity->ppl_taxman--;
    break;
  default:
    return;
  }

  switch (preq->specialist_to) {
  case SP_SCIENTIST:
    pcity->ppl_scientist++;
    break;
  case SP_TAXMAN:
    pcity->ppl_taxman++;
    break;
  default:
    // Any other number the client sends ends up as an entertainer, which keeps the count of
    // citizens whole.
    pcity->ppl_elvis++;
    break;
  }

  sanity_check_city(pcity);
  refresh_and_send(pplayer, pcity);
}

/* ---- name, options and refresh ----------------------------------------- */

void handle_city_rename(struct player *pplayer,
                        struct packet_city_request *preq)
{
  struct city *pcity = player_find_city_by_id(pplayer, preq->city_id);

  if (!pcity) {
    return;
  }
  // The name is checked for its form before it is compared with the rules for city names.
  if (!is_sane_name(preq->name)) {
    notify_player(pplayer, "Game: %s is not a valid name.", preq->name);
    return;
  }
  if (!is_allowed_city_name(pplayer, preq->name, pcity->x, pcity->y, true)) {
    return;
  }

  sz_strlcpy(pcity->name, preq->name);
  city_refresh(pcity);
  // Other players can see the city's name, so the change goes to everybody, unlike most updates in
  // these handlers.
  send_city_info(nullptr, pcity);
}

void handle_city_refresh(struct player *pplayer,
                         struct packet_generic_integer *packet)
{
  // Zero stands for all the player's cities and is handled before any look-up by id.
  if (packet->value == 0) {
    global_city_refresh(pplayer);
    return;
  }
  struct city *pcity = player_find_city_by_id(pplayer, packet->value);

  if (pcity) {
    refresh_and_send(pplayer, pcity);
  }
}

void handle_city_options(struct player *pplayer,
                         struct packet_generic_values *packet)
{
  struct city *pcity = player_find_city_by_id(pplayer, packet->value1);

  if (!pcity) {
    return;
  }
  // The bits are stored as the client sent them; auto_attack_player later reads them to decide
  // which cities attack.
  pcity->city_options = static_cast<unsigned int>(packet->value2);
  // The request itself serves as the answer and goes to all the player's connections, so that each
  // of them shows the same options.
  lsend_packet_generic_values(&pplayer->connections, PACKET_CITY_OPTIONS,
                              packet);
}

void handle_city_name_suggest_req(struct connection *pconn,
                                  struct packet_generic_integer *packet)
{
  // This handler gets the connection because the answer goes back to that one alone. A connection
  // without a player has no units to ask about.
  struct player *pplayer = pconn->player;

  if (!pplayer) {
    freelog(LOG_ERROR, "City-name suggestion request from non-player %s",
            conn_description(pconn));
    return;
  }
  // The value is the id of a unit, and the suggestion is made for the place where it stands.
  struct unit *punit = player_find_unit_by_id(pplayer, packet->value);

  if (!punit) {
    return;
  }
  freelog(LOG_VERBOSE, "handle_city_name_suggest_req(unit_pos=(%d,%d))",
          punit->x, punit->y);

  struct packet_city_name_suggestion reply = {};

  // The unit's id is returned with the name, so the client can tell which request the answer
  // belongs to.
  reply.id = punit->id;
  sz_strlcpy(reply.name, city_name_suggestion(pplayer, punit->x, punit->y));
  send_packet_city_name_suggestion(pconn, &reply);
}
