// Section files: the in-memory store, its index, the lookups and inserts.
// The reader is in registry_read.cpp, the writer in registry_write.cpp.

#include "registry.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "log.h"
#include "mem.h"
#include "registry_store.h"
#include "sbuffer.h"
#include "support.h"

// The index of a loaded file: an open-addressed table of the entries by
// the hash of their path "section.entry".  No path is stored: a slot names
// the entry and its section, and a lookup compares the path it is given
// with the two names.
struct hash_data {
  struct slot {
    std::uint32_t hash;
    std::uint32_t section; // index into sections
    struct entry *pentry;  // none: the slot is free
  };
  std::vector<slot> slots;                // a power of two of them
  std::vector<struct section *> sections; // in file order
  int num_entries_hashbuild;              // num_entries when built
  bool allow_duplicates;
  int num_duplicates;
};

namespace {

// Paths are formatted into buffers of this size.
constexpr size_t PATH_BUFFER_SIZE = 1024;
static_assert(SECFILE_MAX_PATH_LEN < PATH_BUFFER_SIZE);

[[noreturn]] void secfile_fatal_exit()
{
  exit(EXIT_FAILURE);
}

}  // namespace

const char *secfile_filename(const struct section_file *file)
{
  return file->filename != nullptr ? file->filename : "(anonymous)";
}

void section_file_init(struct section_file *file)
{
  file->filename = nullptr;
  file->num_entries = 0;
  section_list_init(&file->sections);
  file->hashd = nullptr;
  // The block allocator is made on first use, so that a file that stays
  // empty (a failed load) holds no memory.
  file->sb = nullptr;
}

struct sbuffer *secfile_sb(struct section_file *file)
{
  if (file->sb == nullptr) {
    file->sb = sbuf_new();
  }
  return file->sb;
}

void section_file_free(struct section_file *file)
{
  if (file->hashd != nullptr) {
    if (file->num_entries != file->hashd->num_entries_hashbuild) {
      die("sectionfile %s has more entries than when hash built",
          secfile_filename(file));
    }
    delete file->hashd;
    file->hashd = nullptr;
  }

  section_list_iterate(file->sections, psection) {
    // The links live in the block allocator with their entries.
    genlist_forget_all(&psection->entries.list);
    psection->~section();
  } section_list_iterate_end;
  section_list_unlink_all(&file->sections);

  sbuf_free(file->sb);
  file->sb = nullptr;
  qv_free(file->filename);
  file->filename = nullptr;
  file->num_entries = 0;
}

struct section *secfile_new_section(struct section_file *file, const char *name)
{
  void *mem = sbuf_malloc(secfile_sb(file), sizeof(struct section));
  struct section *psection = new (mem) section{};
  psection->name = sbuf_strdup(secfile_sb(file), name);
  section_list_insert_back(&file->sections, psection);
  return psection;
}

struct entry *secfile_new_entry(struct section_file *file, struct section *psection,
                                const char *name)
{
  // The entry and its list link in one block.
  struct entry_node {
    struct entry e;
    struct genlist_link link;
  };
  struct entry_node *node = static_cast<struct entry_node *>(
      sbuf_malloc(secfile_sb(file), sizeof(struct entry_node)));
  struct entry *pentry = &node->e;
  pentry->name = sbuf_strdup(secfile_sb(file), name);
  pentry->ivalue = 0;
  pentry->bad_integer = false;
  pentry->svalue = nullptr;
  pentry->used = 0;
  pentry->comment = nullptr;
  genlist_append_link(&psection->entries.list, &node->link, pentry);
  file->num_entries++;
  return pentry;
}


/**************************************************************************
  Index
**************************************************************************/

namespace {

std::uint32_t path_hash(std::uint32_t h, const char *bytes, size_t len)
{
  return secfile_path_hash(h, bytes, len);
}

constexpr std::uint32_t PATH_HASH_START = SECFILE_PATH_HASH_START;

// Is the path "section.entry" the one of the slot?
bool slot_has_path(const struct hash_data &index, const hash_data::slot &s,
                   const char *path)
{
  const char *secname = index.sections[s.section]->name;
  const size_t seclen = strlen(secname);

  return strncmp(path, secname, seclen) == 0 && path[seclen] == '.'
         && strcmp(path + seclen + 1, s.pentry->name) == 0;
}

// Is the slot's path the one of the entry in the section?
bool same_path(const struct hash_data &index, const hash_data::slot &s,
               const struct section *psection, const struct entry *pentry)
{
  if (index.sections[s.section] == psection) {
    return strcmp(s.pentry->name, pentry->name) == 0;
  }
  std::string path(psection->name);

  path += '.';
  path += pentry->name;
  return slot_has_path(index, s, path.c_str());
}

}  // namespace

