// Line-oriented tokenizer for section files: reads lines (plain or gzip),
// follows include lines, and hands out one token of a requested kind at a
// time.

#include "inputfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ioz.h"
#include "log.h"
#include "support.h"

namespace {

constexpr uint32_t INF_MAGIC = 0xabdc0132;
constexpr uint32_t INF_MAGIC_CLOSED = 0xbad0c105;
constexpr const char *INCLUDE_PREFIX = "*include";
constexpr size_t INCLUDE_PREFIX_LEN = 8;

// One open file of the include chain.
struct inf_file {
  std::string filename; // empty for a stream: "(anonymous)"
  bool has_name = false;
  struct fz_FILE *fp = nullptr;
  bool at_eof = false;
  // The last line had no newline: it was handed out, and the file ends
  // after it.
  bool eof_pending = false;
  // The whole file, read at the first line; lines are views into it.
  std::vector<char> data;
  bool data_loaded = false;
  bool data_error = false;    // the read stopped on an error
  size_t data_pos = 0;        // start of the next line
  std::string_view cur_line;  // the current line, newline removed
  bool have_line = false;     // false: no line is loaded
  std::string_view copy_line; // the current line as it was read
  bool have_copy = false;
  size_t cur_line_pos = 0; // next character to read
  int line_num = 0;        // lines read so far
  // Device and inode, so that the recursion trap also catches a file that
  // is reached again under another name.
  bool has_identity = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

bool is_comment(char c)
{
  return c == '#' || c == ';';
}

// my_isspace without the call for the characters below 128, which are
// the same in every locale.
inline bool is_space(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);

  if (u < 128) {
    return u == ' ' || (u >= '\t' && u <= '\r');
  }
  return my_isspace(c);
}

inline bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

const char *const tok_names[INF_TOK_LAST] = {
    "section_name", "entry_name", "end_of_line", "table_start",
    "table_end",    "comma",      "value",
};

} // namespace

struct inputfile {
  uint32_t magic = INF_MAGIC;
  // chain.back() is the file being read; the ones before it include it,
  // innermost last.
  std::vector<inf_file> chain;
  std::string token;   // the last token
  std::string partial; // accumulated part of a multi-line string
  datafilename_fn_t datafn = nullptr;
  bool in_string = false;
  int string_start_line = 0;
  bool read_failed = false;
};

static void assert_sanity(const struct inputfile *inf)
{
  qv_assert(inf != nullptr);
  qv_assert(inf->magic == INF_MAGIC);
  qv_assert(!inf->chain.empty());
}

static inf_file &cur(struct inputfile *inf)
{
  return inf->chain.back();
}

static void set_identity(inf_file &f)
{
  struct stat st;
  if (f.has_name && stat(f.filename.c_str(), &st) == 0) {
    f.has_identity = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
  }
}

static struct inputfile *inf_new(struct fz_FILE *fp, const char *filename,
                                 datafilename_fn_t datafn)
{
  struct inputfile *inf = new inputfile;
  inf_file f;
  f.fp = fp;
  if (filename != nullptr) {
    f.filename = filename;
    f.has_name = true;
    set_identity(f);
  }
  inf->chain.push_back(std::move(f));
  inf->datafn = datafn;
  return inf;
}

struct inputfile *inf_from_file(const char *filename, datafilename_fn_t datafn)
{
  qv_assert(filename != nullptr && filename[0] != '\0');
  struct fz_FILE *fp = fz_from_file(filename, "r", FZ_ZLIB, 0);
  if (fp == nullptr) {
    return nullptr;
  }
  freelog(LOG_DEBUG, "inputfile: opened \"%s\" ok", filename);
  return inf_new(fp, filename, datafn);
}

struct inputfile *inf_from_stream(struct fz_FILE *stream,
                                  datafilename_fn_t datafn)
{
  qv_assert(stream != nullptr);
  return inf_new(stream, nullptr, datafn);
}

static const char *file_name_of(const inf_file &f)
{
  return f.has_name ? f.filename.c_str() : "(anonymous)";
}

