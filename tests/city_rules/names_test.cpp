/* City names: suggestions from the nation's list with terrain and river
 * preferences, the spare list, numbered names, and the uniqueness rule. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "city.h"
#include "city_fixture.h"
#include "citytools.h"
#include "game.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "ruleset.h"
#include "terrain.h"

namespace {

// Builds city name lists by hand and checks which name is suggested, how a natural priority is
// worked out and which names a player may use. make_names turns these specs into the array that
// set_names hangs on a player's nation, and the fixture frees it at the end. Where chance matters,
// DrawRecorder fixes the draws, so the arithmetic has one answer. In a spec, river and terrain
// values are 1 for wanted, -1 for unwanted and 0 for no preference.
struct name_spec {
  const char *name;
  int river;
  std::vector<std::pair<enum tile_terrain_type, int>> terrain;
};

struct city_name *make_names(const std::vector<name_spec> &specs)
{
  auto *list = static_cast<struct city_name *>(
      qv_calloc(specs.size() + 1, sizeof(struct city_name)));

  for (size_t i = 0; i < specs.size(); i++) {
    list[i].name = mystrdup(specs[i].name);
    list[i].river = specs[i].river;
    for (const auto &t : specs[i].terrain) {
      list[i].terrain[t.first] = t.second;
    }
  }
  return list;
}

class CityNames : public CityTest {
protected:
  void SetUp() override
  {
    CityTest::SetUp();
    game.natural_city_names = false;
    game.allowed_city_names = 1;
  }
  void TearDown() override
  {
    // Must run before the base tear-down, while the players and nations can still be reached. The
    // pointers are cleared so that nothing later follows them to a freed list.
    for (int i = 0; i < game.nplayers; i++) {
      struct nation_type *nation = get_nation_by_plr(p(i));

      nation_city_names_free(nation->city_names);
      nation->city_names = nullptr;
    }
    nation_city_names_free(misc_city_names);
    misc_city_names = nullptr;
    CityTest::TearDown();
  }
  void set_names(int player, const std::vector<name_spec> &specs)
  {
    struct nation_type *nation = get_nation_by_plr(p(player));

    nation_city_names_free(nation->city_names);
    nation->city_names = make_names(specs);
  }
};

TEST_F(CityNames, WithoutNaturalNamesTheFirstFreeNameAndNoDraw)
{
  set_names(
      0, {{"Avalon", 0, {}}, {"Brightwater", 0, {}}, {"Copperhill", 0, {}}});
  found(1, 2, 2, "avalon"); /* another player's city, other case */

  DrawRecorder recorder;

  // Even under rule 1, which lets two players share a name, a suggestion avoids names used by
  // others, and "avalon" blocks "Avalon".
  EXPECT_STREQ(city_name_suggestion(p(0), 8, 6), "Brightwater");
  EXPECT_TRUE(recorder.draws().empty());
}

TEST_F(CityNames, SpareListThenNumberedNamesIgnoringCase)
{
  set_names(0, {{"Avalon", 0, {}}});
  misc_city_names = make_names({{"Sparewood", 0, {}}});
  found(0, 2, 2, "Avalon");
  EXPECT_STREQ(city_name_suggestion(p(0), 8, 6), "Sparewood");
  found(1, 6, 2, "SPAREWOOD");
  EXPECT_STREQ(city_name_suggestion(p(0), 8, 6), "City no. 1");
  found(1, 10, 2, "city NO. 1");
  EXPECT_STREQ(city_name_suggestion(p(0), 8, 6), "City no. 2");
}

