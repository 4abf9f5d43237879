// Path-finding presets: what the fillers take from a unit, the move-cost,
// behaviour and danger callbacks on one coast with units and cities of
// three sides, and searches with them (boarding, zones of control, IgTer
// on mountains, a marine unloading onto an enemy).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city.h"
#include "fixture_world.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Each test starts on a fresh 10x8 map whose tiles are all known to me(), which lets even a search
// without omniscience use the whole of it. The usual order is terrain first, then
// initialize_move_costs(), then a preset filled from a unit, then a search. Tests that rebuild the
// world in a loop lose the known bits set here and turn omniscience on instead.
class PfTools : public ZyrSidesTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 10;
    o.ysize = 8;
    o.topology_id = 0;
    return o;
  }

  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    // known holds one bit per player, so only the view of me() is changed.
    const uint32_t bit = uint32_t{1} << me()->player_no;
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known |= bit;
    } whole_map_iterate_end;
  }

  // Land in x = 0..4, ocean in x = 5..9.
  void coast()
  {
    // The last two numbers are width and height: x = 5..9 over all 8 rows.
    fixture_fill_terrain(5, 0, 5, 8, T_OCEAN);
    // The one coast tile with a different cost: landing here takes 6 fragments, on grass 3.
    map_set_terrain(4, 4, T_HILLS);
  }

  // Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. A refused
  // unit fails the test but the parameter is still returned.
  struct pf_parameter unit_param(struct unit *punit)
  {
    struct pf_parameter p;

    pft_fill_default_parameter(&p);
    EXPECT_TRUE(pft_fill_unit_parameter(&p, punit));
    return p;
  }

  // total_MC of the tile, or -1 when unreachable.
  static int reach(const struct pf_parameter &p, int x, int y)
  {
    // Builds a new map on each call, so the same parameter can be used again after units were
    // added and the search sees the new situation.
    struct pf_map *pfm = pf_create_map(&p);
    struct pf_position pos;
    const int mc = pf_get_position(pfm, x, y, &pos) ? pos.total_MC : -1;

    pf_destroy_map(pfm);
    return mc;
  }
};

// The common signature of the cost callbacks: from x, y, the direction, to x, y, and the
// parameter. It lets one table test them all without a search.
typedef int (*mc_fn)(int, int, enum direction8, int, int,
                     struct pf_parameter *);

// One step from (x,y) to the adjacent tile (x1,y1). expected is in move fragments, 3 to a plain
// land or sea step, and -1 means that the step is not allowed.
struct McCase {
  const char *what;
  mc_fn fn;
  bool marines;
  int x, y, x1, y1;
  int expected;
};

