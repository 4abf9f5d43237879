/* The world fixture with the computer players' tables as a game start
 * makes them: the plain combat types, the move costs and every player's
 * AI data. */
#ifndef ZYR_TESTS_AI_FIXTURE_H
#define ZYR_TESTS_AI_FIXTURE_H

#include "aidata.h"
#include "aiunit.h"
#include "fixture_world.h"
#include "movement.h"
#include "player.h"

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

#endif
