// Section files: the in-memory store, its index, the lookups and inserts.
// The reader is in registry_read.cpp, the writer in registry_write.cpp.

#include "registry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "mem.h"
#include "registry_store.h"
#include "sbuffer.h"
#include "support.h"

namespace {

// Paths are formatted into buffers of this size.
constexpr size_t PATH_BUFFER_SIZE = 1024;
static_assert(SECFILE_MAX_PATH_LEN < PATH_BUFFER_SIZE);

// An entry stays this small: a loaded file holds hundreds of thousands.
static_assert(sizeof(struct entry) <= 3 * sizeof(void *));

[[noreturn]] void secfile_fatal_exit()
{
  exit(EXIT_FAILURE);
}

} // namespace

const char *secfile_filename(const struct section_file *file)
{
  return file->filename != nullptr ? file->filename : "(anonymous)";
}

void section_file_init(struct section_file *file)
{
  file->filename = nullptr;
  file->num_entries = 0;
  file->sections = section_list{nullptr, nullptr, 0};
  // The store is made on first use, so that a file that stays empty (a
  // failed load) holds no memory.
  file->store = nullptr;
}

struct secfile_store *secfile_store_of(struct section_file *file)
{
  if (file->store == nullptr) {
    file->store = new secfile_store;
  }
  return file->store;
}

struct sbuffer *secfile_sb(struct section_file *file)
{
  struct secfile_store *store = secfile_store_of(file);

  if (store->sb == nullptr) {
    store->sb = sbuf_new();
  }
  return store->sb;
}

void section_file_free(struct section_file *file)
{
  struct secfile_store *store = file->store;

  if (store != nullptr) {
    if (store->indexed && file->num_entries != store->num_entries_hashbuild) {
      die("sectionfile %s has more entries than when hash built",
          secfile_filename(file));
    }
    for (struct entry *block : store->blocks) {
      qv_free(block);
    }
    // Sections and runs live in the block allocator.
    sbuf_free(store->sb);
    delete store;
    file->store = nullptr;
  }
  file->sections = section_list{nullptr, nullptr, 0};
  qv_free(file->filename);
  file->filename = nullptr;
  file->num_entries = 0;
}

struct section *secfile_new_section(struct section_file *file,
                                    const char *name)
{
  void *mem = sbuf_malloc(secfile_sb(file), sizeof(struct section));
  struct section *psection = new (mem) section{};
  psection->name = sbuf_strdup(secfile_sb(file), name);
  psection->entries = entry_list{nullptr, nullptr, 0};
  psection->next = nullptr;
  struct section_list &list = file->sections;
  if (list.tail == nullptr) {
    list.head = psection;
  } else {
    list.tail->next = psection;
  }
  list.tail = psection;
  list.count++;
  return psection;
}

struct entry *secfile_new_entry_named(struct section_file *file,
                                      struct section *psection, char *name)
{
  struct secfile_store *store = secfile_store_of(file);
  const std::uint32_t ordinal = store->num_made;

  if (ordinal == UINT32_MAX) {
    die("sectionfile %s has too many entries", secfile_filename(file));
  }
  if (ordinal % SECFILE_ENTRY_BLOCK == 0) {
    store->blocks.push_back(static_cast<struct entry *>(
        qv_malloc(SECFILE_ENTRY_BLOCK * sizeof(struct entry))));
  }
  struct entry *pentry = store->blocks.back() + ordinal % SECFILE_ENTRY_BLOCK;
  // No value, never looked up, no comment.
  new (pentry) entry{};
  pentry->name = name;

  // The section's last run goes on when this entry lies right after it.
  struct entry_list &list = psection->entries;
  struct entry_run *tail = list.tail;
  if (tail != nullptr && tail->ordinal + tail->count == ordinal
      && ordinal % SECFILE_ENTRY_BLOCK != 0) {
    tail->count++;
  } else {
    struct entry_run *run = static_cast<struct entry_run *>(
        sbuf_malloc(secfile_sb(file), sizeof(struct entry_run)));
    *run = entry_run{pentry, 1, ordinal, nullptr};
    if (tail == nullptr) {
      list.head = run;
    } else {
      tail->next = run;
    }
    list.tail = run;
    store->run_starts.push_back(secfile_store::run_start{ordinal, psection});
  }
  list.count++;
  store->num_made++;
  file->num_entries++;
  return pentry;
}