// Calls the callbacks directly, one step at a time, so a wrong cost shows up here by name and not
// as an odd path in a search.
TEST_F(PfTools, MoveCostCallbacks)
{
  coast();
  // (5,0): my galley with room.  (5,2): my galley full.  (4,5): enemy
  // warriors on land.  (4,6): empty enemy city.  (4,7): my city.  (2,2):
  // enemy warriors inland.  (7,3): enemy galley.
  fixture_add_unit(me(), FX_UNIT_GALLEY, 5, 0);
  fixture_add_unit(me(), FX_UNIT_GALLEY, 5, 2);
  // Two passengers fill the galley. Boarding it is refused, while the empty one at (5,0) takes a
  // unit for 3.
  fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 2);
  fixture_add_unit(me(), FX_UNIT_WARRIORS, 5, 2);
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 5);
  fixture_add_city(enemy(), 4, 6, "Hostile");
  fixture_add_city(me(), 4, 7, "Home");
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 2, 2);
  fixture_add_unit(enemy(), FX_UNIT_GALLEY, 7, 3);
  // Step costs depend on the terrain, so this has to run after coast().
  initialize_move_costs();

  // Pairs of rows differ in one condition. From (5,5) to (4,5) normal_move_unit gives -1, but 3
  // with the marines flag. seamove refuses the empty coast at (4,1) but pays 3 to bombard the unit
  // at (4,5). In the "after a fight" rows the starting tile itself holds an enemy: an attack may
  // enter such a tile, but no step leads on from it.
  const McCase cases[] = {
      {"land to land", normal_move_unit, false, 1, 1, 2, 1, 3},
      {"board with room", normal_move_unit, false, 4, 0, 5, 0, 3},
      {"board without a boat", normal_move_unit, false, 4, 1, 5, 1, -1},
      {"board a full boat", normal_move_unit, false, 4, 2, 5, 2, -1},
      {"boat to boat", normal_move_unit, false, 5, 1, 5, 0, 3},
      {"land on grass", normal_move_unit, false, 5, 3, 4, 3, 3},
      {"land on hills", normal_move_unit, false, 5, 3, 4, 4, 6},
      {"land on an enemy", normal_move_unit, false, 5, 5, 4, 5, -1},
      {"marines land on an enemy", normal_move_unit, true, 5, 5, 4, 5, 3},
      {"land in an enemy city", normal_move_unit, false, 5, 6, 4, 6, -1},
      {"marines land in an enemy city", normal_move_unit, true, 5, 6, 4, 6, 3},
      {"igter land on hills", igter_move_unit, false, 5, 3, 4, 4, 1},
      {"igter board", igter_move_unit, false, 4, 0, 5, 0, 1},
      {"igter board without a boat", igter_move_unit, false, 4, 1, 5, 1, -1},

      {"attack inland", land_attack_move, false, 1, 2, 2, 2, 3},
      {"no moving on after a fight", land_attack_move, false, 2, 2, 3, 2, -1},
      {"attack from a boat", land_attack_move, false, 5, 5, 4, 5, -1},
      {"marines attack from a boat", land_attack_move, true, 5, 5, 4, 5, 3},
      {"take a city from a boat", land_attack_move, false, 5, 6, 4, 6, -1},
      {"marines take a city from a boat", land_attack_move, true, 5, 6, 4, 6,
       3},
      {"attack move landing", land_attack_move, false, 5, 3, 4, 4, 6},
      {"attack move boarding", land_attack_move, false, 4, 0, 5, 0, 3},

      {"sea step", seamove, false, 5, 1, 6, 1, 3},
      {"sea onto land", seamove, false, 5, 1, 4, 1, -1},
      {"bombard a land unit", seamove, false, 5, 5, 4, 5, 3},
      {"attack an enemy city", seamove, false, 5, 6, 4, 6, 3},
      {"enter my city", seamove, false, 5, 7, 4, 7, 3},
      {"leave my city", seamove, false, 4, 7, 5, 7, 3},
      {"no bombard: sea step", seamove_no_bombard, false, 5, 1, 6, 1, 3},
      {"no bombard: land unit", seamove_no_bombard, false, 5, 5, 4, 5, -1},
      {"no bombard: enemy city", seamove_no_bombard, false, 5, 6, 4, 6, -1},
      {"no bombard: my city", seamove_no_bombard, false, 5, 7, 4, 7, 3},

      {"sea attack onto land", sea_attack_move, false, 5, 1, 4, 1, 3},
      {"sea attack after a fight", sea_attack_move, false, 7, 3, 7, 4, -1},
      {"sea attack on a boat", sea_attack_move, false, 6, 3, 7, 3, 3},
      {"sea attack leaving my city", sea_attack_move, false, 4, 7, 5, 7, 3},
      {"sea attack inland", sea_attack_move, false, 4, 7, 3, 7, -1},

      {"overlap onto ocean", land_overlap_move, false, 4, 1, 5, 1, 3},
      {"overlap on land", land_overlap_move, false, 1, 1, 2, 1, 3},
      {"overlap landing", land_overlap_move, false, 5, 3, 4, 4, 6},
      {"sea overlap", sea_overlap_move, false, 5, 1, 4, 1, 3},
      {"sea overlap from my city", sea_overlap_move, false, 4, 7, 5, 7, 3},
      {"sea overlap from land", sea_overlap_move, false, 4, 1, 5, 1, -1},
      {"sea overlap from an enemy city", sea_overlap_move, false, 4, 6, 5, 6,
       -1},
  };

  for (const McCase &c : cases) {
    struct pf_parameter p = {};

    pft_fill_default_parameter(&p);
    p.owner = me();
    // The flags are 64 bits wide, so the shifted 1 must be too.
    p.unit_flags = c.marines ? uint64_t{1} << F_MARINES : 0;
    // Worked out from the coordinates, so that a row cannot hold a direction that disagrees with
    // its tiles.
    enum direction8 dir = get_direction_for_step(c.x, c.y, c.x1, c.y1);
    EXPECT_EQ(c.fn(c.x, c.y, dir, c.x1, c.y1, &p), c.expected) << c.what;
  }
}

