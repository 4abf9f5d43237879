/* Nuclear detonations, airlifts, paradrops and partisans: the tiles a nuke
 * reaches and its draws, the airlift's refusal, the drop's refusals and
 * deaths, and where partisans rise. */
#include <string>
#include <vector>

#include "capture.h"
#include "city.h"
#include "draws.h"
#include "events.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "units_fixture.h"
#include "unittools.h"
#include "unittype.h"

namespace {

class ArrivalsTest : public UnitsTest {
protected:
  static bool has_text(const std::vector<std::string> &texts,
                       const std::string &text)
  {
    for (const std::string &t : texts) {
      if (t == text) {
        return true;
      }
    }
    return false;
  }
};

/* At the corner of a map that does not wrap only the 4 tiles on the map
 * are hit, each land tile with one waste draw; the size-7 city there
 * loses half its people (7 - 3); units of both sides die. */
TEST_F(ArrivalsTest, CornerNukeOnAFlatMapHitsFourTilesAndHalvesTheCity)
{
  map.topology_id = 0;
  struct city *pcity = add_city(enemy(), 0, 0, "Westerncornerham");

  pcity->size = 7;
  pcity->ppl_elvis = 7;
  const int own = add_unit(me(), FX_UNIT_WARRIORS, 1, 1)->id;
  const int theirs = add_unit(enemy(), FX_UNIT_WARRIORS, 0, 1)->id;
  const int outside = add_unit(enemy(), FX_UNIT_WARRIORS, 2, 2)->id;

  game.rgame.nuke_contamination = 1;
  drain_all();
  {
    /* Row by row from the north-west: (0,0), (1,0), (0,1), (1,1). */
    DrawRecorder rec({{2, 1}, {2, 0}, {2, 0}, {2, 1}});

    do_nuclear_explosion(me(), 0, 0);
    EXPECT_TRUE(rec.script_done());
    EXPECT_EQ(rec.draws().size(), 4u);
  }
  EXPECT_EQ(pcity->size, 4);
  EXPECT_EQ(find_unit_by_id(own), nullptr);
  EXPECT_EQ(find_unit_by_id(theirs), nullptr);
  EXPECT_NE(find_unit_by_id(outside), nullptr);
  EXPECT_TRUE(map_has_special(0, 0, S_POLLUTION));
  EXPECT_TRUE(map_has_special(1, 1, S_POLLUTION));
  EXPECT_FALSE(map_has_special(1, 0, S_POLLUTION));
  EXPECT_FALSE(map_has_special(0, 1, S_POLLUTION));

  const auto mine = texts(conn(me()));

  EXPECT_TRUE(has_text(mine, "Game: Your Warriors was nuked by yourself."));
  EXPECT_TRUE(has_text(mine, "Game: Bartholomew Ironside's Warriors was "
                             "nuked."));
  EXPECT_TRUE(has_text(mine, "Game: You nuked Westerncornerham."));
  EXPECT_EQ(mine.back(), "Game: Aldebaran Kessington detonated a nuke!");
  const auto notes = notices_of(conn(enemy())->take());

  ASSERT_FALSE(notes.empty());
  bool city_note = false;

  for (const CapturedNotice &n : notes) {
    if (n.text
        == "Game: Westerncornerham was nuked by Aldebaran "
           "Kessington.") {
      city_note = true;
      EXPECT_EQ(n.event, E_CITY_NUKED);
    }
  }
  EXPECT_TRUE(city_note);
  EXPECT_EQ(notes.back().event, E_NUKE);
}

/* Ocean makes no draw; the waste is fallout unless the rules ask for
 * pollution. */
TEST_F(ArrivalsTest, NukeDrawsOnlyOnLandAndLeavesFallout)
{
  ocean(6, 4, 3, 1); /* the middle row of the square */
  game.rgame.nuke_contamination = 0;

  DrawRecorder rec({{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}});

  do_nuclear_explosion(me(), 7, 4);
  EXPECT_TRUE(rec.script_done());
  EXPECT_TRUE(map_has_special(6, 5, S_FALLOUT));
  EXPECT_FALSE(map_has_special(7, 4, S_FALLOUT));
  EXPECT_FALSE(map_has_special(6, 5, S_POLLUTION));
}

TEST_F(ArrivalsTest, AirliftMovesBetweenAirliftCitiesOnce)
{
  struct city *from = add_city(me(), 2, 4, "Departurington");
  struct city *to = add_city(me(), 12, 3, "Arrivalsborough");
  struct unit *punit = add_unit(me(), FX_UNIT_WARRIORS, 2, 4);

  /* Refused: no airlift this turn; nothing changes, nothing is said. */
  drain_all();
  EXPECT_FALSE(do_airline(punit, to));
  EXPECT_TRUE(texts(conn(me())).empty());
  EXPECT_EQ(punit->x, 2);

  from->airlift = true;
  to->airlift = true;
  EXPECT_TRUE(do_airline(punit, to));
  EXPECT_EQ(punit->x, 12);
  EXPECT_EQ(punit->y, 3);
  EXPECT_EQ(punit->moves_left, 0);
  EXPECT_FALSE(from->airlift);
  EXPECT_FALSE(to->airlift);
  EXPECT_TRUE(
      has_text(texts(conn(me())), "Game: Warriors transported succesfully."));
}

class ParadropTest : public ArrivalsTest {
protected:
  void SetUp() override
  {
    ArrivalsTest::SetUp();
    struct unit_type *ptype = get_unit_type(FX_UNIT_WARRIORS);

    ptype->flags |= uint64_t{1} << F_PARATROOPERS;
    ptype->paratroopers_range = 6;
    ptype->paratroopers_mr_req = 0;
    ptype->paratroopers_mr_sub = 0;
    add_city(me(), 2, 4, "Jumpersfield");
    drain_all();
  }

