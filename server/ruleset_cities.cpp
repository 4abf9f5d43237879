/* Ruleset loader: the cities file (city styles) and the game file (the
 * general rule values of game.rgame). */
#include <cstdint>
#include <cstring>

#include "city.h"
#include "game.h"
#include "log.h"
#include "mem.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"
#include "tech.h"

// First pass over the cities file: allocates the styles and stores their names. All names must be
// known before load_ruleset_cities runs, because replaced_by may name a style that comes later in
// the file.
void load_citystyle_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_CITIES, filename);

  sec = ruleset_sections(file, "citystyle_", &nval);
  city_styles_alloc(nval);
  for (int i = 0; i < nval; i++) {
    sz_name_strlcpy(city_styles[i].name,
                    secfile_lookup_str(file, "%s.name", sec[i]));
  }
  qv_free(sec);
}

/* Whether following replaced_by from the style comes back to it. */
static bool style_chain_loops(int style)
{
  // The number of steps is limited because a chain can run into a loop that leaves out its own
  // start. With 0 -> 1 -> 2 -> 1, style 0 meets 1, 2, 1 and gives up after three steps with false,
  // while styles 1 and 2 each come back to themselves and give true. A loop through the start has
  // at most styles_count steps, so the limit misses none.
  int next = city_styles[style].replaced_by;

  for (int steps = 0; steps < game.styles_count && next >= 0; steps++) {
    if (next == style) {
      return true;
    }
    next = city_styles[next].replaced_by;
  }
  return false;
}

// Second pass: fills the styles that load_citystyle_names created, in the same section order, and
// then checks the replacement chains.
void load_ruleset_cities(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec = ruleset_sections(file, "citystyle_", &nval);

  game.add_to_size_limit = ruleset_int_default(
      file, 9, 0, RULESET_U8_MAX, "parameters", "add_to_size_limit");

  for (int i = 0; i < nval; i++) {
    struct citystyle *style = &city_styles[i];
    const char *replacement;

    sz_strlcpy(style->graphic, secfile_lookup_str(file, "%s.graphic", sec[i]));
    sz_strlcpy(style->graphic_alt,
               secfile_lookup_str(file, "%s.graphic_alt", sec[i]));
    sz_strlcpy(
        style->citizens_graphic,
        secfile_lookup_str_default(file, "-", "%s.citizens_graphic", sec[i]));
    sz_strlcpy(style->citizens_graphic_alt,
               secfile_lookup_str_default(file, "generic",
                                          "%s.citizens_graphic_alt", sec[i]));
    style->techreq =
        lookup_tech(file, sec[i], "tech", true, filename, style->name);

    // "-" means the style is not replaced and is stored as -1, which also ends the walk in
    // style_chain_loops. Any other text must name a known style: a wrong name ends the program, as
    // a negative index must not pass for a deliberate "-".
    replacement = secfile_lookup_str(file, "%s.replaced_by", sec[i]);
    if (strcmp(replacement, "-") == 0) {
      style->replaced_by = -1;
    } else {
      style->replaced_by = get_style_by_name(replacement);
      if (style->replaced_by < 0) {
        ruleset_fatal("Style %s replacement %s not found", style->name,
                      replacement);
      }
    }
  }

  /* A city's style follows replaced_by as its owner learns advances. */
  for (int i = 0; i < nval; i++) {
    // This needs a loop of its own, since a chain can lead through styles whose replaced_by is set
    // only later in the loop above. The section names are kept until here for the message.
    if (style_chain_loops(i)) {
      ruleset_fatal("City style %s (section %s): replaced_by leads back to "
                    "itself (%s)",
                    city_styles[i].name, sec[i], filename);
    }
  }
  qv_free(sec);

  ruleset_file_done(file, filename);
}

/* A value given by name ("Nothing", "Frighten" ...; any case); an unknown
 * name is logged and gives the value of the fallback name. */
struct named_value {
  const char *name;
  int value;
};

