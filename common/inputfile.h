// Line-oriented tokenizer under the section-file reader.
//
// The text format it reads:
// - Lines; empty lines and lines whose first non-blank character is '#' or
//   ';' are ignored, and '#' or ';' also start a comment after a complete
//   line item.
// - "*include" at the first column, optional blanks and a double-quoted file
//   name: that file (found through the data-file lookup) is read in place of
//   the line.
// - "[name]" at the first column starts or continues a section.
// - name = value, value, ...  where a value is an integer or a string
//   ("text", or _("text") with a translation mark); strings may span lines,
//   "\\" is a backslash, "\n" a newline, a backslash before the end of a line
//   joins the lines, and a backslash before any other character gives that
//   character.
// - Tables: name = { "col1", "col2" ... one row of values per line ... }
//
// The tokenizer hands out one token of a requested kind at a time; the
// grammar lives in the reader (registry.cpp).
#pragma once

#include "datafile.h"
#include "ioz.h"

// The lookup used for include lines: file name in, full name or none out.
// Names read from files are always looked up as untrusted.
typedef const char *(*datafilename_fn_t)(const char *filename,
                                         enum datafile_origin origin);

enum inf_token_type {
  INF_TOK_SECTION_NAME = 0,
  INF_TOK_ENTRY_NAME = 1,
  INF_TOK_EOL = 2,
  INF_TOK_TABLE_START = 3,
  INF_TOK_TABLE_END = 4,
  INF_TOK_COMMA = 5,
  INF_TOK_VALUE = 6,
  INF_TOK_LAST = 7,
};

// Private to inputfile.cpp.
struct inputfile;

// Opens a file (plain or gzip); none when it cannot be opened.
struct inputfile *inf_from_file(const char *filename,
                                datafilename_fn_t datafn);
// A tokenizer over an open stream, which it then owns; named "(anonymous)".
struct inputfile *inf_from_stream(struct fz_FILE *stream,
                                  datafilename_fn_t datafn);
// Closes the tokenizer and every file it includes.
void inf_close(struct inputfile *inf);

bool inf_at_eof(struct inputfile *inf);
const char *inf_filename(struct inputfile *inf);
// True when a read failed (a damaged or truncated compressed stream): the
// end of file that followed is not a real one.
bool inf_read_failed(struct inputfile *inf);

// The token text (valid until the next token is read) or none.  A section
// or entry name is the name itself, an integer its digits, a string a double
// quote followed by the raw text (escapes not yet processed); end of line,
// table start, table end and comma give " ", "{", "}" and ",".
const char *inf_token(struct inputfile *inf, enum inf_token_type type);
// As inf_token, and logs "Did not find required token: %s" when none.
const char *inf_token_required(struct inputfile *inf,
                               enum inf_token_type type);
// Reads tokens of this kind while there are any; returns how many.
int inf_discard_tokens(struct inputfile *inf, enum inf_token_type type);

// The message, then where the tokenizer is: file, line, position, the rest
// of the line, the original line, an open string and the include chain.
void inf_log(struct inputfile *inf, int loglevel, const char *message);
void inf_warn(struct inputfile *inf, const char *message);
