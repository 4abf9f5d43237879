/* Ruleset loader: finding and opening the files, their capability test,
 * the cross-reference look-ups shared by every file, and the loading
 * order. */
#include "ruleset.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capability.h"
#include "city.h"
#include "datafile.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "nation.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "unittype.h"

// Finds, opens and checks the ruleset files and turns their entries into numbers, strings and
// indexes for the loaders. load_rulesets drives the work: it clears the old tables, opens seven
// files and reads the names from each, then runs the detail passes, in which an entry may name
// something from another file. The look-ups and number readers serve those passes. A bad required
// entry ends in ruleset_fatal, which does not return, so the code after such a call can rely on a
// good value; an unmatched optional name is only logged.
void (*ruleset_fatal_hook)(const char *message) = nullptr;

void ruleset_fatal(const char *format, ...)
{
  va_list ap;

  // The hook gets the finished text before anything is logged. It is no way to carry on: if it
  // returns, the message is still logged and the process exits.
  if (ruleset_fatal_hook != nullptr) {
    char message[2048];

    va_start(ap, format);
    my_vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    ruleset_fatal_hook(message);
  }
  va_start(ap, format);
  vreal_freelog(LOG_FATAL, format, ap);
  va_end(ap);
  exit(EXIT_FAILURE);
}

/**************************************************************************
  Files
**************************************************************************/

const char *valid_ruleset_filename(const char *subdir, const char *whichset)
{
  char filename[512];
  const char *dfilename;

  /* The directory comes from the operator or from a saved game, so the
   * names built from it are looked up as outside input: relative and
   * without "..". */
  my_snprintf(filename, sizeof(filename), "%s/%s.ruleset", subdir, whichset);
  // For the directory "foo" and the set "techs" the tries are foo/techs.ruleset,
  // default/techs.ruleset and foo_techs.ruleset. The first one found wins, so a ruleset may mix
  // its own files with default ones; null comes back only when all three fail.
  dfilename = datafilename(filename, DF_UNTRUSTED);
  if (dfilename != nullptr) {
    return dfilename;
  }

  freelog(LOG_VERBOSE,
          "Trying to load file from default ruleset directory instead.");
  my_snprintf(filename, sizeof(filename), "default/%s.ruleset", whichset);
  dfilename = datafilename(filename, DF_UNTRUSTED);
  if (dfilename != nullptr) {
    return dfilename;
  }

  freelog(LOG_ERROR, "Trying alternative ruleset filename syntax.");
  my_snprintf(filename, sizeof(filename), "%s_%s.ruleset", subdir, whichset);
  return datafilename(filename, DF_UNTRUSTED);
}

void openload_ruleset_file(struct section_file *file, const char *whichset)
{
  const char *found = valid_ruleset_filename(game.rulesetdir, whichset);

  if (found == nullptr) {
    ruleset_fatal("Could not find a readable \"%s\" ruleset file.", whichset);
  }
  /* The data path look-up result is overwritten by the include lines the
   * loader follows. */
  std::string path(found);
  if (!section_file_load(file, path.c_str())) {
    ruleset_fatal("Could not load ruleset file \"%s\".", path.c_str());
  }
}

// Checks that the eight files can be found, without loading them, so that a bad directory gives a
// false return here instead of a fatal stop in openload_ruleset_file. The first missing file ends
// the check, so later ones are not reported.
bool ruleset_files_resolve()
{
  const char *kinds[] = {"techs",   "buildings", "governments", "units",
                         "terrain", "cities",    "nations",     "game"};

  for (const char *kind : kinds) {
    if (valid_ruleset_filename(game.rulesetdir, kind) == nullptr) {
      freelog(LOG_ERROR,
              "Could not find a readable \"%s\" ruleset file for "
              "the ruleset directory \"%s\": a game cannot start.",
              kind, game.rulesetdir);
      freelog(LOG_ERROR, "The data path may be set via the environment "
                         "variable QUORVAN_PATH.");
      freelog(LOG_ERROR, "Current data path is: \"%s\"",
              datafilename(nullptr, DF_TRUSTED));
      return false;
    }
  }
  return true;
}

void check_ruleset_capabilities(struct section_file *file,
                                const char *us_capstr, const char *filename)
{
  const char *datafile_options = secfile_lookup_str(file, "datafile.options");
  const char *problem = nullptr;

  // The test runs both ways round, because each side has to support what the other requires. Both
  // option strings are printed with the problem so that they can be compared.
  if (!has_capabilities(us_capstr, datafile_options)) {
    problem = "Ruleset datafile appears incompatible:";
  } else if (!has_capabilities(datafile_options, us_capstr)) {
    problem =
        "Ruleset datafile claims required option(s) which we don't support:";
  }
  if (problem != nullptr) {
    freelog(LOG_FATAL, "%s", problem);
    freelog(LOG_FATAL, "file: \"%s\"", filename);
    freelog(LOG_FATAL, "file options: %s", datafile_options);
    ruleset_fatal("supported options: %s", us_capstr);
  }
  (void)section_file_lookup(file, "datafile.description");
}

