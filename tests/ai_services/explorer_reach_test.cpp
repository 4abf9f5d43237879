/* A ship's verdict of nothing left to explore, and what renews it. */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "ai_fixture.h"
#include "aidata.h"
#include "aiexplorer.h"
#include "city.h"
#include "explorer_reach.h"
#include "fixture_world.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* On the 10x8 grassland: sea A at x 1..3 and sea B at x 5..8 (rows 2..5),
 * a strip of land at x 4 between them.  The ship sees one tile around it
 * and lies in A; everything is known but the far side of B (x 8). */
class ExplorerReachTest : public AiWorldTest {
protected:
  void SetUp() override
  {
    AiWorldTest::SetUp();
    players_iterate(pplayer) {
      player_map_allocate(pplayer);
    } players_iterate_end;
    explorer_reach_forget();
    get_unit_type(FX_UNIT_GALLEY)->vision_range = 1;
    fixture_fill_terrain(1, 2, 3, 4, T_OCEAN);
    fixture_fill_terrain(5, 2, 4, 4, T_OCEAN);
    whole_map_iterate(x, y) {
      map_set_continent(x, y, map_get_terrain(x, y) == T_OCEAN ? 0 : 1);
      if (x != 8) {
        map_set_known(x, y, me());
      }
    } whole_map_iterate_end;
    initialize_move_costs();
    ship = fixture_add_unit(me(), FX_UNIT_GALLEY, 2, 3);
    asked = ship;
  }
  void TearDown() override
  {
    explorer_reach_forget();
    players_iterate(pplayer) {
      player_map_free(pplayer);
    } players_iterate_end;
    AiWorldTest::TearDown();
  }

public:
  static void move_unit(struct unit *punit, int x, int y)
  {
    unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
    punit->x = x;
    punit->y = y;
    unit_list_insert(&map_get_tile(x, y)->units, punit);
  }
  void move_ship(int x, int y) { move_unit(ship, x, y); }
  /* As the server makes land into sea or founds a city there. */
  static void make_ocean(int x, int y)
  {
    map_set_terrain(x, y, T_OCEAN);
    map_set_continent(x, y, 0);
    reset_move_costs(x, y);
  }
  static void make_land(int x, int y)
  {
    map_set_terrain(x, y, T_GRASSLAND);
    map_set_continent(x, y, 1);
    reset_move_costs(x, y);
  }
  static void know_all()
  {
    whole_map_iterate(x, y) {
      map_set_known(x, y, me());
    } whole_map_iterate_end;
  }
  void found_city(int x, int y)
  {
    fixture_add_city(me(), x, y);
    reset_move_costs(x, y);
  }
  /* A city on the strip, and sea B beyond it forgotten. */
  void city_before_unknown_sea()
  {
    found_city(4, 3);
    for (int y = 0; y < 8; y++) {
      for (int x = 5; x < 8; x++) {
        map_clear_known(x, y, me());
      }
    }
  }

  /* A first verdict of nothing for `first`, the change, and the verdict
   * for `asked` then; a fresh flood agrees with the kept verdict. */
  void verdict_after(struct unit *first,
                     const std::function<void(ExplorerReachTest &)> &change,
                     bool empty_after)
  {
    ASSERT_TRUE(explorer_reach_is_empty(first));
    if (change) {
      change(*this);
    }
    EXPECT_EQ(explorer_reach_is_empty(asked), empty_after);
    const bool kept = explorer_reach_is_empty(asked);

    explorer_reach_forget();
    EXPECT_EQ(explorer_reach_is_empty(asked), kept);
  }

  struct unit *ship = nullptr;
  struct unit *asked = nullptr; /* the unit asked after the change */
};

