/*
 * barbarian: barbarian players, huts and uprisings.
 */
#include "barbarian.h"

#include <vector>

#include "aishared.h"
#include "city.h"
#include "events.h"
#include "game.h"
#include "gamehand.h"
#include "gamesetup.h"
#include "government.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "shared.h"
#include "stdinhand.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Random neighbours tried before a unit leaving a hut stays where it is. */
constexpr int MAX_HUT_MOVE_TRIES = 100;

bool is_ocean_tile(int x, int y)
{
  return map_get_terrain(x, y) == T_OCEAN;
}

bool has_no_enemies(int x, int y, const struct player *pplayer)
{
  // An empty tile passes too, as does one held by the player's own or allied units.
  return !is_non_allied_unit_tile(map_get_tile(x, y), pplayer);
}

bool is_free_land(int x, int y, const struct player *pplayer)
{
  return !is_ocean_tile(x, y) && has_no_enemies(x, y, pplayer);
}

bool is_free_sea(int x, int y, const struct player *pplayer)
{
  return is_ocean_tile(x, y) && has_no_enemies(x, y, pplayer);
}

/* Some land within the 9 x 9 square. */
bool is_near_land(int x, int y)
{
  square_iterate(x, y, 4, sx, sy) {
    if (!is_ocean_tile(sx, sy)) {
      return true;
    }
  } square_iterate_end;
  return false;
}

/* The first position without units in the 3 x 3 square, row by row. */
bool find_empty_tile_nearby(int x, int y, int *px, int *py)
{
  square_iterate(x, y, 1, sx, sy) {
    if (unit_list_size(&map_get_tile(sx, sy)->units) == 0) {
      *px = sx;
      *py = sy;
      return true;
    }
  } square_iterate_end;
  return false;
}

/* Each of the barbarian units that is still there, after its information
 * went to everybody. */
template <typename F> void barbarians_sent(const std::vector<int> &ids, F &&f)
{
  for (int id : ids) {
    // The look-up happens just before use, because what f did for an earlier unit may have removed
    // this one.
    if (struct unit *punit = find_unit_by_id(id)) {
      send_unit_info(nullptr, punit);
      f(punit);
    }
  }
}

std::vector<int> unit_ids_at(int x, int y)
{
  // Callers wipe units while they go through the result, which would upset a walk over the tile's
  // own list.
  std::vector<int> ids;

  unit_list_iterate(map_get_tile(x, y)->units, punit) {
    ids.push_back(punit->id);
  } unit_list_iterate_end;
  return ids;
}

/* A revived barbarian forgets everything it knew. */
void revive_barbarian(struct player *barbarians)
{
  // The purse is emptied here and create_barbarian_player then adds 100, so a revived player
  // starts with the same gold as a new one.
  barbarians->economic.gold = 0;
  barbarians->is_alive = true;
  barbarians->is_dying = false;
  pick_ai_player_name(game.nation_count - 1, barbarians->name);
  sz_strlcpy(barbarians->username, "Unassigned");
  whole_map_iterate(x, y) {
    map_clear_known(x, y, barbarians);
  } whole_map_iterate_end;
}

/* The uprising's units at (x, y), for the attempt of try_summon. */
void land_uprising(struct player *barbarians, struct player *victim, int x,
                   int y)
{
  // With a barbarianrate of 2 and a victim of up to 50 cities the base is 2, so 2 to 4 units are
  // tried; above 50 cities the base is 6 and the range 6 to 8. The leader comes on top.
  const int k = city_list_size(&victim->cities) <= 50 ? 1 : 3;

  /* myrand(3) is drawn anew before each unit and once more at the end. */
  for (int made = 0;
       made < static_cast<int>(myrand(3)) + k * game.barbarianrate; made++) {
    const int type = find_a_unit_type(L_BARBARIAN, L_BARBARIAN_TECH);

    create_unit(barbarians, x, y, type, false, 0, -1);
    freelog(LOG_DEBUG, "Created barbarian unit %s", get_unit_type(type)->name);
  }
  create_unit(barbarians, x, y, get_role_unit(L_BARBARIAN_LEADER, 0), false, 0,
              -1);
}

