#include "players_fixture.h"

#include <algorithm>

#include "diplhand.h"
#include "fixture_world.h"
#include "fixture_rules.h"
#include "game.h"
#include "government.h"
#include "player.h"
#include "tech.h"

void PlayersTest::SetUp()
{
  ZyrServerWorldTest::SetUp();
  /* Every government of a loaded ruleset allows rates of at least 50. */
  governments[FX_GOV_ANARCHY].max_rate = 50;
  /* The player slots keep some members from the test before. */
  players_iterate(pplayer) {
    pplayer->got_tech = false;
    pplayer->revolution = 0;
    pplayer->research.bulbs_researched = 0;
    pplayer->research.bulbs_researched_before = 0;
    pplayer->research.techs_researched = 1;
    /* "None" is known from the start, whatever the rules. */
    set_invention(pplayer, A_NONE, TECH_KNOWN);
    update_research(pplayer);
    for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
      pplayer->diplstates[i].turns_left = 0;
    }
    pplayer->economic.gold = 0;
    pplayer->ai.tech_goal = A_UNSET;
    pplayer->research.researching = A_FIRST;
    pplayer->research.changed_from = -1;
  } players_iterate_end;
  clear_all();
}

void PlayersTest::TearDown()
{
  free_treaties();
  ZyrServerWorldTest::TearDown();
}

std::vector<std::string> PlayersTest::texts(int i)
{
  std::vector<std::string> out;

  for (const CapturedNotice &n : notices_of(capture(i).take())) {
    out.push_back(n.text);
  }
  return out;
}

void PlayersTest::clear_all()
{
  for (int i = 0; i < game.nplayers; i++) {
    capture(i).clear();
  }
}

struct city *PlayersTest::add_city(struct player *pplayer, int x, int y,
                                   const char *name)
{
  return fixture_add_city(pplayer, x, y, name);
}

bool has_text(const std::vector<std::string> &texts, const std::string &text)
{
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