// A new entry at the end of the section, named by a copy of the text.
static struct entry *secfile_new_entry(struct section_file *file,
                                       struct section *psection,
                                       const char *name)
{
  return secfile_new_entry_named(file, psection,
                                 sbuf_strdup(secfile_sb(file), name));
}

// Counts a lookup of the entry.
static void mark_used(struct entry *pentry)
{
  if (pentry->used < (1u << 30) - 1) {
    pentry->used++;
  }
}

/**************************************************************************
  Index
**************************************************************************/

namespace {

// The entry of an ordinal.
inline struct entry *entry_at(const struct secfile_store &store,
                              std::uint32_t ordinal)
{
  return store.blocks[ordinal / SECFILE_ENTRY_BLOCK]
         + ordinal % SECFILE_ENTRY_BLOCK;
}

// The section of the entry with an ordinal.
const struct section *section_at(const struct secfile_store &store,
                                 std::uint32_t ordinal)
{
  auto after = std::upper_bound(
      store.run_starts.begin(), store.run_starts.end(), ordinal,
      [](std::uint32_t o, const secfile_store::run_start &r) {
        return o < r.ordinal;
      });
  return (after - 1)->psection;
}

// The slot a hash starts its search at, in a table of n slots: the hash
// is mixed so that the high bits depend on all of it, then scaled to n.
inline size_t home_slot(std::uint32_t hash, size_t n)
{
  std::uint32_t h = hash;
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  return static_cast<size_t>((static_cast<std::uint64_t>(h) * n) >> 32);
}

// Is the path "section.entry" (of length len) the one of the entry in the
// section?  A section name may hold a '.', so the path is split where the
// entry's name would start.
bool has_path(const struct section *psection, const struct entry *pentry,
              const char *path, size_t len)
{
  const size_t namelen = strlen(pentry->name);
  if (namelen + 1 > len) {
    return false;
  }
  const size_t seclen = len - namelen - 1;
  return path[seclen] == '.'
         && memcmp(path + seclen + 1, pentry->name, namelen) == 0
         && strncmp(path, psection->name, seclen) == 0
         && psection->name[seclen] == '\0';
}

// Do the two entries of the sections have the same path?
bool same_path(const struct section *s1, const struct entry *e1,
               const struct section *s2, const struct entry *e2)
{
  if (s1 == s2) {
    return strcmp(e1->name, e2->name) == 0;
  }
  std::string path(s2->name);

  path += '.';
  path += e2->name;
  return has_path(s1, e1, path.c_str(), path.size());
}

} // namespace