/* Each change after a verdict of nothing, and the verdict asked again. */
TEST_F(ExplorerReachTest, VerdictFollowsTheMapAndTheShip)
{
  struct change_case {
    const char *what;
    std::function<void(ExplorerReachTest &)> before; /* the first verdict */
    std::function<void(ExplorerReachTest &)> change;
    bool empty_after;
  };
  const change_case cases[] = {
      {"nothing changes", nullptr, nullptr, true},
      {"a tile in sight is forgotten", nullptr,
       [](ExplorerReachTest &) { map_clear_known(0, 3, me()); }, false},
      {"a tile far from sea A is forgotten", nullptr,
       [](ExplorerReachTest &) { map_clear_known(6, 7, me()); }, true},
      {"a tile far from sea A is learnt", nullptr,
       [](ExplorerReachTest &) { map_set_known(8, 7, me()); }, true},
      {"the land between the seas becomes sea", nullptr,
       [](ExplorerReachTest &) { make_ocean(4, 3); }, false},
      {"a road far from sea A", nullptr,
       [](ExplorerReachTest &) { map_set_special(7, 7, S_ROAD); }, true},
      {"a road on the coast of sea A", nullptr,
       [](ExplorerReachTest &) { map_set_special(4, 4, S_ROAD); }, true},
      {"a city on the coast of sea A, away from sea B", nullptr,
       [](ExplorerReachTest &t) { t.found_city(0, 3); }, true},
      {"a city on the land between the seas", nullptr,
       [](ExplorerReachTest &t) { t.found_city(4, 3); }, false},
      {"a city between the seas once all of sea B is known",
       [](ExplorerReachTest &) { know_all(); },
       [](ExplorerReachTest &t) { t.found_city(4, 3); }, true},
      {"a railroad in a coastal city of sea A",
       [](ExplorerReachTest &t) { t.found_city(0, 3); },
       [](ExplorerReachTest &) { map_set_special(0, 3, S_RAILROAD); }, true},
      {"a tile of sea A becomes land", nullptr,
       [](ExplorerReachTest &) { make_land(2, 2); }, true},
      /* The kept stretch still holds sea B, which no ship of sea A can
       * reach now: nothing there either. */
      {"the strait to a known sea B closes",
       [](ExplorerReachTest &) {
         know_all();
         make_ocean(4, 3);
       },
       [](ExplorerReachTest &) { make_land(4, 3); }, true},

      {"the ship sails into sea B", nullptr,
       [](ExplorerReachTest &t) { t.move_ship(6, 3); }, false},
      {"another ship of the owner in the same sea", nullptr,
       [](ExplorerReachTest &t) {
         t.asked = fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 5);
       },
       true},
      {"an ally's ship in the same sea", nullptr,
       [](ExplorerReachTest &t) {
         t.asked = fixture_add_unit(friend_(), FX_UNIT_GALLEY, 1, 5);
       },
       false},
      {"the ships see farther", nullptr,
       [](ExplorerReachTest &) {
         get_unit_type(FX_UNIT_GALLEY)->vision_range = 5;
       },
       false},
      {"the ship changes owner", nullptr,
       [](ExplorerReachTest &t) { t.ship->owner = friend_()->player_no; },
       false},
      /* A new game (or a load) gives the owner a fresh map without
       * clearing tile by tile; the computer players' data is set up
       * anew. */
      {"a new game with a fresh map", nullptr,
       [](ExplorerReachTest &) {
         whole_map_iterate(x, y) {
           if (map_get_terrain(x, y) != T_OCEAN || x > 3) {
             map_get_tile(x, y)->known &= ~(1u << me()->player_no);
           }
         } whole_map_iterate_end;
         ai_data_init(me());
       },
       false},
      /* Ships pass through the city: once the sea behind it is known, the
       * flood goes on into it and finds the unknown tiles there. */
      {"the sea beyond a coastal city is learnt",
       [](ExplorerReachTest &t) { t.city_before_unknown_sea(); },
       [](ExplorerReachTest &) { map_set_known(5, 3, me()); }, false},
      {"all of the sea beyond a coastal city is learnt",
       [](ExplorerReachTest &t) { t.city_before_unknown_sea(); },
       [](ExplorerReachTest &) { know_all(); }, true},
      {"part of the sea beyond a coastal city is learnt, its far side "
       "unknown",
       [](ExplorerReachTest &t) { t.city_before_unknown_sea(); },
       [](ExplorerReachTest &) {
         for (int y = 0; y < 8; y++) {
           for (int x = 5; x < 8; x++) {
             map_set_known(x, y, me());
           }
         }
       },
       false},
  };

  for (const change_case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.before) {
      c.before(*this);
    }
    verdict_after(ship, c.change, c.empty_after);
    ship->owner = me()->player_no;
  }
}

/* What the explorer's own search could find: some known tile it may
 * reach that it would want to go to. */
bool explorer_finds_something(struct unit *explorer)
{
  struct pf_parameter parameter;

  pft_fill_default_parameter(&parameter);
  pft_fill_unit_parameter(&parameter, explorer);
  parameter.get_TB = no_fights_or_unknown;
  parameter.omniscience = false;

  struct pf_map *search = pf_create_map(&parameter);
  bool found = false;

  while (!found && pf_next(search)) {
    struct pf_position pos;

    pf_next_get_position(search, &pos);
    found = map_is_known(pos.x, pos.y, unit_owner(explorer))
            && explorer_desirable(pos.x, pos.y, unit_owner(explorer), explorer)
                   > 0;
  }
  pf_destroy_map(search);
  return found;
}

/* Long runs of changes of every kind, with the kept verdicts asked after
 * each: a verdict of nothing is never given while the explorer could find
 * something. */