void secfilehash_build_from(struct section_file *file, bool allow_duplicates,
                            std::vector<secfile_index_record> records)
{
  struct hash_data *hashd = new hash_data;
  size_t nslots = 16;

  while (nslots < records.size() * 2) {
    nslots *= 2;
  }
  hashd->slots.assign(nslots, hash_data::slot{0, 0, nullptr});
  hashd->num_entries_hashbuild = file->num_entries;
  hashd->allow_duplicates = allow_duplicates;
  hashd->num_duplicates = 0;
  file->hashd = hashd;
  section_list_iterate(file->sections, psection) {
    hashd->sections.push_back(psection);
  } section_list_iterate_end;

  // In list order (sections, then their entries), which decides which of
  // the entries of one path wins: a stable sort by section, needed only
  // when a section was opened again after another.
  std::vector<secfile_index_record> ordered;
  bool in_order = true;

  for (size_t k = 1; k < records.size() && in_order; k++) {
    in_order = records[k - 1].section <= records[k].section;
  }
  if (in_order) {
    ordered.swap(records);
  } else {
    std::vector<size_t> first(hashd->sections.size() + 1, 0);

    for (const secfile_index_record &r : records) {
      first[r.section + 1]++;
    }
    for (size_t i = 1; i < first.size(); i++) {
      first[i] += first[i - 1];
    }
    ordered.resize(records.size());
    for (const secfile_index_record &r : records) {
      ordered[first[r.section]++] = r;
    }
    std::vector<secfile_index_record>().swap(records);
  }

  const size_t mask = nslots - 1;

  for (size_t k = 0; k < ordered.size(); k++) {
    const secfile_index_record &r = ordered[k];
    const struct section *psection = hashd->sections[r.section];
    size_t i = r.hash & mask;

    // The slots are met at random: ask for a later one ahead.
    constexpr size_t AHEAD = 16;
    if (k + AHEAD < ordered.size()) {
      __builtin_prefetch(&hashd->slots[ordered[k + AHEAD].hash & mask]);
    }

    // The same path may come from another section too (a section name
    // with a '.' in it): paths are compared whole.
    while (hashd->slots[i].pentry != nullptr
           && !(hashd->slots[i].hash == r.hash
                && same_path(*hashd, hashd->slots[i], psection, r.pentry))) {
      i = (i + 1) & mask;
    }
    hash_data::slot &slot = hashd->slots[i];

    if (slot.pentry == nullptr) {
      slot = hash_data::slot{r.hash, r.section, r.pentry};
    } else if (allow_duplicates) {
      // The earlier entry is shadowed: never report it as unused.
      slot.pentry->used = 1;
      slot.pentry = r.pentry;
      slot.section = r.section;
      hashd->num_duplicates++;
    } else {
      freelog(LOG_FATAL, "Tried to insert same value twice: %s.%s (sectionfile %s)",
              psection->name, r.pentry->name, secfile_filename(file));
      secfile_fatal_exit();
    }
  }

  if (hashd->num_duplicates > 0) {
    freelog(LOG_DEBUG, "Hash duplicates during build: %d", hashd->num_duplicates);
  }
}

void secfilehash_build(struct section_file *file, bool allow_duplicates)
{
  std::vector<secfile_index_record> records;
  std::uint32_t secindex = 0;

  records.reserve(static_cast<size_t>(file->num_entries));
  section_list_iterate(file->sections, psection) {
    const std::uint32_t sechash =
        path_hash(path_hash(PATH_HASH_START, psection->name, strlen(psection->name)),
                  ".", 1);

    entry_list_iterate(psection->entries, pentry) {
      records.push_back(secfile_index_record{
          path_hash(sechash, pentry->name, strlen(pentry->name)), secindex, pentry});
    } entry_list_iterate_end;
    secindex++;
  } section_list_iterate_end;
  secfilehash_build_from(file, allow_duplicates, std::move(records));
}

/**************************************************************************
  Lookups
**************************************************************************/

// Formats a path into buf; false (logged) when it is longer than a path
// may be.
static bool format_path(const struct section_file *file, char *buf, const char *path,
                        va_list ap) __attribute__((format(printf, 3, 0)));
