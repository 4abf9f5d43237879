/*
 * gamehand: new game, starting units and the game-wide packets.
 */
#include "gamehand.h"

#include <climits>
#include <ctime>
#include <iterator>
#include <vector>

#include "events.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapgen.h"
#include "maphand.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* The characters of a game id. */
constexpr char GAME_ID_CHARS[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
static_assert(sizeof(GAME_ID_CHARS) - 1 == 62);
static_assert(MAX_ID_LEN == 33);

int int_sqrt(int n)
{
  int r = 0;

  while ((r + 1) * (r + 1) <= n) {
    r++;
  }
  return r;
}

/* Start positions bound to nations: every player whose nation has a
 * position gets it, the others draw from the positions left (the n-th
 * free one in index order), then the table is reordered so that the
 * entry at each player's number holds that player's start. */
void assign_fixed_start_positions(void)
{
  const int npos = map.num_start_positions;
  std::vector<bool> taken(static_cast<size_t>(npos), false);
  std::vector<int> assigned(static_cast<size_t>(game.nplayers), -1);
  int remaining = npos;

  players_iterate(pplayer) {
    const int nation = pplayer->nation;

    if (nation >= 0 && nation < npos && !taken[static_cast<size_t>(nation)]) {
      assigned[static_cast<size_t>(pplayer->player_no)] = nation;
      taken[static_cast<size_t>(nation)] = true;
      remaining--;
    }
  } players_iterate_end;

  players_iterate(pplayer) {
    if (assigned[static_cast<size_t>(pplayer->player_no)] != -1) {
      continue;
    }

    int n = static_cast<int>(myrand(static_cast<RANDOM_TYPE>(remaining)));

    for (int i = 0; i < npos; i++) {
      if (taken[static_cast<size_t>(i)]) {
        continue;
      }
      if (n == 0) {
        assigned[static_cast<size_t>(pplayer->player_no)] = i;
        taken[static_cast<size_t>(i)] = true;
        remaining--;
        break;
      }
      n--;
    }
  } players_iterate_end;

  /* Players first, by number; the positions nobody got follow in index
   * order. */
  std::vector<struct map_position> reordered;
  std::vector<bool> used(static_cast<size_t>(npos), false);

  for (int i = 0; i < game.nplayers; i++) {
    const int pos = assigned[static_cast<size_t>(i)];

    reordered.push_back(map.start_positions[pos]);
    used[static_cast<size_t>(pos)] = true;
  }
  for (int i = 0; i < npos; i++) {
    if (!used[static_cast<size_t>(i)]) {
      reordered.push_back(map.start_positions[i]);
    }
  }
  for (int i = 0; i < npos; i++) {
    map.start_positions[i] = reordered[static_cast<size_t>(i)];
  }
}

/* Start positions not bound to nations: exactly one per player,
 * shuffled. */
void assign_free_start_positions(void)
{
  players_iterate(pplayer) {
    const int j =
        static_cast<int>(myrand(static_cast<RANDOM_TYPE>(game.nplayers)));

    swap_map_positions(&map.start_positions[pplayer->player_no],
                       &map.start_positions[j]);
  } players_iterate_end;
}

/* Whether the start positions fit the players: at least one per player
 * when they are bound to nations, else exactly one per player. */
bool start_positions_fit(void)
{
  if (!map.start_positions) {
    return false;
  }
  if (map.fixed_start_positions) {
    return map.num_start_positions >= game.nplayers;
  }
  return map.num_start_positions == game.nplayers;
}

/* Whether a dispersed starting unit may stand at (x, y). */
bool is_dispersion_tile(int x, int y, int start_x, int start_y,
                        const struct player *pplayer)
{
  return map_get_continent(x, y) == map_get_continent(start_x, start_y)
         && map_get_terrain(x, y) != T_OCEAN
         && !is_non_allied_unit_tile(map_get_tile(x, y), pplayer);
}

} // namespace

void init_game_id(void)
{
  for (int i = 0; i < MAX_ID_LEN - 1; i++) {
    game.id[i] = GAME_ID_CHARS[myrand(sizeof(GAME_ID_CHARS) - 1)];
  }
  game.id[MAX_ID_LEN - 1] = '\0';
  freelog(LOG_VERBOSE, "Game id: %s", game.id);
}

void swap_map_positions(struct map_position *a, struct map_position *b)
{
  const struct map_position tmp = *a;

  *a = *b;
  *b = tmp;
}

