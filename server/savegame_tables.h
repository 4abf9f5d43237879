/*
 * savegame_tables: records of a saved game described by tables of entries,
 * walked by one save and one load routine.
 *
 * A table lists a record's entries in the order the file holds them.  Each
 * entry gives its key (after the record's prefix, "player3.c0." for the
 * first city of player 3), where its value lives (a member of the record's
 * object, a member of the record itself, or a global), its type, what load
 * uses when it is absent (or that it is required), and the range load
 * accepts.  What a value cannot say in those terms stays a function the
 * entry names: a custom entry's save and load, a default or range taken
 * from the record, a step after the value is read, the conditions of its
 * presence.
 *
 * Load walks the table in phases: the early entries first (values that
 * entries before them depend on), then the rest in file order, then the
 * late ones (values whose defaults depend on entries after them).
 *
 * A record type Rec has a member obj, a pointer to the object saved; the
 * members of an entry's place are followed from *obj, or from the record
 * itself when the first member belongs to Rec; a place that starts with a
 * pointer to an object is that global.
 */
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "registry.h"
#include "savegame_internal.h"
#include "support.h"

enum class save_type {
  integer,
  boolean,
  string,
  custom,
  /* Another table of the same record, inline. */
  group
};

enum class save_phase {
  early,
  normal,
  late,
  last
};

template <typename Rec> struct save_entry;

/* A table: its entries in file order. */
template <typename Rec> struct save_table {
  const save_entry<Rec> *entries;
  int count;
};

template <typename Rec, size_t N>
constexpr save_table<Rec> table_of(const save_entry<Rec> (&entries)[N])
{
  return {entries, static_cast<int>(N)};
}

template <typename Rec> struct save_entry {
  const char *key;
  save_type type;
  /* Integers and booleans: entries key0 .. key<count - 1> of an array
   * member; 0 for one value. */
  int count = 0;
  bool required = true;
  int def = 0;
  const char *sdef = nullptr;
  /* Absent: the value in memory before the load stays its default. */
  bool def_current = false;
  int (*def_of)(const Rec &) = nullptr;
  const char *(*sdef_of)() = nullptr;
  bool ranged = false;
  int lo = 0, hi = 0;
  void (*range_of)(const Rec &, int *lo, int *hi) = nullptr;
  /* Strings: characters kept of a longer text. */
  int keep = -1;
  /* Both ways: the entry is in the file only when this holds. */
  bool (*when)(const Rec &) = nullptr;
  /* Load only: the entry is looked up only when this holds (what the
   * load takes from the file); else the value stays as it is. */
  bool (*load_when)(const Rec &) = nullptr;
  /* Load only: the file holds the entry only when this holds (its version
   * or capabilities); else the value becomes absent_value. */
  bool (*present)(const Rec &) = nullptr;
  int absent_value = 0;
  save_phase phase = save_phase::normal;

  int (*get)(const Rec &, int index) = nullptr;
  void (*set)(Rec &, int index, int value) = nullptr;
  const char *(*get_str)(const Rec &) = nullptr;
  void (*set_str)(Rec &, const char *value, int keep) = nullptr;
  /* Custom entries; prefix is the record's. */
  void (*save)(const Rec &, struct section_file *,
               const std::string &prefix) = nullptr;
  void (*load)(Rec &, save_reader &, const std::string &prefix) = nullptr;
  /* After the value was read: checks and values that follow from it. */
  void (*then)(Rec &, save_reader &, const std::string &path) = nullptr;
  const save_table<Rec> *group = nullptr;

  /* Modifiers, for tables written as one expression per entry. */
  constexpr save_entry optional(int value) const
  {
    save_entry e = *this;
    e.required = false;
    e.def = value;
    return e;
  }
  constexpr save_entry optional(const char *value) const
  {
    save_entry e = *this;
    e.required = false;
    e.sdef = value;
    return e;
  }
  constexpr save_entry optional_from(int (*f)(const Rec &)) const
  {
    save_entry e = *this;
    e.required = false;
    e.def_of = f;
    return e;
  }
  constexpr save_entry optional_from(const char *(*f)()) const
  {
    save_entry e = *this;
    e.required = false;
    e.sdef_of = f;
    return e;
  }
  constexpr save_entry keeps_current() const
  {
    save_entry e = *this;
    e.required = false;
    e.def_current = true;
    return e;
  }
  constexpr save_entry range(int min, int max) const
  {
    save_entry e = *this;
    e.ranged = true;
    e.lo = min;
    e.hi = max;
    return e;
  }
  constexpr save_entry range_from(void (*f)(const Rec &, int *, int *)) const
  {
    save_entry e = *this;
    e.ranged = true;
    e.range_of = f;
    return e;
  }
  constexpr save_entry kept(int characters) const
  {
    save_entry e = *this;
    e.keep = characters;
    return e;
  }
  constexpr save_entry only_when(bool (*f)(const Rec &)) const
  {
    save_entry e = *this;
    e.when = f;
    return e;
  }
  constexpr save_entry loaded_when(bool (*f)(const Rec &)) const
  {
    save_entry e = *this;
    e.load_when = f;
    return e;
  }
  constexpr save_entry present_if(bool (*f)(const Rec &), int absent) const
  {
    save_entry e = *this;
    e.present = f;
    e.absent_value = absent;
    return e;
  }
  constexpr save_entry early() const
  {
    save_entry e = *this;
    e.phase = save_phase::early;
    return e;
  }
  constexpr save_entry late() const
  {
    save_entry e = *this;
    e.phase = save_phase::late;
    return e;
  }
  constexpr save_entry last() const
  {
    save_entry e = *this;
    e.phase = save_phase::last;
    return e;
  }
  constexpr save_entry then_do(void (*f)(Rec &, save_reader &,
                                         const std::string &)) const
  {
    save_entry e = *this;
    e.then = f;
    return e;
  }
};

