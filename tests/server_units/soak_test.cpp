/* A seeded game of the default rules in which every player gives each of
 * its units a random order each turn (move, attack, board and leave ships,
 * unload, fortify, work the land, found a city, disband), through the same handlers the
 * clients' packets reach, with the real turn in between.  After every
 * order and every turn the units must still add up: every ground unit at
 * sea is carried by a transport with room, no unit stands in a city of a
 * player it is not allied with (founders found cities, which others may
 * take), no tile holds units of players that are
 * not allied, and the lists, the id index and the home cities agree.
 *
 * ZYR_SOAK_TURNS and ZYR_SOAK_SEED lengthen or vary the game
 * (scripts/unit-soak runs many long ones). */
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "city.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "plrhand.h"
#include "srv_turn.h"
#include "test_world.h"
#include "unit.h"
#include "unithand.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

int env_int(const char *name, int fallback)
{
  const char *value = std::getenv(name);

  return value ? std::atoi(value) : fallback;
}

/* The first existing type that passes the test. */
template <typename Test> int first_type(Test test)
{
  for (int i = 0; i < game.num_unit_types; i++) {
    if (unit_type_exists(i) && test(get_unit_type(i), i)) {
      return i;
    }
  }
  return -1;
}

class UnitSoak : public ZyrServerWorldTest {
protected:
  world_options world() const override
  {
    world_options o;

    o.rules = world_rules::default_ruleset;
    o.nplayers = 4;
    o.seed = static_cast<RANDOM_TYPE>(env_int("ZYR_SOAK_SEED", 4711));
    return o;
  }

  /* Everything that must hold between two orders; the first fault found,
   * or empty. */
  static std::string check_units()
  {
    std::ostringstream fault;
    int tile_units = 0;

    whole_map_iterate(x, y) {
      struct tile *ptile = map_get_tile(x, y);
      const bool at_sea = ptile->terrain == T_OCEAN && !ptile->city;

      unit_list_iterate(ptile->units, punit) {
        tile_units++;
        if (punit->x != x || punit->y != y) {
          fault << "unit " << punit->id << " lists at " << x << "," << y;
        }
        if (find_unit_by_id(punit->id) != punit) {
          fault << "unit " << punit->id << " not in the index";
        }
        if (at_sea && is_ground_unit(punit)) {
          struct unit *ptrans = find_unit_by_id(punit->transported_by);

          if (!ptrans || !same_pos(ptrans->x, ptrans->y, x, y)
              || !is_ground_units_transport(ptrans) || is_ground_unit(ptrans)
              || !pplayers_allied(unit_owner(ptrans), unit_owner(punit))) {
            fault << "ground unit " << punit->id << " uncarried at sea at "
                  << x << "," << y;
          }
        }
        if (get_transporter_capacity(punit) > 0
            && get_transporter_occupancy(punit)
                   > get_transporter_capacity(punit)) {
          fault << "transport " << punit->id << " over capacity";
        }
        if (ptile->city
            && !pplayers_allied(city_owner(ptile->city), unit_owner(punit))) {
          fault << "unit " << punit->id << " in a city not allied at " << x
                << "," << y;
        }
        unit_list_iterate(ptile->units, pother) {
          if (!pplayers_allied(unit_owner(pother), unit_owner(punit))) {
            fault << "units " << punit->id << " and " << pother->id
                  << " not allied share " << x << "," << y;
          }
        } unit_list_iterate_end;
      } unit_list_iterate_end;
    } whole_map_iterate_end;

    int owned_units = 0;

    players_iterate(pplayer) {
      owned_units += unit_list_size(&pplayer->units);
      unit_list_iterate(pplayer->units, punit) {
        if (unit_owner(punit) != pplayer) {
          fault << "unit " << punit->id << " in the wrong player's list";
        }
        if (punit->homecity != 0) {
          struct city *home = player_find_city_by_id(pplayer, punit->homecity);

          if (!home || !unit_list_find(&home->units_supported, punit->id)) {
            fault << "unit " << punit->id << " not supported by its home";
          }
        }
        if (punit->hp <= 0 || punit->moves_left < 0) {
          fault << "unit " << punit->id << " with hp " << punit->hp
                << " and moves " << punit->moves_left;
        }
      } unit_list_iterate_end;
      city_list_iterate(pplayer->cities, pcity) {
        unit_list_iterate(pcity->units_supported, punit) {
          if (punit->homecity != pcity->id) {
            fault << "city " << pcity->id << " supports a stranger";
          }
        } unit_list_iterate_end;
      } city_list_iterate_end;
    } players_iterate_end;

    if (owned_units != tile_units) {
      fault << owned_units << " units owned, " << tile_units << " on tiles";
    }
    return fault.str();
  }

  /* New units at each player's base while it has few, as its cities
   * would build them; a base held by others (their units or their city)
   * waits. */
  void reinforce(bool first)
  {
    players_iterate(pplayer) {
      const int i = pplayer->player_no;

      if (!first && unit_list_size(&pplayer->units) >= 6) {
        continue;
      }
      if (!is_non_allied_unit_tile(map_get_tile(land_[i].x, land_[i].y),
                                   pplayer)
          && !is_non_allied_city_tile(map_get_tile(land_[i].x, land_[i].y),
                                      pplayer)) {
        for (int n = 0; n < 3; n++) {
          create_unit(pplayer, land_[i].x, land_[i].y, soldier_, false, 0, -1);
        }
        create_unit(pplayer, land_[i].x, land_[i].y, worker_, false, 0, -1);
      }
      if (!is_non_allied_unit_tile(map_get_tile(sea_[i].x, sea_[i].y),
                                   pplayer)) {
        create_unit(pplayer, sea_[i].x, sea_[i].y, ship_, false, 0, -1);
      }
    } players_iterate_end;
  }