void place_starting_unit(int x, int y, struct player *pplayer, int role)
{
  struct tile *ptile = map_get_tile(x, y);

  /* The dispersion keeps other players' units off the tile; only a map
   * that gave two players the same start can bring one here. */
  if (is_non_allied_unit_tile(ptile, pplayer)) {
    freelog(LOG_ERROR,
            "Start position (%d,%d) of %s is held by another "
            "player's units.",
            x, y, pplayer->name);
    return;
  }

  if (tile_has_special(ptile, S_HUT)) {
    map_clear_special(x, y, S_HUT);
    send_tile_info(nullptr, x, y);
    freelog(LOG_VERBOSE, "Removed hut on start position for %s",
            pplayer->name);
  }

  /* The circle around the start. */
  const int r_sq = game.rgame.init_vis_radius_sq;
  const int r = int_sqrt(MAX(r_sq, 0));

  for (int dy = -r; dy <= r; dy++) {
    for (int dx = -r; dx <= r; dx++) {
      int rx = x + dx, ry = y + dy;

      if (dx * dx + dy * dy <= r_sq && normalize_map_pos(&rx, &ry)) {
        show_area(pplayer, rx, ry, 0);
      }
    }
  }

  if (num_role_units(role) == 0) {
    freelog(LOG_ERROR, "The ruleset has no unit for a starting unit of %s.",
            pplayer->name);
    return;
  }
  create_unit(pplayer, x, y, get_role_unit(role, 0), false, 0, -1);
}

void init_new_game(void)
{
  init_game_id();

  if (!start_positions_fit()) {
    /* A map that came with the wrong number of positions gets positions
     * of its own rather than units off its edge. */
    freelog(LOG_ERROR,
            "%d start positions do not fit %d players; "
            "placing new ones.",
            map.num_start_positions, game.nplayers);
    map.num_start_positions = 0;
    map.fixed_start_positions = false;
    create_start_positions();
  }

  if (map.fixed_start_positions) {
    assign_fixed_start_positions();
  } else {
    assign_free_start_positions();
  }

  /* The first city founder of each player on its start. */
  players_iterate(pplayer) {
    const struct map_position start = map.start_positions[pplayer->player_no];

    place_starting_unit(start.x, start.y, pplayer, F_CITIES);
  } players_iterate_end;

  /* The others around it, within the dispersion. */
  players_iterate(pplayer) {
    const struct map_position start = map.start_positions[pplayer->player_no];
    const int units = game.settlers + game.explorer;
    int placed = 1;

    if (placed < units
        && !is_dispersion_tile(start.x, start.y, start.x, start.y, pplayer)) {
      /* Not even the start itself is a place for them, so no draw could
       * ever succeed: nothing more is placed. */
      freelog(LOG_ERROR, "No room for the starting units of %s.",
              pplayer->name);
      continue;
    }

    while (placed < units) {
      const RANDOM_TYPE span =
          static_cast<RANDOM_TYPE>(2 * game.dispersion + 1);
      int x = start.x + static_cast<int>(myrand(span)) - game.dispersion;
      int y = start.y + static_cast<int>(myrand(span)) - game.dispersion;

      if (!normalize_map_pos(&x, &y)
          || !is_dispersion_tile(x, y, start.x, start.y, pplayer)) {
        continue;
      }
      const int role = placed < game.settlers ? static_cast<int>(F_CITIES)
                                              : static_cast<int>(L_EXPLORER);

      place_starting_unit(x, y, pplayer, role);
      placed++;
    }
  } players_iterate_end;

  improvement_status_init(game.improvements, std::size(game.improvements));
}

void send_start_turn_to_clients(void)
{
  lsend_packet_generic_empty(&game.game_connections, PACKET_START_TURN);
}

void send_year_to_clients(int year)
{
  struct packet_new_year apacket = {};

  players_iterate(pplayer) {
    pplayer->nturns_idle++;
    pplayer->turn_done = false;
  } players_iterate_end;

  apacket.year = year;
  apacket.turn = game.turn;
  lsend_packet_new_year(&game.game_connections, &apacket);

  notify_conn_ex(&game.game_connections, -1, -1, E_NEXT_YEAR, "Year: %s",
                 textyear(year));
}

