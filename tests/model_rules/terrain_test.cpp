/* Terrain queries, texts and the clean-up of tile changes. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "map.h"
#include "mem.h"
#include "rules_fixture.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"

namespace {

// Works on one tile, (X, Y), and its neighbours. Most tests put a terrain and a set of specials on
// the tile, call one map function and compare what is left. The tests also overwrite tile_types,
// terrain_control and map directly, relying on the base fixture to set up the rules before each
// test.
class TerrainTest : public RulesTest {
protected:
  // Tests reach up to three tiles away, as far as (1, 7), so the centre must keep that distance
  // from the map's edge.
  static constexpr int X = 4, Y = 4;

  // Writes the whole set of specials straight into the tile, replacing what was there. This skips
  // map_set_special, so a road placed here does not refresh the move costs.
  static void set_tile(enum tile_terrain_type t, enum tile_special_type s)
  {
    map_set_terrain(X, Y, t);
    map_get_tile(X, Y)->special = s;
  }
  static enum tile_special_type specials() { return map_get_special(X, Y); }
};

// 8191 is 2^13 - 1: the bits of all thirteen specials.
constexpr enum tile_special_type ALL_SPECIALS =
    static_cast<enum tile_special_type>(8191);

TEST_F(TerrainTest, TransformToOceanKeepsOnlyResourcesAndHuts)
{
  set_tile(T_SWAMP, ALL_SPECIALS);
  // set_tile does not update the table for the roads and rails it places, so it is filled again
  // before the transformation.
  initialize_move_costs();
  map_transform_tile(X, Y);

  EXPECT_EQ(map_get_terrain(X, Y), T_OCEAN);
  // Ten of the thirteen bits go, River and the roads among them.
  EXPECT_EQ(specials(), S_SPECIAL_1 | S_SPECIAL_2 | S_HUT);
  /* The move costs were recomputed in both directions: land next to the
   * new ocean cannot step there. */
  EXPECT_EQ(map_get_tile(X, Y)->move_cost[DIR8_WEST], MOVE_COST_IMPOSSIBLE);
  EXPECT_EQ(map_get_tile(X - 1, Y)->move_cost[DIR8_EAST],
            MOVE_COST_IMPOSSIBLE);
}

TEST_F(TerrainTest, ChangeTerrainDropsWorkThatNoLongerFits)
{
  // Whether a work survives depends on the new terrain's mining and irrigation results: it stays
  // when that result is the terrain itself. Farmland shares the fate of irrigation.
  const enum tile_special_type work = S_MINE | S_IRRIGATION | S_FARMLAND;

  /* Hills mine and irrigate in place: everything stays. */
  set_tile(T_GRASSLAND, work | S_ROAD);
  change_terrain(X, Y, T_HILLS);
  EXPECT_EQ(specials(), work | S_ROAD);

  /* Forest mines into swamp and irrigates into plains: both go. */
  change_terrain(X, Y, T_FOREST);
  // The tile was not reset, so this step starts from the hills with all works. The road depends on
  // neither result and stays.
  EXPECT_EQ(specials(), S_ROAD);

  /* Desert keeps the mine and irrigates in place as well. */
  set_tile(T_GRASSLAND, work);
  change_terrain(X, Y, T_DESERT);
  EXPECT_EQ(specials(), work);

  /* Tundra cannot be mined: the mine goes, irrigation stays. */
  change_terrain(X, Y, T_TUNDRA);
  // Again a continuation: the desert step left mine, irrigation and farmland on the tile.
  EXPECT_EQ(specials(), S_IRRIGATION | S_FARMLAND);
}

// Each call adds one stage: the first replaces the mine by irrigation, the second adds farmland,
// and a third finds nothing left to add.
TEST_F(TerrainTest, IrrigatingInPlaceAddsIrrigationThenFarmland)
{
  set_tile(T_GRASSLAND, S_MINE);
  map_irrigate_tile(X, Y);
  EXPECT_EQ(specials(), S_IRRIGATION);
  map_irrigate_tile(X, Y);
  EXPECT_EQ(specials(), S_IRRIGATION | S_FARMLAND);
  map_irrigate_tile(X, Y);
  EXPECT_EQ(specials(), S_IRRIGATION | S_FARMLAND);
  EXPECT_EQ(map_get_terrain(X, Y), T_GRASSLAND);
}

