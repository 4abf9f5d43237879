/* Help data.  Texts are composed with cat_snprintf into buffers of known
 * size, so a text that does not fit is cut, never written past its
 * buffer. */
#include "helpdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "city.h"
#include "datafile.h"
#include "game.h"
#include "government.h"
#include "helpdlg_g.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "registry.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// Keeps the list of help topics and composes the detailed texts for improvements, wonders, units,
// techs, terrain and governments. boot_help_texts reads sections from helpdata.txt: text sections
// become items with a finished, wrapped text, while generate sections add one item per ruleset
// object, with an empty text. Readers then reach the items by position, by name or through one
// shared cursor, and the pointers they get go stale when the list is freed or booted again. The
// helptext functions do not use the list: they build their text from the ruleset on each call, in
// the caller's buffer.
const char *const help_type_names[HELP_LAST] = {
    "(Any)",   "(Text)", "Units",   "Improvements",
    "Wonders", "Techs",  "Terrain", "Governments"};

// Scratch space in which boot_help_texts assembles one text section at a time.
// insert_generated_table appends to it as well, so it must hold a terminated string before that
// call.
char long_buffer[LONG_BUFFER_SIZE];

namespace {

constexpr int WRAP_COLUMN = 68;
// Leaves room for 32 characters of a name: 34 less the leading space and the terminator. Longer
// names are cut.
constexpr size_t MAX_TOPIC = 34; /* generated topics, terminator included */

void free_item(struct help_item &item);

/* The help items own their texts; whatever is left at exit goes with
 * the list. */
struct help_list : std::vector<struct help_item> {
  help_list() = default;
  // A copied list would hold the same topic and text pointers, and both destructors would free
  // them.
  help_list(const help_list &) = delete;
  help_list &operator=(const help_list &) = delete;
  ~help_list()
  {
    for (struct help_item &item : *this) {
      free_item(item);
    }
  }
};

help_list help_nodes;
// Index of the item help_iter_next returns next. It has to go back to 0 whenever the list is
// emptied.
size_t help_nodes_iterator = 0;
// Set after the first successful boot and never cleared. It decides both whether old items are
// freed and whether generate sections are honoured.
bool booted = false;

// The answer to a failed search. Its strings are the two static arrays below, not heap copies, so
// it must never go through free_item or into help_nodes.
struct help_item not_found_item;
char not_found_topic[128];
char not_found_text[256];

// Duplicates both strings, so callers may pass stack buffers or long_buffer and reuse them at
// once. The copies belong to the item until free_item releases them.
struct help_item new_item(const char *topic, const char *text,
                          enum help_page_type type)
{
  struct help_item item;

  item.topic = mystrdup(topic);
  item.text = mystrdup(text);
  item.type = type;
  return item;
}

void free_item(struct help_item &item)
{
  qv_free(item.topic);
  qv_free(item.text);
  item.topic = item.text = nullptr;
}

/* Appends the terrain alterations table to long_buffer. */
void insert_generated_table(const char *name)
{
  if (strcmp(name, "TerrainAlterations") != 0) {
    return;
  }
  cat_snprintf(long_buffer, sizeof(long_buffer), "%s",
               "Terrain     Road   Irrigation     Mining         Transform\n");
  cat_snprintf(long_buffer, sizeof(long_buffer), "%s\n",
               std::string(63, '-').c_str());
  for (int i = 0; i < T_COUNT; i++) {
    const struct tile_type *ptype = &tile_types[i];

    // Terrain entries with an empty name get no row, just as generate_category gives them no
    // topic.
    if (ptype->terrain_name[0] == '\0') {
      continue;
    }
    // Yields a blank when the work leaves the terrain as it is or when the result is no real
    // terrain. The range test also keeps r from indexing past tile_types.
    auto result_name = [i](enum tile_terrain_type r) -> const char * {
      return (r == static_cast<enum tile_terrain_type>(i) || r >= T_COUNT)
                 ? ""
                 : tile_types[r].terrain_name;
    };
    // A row is 62 characters wide when names fit their 10 columns, which stays under WRAP_COLUMN.
    // Wider columns could be broken up when the caller wraps the whole section.
    cat_snprintf(long_buffer, sizeof(long_buffer),
                 "%-10s %3d    %3d %-10s %3d %-10s %3d %-10s\n",
                 ptype->terrain_name, ptype->road_time, ptype->irrigation_time,
                 result_name(ptype->irrigation_result), ptype->mining_time,
                 result_name(ptype->mining_result), ptype->transform_time,
                 result_name(ptype->transform_result));
  }
  cat_snprintf(long_buffer, sizeof(long_buffer), "%s",
               "\n(Railroads and fortresses require 3 turns, regardless of "
               "terrain.)");
}

void add_generated(std::vector<struct help_item> &category, const char *name,
                   enum help_page_type type)
{
  char topic[MAX_TOPIC];