TEST_F(ExplorerReachTest, KeptVerdictsHoldThroughRunsOfChanges)
{
  int nothing = 0, something = 0;

  for (unsigned int run = 0; run < 400; run++) {
    TearDown();
    SetUp();
    std::mt19937 rng(run);
    struct unit *scout = fixture_add_unit(me(), FX_UNIT_EXPLORER, 0, 0);
    struct unit *boat = fixture_add_unit(me(), FX_UNIT_GALLEY, 9, 3);

    for (int step = 0; step < 400; step++) {
      const int x = static_cast<int>(rng() % 10);
      const int y = static_cast<int>(rng() % 8);
      const bool ship_here = x == ship->x && y == ship->y;
      const bool city_here = map_get_city(x, y) != nullptr;

      switch (rng() % 8) {
      case 0:
        /* Under a city too: its steps towards cities beside it become sea
         * steps. */
        make_ocean(x, y);
        break;
      case 1:
        if (!city_here && !ship_here) {
          make_land(x, y);
        }
        break;
      case 2:
        if (!city_here && map_get_terrain(x, y) != T_OCEAN) {
          found_city(x, y);
        }
        break;
      case 3:
        map_set_special(x, y, rng() % 2 ? S_ROAD : S_RAILROAD);
        break;
      case 4:
        if (rng() % 16 == 0) {
          map_clear_known(x, y, me());
          break;
        }
        [[fallthrough]];
      case 5:
        map_set_known(x, y, me());
        break;
      case 6:
        if (map_get_terrain(x, y) == T_OCEAN && map_is_known(x, y, me())) {
          move_unit(rng() % 2 ? ship : boat, x, y);
        } else if (map_get_terrain(x, y) != T_OCEAN) {
          move_unit(scout, x, y);
        }
        break;
      default:
        /* Several changes between two questions. */
        continue;
      }
      for (struct unit *explorer : {ship, scout}) {
        if (map_get_terrain(explorer->x, explorer->y) != T_OCEAN
            && !is_ground_unit(explorer)) {
          /* A ship left on land. */
          continue;
        }
        if (explorer_reach_is_empty(explorer)) {
          nothing++;
          ASSERT_FALSE(explorer_finds_something(explorer))
              << unit_type(explorer)->name << " run " << run << " step "
              << step;
        } else {
          something++;
        }
      }
    }
  }
  /* Both verdicts were put to the test. */
  EXPECT_GT(nothing, 1000);
  EXPECT_GT(something, 1000);
}

/* A verdict of nothing means no sea tile the ship could reach is worth a
 * thing to the explorer, and the explorer gives up without moving. */
TEST_F(ExplorerReachTest, NothingMeansTheExplorerFindsNothing)
{
  ASSERT_TRUE(explorer_reach_is_empty(ship));
  for (int y = 2; y < 6; y++) {
    for (int x = 1; x < 4; x++) {
      EXPECT_EQ(explorer_desirable(x, y, me(), ship), 0) << x << "," << y;
    }
  }
  EXPECT_FALSE(ai_manage_explorer(ship));
  EXPECT_EQ(ship->x, 2);
  EXPECT_EQ(ship->y, 3);

  /* The land reaches the unknown tiles at x 8. */
  struct unit *scout = fixture_add_unit(me(), FX_UNIT_EXPLORER, 0, 3);

  EXPECT_FALSE(explorer_reach_is_empty(scout));
}

/* A land explorer's verdict with everything known but what a case
 * forgets, after a first verdict of nothing and each change. */
TEST_F(ExplorerReachTest, LandVerdictFollowsTheLandAndTheBoats)
{
  struct land_case {
    const char *what;
    std::function<void(ExplorerReachTest &)> change;
    bool empty_after;
  };
  const land_case cases[] = {
      {"nothing changes", nullptr, true},
      {"a land tile is forgotten",
       [](ExplorerReachTest &) { map_clear_known(9, 7, me()); }, false},
      {"a boat of the owner comes beside the coast",
       [](ExplorerReachTest &t) { t.move_ship(1, 2); }, false},
      {"a boat of the owner stays out at sea",
       [](ExplorerReachTest &t) { t.move_ship(2, 4); }, true},
      {"an ally's boat comes beside the coast",
       [](ExplorerReachTest &) {
         fixture_add_unit(friend_(), FX_UNIT_GALLEY, 1, 2);
       },
       false},
      {"an enemy's boat comes beside the coast",
       [](ExplorerReachTest &) {
         fixture_add_unit(enemy(), FX_UNIT_GALLEY, 1, 2);
       },
       true},
      {"a full boat comes beside the coast",
       [](ExplorerReachTest &t) {
         t.move_ship(1, 2);
         fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 2);
         fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 2);
       },
       true},
      {"the explorer boards a boat",
       [](ExplorerReachTest &t) { move_unit(t.asked, 2, 3); }, false},
      {"a road, a city and a new coast",
       [](ExplorerReachTest &t) {
         map_set_special(0, 7, S_ROAD);
         t.found_city(9, 0);
         make_ocean(0, 7);
       },
       true},
      {"a new coast with a boat of the owner on it",
       [](ExplorerReachTest &t) {
         make_ocean(0, 7);
         t.move_ship(0, 7);
       },
       false},
      {"new land beside the boat out at sea",
       [](ExplorerReachTest &) { make_land(2, 2); }, false},
  };

  for (const land_case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    know_all();
    asked = fixture_add_unit(me(), FX_UNIT_EXPLORER, 0, 0);
    verdict_after(asked, c.change, c.empty_after);
  }
}

} // namespace
