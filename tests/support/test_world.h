/* A running game for tests of the server's rules: the rules of the in-code
 * fixture or of the default ruleset, the small hand-drawn map below,
 * players whose diplomatic states a test sets, every player's private map,
 * a capture connection per player, and the server state as the game's set-up
 * leaves it when the turns begin.
 *
 * The map (16 x 10, wrapping east to west; '.' ocean, g grassland,
 * p plains, f forest, h hills, r grassland with a river):
 *
 *        0123456789012345
 *     0  ................
 *     1  ..gghhf.........
 *     2  .grrrgff...ggp..
 *     3  .ggg.gpf...ggpp.
 *     4  .gg..ggggggpph..
 *     5  .gfgg.......pp..
 *     6  ..ggg......gp...
 *     7  ................
 *     8  ..............g.
 *     9  ................
 *
 * One continent of a western and an eastern part joined by an isthmus
 * (8..10, 4), with a river flowing east into a bay at (4, 3); a one-tile
 * island at (14, 8); the ocean tile (4, 4) has exactly 5 land neighbours
 * and (14, 4) exactly 4.  Continent numbers are assigned as the server
 * does after generating a map.
 *
 * Part of zyr_testserver. */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture.h"
#include "fixture.h"
#include "map.h"
#include "player.h"
#include "rand.h"

enum class world_rules {
  fixture, /* fixture_rules.h, with the world defaults of fixture_world.h */
  default_ruleset /* data/default through the server's ruleset loader */
};

struct world_options {
  world_rules rules = world_rules::fixture;
  int nplayers = 3;
  bool fogofwar = true;
  RANDOM_TYPE seed = 4711;
  bool captures = true; /* a capture connection per player */
};

/* Places on the map. */
namespace world_map {
constexpr int XSIZE = 16, YSIZE = 10;
constexpr map_position RIVER_SOURCE = {2, 2};
constexpr map_position RIVER_MOUTH = {4, 2}; /* flows into the bay */
constexpr map_position BAY = {4, 3};
constexpr map_position ISTHMUS = {9, 4}; /* and (8, 4), (10, 4) */
constexpr map_position WEST_LAND = {2, 4};
constexpr map_position EAST_LAND = {12, 3};
constexpr map_position ISLAND = {14, 8};
constexpr map_position OCEAN_5_LAND = {4, 4};
constexpr map_position OCEAN_4_LAND = {14, 4};
constexpr map_position OPEN_OCEAN = {8, 8};
} // namespace world_map

/* What the game's set-up leaves when the first turn begins, on the map and
 * rules in place: connections, the game's flags, living players with
 * their private maps, the server running.  test_world_end_game takes the
 * maps and the running state down again.  TestWorld uses both; worlds of
 * other maps may too. */
void test_world_begin_game(bool fogofwar);
void test_world_end_game();

/* A city of the world fixture (fixture_add_city) under the next id of the
 * server's allocator, every citizen placed (as entertainers) as the city
 * rules keep a city. */
struct city *test_world_add_city(struct player *pplayer, int x, int y,
                                 const char *name);

/* Builds the world and takes it down again (game, rules, maps, captures). */
class TestWorld {
public:
  explicit TestWorld(const world_options &options = world_options());
  ~TestWorld();
  TestWorld(const TestWorld &) = delete;
  TestWorld &operator=(const TestWorld &) = delete;

  /* The capture connection of player slot i (with captures on). */
  CaptureConn &capture(int i) { return *captures_.at(static_cast<size_t>(i)); }
  /* A further connection, e.g. an observer without a player. */
  CaptureConn &add_capture(const std::string &username, struct player *pplayer,
                           bool observer = false,
                           const char *capability = nullptr);

  /* Both sides of the diplomatic state between two players. */
  static void set_diplstate(struct player *p1, struct player *p2,
                            enum diplstate_type type);

private:
  world_options options_;
  std::vector<std::unique_ptr<CaptureConn>> captures_;
};

/* Test base: a TestWorld per test; override world() to change it. */
class ZyrServerWorldTest : public ::testing::Test {
protected:
  void SetUp() override { world_ = std::make_unique<TestWorld>(world()); }
  void TearDown() override { world_.reset(); }
  virtual world_options world() const { return world_options(); }

  CaptureConn &capture(int i) { return world_->capture(i); }
  static struct player *player(int i) { return get_player(i); }

  std::unique_ptr<TestWorld> world_;
};