  // The leading space marks the topic as one level down. help_item_compar orders by it and
  // get_help_item_spec skips it when matching names.
  my_snprintf(topic, sizeof(topic), " %s", name);
  category.push_back(new_item(topic, "", type));
}

// Collects one category in a vector of its own, sorts that and appends it to help_nodes. Sorting
// therefore never mixes categories, and these follow the order of the sections in the data file.
void generate_category(enum help_page_type current_type)
{
  std::vector<struct help_item> category;

  switch (current_type) {
  case HELP_UNIT:
    for (int i = 0; i < game.num_unit_types; i++) {
      if (unit_type_exists(i)) {
        add_generated(category, get_unit_type(i)->name, HELP_UNIT);
      }
    }
    break;
  case HELP_IMPROVEMENT:
  case HELP_WONDER:
    for (int i = 0; i < game.num_impr_types; i++) {
      // Improvements and wonders share one id range. The comparison keeps wonders when HELP_WONDER
      // is asked for and the others when it is HELP_IMPROVEMENT.
      if (improvement_exists(i)
          && is_wonder(i) == (current_type == HELP_WONDER)) {
        add_generated(category, get_improvement_name(i), current_type);
      }
    }
    break;
  case HELP_TECH:
    // Starts at 1, so entry 0 of advances gets no topic.
    for (int i = 1; i < game.num_tech_types; i++) {
      if (tech_exists(i)) {
        add_generated(category, advances[i].name, HELP_TECH);
      }
    }
    break;
  case HELP_TERRAIN:
    for (int i = 0; i < T_COUNT; i++) {
      if (tile_types[i].terrain_name[0] != '\0') {
        add_generated(category, tile_types[i].terrain_name, HELP_TERRAIN);
      }
    }
    if (terrain_control.river_help_text) {
      // Wrapping changes the string in place, so it is done on a local copy and the ruleset's own
      // text stays untouched.
      char text[LONG_BUFFER_SIZE];

      sz_strlcpy(text, terrain_control.river_help_text);
      wordwrap_string(text, WRAP_COLUMN);
      // Sorted among the terrains but typed HELP_TEXT, since its text is ready here. A search for
      // it must ask for HELP_TEXT or HELP_ANY; HELP_TERRAIN does not match this item.
      category.push_back(new_item(" Rivers", text, HELP_TEXT));
    }
    break;
  case HELP_GOVERNMENT:
    for (int i = 0; i < game.government_count; i++) {
      add_generated(category, get_government(i)->name, HELP_GOVERNMENT);
    }
    break;
  default:
    die("bad help category %d", current_type);
  }

  // A stable sort keeps topics that compare equal in ruleset order.
  std::stable_sort(category.begin(), category.end(),
                   [](const struct help_item &a, const struct help_item &b) {
                     return help_item_compar(a.topic, b.topic) < 0;
                   });
  // Copies the structs with their pointers. No free_item is called on category, so from here on
  // help_nodes is the owner of the strings.
  help_nodes.insert(help_nodes.end(), category.begin(), category.end());
}

} // namespace

// Orders topics like strcmp once the leading spaces they have in common are skipped. The topic
// with spaces left over is the deeper one and sorts last: " Ocean" against "Zoo" gives 1, while "
// Ocean" against " Rivers" compares 'O' with 'R' and is negative.
int help_item_compar(const char *topic1, const char *topic2)
{
  while (*topic1 == ' ' && *topic2 == ' ') {
    topic1++;
    topic2++;
  }
  if (*topic1 == ' ') {
    return 1;
  }
  if (*topic2 == ' ') {
    return -1;
  }
  return strcmp(topic1, topic2);
}