TEST_F(PfTools, BehaviourAndDangerCallbacks)
{
  coast();
  fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 2, 2);
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 2, 3);
  fixture_add_city(enemy(), 1, 5, "Hostile");
  fixture_add_city(friend_(), 3, 6, "Ally");

  struct pf_parameter p = {};
  pft_fill_default_parameter(&p);
  // The callbacks judge units and cities as enemy or allied from the owner's side, so it must be
  // set before they are called.
  p.owner = me();

  // A tile with TB_DONT_LEAVE can be entered but not passed: a land unit may end on the ocean, and
  // no path continues from there.
  EXPECT_EQ(dont_cross_ocean(5, 1, TILE_KNOWN, &p), TB_DONT_LEAVE);
  EXPECT_EQ(dont_cross_ocean(4, 1, TILE_KNOWN, &p), TB_NORMAL);

  struct TbCase {
    int x, y;
    enum known_type known;
    enum tile_behavior expected;
  };
  // (1,1) comes three times so that only the knowledge differs: fogged is as good as known,
  // unknown is ignored even though the tile is empty.
  const TbCase tb_cases[] = {
      {1, 1, TILE_KNOWN, TB_NORMAL},
      {1, 1, TILE_KNOWN_FOGGED, TB_NORMAL},
      {1, 1, TILE_UNKNOWN, TB_IGNORE},
      {2, 2, TILE_KNOWN, TB_IGNORE}, // enemy unit
      {2, 3, TILE_KNOWN, TB_NORMAL}, // allied unit
      {1, 5, TILE_KNOWN, TB_IGNORE}, // enemy city
      {3, 6, TILE_KNOWN, TB_NORMAL}, // allied city
  };
  for (const TbCase &c : tb_cases) {
    EXPECT_EQ(no_fights_or_unknown(c.x, c.y, c.known, &p), c.expected)
        << c.x << "," << c.y << " known " << c.known;
  }

  // Ocean out of sight of land is dangerous; coast and land are not.
  EXPECT_FALSE(trireme_is_pos_dangerous(5, 3, TILE_KNOWN, &p));
  // Every neighbour of (6,3) lies in x = 5..7, all ocean, whereas (5,3) touches the land at x = 4.
  EXPECT_TRUE(trireme_is_pos_dangerous(6, 3, TILE_KNOWN, &p));
  // The map does not wrap: otherwise the land at x = 0 would be next to x = 9 and make this tile
  // safe.
  EXPECT_TRUE(trireme_is_pos_dangerous(9, 0, TILE_KNOWN, &p));
  EXPECT_FALSE(trireme_is_pos_dangerous(4, 3, TILE_KNOWN, &p));
}

