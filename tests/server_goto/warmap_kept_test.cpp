/* The warmap's kept searches and partly reset arrays against searches made
 * from nothing: random maps of every topology with roads, railroads,
 * rivers, coast and cities, changed between the searches (roads built and
 * taken up, land sunk and raised, cities built and destroyed, ships
 * moved, path searches writing into the arrays). */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "city.h"
#include "game.h"
#include "goto_world.h"
#include "gotohand.h"
#include "gotohand_internal.h"
#include "map.h"
#include "mapgen_start.h"
#include "movement.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Costs must stay strictly below this. With steps of 3 the farthest tile reached is 24 steps away
// at cost 72, since a 25th step would make 75.
constexpr int kBound = 74;

// Copies the costs out, because the next search of the same kind writes into the same array. The
// bytes become ints so that they compare directly with plain_search.
std::vector<int> array_of(const unsigned char *costs)
{
  return std::vector<int>(costs, costs + map_num_tiles());
}

/* The searches written out plainly, on map positions and the map queue:
 * the costs a city's land search and a sea search must give. */
std::vector<int> plain_search(int orig_x, int orig_y, bool sea)
{
  // Tiles the search never reaches keep MAXCOST, so unreached tiles are compared too.
  std::vector<int> costs(static_cast<size_t>(map_num_tiles()), MAXCOST);
  auto cost_at = [&costs](int x, int y) -> int & {
    return costs[static_cast<size_t>(map_pos_to_index(x, y))];
  };
  int x, y;

  cost_at(orig_x, orig_y) = 0;
  init_queue();
  add_to_mapqueue(0, orig_x, orig_y);
  while (get_from_mapqueue(&x, &y)) {
    const struct tile *ptile = map_get_tile(x, y);
    // A tile can be queued more than once when a cheaper way to it turns up. Reading the cost
    // here, not the one it was queued with, makes the later entry harmless: it finds nothing left
    // to improve.
    const int cost = cost_at(x, y);

    adjc_dir_iterate(x, y, x1, y1, dir) {
      const struct tile *ptile1 = map_get_tile(x1, y1);
      int step = SINGLE_MOVE;

      if (!sea) {
        // Ocean gets no cost at all in a city's land search, not even beside the coast.
        if (ptile1->terrain == T_OCEAN) {
          continue;
        }
        const int a = ptile->move_cost[dir];
        const int b = ptile1->move_cost[DIR_REVERSE(dir)];

        // The mean of both directions, rounded up only when the way out is dearer: 6 out and 3
        // back give (6 + 3 + 1) / 2 = 5, while 3 out and 6 back give 9 / 2 = 4.
        step = a > b ? (a + b + 1) / 2 : (a + b) / 2;
      }
      const int total = cost + step;

      if (total < cost_at(x1, y1) && total < kBound) {
        cost_at(x1, y1) = total;
        // A sea search gives coastal land a cost but goes on only from tiles entered by a sea
        // step, so ships do not cross land.
        if (!sea || ptile->move_cost[dir] == MOVE_COST_SEA) {
          add_to_mapqueue(total, x1, y1);
        }
      }
    } adjc_dir_iterate_end;
  }
  return costs;
}

struct topology_case {
  const char *name;
  int topology_id;
};

