/* Ruleset loader: the nations file (nations, leaders, ruler titles, city
 * styles, civil-war successors, goals, city-name lists) and the spare city
 * names open to every nation. */
#include <cstring>
#include <string>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "nation.h"
#include "packets.h"
#include "registry.h"
#include "ruleset.h"
#include "ruleset_internal.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"

// Fills the nation table in two passes over one section file. The names pass checks the
// capabilities, allocates the table and stores each nation's names, so the detail pass can resolve
// a nation that stands later in the file, as a civil-war successor may. The detail pass walks the
// same sections in the same order, so index i is the same nation in both. It hands each nation to
// the static helpers below, then loads the shared city-name list and frees the file. Broken leader
// lists and an unusable default city style are fatal, while unknown cross-references are logged
// and replaced or dropped.
struct city_name *misc_city_names = nullptr;

void load_nation_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_NATIONS, filename);

  // File order decides the nation ids: with 5 sections the ids are 0 to 4, the playable count is
  // 4, and id 4 is the barbarians.
  sec = ruleset_sections(file, "nation", &nval);
  /* The last nation is the barbarians, whom nobody may choose. */
  game.playable_nation_count = nval - 1;
  freelog(LOG_VERBOSE, "There are %d nations defined",
          game.playable_nation_count);
  // Must come before the allocation. The section array is null when the count is 0, so there is
  // nothing to free first.
  if (nval == 0) {
    ruleset_fatal("There must be at least one nation defined; number is %d",
                  nval);
  }
  nations_alloc(nval);

  for (int i = 0; i < nval; i++) {
    struct nation_type *pl = &nations[i];

    sz_name_strlcpy(pl->name, secfile_lookup_str(file, "%s.name", sec[i]));
    sz_name_strlcpy(pl->name_plural,
                    secfile_lookup_str(file, "%s.plural", sec[i]));
    // Looks only at earlier nations, so each pair is compared once, when its later member is read.
    // One equal form is enough, singular or plural. The names were already cut to their fields, so
    // two that differ only past the cut count as equal.
    for (int j = 0; j < i; j++) {
      if (strcmp(nations[j].name, pl->name) == 0
          || strcmp(nations[j].name_plural, pl->name_plural) == 0) {
        // Freed before the fatal call because that call never returns. The message uses only the
        // nation table, not this array.
        qv_free(sec);
        ruleset_fatal("Nation %s (the %s) defined twice; in section nation%d "
                      "and section nation%d",
                      pl->name, pl->name_plural, j, i);
      }
    }
  }
  qv_free(sec);
}

// Compares exactly, case included. It needs this nation's leaders and those of all lower ids in
// place, so nations must be checked in rising order. On success *bad_leader points into the
// nation's own table and is not a copy; on false it is left untouched.
bool check_leader_names(int nation, const char **bad_leader)
{
  const struct nation_type *pl = &nations[nation];

  for (int k = 0; k < pl->leader_count; k++) {
    const char *leader = pl->leaders[k].name;

    // Starting at k + 1 keeps a leader from matching itself and tests each pair once: three
    // leaders give 0-1, 0-2 and 1-2.
    for (int k2 = k + 1; k2 < pl->leader_count; k2++) {
      if (strcmp(leader, pl->leaders[k2].name) == 0) {
        *bad_leader = leader;
        return true;
      }
    }
    // Later nations have no leaders yet while the file is being loaded; their own turn compares
    // them with this one.
    for (int other = 0; other < nation; other++) {
      if (check_nation_leader_name(other, leader)) {
        *bad_leader = leader;
        return true;
      }
    }
  }
  return false;
}

/* The terrain whose name equals the word ignoring case; T_UNKNOWN when
 * none does. */
