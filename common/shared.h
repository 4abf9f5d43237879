// Small shared helpers: numeric macros, bit vectors, and the text helpers
// (number grouping, years, names, trimming, word wrap, token splitting,
// prefix matching, version texts).
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>

#include "log.h"
#include "support.h"
// Command line, environment and data-file search (formerly part of this
// header); included so that "shared.h" keeps offering them.
#include "datafile.h"

#ifndef MIN
#define MIN(x, y) (((x) < (y)) ? (x) : (y))
#endif
#ifndef MAX
#define MAX(x, y) (((x) > (y)) ? (x) : (y))
#endif
#ifndef CLIP
#define CLIP(lower, value, upper)                                             \
  ((value) < (lower) ? (lower) : (value) > (upper) ? (upper) : (value))
#endif

// A 64-bit intermediate clamped into the int range.
constexpr int clamp_to_int(long long value)
{
  return static_cast<int>(value < INT_MIN   ? INT_MIN
                          : value > INT_MAX ? INT_MAX
                                            : value);
}

#define VERSION_STRING "1.14.99-devel"

// Names of players, cities, worklists and the like: 31 characters and the
// terminator.
#ifndef MAX_LEN_NAME
#define MAX_LEN_NAME 32
#endif

// Bit vectors: BV_DEFINE(name, bits) declares a record holding `vec`, an
// array of enough bytes for the given number of bits.  Bit indexes outside
// the array are fatal.
#define _BV_BYTES(bits) ((((bits)-1) / 8) + 1)
#define _BV_BYTE_INDEX(bit) ((bit) / 8)
#define _BV_BITMASK(bit) ((unsigned char)(1u << ((bit)&0x7)))
#define _BV_CHECK_INDEX(bv, bit)                                              \
  qv_assert(bv_index_ok((bit), sizeof((bv).vec)))

// Whether bit lies inside a vector of the given byte count (taken as a wide
// signed value so that callers may pass signed or unsigned indexes).
constexpr bool bv_index_ok(long long bit, size_t bytes)
{
  return bit >= 0 && static_cast<unsigned long long>(bit) < 8ULL * bytes;
}

#define BV_DEFINE(name, bits)                                                 \
  typedef struct {                                                            \
    unsigned char vec[_BV_BYTES(bits)];                                       \
  } name
#define BV_ISSET(bv, bit)                                                     \
  (_BV_CHECK_INDEX(bv, bit),                                                  \
   ((bv).vec[_BV_BYTE_INDEX(bit)] & _BV_BITMASK(bit)) != 0)
#define BV_SET(bv, bit)                                                       \
  do {                                                                        \
    _BV_CHECK_INDEX(bv, bit);                                                 \
    (bv).vec[_BV_BYTE_INDEX(bit)] |= _BV_BITMASK(bit);                        \
  } while (false)
#define BV_CLR(bv, bit)                                                       \
  do {                                                                        \
    _BV_CHECK_INDEX(bv, bit);                                                 \
    (bv).vec[_BV_BYTE_INDEX(bit)] &= (unsigned char)~_BV_BITMASK(bit);        \
  } while (false)
#define BV_CLR_ALL(bv)                                                        \
  do {                                                                        \
    memset((bv).vec, 0, sizeof((bv).vec));                                    \
  } while (false)
#define BV_SET_ALL(bv)                                                        \
  do {                                                                        \
    memset((bv).vec, 0xff, sizeof((bv).vec));                                 \
  } while (false)
#define BV_CHECK_MASK(vec1, vec2)                                             \
  bv_check_mask((vec1).vec, (vec2).vec, sizeof((vec1).vec), sizeof((vec2).vec))
#define BV_ISSET_ANY(bv) BV_CHECK_MASK(bv, bv)
#define BV_ARE_EQUAL(vec1, vec2)                                              \
  (sizeof((vec1).vec) == sizeof((vec2).vec)                                   \
   && memcmp((vec1).vec, (vec2).vec, sizeof((vec1).vec)) == 0)

bool bv_check_mask(const unsigned char *vec1, const unsigned char *vec2,
                   size_t size1, size_t size2);

// Result of match_prefix.
enum m_pre_result {
  M_PRE_EXACT = 0,     // exact match
  M_PRE_ONLY = 1,      // only match
  M_PRE_AMBIGUOUS = 2, // first of several matches
  M_PRE_EMPTY = 3,     // prefix is empty
  M_PRE_LONG = 4,      // prefix longer than any name may be
  M_PRE_FAIL = 5,      // no match
  M_PRE_LAST = 6,
};

// The i-th name for match_prefix.
typedef const char *(*m_pre_accessor_fn_t)(int i);
// A bounded comparison (as strncmp or mystrncasecmp); 0 means equal.
typedef int (*m_pre_strncmp_fn_t)(const char *name, const char *prefix,
                                  size_t len);

const char *m_pre_description(enum m_pre_result result);
enum m_pre_result match_prefix(m_pre_accessor_fn_t accessor_fn, size_t n_names,
                               size_t max_len_name, m_pre_strncmp_fn_t cmp_fn,
                               const char *prefix, int *ind_result);

// Number grouping; init_nls must run before int_to_text.
void init_nls();
const char *general_int_to_text(int nr, int decade_exponent);
const char *int_to_text(int nr);
const char *population_to_text(int thousand_citizen);

const char *textyear(int year);

bool is_iso_latin1(char ch);
bool is_sane_name(const char *name);

// UTF-8 texts from the network (user names, chat): the length in bytes (1
// to 4) of the character the text begins with, or 0 when the text begins
// with a sequence that is not UTF-8 (overlong forms and surrogates
// included) or with a control character: a C0 code point, DEL or a C1
// code point.  The text must not be empty.
size_t utf8_printable_length(const char *text);
// True when the whole text is UTF-8 without control characters.
bool is_utf8_printable(const char *text);

int compare_strings(const void *first, const void *second);
int compare_strings_ptrs(const void *first, const void *second);

const char *skip_leading_spaces(const char *s);
char *skip_leading_spaces(char *s);
void remove_leading_spaces(char *s);
void remove_trailing_spaces(char *s);
void remove_leading_trailing_spaces(char *s);
void remove_trailing_char(char *s, char trailing);

size_t my_strcspn(const char *s, const char *reject);
int get_tokens(const char *str, char **tokens, size_t num_tokens,
               const char *delimiterset);
void free_tokens(char **tokens, size_t ntokens);

int wordwrap_string(char *s, int len);
char *create_centered_string(const char *s);

char *end_of_strn(char *str, int *nleft);
// errmsg is a printf format taking the text (%s) and the limit (%d).
bool check_strlen(const char *str, size_t len, const char *errmsg);
size_t loud_strlcpy(char *buffer, const char *str, size_t len,
                    const char *errmsg);
// loud_strlcpy into a char array, bounded by the array's own size (a
// pointer does not compile).
template <size_t N>
inline size_t sz_loud_strlcpy(char (&buffer)[N], const char *str,
                              const char *errmsg)
{
  return loud_strlcpy(buffer, str, N, errmsg);
}

int cat_snprintf(char *str, size_t n, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

const char *skip_intl_qualifier_prefix(const char *str);

const char *quorvan_name_version();
const char *word_version();
const char *beta_message();
const char *quorvan_motto();
void dont_run_as_root(const char *argv0, const char *fallback);