TEST_F(PfTools, FillersTakeTheUnitAndItsMoveType)
{
  coast();
  initialize_move_costs();
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 1, 1);
  struct unit *explorer = fixture_add_unit(me(), FX_UNIT_EXPLORER, 1, 2);
  struct unit *galley = fixture_add_unit(me(), FX_UNIT_GALLEY, 6, 6);
  struct pf_parameter p;

  // Differs from the move rate of 3, so the checks below notice if the two fields are mixed up.
  warriors->moves_left = 2;
  pft_fill_default_parameter(&p);
  EXPECT_EQ(p.turn_mode, TM_CAPPED);
  EXPECT_TRUE(p.omniscience);

  ASSERT_TRUE(pft_fill_unit_parameter(&p, warriors));
  EXPECT_EQ(p.start_x, 1);
  EXPECT_EQ(p.start_y, 1);
  EXPECT_EQ(p.moves_left_initially, 2);
  EXPECT_EQ(p.move_rate, 3);
  EXPECT_EQ(p.owner, me());
  EXPECT_EQ(p.unit_flags, unit_types[FX_UNIT_WARRIORS].flags);
  EXPECT_FALSE(p.omniscience); // a human player has every handicap
  EXPECT_EQ(p.get_MC, normal_move_unit);
  EXPECT_EQ(p.get_zoc, is_my_zoc);
  EXPECT_EQ(p.is_pos_dangerous, nullptr);
  EXPECT_EQ(p.turn_mode, TM_CAPPED);

  // An AI player without handicaps keeps the omniscience that the defaults switch on; the human
  // player above lost it.
  me()->ai.control = true;
  me()->ai.handicap = 0;
  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_parameter(&p, explorer));
  EXPECT_TRUE(p.omniscience);
  EXPECT_EQ(p.get_MC, igter_move_unit);

  // The flag belongs to the type, not to this one unit. It is cleared again below because the
  // attack preset is later expected to give the same warriors is_my_zoc.
  unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_IGZOC;
  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_parameter(&p, warriors));
  EXPECT_EQ(p.get_zoc, nullptr);
  unit_types[FX_UNIT_WARRIORS].flags &= ~(uint64_t{1} << F_IGZOC);

  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_parameter(&p, galley));
  EXPECT_EQ(p.get_MC, seamove);
  EXPECT_EQ(p.get_zoc, nullptr);
  // Danger is about where a turn ends, so the filler itself replaces the TM_CAPPED of the defaults
  // with a mode that counts turns.
  EXPECT_EQ(p.turn_mode, TM_WORST_TIME);
  EXPECT_EQ(p.is_pos_dangerous, trireme_is_pos_dangerous);
  unit_types[FX_UNIT_GALLEY].flags |= uint64_t{1} << F_NO_LAND_ATTACK;
  // Filled over the previous result without new defaults: the filler must replace get_MC by
  // itself.
  ASSERT_TRUE(pft_fill_unit_parameter(&p, galley));
  EXPECT_EQ(p.get_MC, seamove_no_bombard);
  unit_types[FX_UNIT_GALLEY].flags &= ~(uint64_t{1} << F_NO_LAND_ATTACK);

  // Attack: capped, no behaviour, extra cost or danger.
  pft_fill_default_parameter(&p);
  // Values that the attack filler has to overwrite. Without them the checks for TM_CAPPED and a
  // null get_TB would pass on the defaults alone.
  p.turn_mode = TM_BEST_TIME;
  p.get_TB = no_fights_or_unknown;
  ASSERT_TRUE(pft_fill_unit_attack_param(&p, warriors));
  EXPECT_EQ(p.get_MC, land_attack_move);
  EXPECT_EQ(p.get_zoc, is_my_zoc);
  EXPECT_EQ(p.get_TB, nullptr);
  EXPECT_EQ(p.turn_mode, TM_CAPPED);
  ASSERT_TRUE(pft_fill_unit_attack_param(&p, galley));
  EXPECT_EQ(p.get_MC, sea_attack_move);
  EXPECT_EQ(p.get_zoc, nullptr);
  EXPECT_EQ(p.is_pos_dangerous, nullptr);

  // Overlap: no zones of control; land units stop on the ocean.
  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_overlap_param(&p, warriors));
  EXPECT_EQ(p.get_MC, land_overlap_move);
  EXPECT_EQ(p.get_TB, dont_cross_ocean);
  EXPECT_EQ(p.get_zoc, nullptr);
  // The parameter still holds the land unit's dont_cross_ocean, so this also checks that the
  // filler clears it for a ship.
  ASSERT_TRUE(pft_fill_unit_overlap_param(&p, galley));
  EXPECT_EQ(p.get_MC, sea_overlap_move);
  EXPECT_EQ(p.get_TB, nullptr);
}