TEST_F(CityNames, UniquenessRules)
{
  set_names(1, {{"Reserved", 0, {}}});
  found(0, 2, 2, "Home");

  struct row {
    int rule;
    int player;
    const char *name;
    bool allowed;
    const char *message; /* nullptr: none */
  } rows[] = {
      {0, 0, "Home", true, nullptr},
      {1, 0, "home", false, "Game: You already have a city called home"},
      {1, 1, "Home", true, nullptr},
      {2, 1, "HOME", false, "Game: A city called HOME already exists."},
      {3, 0, "Reserved", false,
       "Game: Can't use Reserved as a city name. It is reserved for "
       "Nation1s."},
      {3, 1, "Reserved", true, nullptr},
      {3, 1, "Home", false, "Game: A city called Home already exists."},
      {2, 0, "Reserved", true, nullptr},
      {7, 0, "Home", true, nullptr},
  };

  // Rule 0 allows a repeated name, 1 looks at the player's own cities, 2 at those of other players
  // too, and 3 adds names on another nation's list. The value 7 lets Home through, as 0 does.
  // Matching ignores case, and the message repeats the spelling asked for.
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.name) + " rule " + std::to_string(r.rule));
    game.allowed_city_names = r.rule;
    drain_all();
    EXPECT_EQ(is_allowed_city_name(p(r.player), r.name, 4, 4, true),
              r.allowed);

    // Reading the messages also empties them, which the last check of the loop depends on.
    const auto got = texts(r.player);

    if (r.message) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], r.message);
    } else {
      EXPECT_TRUE(got.empty());
    }
    /* Without notify_player nothing is said. */
    EXPECT_EQ(is_allowed_city_name(p(r.player), r.name, 4, 4, false),
              r.allowed);
    EXPECT_TRUE(texts(r.player).empty());
  }
}

TEST_F(CityNames, NaturalPrioritiesUseOneDrawPerEvaluatedEntry)
{
  game.natural_city_names = true;
  /* (6,6) has a river; hills stand next to it. */
  map_set_special(6, 6, S_RIVER);
  map_set_terrain(7, 6, T_HILLS);

  city_name entry = {};

  entry.river = 1;
  entry.terrain[T_HILLS] = 1;
  entry.terrain[T_DESERT] = -1;

  /* Single precision throughout: (3 + 10) x (3 + 10), then a wanted
   * river present, wanted hills present, unwanted desert absent: three
   * divisions by 1.4. */
  {
    DrawRecorder script({{5, 3}});
    float expect = 13.0f;

    // Divided one step at a time, as float rounding depends on the order of operations: 169
    // becomes about 120.7, 86.2 and 61.6, cut to 61.
    expect = expect * 13.0f;
    expect = expect / 1.4f;
    expect = expect / 1.4f;
    expect = expect / 1.4f;
    EXPECT_EQ(evaluate_city_name_priority(6, 6, &entry, 3),
              static_cast<int>(expect));
    EXPECT_TRUE(script.script_done());
  }

  /* An entry that wants a river on a tile without one: multiplied. */
  {
    DrawRecorder script({{5, 4}});
    city_name dry = {};

    dry.river = 1;
    // No terrain is named, so the river is the one extra factor: 13 x 14 x 1.4 = 254.8, cut to
    // 254.
    EXPECT_EQ(evaluate_city_name_priority(2, 2, &dry, 3),
              static_cast<int>(13.0f * 14.0f * 1.4f));
  }
}

TEST_F(CityNames, NaturalSuggestionSkipsTakenNamesWithoutDrawing)
{
  game.natural_city_names = true;
  set_names(0, {{"Taken", 0, {}}, {"Riverside", 1, {}}, {"Dryton", -1, {}}});
  found(1, 2, 2, "Taken");
  map_set_special(8, 6, S_RIVER);

  /* One draw for each entry evaluated, the taken one not.  On the river
   * tile: Riverside 11 x 14 / 1.4 = 110, Dryton 12 x 10 x 1.4 = 168. */
  {
    DrawRecorder script({{5, 4}, {5, 0}});

    // The lowest priority wins. 11 and 12 are 10 plus the entry's place in the list, counted from
    // 0; without the river factors it would be 154 against 120, and Dryton would win.
    EXPECT_STREQ(city_name_suggestion(p(0), 8, 6), "Riverside");
    EXPECT_TRUE(script.script_done());
  }

  /* Away from the river: Riverside 11 x 10 x 1.4 = 154, Dryton
   * 12 x 10 / 1.4 = 85. */
  {
    DrawRecorder script({{5, 0}, {5, 0}});

    EXPECT_STREQ(city_name_suggestion(p(0), 2, 6), "Dryton");
    EXPECT_TRUE(script.script_done());
  }
}

} // namespace