// Rebuilds the whole list. The first successful call loads only the text sections; later calls
// drop everything and load again, this time with the generated categories. If the file can't be
// found or read, the list stays empty and booted keeps its value.
void boot_help_texts(void)
{
  // Has to come before free_help_texts, which releases the strings of items that may be on
  // display.
  popdown_help_dialog();
  if (booted) {
    free_help_texts();
    freelog(LOG_VERBOSE, "Rebooting help texts");
  } else {
    freelog(LOG_VERBOSE, "Booting help texts");
  }

  const char *filename = datafilename("helpdata.txt", DF_TRUSTED);

  if (!filename) {
    freelog(LOG_ERROR, "Did not read help texts");
    return;
  }

  char name_copy[1024];
  struct section_file sf;

  sz_strlcpy(name_copy, filename);
  section_file_init(&sf);
  if (!section_file_load(&sf, name_copy)) {
    freelog(LOG_ERROR, "failed reading help-texts");
    section_file_free(&sf);
    return;
  }

  int nsec = 0;
  char **sec = secfile_get_secnames_prefix(&sf, "help_", &nsec);

  for (int i = 0; i < nsec; i++) {
    // The null default tells the two kinds of section apart: one without a generate entry is a
    // text section.
    const char *gen_str =
        secfile_lookup_str_default(&sf, nullptr, "%s.generate", sec[i]);

    if (gen_str) {
      if (!booted) {
        continue; /* the ruleset is not known yet */
      }

      enum help_page_type current_type = HELP_ANY;

      // Starts at 2 because "(Any)" and "(Text)" can't be generated, which leaves HELP_ANY free to
      // mean no match. The index is cast to the enum, so help_type_names must keep the enum's
      // order: "Wonders" is found at t = 4 and becomes page type 4.
      for (int t = 2; t < HELP_LAST; t++) {
        if (strcmp(gen_str, help_type_names[t]) == 0) {
          current_type = static_cast<enum help_page_type>(t);
          break;
        }
      }
      if (current_type == HELP_ANY) {
        freelog(LOG_ERROR, "bad help-generate category \"%s\"", gen_str);
        continue;
      }
      generate_category(current_type);
      continue;
    }

    const char *topic = secfile_lookup_str_default(&sf, "", "%s.name", sec[i]);
    int ntext = 0;
    char **paras = secfile_lookup_str_vec(&sf, &ntext, "%s.text", sec[i]);

    // Everything below appends, so without this the section would begin with the text of the one
    // before.
    long_buffer[0] = '\0';
    for (int j = 0; j < ntext; j++) {
      if (j > 0) {
        cat_snprintf(long_buffer, sizeof(long_buffer), "\n\n");
      }
      // A paragraph such as "$TerrainAlterations" names a table to insert rather than text to
      // show.
      if (paras[j][0] == '$') {
        insert_generated_table(paras[j] + 1);
      } else {
        // Passed as an argument and not as the format, so a percent sign in the data file is
        // printed as it stands.
        cat_snprintf(long_buffer, sizeof(long_buffer), "%s", paras[j]);
      }
    }
    qv_free(paras);
    wordwrap_string(long_buffer, WRAP_COLUMN);
    // new_item copies topic and text, which lets long_buffer be reused for the next section and sf
    // be freed after the loop.
    help_nodes.push_back(new_item(topic, long_buffer, HELP_TEXT));
  }

  qv_free(sec);
  section_file_check_unused(&sf, name_copy);
  section_file_free(&sf);
  // Reached only when the file was loaded. From the next call on, old items are freed first and
  // generate sections are carried out.
  booted = true;
  freelog(LOG_VERBOSE, "Booted help texts ok");
}

// Empties the list but leaves booted set. Clearing the vector is essential: its destructor frees
// whatever items it still holds.
void free_help_texts(void)
{
  for (struct help_item &item : help_nodes) {
    free_item(item);
  }
  help_nodes.clear();
  help_nodes_iterator = 0;
}

int num_help_items(void)
{
  return static_cast<int>(help_nodes.size());
}

// Returns the item at pos, or null. The position just past the end gives null without a log entry,
// so a caller can step forward until null; other bad positions are logged as errors. The pointer
// is good until the list changes.
const struct help_item *get_help_item(int pos)
{
  const int size = num_help_items();

  if (pos < 0 || pos > size) {
    freelog(LOG_ERROR, "Bad index %d to get_help_item (size %d)", pos, size);
    return nullptr;
  }
  if (pos == size) {
    return nullptr;
  }
  return &help_nodes[pos];
}