  /* Known but out of sight. */
  static void unsee(struct player *pplayer, int x, int y)
  {
    map_change_own_seen(x, y, pplayer, -map_get_own_seen(x, y, pplayer));
    map_change_seen(x, y, pplayer, -map_get_seen(x, y, pplayer));
  }
};

TEST_F(ParadropTest, ADropOntoAnUnseenEnemyTileKillsTheUnit)
{
  struct unit *para = add_unit(me(), FX_UNIT_WARRIORS, 2, 4);
  const int id = para->id;

  add_unit(enemy(), FX_UNIT_WARRIORS, 6, 4);
  unsee(me(), 6, 4);
  ASSERT_FALSE(map_is_known_and_seen(6, 4, me()));

  EXPECT_TRUE(do_paradrop(para, 6, 4));
  EXPECT_EQ(find_unit_by_id(id), nullptr);
  const auto notes = notices_of(conn(me())->take());

  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().text, "Game: Your Warriors was killed by enemy "
                               "units at the paradrop destination.");
  EXPECT_EQ(notes.back().event, E_UNIT_LOST_ATT);
}

/* Each refusal leaves the unit where it was with its text. */
TEST_F(ParadropTest, RefusalsKeepTheUnitInPlace)
{
  struct Case {
    const char *what;
    int x, y;
    const char *text; /* nullptr: refused without a word */
  };
  add_unit(peaceful(), FX_UNIT_WARRIORS, 5, 5);
  unknow(me(), 4, 2);
  const Case cases[] = {
      {"a peaceful neighbour seen there", 5, 5,
       "Game: Cannot attack unless you declare war first."},
      {"never seen", 4, 2, "Game: The destination location is not known."},
      {"too far", 9, 4,
       "Game: The distance to the target (7) is greater than the unit's "
       "range (6)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    struct unit *para = add_unit(me(), FX_UNIT_WARRIORS, 2, 4);

    EXPECT_FALSE(do_paradrop(para, c.x, c.y));
    EXPECT_EQ(para->x, 2);
    EXPECT_FALSE(para->paradropped);
    const auto t = texts(conn(me()));

    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), c.text);
    wipe_unit(para);
    drain_all();
  }

  /* Not from open land. */
  struct unit *walker = add_unit(me(), FX_UNIT_WARRIORS, 3, 4);

  EXPECT_FALSE(do_paradrop(walker, 4, 5));
  EXPECT_TRUE(texts(conn(me())).empty());
}