TEST_F(TerrainTest, IrrigatingIntoAnotherTerrain)
{
  /* Forest becomes plains; the mine goes, nothing is added. */
  set_tile(T_FOREST, S_MINE | S_ROAD | S_SPECIAL_1);
  map_irrigate_tile(X, Y);
  // When the irrigation result is another terrain, the tile changes to it and gets no irrigation.
  // Road and resource are carried over.
  EXPECT_EQ(map_get_terrain(X, Y), T_PLAINS);
  EXPECT_EQ(specials(), S_ROAD | S_SPECIAL_1);

  /* Mountains cannot be irrigated: only the mine goes. */
  set_tile(T_MOUNTAINS, S_MINE | S_RIVER);
  map_irrigate_tile(X, Y);
  EXPECT_EQ(map_get_terrain(X, Y), T_MOUNTAINS);
  EXPECT_EQ(specials(), S_RIVER);
}

// Irrigation and farmland go in all three cases, before it matters what the mining result is. A
// mine is added only where the terrain mines into itself.
TEST_F(TerrainTest, Mining)
{
  /* In place: the mine is added and irrigation with farmland removed. */
  set_tile(T_HILLS, S_IRRIGATION | S_FARMLAND);
  map_mine_tile(X, Y);
  EXPECT_EQ(specials(), S_MINE);

  /* Into another terrain: grassland becomes forest without irrigation. */
  set_tile(T_GRASSLAND, S_IRRIGATION | S_FARMLAND | S_ROAD);
  map_mine_tile(X, Y);
  EXPECT_EQ(map_get_terrain(X, Y), T_FOREST);
  EXPECT_EQ(specials(), S_ROAD);

  /* Not possible: irrigation and farmland still go, nothing is added. */
  set_tile(T_TUNDRA, S_IRRIGATION | S_FARMLAND | S_HUT);
  map_mine_tile(X, Y);
  EXPECT_EQ(map_get_terrain(X, Y), T_TUNDRA);
  EXPECT_EQ(specials(), S_HUT);
}

TEST_F(TerrainTest, WorkResultThatNamesNoTerrainIsNotApplied)
{
  /* A ruleset result name that matched nothing is T_UNKNOWN; the tile must
   * not become unknown terrain. */
  tile_types[T_PLAINS].transform_result = T_UNKNOWN;
  tile_types[T_PLAINS].irrigation_result = T_UNKNOWN;
  set_tile(T_PLAINS, S_MINE);
  map_transform_tile(X, Y);
  // The mine is removed even though no result can be applied, which is why the tile ends up bare.
  map_irrigate_tile(X, Y);
  EXPECT_EQ(map_get_terrain(X, Y), T_PLAINS);
  EXPECT_EQ(specials(), S_NO_SPECIAL);
}

// Move costs are kept per tile and direction and counted in thirds of a move: 1 along a road, 3 on
// open grassland. A road change on one tile must also refresh the neighbours' entries that lead to
// it.
TEST_F(TerrainTest, RoadChangesResetMoveCosts)
{
  map_set_special(X, Y, S_ROAD);
  map_set_special(X + 1, Y, S_ROAD);
  EXPECT_EQ(map_get_tile(X, Y)->move_cost[DIR8_EAST], 1);
  EXPECT_EQ(map_get_tile(X + 1, Y)->move_cost[DIR8_WEST], 1);
  map_clear_special(X, Y, S_ROAD);
  EXPECT_EQ(map_get_tile(X + 1, Y)->move_cost[DIR8_WEST], 3);

  /* Other specials leave the table alone. */
  map_get_tile(X, Y)->move_cost[DIR8_EAST] = 5;
  // The 5 is a marker that no calculation here gives, so it survives only if the table is not
  // recomputed. The road is already gone from this tile, so clearing all specials removes just the
  // river.
  map_set_special(X, Y, S_RIVER);
  map_clear_all_specials(X, Y);
  EXPECT_EQ(map_get_tile(X, Y)->move_cost[DIR8_EAST], 5);
}