// Global because the log callback is a plain function without a user pointer.
std::vector<std::string> log_lines;

void capture(int, const char *message)
{
  log_lines.emplace_back(message);
}

TEST_F(PfTools, FillersRefuseAirUnitsAndUnitsThatCannotMove)
{
  struct unit *fighter = fixture_add_unit(me(), FX_UNIT_FIGHTER, 1, 1);
  struct unit *gyro = fixture_add_unit(me(), FX_UNIT_GYRO, 1, 2);
  // All three fillers share one signature and must refuse the same units.
  bool (*const fillers[])(struct pf_parameter *, const struct unit *) = {
      pft_fill_unit_parameter, pft_fill_unit_attack_param,
      pft_fill_unit_overlap_param};
  struct pf_parameter p;

  const int saved_level = log_get_level();
  log_lines.clear();
  log_set_level(LOG_ERROR);
  log_set_callback(capture);
  for (auto fill : fillers) {
    pft_fill_default_parameter(&p);
    EXPECT_FALSE(fill(&p, fighter));
    EXPECT_FALSE(fill(&p, gyro));
  }

  // A type without moves: no parameter, so no search divides by 0.
  unit_types[FX_UNIT_WARRIORS].move_rate = 0;
  // The type's rate is set to 0 before the unit is made.
  struct unit *statue = fixture_add_unit(me(), FX_UNIT_WARRIORS, 2, 2);
  ASSERT_EQ(unit_move_rate(statue), 0);
  for (auto fill : fillers) {
    pft_fill_default_parameter(&p);
    EXPECT_FALSE(fill(&p, statue));
  }
  // Logging is put back before the lines are checked, because a failing ASSERT there leaves the
  // test at once.
  log_set_callback(nullptr);
  log_set_level(saved_level);
  unit_types[FX_UNIT_WARRIORS].move_rate = 3;

  ASSERT_EQ(log_lines.size(), 9u);
  EXPECT_NE(log_lines[0].find("unknown move_type"), std::string::npos)
      << log_lines[0];
  EXPECT_NE(log_lines[2].find("Unsupported move_type"), std::string::npos)
      << log_lines[2];
  EXPECT_NE(log_lines[6].find("move rate 0"), std::string::npos)
      << log_lines[6];
}

TEST_F(PfTools, BoardingNeedsRoomOnTheBoat)
{
  coast();
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 3);
  initialize_move_costs();
  // Filled only once. The later searches differ only in the units on the map, which the cost
  // callback looks at during the search.
  struct pf_parameter p = unit_param(warriors);

  // No boat: the sea is out of reach.
  EXPECT_EQ(reach(p, 5, 3), -1);

  // An allied galley with room, next to the unit.
  struct unit *galley = fixture_add_unit(friend_(), FX_UNIT_GALLEY, 5, 3);
  EXPECT_EQ(reach(p, 5, 3), 3);
  // ... but no further: the next sea tile has no boat.
  EXPECT_EQ(reach(p, 6, 3), -1);

  // Full with two others' units.
  fixture_add_unit(friend_(), FX_UNIT_WARRIORS, 5, 3);
  // Room is counted over all passengers: one allied unit and one of mine fill the allied galley
  // together.
  fixture_add_unit(me(), FX_UNIT_SETTLERS, 5, 3);
  EXPECT_EQ(reach(p, 5, 3), -1);
  (void)galley;
}

struct ZocCase {
  const char *what;
  int content; // 0 empty, 1 my unit, 2 my city, 3 empty and IgZOC unit
  int expected;
};