// Closes one file of the chain.
static void inf_close_partial(inf_file &f)
{
  if (f.fp == nullptr) {
    return;
  }
  if (fz_ferror(f.fp) != 0) {
    freelog(LOG_ERROR, "Error before closing %s: %s", file_name_of(f),
            fz_strerror(f.fp));
  }
  if (fz_fclose(f.fp) != 0) {
    freelog(LOG_ERROR, "Error closing %s", file_name_of(f));
  }
  f.fp = nullptr;
  f.cur_line = {};
  f.copy_line = {};
  f.have_line = false;
  f.have_copy = false;
  std::vector<char>().swap(f.data);
}

void inf_close(struct inputfile *inf)
{
  assert_sanity(inf);
  freelog(LOG_DEBUG, "inputfile: sub-closing \"%s\"", inf_filename(inf));
  while (!inf->chain.empty()) {
    inf_close_partial(inf->chain.back());
    inf->chain.pop_back();
  }
  inf->magic = INF_MAGIC_CLOSED;
  delete inf;
}

bool inf_at_eof(struct inputfile *inf)
{
  assert_sanity(inf);
  return cur(inf).at_eof;
}

const char *inf_filename(struct inputfile *inf)
{
  assert_sanity(inf);
  return file_name_of(cur(inf));
}

bool inf_read_failed(struct inputfile *inf)
{
  assert_sanity(inf);
  return inf->read_failed;
}

void inf_log(struct inputfile *inf, int loglevel, const char *message)
{
  assert_sanity(inf);
  const inf_file &f = cur(inf);

  if (message != nullptr) {
    freelog(loglevel, "%s", message);
  }
  freelog(loglevel, "  file \"%s\", line %d, pos %d%s", file_name_of(f),
          f.line_num, static_cast<int>(f.cur_line_pos),
          f.at_eof ? ", EOF" : "");
  if (f.have_line) {
    size_t pos = f.cur_line_pos < f.cur_line.size() ? f.cur_line_pos
                                                    : f.cur_line.size();
    // Up to a NUL, as the line was a C string before.
    const std::string_view rest = f.cur_line.substr(pos);

    freelog(loglevel, "  looking at: '%.*s'",
            static_cast<int>(strnlen(rest.data(), rest.size())), rest.data());
  }
  if (f.have_copy) {
    freelog(loglevel, "  original line: '%.*s'",
            static_cast<int>(strnlen(f.copy_line.data(), f.copy_line.size())),
            f.copy_line.data());
  }
  if (inf->in_string) {
    freelog(loglevel, "  processing string starting at line %d",
            inf->string_start_line);
  }
  for (size_t i = inf->chain.size() - 1; i-- > 0;) {
    freelog(loglevel, "  included from file \"%s\", line %d",
            file_name_of(inf->chain[i]), inf->chain[i].line_num);
  }
}

void inf_warn(struct inputfile *inf, const char *message)
{
  inf_log(inf, LOG_NORMAL, message);
}

