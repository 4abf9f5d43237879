/* Fixture of the player rule tests: the test world with the fixture rules,
 * and helpers to read what each player was told. */
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "capture.h"
#include "test_world.h"

struct city;
struct player;
struct unit;

class PlayersTest : public ZyrServerWorldTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* The notice texts player i's connection got since the last take. */
  std::vector<std::string> texts(int i);
  /* Drops what every capture got so far. */
  void clear_all();

  /* A new city of the player at (x, y) on land of the test world, as the
   * server founds it. */
  static struct city *add_city(struct player *pplayer, int x, int y,
                               const char *name = "City");
  /* A new unit of the type at (x, y), as the server creates it. */
  static struct unit *add_unit(struct player *pplayer, int type, int x, int y);
};

/* Whether the list holds the text. */
bool has_text(const std::vector<std::string> &texts, const std::string &text);
