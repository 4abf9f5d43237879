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

void load_terrain_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_TERRAIN, filename);

  sec = ruleset_sections(file, "terrain_", &nval);
  /* The rules name ocean, river, grassland and the others by number. */
  if (nval != T_COUNT) {
    qv_free(sec);
    ruleset_fatal("Bad number of terrains %d (%s)", nval, filename);
  }

  memset(tile_types, 0, sizeof(tile_types));
  for (int i = T_FIRST; i < T_COUNT; i++) {
    const char *name = secfile_lookup_str(file, "%s.terrain_name", sec[i]);

    if (strcmp(name, "unused") == 0) {
      name = "";
    }
    sz_name_strlcpy(tile_types[i].terrain_name, name);
  }
  qv_free(sec);
}

int lookup_terrain(const char *name, int tthis)
{
  if (name[0] == '\0' || strcmp(name, "none") == 0 || strcmp(name, "no") == 0) {
    return T_LAST;
  }
  if (strcmp(name, "yes") == 0) {
    return tthis;
  }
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
  return static_cast<enum tile_terrain_type>(result);
}

static void load_terrain_control(struct section_file *file)
{
  struct terrain_misc *tc = &terrain_control;

  tc->river_style = static_cast<enum terrain_river_type>(
      secfile_lookup_int_default(file, R_AS_SPECIAL, "options.river_style"));
  tc->may_road = secfile_lookup_bool_default(file, true, "options.may_road");
  tc->may_irrigate = secfile_lookup_bool_default(file, true, "options.may_irrigate");
  tc->may_mine = secfile_lookup_bool_default(file, true, "options.may_mine");
  tc->may_transform =
      secfile_lookup_bool_default(file, true, "options.may_transform");
  tc->ocean_reclaim_requirement = secfile_lookup_int_default(
      file, 9, "parameters.ocean_reclaim_requirement");
  tc->land_channel_requirement = secfile_lookup_int_default(
      file, 9, "parameters.land_channel_requirement");
  tc->river_move_mode = static_cast<enum special_river_move>(
      secfile_lookup_int_default(file, RMV_FAST_STRICT, "parameters.river_move_mode"));
  tc->river_defense_bonus =
      secfile_lookup_int_default(file, 50, "parameters.river_defense_bonus");
  tc->river_trade_incr =
      secfile_lookup_int_default(file, 1, "parameters.river_trade_incr");
  tc->river_help_text = lookup_string(file, "parameters", "river_help_text");
  tc->fortress_defense_bonus =
      secfile_lookup_int_default(file, 100, "parameters.fortress_defense_bonus");
  tc->road_superhighway_trade_bonus = secfile_lookup_int_default(
      file, 50, "parameters.road_superhighway_trade_bonus");
  tc->rail_food_bonus = secfile_lookup_int_default(file, 0, "parameters.rail_food_bonus");
  tc->rail_shield_bonus =
      secfile_lookup_int_default(file, 50, "parameters.rail_shield_bonus");
  tc->rail_trade_bonus = secfile_lookup_int_default(file, 0, "parameters.rail_trade_bonus");
  tc->farmland_supermarket_food_bonus = secfile_lookup_int_default(
      file, 50, "parameters.farmland_supermarket_food_bonus");
  tc->pollution_food_penalty =
      secfile_lookup_int_default(file, 50, "parameters.pollution_food_penalty");
  tc->pollution_shield_penalty =
      secfile_lookup_int_default(file, 50, "parameters.pollution_shield_penalty");
  tc->pollution_trade_penalty =
      secfile_lookup_int_default(file, 50, "parameters.pollution_trade_penalty");
  tc->fallout_food_penalty =
      secfile_lookup_int_default(file, 50, "parameters.fallout_food_penalty");
  tc->fallout_shield_penalty =
      secfile_lookup_int_default(file, 50, "parameters.fallout_shield_penalty");
  tc->fallout_trade_penalty =
      secfile_lookup_int_default(file, 50, "parameters.fallout_trade_penalty");
}

void load_ruleset_terrain(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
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

    t->movement_cost = secfile_lookup_int(file, "%s.movement_cost", s);
    if (t->movement_cost > RULESET_MAX_MOVEMENT_COST) {
      ruleset_fatal("terrain %s (section %s): movement_cost is %d but may be "
                    "at most %d (%s)", t->terrain_name, s, t->movement_cost,
                    RULESET_MAX_MOVEMENT_COST, filename);
    }
    t->defense_bonus = secfile_lookup_int(file, "%s.defense_bonus", s);
    t->food = secfile_lookup_int(file, "%s.food", s);
    t->shield = secfile_lookup_int(file, "%s.shield", s);
    t->trade = secfile_lookup_int(file, "%s.trade", s);

    sval = secfile_lookup_str(file, "%s.special_1_name", s);
    sz_name_strlcpy(t->special_1_name, strcmp(sval, "none") == 0 ? "" : sval);
    t->food_special_1 = secfile_lookup_int(file, "%s.food_special_1", s);
    t->shield_special_1 = secfile_lookup_int(file, "%s.shield_special_1", s);
    t->trade_special_1 = secfile_lookup_int(file, "%s.trade_special_1", s);

    sval = secfile_lookup_str(file, "%s.special_2_name", s);
    sz_name_strlcpy(t->special_2_name, strcmp(sval, "none") == 0 ? "" : sval);
    t->food_special_2 = secfile_lookup_int(file, "%s.food_special_2", s);
    t->shield_special_2 = secfile_lookup_int(file, "%s.shield_special_2", s);
    t->trade_special_2 = secfile_lookup_int(file, "%s.trade_special_2", s);

    for (int j = 0; j < 2; j++) {
      sz_strlcpy(t->special[j].graphic_str,
                 secfile_lookup_str(file, "%s.graphic_special_%d", s, j + 1));
      sz_strlcpy(t->special[j].graphic_alt,
                 secfile_lookup_str(file, "%s.graphic_special_%da", s, j + 1));
    }

    t->road_trade_incr = secfile_lookup_int(file, "%s.road_trade_incr", s);
    t->road_time = secfile_lookup_int(file, "%s.road_time", s);
    t->irrigation_result = load_result(file, s, "irrigation_result", i, filename);
    t->irrigation_food_incr = secfile_lookup_int(file, "%s.irrigation_food_incr", s);
    t->irrigation_time = secfile_lookup_int(file, "%s.irrigation_time", s);
    t->mining_result = load_result(file, s, "mining_result", i, filename);
    t->mining_shield_incr = secfile_lookup_int(file, "%s.mining_shield_incr", s);
    t->mining_time = secfile_lookup_int(file, "%s.mining_time", s);
    t->transform_result = load_result(file, s, "transform_result", i, filename);
    t->transform_time = secfile_lookup_int(file, "%s.transform_time", s);

    t->flags = 0;
    slist = secfile_lookup_str_vec(file, &nflags, "%s.flags", s);
    for (int j = 0; j < nflags; j++) {
      enum terrain_flag_id flag;

      /* flags = "" is a terrain without flags. */
      if (slist[j][0] == '\0') {
        continue;
      }
      flag = terrain_flag_from_str(slist[j]);
      if (flag == TER_LAST) {
        ruleset_fatal("Terrain %s has unknown flag %s", t->terrain_name, slist[j]);
      }
      t->flags |= uint64_t{1} << flag;
    }
    qv_free(slist);

    t->helptext = lookup_helptext(file, s);
  }
  qv_free(sec);

  ruleset_file_done(file, filename);
}
