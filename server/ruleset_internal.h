/* Shared pieces of the ruleset loader (ruleset*.cpp): the fatal path, file
 * opening and capability test, the cross-reference look-ups, and the names
 * and detail passes of each file.  Only the ruleset module includes this. */
#pragma once

#include <cstddef>

struct section_file;
struct government;
struct city_name;

/* Capability strings each file must carry in datafile.options. */
#define RULESET_CAP_TECHS "+1.9"
#define RULESET_CAP_BUILDINGS "+1.10.1"
#define RULESET_CAP_GOVERNMENTS "+1.9"
#define RULESET_CAP_UNITS "+1.9"
#define RULESET_CAP_TERRAIN "+1.9"
#define RULESET_CAP_CITIES "+1.9"
#define RULESET_CAP_NATIONS "+1.9"
#define RULESET_CAP_GAME "+1.11.1"

/* Advance ids 197 to 199 are fixed meanings (unknown, future, unset), so a
 * ruleset may define at most 196 advances after "None". */
#define RULESET_MAX_ADVANCES (A_UNKNOWN - 1)

/* Most effects one building may carry. */
#define MAX_EFFECTS 16

/* Logs the message at the fatal level and ends the program with exit
 * status 1: the rules would be unusable. */
[[noreturn]] void ruleset_fatal(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
/* None in the server.  The loader's own tests set it to drive the loader
 * in-process: it gets the message first and does not return (it throws);
 * should it return, the program ends as above. */
extern void (*ruleset_fatal_hook)(const char *message);

/* Finds the file of this kind (techs, buildings ...) for game.rulesetdir
 * and loads it; both failures are fatal. */
void openload_ruleset_file(struct section_file *file, const char *whichset);
/* "%s/%s.ruleset", then "default/%s.ruleset", then "%s_%s.ruleset" along
 * the data path; none when none exists.  Overwritten by the next call. */
const char *valid_ruleset_filename(const char *subdir, const char *whichset);
/* Both directions of the capability test of datafile.options; a failure
 * is fatal.  Marks datafile.description read. */
void check_ruleset_capabilities(struct section_file *file,
                                const char *us_capstr, const char *filename);

/* Look-ups of cross-references by name (prefix is the section, entry the
 * key); see each definition for the failure rules. */
int lookup_tech(struct section_file *file, const char *prefix,
                const char *entry, bool required, const char *filename,
                const char *description);
void lookup_tech_list(struct section_file *file, const char *prefix,
                      const char *entry, int *output, const char *filename);
int lookup_unit_type(struct section_file *file, const char *prefix,
                     const char *entry, bool required, const char *filename,
                     const char *description);
int lookup_impr_type(struct section_file *file, const char *prefix,
                     const char *entry, bool required, const char *filename,
                     const char *description);
struct government *lookup_government(struct section_file *file,
                                     const char *entry, const char *filename);
/* A unit upkeep number (0 to 255) or "City_Size" (any case), which gives
 * G_CITY_SIZE_FREE. */
int lookup_city_cost(struct section_file *file, const char *prefix,
                     const char *entry, const char *filename);

/* Numbers.  Every number of a ruleset is read through these, bounded to
 * what its uses and its field in the ruleset packets can hold: the entry
 * (a printf format, after "<section>.") must be a whole number from min
 * to max.  Anything else is fatal, naming the file, the section and the
 * entry: a string, a number the tokenizer could not read, a value out of
 * range.  A missing entry is fatal too (the section-file rule), or gives
 * def for the _default forms.  Booleans are the numbers 0 and 1. */
int ruleset_int(struct section_file *file, int min, int max,
                const char *section, const char *entry, ...)
    __attribute__((format(printf, 5, 6)));
int ruleset_int_default(struct section_file *file, int def, int min, int max,
                        const char *section, const char *entry, ...)
    __attribute__((format(printf, 6, 7)));
/* A required number from 0 to 255: one byte of the ruleset packets. */
int ruleset_u8(struct section_file *file, const char *section,
               const char *entry, ...) __attribute__((format(printf, 3, 4)));
bool ruleset_bool(struct section_file *file, const char *section,
                  const char *entry, ...)
    __attribute__((format(printf, 3, 4)));
bool ruleset_bool_default(struct section_file *file, bool def,
                          const char *section, const char *entry, ...)
    __attribute__((format(printf, 4, 5)));

/* Common bounds: what one byte, or two, of the ruleset packets carry. */
#define RULESET_U8_MAX 255
#define RULESET_U16_MAX 65535
/* A new copy of an optional text without its leading blanks; none when it
 * is missing or empty. */
char *lookup_string(struct section_file *file, const char *prefix,
                    const char *suffix);
char *lookup_helptext(struct section_file *file, const char *prefix);

/* Copies an entity name into its fixed-size field, cutting it with a log
 * line when it does not fit. */
void name_strlcpy(char *dst, const char *src, size_t size);
template <size_t N>
inline void sz_name_strlcpy(char (&dst)[N], const char *src)
{
  name_strlcpy(dst, src, N);
}

/* The sections of the file whose names begin with prefix, in file order
 * (a new array, free with qv_free; none when count is 0). */
char **ruleset_sections(struct section_file *file, const char *prefix,
                        int *count);

/* Reports the unused entries of a finished file and frees it. */
void ruleset_file_done(struct section_file *file, const char *filename);

/* Names passes (run for every file before any detail pass). */
void load_tech_names(struct section_file *file);
void load_building_names(struct section_file *file);
void load_government_names(struct section_file *file);
void load_unit_names(struct section_file *file);
void load_terrain_names(struct section_file *file);
void load_citystyle_names(struct section_file *file);
void load_nation_names(struct section_file *file);

/* Detail passes; each frees its file. */
void load_ruleset_techs(struct section_file *file);
void load_ruleset_cities(struct section_file *file);
void load_ruleset_governments(struct section_file *file);
void load_ruleset_units(struct section_file *file);
void load_ruleset_terrain(struct section_file *file);
void load_ruleset_buildings(struct section_file *file);
void load_ruleset_nations(struct section_file *file);
/* Opens, reads and frees the game file itself. */
void load_ruleset_game();

/* The result terrain named by a work result: none for "", "none" or "no",
 * this terrain for "yes", else the terrain of that exact name or
 * T_UNKNOWN. */
int lookup_terrain(const char *name, int tthis);

/* A city-name list (entry is appended to section, as in ".cities"). */
struct city_name *load_city_name_list(struct section_file *file,
                                      const char *section, const char *entry);

/* True when some leader of the nation repeats one of its own or of an
 * earlier nation; *bad_leader then names it. */
bool check_leader_names(int nation, const char **bad_leader);
