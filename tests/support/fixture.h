/* The fixture builder for model tests: the game record with its defaults,
 * twelve terrains in enum order, a small map, a few players with nations,
 * and a seeded random generator, all filled directly without rulesets.
 *
 * Use ZyrGameTest as the base of a test fixture, or call fixture_setup()
 * and fixture_teardown() yourself.  Other groups install more rules on top
 * (fixture_rules.h, fixture_world.h). */
#pragma once

#include <gtest/gtest.h>

#include "game.h"
#include "map.h"
#include "player.h"
#include "rand.h"
#include "terrain.h"

struct fixture_options {
  int xsize = 10;
  int ysize = 8;
  int topology_id = TF_WRAPX;
  int nplayers = 3; /* normal players in slots 0 .. nplayers - 1 */
  RANDOM_TYPE seed = 4711;
  enum tile_terrain_type fill = T_GRASSLAND; /* terrain of every tile */
};

/* game_init, terrains, nations, players, map, seed. */
void fixture_setup(const fixture_options &options = fixture_options());
/* game_free and the fixture's own tables. */
void fixture_teardown();

/* Names and basic values of the twelve terrains; nothing else. */
void fixture_install_terrains();

/* Sets the terrain of every tile in the rectangle of map positions. */
void fixture_fill_terrain(int x0, int y0, int width, int height,
                          enum tile_terrain_type terrain);

/* Sets both sides of a diplomatic state between two players. */
void fixture_set_diplstate(struct player *p1, struct player *p2,
                           enum diplstate_type type);

class ZyrGameTest : public ::testing::Test {
protected:
  void SetUp() override { fixture_setup(options()); }
  void TearDown() override { fixture_teardown(); }
  /* Override to change the fixture for a whole test suite. */
  virtual fixture_options options() const { return fixture_options(); }
};