void sea_uprising(struct player *barbarians, int x, int y)
{
  struct unit *boat = create_unit(
      barbarians, x, y, find_a_unit_type(L_BARBARIAN_BOAT, -1), true, 0, -1);
  if (!boat) {
    return;
  }
  // The id is what passengers store in transported_by, so the boat has to exist before anybody is
  // put aboard.
  const int boat_id = boat->id;
  // try_summon_barbarians picked a tile without units, so the first unit in its list is the boat.
  struct unit *first = unit_list_get(&map_get_tile(x, y)->units, 0);
  const int cap = first ? get_transporter_capacity(first) : 0;

  // Creating a unit can fail, so the passenger is tested before it is tied to the boat.
  auto aboard = [boat_id](struct unit *punit) {
    if (punit) {
      punit->transported_by = boat_id;
    }
  };
  if (cap >= 2) {
    // One place is kept for the leader: a boat for 4 gets 3 raiders and the leader, a boat for 1
    // the leader alone.
    for (int i = 0; i < cap - 1; i++) {
      aboard(
          create_unit(barbarians, x, y,
                      find_a_unit_type(L_BARBARIAN_SEA, L_BARBARIAN_SEA_TECH),
                      true, 0, -1));
    }
  }
  aboard(create_unit(barbarians, x, y, get_role_unit(L_BARBARIAN_LEADER, 0),
                     false, 0, -1));
}

void try_summon_barbarians(void)
{
  int x, y, xu, yu;

  rand_map_pos(&x, &y);
  if (terrain_has_flag(map_get_terrain(x, y), TER_NO_BARBS)) {
    return;
  }

  struct city *pc = dist_nearest_city(nullptr, x, y, true, false);
  if (!pc) {
    return;
  }
  struct player *victim = city_owner(pc);
  const int dist = real_map_distance(x, y, pc->x, pc->y);
  freelog(LOG_DEBUG, "Closest city to %d %d is %s at %d %d which is %d far", x,
          y, pc->name, pc->x, pc->y, dist);
  // Distances from 5 to 8 are accepted, both ends included, so an uprising starts neither at the
  // city's gates nor far from any city.
  if (dist < 5 || dist > 8) {
    return;
  }

  // The landing tile may differ from the drawn position. A land tile must be known to the victim,
  // an ocean tile need not be, and either must have land within 4 tiles.
  if (!find_empty_tile_nearby(x, y, &xu, &yu)
      || (!map_is_known(xu, yu, victim) && !is_ocean_tile(xu, yu))
      || !is_near_land(xu, yu)) {
    return;
  }

  // More cities make an uprising likelier. At a barbarianrate of 2 the deduction is 10 / 1 = 10,
  // so 12 cities pass on draws of 0 to 2 out of 0 to 29, and 9 cities give -1 and cannot pass. A
  // rate of 1 would divide by zero, but summon_barbarians makes no attempts then.
  if (static_cast<int>(myrand(30))
      > city_list_size(&victim->cities) - 10 / (game.barbarianrate - 1)) {
    return;
  }
  // The government's civil_war value serves as a percentage: a value of 20 lets the draws 0 to 20
  // through.
  if (static_cast<int>(myrand(100)) > get_gov_pplayer(victim)->civil_war) {
    return;
  }
  freelog(LOG_DEBUG, "Barbarians are willing to fight");

  if (map_has_special(x, y, S_HUT)) {
    map_clear_special(x, y, S_HUT);
    send_tile_info(nullptr, x, y);
  }

  const bool land = !is_ocean_tile(xu, yu);
  // The player is fetched after all the tests have passed, because each call adds gold and may
  // take a player slot.
  struct player *barbarians = create_barbarian_player(land);
  if (!barbarians) {
    return;
  }
  if (land) {
    land_uprising(barbarians, victim, xu, yu);
  } else {
    sea_uprising(barbarians, xu, yu);
  }

  // Passengers are tied to their boat after they are created, so their information goes out again
  // with transported_by set.
  for (int id : unit_ids_at(xu, yu)) {
    if (struct unit *punit = find_unit_by_id(id)) {
      send_unit_info(nullptr, punit);
    }
  }
  // A new or revived barbarian knows nothing of the map. It is shown the landing place and the
  // city it came for, each with a radius of 3.
  show_area(barbarians, xu, yu, 3);
  show_area(barbarians, pc->x, pc->y, 3);

  // The victim hears of a land uprising in every case, but of a sea landing when it can see the
  // tile at that moment.
  if (land) {
    notify_player_ex(victim, xu, yu, E_UPRISING,
                     "Native unrest near %s led by %s.", pc->name,
                     barbarians->name);
  } else if (map_is_known_and_seen(xu, yu, victim)) {
    notify_player_ex(victim, xu, yu, E_UPRISING, "Sea raiders seen near %s!",
                     pc->name);
  }
}

} // namespace

