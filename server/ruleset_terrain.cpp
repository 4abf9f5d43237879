/* Ruleset loader: the terrain file (the twelve terrains in their fixed
 * order, their specials and work results, and the terrain-wide values). */
#include <cstring>

#include "game.h"
#include "log.h"
#include "mem.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"
#include "terrain.h"

/* The highest move cost of a terrain: each tile caches its step costs as
 * signed bytes holding three times the terrain's move cost. */
#define RULESET_MAX_MOVEMENT_COST 42

// Checks that the file has T_COUNT terrain sections, clears tile_types and stores the names, the
// i-th section going to tile_types[i]. It has to run before load_ruleset_terrain, which fills in
// the other fields of the same entries. Names get a step of their own because a terrain's
// irrigation, mining or transform result may name a terrain further down the file, and
// lookup_terrain can find that one only once its name is stored.
void load_terrain_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_TERRAIN, filename);

  sec = ruleset_sections(file, "terrain_", &nval);
  /* The rules name ocean, river, grassland and the others by number. */
  if (nval != T_COUNT) {
    // The message needs just the number and the file name, so the section list can go first.
    // Loading has to stop here: the loop below reads sec[i] for T_COUNT indices and would run past
    // the end of a shorter list.
    qv_free(sec);
    ruleset_fatal("Bad number of terrains %d (%s)", nval, filename);
  }

  // Clears whole entries and not just the names, so that values of a ruleset loaded earlier do not
  // linger until load_ruleset_terrain sets them.
  memset(tile_types, 0, sizeof(tile_types));
  for (int i = T_FIRST; i < T_COUNT; i++) {
    const char *name = secfile_lookup_str(file, "%s.terrain_name", sec[i]);

    // An "unused" terrain keeps its place in the fixed order but gets an empty name.
    // lookup_terrain answers an empty name before it searches the table, so such an entry cannot
    // be picked as a result.
    if (strcmp(name, "unused") == 0) {
      name = "";
    }
    sz_name_strlcpy(tile_types[i].terrain_name, name);
  }
  qv_free(sec);
}

// Turns a name from the file into a terrain number; tthis is the terrain whose entry is being
// read. With tthis 4, "yes" gives 4, "no" gives T_LAST and a name that matches nothing gives
// T_UNKNOWN, so the caller can tell "no result" from a misspelling. The keywords are tested before
// the table, so a terrain that was itself called "yes", "no" or "none" could not be found.
int lookup_terrain(const char *name, int tthis)
{
  if (name[0] == '\0' || strcmp(name, "none") == 0
      || strcmp(name, "no") == 0) {
    return T_LAST;
  }
  if (strcmp(name, "yes") == 0) {
    return tthis;
  }
  // The match is exact, upper and lower case included, and the lowest number wins if two terrains
  // share a name.
  for (int t = T_FIRST; t < T_COUNT; t++) {
    if (strcmp(name, tile_types[t].terrain_name) == 0) {
      return t;
    }
  }
  return T_UNKNOWN;
}

/* irrigation_result, mining_result or transform_result. */
static enum tile_terrain_type load_result(struct section_file *file,
                                          const char *section,
                                          const char *entry, int tthis,
                                          const char *filename)
{
  const char *sval = secfile_lookup_str(file, "%s.%s", section, entry);
  int result = lookup_terrain(sval, tthis);

  if (result == T_UNKNOWN) {
    /* The tile rules treat the unknown terrain as no result. */
    freelog(LOG_ERROR, "for terrain %s %s couldn't match terrain \"%s\" (%s)",
            tile_types[tthis].terrain_name, entry, sval, filename);
  }
  // T_LAST and T_UNKNOWN are stored like real terrains, so code that reads a result must expect
  // both.
  return static_cast<enum tile_terrain_type>(result);
}

/* A percentage of the terrain parameters.  The packet carries two bytes,
 * but defence and output are multiplied by (100 + bonus) / 100 on top of
 * the other factors, so bonuses stay within ten times the value. */
#define RULESET_MAX_BONUS 1000

// Reads a percentage from the parameters section, from 0 to max, with def as its default. Bonuses
// pass RULESET_MAX_BONUS as max, penalties pass 100.
static int terrain_percent(struct section_file *file, int def, int max,
                           const char *entry)
{
  return ruleset_int_default(file, def, 0, max, "parameters", "%s", entry);
}