// The fallback is an index into names, not one of the values. For hut_overflight the fallback 1
// picks the second pair, "Frighten" with value 2; for nuke_contamination 0 picks "Pollution" with
// value 1.
static int lookup_named(struct section_file *file, const char *key,
                        const named_value (&names)[2], int fallback)
{
  const char *sval = secfile_lookup_str(file, "zyrstyle.%s", key);

  for (const named_value &n : names) {
    if (mystrcasecmp(sval, n.name) == 0) {
      return n.value;
    }
  }
  freelog(LOG_ERROR, "Bad value %s for %s. Using \"%s\".", sval, key,
          names[fallback].name);
  return names[fallback].value;
}

// Unlike the other loaders here, this one opens its file itself and reads it in a single pass. The
// settings citymindist and foodbox must already have their values, and the techs must be loaded
// for global_init_techs.
void load_ruleset_game()
{
  struct section_file file;
  const char *filename;
  struct zyr_rgame *rg = &game.rgame;

  openload_ruleset_file(&file, "game");
  filename = secfile_filename(&file);
  check_ruleset_capabilities(&file, RULESET_CAP_GAME, filename);

  /* Every number of the game file travels in one byte. */
  rg->min_city_center_food = ruleset_int(&file, 0, RULESET_U8_MAX, "zyrstyle",
                                         "min_city_center_food");
  rg->min_city_center_shield = ruleset_int(
      &file, 0, RULESET_U8_MAX, "zyrstyle", "min_city_center_shield");
  rg->min_city_center_trade = ruleset_int(&file, 0, RULESET_U8_MAX, "zyrstyle",
                                          "min_city_center_trade");

  /* The citymindist setting overrides the ruleset. */
  if (game.citymindist != 0) {
    rg->min_dist_bw_cities = game.citymindist;
  } else {
    rg->min_dist_bw_cities = ruleset_int(&file, 1, RULESET_U8_MAX, "zyrstyle",
                                         "min_dist_bw_cities");
  }

  /* A squared radius: the start reveals the whole square around it. */
  rg->init_vis_radius_sq =
      ruleset_int(&file, 0, RULESET_U8_MAX, "zyrstyle", "init_vis_radius_sq");

  rg->hut_overflight = lookup_named(&file, "hut_overflight",
                                    {{"Nothing", 1}, {"Frighten", 2}}, 1);

  rg->pillage_select = ruleset_bool(&file, "zyrstyle", "pillage_select");

  rg->nuke_contamination = lookup_named(&file, "nuke_contamination",
                                        {{"Pollution", 1}, {"Fallout", 2}}, 0);

  rg->granary_food_ini =
      ruleset_int(&file, 0, RULESET_U8_MAX, "zyrstyle", "granary_food_ini");
  rg->granary_food_inc =
      ruleset_int(&file, 0, RULESET_U8_MAX, "zyrstyle", "granary_food_inc");
  /* With no initial amount the increase alone must give a granary of at
   * least one food. */
  if (rg->granary_food_ini == 0
      && int64_t{rg->granary_food_inc} * game.foodbox / 100 == 0) {
    // The division drops the remainder: with a foodbox of 10, an increase of 9 gives 90 / 100 = 0
    // and is replaced, while 10 gives 100 / 100 = 1 and is kept. The product is formed in 64 bits
    // so that a large foodbox cannot overflow it.
    freelog(LOG_ERROR, "Bad value %i for granary_food_inc. Using 100.",
            rg->granary_food_inc);
    rg->granary_food_inc = 100;
  }

  rg->tech_cost_style =
      ruleset_int(&file, 0, 2, "zyrstyle", "tech_cost_style");
  rg->tech_leakage = ruleset_int(&file, 0, 3, "zyrstyle", "tech_leakage");
  // Each value is in range by itself, but the pair can still be unusable: style 0 with leakage 2
  // becomes leakage 0, while style 1 with leakage 2 stays as it is.
  if (rg->tech_cost_style == 0 && rg->tech_leakage != 0) {
    freelog(LOG_ERROR,
            "Only tech_leakage 0 supported with tech_cost_style 0.");
    freelog(LOG_ERROR, "Switching to tech_leakage 0.");
    rg->tech_leakage = 0;
  }

  lookup_tech_list(&file, "options", "global_init_techs",
                   rg->global_init_techs, filename);

  ruleset_file_done(&file, filename);
}
