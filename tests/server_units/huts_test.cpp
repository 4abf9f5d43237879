/* Huts: the outcome of each of the twelve draws with its event, air units
 * under the overflight rules, the limited-huts handicap, and the choice of
 * a unit type by role. */
#include <string>
#include <vector>

#include "capture.h"
#include "city.h"
#include "citytools.h"
#include "draws.h"
#include "events.h"
#include "game.h"
#include "map.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

// The enemy cities of the tests are placed by offsets from this tile; with +2 and +1, for
// instance, the village case puts its city at (14, 4).
constexpr int HUT_X = 12, HUT_Y = 3;

// Puts one hut on the tile before each test and lets the tests script the random draws. A script
// pair is the range of a draw and the value it gives, so {12, 4} answers the draw over the twelve
// outcomes with 4. A test drains the connections, makes its DrawRecorder, calls unit_enter_hut and
// then checks map, gold, units and notices.
class HutTest : public UnitsTest {
protected:
  void SetUp() override
  {
    UnitsTest::SetUp();
    map_set_special(HUT_X, HUT_Y, S_HUT);
    // The air unit test sets 1 and 2 itself; the others run with 0.
    game.rgame.hut_overflight = 0;
  }

  /* The reachable advances of the player, in id order. */
  static std::vector<int> reachable(const struct player *pplayer)
  {
    std::vector<int> out;

    // Ids rise, so front() is the lowest reachable advance and back() the highest. The draw test
    // relies on this when it maps a drawn index to an advance.
    for (int i = A_FIRST; i < game.num_tech_types; i++) {
      if (get_invention(pplayer, i) == TECH_REACHABLE) {
        out.push_back(i);
      }
    }
    return out;
  }

  static int units_of_type(const struct player *pplayer, int type)
  {
    int n = 0;

    unit_list_iterate(pplayer->units, punit) {
      if (punit->type == type) {
        n++;
      }
    } unit_list_iterate_end;
    return n;
  }

  /* The last notice to the player. */
  CapturedNotice last_notice(const struct player *pplayer)
  {
    const auto notes = notices_of(conn(pplayer)->take());

    // Calling back() on an empty vector is undefined, so an empty list gives a blank notice that
    // the caller can still compare.
    return notes.empty() ? CapturedNotice{"", -1, -1, -1} : notes.back();
  }
};

