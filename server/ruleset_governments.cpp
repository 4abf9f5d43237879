/* Ruleset loader: the governments file (governments, their rule values,
 * flags, hints and default ruler titles, and the computer players'
 * research hints for choosing a government). */
#include <cstring>

#include "game.h"
#include "government.h"
#include "log.h"
#include "mem.h"
#include "player.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"
#include "tech.h"

/* The lowest top rate a government may set: the three rates, each at most
 * the top rate, must always be able to add up to 100. */
#define RULESET_MIN_MAX_RATE 50

// First pass over the governments file: checks the count, allocates the table and stores the
// names. load_ruleset_governments needs them all, because a subgoal or a default may refer to any
// government in the file.
void load_government_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_GOVERNMENTS, filename);

  sec = ruleset_sections(file, "government_", &nval);
  if (nval == 0) {
    ruleset_fatal("No governments!? (%s)", filename);
  }
  // G_MAGIC marks a player whose government is not set yet, so it must not be a real index. With
  // at most G_MAGIC governments the highest index is G_MAGIC - 1.
  if (nval > G_MAGIC) {
    qv_free(sec);
    ruleset_fatal("Too many governments! (%d, max %d; %s)", nval, G_MAGIC,
                  filename);
  }
  governments_alloc(nval);
  for (int i = 0; i < nval; i++) {
    sz_name_strlcpy(governments[i].name,
                    secfile_lookup_str(file, "%s.name", sec[i]));
  }
  qv_free(sec);
}

/* Names of government flags or hints into a bit set; "-" and empty names
 * stand for none, an unknown name is fatal. */
template <typename FromStr>
static unsigned int load_gov_bits(struct section_file *file,
                                  const char *section, const char *entry,
                                  const char *what, int last, FromStr from_str,
                                  const struct government *g)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.%s", section, entry);
  // Starts with no bits, so an entry that holds just "-" or empty names gives 0.
  unsigned int bits = 0;

  for (int j = 0; j < nval; j++) {
    const char *sval = slist[j];
    int bit;

    if (sval[0] == '\0' || strcmp(sval, "-") == 0) {
      continue;
    }
    bit = static_cast<int>(from_str(sval));
    // The value in last is what the lookup gives for an unknown name, and must not reach the shift
    // below, where it would set a bit that belongs to no flag or hint.
    if (bit == last) {
      ruleset_fatal("government %s has unknown %s %s", g->name, what, sval);
    }
    // The lookup gives a bit number, not a mask: the numbers 0 and 3 give 1 | 8 = 9. Naming the
    // same flag twice changes nothing. The numbers must stay below the width of an unsigned int.
    bits |= 1u << bit;
  }
  qv_free(slist);
  return bits;
}

/* Weights of the computer players' research hints. */
#define RULESET_MAX_HINT_FACTOR 1000

/* corruption_* or waste_* (prefix) of one government. */
static void load_gov_drain(struct section_file *file, const char *section,
                           const char *kind, int *level, int *modifier,
                           int *fixed_distance, int *distance_factor,
                           int *extra_distance, int *max_distance_cap)
{
  *level = ruleset_u8(file, section, "%s_level", kind);
  *modifier = ruleset_u8(file, section, "%s_modifier", kind);
  *fixed_distance = ruleset_u8(file, section, "%s_fixed_distance", kind);
  *distance_factor = ruleset_u8(file, section, "%s_distance_factor", kind);
  *extra_distance = ruleset_u8(file, section, "%s_extra_distance", kind);
  *max_distance_cap = ruleset_int_default(file, 36, 0, RULESET_U8_MAX, section,
                                          "%s_max_distance_cap", kind);
}