char **ruleset_sections(struct section_file *file, const char *prefix,
                        int *count)
{
  return secfile_get_secnames_prefix(file, prefix, count);
}

void ruleset_file_done(struct section_file *file, const char *filename)
{
  // The check for unused entries needs the file still loaded and has to come after the look-ups of
  // a loader. For its sake check_ruleset_capabilities looks up the description and drops the
  // result.
  section_file_check_unused(file, filename);
  section_file_free(file);
}

/**************************************************************************
  Look-ups
**************************************************************************/

void name_strlcpy(char *dst, const char *src, size_t size)
{
  // size includes the terminator, so a name of exactly size characters is already one too long.
  if (strlen(src) >= size) {
    freelog(LOG_ERROR, "Name \"%s\" too long; truncating.", src);
  }
  mystrlcpy(dst, src, size);
}

int lookup_tech(struct section_file *file, const char *prefix,
                const char *entry, bool required, const char *filename,
                const char *description)
{
  const char *sval;
  int tech;

  // "Never" has a special meaning only in optional entries; a required one goes straight to the
  // name search. For an optional entry, "Never" and a missing entry both give A_LAST without a log
  // line.
  if (required) {
    sval = secfile_lookup_str(file, "%s.%s", prefix, entry);
  } else {
    sval = secfile_lookup_str_default(file, nullptr, "%s.%s", prefix, entry);
    if (sval == nullptr || strcmp(sval, "Never") == 0) {
      return A_LAST;
    }
  }
  tech = find_tech_by_name(sval);
  if (tech == A_LAST) {
    const char *what = description != nullptr ? description : prefix;

    if (required) {
      ruleset_fatal("for %s %s couldn't match tech \"%s\" (%s)", what, entry,
                    sval, filename);
    }
    // An optional name without a match also gives A_LAST, so the log line is all that tells it
    // apart from "Never".
    freelog(LOG_ERROR, "for %s %s couldn't match tech \"%s\" (%s)", what,
            entry, sval, filename);
  }
  return tech;
}

void lookup_tech_list(struct section_file *file, const char *prefix,
                      const char *entry, int *output, const char *filename)
{
  int nval;
  char **slist;

  // Filling the whole array first marks the end of a short list: two names leave output[2] and
  // onwards at A_LAST. output must have room for MAX_NUM_TECH_LIST entries.
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    output[i] = A_LAST;
  }
  slist = secfile_lookup_str_vec(file, &nval, "%s.%s", prefix, entry);
  if (nval == 0) {
    ruleset_fatal("Missing string vector %s.%s (%s)", prefix, entry, filename);
  }
  if (nval > MAX_NUM_TECH_LIST) {
    qv_free(slist);
    ruleset_fatal("String vector %s.%s too long (%d, max %d) (%s)", prefix,
                  entry, nval, MAX_NUM_TECH_LIST, filename);
  }
  if (nval == 1 && slist[0][0] == '\0') {
    /* One empty string: an empty list. */
    qv_free(slist);
    return;
  }
  for (int i = 0; i < nval; i++) {
    const char *sval = slist[i];
    int tech = find_tech_by_name(sval);

    if (tech == A_LAST) {
      ruleset_fatal("For %s %s (%d) couldn't match tech \"%s\" (%s)", prefix,
                    entry, i, sval, filename);
    }
    // A tech can be found by name and still not exist in this game, so a match alone is not enough
    // for a list entry.
    if (!tech_exists(tech)) {
      ruleset_fatal("For %s %s (%d) tech \"%s\" is removed (%s)", prefix,
                    entry, i, sval, filename);
    }
    output[i] = tech;
  }
  qv_free(slist);
}

/* A unit type or building named by the entry: "None" (also the default of
 * an optional entry) gives `none`, a name without match is fatal when
 * required, else logged and `none`. */