/* ---- places ------------------------------------------------------------- */

namespace save_places {

template <typename T> struct member_class;
template <typename C, typename T> struct member_class<T C::*> {
  using type = C;
};

template <typename T> auto &deref(T &value)
{
  if constexpr (std::is_pointer_v<T>) {
    return *value;
  } else {
    return value;
  }
}

template <auto M, auto... Rest, typename T> auto &follow(T &object)
{
  if constexpr (sizeof...(Rest) == 0) {
    return object.*M;
  } else {
    return follow<Rest...>(deref(object.*M));
  }
}

/* The place of the value in the record. */
template <typename Rec, auto M, auto... Rest> auto &ref(Rec &rec)
{
  if constexpr (!std::is_member_pointer_v<decltype(M)>) {
    /* A global, or members of one: <&game, &zyr_game::gold> (a pointer
     * to a member of a global is not taken as a template argument by
     * every compiler). */
    if constexpr (sizeof...(Rest) == 0) {
      return *M;
    } else {
      return follow<Rest...>(*M);
    }
  } else if constexpr (std::is_same_v<typename member_class<decltype(M)>::type,
                                      Rec>) {
    return follow<M, Rest...>(rec);
  } else {
    return follow<M, Rest...>(*rec.obj);
  }
}

template <typename Rec, auto... M> auto &cref(const Rec &rec)
{
  return ref<Rec, M...>(const_cast<Rec &>(rec));
}

template <typename T> constexpr int count_of()
{
  if constexpr (std::is_array_v<T>) {
    return static_cast<int>(std::extent_v<T>);
  } else {
    return 0;
  }
}

template <typename T> T &element(T &value, int)
{
  return value;
}
template <typename T, size_t N> T &element(T (&values)[N], int index)
{
  return values[index];
}

template <typename Rec, auto... M> int get_int(const Rec &rec, int index)
{
  return static_cast<int>(element(cref<Rec, M...>(rec), index));
}

template <typename Rec, auto... M> void set_int(Rec &rec, int index, int value)
{
  auto &place = element(ref<Rec, M...>(rec), index);
  using T = std::remove_reference_t<decltype(place)>;

  if constexpr (std::is_same_v<T, bool>) {
    place = value != 0;
  } else {
    place = static_cast<T>(value);
  }
}

template <typename Rec, auto... M> const char *get_str(const Rec &rec)
{
  return cref<Rec, M...>(rec);
}

template <typename Rec, auto... M>
void set_str(Rec &rec, const char *value, int keep)
{
  auto &place = ref<Rec, M...>(rec);
  constexpr size_t N = std::extent_v<std::remove_reference_t<decltype(place)>>;
  static_assert(N > 0, "a string lives in a char array");
  const size_t n = keep >= 0 && static_cast<size_t>(keep) < N
                       ? static_cast<size_t>(keep) + 1
                       : N;

  mystrlcpy(place, value, n);
}

} // namespace save_places