// Tests the current line as an include line and, when it is a good one,
// switches to the included file.  True when the switch was made.
static bool check_include(struct inputfile *inf)
{
  inf_file &f = cur(inf);
  const std::string_view line = f.cur_line;

  if (f.at_eof || inf->in_string || line.size() < INCLUDE_PREFIX_LEN
      || f.cur_line_pos > 0
      || line.compare(0, INCLUDE_PREFIX_LEN, INCLUDE_PREFIX) != 0) {
    return false;
  }

  // From here the line must be a good include line.  cur_line_pos follows
  // the scan, so that messages show where the line went wrong and a bad
  // line is read on as ordinary tokens from there.
  size_t c = INCLUDE_PREFIX_LEN;
  f.cur_line_pos = c;
  while (c < line.size() && is_space(line[c])) {
    c++;
  }
  if (c >= line.size() || line[c] != '"') {
    inf_log(inf, LOG_ERROR,
            "Did not find opening doublequote for '*include' line");
    return false;
  }
  c++;
  f.cur_line_pos = c;

  size_t name_start = c;
  while (c < line.size() && line[c] != '"') {
    c++;
  }
  if (c >= line.size()) {
    inf_log(inf, LOG_ERROR,
            "Did not find closing doublequote for '*include' line");
    return false;
  }
  std::string bare_name(line.substr(name_start, c - name_start));
  c++;
  f.cur_line_pos = c;

  while (c < line.size() && is_space(line[c])) {
    c++;
  }
  if (!(c >= line.size() || is_comment(line[c]))) {
    inf_log(inf, LOG_ERROR, "Junk after filename for '*include' line");
    return false;
  }
  // The include line is used up.
  f.cur_line_pos = line.size();

  const char *found = nullptr;
  if (!bare_name.empty() && inf->datafn != nullptr) {
    // A name read from a file is untrusted: the lookup refuses absolute
    // names and ".." components.
    found = inf->datafn(bare_name.c_str(), DF_UNTRUSTED);
  }
  if (found == nullptr) {
    freelog(LOG_ERROR, "Could not find included file \"%s\"",
            bare_name.c_str());
    return false;
  }
  std::string full_name(found);

  inf_file next;
  next.filename = full_name;
  next.has_name = true;
  set_identity(next);

  // The recursion trap covers the whole chain, by name and by identity.
  for (const inf_file &g : inf->chain) {
    if ((g.has_name && g.filename == full_name)
        || (g.has_identity && next.has_identity && g.dev == next.dev
            && g.ino == next.ino)) {
      freelog(LOG_ERROR, "Recursion trap on '*include' for \"%s\"",
              full_name.c_str());
      return false;
    }
  }

  next.fp = fz_from_file(full_name.c_str(), "r", FZ_ZLIB, 0);
  if (next.fp == nullptr) {
    freelog(LOG_ERROR, "Could not find included file \"%s\"",
            bare_name.c_str());
    return false;
  }
  inf->chain.push_back(std::move(next));
  return true;
}

// A read that could not go on: a stream error or a byte that has no place
// in a text file.  The file counts as ended, and the load fails.
static bool read_failure(struct inputfile *inf, const std::string &message)
{
  inf_file &f = cur(inf);
  f.at_eof = true;
  f.have_line = false;
  inf->read_failed = true;
  inf_log(inf, LOG_ERROR, message.c_str());
  return false;
}

// Reads the whole file into f.data, once; a read error keeps what came
// before it and is reported when the lines run out there.
static void load_data(inf_file &f)
{
  constexpr size_t CHUNK = 1 << 16;
  size_t used = 0;
  struct stat st;

  f.data_loaded = true;
  // A plain file's size is a good first guess for the whole (gzip
  // inflates to more; the buffer grows as needed).
  if (f.has_name && stat(f.filename.c_str(), &st) == 0 && st.st_size > 0) {
    f.data.reserve(static_cast<size_t>(st.st_size) + CHUNK);
  }
  for (;;) {
    if (f.data.size() < used + CHUNK) {
      f.data.resize(std::max(f.data.capacity(),
                             std::max(f.data.size() * 2, used + CHUNK)));
    }
    const size_t n =
        fz_fread(f.data.data() + used, f.data.size() - used, f.fp);

    used += n;
    if (used < f.data.size()) {
      break;
    }
  }
  f.data_error = fz_ferror(f.fp) != 0;
  f.data.resize(used);
}