void secfilehash_build_from(struct section_file *file, bool allow_duplicates,
                            const std::vector<std::uint32_t> &hashes)
{
  struct secfile_store &store = *secfile_store_of(file);
  // Two thirds full at most: short searches, also for paths that are
  // missing.
  const size_t n = std::max<size_t>(16, hashes.size() + hashes.size() / 2);
  int num_duplicates = 0;

  store.slots.assign(n, secfile_store::slot{0, 0});
  store.indexed = true;
  store.num_entries_hashbuild = file->num_entries;

  // In file order (sections, then their entries), which decides which of
  // the entries of one path wins.  That is the order of making unless a
  // section was opened again after another.
  const size_t count = hashes.size();
  std::vector<std::uint32_t> order;
  bool in_order = true;
  std::uint32_t expect = 0;

  qv_assert(count == store.num_made);
  section_list_iterate(file->sections, psection) {
    for (const struct entry_run *run = psection->entries.head;
         run != nullptr && in_order; run = run->next) {
      in_order = run->ordinal == expect;
      expect += run->count;
    }
  } section_list_iterate_end;
  if (!in_order) {
    order.reserve(count);
    section_list_iterate(file->sections, psection) {
      for (const struct entry_run *run = psection->entries.head;
           run != nullptr; run = run->next) {
        for (std::uint32_t k = 0; k < run->count; k++) {
          order.push_back(run->ordinal + k);
        }
      }
    } section_list_iterate_end;
  }
  auto ordinal_at = [&](size_t k) {
    return in_order ? static_cast<std::uint32_t>(k) : order[k];
  };

  // The slots are met in no order: ask for the slot of an entry a little
  // ahead of the one being placed.
  constexpr size_t AHEAD = 16;
  for (size_t k = 0; k < count; k++) {
    if (k + AHEAD < count) {
      __builtin_prefetch(
          &store.slots[home_slot(hashes[ordinal_at(k + AHEAD)], n)], 1);
    }
    const std::uint32_t ordinal = ordinal_at(k);
    const std::uint32_t hash = hashes[ordinal];
    size_t i = home_slot(hash, n);

    for (;;) {
      secfile_store::slot &slot = store.slots[i];
      if (slot.ref == 0) {
        slot = secfile_store::slot{hash, ordinal + 1};
        break;
      }
      if (slot.hash == hash
          && same_path(section_at(store, slot.ref - 1),
                       entry_at(store, slot.ref - 1),
                       section_at(store, ordinal), entry_at(store, ordinal))) {
        const struct entry *pentry = entry_at(store, ordinal);
        if (!allow_duplicates) {
          freelog(LOG_FATAL,
                  "Tried to insert same value twice: %s.%s (sectionfile %s)",
                  section_at(store, ordinal)->name, pentry->name,
                  secfile_filename(file));
          secfile_fatal_exit();
        }
        // The earlier entry is shadowed: never report it as unused.
        entry_at(store, slot.ref - 1)->used = 1;
        slot.ref = ordinal + 1;
        num_duplicates++;
        break;
      }
      i = i + 1 == n ? 0 : i + 1;
    }
  }

  if (num_duplicates > 0) {
    freelog(LOG_DEBUG, "Hash duplicates during build: %d", num_duplicates);
  }
}

/**************************************************************************
  Lookups
**************************************************************************/

// Formats a path into buf; false (logged) when it is longer than a path
// may be.
static bool format_path(const struct section_file *file, char *buf,
                        const char *path, va_list ap)
    __attribute__((format(printf, 3, 0)));
static bool format_path(const struct section_file *file, char *buf,
                        const char *path, va_list ap)
{
  buf[0] = '\0';
  int len = vsnprintf(buf, PATH_BUFFER_SIZE, path, ap);
  if (len < 0) {
    buf[0] = '\0';
  }
  if (len < 0 || static_cast<size_t>(len) > SECFILE_MAX_PATH_LEN) {
    freelog(
        LOG_ERROR,
        "sectionfile %s: path longer than %d characters refused: \"%.40s...\"",
        secfile_filename(file), SECFILE_MAX_PATH_LEN, buf);
    return false;
  }
  return true;
}

// In a function taking (file, ..., path, ...): formats the path into the
// new buffer buf and sets the new flag ok.
#define SECFILE_FORMAT_PATH(file, path, buf, ok)                              \
  char buf[PATH_BUFFER_SIZE];                                                 \
  bool ok;                                                                    \
  do {                                                                        \
    va_list secfile_ap_;                                                      \
    va_start(secfile_ap_, path);                                              \
    ok = format_path(file, buf, path, secfile_ap_);                           \
    va_end(secfile_ap_);                                                      \
  } while (false)

// The entry at the path, or none.
static struct entry *
section_file_lookup_internal(const struct section_file *file,
                             const char *fullpath)
{
  size_t len = strlen(fullpath);

  // The first element of a vector is the plain entry.
  if (len >= 2 && fullpath[len - 2] == ',' && fullpath[len - 1] == '0') {
    len -= 2;
  }

  const struct secfile_store *store = file->store;
  if (store != nullptr && store->indexed) {
    const std::uint32_t h = secfile_path_hash(fullpath, len);
    const size_t n = store->slots.size();

    for (size_t i = home_slot(h, n); store->slots[i].ref != 0;
         i = i + 1 == n ? 0 : i + 1) {
      const secfile_store::slot &slot = store->slots[i];
      if (slot.hash == h) {
        struct entry *pentry = entry_at(*store, slot.ref - 1);
        if (has_path(section_at(*store, slot.ref - 1), pentry, fullpath,
                     len)) {
          return pentry;
        }
      }
    }
    return nullptr;
  }

  // A file being built by inserts: split at the first '.'.
  const char *dot = static_cast<const char *>(memchr(fullpath, '.', len));
  if (dot == nullptr) {
    return nullptr;
  }
  const size_t seclen = static_cast<size_t>(dot - fullpath);
  const char *ename = dot + 1;
  const size_t enamelen = len - seclen - 1;
  section_list_iterate(file->sections, psection) {
    if (strncmp(psection->name, fullpath, seclen) == 0
        && psection->name[seclen] == '\0') {
      entry_list_iterate(psection->entries, pentry) {
        if (strncmp(pentry->name, ename, enamelen) == 0
            && pentry->name[enamelen] == '\0') {
          return pentry;
        }
      } entry_list_iterate_end;
      return nullptr;
    }
  } section_list_iterate_end;
  return nullptr;
}