TEST_F(ParadropTest, ALandingPaysItsMovesAndMarksTheUnit)
{
  get_unit_type(FX_UNIT_WARRIORS)->paratroopers_mr_sub = 1;
  struct unit *para = add_unit(me(), FX_UNIT_WARRIORS, 2, 4);
  const int moves = para->moves_left;

  EXPECT_TRUE(do_paradrop(para, 6, 5));
  EXPECT_EQ(para->x, 6);
  EXPECT_EQ(para->y, 5);
  EXPECT_TRUE(para->paradropped);
  EXPECT_EQ(para->moves_left, moves - 1);
  /* Once a turn. */
  EXPECT_FALSE(do_paradrop(para, 7, 5));
}

/* Partisans rise only around a city that still has its first owner,
 * under an inspiring government, on free land tiles of its city map. */
class PartisanTest : public ArrivalsTest {
protected:
  void SetUp() override
  {
    ArrivalsTest::SetUp();
    get_unit_type(FX_UNIT_SPEARMEN)->roles |= uint64_t{1}
                                              << (L_PARTISAN - L_FIRST);
    role_unit_precalcs();
    game.rtech.u_partisan = FX_TECH_LETTERING;
    game.rtech.partisan_req[0] = A_LAST;
    game.global_advances[FX_TECH_LETTERING] = 1;
    get_gov_pplayer(enemy())->flags |= 1u << G_INSPIRES_PARTISANS;
  }

  static int partisans_of(const struct player *pplayer)
  {
    int n = 0;

    unit_list_iterate(pplayer->units, punit) {
      if (punit->type == FX_UNIT_SPEARMEN) {
        n++;
        EXPECT_FALSE(is_ocean_tile_at(punit->x, punit->y));
        EXPECT_EQ(punit->activity, ACTIVITY_FORTIFIED);
        EXPECT_EQ(punit->homecity, 0);
      }
    } unit_list_iterate_end;
    return n;
  }

  static bool is_ocean_tile_at(int x, int y)
  {
    return map_get_terrain(x, y) == T_OCEAN;
  }
};

TEST_F(PartisanTest, ACityOfItsFirstOwnerRaisesPartisansOnFreeLand)
{
  struct city *pcity = add_city(enemy(), 12, 3, "Resistanceburg");

  pcity->size = 8;
  pcity->original = enemy()->player_no;
  ocean(10, 1, 5, 1); /* the northern row of the city map */
  add_unit(me(), FX_UNIT_WARRIORS, 11, 2);

  DrawRecorder rec;

  make_partisans(pcity);
  ASSERT_FALSE(rec.draws().empty());
  /* size / 2 + 1 = 5 choices, plus 1. */
  EXPECT_EQ(rec.draws()[0].bound, 5u);
  const int expected = static_cast<int>(rec.draws()[0].value) + 1;

  EXPECT_EQ(partisans_of(enemy()), expected);
  /* The occupied tile stays free of them. */
  unit_list_iterate(map_get_tile(11, 2)->units, punit) {
    EXPECT_EQ(unit_owner(punit), me());
  } unit_list_iterate_end;
}

TEST_F(PartisanTest, NoPartisansForACityThatChangedHands)
{
  struct city *pcity = add_city(enemy(), 12, 3, "Resistanceburg");

  pcity->original = me()->player_no;
  DrawRecorder rec;

  make_partisans(pcity);
  EXPECT_TRUE(rec.draws().empty());
  EXPECT_EQ(partisans_of(enemy()), 0);
}

} // namespace