/* ---- entries ------------------------------------------------------------ */

/* The kinds of entry of the tables of record Rec. */
template <typename Rec> struct save_fields {
  /* An integer (any integral or enum member, or an array of them). */
  template <auto... M>
  static constexpr save_entry<Rec> integer(const char *key)
  {
    save_entry<Rec> e{key, save_type::integer};

    e.count = save_places::count_of<std::remove_reference_t<
        decltype(save_places::ref<Rec, M...>(std::declval<Rec &>()))>>();
    e.get = save_places::get_int<Rec, M...>;
    e.set = save_places::set_int<Rec, M...>;
    return e;
  }

  template <auto... M>
  static constexpr save_entry<Rec> boolean(const char *key)
  {
    save_entry<Rec> e = integer<M...>(key);

    e.type = save_type::boolean;
    return e;
  }

  /* A text in a char array: longer texts are cut to its size. */
  template <auto... M> static constexpr save_entry<Rec> text(const char *key)
  {
    save_entry<Rec> e{key, save_type::string};

    e.get_str = save_places::get_str<Rec, M...>;
    e.set_str = save_places::set_str<Rec, M...>;
    return e;
  }

  static constexpr save_entry<Rec>
  custom(const char *key,
         void (*save)(const Rec &, struct section_file *, const std::string &),
         void (*load)(Rec &, save_reader &, const std::string &))
  {
    save_entry<Rec> e{key, save_type::custom};

    e.save = save;
    e.load = load;
    return e;
  }

  static constexpr save_entry<Rec> group(const char *key,
                                         const save_table<Rec> *table)
  {
    save_entry<Rec> e{key, save_type::group};

    e.group = table;
    return e;
  }
};

/* ---- the walks ---------------------------------------------------------- */

namespace save_walk {

std::string path_of(const std::string &prefix, const char *key, int index);
void insert_int(struct section_file *file, bool boolean, int value,
                const std::string &path);
void insert_str(struct section_file *file, const char *value,
                const std::string &path);
int read_int(save_reader &rd, const std::string &path, bool required, int def,
             bool ranged, int lo, int hi);
const char *read_str(save_reader &rd, const std::string &path, bool required,
                     const char *def);
void mark(save_reader &rd, const std::string &path);

} // namespace save_walk

template <typename Rec>
void save_record(const save_table<Rec> &table, const Rec &rec,
                 struct section_file *file, const std::string &prefix)
{
  for (int i = 0; i < table.count; i++) {
    const save_entry<Rec> &e = table.entries[i];

    if (e.when && !e.when(rec)) {
      continue;
    }
    switch (e.type) {
    case save_type::integer:
    case save_type::boolean:
      for (int j = 0; j < (e.count > 0 ? e.count : 1); j++) {
        save_walk::insert_int(
            file, e.type == save_type::boolean, e.get(rec, j),
            save_walk::path_of(prefix, e.key, e.count > 0 ? j : -1));
      }
      break;
    case save_type::string:
      save_walk::insert_str(file, e.get_str(rec),
                            save_walk::path_of(prefix, e.key, -1));
      break;
    case save_type::custom:
      if (e.save) {
        e.save(rec, file, prefix);
      }
      break;
    case save_type::group:
      save_record(*e.group, rec, file, prefix);
      break;
    }
  }
}