static int terrain_by_name_nocase(const char *word)
{
  // Slots without a name are passed over. Otherwise an empty word, as after the comma in "river,",
  // would match the first of them instead of giving T_UNKNOWN.
  for (int t = T_FIRST; t < T_COUNT; t++) {
    if (tile_types[t].terrain_name[0] != '\0'
        && mystrcasecmp(tile_types[t].terrain_name, word) == 0) {
      return t;
    }
  }
  return T_UNKNOWN;
}

/* The preferences in "river, !hills": 1 wanted, -1 unwanted. */
static void parse_city_name_terrain(const std::string &desc,
                                    struct city_name *cn, const char *section,
                                    const char *entry)
{
  size_t start = 0;

  // The test is <= so that the piece after the last comma is read too. For "river, !hills" (13
  // characters) the pieces start at 0 and 6, then start becomes 14 and the loop ends. An empty
  // text still makes one pass and is reported as unreadable.
  while (start <= desc.size()) {
    size_t end = desc.find(',', start);
    if (end == std::string::npos) {
      end = desc.size();
    }
    std::string word = desc.substr(start, end - start);
    start = end + 1;

    // The trimming edits the characters in place and leaves the string's own length as it was, so
    // the resize must follow to make both agree.
    remove_leading_trailing_spaces(word.data());
    word.resize(strlen(word.c_str()));
    int pref = 1;
    // Trimmed a second time after the mark is removed, so "! hills" reads like "!hills".
    if (!word.empty() && word[0] == '!') {
      pref = -1;
      word.erase(0, 1);
      remove_leading_trailing_spaces(word.data());
      word.resize(strlen(word.c_str()));
    }

    // Tested before the terrains because the river preference has its own field and no slot in the
    // terrain array.
    if (mystrcasecmp(word.c_str(), "river") == 0) {
      cn->river = pref;
      continue;
    }
    int t = terrain_by_name_nocase(word.c_str());
    if (t == T_UNKNOWN) {
      freelog(LOG_ERROR,
              "Unreadable terrain description %s in city name "
              "ruleset \"%s%s\" - skipping it.",
              word.c_str(), section, entry);
      continue;
    }
    // A repeated terrain overwrites the earlier preference: "hills, !hills" ends as -1. Terrains
    // not mentioned keep the 0 of the cleared entry.
    cn->terrain[t] = pref;
  }
}

struct city_name *load_city_name_list(struct section_file *file,
                                      const char *section, const char *entry)
{
  int dim;
  char **cities = secfile_lookup_str_vec(file, &dim, "%s%s", section, entry);
  // One entry more than the texts, for the end mark, and zeroed so that preferences start at 0.
  // The caller owns the list. For "Rome", "" and "Ostia" there are 4 entries, of which 2 are
  // filled and the third ends the list.
  struct city_name *list = static_cast<struct city_name *>(
      qv_calloc(dim + 1, sizeof(struct city_name)));
  int k = 0;

  for (int j = 0; j < dim; j++) {
    std::string text = cities[j];
    // Points at the next free slot, not at slot j. A skipped text leaves k alone, so the following
    // name reuses the slot and the list has no holes.
    struct city_name *cn = &list[k];
    size_t open = text.find('(');

    /* cities = "" is an empty list. */
    if (text.empty()) {
      continue;
    }
    std::string name = text.substr(0, open);

    if (open != std::string::npos) {
      size_t close = text.find(')', open + 1);

      if (close == std::string::npos) {
        /* The name before the parenthesis stays, without preferences. */
        freelog(LOG_ERROR,
                "Badly formed city name %s in city name ruleset "
                "\"%s%s\": unmatched parenthesis.",
                cities[j], section, entry);
      } else {
        // In "Ostia (river)" the parentheses are at 6 and 12, so 5 characters from 7 are passed
        // on. Text after the closing one is ignored.
        parse_city_name_terrain(text.substr(open + 1, close - open - 1), cn,
                                section, entry);
      }
    }

    remove_leading_trailing_spaces(name.data());
    name.resize(strlen(name.c_str()));
    if (name.empty()) {
      /* City naming would hand out the empty name. */
      freelog(LOG_ERROR,
              "Empty city name %s in city name ruleset \"%s%s\" - "
              "skipping it.",
              cities[j], section, entry);
      // A text such as "(hills)" has already stored its preferences in this slot; without the
      // clearing the next name would inherit them.
      memset(cn, 0, sizeof(*cn));
      continue;
    }
    // A length equal to MAX_LEN_NAME is too long as well, since the terminating zero needs a
    // place.
    if (name.size() >= MAX_LEN_NAME) {
      freelog(LOG_ERROR,
              "City name %s in ruleset for %s%s is too long - "
              "shortening it.",
              name.c_str(), section, entry);
      name.resize(MAX_LEN_NAME - 1);
    }
    cn->name = mystrdup(name.c_str());
    k++;
  }
  list[k].name = nullptr;
  qv_free(cities);
  return list;
}

