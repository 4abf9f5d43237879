/* The settler records: within a stretch they answer what the fresh
 * computations answer, and a change made between two stretches is seen
 * by the second; outside a stretch every query is fresh.  Besides, the
 * road rules near and across the map's edges. */
#include <ostream>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "autosettlers.h"
#include "city.h"
#include "citytools.h"
#include "fixture_world.h"
#include "map.h"
#include "player.h"
#include "settler_records.h"
#include "terrain.h"
#include "unit.h"

namespace {

/* Every answer of the records over the whole map and the city's map. */
struct answers {
  std::vector<int> road, rail;
  std::vector<int> site, near, threat;
  std::vector<int> tile_value;

  bool operator==(const answers &) const = default;
};

struct world {
  struct player *owner;
  struct city *pcity;
  struct unit *settler;
};

answers recorded(const world &w)
{
  answers a;

  whole_map_iterate(x, y) {
    a.road.push_back(recorded_road_bonus(x, y, S_ROAD));
    a.rail.push_back(recorded_road_bonus(x, y, S_RAILROAD));
    a.site.push_back(recorded_city_can_be_built_here(x, y, w.settler));
    a.near.push_back(recorded_city_near(x, y));
    a.threat.push_back(recorded_square_threatened(w.owner, x, y));
  } whole_map_iterate_end;
  city_map_iterate(cx, cy) {
    a.tile_value.push_back(recorded_city_tile_value(w.pcity, cx, cy));
  } city_map_iterate_end;
  return a;
}

answers fresh(const world &w)
{
  answers a;

  whole_map_iterate(x, y) {
    a.road.push_back(road_bonus(x, y, S_ROAD));
    a.rail.push_back(road_bonus(x, y, S_RAILROAD));
    a.site.push_back(city_can_be_built_here(x, y, w.settler));
    a.near.push_back(city_exists_within_city_radius(x, y, false));
    a.threat.push_back(is_square_threatened(w.owner, x, y));
  } whole_map_iterate_end;
  city_map_iterate(cx, cy) {
    a.tile_value.push_back(city_tile_value(w.pcity, cx, cy, 0, 0));
  } city_map_iterate_end;
  return a;
}

struct change_case {
  const char *what;
  void (*change)(const world &w);
};

void PrintTo(const change_case &c, std::ostream *os)
{
  *os << c.what;
}

const change_case CHANGES[] = {
    {"a road next to the city",
     [](const world &) { map_set_special(4, 3, S_ROAD); }},
    {"a railroad next to the city",
     [](const world &) { map_set_special(4, 3, S_ROAD | S_RAILROAD); }},
    {"a worker starts a road",
     [](const world &w) {
       fixture_add_unit(w.owner, FX_UNIT_SETTLERS, 2, 5)->activity =
           ACTIVITY_ROAD;
     }},
    {"mountains raised",
     [](const world &) {
       map_set_terrain(2, 3, T_MOUNTAINS);
       map_set_terrain(4, 5, T_MOUNTAINS);
     }},
    {"a tile irrigated",
     [](const world &) { map_set_special(4, 4, S_IRRIGATION); }},
    {"the city grows", [](const world &w) { w.pcity->size = 5; }},
    {"the city's trade is valued otherwise",
     [](const world &w) {
       w.pcity->ai.trade_want = 40;
       w.owner->economic.tax = 70;
       w.owner->economic.science = 30;
       map_set_special(3, 3, S_ROAD);
     }},
    {"a city founded nearby",
     [](const world &w) { fixture_add_city(w.owner, 7, 6, "Second"); }},
    {"the sea floods a site",
     [](const world &) { map_set_terrain(6, 1, T_OCEAN); }},
    {"an enemy soldier comes near",
     [](const world &) {
       fixture_add_unit(get_player(1), FX_UNIT_WARRIORS, 6, 6);
     }},
};

class SettlerRecordsTest : public AiPlayerFixture,
                           public ::testing::WithParamInterface<change_case> {
};

TEST_P(SettlerRecordsTest, AnswerAsFreshAcrossAChange)
{
  const change_case &c = GetParam();
  const world w{me(), add_city(me(), 3, 4),
                fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 4)};