template <typename Rec>
void load_entry(const save_entry<Rec> &e, Rec &rec, save_reader &rd,
                const std::string &prefix)
{
  if (e.when && !e.when(rec)) {
    return;
  }
  if (e.load_when && !e.load_when(rec)) {
    return;
  }
  if (e.present && !e.present(rec)) {
    e.set(rec, 0, e.absent_value);
    return;
  }
  const std::string path =
      save_walk::path_of(prefix, e.key, e.count > 0 ? 0 : -1);

  switch (e.type) {
  case save_type::integer:
  case save_type::boolean: {
    int lo = e.lo, hi = e.hi;

    if (e.range_of) {
      e.range_of(rec, &lo, &hi);
    }
    for (int j = 0; j < (e.count > 0 ? e.count : 1); j++) {
      const int def = e.def_of        ? e.def_of(rec)
                      : e.def_current ? e.get(rec, j)
                                      : e.def;
      const int value = save_walk::read_int(
          rd, j == 0 ? path : save_walk::path_of(prefix, e.key, j), e.required,
          def, e.ranged, lo, hi);

      e.set(rec, j, e.type == save_type::boolean ? value != 0 : value);
    }
    break;
  }
  case save_type::string:
    e.set_str(rec,
              save_walk::read_str(rd, path, e.required,
                                  e.sdef_of ? e.sdef_of() : e.sdef),
              e.keep);
    break;
  case save_type::custom:
    if (e.load) {
      e.load(rec, rd, prefix);
    }
    break;
  case save_type::group:
    break;
  }
  if (e.then) {
    e.then(rec, rd, path);
  }
}

template <typename Rec>
void load_phase(const save_table<Rec> &table, save_phase phase, Rec &rec,
                save_reader &rd, const std::string &prefix)
{
  for (int i = 0; i < table.count; i++) {
    const save_entry<Rec> &e = table.entries[i];

    if (e.type == save_type::group) {
      load_phase(*e.group, phase, rec, rd, prefix);
    } else if (e.phase == phase) {
      load_entry(e, rec, rd, prefix);
    }
  }
}

template <typename Rec>
void load_record(const save_table<Rec> &table, Rec &rec, save_reader &rd,
                 const std::string &prefix)
{
  for (save_phase phase : {save_phase::early, save_phase::normal,
                           save_phase::late, save_phase::last}) {
    load_phase(table, phase, rec, rd, prefix);
  }
}

/* Looks up every entry of a record the file holds but the game does not
 * use (slots past the last player), so that none counts as unused. */
template <typename Rec>
void mark_record(const save_table<Rec> &table, save_reader &rd,
                 const std::string &prefix)
{
  for (int i = 0; i < table.count; i++) {
    const save_entry<Rec> &e = table.entries[i];

    if (e.type == save_type::group) {
      mark_record(*e.group, rd, prefix);
    } else {
      save_walk::mark(rd, save_walk::path_of(prefix, e.key, -1));
    }
  }
}

/* ---- what the tables say, for checks ------------------------------------ */

/* An entry whose value load bounds, at the path of one record of the game
 * in memory, with its bounds there. */
struct save_ranged_entry {
  std::string path;
  int lo, hi;
};

template <typename Rec>
void collect_ranged(const save_table<Rec> &table, const Rec &rec,
                    const std::string &prefix,
                    std::vector<save_ranged_entry> *out)
{
  for (int i = 0; i < table.count; i++) {
    const save_entry<Rec> &e = table.entries[i];

    if (e.type == save_type::group) {
      collect_ranged(*e.group, rec, prefix, out);
      continue;
    }
    if (!e.ranged || (e.when && !e.when(rec))) {
      continue;
    }
    int lo = e.lo, hi = e.hi;

    if (e.range_of) {
      e.range_of(rec, &lo, &hi);
    }
    for (int j = 0; j < (e.count > 0 ? e.count : 1); j++) {
      out->push_back(
          {save_walk::path_of(prefix, e.key, e.count > 0 ? j : -1), lo, hi});
    }
  }
}

/* Every ranged entry of every table, at the first record of each kind in
 * the game in memory (which must hold one of each). */
std::vector<save_ranged_entry> savegame_ranged_entries();
void savegame_ranged_game_entries(std::vector<save_ranged_entry> *out);
void savegame_ranged_player_entries(std::vector<save_ranged_entry> *out);