TEST_F(PfTools, ZonesOfControl)
{
  // My warriors at (3,3) stand next to enemy warriors at (4,3).  (3,2) is
  // next to the enemy too: stepping there directly is refused unless the
  // tile holds my unit or a city; otherwise the way goes round (2,2).
  const ZocCase cases[] = {
      {"empty tile in enemy zone", 0, 6},
      {"own unit", 1, 3},
      {"own city", 2, 3},
      {"IgZOC unit", 3, 3},
  };

  for (const ZocCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The units, cities and type flags of one case must not reach the next, so the world is taken
    // down and built again in this order.
    fixture_world_free();
    fixture_teardown();
    fixture_setup(options());
    fixture_world_install();
    fixture_set_diplstate(me(), enemy(), DS_WAR);

    struct unit *mine = fixture_add_unit(me(), FX_UNIT_WARRIORS, 3, 3);
    fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 3);
    if (c.content == 1) {
      fixture_add_unit(me(), FX_UNIT_SETTLERS, 3, 2);
    } else if (c.content == 2) {
      fixture_add_city(me(), 3, 2, "Camp");
    } else if (c.content == 3) {
      // Set before the filler runs, since that is where the flag turns get_zoc into null.
      unit_types[FX_UNIT_WARRIORS].flags |= uint64_t{1} << F_IGZOC;
    }
    initialize_move_costs();

    struct pf_parameter p;
    pft_fill_default_parameter(&p);
    ASSERT_TRUE(pft_fill_unit_parameter(&p, mine));
    // The rebuilt map has no known bits for me(), and a human player's parameter is not
    // omniscient.
    p.omniscience = true;
    // A step is refused when both its ends are in the enemy zone. (2,2) is two columns from the
    // enemy at (4,3) and so outside it: (3,3) to (2,2) to (3,2) costs 3 + 3 = 6.
    EXPECT_EQ(reach(p, 3, 2), c.expected);
    // Away from the enemy the unit moves freely.
    EXPECT_EQ(reach(p, 2, 3), 3);
  }
}

// wall is the terrain of columns 1 to 3, special lies on row 3 from start to goal, and turn counts
// from 0.
struct TerrainCase {
  const char *what;
  int type;
  enum tile_terrain_type wall;
  enum tile_special_type special;
  int total_MC, turn;
};

TEST_F(PfTools, IgTerPaysOneFragmentPerStep)
{
  // A wall of three columns between (0,3) and (4,3), crossed under best
  // time with one move a turn.
  const TerrainCase cases[] = {
      {"explorer over mountains", FX_UNIT_EXPLORER, T_MOUNTAINS, S_NO_SPECIAL,
       4, 1},
      {"warriors over mountains", FX_UNIT_WARRIORS, T_MOUNTAINS, S_NO_SPECIAL,
       12, 4},
      {"explorer on roads", FX_UNIT_EXPLORER, T_MOUNTAINS, S_ROAD, 4, 1},
      {"warriors on roads", FX_UNIT_WARRIORS, T_MOUNTAINS, S_ROAD, 4, 1},
      {"explorer on railroads", FX_UNIT_EXPLORER, T_MOUNTAINS,
       static_cast<enum tile_special_type>(S_ROAD | S_RAILROAD), 0, 0},
  };

  // A tile reached with nothing left counts as the start of the next turn, so from a full turn of
  // 3 fragments the turn is total_MC / 3. Four steps of 1 give 4 and turn 1. The warriors use up a
  // whole turn on every step, which gives 4 x 3 = 12 and turn 4. Railroads cost 0, so the turn
  // stays 0.
  for (const TerrainCase &c : cases) {
    SCOPED_TRACE(c.what);
    fixture_world_free();
    fixture_teardown();
    fixture_setup(options());
    fixture_world_install();

    // The wall fills all 8 rows, so there is no cheaper way round it.
    fixture_fill_terrain(1, 0, 3, 8, c.wall);
    // Includes both end tiles, so that each of the four steps has the road on both sides.
    for (int x = 0; x <= 4; x++) {
      map_get_tile(x, 3)->special = c.special;
    }
    initialize_move_costs();
    struct unit *punit = fixture_add_unit(me(), c.type, 0, 3);
    struct pf_parameter p;

    pft_fill_default_parameter(&p);
    ASSERT_TRUE(pft_fill_unit_parameter(&p, punit));
    p.omniscience = true;
    // Set after the filler, which leaves a land unit on TM_CAPPED; the turn checked below needs a
    // mode that counts turns.
    p.turn_mode = TM_BEST_TIME;

    struct pf_map *pfm = pf_create_map(&p);
    struct pf_position pos;
    ASSERT_TRUE(pf_get_position(pfm, 4, 3, &pos));
    EXPECT_EQ(pos.total_MC, c.total_MC);
    EXPECT_EQ(pos.turn, c.turn);
    pf_destroy_map(pfm);
  }
}

