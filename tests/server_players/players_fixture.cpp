#include "players_fixture.h"

#include <algorithm>

#include "citytools.h"
#include "diplhand.h"
#include "fixture_world.h"
#include "game.h"
#include "map.h"
#include "nation.h"
#include "player.h"
#include "tech.h"
#include "unittools.h"

void PlayersTest::SetUp()
{
  ZyrServerWorldTest::SetUp();
  /* No start advances unless a test names them. */
  game.rgame.global_init_techs[0] = A_LAST;
  for (int i = 0; i < game.nation_count; i++) {
    get_nation_by_idx(i)->init_techs[0] = A_LAST;
  }

  /* The players know the whole map, as the city rules expect of a city's
   * own radius. */
  whole_map_iterate(x, y) {
    map_get_tile(x, y)->known = ~0u;
  } whole_map_iterate_end;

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
  create_city(pplayer, x, y, name);
  return map_get_city(x, y);
}

struct unit *PlayersTest::add_unit(struct player *pplayer, int type, int x,
                                   int y)
{
  return create_unit(pplayer, x, y, type, false, 0, -1);
}

bool has_text(const std::vector<std::string> &texts, const std::string &text)
{
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
