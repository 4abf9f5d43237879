// Section files: the in-memory store, the reader over the tokenizer, the
// lookups and inserts, and the writer.

#include "registry.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "datafile.h"
#include "hash.h"
#include "inputfile.h"
#include "ioz.h"
#include "log.h"
#include "mem.h"
#include "sbuffer.h"
#include "support.h"

struct hash_data {
  struct hash_table *htbl;     // "section.entry" -> entry
  int num_entries_hashbuild;   // num_entries when the index was built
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

// The file's block allocator.
static struct sbuffer *secfile_sb(struct section_file *file)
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
    hash_free(file->hashd->htbl);
    file->hashd = nullptr;  // the record itself lives in the block allocator
  }

  section_list_iterate(file->sections, psection) {
    entry_list_unlink_all(&psection->entries);
    psection->~section();
  } section_list_iterate_end;
  section_list_unlink_all(&file->sections);

  sbuf_free(file->sb);
  file->sb = nullptr;
  qv_free(file->filename);
  file->filename = nullptr;
  file->num_entries = 0;
}

// A new section at the end of the file.
static struct section *secfile_new_section(struct section_file *file, const char *name)
{
  void *mem = sbuf_malloc(secfile_sb(file), sizeof(struct section));
  struct section *psection = new (mem) section{};
  psection->name = sbuf_strdup(secfile_sb(file), name);
  section_list_insert_back(&file->sections, psection);
  return psection;
}

// A new entry at the end of the section, with no value yet.
static struct entry *secfile_new_entry(struct section_file *file,
                                       struct section *psection, const char *name)
{
  struct entry *pentry = static_cast<struct entry *>(
      sbuf_malloc(secfile_sb(file), sizeof(struct entry)));
  pentry->name = sbuf_strdup(secfile_sb(file), name);
  pentry->ivalue = 0;
  pentry->bad_integer = false;
  pentry->svalue = nullptr;
  pentry->used = 0;
  pentry->comment = nullptr;
  entry_list_insert_back(&psection->entries, pentry);
  file->num_entries++;
  return pentry;
}

/**************************************************************************
  Reading
**************************************************************************/

// A copy of the raw string text in the block allocator with the escapes
// done: backslash-backslash gives a backslash, backslash-n a newline,
// backslash-newline nothing, and a backslash before any other character
// that character.
static char *unescaped_copy(struct sbuffer *sb, const char *raw)
{
  char *dest = static_cast<char *>(sbuf_malloc(sb, strlen(raw) + 1));
  char *d = dest;
  while (*raw != '\0') {
    if (*raw != '\\') {
      *d++ = *raw++;
      continue;
    }
    raw++;
    if (*raw == '\\') {
      *d++ = '\\';
      raw++;
    } else if (*raw == 'n') {
      *d++ = '\n';
      raw++;
    } else if (*raw == '\n') {
      raw++;
    }
    // Any other character is copied as it is on the next pass.
  }
  *d = '\0';
  return dest;
}

namespace {

struct secfile_reader {
  struct section_file *file;
  struct inputfile *inf;
  // Sections by name, so that a header naming an existing section finds it
  // without walking the whole list.
  std::unordered_map<std::string, struct section *> by_name;
};

// The value of an integer token: an optional '-' and digits.  A token that
// is no int (a lone '-', or out of range) is logged, reads as 0 and sets
// *bad.
int token_integer(struct inputfile *inf, const char *tok, bool *bad)
{
  char *end = nullptr;
  errno = 0;
  long value = strtol(tok, &end, 10);
  *bad = false;
  if (end == tok || *end != '\0' || errno == ERANGE || value < INT_MIN
      || value > INT_MAX) {
    std::string message = std::string("'") + tok + "' isn't an integer";
    inf_log(inf, LOG_ERROR, message.c_str());
    *bad = true;
    return 0;
  }
  return static_cast<int>(value);
}

// Adds the entry named name with the value of the token; false (logged)
// when the path of the entry is too long to be looked up.
bool reader_add_entry(secfile_reader &r, struct section *psection,
                      const std::string &name, const char *tok)
{
  if (strlen(psection->name) + 1 + name.size() > SECFILE_MAX_PATH_LEN) {
    std::string message = "Entry path longer than "
                          + std::to_string(SECFILE_MAX_PATH_LEN)
                          + " characters: " + psection->name + "." + name.substr(0, 40)
                          + "...";
    inf_log(r.inf, LOG_ERROR, message.c_str());
    return false;
  }
  struct entry *pentry = secfile_new_entry(r.file, psection, name.c_str());
  if (tok[0] == '"') {
    pentry->svalue = unescaped_copy(secfile_sb(r.file), tok + 1);
  } else {
    pentry->ivalue = token_integer(r.inf, tok, &pentry->bad_integer);
  }
  return true;
}

// Reads values separated by commas (line breaks may come before each
// value) and hands each to add (index, token), which may refuse it; the
// number of values, or -1 after a logged error.
template <typename AddFn>
int read_values(struct inputfile *inf, AddFn add)
{
  int i = 0;
  do {
    inf_discard_tokens(inf, INF_TOK_EOL);
    const char *tok = inf_token_required(inf, INF_TOK_VALUE);
    if (tok == nullptr || !add(i, tok)) {
      return -1;
    }
    i++;
  } while (inf_token(inf, INF_TOK_COMMA));
  return i;
}

}  // namespace

