/* The fixture builder for model tests. */
#include "fixture.h"

#include "game.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "rand.h"
#include "support.h"
#include "team.h"
#include "terrain.h"

namespace {

// One row of base values per terrain. Special yields, road time and the mining bonus are not
// stored but derived from the row in fixture_install_terrains().
struct terrain_values {
  const char *name;
  int movement_cost, defense_bonus, food, shield, trade;
  const char *special_1, *special_2;
  enum tile_terrain_type irrigation_result, mining_result, transform_result;
};

/* In enum order; results name the terrain itself for work in place and
 * T_LAST where the work is not possible. */
constexpr terrain_values fixture_terrains[T_COUNT] = {
    {"Arctic", 2, 0, 0, 0, 0, "Ivory", "Oil", T_LAST, T_LAST, T_DESERT},
    {"Desert", 1, 0, 0, 1, 0, "Oasis", "Oil", T_DESERT, T_DESERT, T_PLAINS},
    {"Forest", 2, 25, 1, 2, 0, "Pheasant", "Silk", T_PLAINS, T_SWAMP,
     T_GRASSLAND},
    {"Grassland", 1, 0, 2, 0, 0, "Resources", "Resources", T_GRASSLAND,
     T_FOREST, T_HILLS},
    {"Hills", 2, 50, 1, 0, 0, "Coal", "Wine", T_HILLS, T_HILLS, T_PLAINS},
    {"Jungle", 2, 25, 1, 0, 0, "Gems", "Fruit", T_GRASSLAND, T_FOREST,
     T_PLAINS},
    {"Mountains", 3, 100, 0, 1, 0, "Gold", "Iron", T_LAST, T_MOUNTAINS,
     T_HILLS},
    {"Ocean", 1, 0, 1, 0, 2, "Fish", "Whales", T_LAST, T_LAST, T_SWAMP},
    {"Plains", 1, 0, 1, 1, 0, "Buffalo", "Wheat", T_PLAINS, T_FOREST,
     T_GRASSLAND},
    {"River", 1, 25, 2, 0, 1, "Fish", "Wine", T_RIVER, T_LAST, T_PLAINS},
    {"Swamp", 2, 25, 1, 0, 0, "Peat", "Spices", T_GRASSLAND, T_FOREST,
     T_OCEAN},
    {"Tundra", 1, 0, 1, 0, 0, "Game", "Furs", T_TUNDRA, T_LAST, T_DESERT},
};

/* Nations the fixture allocates, barbarians last. */
int fixture_nation_count = 0;

} // namespace

// Rows are matched to tile_types by index alone, so the table must keep the order of the enum; a
// row out of place would give a terrain another one's name and values.
void fixture_install_terrains()
{
  for (int i = T_FIRST; i < T_COUNT; i++) {
    const terrain_values &v = fixture_terrains[i];
    struct tile_type *t = &tile_types[i];

    sz_strlcpy(t->terrain_name, v.name);
    sz_strlcpy(t->terrain_name_orig, v.name);
    sz_strlcpy(t->graphic_str, v.name);
    t->movement_cost = v.movement_cost;
    t->defense_bonus = v.defense_bonus;
    t->food = v.food;
    t->shield = v.shield;
    t->trade = v.trade;
    sz_strlcpy(t->special_1_name, v.special_1);
    sz_strlcpy(t->special_1_name_orig, v.special_1);
    // The first special adds 2 food to the base yield and the second adds 2 shields. Forest (1
    // food, 2 shields) thus gives 3 food and 2 shields with Pheasant, and 1 food and 4 shields
    // with Silk.
    t->food_special_1 = v.food + 2;
    t->shield_special_1 = v.shield;
    t->trade_special_1 = v.trade;
    sz_strlcpy(t->special_2_name, v.special_2);
    sz_strlcpy(t->special_2_name_orig, v.special_2);
    t->food_special_2 = v.food;
    t->shield_special_2 = v.shield + 2;
    t->trade_special_2 = v.trade;
    // A road brings 1 extra trade on desert, grassland and plains, and none elsewhere.
    t->road_trade_incr =
        (i == T_DESERT || i == T_GRASSLAND || i == T_PLAINS) ? 1 : 0;
    // Twice the movement cost: 2 on plains, 4 in forest, 6 in mountains.
    t->road_time = v.movement_cost * 2;
    t->irrigation_result = v.irrigation_result;
    // Set alike for all terrains, even those whose irrigation result is T_LAST or another terrain.
    // Whether irrigation works in place is told by irrigation_result.
    t->irrigation_food_incr = 1;
    t->irrigation_time = 5;
    t->mining_result = v.mining_result;
    // Only terrain that stays itself when mined gains shields. Hills name T_HILLS and get 2;
    // Forest turns into T_SWAMP and gets 0.
    t->mining_shield_incr = v.mining_result == i ? 2 : 0;
    t->mining_time = 10;
    t->transform_result = v.transform_result;
    t->transform_time = 24;
    t->flags = 0;
    t->helptext = nullptr;
  }
  terrain_control.river_style = R_AS_SPECIAL;
  terrain_control.may_road = true;
  terrain_control.may_irrigate = true;
  terrain_control.may_mine = true;
  terrain_control.may_transform = true;
  terrain_control.ocean_reclaim_requirement = 3;
  terrain_control.land_channel_requirement = 3;
  terrain_control.river_move_mode = RMV_FAST_STRICT;
  terrain_control.river_help_text = nullptr;
}