// Finds the first item whose topic, without its leading spaces, equals name and whose type fits;
// HELP_ANY fits every type. So "Ocean" finds " Ocean", but a name passed with leading spaces finds
// nothing. It never returns null: on failure it sets *pos to -1 and returns a substitute page,
// which the next failed search overwrites.
const struct help_item *get_help_item_spec(const char *name,
                                           enum help_page_type htype, int *pos)
{
  int idx = 0;

  for (const struct help_item &item : help_nodes) {
    const char *p = item.topic;

    while (*p == ' ') {
      p++;
    }
    if (strcmp(name, p) == 0 && (htype == HELP_ANY || htype == item.type)) {
      *pos = idx;
      return &item;
    }
    idx++;
  }

  // The copy lets the returned item outlive the caller's string. It is cut to 127 characters, so
  // the longer message below needs at most 25 + 127 + 2 + 31 = 185 characters and fits
  // not_found_text.
  sz_strlcpy(not_found_topic, name);
  if (htype == HELP_ANY || htype == HELP_TEXT) {
    my_snprintf(not_found_text, sizeof(not_found_text),
                "Sorry, no help topic for %s.\n", not_found_topic);
  } else {
    my_snprintf(not_found_text, sizeof(not_found_text),
                "Sorry, no help topic for %s.\n"
                "This page was auto-generated.\n\n",
                not_found_topic);
  }
  not_found_item.topic = not_found_topic;
  not_found_item.text = not_found_text;
  // Keeps the requested type, so the caller can still treat the page as, say, a unit page.
  // HELP_ANY is only a search value and becomes HELP_TEXT.
  not_found_item.type = htype == HELP_ANY ? HELP_TEXT : htype;
  *pos = -1;
  return &not_found_item;
}

void help_iter_start(void)
{
  help_nodes_iterator = 0;
}

// Returns the next item and advances, or null at the end, where it stays until help_iter_start.
// There is a single cursor, so two loops over the items can't be nested.
const struct help_item *help_iter_next(void)
{
  if (help_nodes_iterator >= help_nodes.size()) {
    return nullptr;
  }
  return &help_nodes[help_nodes_iterator++];
}

// Builds the page in buf: city size limits, the ruleset's text, obsolescence notes, then
// user_text. The which index must be a valid improvement, and buf and user_text must not be null;
// user_text may be empty.
void helptext_improvement(char *buf, size_t bufsz, int which,
                          const char *user_text)
{
  const struct impr_type *imp = get_improvement_type(which);

  qv_assert(buf && user_text);
  buf[0] = '\0';
  if (which == B_AQUEDUCT) {
    cat_snprintf(buf, bufsz, "Allows a city to grow larger than size %d.  ",
                 game.aqueduct_size);
    // The second limit is mentioned only if the ruleset has the sewer improvement.
    if (improvement_exists(B_SEWER)) {
      cat_snprintf(buf, bufsz,
                   "(The %s improvement is also required for a city to grow "
                   "larger than size %d.)  ",
                   get_improvement_name(B_SEWER), game.sewer_size);
    }
    cat_snprintf(buf, bufsz, "\n");
  }
  if (which == B_SEWER) {
    cat_snprintf(buf, bufsz, "Allows a city to grow larger than size %d.  ",
                 game.sewer_size);
  }
  if (imp->helptext) {
    cat_snprintf(buf, bufsz, "%s  ", imp->helptext);
  }
  // The note names two techs, so both must exist before their names are looked up in advances. If
  // either is missing, the note is left out.
  if (which == B_BARRACKS
      && tech_exists(get_improvement_type(B_BARRACKS)->obsolete_by)
      && tech_exists(get_improvement_type(B_BARRACKS2)->obsolete_by)) {
    cat_snprintf(buf, bufsz,
                 "\n\nNote that discovering %s or %s will obsolete any "
                 "existing %s.  ",
                 advances[get_improvement_type(B_BARRACKS)->obsolete_by].name,
                 advances[get_improvement_type(B_BARRACKS2)->obsolete_by].name,
                 get_improvement_name(B_BARRACKS));
  }
  if (which == B_BARRACKS2
      && tech_exists(get_improvement_type(B_BARRACKS2)->obsolete_by)) {
    cat_snprintf(buf, bufsz,
                 "\n\nThe discovery of %s will make %s obsolete.  ",
                 advances[get_improvement_type(B_BARRACKS2)->obsolete_by].name,
                 get_improvement_name(B_BARRACKS2));
  }
  if (user_text[0] != '\0') {
    cat_snprintf(buf, bufsz, "\n\n%s", user_text);
  }
  // Wrapping comes last, when the whole text is in place, because appending afterwards would leave
  // lines unwrapped.
  wordwrap_string(buf, WRAP_COLUMN);
}