// Fills ai_gov_tech_hints from the numbered ai_tech_hints entries. Errors in a tech name are fatal
// here, while the buildings loader logs such errors and carries on.
static void load_ai_tech_hints(struct section_file *file, const char *filename)
{
  int j;

  // The first missing number ends the list, so entries after a gap are not read.
  for (j = 0; section_file_lookup(file, "governments.ai_tech_hints%d.tech", j);
       j++) {
    struct ai_gov_tech_hint *hint;
    const char *sval;

    // Tested inside the loop, before the table is touched: exactly MAX_NUM_TECH_LIST hints are
    // accepted, and only a further one is fatal.
    if (j >= MAX_NUM_TECH_LIST) {
      ruleset_fatal("Too many ai tech_hints in %s", filename);
    }
    hint = &ai_gov_tech_hints[j];
    sval = secfile_lookup_str(file, "governments.ai_tech_hints%d.tech", j);
    hint->tech = find_tech_by_name(sval);
    if (hint->tech == A_LAST) {
      ruleset_fatal("Could not match tech %s for gov ai_tech_hint %d (%s)",
                    sval, j, filename);
    }
    // A tech can have a known name and still be removed from the rules. The lookup alone does not
    // show that, so it is tested separately.
    if (!tech_exists(hint->tech)) {
      ruleset_fatal("For gov ai_tech_hint %d, tech \"%s\" is removed (%s)", j,
                    sval, filename);
    }
    /* Weights that the computer players multiply by numbers of turns. */
    hint->turns_factor =
        ruleset_int(file, 0, RULESET_MAX_HINT_FACTOR, "governments",
                    "ai_tech_hints%d.turns_factor", j);
    hint->const_factor =
        ruleset_int(file, 0, RULESET_MAX_HINT_FACTOR, "governments",
                    "ai_tech_hints%d.const_factor", j);
    hint->get_first =
        ruleset_bool(file, "governments", "ai_tech_hints%d.get_first", j);
    hint->done = ruleset_bool(file, "governments", "ai_tech_hints%d.done", j);
  }
  // A_LAST ends a list that does not fill the table. A full table has no room for it, so code that
  // walks the hints must also stop at MAX_NUM_TECH_LIST. The entries after the terminator are not
  // cleared.
  if (j < MAX_NUM_TECH_LIST) {
    ai_gov_tech_hints[j].tech = A_LAST;
  }
}

