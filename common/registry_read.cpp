// Section files: the reader, which fills the store from the tokenizer.

#include "registry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datafile.h"
#include "inputfile.h"
#include "ioz.h"
#include "log.h"
#include "mem.h"
#include "registry_store.h"
#include "sbuffer.h"

// A copy of the raw string text in the block allocator with the escapes
// done: backslash-backslash gives a backslash, backslash-n a newline,
// backslash-newline nothing, and a backslash before any other character
// that character.
static char *unescaped_copy(struct sbuffer *sb, const char *raw)
{
  const size_t len = strlen(raw);

  if (memchr(raw, '\\', len) == nullptr) {
    // Most strings have no escapes: a plain copy, packed.
    return sbuf_strdup(sb, raw);
  }
  char *dest = static_cast<char *>(sbuf_malloc(sb, len + 1));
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

struct section_info {
  struct section *psection;
  std::string prefix; // "name."
};

// The entry names of a file, each kept once: the same names come back in
// many sections (one per player, unit type, city...).
class name_pool {
public:
  explicit name_pool(struct section_file *file) : file_(file) {}

  // The kept copy of the name (of length len, followed by a NUL).
  char *intern(const char *name, size_t len)
  {
    const std::uint32_t h = secfile_path_hash(name, len);
    if (slots_.empty()) {
      slots_.assign(1024, slot{0, 0, nullptr});
    }
    size_t mask = slots_.size() - 1;
    size_t i = h & mask;

    for (; slots_[i].name != nullptr; i = (i + 1) & mask) {
      if (slots_[i].hash == h && slots_[i].len == len
          && memcmp(slots_[i].name, name, len) == 0) {
        return slots_[i].name;
      }
    }
    char *copy = sbuf_strdup(secfile_sb(file_), name);
    slots_[i] = slot{h, static_cast<std::uint32_t>(len), copy};
    if (++count_ * 2 > slots_.size()) {
      grow();
    }
    return copy;
  }

private:
  struct slot {
    std::uint32_t hash;
    std::uint32_t len;
    char *name;
  };

  void grow()
  {
    std::vector<slot> old(slots_.size() * 2, slot{0, 0, nullptr});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const slot &s : old) {
      if (s.name != nullptr) {
        size_t i = s.hash & mask;
        while (slots_[i].name != nullptr) {
          i = (i + 1) & mask;
        }
        slots_[i] = s;
      }
    }
  }

  struct section_file *file_;
  std::vector<slot> slots_; // a power of two of them, or none yet
  size_t count_ = 0;
};

struct secfile_reader {
  struct section_file *file;
  struct inputfile *inf;
  // Sections by name, so that a header naming an existing section finds it
  // without walking the whole list.
  std::unordered_map<std::string, section_info> by_name;
  const section_info *current = nullptr;
  // The hash of the path of every entry made, by ordinal, for the index.
  std::vector<std::uint32_t> hashes;
  name_pool names;
  // The name of the entry being made, and its path (kept for their
  // capacity).
  std::string name;
  std::string path;
};

// The value of an integer token: an optional '-' and digits (what the
// tokenizer hands out as a number).  A token that is no int (a lone '-',
// or out of range) is logged, reads as 0 and sets *bad.
int token_integer(struct inputfile *inf, const char *tok, bool *bad)
{
  const char *c = tok;
  const bool negative = (*c == '-');
  // The magnitude of the largest int of the sign.
  const std::uint64_t limit = negative
                                  ? static_cast<std::uint64_t>(INT_MAX) + 1
                                  : static_cast<std::uint64_t>(INT_MAX);
  std::uint64_t value = 0;
  bool ok = true;

  if (negative) {
    c++;
  }
  if (*c < '0' || *c > '9') {
    ok = false;
  }
  for (; *c >= '0' && *c <= '9'; c++) {
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > limit) {
      ok = false;
      // The digits are read on, so that the check below sees the end.
      value = limit + 1;
    }
  }
  if (*c != '\0') {
    ok = false;
  }
  *bad = !ok;
  if (!ok) {
    std::string message = std::string("'") + tok + "' isn't an integer";
    inf_log(inf, LOG_ERROR, message.c_str());
    return 0;
  }
  return negative ? static_cast<int>(-static_cast<std::int64_t>(value))
                  : static_cast<int>(value);
}