void helptext_wonder(char *buf, size_t bufsz, int which, const char *user_text)
{
  const struct impr_type *imp = get_improvement_type(which);

  qv_assert(buf && user_text);
  buf[0] = '\0';
  // The count is checked first because get_role_unit is asked for entry 0. Only that first nuclear
  // unit and its tech are named, even if the ruleset has several.
  if (which == B_MANHATTEN && num_role_units(F_NUCLEAR) > 0) {
    const int u = get_role_unit(F_NUCLEAR, 0);

    qv_assert(unit_type_exists(u));

    const int t = get_unit_type(u)->tech_requirement;

    qv_assert(tech_exists(t));
    cat_snprintf(buf, bufsz,
                 "Allows all players with knowledge of %s to build %s "
                 "units.  ",
                 advances[t].name, get_unit_type(u)->name);
  }
  if (imp->helptext) {
    cat_snprintf(buf, bufsz, "%s  ", imp->helptext);
  }
  if (user_text[0] != '\0') {
    cat_snprintf(buf, bufsz, "\n\n%s", user_text);
  }
  wordwrap_string(buf, WRAP_COLUMN);
}

// Writes one line starting with '*' for each ability, then the ruleset's text, then user_text. The
// tables and the tests between them fix the order of the lines, so a new ability goes where its
// line should appear.
void helptext_unit(char *buf, size_t bufsz, int i, const char *user_text)
{
  qv_assert(buf && user_text);
  if (!unit_type_exists(i)) {
    // For an unknown type, user_text is all there is, and it is not wrapped.
    mystrlcpy(buf, user_text, bufsz);
    return;
  }

  const struct unit_type *utype = get_unit_type(i);
  const auto has = [i](int flag) { return unit_type_flag(i, flag); };

  buf[0] = '\0';
  if (utype->transport_capacity > 0) {
    const int n = utype->transport_capacity;

    // The first match wins: a type with both flags is described as a carrier of air units, and one
    // with neither as a carrier of ground units.
    if (has(F_CARRIER)) {
      cat_snprintf(buf, bufsz,
                   n == 1 ? "* Can carry and refuel %d air unit.\n"
                          : "* Can carry and refuel %d air units.\n",
                   n);
    } else if (has(F_MISSILE_CARRIER)) {
      cat_snprintf(buf, bufsz,
                   n == 1 ? "* Can carry and refuel %d missile unit.\n"
                          : "* Can carry and refuel %d missile units.\n",
                   n);
    } else {
      cat_snprintf(buf, bufsz,
                   n == 1 ? "* Can carry %d ground unit across water.\n"
                          : "* Can carry %d ground units across water.\n",
                   n);
    }
  }

  static const struct {
    int flag;
    const char *text;
  } plain_lines[] = {
      {F_TRADE_ROUTE, "* Can establish trade routes.\n"},
      {F_HELP_WONDER, "* Can help build wonders.\n"},
      {F_CITIES, "* Can build new cities.\n"},
      {F_SETTLERS, "* Can perform settler actions.\n"},
  };
  for (const auto &line : plain_lines) {
    if (has(line.flag)) {
      cat_snprintf(buf, bufsz, "%s", line.text);
    }
  }
  if (has(F_DIPLOMAT)) {
    cat_snprintf(buf, bufsz, "%s",
                 has(F_SPY) ? "* Can perform diplomatic actions, plus special "
                              "spy abilities.\n"
                            : "* Can perform diplomatic actions.\n");
  }
  static const struct {
    int flag;
    const char *text;
  } more_lines[] = {
      {F_FIGHTER, "* Can attack enemy air units.\n"},
      {F_PARTIAL_INVIS,
       "* Is invisible except when next to an enemy unit or city.\n"},
      {F_NO_LAND_ATTACK,
       "* Can only attack units on ocean squares (no land attacks).\n"},
      {F_MARINES, "* Can attack from aboard sea units: against enemy cities "
                  "and onto land squares.\n"},
  };
  for (const auto &line : more_lines) {
    if (has(line.flag)) {
      cat_snprintf(buf, bufsz, "%s", line.text);
    }
  }
  if (has(F_PARATROOPERS)) {
    cat_snprintf(buf, bufsz,
                 "* Can be paradropped from a friendly city (Range: %d).\n",
                 utype->paratroopers_range);
  }
  if (has(F_PIKEMEN)) {
    cat_snprintf(buf, bufsz, "%s",
                 "* Gets double defense against units specified as "
                 "'mounted'.\n");
  }
  if (has(F_HORSE)) {
    cat_snprintf(buf, bufsz, "%s",
                 "* Counts as 'mounted' against certain defenders.\n");
  }
  // A missile is spent by its attack, so the line about the attack ending its turn is left out
  // even if F_ONEATTACK is set too.
  if (has(F_MISSILE)) {
    cat_snprintf(buf, bufsz, "%s",
                 "* A missile unit: gets used up in making an attack.\n");
  } else if (has(F_ONEATTACK)) {
    cat_snprintf(buf, bufsz, "%s",
                 "* Making an attack ends this unit's turn.\n");
  }
  static const struct {
    int flag;
    const char *text;
  } last_lines[] = {
      {F_NUCLEAR, "* This unit's attack causes a nuclear explosion!\n"},
      {F_IGWALL, "* Ignores the effects of city walls.\n"},
      {F_AEGIS, "* Gets quintuple defence against missiles and aircraft.\n"},
      {F_IGTER, "* Ignores terrain effects (treats all squares as roads).\n"},
      {F_IGTIRED, "* Attacks with full strength even if less than one "
                  "movement left.\n"},
      {F_IGZOC, "* Ignores zones of control.\n"},
      {F_NONMIL, "* A non-military unit (cannot attack; no martial law).\n"},
      {F_FIELDUNIT, "* A field unit: one unhappiness applies even when "
                    "non-aggressive.\n"},
  };
  for (const auto &line : last_lines) {
    if (has(line.flag)) {
      cat_snprintf(buf, bufsz, "%s", line.text);
    }
  }
  if (has(F_TRIREME)) {
    const int t1 = find_tech_by_flag(0, TF_REDUCE_TRIREME_LOSS1);
    const int t2 = find_tech_by_flag(0, TF_REDUCE_TRIREME_LOSS2);

    // This text is an argument to "%s", so it has a single percent sign. The two lines below are
    // formats themselves and need it doubled.
    cat_snprintf(buf, bufsz, "%s",
                 "* Must end turn in a city or next to land, or has a 50% "
                 "risk of being lost at sea.\n");
    // A_LAST means no tech has the flag. It must not be used as an index into advances.
    if (t1 != A_LAST) {
      cat_snprintf(buf, bufsz,
                   "* The discovery of %s reduces the risk to 25%%.\n",
                   advances[t1].name);
    }
    if (t2 != A_LAST) {
      cat_snprintf(buf, bufsz, "* %s reduces the risk to 12%%.\n",
                   advances[t2].name);
    }
  }
  // Fuel above 0 limits the turns away from a base. The line lists the unit types that can serve
  // as one, and is left out altogether when there are none.
  if (utype->fuel > 0) {
    std::vector<const char *> carriers;

    // Adds the names of the units with a role, stopping at 10 over all calls together to keep the
    // sentence readable in length. With need_capacity, types that can't transport anything are
    // passed over.
    auto add_role = [&carriers](int role, bool need_capacity) {
      for (int j = 0; j < num_role_units(role); j++) {
        const struct unit_type *c = get_unit_type(get_role_unit(role, j));

        if ((!need_capacity || c->transport_capacity > 0)
            && carriers.size() < 10) {
          carriers.push_back(c->name);
        }
      }
    };
    add_role(F_CARRIER, false);
    // Missile carriers count as a base for missiles only; other fuelled units are sent to the
    // carriers alone.
    if (has(F_MISSILE)) {
      add_role(F_MISSILE_CARRIER, true);
    }
    if (!carriers.empty()) {
      std::string joined;

      for (size_t j = 0; j < carriers.size(); j++) {
        if (j > 0) {
          // Three names A, B and C become "A, B or C": a comma goes before j = 1, and " or "
          // before the last, j = 2. The "?or:" part is a translation qualifier that is removed
          // before the text is used.
          joined += (j + 1 == carriers.size())
                        ? " or "
                        : skip_intl_qualifier_prefix("?or:, ");
        }
        joined += carriers[j];
      }
      cat_snprintf(buf, bufsz,
                   utype->fuel == 1
                       ? "* Unit has to be in a city, or on a %s after %d "
                         "turn.\n"
                       : "* Unit has to be in a city, or on a %s after %d "
                         "turns.\n",
                   joined.c_str(), utype->fuel);
    }
  }
  // Puts a blank line between the ability list and the text below, but only if some ability was
  // listed.
  if (buf[0] != '\0') {
    cat_snprintf(buf, bufsz, "\n");
  }
  if (utype->helptext) {
    cat_snprintf(buf, bufsz, "%s\n\n", utype->helptext);
  }
  cat_snprintf(buf, bufsz, "%s", user_text);
  wordwrap_string(buf, WRAP_COLUMN);
}