class WarmapKeptTest : public GotoTest,
                       public ::testing::WithParamInterface<topology_case> {
protected:
  goto_world_options world() const override
  {
    return {.xsize = 36, .ysize = 28, .topology_id = GetParam().topology_id};
  }

  // The seed is fixed and each test case gets its own fixture, so every topology starts from the
  // same sequence and a failure can be repeated.
  std::mt19937 rng{20261228};

  // Gives 0 to n - 1; n must be at least 1, so callers check for empty lists first.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  /* A random normal position. */
  void random_pos(int *x, int *y)
  {
    index_to_map_pos(x, y, pick(map_num_tiles()));
  }

  /* Seas of a few round patches, land of mixed terrain, roads, railroads
   * and rivers. */
  void make_map()
  {
    static const enum tile_terrain_type land[] = {
        T_GRASSLAND, T_GRASSLAND, T_PLAINS, T_HILLS, T_FOREST, T_MOUNTAINS};

    whole_map_iterate(x, y) {
      map_set_terrain(x, y, land[pick(6)]);
      map_clear_special(x, y, S_ROAD);
      if (pick(10) < 3) {
        map_set_special(x, y, S_ROAD);
      }
      if (pick(10) == 0) {
        map_set_special(x, y, S_RAILROAD);
      }
      if (pick(10) == 0) {
        map_set_special(x, y, S_RIVER);
      }
    } whole_map_iterate_end;
    // Squares of side 3 to 11, which may overlap, laid over the finished land.
    for (int sea = 0; sea < 7; sea++) {
      int cx, cy;

      random_pos(&cx, &cy);
      square_iterate(cx, cy, 1 + pick(5), x, y) {
        map_set_terrain(x, y, T_OCEAN);
      } square_iterate_end;
    }
    // Both are worked out from the terrain, so they come after the last sea is laid.
    assign_continent_numbers();
    initialize_move_costs();
  }

  /* A random tile of the terrain class with nothing on it. */
  bool free_tile(bool ocean, int *x, int *y)
  {
    // Gives up after 500 draws. On false, x and y hold the last rejected tile, so callers must
    // test the result before using them.
    for (int attempt = 0; attempt < 500; attempt++) {
      random_pos(x, y);
      const struct tile *ptile = map_get_tile(*x, *y);

      if ((ptile->terrain == T_OCEAN) == ocean && !ptile->city
          && unit_list_size(&ptile->units) == 0) {
        return true;
      }
    }
    return false;
  }

  // Ids, not pointers, because change() destroys cities between the searches.
  std::vector<int> city_ids;
  std::vector<struct unit *> ships, walkers;

  void populate()
  {
    int x, y;

    for (int i = 0; i < 8; i++) {
      if (free_tile(false, &x, &y)) {
        city_ids.push_back(add_city(me(), x, y)->id);
      }
    }
    for (int i = 0; i < 5; i++) {
      if (free_tile(true, &x, &y)) {
        ships.push_back(
            add_unit(i < 4 ? me() : friend_(), FX_UNIT_GALLEY, x, y));
      }
    }
    for (int type : {FX_UNIT_WARRIORS, FX_UNIT_WARRIORS, FX_UNIT_SETTLERS}) {
      if (free_tile(false, &x, &y)) {
        walkers.push_back(add_unit(me(), type, x, y));
      }
    }
  }

  /* One change of the map, its cities or its ships; says what it was. */
  std::string change()
  {
    int x, y;

    switch (pick(8)) {
    case 0:
      random_pos(&x, &y);
      map_set_special(x, y, S_ROAD);
      return "road at " + std::to_string(x) + "," + std::to_string(y);
    case 1:
      random_pos(&x, &y);
      map_set_special(x, y, S_RAILROAD);
      return "railroad at " + std::to_string(x) + "," + std::to_string(y);
    case 2:
      random_pos(&x, &y);
      map_clear_special(x, y, S_ROAD);
      return "road taken up at " + std::to_string(x) + "," + std::to_string(y);
    case 3:
      // A free tile is asked for so that no city or unit ends up on the wrong terrain.
      if (!free_tile(false, &x, &y)) {
        return "nothing";
      }
      change_terrain(x, y, T_OCEAN);
      return "land sunk at " + std::to_string(x) + "," + std::to_string(y);
    case 4:
      if (!free_tile(true, &x, &y)) {
        return "nothing";
      }
      change_terrain(x, y, pick(2) ? T_GRASSLAND : T_HILLS);
      return "land raised at " + std::to_string(x) + "," + std::to_string(y);
    case 5:
      if (!free_tile(false, &x, &y)) {
        return "nothing";
      }
      city_ids.push_back(add_city(me(), x, y)->id);
      return "city built at " + std::to_string(x) + "," + std::to_string(y);
    case 6: {
      if (city_ids.empty()) {
        return "nothing";
      }
      const size_t i =
          static_cast<size_t>(pick(static_cast<int>(city_ids.size())));
      struct city *pcity = find_city_by_id(city_ids[i]);

      // The position is saved first, since pcity must not be read once the city is removed.
      x = pcity->x;
      y = pcity->y;
      game_remove_city(pcity);
      // Steps at a coastal city can be sea steps, so the costs around the tile are set again once
      // the city has gone.
      reset_move_costs(x, y);
      city_ids.erase(city_ids.begin() + static_cast<long>(i));
      return "city destroyed at " + std::to_string(x) + ","
             + std::to_string(y);
    }
    default:
      if (ships.empty() || !free_tile(true, &x, &y)) {
        return "nothing";
      }
      place(ships[static_cast<size_t>(pick(static_cast<int>(ships.size())))],
            x, y);
      return "ship moved to " + std::to_string(x) + "," + std::to_string(y);
    }
  }

  /* Every search of the round, in a random order of kind, each array as
   * the search left it. */
  struct search {
    // Exactly one of pcity and punit is set; run() and what() tell the origin by which is null.
    struct city *pcity;
    struct unit *punit;
    enum unit_move_type move_type;
  };

  std::vector<search> searches()
  {
    std::vector<search> all;

    for (int id : city_ids) {
      struct city *pcity = find_city_by_id(id);

      all.push_back({pcity, nullptr, LAND_MOVING});
      all.push_back({pcity, nullptr, SEA_MOVING});
    }
    for (struct unit *punit : ships) {
      all.push_back({nullptr, punit, SEA_MOVING});
    }
    for (struct unit *punit : walkers) {
      all.push_back({nullptr, punit, LAND_MOVING});
    }
    std::shuffle(all.begin(), all.end(), rng);
    return all;
  }

  static std::vector<int> run(const search &s)
  {
    // Called directly because generate_warmap may answer from the last map without searching.
    really_generate_warmap(s.pcity, s.punit, s.move_type);
    return array_of(warmap_costs_for(s.move_type));
  }

  static std::string what(const search &s)
  {
    std::string text = s.pcity ? "city" : unit_type(s.punit)->name;
    const int x = s.pcity ? s.pcity->x : s.punit->x;
    const int y = s.pcity ? s.pcity->y : s.punit->y;

    return text + (s.move_type == SEA_MOVING ? " sea" : " land") + " from "
           + std::to_string(x) + "," + std::to_string(y);
  }
};