bool is_land_barbarian(const struct player *pplayer)
{
  return pplayer->ai.barbarian_type == LAND_BARBARIAN;
}

bool is_sea_barbarian(const struct player *pplayer)
{
  return pplayer->ai.barbarian_type == SEA_BARBARIAN;
}

struct player *create_barbarian_player(bool land)
{
  const enum barbarian_type type = land ? LAND_BARBARIAN : SEA_BARBARIAN;

  // The search comes first, so there is at most one player of each type made here, and a dead one
  // is brought back instead of using another slot.
  players_iterate(old) {
    if (old->ai.barbarian_type == type) {
      if (!old->is_alive) {
        revive_barbarian(old);
      }
      old->economic.gold += 100;
      return old;
    }
  } players_iterate_end;

  /* A full player table skips the uprising instead of stopping the
   * server in the middle of a game. */
  if (game.nplayers >= MAX_NUM_PLAYER_SLOTS) {
    freelog(LOG_ERROR, "Too many players in server/barbarian");
    return nullptr;
  }

  // The new player takes the slot just past the last one in use. It is initialised before nplayers
  // is raised to include it.
  struct player *barbarians = &game.players[game.nplayers];

  server_player_init(barbarians, true);
  barbarians->nation = game.nation_count - 1;
  pick_ai_player_name(barbarians->nation, barbarians->name);
  game.nplayers++;
  game.nbarbarians++;
  game.max_players = game.nplayers;
  sz_strlcpy(barbarians->username, "Unassigned");
  barbarians->government = game.government_when_anarchy;
  barbarians->economic.gold = 100;
  barbarians->is_connected = false;
  barbarians->capital = false;
  barbarians->turn_done = true;
  barbarians->ai.control = true;
  barbarians->ai.barbarian_type = type;
  set_ai_level_directer(barbarians, game.skill_level);
  init_tech(barbarians, game.tech);
  /* server_player_init has set up the computer-player data. */

  players_iterate(other) {
    if (other != barbarians) {
      // Each side keeps its own record of the relation, so war has to be entered in both.
      other->diplstates[barbarians->player_no].type = DS_WAR;
      barbarians->diplstates[other->player_no].type = DS_WAR;
    }
  } players_iterate_end;

  freelog(LOG_VERBOSE, "Created barbarian %s, player %d", barbarians->name,
          barbarians->player_no);
  send_game_info(nullptr);
  send_player_info(nullptr, nullptr);
  return barbarians;
}