// Begins with user_text, then adds research costs for the local player and one line for each
// effect of the tech. The index i is used unchecked in advances, so it must be a valid tech.
void helptext_tech(char *buf, size_t bufsz, int i, const char *user_text)
{
  qv_assert(buf && user_text);
  mystrlcpy(buf, user_text, bufsz);

  const struct player *me = game.player_ptr;

  // The cost part needs a player to compute for and is skipped when there is none, or when that
  // player already knows the tech.
  if (me && get_invention(me, i) != TECH_KNOWN) {
    if (get_invention(me, i) == TECH_REACHABLE) {
      cat_snprintf(buf, bufsz,
                   "If we would now start with %s we would need %d bulbs.",
                   advances[i].name, base_total_bulbs_required(me, i));
    } else if (tech_is_available(me, i)) {
      // The subtraction takes the tech itself out of the count: if 4 techs including the goal are
      // unknown, the text speaks of 3 others. The bulb total covers the whole project.
      cat_snprintf(buf, bufsz,
                   "To reach %s we need to obtain %d other technologies "
                   "first. The whole project will require %d bulbs to "
                   "complete.",
                   advances[i].name, num_unknown_techs_for_goal(me, i) - 1,
                   total_bulbs_required_for_goal(me, i));
    } else {
      cat_snprintf(buf, bufsz, "You cannot research this technology.");
    }
    // With costs that aren't fixed the number just printed is an estimate, hence the warning. A
    // tech that can't be researched has no number and gets only the line end.
    if (!techs_have_fixed_costs() && tech_is_available(me, i)) {
      cat_snprintf(buf, bufsz,
                   " This number may vary depending on what "
                   "other players will research.\n");
    } else {
      cat_snprintf(buf, bufsz, "\n");
    }
  }

  for (int g = 0; g < game.government_count; g++) {
    if (get_government(g)->required_tech == i) {
      cat_snprintf(buf, bufsz, "* Allows changing government to %s.\n",
                   get_government(g)->name);
    }
  }
  if (tech_flag(i, TF_BONUS_TECH)) {
    cat_snprintf(buf, bufsz,
                 "* The first player to research %s gets an immediate "
                 "advance.\n",
                 advances[i].name);
  }
  if (tech_flag(i, TF_BOAT_FAST)) {
    cat_snprintf(buf, bufsz, "* Gives sea units one extra move.\n");
  }
  if (tech_flag(i, TF_REDUCE_TRIREME_LOSS1)) {
    cat_snprintf(buf, bufsz,
                 "* Reduces the chance of losing boats on the "
                 "high seas to 25%%.\n");
  }
  if (tech_flag(i, TF_REDUCE_TRIREME_LOSS2)) {
    cat_snprintf(buf, bufsz,
                 "* Reduces the chance of losing boats on the "
                 "high seas to 12%%.\n");
  }
  if (tech_flag(i, TF_POPULATION_POLLUTION_INC)) {
    cat_snprintf(buf, bufsz,
                 "* Increases the pollution generated by the "
                 "population.\n");
  }
  if (game.rtech.cathedral_plus == i) {
    cat_snprintf(buf, bufsz, "* Improves the effect of Cathedrals.\n");
  }
  if (game.rtech.cathedral_minus == i) {
    cat_snprintf(buf, bufsz, "* Reduces the effect of Cathedrals.\n");
  }
  if (game.rtech.colosseum_plus == i) {
    cat_snprintf(buf, bufsz, "* Improves the effect of Colosseums.\n");
  }
  if (game.rtech.temple_plus == i) {
    cat_snprintf(buf, bufsz, "* Improves the effect of Temples.\n");
  }

  // Pairs a tech flag with the flag of the units that profit from it, so the line can name those
  // units.
  static const struct {
    enum tech_flag_id flag;
    int unit_flag;
  } unit_lines[] = {
      {TF_BRIDGE, F_SETTLERS},   {TF_FORTRESS, F_SETTLERS},
      {TF_RAILROAD, F_SETTLERS}, {TF_FARMLAND, F_SETTLERS},
      {TF_AIRBASE, F_AIRBASE},
  };
  for (const auto &line : unit_lines) {
    if (!tech_flag(i, line.flag)) {
      continue;
    }

    char *units_str = get_units_with_flag_string(line.unit_flag);

    // A null string means there is no unit to name, and the line is skipped. Otherwise the string
    // belongs to this function and is freed once the line has been added.
    if (units_str) {
      char text[256];

      if (line.flag == TF_BRIDGE) {
        my_snprintf(text, sizeof(text),
                    "* Allows %s to build roads on river squares.\n",
                    units_str);
      } else if (line.flag == TF_FORTRESS) {
        my_snprintf(text, sizeof(text), "* Allows %s to build fortresses.\n",
                    units_str);
      } else if (line.flag == TF_RAILROAD) {
        my_snprintf(text, sizeof(text),
                    "* Allows %s to upgrade roads to railroads.\n", units_str);
      } else if (line.flag == TF_FARMLAND) {
        my_snprintf(text, sizeof(text),
                    "* Allows %s to upgrade irrigation to farmland.\n",
                    units_str);
      } else {
        // Takes whatever flag is left, which is TF_AIRBASE with the present table. A new row in
        // unit_lines needs a branch of its own above, or it would be described as building
        // airbases.
        my_snprintf(text, sizeof(text), "* Allows %s to build airbases.\n",
                    units_str);
      }
      cat_snprintf(buf, bufsz, "%s", text);
      qv_free(units_str);
    }
  }
}