namespace {

enum class want {
  INT,
  STR,
  ANY
};

// How a lookup treats what it finds: is a missing entry fatal, and which
// type must the entry have.
struct lookup_rule {
  bool required;
  want type;
};

constexpr lookup_rule INT_REQUIRED = {true, want::INT};
constexpr lookup_rule INT_DEFAULT = {false, want::INT};
constexpr lookup_rule STR_REQUIRED = {true, want::STR};
constexpr lookup_rule STR_DEFAULT = {false, want::STR};
constexpr lookup_rule ANY_REQUIRED = {true, want::ANY};
constexpr lookup_rule ANY_OPTIONAL = {false, want::ANY};

// The fatal message for an entry of the other type than the rule wants.
void log_wrong_type(const lookup_rule &rule, const char *filename,
                    const char *path)
{
  if (rule.type == want::INT) {
    if (rule.required) {
      freelog(LOG_FATAL,
              "sectionfile %s entry '%s' doesn't contain an integer", filename,
              path);
    } else {
      freelog(LOG_FATAL,
              "sectionfile %s contains a '%s', but string not integer",
              filename, path);
    }
  } else if (rule.required) {
    freelog(LOG_FATAL, "sectionfile %s entry '%s' doesn't contain a string",
            filename, path);
  } else {
    freelog(LOG_FATAL,
            "sectionfile %s contains a '%s', but integer not string", filename,
            path);
  }
}

} // namespace

// The entry at the formatted path (ok false: the path was refused, which
// counts as missing), counted as used; none when missing and not required.
static struct entry *lookup_checked(struct section_file *file, const char *buf,
                                    bool ok, const lookup_rule &rule)
{
  struct entry *pentry =
      ok ? section_file_lookup_internal(file, buf) : nullptr;
  if (pentry == nullptr) {
    if (rule.required) {
      freelog(LOG_FATAL, "sectionfile %s doesn't contain a '%s' entry",
              secfile_filename(file), buf);
      secfile_fatal_exit();
    }
    return nullptr;
  }
  mark_used(pentry);
  bool is_string = (pentry->svalue != nullptr);
  if ((rule.type == want::INT && is_string)
      || (rule.type == want::STR && !is_string)) {
    log_wrong_type(rule, secfile_filename(file), buf);
    secfile_fatal_exit();
  }
  return pentry;
}

int secfile_lookup_int(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return lookup_checked(file, buf, ok, INT_REQUIRED)->ivalue;
}

int secfile_lookup_int_default(struct section_file *file, int def,
                               const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, INT_DEFAULT);
  return pentry != nullptr ? pentry->ivalue : def;
}

char *secfile_lookup_str(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return lookup_checked(file, buf, ok, STR_REQUIRED)->svalue;
}

const char *secfile_lookup_str_default(struct section_file *file,
                                       const char *def, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, STR_DEFAULT);
  return pentry != nullptr ? pentry->svalue : def;
}

char *secfile_lookup_str_int(struct section_file *file, int *ival,
                             const char *path, ...)
{
  qv_assert(ival != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, ANY_REQUIRED);
  if (pentry->svalue == nullptr) {
    *ival = pentry->ivalue;
  }
  return pentry->svalue;
}