void send_game_state(struct conn_list *dest, int state)
{
  struct packet_generic_integer packet = {};

  packet.value = state;
  lsend_packet_generic_integer(dest, PACKET_GAME_STATE, &packet);
}

void send_game_info(struct conn_list *dest)
{
  struct packet_game_info ginfo = {};

  if (!dest) {
    dest = &game.game_connections;
  }

  ginfo.gold = game.gold;
  ginfo.zyrstyle = game.zyrstyle;
  ginfo.tech = game.tech;
  ginfo.researchcost = game.researchcost;
  ginfo.skill_level = game.skill_level;
  ginfo.timeout = game.timeout;
  ginfo.end_year = game.end_year;
  ginfo.year = game.year;
  ginfo.turn = game.turn;
  ginfo.min_players = game.min_players;
  ginfo.max_players = game.max_players;
  ginfo.nplayers = game.nplayers;
  ginfo.globalwarming = game.globalwarming;
  ginfo.heating = game.heating;
  ginfo.nuclearwinter = game.nuclearwinter;
  ginfo.cooling = game.cooling;
  ginfo.cityfactor = game.cityfactor;
  ginfo.unhappysize = game.unhappysize;
  ginfo.angrycitizen = game.angrycitizen;
  ginfo.diplcost = game.diplcost;
  ginfo.freecost = game.freecost;
  ginfo.conquercost = game.conquercost;
  for (int i = 0; i < A_LAST; i++) {
    ginfo.global_advances[i] = game.global_advances[i];
  }
  for (int i = 0; i < B_LAST; i++) {
    ginfo.global_wonders[i] = game.global_wonders[i];
  }
  ginfo.foodbox = game.foodbox;
  ginfo.techpenalty = game.techpenalty;
  ginfo.diplomacy = game.diplomacy;
  ginfo.spacerace = game.spacerace;

  if (game.timeout != 0) {
    const long long left = static_cast<long long>(game.timeout)
                           + static_cast<long long>(game.turn_start)
                           - static_cast<long long>(time(nullptr));

    ginfo.seconds_to_turndone = static_cast<int>(CLIP(INT_MIN, left, INT_MAX));
  } else {
    ginfo.seconds_to_turndone = -1;
  }

  lsend_each(dest, [&](struct connection *pconn) {
    ginfo.player_idx = pconn->player ? pconn->player->player_no : -1;
    send_packet_game_info(pconn, &ginfo);
  });
}

void update_timeout(void)
{
  if (game.timeout <= 0 || game.timeoutint == 0) {
    return;
  }

  if (game.timeoutcounter < game.timeoutint) {
    game.timeoutcounter++;
  } else {
    /* In 64 bits: a timeout or increment that leaves the range of int is
     * caught below instead of wrapping around. */
    const long long timeout =
        static_cast<long long>(game.timeout) + game.timeoutinc;
    const long long inc =
        static_cast<long long>(game.timeoutinc) * game.timeoutincmult;
    const long long interval =
        static_cast<long long>(game.timeoutint) + game.timeoutintinc;

    game.timeoutinc = static_cast<int>(CLIP(INT_MIN, inc, INT_MAX));
    game.timeoutcounter = 1;
    game.timeoutint = static_cast<int>(CLIP(INT_MIN, interval, INT_MAX));

    if (timeout > GAME_MAX_TIMEOUT) {
      notify_conn_ex(&game.game_connections, -1, -1, E_NOEVENT,
                     "The turn timeout has exceeded its maximum value, "
                     "fixing at its maximum");
      freelog(LOG_DEBUG, "game.timeout exceeded maximum value");
      game.timeout = GAME_MAX_TIMEOUT;
      game.timeoutint = 0;
      game.timeoutinc = 0;
    } else if (timeout < 0) {
      notify_conn_ex(&game.game_connections, -1, -1, E_NOEVENT,
                     "The turn timeout is smaller than zero, "
                     "fixing at zero.");
      freelog(LOG_DEBUG, "game.timeout less than zero");
      game.timeout = 0;
    } else {
      game.timeout = static_cast<int>(timeout);
    }
  }

  freelog(LOG_DEBUG,
          "timeout=%d, inc=%d incmult=%d\n   "
          "int=%d, intinc=%d, turns till next=%d",
          game.timeout, game.timeoutinc, game.timeoutincmult, game.timeoutint,
          game.timeoutintinc, game.timeoutint - game.timeoutcounter);
}