// Reads the next line into cur_line; false at the end of the file (after
// the including files, too).  A line ends at a newline or the end of the
// data.  A NUL byte ends the line's text; when the file goes on after
// such a line it is no text file and the read fails.
static bool read_a_line(struct inputfile *inf)
{
  assert_sanity(inf);

  for (;;) {
    inf_file &f = cur(inf);
    if (f.at_eof) {
      return false;
    }
    if (!f.data_loaded) {
      load_data(f);
    }

    const char *const begin = f.data.data();
    const size_t size = f.data.size();
    size_t len = 0;
    bool got_line = false, complete = false;
    const char *start = begin + f.data_pos;

    if (!f.eof_pending && f.data_pos < size) {
      const size_t left = size - f.data_pos;
      const char *nl = static_cast<const char *>(memchr(start, '\n', left));
      const size_t line_len = nl ? static_cast<size_t>(nl - start) : left;
      const char *nul =
          static_cast<const char *>(memchr(start, '\0', line_len));

      if (nul) {
        if (nl && nl + 1 < begin + size) {
          return read_failure(inf, "NUL byte in line: not a text file");
        }
        len = static_cast<size_t>(nul - start);
        f.data_pos = size;
        got_line = len > 0;
      } else {
        len = line_len;
        complete = nl != nullptr;
        f.data_pos += line_len + (complete ? 1 : 0);
        got_line = true;
      }
    }

    if (got_line && !complete && f.data_error) {
      got_line = false;
    }
    if (!got_line) {
      if (!f.eof_pending && f.data_error) {
        return read_failure(inf,
                            std::string("Failed read: ") + fz_strerror(f.fp));
      }
      f.at_eof = true;
      f.have_line = false;
      if (inf->in_string) {
        // A string does not continue into the including file.
        inf_log(inf, LOG_ERROR, "Multi-line string went to end-of-file");
        return false;
      }
      if (inf->chain.size() > 1) {
        // Back to the including file, after its include line.
        inf_close_partial(f);
        inf->chain.pop_back();
        continue;
      }
      return false;
    }

    if (!complete) {
      // The last line has no newline; it is kept, and the file ends after
      // it.
      freelog(LOG_VERBOSE, "inputfile: expect missing newline at EOF");
      f.eof_pending = true;
    }
    f.cur_line = std::string_view(start, len);
    f.have_line = true;
    f.line_num++;
    f.cur_line_pos = 0;
    f.copy_line = f.cur_line;
    f.have_copy = true;

    if (check_include(inf)) {
      // The first line of the included file comes next.
      continue;
    }
    return true;
  }
}

// Kind readers: each returns the token or none (position unchanged).

static const char *get_token_section_name(struct inputfile *inf)
{
  inf_file &f = cur(inf);
  const std::string_view line = f.cur_line;
  size_t c = f.cur_line_pos;
  if (c >= line.size() || line[c] != '[') {
    return nullptr;
  }
  size_t start = ++c;
  while (c < line.size() && line[c] != ']') {
    c++;
  }
  if (c >= line.size()) {
    return nullptr;
  }
  inf->token.assign(line, start, c - start);
  f.cur_line_pos = c + 1;
  return inf->token.c_str();
}

static const char *get_token_entry_name(struct inputfile *inf)
{
  inf_file &f = cur(inf);
  const std::string_view line = f.cur_line;
  size_t c = f.cur_line_pos;
  while (c < line.size() && is_space(line[c])) {
    c++;
  }
  if (c >= line.size()) {
    return nullptr;
  }
  size_t start = c;
  while (c < line.size() && !is_space(line[c]) && line[c] != '='
         && !is_comment(line[c])) {
    c++;
  }
  if (c >= line.size() || !(is_space(line[c]) || line[c] == '=')) {
    return nullptr;
  }
  size_t end = c;
  while (c < line.size() && line[c] != '=' && !is_comment(line[c])) {
    c++;
  }
  if (c >= line.size() || line[c] != '=') {
    return nullptr;
  }
  inf->token.assign(line, start, end - start);
  f.cur_line_pos = c + 1;
  return inf->token.c_str();
}

static const char *get_token_eol(struct inputfile *inf)
{
  inf_file &f = cur(inf);
  const std::string_view line = f.cur_line;
  size_t c = f.cur_line_pos;
  while (c < line.size() && is_space(line[c])) {
    c++;
  }
  if (c < line.size() && !is_comment(line[c])) {
    return nullptr;
  }
  // The rest of the line is done with; the next token reads a new line.
  f.have_line = false;
  f.cur_line_pos = line.size();
  inf->token.assign(1, ' ');
  return inf->token.c_str();
}

static const char *get_token_char(struct inputfile *inf, char wanted)
{
  inf_file &f = cur(inf);
  const std::string_view line = f.cur_line;
  size_t c = f.cur_line_pos;
  while (c < line.size() && is_space(line[c])) {
    c++;
  }
  if (c >= line.size() || line[c] != wanted) {
    return nullptr;
  }
  f.cur_line_pos = c + 1;
  inf->token.assign(1, wanted);
  return inf->token.c_str();
}

