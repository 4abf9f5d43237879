/* Fixture of the city rules tests: the world fixture (test ruleset) in a
 * running server, every player with its map memory, knowing the whole
 * map, and one connection whose far end the test reads; cities and units
 * are made with the server's own functions. */
#ifndef ZYR_TESTS_CITY_FIXTURE_H
#define ZYR_TESTS_CITY_FIXTURE_H

#include <string>
#include <vector>

#include "fixture_world.h"
#include "server_fixture.h"

struct city;
struct connection;
struct player;

class CityTest : public ServerCoreTest {
protected:
  void SetUp() override;
  void TearDown() override;
  fixture_options options() const override;

  struct player *p(int i) const;
  struct connection *conn(int i) const { return conns_[i]; }

  /* A city founded by the server at (x, y). */
  struct city *found(int player, int x, int y, const char *name);
  /* Grows (or shrinks) the city to the size with the extra citizens as
   * entertainers, then arranges its workers. */
  void set_size(struct city *pcity, int size);
  /* Drops everything the connections have received so far. */
  void drain_all();
  /* The chat texts the player's connection received since the last
   * call. */
  std::vector<std::string> texts(int player);

private:
  std::vector<struct connection *> conns_;
};

/* The consistency check of every city. */
void sanity_check_all_cities();

/* Whether the texts hold exactly this one. */
bool has_text(const std::vector<std::string> &texts, const std::string &text);

#endif