static void load_nation_leaders(struct section_file *file, const char *s,
                                int nation)
{
  struct nation_type *pl = &nations[nation];
  int dim, sexes;
  int listed;
  char **leaders = secfile_lookup_str_vec(file, &dim, "%s.leader", s);
  char **sex;
  const char *bad_leader = nullptr;

  // Kept because dim may be lowered below, while the sexes are counted against the full list.
  listed = dim;
  if (dim > MAX_NUM_LEADERS) {
    freelog(LOG_ERROR, "Nation %s: too many leaders; only using %d of %d",
            pl->name, MAX_NUM_LEADERS, dim);
    dim = MAX_NUM_LEADERS;
  } else if (dim < 1) {
    ruleset_fatal(
        "Nation %s: number of leaders is %d; at least one is required.",
        pl->name, dim);
  }
  // Count and names must be stored before check_leader_names, which reads them from the table.
  pl->leader_count = dim;
  pl->leaders =
      static_cast<struct leader *>(qv_calloc(dim, sizeof(struct leader)));
  for (int j = 0; j < dim; j++) {
    pl->leaders[j].name = mystrdup(leaders[j]);
    // Cut before the duplicate check, so two leaders alike in their first MAX_LEN_NAME - 1
    // characters are fatal duplicates.
    if (strlen(pl->leaders[j].name) >= MAX_LEN_NAME) {
      pl->leaders[j].name[MAX_LEN_NAME - 1] = '\0';
    }
  }
  qv_free(leaders);

  if (check_leader_names(nation, &bad_leader)) {
    ruleset_fatal("Nation %s: leader %s defined more than once", pl->name,
                  bad_leader);
  }

  /* One sex per leader listed, also for leaders beyond those used. */
  sex = secfile_lookup_str_vec(file, &sexes, "%s.leader_sex", s);
  // This equality also keeps the loop below within the sex array, as dim is never above the listed
  // count.
  if (sexes != listed) {
    ruleset_fatal("Nation %s: the leader sex count (%d) is not equal to the "
                  "number of leaders (%d)",
                  pl->name, sexes, listed);
  }
  for (int j = 0; j < dim; j++) {
    if (mystrcasecmp(sex[j], "Male") == 0) {
      pl->leaders[j].is_male = true;
    } else if (mystrcasecmp(sex[j], "Female") == 0) {
      pl->leaders[j].is_male = false;
    } else {
      freelog(LOG_ERROR,
              "Nation %s, leader %s: sex must be either Male or "
              "Female; assuming Male",
              pl->name, pl->leaders[j].name);
      pl->leaders[j].is_male = true;
    }
  }
  qv_free(sex);
}