  map_set_terrain(5, 4, T_HILLS);
  map_set_special(2, 4, S_ROAD);
  const answers before = fresh(w);

  begin_settler_records();
  EXPECT_EQ(recorded(w), before) << "first stretch";
  /* Asked again, the kept answers are the same. */
  EXPECT_EQ(recorded(w), before) << "first stretch, again";
  end_settler_records();

  c.change(w);
  const answers after = fresh(w);

  ASSERT_NE(after, before) << c.what << " changes nothing to compare";
  EXPECT_EQ(recorded(w), after) << "outside a stretch";
  begin_settler_records();
  EXPECT_EQ(recorded(w), after) << "second stretch";
  end_settler_records();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettlerRecordsTest, ::testing::ValuesIn(CHANGES),
    [](const ::testing::TestParamInfo<change_case> &param_info) {
      std::string name;

      for (const char *p = param_info.param.what; *p; p++) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
          name += *p;
        }
      }
      return name;
    });

class RoadEdgeTest : public AiWorldTest {};

/* The twelve neighbours of the road rules, by number. */
constexpr int NEIGHBOUR[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1},
                                  {0, -2},  {-2, 0}, {2, 0},  {0, 2}};

/* The map wraps east-west: a neighbour over that edge counts, one off
 * the northern or southern edge is neither road nor rough terrain. */
TEST_F(RoadEdgeTest, NeighboursOverTheEdges)
{
  struct edge_case {
    int x, y;
    std::vector<int> roads;
    std::vector<int> mountains;
    int bonus;
  };
  const int w = map.xsize;
  const int h = map.ysize;
  const edge_case cases[] = {
      {0, 3, {0}, {}, 1},       /* the road is on the far east side */
      {0, 3, {0, 7}, {}, 2},    /* rules 1 and 4 */
      {0, 3, {0, 7, 9}, {}, 1}, /* rule 4 fails on 0 and 9, both east */
      {w - 1, 3, {4}, {}, 1},   /* across to the west side */
      {w - 1, 3, {4}, {0, 3, 5}, 0},
      {w - 2, 3, {2, 7, 10}, {}, 1}, /* rule 2 fails on 7 and 10 */
      {3, 0, {6}, {}, 1},            /* the rough row above is off the map */
      {3, 0, {3}, {4, 7}, 1},        /* rule 6: rough 2 is off the map */
      {3, 0, {3, 6}, {}, 0},         /* rules 6 and 8 stop each other */
      {3, h - 1, {1}, {}, 1},
      {1, 1, {7}, {}, 1},
      {1, 1, {7}, {1, 2, 3, 5}, 1}, /* 0 is plain still */
      {1, 1, {7}, {0, 1, 2, 3, 5}, 0},
      {1, 1, {0, 7, 9}, {}, 1}, /* 9 is on the far east side */
  };

  for (const edge_case &c : cases) {
    whole_map_iterate(x, y) {
      map_clear_special(x, y, S_ROAD);
      map_set_terrain(x, y, T_GRASSLAND);
    } whole_map_iterate_end;
    std::string at = std::to_string(c.x) + "," + std::to_string(c.y);

    const auto mark = [&](const std::vector<int> &ks, const char *what,
                          auto &&set) {
      for (int k : ks) {
        int x = c.x + NEIGHBOUR[k][0];
        int y = c.y + NEIGHBOUR[k][1];

        ASSERT_TRUE(normalize_map_pos(&x, &y)) << at;
        set(x, y);
        at += std::string(" ") + what + " " + std::to_string(k);
      }
    };

    mark(c.roads, "road", [](int x, int y) { map_set_special(x, y, S_ROAD); });
    mark(c.mountains, "rough",
         [](int x, int y) { map_set_terrain(x, y, T_MOUNTAINS); });
    EXPECT_EQ(road_bonus(c.x, c.y, S_ROAD), c.bonus) << at;
  }
}

} // namespace