enum secfile_number secfile_lookup_number(struct section_file *file, int *ival,
                                          const char *path, ...)
{
  qv_assert(ival != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, ANY_OPTIONAL);
  if (pentry == nullptr) {
    return SECFILE_NO_ENTRY;
  }
  if (pentry->svalue != nullptr) {
    return SECFILE_STRING;
  }
  if (pentry->bad_integer) {
    return SECFILE_BAD_INTEGER;
  }
  *ival = pentry->ivalue;
  return SECFILE_INTEGER;
}

// The boolean of an integer entry; other values than 0 and 1 are logged and
// changed to 1.
static bool entry_bool(struct entry *pentry, const char *buf)
{
  if (pentry->ivalue != 0 && pentry->ivalue != 1) {
    freelog(LOG_ERROR, "Value read for key %s isn't boolean: %d", buf,
            pentry->ivalue);
    pentry->ivalue = 1;
  }
  return pentry->ivalue != 0;
}

bool secfile_lookup_bool(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return entry_bool(lookup_checked(file, buf, ok, INT_REQUIRED), buf);
}

bool secfile_lookup_bool_default(struct section_file *file, bool def,
                                 const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, INT_DEFAULT);
  return pentry != nullptr ? entry_bool(pentry, buf) : def;
}

bool section_file_lookup(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return lookup_checked(file, buf, ok, ANY_OPTIONAL) != nullptr;
}

// The number of entries path, path,1, path,2 ... (not counted as used).
static int vec_dimen(const struct section_file *file, const char *fullpath)
{
  char buf[PATH_BUFFER_SIZE];
  int n = 0;
  for (;;) {
    const char *p = fullpath;
    if (n > 0) {
      int len = snprintf(buf, sizeof(buf), "%s,%d", fullpath, n);
      if (len < 0 || static_cast<size_t>(len) > SECFILE_MAX_PATH_LEN) {
        break;
      }
      p = buf;
    }
    if (section_file_lookup_internal(file, p) == nullptr) {
      break;
    }
    n++;
  }
  return n;
}

int secfile_lookup_vec_dimen(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return ok ? vec_dimen(file, buf) : 0;
}

// A new array of the n elements of the vector at the path, each looked up
// with the rule.
static struct entry **lookup_vec(struct section_file *file, const char *buf,
                                 int n, const lookup_rule &rule)
{
  struct entry **res = static_cast<struct entry **>(
      qv_malloc(static_cast<size_t>(n) * sizeof(struct entry *)));
  char elem[PATH_BUFFER_SIZE];
  for (int i = 0; i < n; i++) {
    // Every element path fitted when the vector was measured.
    if (i == 0) {
      mystrlcpy(elem, buf, sizeof(elem));
    } else {
      my_snprintf(elem, sizeof(elem), "%s,%d", buf, i);
    }
    res[i] = lookup_checked(file, elem, true, rule);
  }
  return res;
}