void helptext_terrain(char *buf, size_t bufsz, int i, const char *user_text)
{
  qv_assert(buf && user_text);
  buf[0] = '\0';
  // The index is checked before tile_types is read. Out of range gives an empty buf, without
  // user_text, unlike helptext_unit.
  if (i < 0 || i >= T_COUNT) {
    return;
  }
  if (tile_types[i].helptext) {
    cat_snprintf(buf, bufsz, "%s\n\n", tile_types[i].helptext);
  }
  cat_snprintf(buf, bufsz, "%s", user_text);
  wordwrap_string(buf, WRAP_COLUMN);
}

// Puts the ruleset's text, if there is one, before user_text. The index is not checked here, so
// callers must pass an existing government.
void helptext_government(char *buf, size_t bufsz, int i, const char *user_text)
{
  qv_assert(buf && user_text);
  buf[0] = '\0';
  if (get_government(i)->helptext) {
    cat_snprintf(buf, bufsz, "%s\n\n", get_government(i)->helptext);
  }
  cat_snprintf(buf, bufsz, "%s", user_text);
  wordwrap_string(buf, WRAP_COLUMN);
}

// Lists the upkeep costs above 0: shield 1, food 0, unhappy 1 and gold 0 give "1 shield, 1
// unhappy". The result lies in a static buffer, so it must be used or copied before the next call.
const char *helptext_unit_upkeep_str(int i)
{
  static char buf[128];
  const struct unit_type *utype = get_unit_type(i);
  const struct {
    int amount;
    const char *what;
  } costs[] = {{utype->shield_cost, "shield"},
               {utype->food_cost, "food"},
               {utype->happy_cost, "unhappy"},
               {utype->gold_cost, "gold"}};

  buf[0] = '\0';
  for (const auto &c : costs) {
    if (c.amount > 0) {
      cat_snprintf(buf, sizeof(buf), "%s%d %s", buf[0] != '\0' ? ", " : "",
                   c.amount, c.what);
    }
  }
  // A unit with no upkeep shows "0" rather than an empty string.
  if (buf[0] == '\0') {
    sz_strlcpy(buf, "0");
  }
  return buf;
}