template <typename Find>
static int lookup_named_type(struct section_file *file, const char *prefix,
                             const char *entry, bool required,
                             const char *filename, const char *description,
                             const char *kind, int none, int no_match,
                             Find find)
{
  const char *sval;
  int id;

  if (required) {
    sval = secfile_lookup_str(file, "%s.%s", prefix, entry);
  } else {
    sval = secfile_lookup_str_default(file, "None", "%s.%s", prefix, entry);
  }
  // "None" is accepted even for a required entry; required means that the entry must be present
  // and that another name must match.
  if (strcmp(sval, "None") == 0) {
    return none;
  }
  id = find(sval);
  if (id == no_match) {
    const char *what = description != nullptr ? description : prefix;

    if (required) {
      ruleset_fatal("for %s %s couldn't match %s \"%s\" (%s)", what, entry,
                    kind, sval, filename);
    }
    freelog(LOG_ERROR, "for %s %s couldn't match %s \"%s\" (%s)", what, entry,
            kind, sval, filename);
    // Returns none, not no_match. For units the two differ, -1 against U_LAST, and a caller would
    // otherwise have two values to test for.
    return none;
  }
  return id;
}

int lookup_unit_type(struct section_file *file, const char *prefix,
                     const char *entry, bool required, const char *filename,
                     const char *description)
{
  return lookup_named_type(file, prefix, entry, required, filename,
                           description, "unit_type", -1, U_LAST,
                           find_unit_type_by_name);
}

int lookup_impr_type(struct section_file *file, const char *prefix,
                     const char *entry, bool required, const char *filename,
                     const char *description)
{
  return lookup_named_type(file, prefix, entry, required, filename,
                           description, "impr_type", B_LAST, B_LAST,
                           find_improvement_by_name);
}

// entry is the full path here, with no separate prefix, and goes in as an argument of "%s" so that
// a percent sign in it is not read as a format. The result is not null.
struct government *lookup_government(struct section_file *file,
                                     const char *entry, const char *filename)
{
  const char *sval = secfile_lookup_str(file, "%s", entry);
  struct government *gov = find_government_by_name(sval);

  if (gov == nullptr) {
    ruleset_fatal("for %s couldn't match government \"%s\" (%s)", entry, sval,
                  filename);
  }
  return gov;
}

namespace {

/* The number at "<section>.<entry>" (the entry already formatted). */
void read_number(struct section_file *file, bool required, int def, int min,
                 int max, const char *section, const char *entry, int *value)
{
  const char *filename = secfile_filename(file);

  switch (secfile_lookup_number(file, value, "%s.%s", section, entry)) {
  case SECFILE_NO_ENTRY:
    if (required) {
      /* Stops with the section-file message for a missing entry. */
      (void)secfile_lookup_int(file, "%s.%s", section, entry);
    }
    *value = def;
    // The default skips the range check below, so a caller may pass one outside min to max, such
    // as -1 with a minimum of 0.
    return;
  // The two fatal cases need no break because ruleset_fatal does not return. A string gets its own
  // message so that the text can be quoted.
  case SECFILE_STRING:
    ruleset_fatal("Entry %s of section [%s] in %s is \"%s\", not a whole "
                  "number from %d to %d.",
                  entry, section, filename,
                  secfile_lookup_str(file, "%s.%s", section, entry), min, max);
  case SECFILE_BAD_INTEGER:
    ruleset_fatal("Entry %s of section [%s] in %s is not a whole number "
                  "from %d to %d.",
                  entry, section, filename, min, max);
  case SECFILE_INTEGER:
    break;
  }
  if (*value < min || *value > max) {
    ruleset_fatal("Entry %s of section [%s] in %s is %d, not a whole number "
                  "from %d to %d.",
                  entry, section, filename, *value, min, max);
  }
}

/* The number of an entry given as a format with its arguments. */
int number_of_entry(struct section_file *file, bool required, int def, int min,
                    int max, const char *section, const char *entry,
                    va_list ap) __attribute__((format(printf, 7, 0)));

int number_of_entry(struct section_file *file, bool required, int def, int min,
                    int max, const char *section, const char *entry,
                    va_list ap)
{
  char name[SECFILE_MAX_PATH_LEN + 1];
  int value = def;

  // Only the entry is formatted here; the section is joined to it later as plain text and is not
  // read as a format. The caller starts and ends ap.
  my_vsnprintf(name, sizeof(name), entry, ap);
  read_number(file, required, def, min, max, section, name, &value);
  return value;
}

} // namespace

int ruleset_int(struct section_file *file, int min, int max,
                const char *section, const char *entry, ...)
{
  va_list ap;

  va_start(ap, entry);
  const int value =
      number_of_entry(file, true, 0, min, max, section, entry, ap);
  va_end(ap);
  return value;
}

int ruleset_int_default(struct section_file *file, int def, int min, int max,
                        const char *section, const char *entry, ...)
{
  va_list ap;

  va_start(ap, entry);
  const int value =
      number_of_entry(file, false, def, min, max, section, entry, ap);
  va_end(ap);
  return value;
}

