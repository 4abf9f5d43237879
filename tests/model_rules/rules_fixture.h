/* Base fixture of the rules tests: the game model fixture with the test
 * ruleset installed, every player knowing "None", research refreshed and
 * the move-cost table filled. */
#pragma once

#include <gtest/gtest.h>

#include "fixture.h"
#include "fixture_rules.h"
#include "game.h"
#include "movement.h"
#include "player.h"
#include "tech.h"

class RulesTest : public ZyrGameTest {
protected:
  void SetUp() override
  {
    ZyrGameTest::SetUp();
    fixture_rules_install();
    for (int i = 0; i < game.nplayers; i++) {
      set_invention(get_player(i), A_NONE, TECH_KNOWN);
      update_research(get_player(i));
    }
    initialize_move_costs();
  }
  void TearDown() override
  {
    fixture_rules_free();
    ZyrGameTest::TearDown();
  }

  /* Makes the player know the advances and refreshes its research. */
  static void learn(struct player *pplayer, std::initializer_list<int> techs)
  {
    for (int t : techs) {
      set_invention(pplayer, t, TECH_KNOWN);
    }
    update_research(pplayer);
  }
};