int *secfile_lookup_int_vec(struct section_file *file, int *dimen,
                            const char *path, ...)
{
  qv_assert(dimen != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  *dimen = ok ? vec_dimen(file, buf) : 0;
  if (*dimen == 0) {
    return nullptr;
  }
  struct entry **entries = lookup_vec(file, buf, *dimen, INT_REQUIRED);
  int *res =
      static_cast<int *>(qv_malloc(static_cast<size_t>(*dimen) * sizeof(int)));
  for (int i = 0; i < *dimen; i++) {
    res[i] = entries[i]->ivalue;
  }
  qv_free(entries);
  return res;
}

char **secfile_lookup_str_vec(struct section_file *file, int *dimen,
                              const char *path, ...)
{
  qv_assert(dimen != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  *dimen = ok ? vec_dimen(file, buf) : 0;
  if (*dimen == 0) {
    return nullptr;
  }
  struct entry **entries = lookup_vec(file, buf, *dimen, STR_REQUIRED);
  char **res = static_cast<char **>(
      qv_malloc(static_cast<size_t>(*dimen) * sizeof(char *)));
  for (int i = 0; i < *dimen; i++) {
    res[i] = entries[i]->svalue;
  }
  qv_free(entries);
  return res;
}

char **secfile_get_secnames_prefix(const struct section_file *file,
                                   const char *prefix, int *num)
{
  qv_assert(num != nullptr);
  size_t plen = strlen(prefix);
  std::vector<char *> names;
  section_list_iterate(file->sections, psection) {
    if (strncmp(psection->name, prefix, plen) == 0) {
      names.push_back(psection->name);
    }
  } section_list_iterate_end;

  *num = static_cast<int>(names.size());
  if (names.empty()) {
    return nullptr;
  }
  char **res = static_cast<char **>(qv_malloc(names.size() * sizeof(char *)));
  memcpy(res, names.data(), names.size() * sizeof(char *));
  return res;
}

void section_file_check_unused(struct section_file *file, const char *filename)
{
  bool any = false;
  section_list_iterate(file->sections, psection) {
    entry_list_iterate(psection->entries, pentry) {
      if (pentry->used == 0) {
        if (!any && filename != nullptr) {
          freelog(LOG_VERBOSE, "Unused entries in file %s:", filename);
        }
        any = true;
        freelog(LOG_VERBOSE, "  unused entry: %s.%s", psection->name,
                pentry->name);
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
}

/**************************************************************************
  Inserts
**************************************************************************/

// A new entry at the path (formatted; ok false: refused, nothing is added).
static struct entry *section_file_insert_internal(struct section_file *file,
                                                  char *fullpath, bool ok)
{
  if (!ok) {
    return nullptr;
  }
  char *dot = strchr(fullpath, '.');
  if (dot == nullptr) {
    freelog(LOG_FATAL,
            "Insertion fullpath \"%s\" missing '.' for sectionfile %s",
            fullpath, secfile_filename(file));
    secfile_fatal_exit();
  }
  if (dot == fullpath || dot[1] == '\0') {
    freelog(LOG_FATAL,
            "Insertion fullpath \"%s\" missing %s for sectionfile %s",
            fullpath, dot == fullpath ? "section" : "entry",
            secfile_filename(file));
    secfile_fatal_exit();
  }
  *dot = '\0';
  const char *secname = fullpath;
  const char *ename = dot + 1;

  // Inserts mostly go to the newest section: try it first.  Section names
  // are unique, so the order of the search decides nothing else.
  struct section *psection = nullptr;
  if (file->sections.tail != nullptr
      && strcmp(file->sections.tail->name, secname) == 0) {
    psection = file->sections.tail;
  } else {
    section_list_iterate(file->sections, s) {
      if (strcmp(s->name, secname) == 0) {
        psection = s;
        break;
      }
    } section_list_iterate_end;
  }
  if (psection == nullptr) {
    psection = secfile_new_section(file, secname);
  }
  return secfile_new_entry(file, psection, ename);
}

// Gives a new entry its value and comment.
static void set_entry(struct section_file *file, struct entry *pentry,
                      int ival, const char *sval, const char *comment)
{
  if (pentry == nullptr) {
    return;
  }
  pentry->ivalue = ival;
  pentry->svalue =
      sval != nullptr ? sbuf_strdup(secfile_sb(file), sval) : nullptr;
  if (comment != nullptr) {
    secfile_store_of(file)->comments[pentry] =
        sbuf_strdup(secfile_sb(file), comment);
    pentry->has_comment = true;
  }
}

const char *secfile_entry_comment(const struct section_file *file,
                                  const struct entry *pentry)
{
  if (!pentry->has_comment || file->store == nullptr) {
    return nullptr;
  }
  auto found = file->store->comments.find(pentry);
  return found != file->store->comments.end() ? found->second : nullptr;
}

void secfile_insert_int(struct section_file *file, int val, const char *path,
                        ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr,
            nullptr);
}

void secfile_insert_int_comment(struct section_file *file, int val,
                                const char *comment, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr,
            comment);
}

void secfile_insert_bool(struct section_file *file, int val, const char *path,
                         ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  if (val != 0 && val != 1) {
    freelog(LOG_ERROR, "Trying to insert a non-boolean (%d) at key %s", val,
            buf);
    val = 1;
  }
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr,
            nullptr);
}

void secfile_insert_str(struct section_file *file, const char *sval,
                        const char *path, ...)
{
  qv_assert(sval != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), 0, sval,
            nullptr);
}

void secfile_insert_str_comment(struct section_file *file, const char *sval,
                                const char *comment, const char *path, ...)
{
  qv_assert(sval != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), 0, sval,
            comment);
}