static bool format_path(const struct section_file *file, char *buf, const char *path,
                        va_list ap)
{
  buf[0] = '\0';
  int len = vsnprintf(buf, PATH_BUFFER_SIZE, path, ap);
  if (len < 0) {
    buf[0] = '\0';
  }
  if (len < 0 || static_cast<size_t>(len) > SECFILE_MAX_PATH_LEN) {
    freelog(LOG_ERROR, "sectionfile %s: path longer than %d characters refused: \"%.40s...\"",
            secfile_filename(file), SECFILE_MAX_PATH_LEN, buf);
    return false;
  }
  return true;
}

// In a function taking (file, ..., path, ...): formats the path into the
// new buffer buf and sets the new flag ok.
#define SECFILE_FORMAT_PATH(file, path, buf, ok)                             \
  char buf[PATH_BUFFER_SIZE];                                                \
  bool ok;                                                                   \
  do {                                                                       \
    va_list secfile_ap_;                                                     \
    va_start(secfile_ap_, path);                                             \
    ok = format_path(file, buf, path, secfile_ap_);                          \
    va_end(secfile_ap_);                                                     \
  } while (false)

// The entry at the path, or none.
static struct entry *section_file_lookup_internal(const struct section_file *file,
                                                  const char *fullpath)
{
  char stripped[PATH_BUFFER_SIZE];
  size_t len = strlen(fullpath);

  // The first element of a vector is the plain entry.
  if (len >= 2 && fullpath[len - 2] == ',' && fullpath[len - 1] == '0'
      && len < sizeof(stripped)) {
    memcpy(stripped, fullpath, len - 2);
    stripped[len - 2] = '\0';
    fullpath = stripped;
  }

  if (file->hashd != nullptr) {
    const struct hash_data &index = *file->hashd;
    const std::uint32_t h = path_hash(PATH_HASH_START, fullpath, strlen(fullpath));
    const size_t mask = index.slots.size() - 1;

    for (size_t i = h & mask; index.slots[i].pentry != nullptr; i = (i + 1) & mask) {
      if (index.slots[i].hash == h && slot_has_path(index, index.slots[i], fullpath)) {
        return index.slots[i].pentry;
      }
    }
    return nullptr;
  }

  // A file being built by inserts: split at the first '.'.
  const char *dot = strchr(fullpath, '.');
  if (dot == nullptr) {
    return nullptr;
  }
  size_t seclen = static_cast<size_t>(dot - fullpath);
  const char *ename = dot + 1;
  section_list_iterate(file->sections, psection) {
    if (strlen(psection->name) == seclen
        && strncmp(psection->name, fullpath, seclen) == 0) {
      entry_list_iterate(psection->entries, pentry) {
        if (strcmp(pentry->name, ename) == 0) {
          return pentry;
        }
      } entry_list_iterate_end;
      return nullptr;
    }
  } section_list_iterate_end;
  return nullptr;
}

namespace {

enum class want { INT, STR, ANY };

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
void log_wrong_type(const lookup_rule &rule, const char *filename, const char *path)
{
  if (rule.type == want::INT) {
    if (rule.required) {
      freelog(LOG_FATAL, "sectionfile %s entry '%s' doesn't contain an integer", filename,
              path);
    } else {
      freelog(LOG_FATAL, "sectionfile %s contains a '%s', but string not integer", filename,
              path);
    }
  } else if (rule.required) {
    freelog(LOG_FATAL, "sectionfile %s entry '%s' doesn't contain a string", filename, path);
  } else {
    freelog(LOG_FATAL, "sectionfile %s contains a '%s', but integer not string", filename,
            path);
  }
}

}  // namespace

// The entry at the formatted path (ok false: the path was refused, which
// counts as missing), counted as used; none when missing and not required.
static struct entry *lookup_checked(struct section_file *file, const char *buf, bool ok,
                                    const lookup_rule &rule)
{
  struct entry *pentry = ok ? section_file_lookup_internal(file, buf) : nullptr;
  if (pentry == nullptr) {
    if (rule.required) {
      freelog(LOG_FATAL, "sectionfile %s doesn't contain a '%s' entry",
              secfile_filename(file), buf);
      secfile_fatal_exit();
    }
    return nullptr;
  }
  pentry->used++;
  bool is_string = (pentry->svalue != nullptr);
  if ((rule.type == want::INT && is_string) || (rule.type == want::STR && !is_string)) {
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

int secfile_lookup_int_default(struct section_file *file, int def, const char *path, ...)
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

const char *secfile_lookup_str_default(struct section_file *file, const char *def,
                                       const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  struct entry *pentry = lookup_checked(file, buf, ok, STR_DEFAULT);
  return pentry != nullptr ? pentry->svalue : def;
}

char *secfile_lookup_str_int(struct section_file *file, int *ival, const char *path, ...)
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
    freelog(LOG_ERROR, "Value read for key %s isn't boolean: %d", buf, pentry->ivalue);
    pentry->ivalue = 1;
  }
  return pentry->ivalue != 0;
}

