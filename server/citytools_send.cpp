/*
 * citytools: city information to players.  Owners and observers get the
 * full city packet; other players get the short packet built from their
 * memory of the city (what they saw last), and a removal packet when a
 * remembered city turns out to be gone.
 */
#include "citytools.h"

#include "city.h"
#include "cityturn.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "player.h"
#include "sernet.h"
#include "srv_main.h"
#include "support.h"

// Only the owner's full packet is withheld. Other players and observers are still served while
// this is set.
bool nocity_send = false;

namespace {

// Only send_city_info asks this. Code that calls send_city_info_at_tile or refresh_dumb_city
// directly gets no such test.
bool city_info_may_be_sent()
{
  return server_state == RUN_GAME_STATE || server_state == GAME_OVER_STATE;
}

void send_full_city(struct conn_list *dest, struct city *pcity)
{
  struct packet_city_info packet = {};

  package_city(pcity, &packet, false);
  lsend_packet_city_info(dest, &packet);
}

// The viewer must already remember a city at (x, y), because the packet is built from that memory.
// Callers either run update_dumb_city first or test the tile's city pointer.
void send_short_city(struct conn_list *dest, struct player *pviewer, int x,
                     int y)
{
  struct packet_short_city packet = {};

  package_dumb_city(pviewer, x, y, &packet);
  lsend_packet_short_city(dest, &packet);
}

} // namespace

// A route slot whose id finds no city is skipped. Routes between two cities of the same owner
// count too, so the answer can be true for the city's own owner.
bool player_has_traderoute_with_city(struct player *pplayer,
                                     struct city *pcity)
{
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    const struct city *partner = find_city_by_id(pcity->trade[i]);

    if (partner && city_owner(partner) == pplayer) {
      return true;
    }
  }
  return false;
}

// The numbers are copied as they are stored and nothing is recomputed, so a caller that changed
// the city has to refresh it first, as send_player_cities does.
void package_city(struct city *pcity, struct packet_city_info *packet,
                  bool dipl_invest)
{
  packet->id = pcity->id;
  packet->owner = pcity->owner;
  packet->x = pcity->x;
  packet->y = pcity->y;
  sz_strlcpy(packet->name, pcity->name);
  packet->size = pcity->size;
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    packet->ppl_happy[i] = pcity->ppl_happy[i];
    packet->ppl_content[i] = pcity->ppl_content[i];
    packet->ppl_unhappy[i] = pcity->ppl_unhappy[i];
    packet->ppl_angry[i] = pcity->ppl_angry[i];
  }
  packet->ppl_elvis = pcity->ppl_elvis;
  packet->ppl_scientist = pcity->ppl_scientist;
  packet->ppl_taxman = pcity->ppl_taxman;
  packet->food_prod = pcity->food_prod;
  packet->food_surplus = pcity->food_surplus;
  packet->shield_prod = pcity->shield_prod;
  packet->shield_surplus = pcity->shield_surplus;
  packet->shield_waste = pcity->shield_waste;
  packet->trade_prod = pcity->trade_prod;
  packet->tile_trade = pcity->tile_trade;
  packet->corruption = pcity->corruption;
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    packet->trade[i] = pcity->trade[i];
    packet->trade_value[i] = pcity->trade_value[i];
  }
  packet->luxury_total = pcity->luxury_total;
  packet->tax_total = pcity->tax_total;
  packet->science_total = pcity->science_total;
  packet->food_stock = pcity->food_stock;
  packet->shield_stock = pcity->shield_stock;
  packet->pollution = pcity->pollution;
  packet->is_building_unit = pcity->is_building_unit;
  packet->currently_building = pcity->currently_building;
  packet->turn_last_built = pcity->turn_last_built;
  packet->changed_from_id = pcity->changed_from_id;
  packet->changed_from_is_unit = pcity->changed_from_is_unit;
  packet->before_change_shields = pcity->before_change_shields;
  packet->disbanded_shields = pcity->disbanded_shields;
  packet->caravan_shields = pcity->caravan_shields;
  copy_worklist(&packet->worklist, &pcity->worklist);

  static_assert(PACKET_IMPROVEMENTS_LEN > B_LAST,
                "room for every improvement and the end mark");
  // The improvements travel as a string of one character per id. With four types, of which the
  // city has 0 and 2, the text is "1010". The loop leaves n at the position of the end mark.
  int n = 0;

  for (; n < game.num_impr_types && n < B_LAST; n++) {
    packet->improvements[n] = city_got_building(pcity, n) ? '1' : '0';
  }
  packet->improvements[n] = '\0';

  static_assert(PACKET_CITY_MAP_LEN > CITY_MAP_SIZE * CITY_MAP_SIZE,
                "room for the city map and the end mark");
  char *p = packet->city_map;

  // The map is written row by row with y in the outer loop, though the array is indexed [x][y].
  // The receiver must read it in this order: if CITY_MAP_SIZE were 5, tile (3, 1) would be
  // character 8.
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      *p++ = static_cast<char>('0' + pcity->city_map[x][y]);
    }
  }
  *p = '\0';

  packet->did_buy = pcity->did_buy;
  packet->did_sell = pcity->did_sell;
  packet->was_happy = pcity->was_happy;
  packet->airlift = pcity->airlift;
  packet->city_options = static_cast<int>(pcity->city_options);
  packet->turn_founded = pcity->turn_founded;
  packet->diplomat_investigate = dipl_invest;
}