  void choose_types()
  {
    const int soldier = first_type([](const struct unit_type *t, int id) {
      return t->move_type == LAND_MOVING && t->attack_strength > 0
             && !unit_type_flag(id, F_NONMIL);
    });
    const int worker = first_type([](const struct unit_type *, int id) {
      return unit_type_flag(id, F_SETTLERS);
    });
    const int ship = first_type([](const struct unit_type *t, int id) {
      return t->move_type == SEA_MOVING && t->transport_capacity > 0
             && !unit_type_flag(id, F_CARRIER)
             && !unit_type_flag(id, F_MISSILE_CARRIER);
    });

    ASSERT_GE(soldier, 0);
    ASSERT_GE(worker, 0);
    ASSERT_GE(ship, 0);
    soldier_ = soldier;
    worker_ = worker;
    ship_ = ship;
  }

  /* One random order for the unit, as a client would send it. */
  void give_order(struct player *pplayer, struct unit *punit)
  {
    std::uniform_int_distribution<int> pick(0, 99);
    const int roll = pick(rng_);

    if (unit_flag(punit, F_CITIES) && roll < 8) {
      /* Founders found a city now and then. */
      struct packet_unit_request req = {};

      req.unit_id = punit->id;
      snprintf(req.name, sizeof(req.name), "Soakton %d", ++cities_named_);
      handle_unit_build_city(pplayer, &req);
      return;
    }
    if (roll < 60) {
      /* A step (a move, an attack, boarding or leaving a ship). */
      std::uniform_int_distribution<int> dir(0, 7);
      int x, y;

      if (!map_step(punit->x, punit->y,
                    static_cast<enum direction8>(dir(rng_)), &x, &y)) {
        return;
      }
      struct packet_move_unit p = {};

      p.x = x;
      p.y = y;
      p.unid = punit->id;
      handle_move_unit(pplayer, &p);
    } else if (roll < 67) {
      struct packet_unit_request req = {};

      req.unit_id = punit->id;
      handle_unit_unload_request(pplayer, &req);
    } else if (roll < 94) {
      /* An activity: sentry (boarding from land), fortify or work. */
      const int activities[] = {ACTIVITY_IDLE,       ACTIVITY_SENTRY,
                                ACTIVITY_FORTIFYING, ACTIVITY_ROAD,
                                ACTIVITY_MINE,       ACTIVITY_IRRIGATE,
                                ACTIVITY_PILLAGE,    ACTIVITY_TRANSFORM,
                                ACTIVITY_FORTRESS,   ACTIVITY_EXPLORE};
      std::uniform_int_distribution<int> which(0, 9);
      struct packet_unit_info info = unit_request_info(punit);

      info.activity = activities[which(rng_)];
      info.activity_target = S_NO_SPECIAL;
      handle_unit_info(pplayer, &info);
    } else if (roll < 95) {
      struct packet_unit_request req = {};

      req.unit_id = punit->id;
      handle_unit_disband(pplayer, &req);
    } else {
      /* A short patrol next door. */
      struct packet_goto_route route = {};
      int x, y;

      if (!map_step(punit->x, punit->y, DIR8_EAST, &x, &y)) {
        return;
      }
      route.unit_id = punit->id;
      route.length = 2;
      route.pos[0] = {x, y};
      route.pos[1] = {punit->x, punit->y};
      handle_patrol_route(pplayer, &route);
    }
  }

  void clear_captures()
  {
    for (int i = 0; i < game.nplayers; i++) {
      capture(i).clear();
    }
  }

  int soldier_ = -1, worker_ = -1, ship_ = -1;
  int cities_named_ = 0;
  /* Bases west and east on the continent, and on the sea around it. */
  const map_position land_[4] = {{2, 4}, {3, 5}, {12, 3}, {13, 4}};
  const map_position sea_[4] = {{4, 4}, {1, 6}, {14, 4}, {11, 5}};
  std::mt19937 rng_{static_cast<unsigned>(env_int("ZYR_SOAK_SEED", 4711))};
};

TEST_F(UnitSoak, RandomOrdersForFiftyTurnsKeepTheUnitsConsistent)
{
  const int turns = env_int("ZYR_SOAK_TURNS", 50);

  TestWorld::set_diplstate(player(0), player(1), DS_WAR);
  TestWorld::set_diplstate(player(0), player(2), DS_ALLIANCE);
  TestWorld::set_diplstate(player(1), player(2), DS_WAR);
  TestWorld::set_diplstate(player(0), player(3), DS_PEACE);
  TestWorld::set_diplstate(player(1), player(3), DS_WAR);
  TestWorld::set_diplstate(player(2), player(3), DS_WAR);
  game.occupychance = 50;
  choose_types();
  reinforce(true);
  ASSERT_EQ(check_units(), "");

  int orders = 0;

  for (int turn = 0; turn < turns; turn++) {
    begin_turn();
    shuffle_players();
    players_iterate(pplayer) {
      std::vector<int> ids;

      unit_list_iterate(pplayer->units, punit) {
        ids.push_back(punit->id);
      } unit_list_iterate_end;
      for (int id : ids) {
        struct unit *punit = player_find_unit_by_id(pplayer, id);

        if (!punit) {
          continue;
        }
        give_order(pplayer, punit);
        orders++;
        const std::string fault = check_units();

        ASSERT_EQ(fault, "") << "turn " << turn << ", order " << orders;
      }
    } players_iterate_end;
    end_turn();
    ASSERT_EQ(check_units(), "") << "after turn " << turn;
    reinforce(false);
    ASSERT_EQ(check_units(), "") << "after the reinforcements of " << turn;
    clear_captures();
  }
  EXPECT_GT(orders, 0);
}

} // namespace