bool secfile_lookup_bool(struct section_file *file, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  return entry_bool(lookup_checked(file, buf, ok, INT_REQUIRED), buf);
}

bool secfile_lookup_bool_default(struct section_file *file, bool def, const char *path, ...)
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
static struct entry **lookup_vec(struct section_file *file, const char *buf, int n,
                                 const lookup_rule &rule)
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

int *secfile_lookup_int_vec(struct section_file *file, int *dimen, const char *path, ...)
{
  qv_assert(dimen != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  *dimen = ok ? vec_dimen(file, buf) : 0;
  if (*dimen == 0) {
    return nullptr;
  }
  struct entry **entries = lookup_vec(file, buf, *dimen, INT_REQUIRED);
  int *res = static_cast<int *>(qv_malloc(static_cast<size_t>(*dimen) * sizeof(int)));
  for (int i = 0; i < *dimen; i++) {
    res[i] = entries[i]->ivalue;
  }
  qv_free(entries);
  return res;
}

char **secfile_lookup_str_vec(struct section_file *file, int *dimen, const char *path, ...)
{
  qv_assert(dimen != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  *dimen = ok ? vec_dimen(file, buf) : 0;
  if (*dimen == 0) {
    return nullptr;
  }
  struct entry **entries = lookup_vec(file, buf, *dimen, STR_REQUIRED);
  char **res = static_cast<char **>(qv_malloc(static_cast<size_t>(*dimen) * sizeof(char *)));
  for (int i = 0; i < *dimen; i++) {
    res[i] = entries[i]->svalue;
  }
  qv_free(entries);
  return res;
}

char **secfile_get_secnames_prefix(const struct section_file *file, const char *prefix,
                                   int *num)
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
        freelog(LOG_VERBOSE, "  unused entry: %s.%s", psection->name, pentry->name);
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
    freelog(LOG_FATAL, "Insertion fullpath \"%s\" missing '.' for sectionfile %s",
            fullpath, secfile_filename(file));
    secfile_fatal_exit();
  }
  if (dot == fullpath || dot[1] == '\0') {
    freelog(LOG_FATAL, "Insertion fullpath \"%s\" missing %s for sectionfile %s",
            fullpath, dot == fullpath ? "section" : "entry", secfile_filename(file));
    secfile_fatal_exit();
  }
  *dot = '\0';
  const char *secname = fullpath;
  const char *ename = dot + 1;

  // Inserts mostly go to the newest section: search from the back.
  struct section *psection = nullptr;
  for (const struct genlist_link *l = file->sections.list.tail_link;
       l->dataptr != nullptr; l = l->prev) {
    struct section *s = static_cast<struct section *>(l->dataptr);
    if (strcmp(s->name, secname) == 0) {
      psection = s;
      break;
    }
  }
  if (psection == nullptr) {
    psection = secfile_new_section(file, secname);
  }
  return secfile_new_entry(file, psection, ename);
}

// Gives a new entry its value and comment.
static void set_entry(struct section_file *file, struct entry *pentry, int ival,
                      const char *sval, const char *comment)
{
  if (pentry == nullptr) {
    return;
  }
  pentry->ivalue = ival;
  pentry->svalue = sval != nullptr ? sbuf_strdup(secfile_sb(file), sval) : nullptr;
  pentry->comment = comment != nullptr ? sbuf_strdup(secfile_sb(file), comment) : nullptr;
}

void secfile_insert_int(struct section_file *file, int val, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr, nullptr);
}

void secfile_insert_int_comment(struct section_file *file, int val, const char *comment,
                                const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr, comment);
}

void secfile_insert_bool(struct section_file *file, int val, const char *path, ...)
{
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  if (val != 0 && val != 1) {
    freelog(LOG_ERROR, "Trying to insert a non-boolean (%d) at key %s", val, buf);
    val = 1;
  }
  set_entry(file, section_file_insert_internal(file, buf, ok), val, nullptr, nullptr);
}

void secfile_insert_str(struct section_file *file, const char *sval, const char *path, ...)
{
  qv_assert(sval != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), 0, sval, nullptr);
}

void secfile_insert_str_comment(struct section_file *file, const char *sval,
                                const char *comment, const char *path, ...)
{
  qv_assert(sval != nullptr);
  SECFILE_FORMAT_PATH(file, path, buf, ok);
  set_entry(file, section_file_insert_internal(file, buf, ok), 0, sval, comment);
}