static void load_nation_titles(struct section_file *file, const char *s,
                               int nation)
{
  const struct nation_type *pl = &nations[nation];

  // Titles are numbered from 0 without a gap: with 0, 1 and 3 present, reading stops at 2 and
  // never reaches 3.
  for (int j = 0;
       section_file_lookup(file, "%s.ruler_titles%d.government", s, j); j++) {
    const char *gname =
        secfile_lookup_str(file, "%s.ruler_titles%d.government", s, j);
    const char *male =
        secfile_lookup_str(file, "%s.ruler_titles%d.male_title", s, j);
    const char *female =
        secfile_lookup_str(file, "%s.ruler_titles%d.female_title", s, j);
    struct government *gov = find_government_by_name(gname);

    if (gov == nullptr) {
      freelog(LOG_VERBOSE, "Nation %s: government %s not found", pl->name,
              gname);
      continue;
    }
    // Titles are kept with the government, tagged with the nation id, which is why the nation
    // itself stays const here.
    set_ruler_title(gov, nation, male, female);
  }
}

static void load_nation_style(struct section_file *file, const char *s,
                              struct nation_type *pl)
{
  // A missing entry becomes "-" and normally takes the unknown-style path below, ending at style
  // 0.
  const char *sval = secfile_lookup_str_default(file, "-", "%s.city_style", s);

  pl->city_style = get_style_by_name(sval);
  if (pl->city_style < 0) {
    freelog(LOG_NORMAL, "Nation %s: city style %s is unknown, using default.",
            pl->name, sval);
    pl->city_style = 0;
  }
  // Without any styles there is no entry 0 to inspect. Otherwise the chosen style must need no
  // advance; a later style that does falls back to style 0, which must pass the same test or the
  // load ends.
  if (game.styles_count > 0 && city_styles[pl->city_style].techreq != A_NONE) {
    if (pl->city_style == 0) {
      ruleset_fatal("Nation %s: the default city style is not available from "
                    "the beginning",
                    pl->name);
    }
    freelog(LOG_ERROR,
            "Nation %s: city style %s is not available from "
            "beginning; using default.",
            pl->name, sval);
    pl->city_style = 0;
    if (city_styles[0].techreq != A_NONE) {
      ruleset_fatal("Nation %s: the default city style is not available from "
                    "the beginning",
                    pl->name);
    }
  }
}

static void load_nation_civilwar(struct section_file *file, const char *s,
                                 struct nation_type *pl)
{
  int dim;
  char **names = secfile_lookup_str_vec(file, &dim, "%s.civilwar_nations", s);
  int k = 0;

  // Room for every name plus the closing -1. Unknown names are dropped, so the mark may come
  // earlier than the last element.
  pl->civilwar_nations =
      static_cast<int *>(qv_malloc((dim + 1) * sizeof(int)));
  for (int j = 0; j < dim; j++) {
    int n;

    if (names[j][0] == '\0') {
      continue;
    }
    n = find_nation_by_name(names[j]);
    if (n < 0) {
      freelog(LOG_ERROR, "Civil war nation %s for nation %s not defined.",
              names[j], pl->name);
    } else {
      pl->civilwar_nations[k++] = n;
    }
  }
  pl->civilwar_nations[k] = -1;
  qv_free(names);
}

static void load_nation_goals(struct section_file *file, const char *s,
                              struct nation_type *pl)
{
  int dim;
  char **techs = secfile_lookup_str_vec(file, &dim, "%s.tech_goals", s);
  int valid = 0;
  const char *sval;
  struct government *gov;