TEST_F(HutTest, EachDrawGivesItsOutcomeAndEvent)
{
  // One row for each value of the twelve-way draw. The gold is the expected change, so 0 means the
  // purse must stay as it was.
  struct Case {
    RANDOM_TYPE draw;
    int gold; /* gold found */
    int event;
    const char *text; /* nullptr: checked by the case's own lines */
  };
  const Case cases[] = {
      {0, 25, E_HUT_GOLD, "Game: You found 25 gold."},
      {1, 50, E_HUT_GOLD, "Game: You found 50 gold."},
      {2, 50, E_HUT_GOLD, "Game: You found 50 gold."},
      {3, 50, E_HUT_GOLD, "Game: You found 50 gold."},
      {4, 100, E_HUT_GOLD, "Game: You found 100 gold."},
      {5, 0, E_HUT_TECH, nullptr},
      {6, 0, E_HUT_TECH, nullptr},
      {7, 0, E_HUT_TECH, nullptr},
      {8, 0, E_HUT_MERC,
       "Game: A band of friendly mercenaries joins your cause."},
      {9, 0, E_HUT_MERC,
       "Game: A band of friendly mercenaries joins your cause."},
      {10, 0, E_HUT_BARB_CITY_NEAR, "Game: An abandoned village is here."},
      {11, 0, E_HUT_CITY, "Game: You found a friendly city."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw);
    // Each draw needs a fresh world. The first pass tears down what the framework set up, and the
    // world of the last pass is left to the framework's own TearDown.
    TearDown();
    SetUp();
    struct unit *punit = add_unit(me(), FX_UNIT_EXPLORER, HUT_X, HUT_Y);
    const int gold = me()->economic.gold;
    // Read before the hut is entered, because the gift turns one of these advances from reachable
    // to known.
    const std::vector<int> techs = reachable(me());
    std::vector<Draw> script = {{12, c.draw}};

    // With two or more, the gift at the front and the research at the back are different advances,
    // so the later checks can tell them apart.
    ASSERT_GE(techs.size(), 2u);
    if (c.event == E_HUT_TECH) {
      /* The gift is the first reachable advance; research goes on. */
      me()->research.researching = techs.back();
      // The second draw ranges over the number of reachable advances; 0 picks techs.front().
      script.push_back({static_cast<RANDOM_TYPE>(techs.size()), 0});
    } else if (c.event == E_HUT_MERC) {
      /* No hut-tech type in these rules: one of the two hut types. */
      script.push_back({2, 0});
    } else if (c.event == E_HUT_BARB_CITY_NEAR) {
      add_city(enemy(), HUT_X + 2, HUT_Y + 1, "Neighbourhoodville");
    }
    drain_all();

    // Made after the units and cities are placed, so the script meets only the draws of
    // unit_enter_hut.
    DrawRecorder rec(script);

    EXPECT_TRUE(unit_enter_hut(punit));
    EXPECT_TRUE(rec.script_done());
    // script_done() shows that the scripted draws were used; the size shows that no further draw
    // was made.
    EXPECT_EQ(rec.draws().size(), script.size());
    EXPECT_FALSE(map_has_special(HUT_X, HUT_Y, S_HUT));
    EXPECT_EQ(me()->economic.gold, gold + c.gold);

    std::vector<CapturedNotice> notes = notices_of(conn(me())->take());
    bool found = false;

    // Other notices may come along, so the list is searched; each one with the expected event must
    // carry the hut's tile.
    for (const CapturedNotice &n : notes) {
      if (n.event == c.event) {
        found = true;
        if (c.text) {
          EXPECT_EQ(n.text, c.text);
        }
        EXPECT_EQ(n.x, HUT_X);
        EXPECT_EQ(n.y, HUT_Y);
      }
    }
    EXPECT_TRUE(found);

    if (c.event == E_HUT_TECH) {
      EXPECT_EQ(get_invention(me(), techs.front()), TECH_KNOWN);
      EXPECT_EQ(me()->research.researching, techs.back());
    } else if (c.event == E_HUT_MERC) {
      EXPECT_EQ(units_of_type(me(), get_role_unit(L_HUT, 0)), 1);
    } else if (c.event == E_HUT_CITY) {
      struct city *pcity = map_get_city(HUT_X, HUT_Y);

      ASSERT_NE(pcity, nullptr);
      EXPECT_EQ(city_owner(pcity), me());
    }
  }
}

/* Where no city may stand the hut gives a settler-type unit. */
TEST_F(HutTest, NomadsJoinWhereNoCityMayBeFounded)
{
  // The city at (13, 3) touches the hut's tile. Draw 11, which elsewhere founds a city, then has
  // to fall back on the nomads.
  add_city(enemy(), HUT_X + 1, HUT_Y, "Tooclosetown");
  struct unit *punit = add_unit(me(), FX_UNIT_EXPLORER, HUT_X, HUT_Y);

  drain_all();
  DrawRecorder rec({{12, 11}});

  EXPECT_TRUE(unit_enter_hut(punit));
  EXPECT_TRUE(rec.script_done());
  EXPECT_EQ(map_get_city(HUT_X, HUT_Y), nullptr);
  EXPECT_EQ(units_of_type(me(), get_role_unit(F_CITIES, 0)), 1);
  const CapturedNotice note = last_notice(me());

  EXPECT_EQ(note.event, E_HUT_SETTLER);
  EXPECT_EQ(note.text,
            "Game: Friendly nomads are impressed by you, and join you.");
}

/* Overflight 1: the draw is made and the hut stays; 2: the hut goes
 * without a reward. */
