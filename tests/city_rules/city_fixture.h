/* Fixture of the city rules tests: the test world with the fixture rules,
 * fog of war off, the whole map grassland and known to every player, and
 * a capture connection per player; cities and units are made with the
 * server's own functions. */
#pragma once

#include <string>
#include <vector>

#include "capture.h"
#include "draws.h"
#include "fixture_rules.h"
#include "fixture_world.h"
#include "test_world.h"

struct city;
struct player;

class CityTest : public ZyrServerWorldTest {
protected:
  void SetUp() override;
  world_options world() const override;

  static struct player *p(int i) { return get_player(i); }

  /* A city founded by the server at (x, y). */
  struct city *found(int player, int x, int y, const char *name);
  /* Grows the city to the size with the new citizens as entertainers,
   * then arranges its workers. */
  void set_size(struct city *pcity, int size);
  /* Drops everything the connections have received so far. */
  void drain_all();
  /* What the player's connection received since the last call. */
  std::vector<CapturedPacket> packets(int player);
  /* The notification texts among it. */
  std::vector<std::string> texts(int player);
};

/* The consistency check of every city. */
void sanity_check_all_cities();

/* Whether the texts hold exactly this one. */
bool has_text(const std::vector<std::string> &texts, const std::string &text);
std::vector<std::string> texts_of(const std::vector<CapturedPacket> &packets);