static void secfilehash_build(struct section_file *file, bool allow_duplicates);

// Reads the whole tokenizer into the file and closes it.  False after a
// logged error; the file's contents are then not to be used.
static bool section_file_read_dup(struct section_file *file, const char *filename,
                                  struct inputfile *inf, bool allow_duplicates)
{
  if (filename != nullptr) {
    freelog(LOG_VERBOSE, "Reading registry from \"%s\"", filename);
  } else {
    freelog(LOG_VERBOSE, "Reading registry");
  }

  secfile_reader r{file, inf, {}};
  struct section *psection = nullptr;
  bool table_state = false;
  std::string base_name;
  std::vector<std::string> columns;
  int table_lineno = 0;
  const char *tok;
  bool ok = true;

  auto fail = [&](const char *message) {
    if (message != nullptr) {
      inf_log(inf, LOG_ERROR, message);
    }
    ok = false;
  };

  while (ok && !inf_at_eof(inf)) {
    if (inf_token(inf, INF_TOK_EOL)) {
      continue;
    }
    if (inf_at_eof(inf)) {
      // Only known after trying for an end of line above.
      break;
    }

    if ((tok = inf_token(inf, INF_TOK_SECTION_NAME))) {
      if (table_state) {
        fail("new section during table");
        break;
      }
      std::string name(tok);
      auto found = r.by_name.find(name);
      if (found != r.by_name.end()) {
        psection = found->second;
      } else {
        psection = secfile_new_section(file, name.c_str());
        r.by_name.emplace(name, psection);
      }
      if (!inf_token_required(inf, INF_TOK_EOL)) {
        fail(nullptr);
      }
      continue;
    }

    if (psection == nullptr) {
      fail("data before first section");
      break;
    }

    if (inf_token(inf, INF_TOK_TABLE_END)) {
      if (!table_state) {
        fail("misplaced \"}\"");
        break;
      }
      if (!inf_token_required(inf, INF_TOK_EOL)) {
        fail(nullptr);
        break;
      }
      table_state = false;
      continue;
    }

    if (table_state) {
      // One row: the columns in order, then more values as a vector of the
      // last column.
      int n = read_values(inf, [&](int i, const char *value) {
        std::string name = base_name + std::to_string(table_lineno) + ".";
        if (static_cast<size_t>(i) < columns.size()) {
          name += columns[i];
        } else {
          name += columns.back() + ","
                  + std::to_string(static_cast<size_t>(i) - columns.size() + 1);
        }
        return reader_add_entry(r, psection, name, value);
      });
      if (n < 0) {
        fail(nullptr);
        break;
      }
      if (static_cast<size_t>(n) < columns.size()) {
        // The writer leaves such a row when a table's entries break off in
        // the middle of a row; the missing entries are simply absent.
        std::string message = "table row " + std::to_string(table_lineno) + " has "
                              + std::to_string(n) + " values, fewer than its "
                              + std::to_string(columns.size()) + " columns";
        inf_warn(inf, message.c_str());
      }
      if (!inf_token_required(inf, INF_TOK_EOL)) {
        fail(nullptr);
        break;
      }
      table_lineno++;
      continue;
    }

    if (!(tok = inf_token_required(inf, INF_TOK_ENTRY_NAME))) {
      fail(nullptr);
      break;
    }
    std::string entry_name(tok);

    inf_discard_tokens(inf, INF_TOK_EOL);
    bool is_table = (inf_token(inf, INF_TOK_TABLE_START) != nullptr);
    if (is_table) {
      // Table header: the column names.
      columns.clear();
      int n = read_values(inf, [&](int, const char *value) {
        if (value[0] != '"') {
          inf_log(inf, LOG_ERROR, "table column header non-string");
          return false;
        }
        columns.emplace_back(value + 1);
        return true;
      });
      if (n < 0) {
        fail(nullptr);
        break;
      }
    } else {
      // Plain entry: one value, or a vector.
      int n = read_values(inf, [&](int i, const char *value) {
        std::string name = entry_name;
        if (i > 0) {
          name += "," + std::to_string(i);
        }
        return reader_add_entry(r, psection, name, value);
      });
      if (n < 0) {
        fail(nullptr);
        break;
      }
    }
    if (!inf_token_required(inf, INF_TOK_EOL)) {
      fail(nullptr);
      break;
    }
    if (is_table) {
      base_name = entry_name;
      table_state = true;
      table_lineno = 0;
    }
  }