// Name, size, owner and mood come from the player's memory and may be out of date. Only the
// capital flag and the tile trade are taken from the real city.
void package_dumb_city(struct player *pplayer, int x, int y,
                       struct packet_short_city *packet)
{
  const struct dumb_city *pdcity = map_get_player_tile(x, y, pplayer)->city;
  struct city *pcity = map_get_city(x, y);

  qv_assert(pdcity != nullptr);
  packet->id = pdcity->id;
  packet->owner = pdcity->owner;
  packet->x = x;
  packet->y = y;
  sz_strlcpy(packet->name, pdcity->name);
  packet->size = pdcity->size;
  packet->happy = pdcity->happy;
  packet->unhappy = pdcity->unhappy;
  packet->walls = pdcity->has_walls;
  packet->occupied = pdcity->occupied;
  // The ids are compared so that a palace in a newer city on the same tile is not credited to the
  // remembered one.
  packet->capital =
      pcity && pcity->id == pdcity->id && city_got_building(pcity, B_PALACE);
  // The real trade figure is revealed only to a player who has a trade route with the city; others
  // get 0.
  packet->tile_trade =
      (pcity && player_has_traderoute_with_city(pplayer, pcity))
          ? pcity->tile_trade
          : 0;
}

bool update_dumb_city(struct player *pplayer, struct city *pcity)
{
  struct player_tile *plrtile =
      map_get_player_tile(pcity->x, pcity->y, pplayer);
  // Any unit on the tile makes the city look occupied; which units or how many is not remembered.
  const bool occupied =
      unit_list_size(&map_get_tile(pcity->x, pcity->y)->units) > 0;
  const bool happy = city_happy(pcity);
  const bool unhappy = city_unhappy(pcity);
  const bool walls = city_got_citywalls(pcity);
  struct dumb_city *pdcity = plrtile->city;

  // This test covers every field stored below. A field added to the memory must be added here as
  // well, or a change in it alone would return FALSE and refresh_dumb_city would not send it.
  if (pdcity && pdcity->id == pcity->id
      && strcmp(pdcity->name, pcity->name) == 0 && pdcity->size == pcity->size
      && pdcity->has_walls == walls && pdcity->occupied == occupied
      && pdcity->happy == happy && pdcity->unhappy == unhappy
      && pdcity->owner == pcity->owner) {
    return false;
  }

  // The memory belongs to the player's tile. It is allocated at the first sighting and lives until
  // reality_check_city frees it.
  if (!pdcity) {
    pdcity = static_cast<struct dumb_city *>(
        qv_calloc(1, sizeof(struct dumb_city)));
    plrtile->city = pdcity;
    pdcity->id = pcity->id;
  }
  // A different id means that the memory of an earlier city on this tile was never dropped by
  // reality_check_city. It is logged, and the record is then reused for the present city.
  if (pdcity->id != pcity->id) {
    freelog(LOG_ERROR,
            "Trying to update old city (wrong ID) at %i,%i for player %s",
            pcity->x, pcity->y, pplayer->name);
    pdcity->id = pcity->id;
  }
  sz_strlcpy(pdcity->name, pcity->name);
  pdcity->size = static_cast<std::uint16_t>(pcity->size);
  pdcity->has_walls = walls;
  pdcity->occupied = occupied;
  pdcity->happy = happy;
  pdcity->unhappy = unhappy;
  pdcity->owner = static_cast<std::uint8_t>(pcity->owner);
  return true;
}

void reality_check_city(struct player *pplayer, int x, int y)
{
  struct player_tile *plrtile = map_get_player_tile(x, y, pplayer);
  struct dumb_city *pdcity = plrtile->city;

  if (!pdcity) {
    return;
  }

  const struct city *pcity = map_get_city(x, y);

  // Comparing ids as well as presence catches a city that was removed and replaced by another on
  // the same tile. The old one must still be withdrawn, since clients know cities by id.
  if (!pcity || pcity->id != pdcity->id) {
    struct packet_generic_integer packet = {};

    packet.value = pdcity->id;
    lsend_packet_generic_integer(&pplayer->connections, PACKET_REMOVE_CITY,
                                 &packet);
    // The id has already been copied into the packet, so the memory can go. Clearing the pointer
    // matters because other code here takes a non-null pointer as a remembered city.
    qv_free(pdcity);
    plrtile->city = nullptr;
  }
}

