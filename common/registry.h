// Section files in memory: sections of named entries (integers or strings)
// read from a file, looked up by printf-style paths "section.entry", built
// up by inserts and written back in the same text format (see inputfile.h).
//
// Vectors: the values of "v = 1, 2, 3" are the entries v, v,1 and v,2.
// Tables: the row r of a table named u with the column c is the entry u<r>.c;
// values past the last column make a vector of it.
#pragma once

#include <cstdint>

#include "ioz.h"

// Longest "section.entry" path, in characters.  Longer paths are refused,
// never cut into another entry's key.
#define SECFILE_MAX_PATH_LEN 255

struct entry {
  char *name;   // the part of the path after the first '.'
  char *svalue; // the string, or none for an integer entry
  int ivalue;
  unsigned used : 30;   // how often looked up (stops at its largest value)
  bool bad_integer : 1; // its token was no int (logged when read); ivalue 0
  bool has_comment : 1; // a comment is written after it
};

// A stretch of a section's entries that lie one after another in memory.
struct entry_run {
  struct entry *first;
  std::uint32_t count; // never 0
  std::uint32_t
      ordinal; // of first, among the file's entries in order of making
  struct entry_run *next;
};

// The entries of a section, in order of reading or insertion.
struct entry_list {
  struct entry_run *head;
  struct entry_run *tail;
  int count;
};

// A place in an entry_list: the walk of entry_list_iterate, and the
// writer's look-ahead.
struct entry_list_cursor {
  const struct entry_run *run;
  std::uint32_t i;

  explicit entry_list_cursor(const struct entry_list &list)
      : run(list.head), i(0)
  {}
  bool done() const { return run == nullptr; }
  struct entry *get() const { return run->first + i; }
  void advance()
  {
    if (++i == run->count) {
      run = run->next;
      i = 0;
    }
  }
};

// The walk steps on before the body runs, as the list walks do.
#define entry_list_iterate(list, p)                                           \
  {                                                                           \
    entry_list_cursor p##_entry_cursor_(list);                                \
    while (!p##_entry_cursor_.done()) {                                       \
      struct entry *p = p##_entry_cursor_.get();                              \
      p##_entry_cursor_.advance();
#define entry_list_iterate_end                                                \
  }                                                                           \
  }

struct section {
  char *name;
  struct entry_list entries;
  struct section *next; // in the file's list
};

struct section_list {
  struct section *head;
  struct section *tail;
  int count;
};

#define section_list_iterate(list, p)                                         \
  {                                                                           \
    struct section *p##_section_next_ = (list).head;                          \
    while (p##_section_next_ != nullptr) {                                    \
      struct section *p = p##_section_next_;                                  \
      p##_section_next_ = p->next;
#define section_list_iterate_end                                              \
  }                                                                           \
  }

// Private to registry*.cpp: the entries, strings, comments and index.
struct secfile_store;

struct section_file {
  char *filename;               // owned copy, or none: "(anonymous)"
  int num_entries;              // entries read or inserted
  struct section_list sections; // in order of first appearance
  struct secfile_store *store;  // made on first use
};

void section_file_init(struct section_file *file);
// Read a file (plain or gzip), following include lines through the data
// path.  The first keeps the last of duplicate paths; the second stops the
// program on a duplicate.  False when the file cannot be opened or is
// malformed (already logged with its place); the file is then empty.
bool section_file_load(struct section_file *file, const char *filename);
bool section_file_load_nodup(struct section_file *file, const char *filename);
// The same over an open stream (which is closed afterwards); duplicates
// allowed.
bool section_file_load_from_stream(struct section_file *file,
                                   struct fz_FILE *stream);
void section_file_free(struct section_file *file);
// Logs at verbose level every entry that was never looked up.
void section_file_check_unused(struct section_file *file,
                               const char *filename);
const char *secfile_filename(const struct section_file *file);
// Level 0 writes plain text, 1-9 gzip.  True on success.
bool section_file_save(struct section_file *file, const char *filename,
                       int compression_level);

// Lookups.  The path is a printf format; a found entry counts as used.  The
// forms without a default stop the program (exit status 1) when the entry
// is missing or of the other type; the default forms stop only on the
// wrong type.
int secfile_lookup_int(struct section_file *file, const char *path, ...)
    __attribute__((format(printf, 2, 3)));
int secfile_lookup_int_default(struct section_file *file, int def,
                               const char *path, ...)
    __attribute__((format(printf, 3, 4)));
char *secfile_lookup_str(struct section_file *file, const char *path, ...)
    __attribute__((format(printf, 2, 3)));
const char *secfile_lookup_str_default(struct section_file *file,
                                       const char *def, const char *path, ...)
    __attribute__((format(printf, 3, 4)));
// The string, or none with *ival set for an integer entry.
char *secfile_lookup_str_int(struct section_file *file, int *ival,
                             const char *path, ...)
    __attribute__((format(printf, 3, 4)));
bool secfile_lookup_bool(struct section_file *file, const char *path, ...)
    __attribute__((format(printf, 2, 3)));
bool secfile_lookup_bool_default(struct section_file *file, bool def,
                                 const char *path, ...)
    __attribute__((format(printf, 3, 4)));
bool section_file_lookup(struct section_file *file, const char *path, ...)
    __attribute__((format(printf, 2, 3)));

// What the entry at the path holds, for readers that check their numbers
// themselves and stop on none of them: SECFILE_NO_ENTRY when it is
// missing, SECFILE_STRING for a string, SECFILE_BAD_INTEGER for an integer
// token that was no int (out of range or a lone '-'; the reader logged it
// and it reads as 0 elsewhere), else SECFILE_INTEGER with *ival set.  A
// found entry counts as used.
enum secfile_number {
  SECFILE_NO_ENTRY,
  SECFILE_INTEGER,
  SECFILE_BAD_INTEGER,
  SECFILE_STRING
};
enum secfile_number secfile_lookup_number(struct section_file *file, int *ival,
                                          const char *path, ...)
    __attribute__((format(printf, 3, 4)));

// Vectors: the number of entries path, path,1, path,2 ...; and new arrays
// (free with qv_free) of their values, or none when there are none.  The
// strings stay owned by the file.
int secfile_lookup_vec_dimen(struct section_file *file, const char *path, ...)
    __attribute__((format(printf, 2, 3)));
int *secfile_lookup_int_vec(struct section_file *file, int *dimen,
                            const char *path, ...)
    __attribute__((format(printf, 3, 4)));
char **secfile_lookup_str_vec(struct section_file *file, int *dimen,
                              const char *path, ...)
    __attribute__((format(printf, 3, 4)));

// New array (free with qv_free) of the names of every section beginning
// with the prefix, in file order; none when there are none.
char **secfile_get_secnames_prefix(const struct section_file *file,
                                   const char *prefix, int *num);

// Inserts.  The path is a printf format; the entry goes to the end of its
// section, a new section to the end of the file.  Texts are copied.
void secfile_insert_int(struct section_file *file, int val, const char *path,
                        ...) __attribute__((format(printf, 3, 4)));
void secfile_insert_int_comment(struct section_file *file, int val,
                                const char *comment, const char *path, ...)
    __attribute__((format(printf, 4, 5)));
void secfile_insert_bool(struct section_file *file, int val, const char *path,
                         ...) __attribute__((format(printf, 3, 4)));
void secfile_insert_str(struct section_file *file, const char *sval,
                        const char *path, ...)
    __attribute__((format(printf, 3, 4)));
void secfile_insert_str_comment(struct section_file *file, const char *sval,
                                const char *comment, const char *path, ...)
    __attribute__((format(printf, 4, 5)));