bool unleash_barbarians(int x, int y)
{
  // With barbarians switched off, or before the onset year, none appear, but the units on the hut
  // are lost all the same and the caller is told so.
  if (game.barbarianrate == 0 || game.year < game.onsetbarbarian) {
    for (int id : unit_ids_at(x, y)) {
      if (struct unit *punit = find_unit_by_id(id)) {
        wipe_unit(punit);
      }
    }
    return false;
  }

  /* The draw comes before the player is looked up or created. */
  const int count = static_cast<int>(myrand(4)) + 3;
  struct player *barbarians = create_barbarian_player(true);
  if (!barbarians) {
    // Nothing came out of the hut, so the unit that entered it lives.
    return true;
  }
  std::vector<int> barb_ids;
  for (int i = 0; i < count; i++) {
    struct unit *punit = create_unit(
        barbarians, x, y, find_a_unit_type(L_BARBARIAN, L_BARBARIAN_TECH),
        false, 0, -1);
    if (punit) {
      barb_ids.push_back(punit->id);
      freelog(LOG_DEBUG, "Created barbarian unit %s",
              get_unit_type(punit->type)->name);
    }
  }

  // The counts choose one of three outcomes. With 3 or more free land neighbours the barbarians
  // walk off. With fewer and no free sea they are trapped and kill whoever is on the hut. With
  // fewer but some free sea they leave by boat or land. Two land and no sea tiles mean a fight,
  // two land and one sea tile an escape.
  int land_cnt = 0, ocean_cnt = 0;
  adjc_iterate(x, y, ax, ay) {
    if (is_free_land(ax, ay, barbarians)) {
      land_cnt++;
    } else if (is_free_sea(ax, ay, barbarians)) {
      ocean_cnt++;
    }
  } adjc_iterate_end;

  int seen_x = x, seen_y = y;
  bool alive = true;

  if (land_cnt >= 3) {
    barbarians_sent(barb_ids, [&](struct unit *punit) {
      /* Bounded: a unit that finds no way out stays on the hut. */
      for (int tries = 0; tries < MAX_HUT_MOVE_TRIES; tries++) {
        int dx, dy;

        rand_neighbour(x, y, &dx, &dy);
        // A free tile does not guarantee the move, so the request's own result decides whether the
        // unit is done or another neighbour is drawn.
        if (is_free_land(dx, dy, barbarians)
            && handle_unit_move_request(punit, dx, dy, true, false)) {
          freelog(LOG_DEBUG, "Moved barbarian unit from %d %d to %d, %d", x, y,
                  dx, dy);
          seen_x = dx;
          seen_y = dy;
          break;
        }
      }
    });
  } else if (ocean_cnt == 0) {
    // The empty function is passed for the side effect: the units' information is sent and they
    // stay where they are.
    barbarians_sent(barb_ids, [](struct unit *) {});
    for (int id : unit_ids_at(x, y)) {
      struct unit *punit = find_unit_by_id(id);
      // The barbarians stand on the same tile, so the owner is checked to spare them.
      if (punit && unit_owner(punit) != barbarians) {
        wipe_unit(punit);
        alive = false;
      }
    }
  } else {
    // These are shared by all units of the loop below, so a boat made for one can take later ones
    // as well.
    bool have_boat = false;
    int boat_x = -1, boat_y = -1;

    barbarians_sent(barb_ids, [&](struct unit *punit) {
      /* A neighbour it can move to, the boat made here before, or a free
       * sea tile that gets a boat of its own.  Bounded like the land
       * case. */
      for (int tries = 0; tries < MAX_HUT_MOVE_TRIES; tries++) {
        int dx, dy;

        rand_neighbour(x, y, &dx, &dy);
        // The drawn neighbour is tried first, then the last boat made, and a new boat comes last.
        // If none of them works, another neighbour is drawn.
        if (!can_unit_move_to_tile(punit, dx, dy, true)) {
          if (have_boat
              && can_unit_move_to_tile(punit, boat_x, boat_y, true)) {
            dx = boat_x;
            dy = boat_y;
          } else if (is_free_sea(dx, dy, barbarians)
                     && create_unit(barbarians, dx, dy,
                                    find_a_unit_type(L_BARBARIAN_BOAT, -1),
                                    false, 0, -1)) {
            have_boat = true;
            boat_x = dx;
            boat_y = dy;
          } else {
            continue;
          }
        }
        handle_unit_move_request(punit, dx, dy, true, false);
        seen_x = dx;
        seen_y = dy;
        break;
      }
    });
  }

  // One area is shown, around the tile that the last unit to leave was sent to, or around the hut
  // when none left.
  show_area(barbarians, seen_x, seen_y, 3);
  return alive;
}

void summon_barbarians(void)
{
  if (game.barbarianrate == 0 || game.year < game.onsetbarbarian) {
    return;
  }

  // A map of 4000 tiles at a barbarianrate of 3 gets 2 * 2 = 4 attempts. Below 2000 tiles the
  // division gives 0 and is raised to 1. Most attempts can end without an uprising, as
  // try_summon_barbarians has many conditions.
  const int n = MAX(map_num_tiles() / 2000, 1);
  for (int i = 0; i < n * (game.barbarianrate - 1); i++) {
    try_summon_barbarians();
  }
}