  if (ok && inf_read_failed(inf)) {
    // The end of file came from a failed read (already logged).
    ok = false;
  }
  if (ok && table_state) {
    // A file cut off inside a table is a malformed file like any other:
    // the caller decides what to do with it.
    std::string message = "finished registry " + std::string(inf_filename(inf))
                          + " before end of table";
    fail(message.c_str());
  }

  inf_close(inf);
  if (ok) {
    secfilehash_build(file, allow_duplicates);
  }
  return ok;
}

static bool section_file_load_dup(struct section_file *file, const char *filename,
                                  bool allow_duplicates)
{
  section_file_init(file);
  struct inputfile *inf = inf_from_file(filename, datafilename);
  if (inf == nullptr) {
    return false;
  }
  file->filename = mystrdup(filename);
  if (!section_file_read_dup(file, filename, inf, allow_duplicates)) {
    // Nothing of a malformed file is kept: the file is left empty.
    section_file_free(file);
    section_file_init(file);
    return false;
  }
  return true;
}

bool section_file_load(struct section_file *file, const char *filename)
{
  return section_file_load_dup(file, filename, true);
}

bool section_file_load_nodup(struct section_file *file, const char *filename)
{
  return section_file_load_dup(file, filename, false);
}

bool section_file_load_from_stream(struct section_file *file, struct fz_FILE *stream)
{
  section_file_init(file);
  struct inputfile *inf = inf_from_stream(stream, datafilename);
  if (inf == nullptr) {
    return false;
  }
  if (!section_file_read_dup(file, nullptr, inf, true)) {
    section_file_free(file);
    section_file_init(file);
    return false;
  }
  return true;
}

/**************************************************************************
  Index
**************************************************************************/