TEST_F(PfTools, MarineUnloadsOntoAnEnemy)
{
  // A galley at (5,5) carries a unit; enemy warriors stand on the coast
  // at (4,5).  In the attack preset only marines attack from the boat;
  // other units first land beside the enemy.
  struct Case {
    int type;
    int total_MC, length;
  };
  const Case cases[] = {
      {FX_UNIT_MARINE, 3, 2},
      {FX_UNIT_WARRIORS, 6, 3},
  };

  for (const Case &c : cases) {
    fixture_world_free();
    fixture_teardown();
    fixture_setup(options());
    fixture_world_install();
    fixture_set_diplstate(me(), enemy(), DS_WAR);
    coast();
    // Undoes the hills of coast(), where landing would cost 6 and not 3.
    map_set_terrain(4, 4, T_GRASSLAND);
    fixture_add_unit(me(), FX_UNIT_GALLEY, 5, 5);
    struct unit *passenger = fixture_add_unit(me(), c.type, 5, 5);
    fixture_add_unit(enemy(), FX_UNIT_WARRIORS, 4, 5);
    initialize_move_costs();

    struct pf_parameter p;
    pft_fill_default_parameter(&p);
    ASSERT_TRUE(pft_fill_unit_attack_param(&p, passenger));
    p.omniscience = true;
    struct pf_map *pfm = pf_create_map(&p);
    // The attack preset is capped too, but it has no danger callback, so a path can be asked for.
    struct pf_path *path = pf_get_path(pfm, 4, 5);

    ASSERT_NE(path, nullptr) << unit_name(c.type);
    // The marine attacks straight from the boat for 3. The warriors land on a tile beside the
    // enemy for 3 and attack from there for 3 more, 6 in all. The length counts the starting
    // position, hence 2 and 3.
    EXPECT_EQ(pf_last_position(path)->total_MC, c.total_MC)
        << unit_name(c.type);
    EXPECT_EQ(path->length, c.length) << unit_name(c.type);
    pf_destroy_path(path);
    pf_destroy_map(pfm);
  }
}

TEST_F(PfTools, OverlapReachesTheSeaButDoesNotCrossIt)
{
  coast();
  // Leaves a strait of three ocean columns, x = 5..7.
  fixture_fill_terrain(8, 0, 2, 8, T_PLAINS); // another shore at x = 8
  initialize_move_costs();
  struct unit *warriors = fixture_add_unit(me(), FX_UNIT_WARRIORS, 4, 3);
  struct pf_parameter p;

  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_overlap_param(&p, warriors));
  p.omniscience = true;
  EXPECT_EQ(reach(p, 5, 3), 3);
  EXPECT_EQ(reach(p, 6, 3), -1);
  // The far shore is land, yet out of reach: every way there would have to leave an ocean tile.
  EXPECT_EQ(reach(p, 8, 3), -1);
  // Four steps, three of them diagonal, at 3 each: on land the overlap preset moves as usual.
  EXPECT_EQ(reach(p, 0, 0), 12);
}

} // namespace