// Adds the entry named name with the value of the token to the current
// section; false (logged) when the path of the entry is too long to be
// looked up.
bool reader_add_entry(secfile_reader &r, const std::string &name,
                      const char *tok)
{
  struct section *psection = r.current->psection;

  std::string &path = r.path;

  path.assign(r.current->prefix);
  path += name;
  if (path.size() > SECFILE_MAX_PATH_LEN) {
    std::string message =
        "Entry path longer than " + std::to_string(SECFILE_MAX_PATH_LEN)
        + " characters: " + psection->name + "." + name.substr(0, 40) + "...";
    inf_log(r.inf, LOG_ERROR, message.c_str());
    return false;
  }
  struct entry *pentry = secfile_new_entry_named(
      r.file, psection, r.names.intern(name.c_str(), name.size()));

  r.hashes.push_back(secfile_path_hash(path.data(), path.size()));
  if (tok[0] == '"') {
    pentry->svalue = unescaped_copy(secfile_sb(r.file), tok + 1);
  } else {
    bool bad = false;
    pentry->ivalue = token_integer(r.inf, tok, &bad);
    pentry->bad_integer = bad;
  }
  return true;
}

// Reads values separated by commas (line breaks may come before each
// value) and hands each to add (index, token), which may refuse it; the
// number of values, or -1 after a logged error.
template <typename AddFn> int read_values(struct inputfile *inf, AddFn add)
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

} // namespace

// Reads the whole tokenizer into the file and closes it.  False after a
// logged error; the file's contents are then not to be used.
static bool section_file_read_dup(struct section_file *file,
                                  const char *filename, struct inputfile *inf,
                                  bool allow_duplicates)
{
  if (filename != nullptr) {
    freelog(LOG_VERBOSE, "Reading registry from \"%s\"", filename);
  } else {
    freelog(LOG_VERBOSE, "Reading registry");
  }

  secfile_reader r{file, inf, {}, nullptr, {}, name_pool(file), {}, {}};
  struct section *psection = nullptr;
  bool table_state = false;
  std::string base_name;
  std::string row_prefix; // "<base><row>." of the row being read
  std::vector<std::string> columns;
  std::string entry_name_buf;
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
      if (found == r.by_name.end()) {
        section_info info{secfile_new_section(file, name.c_str()), name + "."};
        found = r.by_name.emplace(name, std::move(info)).first;
      }
      r.current = &found->second;
      psection = r.current->psection;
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
      row_prefix.assign(base_name);
      row_prefix += std::to_string(table_lineno);
      row_prefix += '.';
      int n = read_values(inf, [&](int i, const char *value) {
        std::string &name = r.name;
        name.assign(row_prefix);
        if (static_cast<size_t>(i) < columns.size()) {
          name += columns[i];
        } else {
          name += columns.back();
          name += ',';
          name += std::to_string(static_cast<size_t>(i) - columns.size() + 1);
        }
        return reader_add_entry(r, name, value);
      });
      if (n < 0) {
        fail(nullptr);
        break;
      }
      if (static_cast<size_t>(n) < columns.size()) {
        // The writer leaves such a row when a table's entries break off in
        // the middle of a row; the missing entries are simply absent.
        std::string message = "table row " + std::to_string(table_lineno)
                              + " has " + std::to_string(n)
                              + " values, fewer than its "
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
    std::string &entry_name = entry_name_buf;
    entry_name.assign(tok);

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
        std::string &name = r.name;
        name.assign(entry_name);
        if (i > 0) {
          name += ',';
          name += std::to_string(i);
        }
        return reader_add_entry(r, name, value);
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
    secfilehash_build_from(file, allow_duplicates, r.hashes);
  }
  return ok;
}

static bool section_file_load_dup(struct section_file *file,
                                  const char *filename, bool allow_duplicates)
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

bool section_file_load_from_stream(struct section_file *file,
                                   struct fz_FILE *stream)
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