static void load_terrain_control(struct section_file *file)
{
  struct terrain_misc *tc = &terrain_control;

  // The enumerators double as the lowest and highest number allowed, so the cast gives a proper
  // value only while the enum has no gaps between them. Renumbering it would change what the
  // numbers in ruleset files mean.
  tc->river_style = static_cast<enum terrain_river_type>(
      ruleset_int_default(file, R_AS_SPECIAL, R_AS_TERRAIN, R_AS_SPECIAL,
                          "options", "river_style"));
  tc->may_road = ruleset_bool_default(file, true, "options", "may_road");
  tc->may_irrigate =
      ruleset_bool_default(file, true, "options", "may_irrigate");
  tc->may_mine = ruleset_bool_default(file, true, "options", "may_mine");
  tc->may_transform =
      ruleset_bool_default(file, true, "options", "may_transform");
  tc->ocean_reclaim_requirement = ruleset_int_default(
      file, 9, 0, RULESET_U8_MAX, "parameters", "ocean_reclaim_requirement");
  tc->land_channel_requirement = ruleset_int_default(
      file, 9, 0, RULESET_U8_MAX, "parameters", "land_channel_requirement");
  tc->river_move_mode = static_cast<enum special_river_move>(
      ruleset_int_default(file, RMV_FAST_STRICT, RMV_NORMAL, RMV_FAST_ALWAYS,
                          "parameters", "river_move_mode"));
  tc->river_defense_bonus =
      terrain_percent(file, 50, RULESET_MAX_BONUS, "river_defense_bonus");
  // An amount and not a percentage, so the byte is its limit and not RULESET_MAX_BONUS.
  tc->river_trade_incr = ruleset_int_default(file, 1, 0, RULESET_U8_MAX,
                                             "parameters", "river_trade_incr");
  tc->river_help_text = lookup_string(file, "parameters", "river_help_text");
  // The default of 100 doubles the defence, (100 + 100) / 100 = 2; the highest bonus, 1000, makes
  // it 11 times as strong.
  tc->fortress_defense_bonus =
      terrain_percent(file, 100, RULESET_MAX_BONUS, "fortress_defense_bonus");
  tc->road_superhighway_trade_bonus = terrain_percent(
      file, 50, RULESET_MAX_BONUS, "road_superhighway_trade_bonus");
  tc->rail_food_bonus =
      terrain_percent(file, 0, RULESET_MAX_BONUS, "rail_food_bonus");
  tc->rail_shield_bonus =
      terrain_percent(file, 50, RULESET_MAX_BONUS, "rail_shield_bonus");
  tc->rail_trade_bonus =
      terrain_percent(file, 0, RULESET_MAX_BONUS, "rail_trade_bonus");
  tc->farmland_supermarket_food_bonus = terrain_percent(
      file, 50, RULESET_MAX_BONUS, "farmland_supermarket_food_bonus");
  /* A penalty takes away at most the whole output. */
  tc->pollution_food_penalty =
      terrain_percent(file, 50, 100, "pollution_food_penalty");
  tc->pollution_shield_penalty =
      terrain_percent(file, 50, 100, "pollution_shield_penalty");
  tc->pollution_trade_penalty =
      terrain_percent(file, 50, 100, "pollution_trade_penalty");
  tc->fallout_food_penalty =
      terrain_percent(file, 50, 100, "fallout_food_penalty");
  tc->fallout_shield_penalty =
      terrain_percent(file, 50, 100, "fallout_shield_penalty");
  tc->fallout_trade_penalty =
      terrain_percent(file, 50, 100, "fallout_trade_penalty");
}

