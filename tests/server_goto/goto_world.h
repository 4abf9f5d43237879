/* A world for the goto tests: the test rules of fixture_world.h on a map
 * of any size drawn from rows of characters, three players (0 "me" at war
 * with 1 "enemy" and allied with 2 "friend"), their private maps, a
 * capture connection each, and the server running.
 *
 * Map characters: '.' ocean, 'g' grassland, 'p' plains, 'h' hills,
 * 'f' forest, 'm' mountains. */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "map.h"
#include "player.h"
#include "terrain.h"

struct goto_world_options {
  int xsize = 10, ysize = 10;
  int topology_id = 0; /* no wrapping */
  enum tile_terrain_type fill = T_GRASSLAND;
  bool know_all = true; /* every player knows and sees the whole map */
};

class GotoWorld {
public:
  explicit GotoWorld(const goto_world_options &options);
  ~GotoWorld();
  GotoWorld(const GotoWorld &) = delete;
  GotoWorld &operator=(const GotoWorld &) = delete;

  CaptureConn &capture(int i) { return *captures_.at(static_cast<size_t>(i)); }

private:
  std::vector<std::unique_ptr<CaptureConn>> captures_;
};

class GotoTest : public ::testing::Test {
protected:
  void SetUp() override { world_ = std::make_unique<GotoWorld>(world()); }
  void TearDown() override { world_.reset(); }
  virtual goto_world_options world() const { return goto_world_options(); }

  static struct player *me() { return get_player(0); }
  static struct player *enemy() { return get_player(1); }
  static struct player *friend_() { return get_player(2); }
  CaptureConn &capture(int i) { return world_->capture(i); }

  /* Draws the rows from (0, 0), the rest of the map in the terrain rest
   * (T_LAST: as it is), and refreshes continents and move costs. */
  static void draw(const std::vector<std::string> &rows,
                   enum tile_terrain_type rest = T_LAST);
  /* A unit made by the server, with full moves and no home. */
  static struct unit *add_unit(struct player *pplayer, int type, int x, int y);
  /* Wipes those of the units that still exist (a ship takes its cargo). */
  static void remove_units(const std::vector<struct unit *> &units);
  /* Puts the unit on another tile (lists included), nothing else: for
   * searches only, as the unit's vision stays behind. */
  static void place(struct unit *punit, int x, int y);
  /* A city, with the move costs around it refreshed. */
  static struct city *add_city(struct player *pplayer, int x, int y,
                               const char *name = "City");

  std::unique_ptr<GotoWorld> world_;
};
