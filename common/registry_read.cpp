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

struct section_info {
  struct section *psection;
  size_t namelen;
  std::uint32_t index;    // place in the file's list
  std::uint32_t pathhash; // hash of "name." (secfile_path_hash)
};

struct secfile_reader {
  struct section_file *file;
  struct inputfile *inf;
  // Sections by name, so that a header naming an existing section finds it
  // without walking the whole list.
  std::unordered_map<std::string, section_info> by_name;
  const section_info *current = nullptr;
  // One per entry made, for the index.
  std::vector<secfile_index_record> records;
  // The name of the entry being made (kept for its capacity).
  std::string name;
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

// Adds the entry named name with the value of the token to the current
// section; false (logged) when the path of the entry is too long to be
// looked up.
bool reader_add_entry(secfile_reader &r, const std::string &name, const char *tok)
{
  struct section *psection = r.current->psection;

  if (r.current->namelen + 1 + name.size() > SECFILE_MAX_PATH_LEN) {
    std::string message = "Entry path longer than "
                          + std::to_string(SECFILE_MAX_PATH_LEN)
                          + " characters: " + psection->name + "." + name.substr(0, 40)
                          + "...";
    inf_log(r.inf, LOG_ERROR, message.c_str());
    return false;
  }
  struct entry *pentry = secfile_new_entry(r.file, psection, name.c_str());

  r.records.push_back(secfile_index_record{
      secfile_path_hash(r.current->pathhash, name.data(), name.size()), r.current->index,
      pentry});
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

  secfile_reader r{file, inf, {}, nullptr, {}, {}};
  struct section *psection = nullptr;
  bool table_state = false;
  std::string base_name;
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
        const section_info info{
            secfile_new_section(file, name.c_str()), name.size(),
            static_cast<std::uint32_t>(r.by_name.size()),
            secfile_path_hash(secfile_path_hash(SECFILE_PATH_HASH_START, name.data(),
                                                name.size()),
                              ".", 1)};
        found = r.by_name.emplace(name, info).first;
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
      int n = read_values(inf, [&](int i, const char *value) {
        std::string &name = r.name;
        name.assign(base_name);
        name += std::to_string(table_lineno);
        name += '.';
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
    secfilehash_build_from(file, allow_duplicates, std::move(r.records));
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