// Fills in what load_terrain_names left at zero. The loop runs to T_COUNT without looking at nval,
// because load_terrain_names has already compared the number of sections with it.
void load_ruleset_terrain(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  // The list is fetched anew, as the earlier one was freed. It must come in the same order as
  // before, since only the index ties sec[i] to the name in tile_types[i].
  char **sec = ruleset_sections(file, "terrain_", &nval);

  load_terrain_control(file);

  for (int i = T_FIRST; i < T_COUNT; i++) {
    struct tile_type *t = &tile_types[i];
    const char *s = sec[i];
    const char *sval;
    int nflags;
    char **slist;

    sz_strlcpy(t->graphic_str, secfile_lookup_str(file, "%s.graphic", s));
    sz_strlcpy(t->graphic_alt, secfile_lookup_str(file, "%s.graphic_alt", s));

    /* A move always costs something. */
    t->movement_cost =
        ruleset_int(file, 1, RULESET_U8_MAX, s, "movement_cost");
    // 42 * 3 = 126 still fits a signed byte, while 43 * 3 = 129 is above 127. The read above
    // allows the whole byte range, so that 43 to 255 reach this message, which names the terrain
    // and the limit.
    if (t->movement_cost > RULESET_MAX_MOVEMENT_COST) {
      ruleset_fatal("terrain %s (section %s): movement_cost is %d but may be "
                    "at most %d (%s)",
                    t->terrain_name, s, t->movement_cost,
                    RULESET_MAX_MOVEMENT_COST, filename);
    }
    t->defense_bonus = ruleset_u8(file, s, "defense_bonus");
    t->food = ruleset_u8(file, s, "food");
    t->shield = ruleset_u8(file, s, "shield");
    t->trade = ruleset_u8(file, s, "trade");

    sval = secfile_lookup_str(file, "%s.special_1_name", s);
    // "none" is stored as an empty name. The food, shield and trade of the special are read from
    // the file even then.
    sz_name_strlcpy(t->special_1_name, strcmp(sval, "none") == 0 ? "" : sval);
    t->food_special_1 = ruleset_u8(file, s, "food_special_1");
    t->shield_special_1 = ruleset_u8(file, s, "shield_special_1");
    t->trade_special_1 = ruleset_u8(file, s, "trade_special_1");

    sval = secfile_lookup_str(file, "%s.special_2_name", s);
    sz_name_strlcpy(t->special_2_name, strcmp(sval, "none") == 0 ? "" : sval);
    t->food_special_2 = ruleset_u8(file, s, "food_special_2");
    t->shield_special_2 = ruleset_u8(file, s, "shield_special_2");
    t->trade_special_2 = ruleset_u8(file, s, "trade_special_2");

    for (int j = 0; j < 2; j++) {
      // The entries count from 1 and the array from 0: j = 0 reads graphic_special_1 and, for the
      // alternative, graphic_special_1a.
      sz_strlcpy(t->special[j].graphic_str,
                 secfile_lookup_str(file, "%s.graphic_special_%d", s, j + 1));
      sz_strlcpy(t->special[j].graphic_alt,
                 secfile_lookup_str(file, "%s.graphic_special_%da", s, j + 1));
    }

    t->road_trade_incr = ruleset_u8(file, s, "road_trade_incr");
    t->road_time = ruleset_u8(file, s, "road_time");
    // Passing i makes "yes" mean this very terrain. sanitycheck accepts irrigation on a tile only
    // where the result equals the tile's terrain, and treats mines and mining_result alike.
    t->irrigation_result =
        load_result(file, s, "irrigation_result", i, filename);
    t->irrigation_food_incr = ruleset_u8(file, s, "irrigation_food_incr");
    t->irrigation_time = ruleset_u8(file, s, "irrigation_time");
    t->mining_result = load_result(file, s, "mining_result", i, filename);
    t->mining_shield_incr = ruleset_u8(file, s, "mining_shield_incr");
    t->mining_time = ruleset_u8(file, s, "mining_time");
    t->transform_result =
        load_result(file, s, "transform_result", i, filename);
    t->transform_time = ruleset_u8(file, s, "transform_time");

    t->flags = 0;
    slist = secfile_lookup_str_vec(file, &nflags, "%s.flags", s);
    for (int j = 0; j < nflags; j++) {
      enum terrain_flag_id flag;

      /* flags = "" is a terrain without flags. */
      if (slist[j][0] == '\0') {
        continue;
      }
      flag = terrain_flag_from_str(slist[j]);
      // An unknown flag ends the load here, whereas a bad result name is just logged. The test
      // must come before the shift below, as TER_LAST is no flag.
      if (flag == TER_LAST) {
        ruleset_fatal("Terrain %s has unknown flag %s", t->terrain_name,
                      slist[j]);
      }
      // Flag number n becomes bit n, so flag 3 adds 8. The one is 64 bits wide because shifting a
      // plain int would fail for flags from 32 up.
      t->flags |= uint64_t{1} << flag;
    }
    qv_free(slist);

    t->helptext = lookup_helptext(file, s);
  }
  // s points into this list in each round of the loop, so it can be freed only now.
  qv_free(sec);

  ruleset_file_done(file, filename);
}