TEST_F(HutTest, AirUnitsFollowTheOverflightRule)
{
  struct unit *plane = add_unit(me(), FX_UNIT_FIGHTER, HUT_X, HUT_Y);
  const int gold = me()->economic.gold;

  game.rgame.hut_overflight = 1;
  {
    // Draw 4 is worth 100 gold to a land unit, so unchanged gold shows that the outcome was
    // dropped. The block ends this recorder before the next one is made.
    DrawRecorder rec({{12, 4}});

    EXPECT_TRUE(unit_enter_hut(plane));
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(rec.draws().size(), 1u);
  }
  EXPECT_TRUE(map_has_special(HUT_X, HUT_Y, S_HUT));
  EXPECT_EQ(me()->economic.gold, gold);

  game.rgame.hut_overflight = 2;
  drain_all();
  {
    DrawRecorder rec({{12, 4}});

    EXPECT_TRUE(unit_enter_hut(plane));
    EXPECT_TRUE(rec.script_done());
  }
  EXPECT_FALSE(map_has_special(HUT_X, HUT_Y, S_HUT));
  EXPECT_EQ(me()->economic.gold, gold);
  EXPECT_EQ(last_notice(me()).text, "Game: Your overflight frightens the "
                                    "tribe; they scatter in terror.");
}

/* A computer player with the handicap finds 25 gold whatever the draw,
 * except barbarians. */
TEST_F(HutTest, LimitedHutsGiveSmallGoldButKeepBarbarians)
{
  me()->ai.control = true;
  me()->ai.handicap |= H_LIMITEDHUTS;
  add_city(enemy(), HUT_X + 2, HUT_Y, "Watchfulham");

  // These draws would otherwise give 100 gold, an advance and a city. The hut is put back on each
  // pass since a visit removes it, and the gold is read anew because each pass adds 25.
  for (RANDOM_TYPE draw : {4u, 7u, 11u}) {
    map_set_special(HUT_X, HUT_Y, S_HUT);
    struct unit *punit = add_unit(me(), FX_UNIT_EXPLORER, HUT_X, HUT_Y);
    const int gold = me()->economic.gold;
    DrawRecorder rec({{12, draw}});

    EXPECT_TRUE(unit_enter_hut(punit));
    EXPECT_EQ(me()->economic.gold, gold + 25) << draw;
  }
  map_set_special(HUT_X, HUT_Y, S_HUT);
  struct unit *punit = add_unit(me(), FX_UNIT_EXPLORER, HUT_X, HUT_Y);
  drain_all();
  DrawRecorder rec({{12, 10}});

  EXPECT_TRUE(unit_enter_hut(punit));
  EXPECT_EQ(last_notice(me()).event, E_HUT_BARB_CITY_NEAR);
}

/* A hut-tech type only when two players know its advance; otherwise one
 * of the role's types; one draw over the candidates. */
TEST_F(HutTest, UnitTypeByRoleWantsTheAdvanceKnownTwice)
{
  // Role bits count from L_FIRST. The precalculation runs again after the change so that lookups
  // by role take in the new bit.
  get_unit_type(FX_UNIT_SPEARMEN)->roles |= uint64_t{1}
                                            << (L_HUT_TECH - L_FIRST);
  role_unit_precalcs();
  const int req = get_unit_type(FX_UNIT_SPEARMEN)->tech_requirement;

  // One player is too few, so the choice falls back to the two L_HUT types and the drawn 1 picks
  // the second.
  game.global_advances[req] = 1;
  {
    DrawRecorder rec({{2, 1}});

    EXPECT_EQ(find_a_unit_type(L_HUT, L_HUT_TECH), get_role_unit(L_HUT, 1));
    EXPECT_TRUE(rec.script_done());
  }
  game.global_advances[req] = 2;
  {
    // Only one candidate is left, yet the draw is still made, over a range of 1.
    DrawRecorder rec({{1, 0}});

    EXPECT_EQ(find_a_unit_type(L_HUT, L_HUT_TECH), FX_UNIT_SPEARMEN);
    EXPECT_TRUE(rec.script_done());
  }
  {
    // With -1 there is no preferred role, so the L_HUT types are used although the advance is
    // still known twice.
    DrawRecorder rec({{2, 0}});

    EXPECT_EQ(find_a_unit_type(L_HUT, -1), get_role_unit(L_HUT, 0));
  }
}

} // namespace