// The better work hides the one below it: Railroad replaces Road, and Farmland replaces
// Irrigation. Huts and pollution are no infrastructure and give an empty text, not null.
TEST_F(TerrainTest, InfrastructureText)
{
  struct {
    enum tile_special_type set;
    const char *text;
  } cases[] = {
      {S_ROAD | S_RAILROAD, "Railroad"},
      {S_NO_SPECIAL, ""},
      {S_HUT | S_POLLUTION, ""},
      {S_ROAD, "Road"},
      {S_IRRIGATION | S_MINE, "Irrigation/Mine"},
      {S_IRRIGATION | S_FARMLAND | S_AIRBASE, "Farmland/Airbase"},
      {S_INFRASTRUCTURE_MASK, "Railroad/Farmland/Mine/Fortress/Airbase"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(map_get_infrastructure_text(c.set), c.text) << c.set;
  }
}

// The text is built in a fixed order: terrain, river, resources in round brackets, then pollution
// and fallout in square ones. Roads do not appear. Both grassland resources are called "Resources"
// in this ruleset, hence the repeated word.
TEST_F(TerrainTest, TileInfoText)
{
  struct {
    enum tile_special_type set;
    const char *text;
  } cases[] = {
      {S_NO_SPECIAL, "Grassland"},
      {S_RIVER | S_ROAD, "Grassland/River"},
      {S_SPECIAL_2, "Grassland (Resources)"},
      {S_SPECIAL_1 | S_SPECIAL_2 | S_FALLOUT,
       "Grassland (Resources/Resources) [Fallout]"},
      {S_RIVER | S_SPECIAL_1 | S_POLLUTION | S_FALLOUT,
       "Grassland/River (Resources) [Pollution/Fallout]"},
  };
  for (const auto &c : cases) {
    set_tile(T_GRASSLAND, c.set);
    EXPECT_STREQ(map_get_tile_info_text(X, Y), c.text);
  }
}

TEST_F(TerrainTest, TileInfoTextIsTruncatedToItsBuffer)
{
  std::string longname(31, 'n');

  sz_strlcpy(tile_types[T_PLAINS].terrain_name, longname.c_str());
  sz_strlcpy(tile_types[T_PLAINS].special_1_name, longname.c_str());
  sz_strlcpy(tile_types[T_PLAINS].special_2_name, longname.c_str());
  set_tile(T_PLAINS, ALL_SPECIALS);

  std::string text = map_get_tile_info_text(X, Y);
  // The uncut text would pass 100 characters: 31 + 6 for the river, then two more names of 31 with
  // their brackets. It stops at 63, plus the closing null.
  EXPECT_EQ(text.size(), 63u);
  EXPECT_EQ(text.substr(0, 37), longname + "/River");
}

TEST_F(TerrainTest, NamesAndOutputBase)
{
  EXPECT_EQ(get_terrain_by_name("Hills"), T_HILLS);
  EXPECT_EQ(get_terrain_by_name("hills"), T_UNKNOWN);
  EXPECT_EQ(get_terrain_by_name("Lava"), T_UNKNOWN);
  EXPECT_STREQ(get_terrain_name(T_TUNDRA), "Tundra");

  set_tile(T_GRASSLAND, S_SPECIAL_1 | S_SPECIAL_2);
  // With both resources on the tile, the first one decides the output.
  EXPECT_EQ(get_tile_food_base(map_get_tile(X, Y)),
            tile_types[T_GRASSLAND].food_special_1);
  set_tile(T_GRASSLAND, S_SPECIAL_2);
  EXPECT_EQ(get_tile_shield_base(map_get_tile(X, Y)),
            tile_types[T_GRASSLAND].shield_special_2);
  set_tile(T_OCEAN, S_ROAD);
  // The base output comes from terrain and resources only; the road adds nothing to it.
  EXPECT_EQ(get_tile_trade_base(map_get_tile(X, Y)),
            tile_types[T_OCEAN].trade);
}

// Pillage picks one work from the set, and an upgrade goes before the work it rests on. Hut and
// river cannot be pillaged, so such a set gives S_NO_SPECIAL.
TEST_F(TerrainTest, PillageAndPrerequisites)
{
  EXPECT_EQ(
      get_preferred_pillage(S_ROAD | S_RAILROAD | S_IRRIGATION | S_FARMLAND),
      S_FARMLAND);
  EXPECT_EQ(get_preferred_pillage(S_ROAD | S_RAILROAD | S_MINE), S_MINE);
  EXPECT_EQ(get_preferred_pillage(S_ROAD | S_AIRBASE), S_AIRBASE);
  EXPECT_EQ(get_preferred_pillage(S_HUT | S_RIVER), S_NO_SPECIAL);

  // Takes a whole set and returns the union of what its members need: Railroad needs Road,
  // Farmland needs Irrigation.
  EXPECT_EQ(map_get_infrastructure_prerequisite(S_RAILROAD | S_FARMLAND),
            S_ROAD | S_IRRIGATION);
  EXPECT_EQ(map_get_infrastructure_prerequisite(S_MINE), S_NO_SPECIAL);

  set_tile(T_HILLS, ALL_SPECIALS);
  EXPECT_EQ(get_tile_infrastructure_set(map_get_tile(X, Y)),
            S_INFRASTRUCTURE_MASK);
  clear_dirtiness(X, Y);
  EXPECT_FALSE(map_has_special(X, Y, S_POLLUTION));
  EXPECT_FALSE(map_has_special(X, Y, S_FALLOUT));
  clear_infrastructure(X, Y);
  // Thirteen specials less the two kinds of dirt and the seven works leave these four.
  EXPECT_EQ(specials(), S_SPECIAL_1 | S_SPECIAL_2 | S_HUT | S_RIVER);
}

// Three things count as water: irrigation or river terrain on a side neighbour, and the tile
// itself being ocean. Each is taken away before the next is tried, while the diagonal river stays
// throughout without effect.
TEST_F(TerrainTest, WaterForIrrigation)
{
  EXPECT_FALSE(is_water_adjacent_to_tile(X, Y));
  map_set_special(X + 1, Y + 1, S_RIVER); /* diagonal: does not count */
  EXPECT_FALSE(is_water_adjacent_to_tile(X, Y));
  map_set_special(X, Y + 1, S_IRRIGATION);
  EXPECT_TRUE(is_water_adjacent_to_tile(X, Y));
  map_clear_all_specials(X, Y + 1);
  map_set_terrain(X - 1, Y, T_RIVER);
  EXPECT_TRUE(is_water_adjacent_to_tile(X, Y));
  map_set_terrain(X - 1, Y, T_GRASSLAND);
  map_set_terrain(X, Y, T_OCEAN);
  EXPECT_TRUE(is_water_adjacent_to_tile(X, Y));
}

TEST_F(TerrainTest, ReclaimAndChannelRequirements)
{
  /* Ocean at (X, Y) with three ocean neighbours, five land ones. */
  fixture_fill_terrain(X - 1, Y - 1, 3, 1, T_OCEAN);
  map_set_terrain(X, Y, T_OCEAN);

  struct {
    int requirement;
    bool reclaim, channel;
  } cases[] = {
      {9, false, false}, {0, true, true},   {-1, true, true},
      {3, true, true},   {4, true, false},  {5, true, false},
      {6, false, false}, {8, false, false},
  };
  // Reclaiming needs at least that many land neighbours (five here), channelling that many ocean
  // ones (three). So 4 allows only reclaiming, zero or less lets both pass, and 9 can never be met
  // by eight neighbours. The ocean centre is not counted, or channelling would pass at 4.
  for (const auto &c : cases) {
    terrain_control.ocean_reclaim_requirement = c.requirement;
    terrain_control.land_channel_requirement = c.requirement;
    EXPECT_EQ(can_reclaim_ocean(X, Y), c.reclaim) << c.requirement;
    EXPECT_EQ(can_channel_land(X, Y), c.channel) << c.requirement;
  }
}

TEST_F(TerrainTest, ActivityTimes)
{
  map_set_terrain(X, Y, T_MOUNTAINS);
  struct {
    enum unit_activity activity;
    int time;
  } cases[] = {
      {ACTIVITY_ROAD, tile_types[T_MOUNTAINS].road_time},
      {ACTIVITY_IRRIGATE, tile_types[T_MOUNTAINS].irrigation_time},
      {ACTIVITY_MINE, tile_types[T_MOUNTAINS].mining_time},
      {ACTIVITY_TRANSFORM, tile_types[T_MOUNTAINS].transform_time},
      {ACTIVITY_RAILROAD, 3},
      {ACTIVITY_FORTRESS, 3},
      {ACTIVITY_AIRBASE, 3},
      {ACTIVITY_POLLUTION, 3},
      {ACTIVITY_FALLOUT, 3},
      {ACTIVITY_IDLE, 0},
      {ACTIVITY_SENTRY, 0},
      {ACTIVITY_PILLAGE, 0},
  };
  // The first four times are read from the terrain's own entry, the next five are 3 here, and
  // activities that do no timed work give 0.
  for (const auto &c : cases) {
    EXPECT_EQ(map_activity_time(c.activity, X, Y), c.time) << c.activity;
  }
}

TEST_F(TerrainTest, NeighbourhoodQueries)
{
  map_set_terrain(X + 1, Y, T_OCEAN);     /* east: cardinal */
  map_set_terrain(X - 1, Y - 1, T_OCEAN); /* north-west: diagonal */
  map_set_special(X, Y - 1, S_HUT);
  EXPECT_TRUE(is_terrain_near_tile(X, Y, T_OCEAN));
  // Near means all eight neighbours, so the diagonal ocean counts. The coast test below looks at
  // the four sides only.
  EXPECT_EQ(count_terrain_near_tile(X, Y, T_OCEAN), 2);
  EXPECT_TRUE(is_terrain_near_tile(X, Y, T_GRASSLAND));
  EXPECT_FALSE(is_terrain_near_tile(X, Y, T_HILLS));
  EXPECT_EQ(count_special_near_tile(X, Y, S_HUT), 1);
  EXPECT_FALSE(is_special_near_tile(X, Y - 1, S_HUT)); /* centre skipped */
  EXPECT_TRUE(is_at_coast(X, Y));
  EXPECT_FALSE(is_at_coast(X, Y + 1)); /* only a diagonal ocean */

  EXPECT_TRUE(is_coastline(X + 1, Y));
  // Covers (X, Y) and all its neighbours, so no land is left next to it. An unknown neighbour must
  // not be taken for land either.
  fixture_fill_terrain(X - 2, Y - 2, 5, 5, T_OCEAN);
  EXPECT_FALSE(is_coastline(X, Y));
  map_set_terrain(X + 1, Y + 1, T_UNKNOWN);
  EXPECT_FALSE(is_coastline(X, Y));
}

TEST_F(TerrainTest, GeneratorHelpers)
{
  EXPECT_TRUE(terrain_is_clean(X, Y));
  map_set_terrain(X + 2, Y - 2, T_HILLS);
  EXPECT_FALSE(terrain_is_clean(X, Y));
  // The hills at (X + 2, Y - 2) are two columns from X but three from X - 1, which puts them just
  // outside the area examined.
  EXPECT_TRUE(terrain_is_clean(X - 1, Y));

  EXPECT_FALSE(is_hut_close(X, Y));
  map_set_special(X - 3, Y + 3, S_HUT);
  EXPECT_TRUE(is_hut_close(X, Y));

  EXPECT_FALSE(is_special_close(X, Y));
  map_set_special(X + 1, Y + 1, S_SPECIAL_2);
  EXPECT_TRUE(is_special_close(X, Y));

  struct {
    enum tile_terrain_type t;
    int plain, special;
  } scores[] = {
      {T_DESERT, 1, 3},    {T_OCEAN, 1, 3},     {T_FOREST, 3, 5},
      {T_GRASSLAND, 2, 4}, {T_HILLS, 2, 4},     {T_PLAINS, 2, 4},
      {T_JUNGLE, 0, 3},    {T_MOUNTAINS, 0, 3}, {T_SWAMP, 0, 3},
      {T_RIVER, 3, 4},     {T_ARCTIC, 0, 1},    {T_TUNDRA, 0, 1},
  };
  // A road is enough to earn the higher score: any of these terrains gains 1 to 3 points from it.
  for (const auto &s : scores) {
    set_tile(s.t, S_NO_SPECIAL);
    EXPECT_EQ(is_good_tile(X, Y), s.plain) << s.t;
    set_tile(s.t, S_ROAD);
    EXPECT_EQ(is_good_tile(X, Y), s.special) << s.t;
  }
}

// True means that the tile is unfit as a start position, not only that another start is near. A
// pole continent, a hut on the tile or a terrain such as hills rules it out as well.
TEST_F(TerrainTest, StarterCloseness)
{
  // Continent 3, because the low numbers are poles when the generator is on and the poles are
  // separate, as continent 2 shows below.
  map_set_continent(X, Y, 3);
  map_set_continent(X + 2, Y, 3);
  map.generator = 1;
  map.separatepoles = true;
  EXPECT_FALSE(is_starter_close(X, Y, 0, 5));

  map.start_positions = static_cast<struct map_position *>(
      qv_malloc(sizeof(struct map_position)));
  map.start_positions[0] = {X + 2, Y};
  // The other start is 2 tiles away, which is too close for a distance of 3 but not for 2. It
  // counts only while on the same continent.
  EXPECT_TRUE(is_starter_close(X, Y, 1, 3));
  EXPECT_FALSE(is_starter_close(X, Y, 1, 2));
  map_set_continent(X + 2, Y, 4);
  EXPECT_FALSE(is_starter_close(X, Y, 1, 3));
  // Allocated by this test, so it is freed and cleared here before the remaining checks, which
  // pass 0 as the number of starts.
  qv_free(map.start_positions);
  map.start_positions = nullptr;

  map_set_continent(X, Y, 2); /* a pole */
  EXPECT_TRUE(is_starter_close(X, Y, 0, 5));
  map.generator = 0;
  EXPECT_FALSE(is_starter_close(X, Y, 0, 5));
  map_set_special(X, Y, S_HUT);
  EXPECT_TRUE(is_starter_close(X, Y, 0, 5));
  set_tile(T_HILLS, S_NO_SPECIAL);
  EXPECT_TRUE(is_starter_close(X, Y, 0, 5));
}

} // namespace