TEST_P(WarmapKeptTest, KeptAndPartlyResetSearchesEqualSearchesFromNothing)
{
  make_map();
  populate();
  warmap_forget_searches();

  for (int round = 0; round < 40; round++) {
    std::string changes;
    /* One search made before the changes comes first after them, its
     * array holding it still (unless the path search wrote there). */
    const search first = searches().front();
    // The changes may destroy this city, so its id is taken now and first.pcity is not read after
    // them. 0 stands for a unit's search.
    const int first_city_id = first.pcity ? first.pcity->id : 0;

    run(first);

    // One to three changes, as the loop also runs for n = 0.
    for (int n = pick(3); n >= 0; n--) {
      changes += change() + "; ";
    }
    if (pick(4) == 0 && !walkers.empty()) {
      /* A path search writes where it likes into the land costs. */
      int x, y;

      random_pos(&x, &y);
      (void)find_the_shortest_path(walkers[0], x, y, GOTO_MOVE_ANY);
      changes += "path search; ";
    }

    std::vector<search> all = searches();

    for (size_t i = 0; i < all.size(); i++) {
      // If the city was destroyed nothing matches, and the shuffled order stands.
      if (all[i].move_type == first.move_type && all[i].punit == first.punit
          && (all[i].pcity ? all[i].pcity->id : 0) == first_city_id) {
        std::swap(all[0], all[i]);
      }
    }
    std::vector<std::vector<int>> kept;

    for (const search &s : all) {
      kept.push_back(run(s));
      // plain_search knows only city and sea costs. Land searches of units pay by other rules, so
      // they are checked only against the second pass below.
      if (s.pcity || s.move_type == SEA_MOVING) {
        const int x = s.pcity ? s.pcity->x : s.punit->x;
        const int y = s.pcity ? s.pcity->y : s.punit->y;

        ASSERT_EQ(kept.back(), plain_search(x, y, s.move_type == SEA_MOVING))
            << what(s) << " in round " << round << " after " << changes;
      }
    }
    /* The same from nothing, in another order. */
    warmap_forget_searches();
    // Each search is in the list once, so after the forgetting none can build on an earlier run of
    // itself. The index keeps it paired with its result in kept.
    for (size_t i = all.size(); i-- > 0;) {
      ASSERT_EQ(run(all[i]), kept[i])
          << what(all[i]) << " in round " << round << " after " << changes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Topologies, WarmapKeptTest,
    ::testing::Values(topology_case{"flat", 0},
                      topology_case{"wrapx", TF_WRAPX},
                      topology_case{"wrapxy", TF_WRAPX | TF_WRAPY},
                      topology_case{"iso_wrapx", TF_ISO | TF_WRAPX}),
    [](const ::testing::TestParamInfo<topology_case> &param_info) {
      // Becomes part of the test's name, so it may hold only letters, digits and underscores and
      // must be unique.
      return std::string(param_info.param.name);
    });

} // namespace