void broadcast_city_info(struct city *pcity)
{
  struct player *powner = city_owner(pcity);

  // Holding back also skips the owner's memory, so memory and client stay in step until the next
  // full send.
  if (!nocity_send) {
    update_dumb_city(powner, pcity);
    send_full_city(&powner->connections, pcity);
  }

  players_iterate(pplayer) {
    if (pplayer == powner) {
      continue;
    }
    // Players who know the tile but neither see it nor trade with the city get nothing, and their
    // old memory stays as it was. The memory is updated before sending because the short packet
    // reads from it.
    if (map_is_known_and_seen(pcity->x, pcity->y, pplayer)
        || player_has_traderoute_with_city(pplayer, pcity)) {
      update_dumb_city(pplayer, pcity);
      send_short_city(&pplayer->connections, pplayer, pcity->x, pcity->y);
    }
  } players_iterate_end;

  conn_list_iterate(&game.game_connections, pconn) {
    // Observers attached to a player are left out here, since they are not served as global
    // observers; only connections without a player get this full packet.
    if (!pconn->player && pconn->observer) {
      struct packet_city_info packet = {};

      package_city(pcity, &packet, false);
      send_packet_city_info(pconn, &packet);
    }
  } conn_list_iterate_end;
}

void send_city_info_at_tile(struct player *pviewer, struct conn_list *dest,
                            struct city *pcity, int x, int y)
{
  if (!pcity) {
    pcity = map_get_city(x, y);
  }

  struct player *powner = pcity ? city_owner(pcity) : nullptr;

  // The test for pcity is needed: on an empty tile powner is null, which would equal the null
  // pviewer of an observer, and a null city would be packaged.
  if (pcity && pviewer == powner) {
    if (!nocity_send) {
      update_dumb_city(powner, pcity);
      send_full_city(dest, pcity);
    }
  } else if (!pviewer) {
    if (pcity) {
      send_full_city(dest, pcity);
    }
  } else {
    // A viewer may be sent a city on a tile still unknown to them, for instance through a trade
    // route. The tile is shown first, so that the tests below work on a known tile.
    if (!map_is_known(x, y, pviewer)) {
      show_area(pviewer, x, y, 0);
    }
    // A seen tile brings the memory up to date first, while a known but unseen tile sends the old
    // memory unchanged. A seen tile without a city sends nothing; withdrawing a vanished city is
    // the work of reality_check_city.
    if (map_is_known_and_seen(x, y, pviewer)) {
      if (pcity) {
        update_dumb_city(pviewer, pcity);
        send_short_city(dest, pviewer, x, y);
      }
    } else if (map_get_player_tile(x, y, pviewer)->city) {
      send_short_city(dest, pviewer, x, y);
    }
  }
}

void send_city_info(struct player *dest, struct city *pcity)
{
  qv_assert(pcity != nullptr);
  if (!city_info_may_be_sent()) {
    return;
  }
  // This return comes before synced is set, so a city held back from its owner stays marked as
  // unsynced and sync_cities can still find it later.
  if (dest == city_owner(pcity) && nocity_send) {
    return;
  }
  // Sending to another player leaves synced alone, because the flag speaks only of what the owner
  // has been told.
  if (!dest || dest == city_owner(pcity)) {
    pcity->synced = true;
  }
  if (dest) {
    send_city_info_at_tile(dest, &dest->connections, pcity, pcity->x,
                           pcity->y);
  } else {
    broadcast_city_info(pcity);
  }
}

void send_player_cities(struct player *pplayer)
{
  city_list_iterate(&pplayer->cities, pcity) {
    // The refresh comes first because the packet copies stored figures.
    city_refresh(pcity);
    send_city_info(pplayer, pcity);
  } city_list_iterate_end;
}

void send_all_known_cities(struct conn_list *dest)
{
  {
    // The buffer lives only in this inner block, so it is closed before flush_packets runs below.
    const buffered_list_output buffered(dest);
    conn_list_iterate(dest, pconn) {
      struct player *pplayer = pconn->player;

      if (!pplayer && !pconn->observer) {
        continue;
      }
      if (pplayer && !pplayer->private_map) {
        /* No memory yet (before the game's maps exist): no city is known. */
        continue;
      }

      // Each connection can have a different player and thus different knowledge, so it is served
      // alone through a list of one. The list is emptied again before it goes out of scope.
      struct conn_list just_this;

      conn_list_init(&just_this);
      conn_list_insert(&just_this, pconn);
      whole_map_iterate(x, y) {
        // Tiles without a remembered city must be skipped here: send_city_info_at_tile would
        // otherwise show the player every unknown tile of the map. Observers have no memory, so
        // they go through all tiles.
        if (!pplayer || map_get_player_tile(x, y, pplayer)->city) {
          send_city_info_at_tile(pplayer, &just_this, nullptr, x, y);
        }
      } whole_map_iterate_end;
      conn_list_unlink_all(&just_this);
    } conn_list_iterate_end;
  }
  flush_packets();
}

void refresh_dumb_city(struct city *pcity)
{
  players_iterate(pplayer) {
    if (map_is_known_and_seen(pcity->x, pcity->y, pplayer)
        || player_has_traderoute_with_city(pplayer, pcity)) {
      // The order of the two conditions matters. update_dumb_city must also run for the owner,
      // whose memory is kept current although no short packet is sent to them.
      if (update_dumb_city(pplayer, pcity) && pplayer != city_owner(pcity)) {
        send_short_city(&pplayer->connections, pplayer, pcity->x, pcity->y);
      }
    }
  } players_iterate_end;
}