static void secfilehash_build(struct section_file *file, bool allow_duplicates)
{
  struct hash_data *hashd = static_cast<struct hash_data *>(
      sbuf_malloc(secfile_sb(file), sizeof(struct hash_data)));
  hashd->htbl = hash_new_nentries(hash_fval_string, hash_fcmp_string,
                                  static_cast<unsigned int>(file->num_entries));
  hashd->num_entries_hashbuild = file->num_entries;
  hashd->allow_duplicates = allow_duplicates;
  hashd->num_duplicates = 0;
  file->hashd = hashd;

  std::string key;
  section_list_iterate(file->sections, psection) {
    entry_list_iterate(psection->entries, pentry) {
      key.assign(psection->name);
      key += '.';
      key += pentry->name;
      // Every path was checked against SECFILE_MAX_PATH_LEN when read.
      const char *hkey = sbuf_strdup(secfile_sb(file), key.c_str());
      if (allow_duplicates) {
        struct entry *old = static_cast<struct entry *>(
            hash_replace(hashd->htbl, hkey, pentry));
        if (old != nullptr) {
          // The earlier entry is shadowed: never report it as unused.
          old->used = 1;
          hashd->num_duplicates++;
        }
      } else if (!hash_insert(hashd->htbl, hkey, pentry)) {
        freelog(LOG_FATAL, "Tried to insert same value twice: %s (sectionfile %s)",
                key.c_str(), secfile_filename(file));
        secfile_fatal_exit();
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;

  if (hashd->num_duplicates > 0) {
    freelog(LOG_DEBUG, "Hash duplicates during build: %d", hashd->num_duplicates);
  }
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
    return static_cast<struct entry *>(hash_lookup_data(file->hashd->htbl, fullpath));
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

// How a lookup treats what it finds: is a missing entry fatal, which type
// must the entry have, and the fatal message (file name, path) for the
// other type.
struct lookup_rule {
  bool required;
  want type;
  const char *wrong_type;
};

constexpr lookup_rule INT_REQUIRED = {
    true, want::INT, "sectionfile %s entry '%s' doesn't contain an integer"};
constexpr lookup_rule INT_DEFAULT = {
    false, want::INT, "sectionfile %s contains a '%s', but string not integer"};
constexpr lookup_rule STR_REQUIRED = {
    true, want::STR, "sectionfile %s entry '%s' doesn't contain a string"};
constexpr lookup_rule STR_DEFAULT = {
    false, want::STR, "sectionfile %s contains a '%s', but integer not string"};
constexpr lookup_rule ANY_REQUIRED = {true, want::ANY, nullptr};
constexpr lookup_rule ANY_OPTIONAL = {false, want::ANY, nullptr};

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
    freelog(LOG_FATAL, rule.wrong_type, secfile_filename(file), buf);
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

/**************************************************************************
  Writing
**************************************************************************/

namespace {

// String text with newline, double quote and backslash escaped.
const char *escaped(std::string &scratch, const char *text)
{
  scratch.clear();
  for (const char *c = text; *c != '\0'; c++) {
    switch (*c) {
    case '\n':
      scratch += "\\n";
      break;
    case '"':
      scratch += "\\\"";
      break;
    case '\\':
      scratch += "\\\\";
      break;
    default:
      scratch += *c;
      break;
    }
  }
  return scratch.c_str();
}

// The length of the base of a table entry name (letters, then "0." and a
// letter or digit), or 0 when the name does not start a table.
size_t table_base_len(const char *name)
{
  size_t n = 0;
  while (name[n] != '\0' && my_isalpha(name[n])) {
    n++;
  }
  if (n == 0 || name[n] != '0' || name[n + 1] != '.' || !my_isalnum(name[n + 2])) {
    return 0;
  }
  return n;
}

struct entry *link_entry(const struct genlist_link *link)
{
  return static_cast<struct entry *>(link->dataptr);
}

}  // namespace

bool section_file_save(struct section_file *file, const char *filename,
                       int compression_level)
{
  struct fz_FILE *fs = fz_from_file(filename, "w", FZ_ZLIB, compression_level);
  if (fs == nullptr) {
    return false;
  }

  std::string scratch;
  bool write_ok = true;
  auto check = [&](int written) {
    if (written < 0) {
      write_ok = false;
    }
  };

  section_list_iterate(file->sections, psection) {
    check(fz_fprintf(fs, "\n[%s]\n", psection->name));

    const struct genlist_link *link = psection->entries.list.head_link;
    while (link->dataptr != nullptr) {
      struct entry *pentry = link_entry(link);
      size_t blen = table_base_len(pentry->name);

      if (blen > 0) {
        // A table: the columns are the consecutive entries named base0.*;
        // then rows base<r>.<column> follow in column order.
        std::string base(pentry->name, blen);
        std::string first = base + "0.";
        std::vector<const char *> columns;
        for (const struct genlist_link *l = link; l->dataptr != nullptr; l = l->next) {
          const char *name = link_entry(l)->name;
          if (strncmp(name, first.c_str(), first.size()) != 0) {
            break;
          }
          columns.push_back(name + first.size());
        }

        check(fz_fprintf(fs, "%s={", base.c_str()));
        for (size_t i = 0; i < columns.size(); i++) {
          check(fz_fprintf(fs, "%c\"%s\"", i == 0 ? ' ' : ',', columns[i]));
        }
        check(fz_fprintf(fs, "\n"));

        int irow = 0;
        size_t icol = 0;
        std::string expect;
        for (;;) {
          expect = base + std::to_string(irow) + "." + columns[icol];
          if (link->dataptr == nullptr || expect != link_entry(link)->name) {
            if (icol != 0) {
              freelog(LOG_ERROR, "unexpected exit from tabular at %s (%s)",
                      link->dataptr != nullptr ? link_entry(link)->name : expect.c_str(),
                      filename);
              check(fz_fprintf(fs, "\n"));
            }
            break;
          }
          struct entry *cell = link_entry(link);
          if (icol > 0) {
            check(fz_fprintf(fs, ","));
          }
          if (cell->svalue != nullptr) {
            check(fz_fprintf(fs, "\"%s\"", escaped(scratch, cell->svalue)));
          } else {
            check(fz_fprintf(fs, "%d", cell->ivalue));
          }
          link = link->next;
          icol++;
          if (icol == columns.size()) {
            check(fz_fprintf(fs, "\n"));
            icol = 0;
            irow++;
          }
        }
        check(fz_fprintf(fs, "}\n"));
        // The entry that ended the table is written next by these rules.
        continue;
      }

      if (pentry->svalue != nullptr) {
        check(fz_fprintf(fs, "%s=\"%s\"", pentry->name, escaped(scratch, pentry->svalue)));
      } else {
        check(fz_fprintf(fs, "%s=%d", pentry->name, pentry->ivalue));
      }
      if (pentry->comment != nullptr) {
        check(fz_fprintf(fs, "  # %s\n", pentry->comment));
      } else {
        check(fz_fprintf(fs, "\n"));
      }
      link = link->next;
    }
  } section_list_iterate_end;

  if (!write_ok || fz_ferror(fs) != 0) {
    freelog(LOG_ERROR, "Error before closing %s: %s", filename, fz_strerror(fs));
    fz_fclose(fs);
    return false;
  }
  if (fz_fclose(fs) != 0) {
    freelog(LOG_ERROR, "Error closing %s", filename);
    return false;
  }
  return true;
}