int ruleset_u8(struct section_file *file, const char *section,
               const char *entry, ...)
{
  va_list ap;

  va_start(ap, entry);
  const int value =
      number_of_entry(file, true, 0, 0, RULESET_U8_MAX, section, entry, ap);
  va_end(ap);
  return value;
}

bool ruleset_bool(struct section_file *file, const char *section,
                  const char *entry, ...)
{
  va_list ap;

  va_start(ap, entry);
  // Only 0 and 1 are accepted; a 2 is fatal and does not count as true.
  const int value = number_of_entry(file, true, 0, 0, 1, section, entry, ap);
  va_end(ap);
  return value != 0;
}

bool ruleset_bool_default(struct section_file *file, bool def,
                          const char *section, const char *entry, ...)
{
  va_list ap;

  va_start(ap, entry);
  const int value =
      number_of_entry(file, false, def ? 1 : 0, 0, 1, section, entry, ap);
  va_end(ap);
  return value != 0;
}

int lookup_city_cost(struct section_file *file, const char *prefix,
                     const char *entry, const char *filename)
{
  int ival = 0;

  // The kind of entry is tested first, since a cost may be a number or the word City_Size in upper
  // or lower case. The number read here is dropped: ruleset_int reads it again and handles the
  // range and a missing entry.
  if (secfile_lookup_number(file, &ival, "%s.%s", prefix, entry)
      == SECFILE_STRING) {
    const char *sval = secfile_lookup_str(file, "%s.%s", prefix, entry);

    if (mystrcasecmp(sval, "City_Size") == 0) {
      return G_CITY_SIZE_FREE;
    }
    ruleset_fatal("Bad %s \"%s\" for %s (%s)", entry, sval, prefix, filename);
  }
  return ruleset_int(file, 0, RULESET_U8_MAX, prefix, "%s", entry);
}

char *lookup_string(struct section_file *file, const char *prefix,
                    const char *suffix)
{
  const char *sval =
      secfile_lookup_str_default(file, nullptr, "%s.%s", prefix, suffix);

  if (sval == nullptr) {
    return nullptr;
  }
  // Only leading space is skipped, so "  Hello " becomes "Hello ". Missing, empty and blank text
  // all give null, which leaves callers one case to test.
  while (my_isspace(*sval)) {
    sval++;
  }
  if (*sval == '\0') {
    return nullptr;
  }
  // The caller owns this copy. sval points into data of the section file and must not be kept
  // after ruleset_file_done frees the file.
  return mystrdup(sval);
}

char *lookup_helptext(struct section_file *file, const char *prefix)
{
  return lookup_string(file, prefix, "helptext");
}

/**************************************************************************
  Loading order
**************************************************************************/

void load_rulesets()
{
  // These stay loaded from the names pass to the detail pass, since both read the same structure.
  struct section_file techfile, unitfile, buildfile, govfile, terrfile;
  struct section_file cityfile, nationfile;

  freelog(LOG_NORMAL, "Loading rulesets");

  /* A second load (a new game after a finished one, a saved game) starts
   * from empty tables. */
  ruleset_data_free();
  nation_city_names_free(misc_city_names);
  misc_city_names = nullptr;

  /* Every names pass first, so that each detail pass can resolve the
   * names of every other file. */
  openload_ruleset_file(&techfile, "techs");
  load_tech_names(&techfile);

  openload_ruleset_file(&buildfile, "buildings");
  load_building_names(&buildfile);

  openload_ruleset_file(&govfile, "governments");
  load_government_names(&govfile);

  openload_ruleset_file(&unitfile, "units");
  load_unit_names(&unitfile);

  openload_ruleset_file(&terrfile, "terrain");
  load_terrain_names(&terrfile);

  openload_ruleset_file(&cityfile, "cities");
  load_citystyle_names(&cityfile);

  openload_ruleset_file(&nationfile, "nations");
  load_nation_names(&nationfile);

  // The detail passes rely on all seven names passes above. Run earlier, a pass could fail to
  // match a name from a file not yet read, which is fatal for required entries.
  load_ruleset_techs(&techfile);
  load_ruleset_cities(&cityfile);
  load_ruleset_governments(&govfile);
  load_ruleset_units(&unitfile);
  load_ruleset_terrain(&terrfile);
  load_ruleset_buildings(&buildfile);
  load_ruleset_nations(&nationfile);
  // The game file has no names pass, so it is not opened above and no section file is passed in.
  load_ruleset_game();

  // Comes last because the look-ups compare names as the files spell them; translating earlier
  // could break the matches.
  translate_data_names();
}
