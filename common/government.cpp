/* Governments: the government table, ruler titles, flags and hints. */
#include "government.h"

#include <cstring>

#include "city.h"
#include "game.h"
#include "log.h"
#include "mem.h"
#include "player.h"
#include "support.h"
#include "tech.h"

// Null before governments_alloc and after governments_free. `game.government_count` is its length,
// so the two must change together.
struct government *governments = nullptr;
struct ai_gov_tech_hint ai_gov_tech_hints[MAX_NUM_TECH_LIST];

// Indexed by enum government_flag_id: a name's position is the bit number it stands for, so the
// order must follow the enum.
static const char *const flag_names[G_LAST_FLAG] = {"Build_Veteran_Diplomats",
                                                    "Revolution_When_Unhappy",
                                                    "Has_Senate",
                                                    "Unbribable",
                                                    "Inspires_Partisans",
                                                    "Rapture_City_Growth",
                                                    "Fanatic_Troops",
                                                    "No_Unhappy_Citizens",
                                                    "Convert_Tithes_To_Money",
                                                    "Reduced_Research"};

// Same rule as `flag_names`, with enum government_hint_id.
static const char *const hint_names[G_LAST_HINT] = {"Is_Nice",
                                                    "Favors_Growth"};

// Lets the name, rate and civil war queries answer a bad id with a fallback, where get_government
// would fail its assertion.
static bool government_in_table(int gov)
{
  return governments != nullptr && gov >= 0 && gov < game.government_count;
}

// Zeroed records start with no titles and no help text, which set_ruler_title and government_free
// build on. The table pointer is overwritten, so an earlier table has to go through
// governments_free first.
void governments_alloc(int num)
{
  governments = static_cast<struct government *>(
      qv_calloc(num, sizeof(struct government)));
  for (int i = 0; i < num; i++) {
    // get_government asserts that this matches the position.
    governments[i].index = i;
  }
  game.government_count = num;
}

// Ignores case and compares `name`, not `name_orig`. The first match wins; null means there is
// none.
struct government *find_government_by_name(const char *name)
{
  for (int i = 0; governments != nullptr && i < game.government_count; i++) {
    if (mystrcasecmp(governments[i].name, name) == 0) {
      return &governments[i];
    }
  }
  return nullptr;
}

const char *get_government_name(int gov)
{
  if (government_in_table(gov)) {
    return governments[gov].name;
  }
  return "";
}

int get_government_max_rate(int gov)
{
  // Tested before the table, so G_MAGIC gives 100 while any other id outside the table gives 50.
  if (gov == G_MAGIC) {
    return 100;
  }
  if (government_in_table(gov)) {
    return governments[gov].max_rate;
  }
  return 50;
}

int get_government_civil_war_prob(int gov)
{
  if (government_in_table(gov)) {
    return governments[gov].civil_war;
  }
  return 0;
}

bool government_has_flag(const struct government *gov,
                         enum government_flag_id flag)
{
  qv_assert(flag >= 0 && flag < G_LAST_FLAG);
  // One bit per flag: G_UNBRIBABLE is 3, so its mask is 1 << 3 = 8.
  return (gov->flags & (1u << flag)) != 0;
}

bool government_has_hint(const struct government *gov,
                         enum government_hint_id hint)
{
  qv_assert(hint >= 0 && hint < G_LAST_HINT);
  return (gov->hints & (1u << hint)) != 0;
}

// An unknown name yields G_LAST_FLAG, which callers must check for, since government_has_flag
// asserts against it.
enum government_flag_id government_flag_from_str(const char *s)
{
  for (int i = 0; i < G_LAST_FLAG; i++) {
    if (mystrcasecmp(flag_names[i], s) == 0) {
      return static_cast<enum government_flag_id>(i);
    }
  }
  return G_LAST_FLAG;
}

// An unknown name yields G_LAST_HINT, which government_has_hint does not accept.
enum government_hint_id government_hint_from_str(const char *s)
{
  for (int i = 0; i < G_LAST_HINT; i++) {
    if (mystrcasecmp(hint_names[i], s) == 0) {
      return static_cast<enum government_hint_id>(i);
    }
  }
  return G_LAST_HINT;
}

bool can_change_to_government(const struct player *pplayer, int gov)
{
  int req;

  qv_assert(game.government_count > 0 && gov >= 0
            && gov < game.government_count);
  req = governments[gov].required_tech;
  if (!tech_is_available(pplayer, req)) {
    /* Behind an unknown root requirement: not even a wonder helps. */
    return false;
  }
  // The wonder replaces knowing the required advance, but not the availability tested above.
  return get_invention(pplayer, req) == TECH_KNOWN
         || player_owns_active_govchange_wonder(pplayer);
}

// The returned text usually lies inside the government's title array, so a later set_ruler_title
// on that government may leave it dangling.
const char *get_ruler_title(int gov, bool male, int nation)
{
  struct government *g = get_government(gov);
  const struct ruler_title *best_match = nullptr;

  /* The nation's own title wins over the default one wherever it stands
   * in the list. */
  for (int i = 0; i < g->num_ruler_titles; i++) {
    const struct ruler_title *title = &g->ruler_titles[i];

    // A default title is just remembered while the search goes on. With titles for nations 200, 3
    // and 7 and nation 3 wanted, the first is noted, then the second replaces it and ends the
    // loop.
    if (title->nation == DEFAULT_TITLE && !best_match) {
      best_match = title;
    } else if (title->nation == nation) {
      best_match = title;
      break;
    }
  }

  if (best_match) {
    return male ? best_match->male_title : best_match->female_title;
  }
  freelog(LOG_ERROR,
          "get_ruler_title: found no title for government %d (%s) nation %d",
          gov, g->name, nation);
  return male ? "Mr." : "Ms.";
}

// Appends without looking for an existing entry; if a nation is added twice, get_ruler_title finds
// the earlier one. The array may move, so pointers to its entries must not be kept across a call.
void set_ruler_title(struct government *gov, int nation, const char *male,
                     const char *female)
{
  struct ruler_title *title;

  gov->num_ruler_titles++;
  gov->ruler_titles = static_cast<struct ruler_title *>(qv_realloc(
      gov->ruler_titles, gov->num_ruler_titles * sizeof(struct ruler_title)));
  title = &gov->ruler_titles[gov->num_ruler_titles - 1];
  // Memory gained by reallocation is not cleared, and the `_orig` titles are not filled in here.
  memset(title, 0, sizeof(*title));
  title->nation = nation;
  sz_strlcpy(title->male_title, male);
  sz_strlcpy(title->female_title, female);
}

// Releases what the record owns but not the record, which is part of the table. Resetting pointer
// and count together lets set_ruler_title start again from an empty list.
void government_free(struct government *gov)
{
  qv_free(gov->ruler_titles);
  gov->ruler_titles = nullptr;
  gov->num_ruler_titles = 0;
  qv_free(gov->helptext);
  gov->helptext = nullptr;
}

void governments_free()
{
  // Needs the count and the table still in place, so both are reset after the loop.
  for (int i = 0; governments != nullptr && i < game.government_count; i++) {
    government_free(&governments[i]);
  }
  qv_free(governments);
  governments = nullptr;
  game.government_count = 0;
}