// Covers x0 to x0 + width - 1 and y0 to y0 + height - 1; a width or height of zero changes
// nothing. From (5, 5) with size 3 by 2 it sets x 5 to 7 and y 5 to 6.
void fixture_fill_terrain(int x0, int y0, int width, int height,
                          enum tile_terrain_type terrain)
{
  for (int dy = 0; dy < height; dy++) {
    for (int dx = 0; dx < width; dx++) {
      // Fresh copies for each tile, because normalize_map_pos() may rewrite them. Positions it
      // rejects are skipped, so a rectangle may reach past the edge of the map.
      int x = x0 + dx, y = y0 + dy;

      if (normalize_map_pos(&x, &y)) {
        map_set_terrain(x, y, terrain);
      }
    }
  }
}

// Each player keeps an own entry for the other, indexed by player number, so both are written to
// keep the relation symmetric. Only the type changes; other fields of the entries stay as they
// were.
void fixture_set_diplstate(struct player *p1, struct player *p2,
                           enum diplstate_type type)
{
  p1->diplstates[p2->player_no].type = type;
  p2->diplstates[p1->player_no].type = type;
}

// The order matters: the game is initialised before its fields are filled in, and the map size and
// topology are set before the map is allocated. The terrain types are in place before tiles refer
// to them.
void fixture_setup(const fixture_options &options)
{
  is_server = true;
  game_init();
  team_init();
  // A given seed makes the generator's draws repeat from run to run.
  mysrand(options.seed);
  fixture_install_terrains();

  /* One nation per player and the barbarians' nation last. */
  fixture_nation_count = options.nplayers + 1;
  nations_alloc(fixture_nation_count);
  for (int i = 0; i < fixture_nation_count; i++) {
    struct nation_type *pnation = &nations[i];

    // With 2 players there are 3 nations: indices 0 and 1 are Nation0 and Nation1, and index 2 is
    // the barbarians'.
    if (i == fixture_nation_count - 1) {
      sz_strlcpy(pnation->name, "Barbarian");
      sz_strlcpy(pnation->name_plural, "Barbarians");
    } else {
      my_snprintf(pnation->name, sizeof(pnation->name), "Nation%d", i);
      my_snprintf(pnation->name_plural, sizeof(pnation->name_plural),
                  "Nation%ds", i);
    }
    sz_strlcpy(pnation->name_orig, pnation->name);
    sz_strlcpy(pnation->name_plural_orig, pnation->name_plural);
    // Each nation gets its own heap block instead of sharing one; its single entry is -1, so no
    // nation is named.
    pnation->civilwar_nations = static_cast<int *>(qv_malloc(sizeof(int)));
    pnation->civilwar_nations[0] = -1;
  }
  // One less than the nations allocated, which leaves the barbarians out of the playable ones.
  game.playable_nation_count = options.nplayers;

  game.nplayers = options.nplayers;
  for (int i = 0; i < options.nplayers; i++) {
    struct player *pplayer = get_player(i);

    my_snprintf(pplayer->name, sizeof(pplayer->name), "Player%d", i);
    my_snprintf(pplayer->username, sizeof(pplayer->username), "user%d", i);
    // Player i takes nation i. Since the barbarians' index equals the number of players, no player
    // gets it.
    pplayer->nation = i;
  }

  map.xsize = options.xsize;
  map.ysize = options.ysize;
  map.topology_id = options.topology_id;
  map_allocate();
  // Gives each tile of the new map the same terrain; a test then shapes it with
  // fixture_fill_terrain().
  whole_map_iterate(x, y) {
    map_set_terrain(x, y, options.fill);
  } whole_map_iterate_end;
}

// Pairs with fixture_setup(), which sets the nation count anew for the next test.
void fixture_teardown()
{
  game_free();
  fixture_nation_count = 0;
}