  if (dim > MAX_NUM_TECH_LIST) {
    freelog(LOG_VERBOSE,
            "Only %d techs can be used from %d defined for nation %s",
            MAX_NUM_TECH_LIST, dim, pl->name_plural);
    dim = MAX_NUM_TECH_LIST;
  }
  for (int j = 0; j < dim; j++) {
    int tech = find_tech_by_name(techs[j]);

    // A listed goal that fails keeps its position as A_NONE, whereas positions beyond the list get
    // A_UNSET. If only the second of two goals is known, slot 0 is A_NONE and slot 1 holds its id.
    pl->goals.tech[j] = A_NONE;
    if (tech == A_LAST) {
      freelog(LOG_VERBOSE, "Could not match tech goal \"%s\" for the %s",
              techs[j], pl->name_plural);
    } else if (!tech_exists(tech)) {
      freelog(LOG_VERBOSE, "Goal tech \"%s\" for the %s doesn't exist",
              techs[j], pl->name_plural);
    } else {
      pl->goals.tech[j] = tech;
      valid++;
    }
  }
  for (int j = dim; j < MAX_NUM_TECH_LIST; j++) {
    pl->goals.tech[j] = A_UNSET;
  }
  if (valid == 0) {
    freelog(LOG_VERBOSE, "No valid goal techs for %s", pl->name_plural);
  }
  qv_free(techs);

  sval = secfile_lookup_str(file, "%s.wonder", s);
  pl->goals.wonder = find_improvement_by_name(sval);
  // B_LAST is both the not-found result and the stored value for no goal, so it is ruled out
  // before the id is used in the two tests that follow.
  if (pl->goals.wonder == B_LAST) {
    freelog(LOG_VERBOSE, "Didn't match goal wonder \"%s\" for %s", sval,
            pl->name_plural);
  } else if (!improvement_exists(pl->goals.wonder)) {
    freelog(LOG_VERBOSE, "Goal wonder \"%s\" for %s doesn't exist", sval,
            pl->name_plural);
    pl->goals.wonder = B_LAST;
  } else if (!is_wonder(pl->goals.wonder)) {
    freelog(LOG_VERBOSE, "Goal wonder \"%s\" for %s not a wonder", sval,
            pl->name_plural);
    pl->goals.wonder = B_LAST;
  }

  sval = secfile_lookup_str(file, "%s.government", s);
  gov = find_government_by_name(sval);
  if (gov == nullptr) {
    freelog(LOG_VERBOSE, "Didn't match goal government name \"%s\" for %s",
            sval, pl->name_plural);
    pl->goals.government = game.government_when_anarchy;
  } else {
    pl->goals.government = gov->index;
  }
}

// Needs the names passes of all files, and the advance requirements of the city styles, to be done
// already.
void load_ruleset_nations(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec = ruleset_sections(file, "nation", &nval);

  for (int i = 0; i < nval; i++) {
    struct nation_type *pl = &nations[i];
    const char *s = sec[i];

    // Relies on i rising from 0, because the duplicate check only looks back.
    load_nation_leaders(file, s, i);
    sz_strlcpy(pl->flag_graphic_str, secfile_lookup_str(file, "%s.flag", s));
    sz_strlcpy(pl->flag_graphic_alt,
               secfile_lookup_str(file, "%s.flag_alt", s));
    load_nation_titles(file, s, i);
    load_nation_style(file, s, pl);
    load_nation_civilwar(file, s, pl);
    lookup_tech_list(file, s, "init_techs", pl->init_techs, filename);
    load_nation_goals(file, s, pl);
    pl->city_names = load_city_name_list(file, s, ".cities");

    pl->class_ = mystrdup(secfile_lookup_str_default(file, "", "%s.class", s));
    // True means too long. The cut is made in the nation's own copy, so the file's text is
    // unchanged.
    if (check_strlen(pl->class_, MAX_LEN_NAME, "Class '%s' is too long")) {
      pl->class_[MAX_LEN_NAME - 1] = '\0';
    }
    pl->legend =
        mystrdup(secfile_lookup_str_default(file, "", "%s.legend", s));
    if (check_strlen(pl->legend, MAX_LEN_MSG, "Legend '%s' is too long")) {
      pl->legend[MAX_LEN_MSG - 1] = '\0';
    }
  }
  qv_free(sec);

  // Read from its own section, once for all nations, and before the next call frees the file.
  misc_city_names = load_city_name_list(file, "misc", ".cities");

  ruleset_file_done(file, filename);
}