static const char *get_token_value(struct inputfile *inf)
{
  inf_file &f = cur(inf);
  size_t c = f.cur_line_pos;
  {
    const std::string_view line = f.cur_line;
    while (c < line.size() && is_space(line[c])) {
      c++;
    }
    if (c >= line.size()) {
      return nullptr;
    }

    if (line[c] == '-' || is_digit(line[c])) {
      size_t start = c++;
      while (c < line.size() && is_digit(line[c])) {
        c++;
      }
      if (!(c >= line.size() || line[c] == ',' || is_space(line[c])
            || is_comment(line[c]))) {
        return nullptr;
      }
      inf->token.assign(line, start, c - start);
      f.cur_line_pos = c;
      return inf->token.c_str();
    }
  }

  bool has_i18n_marking = false;
  {
    const std::string_view line = f.cur_line;
    if (line[c] == '_' && c + 1 < line.size() && line[c + 1] == '(') {
      has_i18n_marking = true;
      c += 2;
      while (c < line.size() && is_space(line[c])) {
        c++;
      }
    }
    if (c >= line.size() || line[c] != '"') {
      return nullptr;
    }
  }

  // A string: find the closing double quote that no backslash escapes,
  // reading more lines while the string is open.  The token keeps the
  // opening quote, so that it tells apart from a number.
  inf->in_string = true;
  inf->string_start_line = f.line_num;
  inf->partial.assign(1, '"');
  c++;
  size_t start = c;
  for (;;) {
    // Include lines are not followed inside strings and a string never
    // continues into another file, so f stays the current file.
    const std::string_view line = f.cur_line;
    // The next double quote, unless a backslash before it takes the
    // character after itself (and may take that quote).
    while (c < line.size()) {
      const size_t quote = line.find('"', c);
      const size_t end = quote == std::string_view::npos ? line.size() : quote;
      const void *bs = memchr(line.data() + c, '\\', end - c);

      if (bs == nullptr) {
        c = end;
        break;
      }
      c = static_cast<size_t>(static_cast<const char *>(bs) - line.data());
      c += c + 1 < line.size() ? 2 : 1;
    }
    if (c < line.size()) {
      break;
    }
    inf->partial.append(line, start, line.size() - start);
    inf->partial += '\n';
    if (!read_a_line(inf)) {
      freelog(LOG_ERROR, "Bad return for multi-line string from read_a_line");
      return nullptr;
    }
    c = 0;
    start = 0;
  }

  const std::string_view line = f.cur_line;
  inf->partial.append(line, start, c - start);
  inf->token.swap(inf->partial);
  inf->partial.clear();
  f.cur_line_pos = c + 1;
  inf->in_string = false;

  if (has_i18n_marking) {
    if (c + 1 < line.size() && line[c + 1] == ')') {
      f.cur_line_pos++;
    } else {
      inf_warn(inf, "Missing end of i18n string marking");
    }
  }
  return inf->token.c_str();
}

const char *inf_token(struct inputfile *inf, enum inf_token_type type)
{
  assert_sanity(inf);
  qv_assert(type >= INF_TOK_SECTION_NAME && type < INF_TOK_LAST);

  if (!cur(inf).have_line) {
    if (!read_a_line(inf) || !cur(inf).have_line) {
      return nullptr;
    }
  }

  switch (type) {
  case INF_TOK_SECTION_NAME:
    return get_token_section_name(inf);
  case INF_TOK_ENTRY_NAME:
    return get_token_entry_name(inf);
  case INF_TOK_EOL:
    return get_token_eol(inf);
  case INF_TOK_TABLE_START:
    return get_token_char(inf, '{');
  case INF_TOK_TABLE_END:
    return get_token_char(inf, '}');
  case INF_TOK_COMMA:
    return get_token_char(inf, ',');
  case INF_TOK_VALUE:
    return get_token_value(inf);
  case INF_TOK_LAST:
    break;
  }
  return nullptr;
}

const char *inf_token_required(struct inputfile *inf, enum inf_token_type type)
{
  const char *c = inf_token(inf, type);
  if (c == nullptr) {
    std::string message = "Did not find required token: ";
    message += tok_names[type];
    inf_log(inf, LOG_ERROR, message.c_str());
  }
  return c;
}

int inf_discard_tokens(struct inputfile *inf, enum inf_token_type type)
{
  int count = 0;
  while (inf_token(inf, type) != nullptr) {
    count++;
  }
  return count;
}