// Second pass: sets the game-wide governments, then the rule values of each government, then the
// research hints. The names from load_government_names and the techs must be loaded before it, and
// the sections must come in the same order as in the first pass.
void load_ruleset_governments(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec = ruleset_sections(file, "government_", &nval);

  // Governments are stored as indexes into the table, not as pointers, so these values hold only
  // as long as the order of the sections does.
  game.default_government =
      lookup_government(file, "governments.default", filename)->index;
  game.government_when_anarchy =
      lookup_government(file, "governments.when_anarchy", filename)->index;
  game.ai_goal_government =
      lookup_government(file, "governments.ai_goal", filename)->index;

  // Players who have no government yet get the default one, so this must follow the lookup of
  // default_government. A player with a real government keeps it.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    if (game.players[i].government == G_MAGIC) {
      game.players[i].government = game.default_government;
    }
  }

  for (int i = 0; i < nval; i++) {
    struct government *g = &governments[i];
    const char *s = sec[i];
    const char *sval;

    // The government's name is passed along for the messages about a bad tech name.
    g->required_tech =
        lookup_tech(file, s, "tech_req", false, filename, g->name);
    sz_strlcpy(g->graphic_str, secfile_lookup_str(file, "%s.graphic", s));
    sz_strlcpy(g->graphic_alt, secfile_lookup_str(file, "%s.graphic_alt", s));

    g->martial_law_max = ruleset_u8(file, s, "martial_law_max");
    g->martial_law_per = ruleset_u8(file, s, "martial_law_per");
    /* A rate is a share of 100. */
    g->max_rate = ruleset_int(file, 0, 100, s, "max_single_rate");
    /* With a lower top rate the tax-rate rules may find no split of the
     * three rates that adds up to 100. */
    if (g->max_rate < RULESET_MIN_MAX_RATE) {
      ruleset_fatal("government %s (section %s): max_single_rate is %d but "
                    "must be at least %d (%s)",
                    g->name, s, g->max_rate, RULESET_MIN_MAX_RATE, filename);
    }
    /* A chance in percent. */
    g->civil_war = ruleset_int(file, 0, 100, s, "civil_war_chance");
    g->empire_size_mod = ruleset_u8(file, s, "empire_size_mod");
    g->empire_size_inc =
        ruleset_int_default(file, 0, 0, RULESET_U8_MAX, s, "empire_size_inc");
    g->rapture_size = ruleset_u8(file, s, "rapture_size");

    g->free_happy = lookup_city_cost(file, s, "unit_free_unhappy", filename);
    g->free_shield = lookup_city_cost(file, s, "unit_free_shield", filename);
    g->free_food = lookup_city_cost(file, s, "unit_free_food", filename);
    g->free_gold = lookup_city_cost(file, s, "unit_free_gold", filename);

    g->unit_happy_cost_factor = ruleset_u8(file, s, "unit_unhappy_factor");
    g->unit_shield_cost_factor = ruleset_u8(file, s, "unit_shield_factor");
    g->unit_food_cost_factor = ruleset_u8(file, s, "unit_food_factor");
    g->unit_gold_cost_factor = ruleset_u8(file, s, "unit_gold_factor");

    // The same six values exist for corruption and for waste. The word passed here is put in front
    // of each key, so "corruption" reads corruption_level, corruption_modifier and so on. The
    // distance cap may be left out and is then 36.
    load_gov_drain(
        file, s, "corruption", &g->corruption_level, &g->corruption_modifier,
        &g->fixed_corruption_distance, &g->corruption_distance_factor,
        &g->extra_corruption_distance, &g->corruption_max_distance_cap);
    load_gov_drain(file, s, "waste", &g->waste_level, &g->waste_modifier,
                   &g->fixed_waste_distance, &g->waste_distance_factor,
                   &g->extra_waste_distance, &g->waste_max_distance_cap);
    /* The city rules divide by the modifier whenever the level is set. */
    if (g->corruption_level != 0 && g->corruption_modifier == 0) {
      ruleset_fatal("government %s (section %s): corruption_modifier is 0 "
                    "while corruption_level is %d (%s)",
                    g->name, s, g->corruption_level, filename);
    }
    if (g->waste_level != 0 && g->waste_modifier == 0) {
      ruleset_fatal("government %s (section %s): waste_modifier is 0 while "
                    "waste_level is %d (%s)",
                    g->name, s, g->waste_level, filename);
    }

    g->trade_bonus = ruleset_u8(file, s, "production_trade_bonus");
    g->shield_bonus = ruleset_u8(file, s, "production_shield_bonus");
    g->food_bonus = ruleset_u8(file, s, "production_food_bonus");
    // The ",1" selects the second value of the entry, while the plain key reads the first: an
    // entry of 1, 2 gives trade_bonus 1 and celeb_trade_bonus 2. The penalties below are read in
    // the same way.
    g->celeb_trade_bonus = ruleset_u8(file, s, "production_trade_bonus,1");
    g->celeb_shield_bonus = ruleset_u8(file, s, "production_shield_bonus,1");
    g->celeb_food_bonus = ruleset_u8(file, s, "production_food_bonus,1");

    g->trade_before_penalty = ruleset_u8(file, s, "production_trade_penalty");
    g->shields_before_penalty =
        ruleset_u8(file, s, "production_shield_penalty");
    g->food_before_penalty = ruleset_u8(file, s, "production_food_penalty");
    g->celeb_trade_before_penalty =
        ruleset_u8(file, s, "production_trade_penalty,1");
    g->celeb_shields_before_penalty =
        ruleset_u8(file, s, "production_shield_penalty,1");
    g->celeb_food_before_penalty =
        ruleset_u8(file, s, "production_food_penalty,1");

    g->helptext = lookup_helptext(file, s);

    // Flags and hints share one reader. Each call passes its own name lookup together with the end
    // value by which that lookup reports an unknown name, so the two must be kept in matching
    // pairs.
    g->flags = load_gov_bits(file, s, "flags", "flag", G_LAST_FLAG,
                             government_flag_from_str, g);
    g->hints = load_gov_bits(file, s, "hints", "hint", G_LAST_HINT,
                             government_hint_from_str, g);

    // Both titles are required entries here, and they are stored under DEFAULT_TITLE instead of
    // under a nation.
    set_ruler_title(g, DEFAULT_TITLE,
                    secfile_lookup_str(file, "%s.ruler_male_title", s),
                    secfile_lookup_str(file, "%s.ruler_female_title", s));

    sval = secfile_lookup_str(file, "%s.subgoal", s);
    // -1 means no subgoal. It is set before the lookup, so both "-" and an unknown name leave it
    // in place; the unknown name is also logged. The subgoal may stand later in the file, since
    // the names are already loaded.
    g->subgoal = -1;
    if (strcmp(sval, "-") != 0) {
      struct government *sub = find_government_by_name(sval);

      if (sub == nullptr) {
        freelog(LOG_ERROR, "Bad subgoal government \"%s\" for gov \"%s\" (%s)",
                sval, g->name, filename);
      } else {
        g->subgoal = sub->index;
      }
    }
  }
  qv_free(sec);

  load_ai_tech_hints(file, filename);

  // The file is finished with only after the hints, which are read from its governments section
  // and not from the sections of the single governments.
  ruleset_file_done(file, filename);
}
