/* The set-ups of the computer player tests. */
#pragma once

#include "aidata.h"
#include "aiunit.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "movement.h"
#include "player.h"

/* The sides of the world fixture on one continent, with the computer
 * players' data of every player. */
class AiDataFixture : public ZyrSidesTest {
protected:
  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    if (simple_ai_types_) {
      /* As the unit ruleset loader does. */
      update_simple_ai_types();
    }
    whole_map_iterate(x, y) {
      map_set_continent(x, y, 1);
      if (whole_map_known_) {
        map_get_tile(x, y)->known = ~0u;
      }
    } whole_map_iterate_end;
    map.num_continents = 1;
    players_iterate(pplayer) {
      ai_data_init(pplayer);
    } players_iterate_end;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      ai_data_done(pplayer);
    } players_iterate_end;
    ZyrSidesTest::TearDown();
  }

  /* Set by a derived fixture's constructor: the simple combat types are
   * made from the unit types first; every player knows every tile. */
  bool simple_ai_types_ = false;
  bool whole_map_known_ = false;
};

/* Besides, the players know the whole map (as the city rules expect of a
 * city's own radius), and me() is a computer player without handicaps
 * under despotism. */
class AiPlayerFixture : public AiDataFixture {
protected:
  AiPlayerFixture()
  {
    simple_ai_types_ = true;
    whole_map_known_ = true;
  }

  // A city as the city rules keep it: every citizen placed (here as an
  // entertainer, until the rules arrange the workers).
  static struct city *add_city(struct player *pplayer, int x, int y)
  {
    struct city *pcity = fixture_add_city(pplayer, x, y);

    pcity->ppl_elvis = pcity->size;
    return pcity;
  }
  void SetUp() override
  {
    AiDataFixture::SetUp();
    me()->ai.control = true;
    me()->ai.handicap = H_NONE;
    me()->ai.science_cost = 100;
    me()->government = FX_GOV_DESPOTISM;
  }
};

/* The world fixture with the computer players' tables as a game start
 * makes them: the plain combat types, the move costs and every player's
 * AI data. */
class AiWorldTest : public ZyrSidesTest {
protected:
  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    update_simple_ai_types();
    initialize_move_costs();
    players_iterate(pplayer) {
      ai_data_init(pplayer);
    } players_iterate_end;
  }
  void TearDown() override
  {
    players_iterate(pplayer) {
      ai_data_done(pplayer);
    } players_iterate_end;
    ZyrSidesTest::TearDown();
  }
};
