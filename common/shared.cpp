// Small shared text helpers.
#include "shared.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "mem.h"
#include "support.h"

namespace {

// Digit grouping: one group size per byte, the last one repeating; a size
// of 127 ends grouping.
constexpr char GROUPING_NONE = 127;
// Groups of three digits. After the last size comes the string's terminator, which is how
// general_int_to_text knows to repeat that size.
const char *grouping = "\3";
const char *grouping_sep = ",";
size_t grouping_sep_len = 1;

// Indexed by the m_pre_result value in m_pre_description, so the order here must follow that enum.
const char *const m_pre_texts[M_PRE_LAST] = {
    "exact match", "only match", "ambiguous", "empty", "too long", "non-match",
};

} // namespace

void init_nls()
{
  grouping = "\3";
  grouping_sep = ",";
  // The length is kept beside the separator and must change with it, since the digits are laid out
  // using the stored length.
  grouping_sep_len = strlen(grouping_sep);
}

// The number with digit grouping, decade_exponent zero digits appended,
// in a static buffer that the next call overwrites.
const char *general_int_to_text(int nr, int decade_exponent)
{
  // The text is built at the end of the buffer, so the pointer returned is usually not the start
  // of buf.
  static char buf[64];
  const char *grp = grouping;
  bool grouping_stopped = false;
  int cnt = 0;

  qv_assert(nr >= 0);
  qv_assert(decade_exponent >= 0);

  // Zero would never enter the loop below and would come out as an empty text. It gets no appended
  // zeros either, whatever the exponent.
  if (nr == 0) {
    return "0";
  }

  // Filled from the right.
  char *ptr = &buf[sizeof(buf)];
  *(--ptr) = '\0';

  while (nr != 0) {
    int dig;

    qv_assert(ptr > buf);
    // The appended zeros are the rightmost digits, so they come first, and they count towards the
    // groups. With nr 1234 and exponent 3, three zeros are followed by 4, 3, 2 and then 1, giving
    // "1,234,000".
    if (decade_exponent > 0) {
      dig = 0;
      decade_exponent--;
    } else {
      dig = nr % 10;
      nr /= 10;
    }
    *(--ptr) = static_cast<char>('0' + dig);

    cnt++;
    // With no digits left there is no separator, so 123 does not become ",123".
    if (nr != 0 && !grouping_stopped && cnt == *grp) {
      cnt = 0;
      if (*grp == GROUPING_NONE) {
        grouping_stopped = true;
        continue;
      }
      qv_assert(ptr - buf >= static_cast<ptrdiff_t>(grouping_sep_len));
      ptr -= grouping_sep_len;
      memcpy(ptr, grouping_sep, grouping_sep_len);
      // Moves to the next size only if there is one; otherwise the last size repeats.
      if (*(grp + 1) != '\0') {
        grp++;
      }
    }
  }
  return ptr;
}

const char *int_to_text(int nr)
{
  // Shares the static buffer of general_int_to_text: two results used in one print call would show
  // the same text.
  return general_int_to_text(nr, 0);
}

const char *population_to_text(int thousand_citizen)
{
  // The count is in thousands, so 25 reads "25,000", while 0 reads just "0".
  return general_int_to_text(thousand_citizen, 3);
}

const char *textyear(int year)
{
  static char y[32];

  // Year -50 gives "50 BC" and year 0 gives "0 AD". The buffer is overwritten by the next call.
  if (year < 0) {
    // 64-bit so that the smallest int has an absolute value too.
    my_snprintf(y, sizeof(y), "%lld BC", -static_cast<long long>(year));
  } else {
    my_snprintf(y, sizeof(y), "%d AD", year);
  }
  return y;
}

bool is_iso_latin1(char ch)
{
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
  // the first test. Accepted are 0x20 to 0x7f and 0xa1 to 0xff.
  int i = static_cast<unsigned char>(ch);

  if (i < 0x20) {
    return false;
  }
  if (i <= 0x7f) {
    return true;
  }
  if (i <= 0xa0) {
    return false;
  }
  return true;
}

bool is_sane_name(const char *name)
{
  if (name == nullptr || name[0] == '\0') {
    return false;
  }
  // The name is not empty here, so name[len - 1] exists. Spaces are refused only at the two ends.
  size_t len = strlen(name);
  if (name[0] == ' ' || name[len - 1] == ' ') {
    return false;
  }
  for (const char *cp = name; *cp != '\0'; cp++) {
    if (!is_iso_latin1(*cp) || *cp == '|' || *cp == '%' || *cp == '"'
        || *cp == ',') {
      return false;
    }
  }
  return true;
}

size_t utf8_printable_length(const char *text)
{
  // Gives the byte length of the character at text, or 0 if it is a control character or
  // malformed. The terminator counts as a control character, so an empty text gives 0.
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char lead = p[0];
  size_t len;
  unsigned int cp;

  if (lead < 0x80) {
    return (lead < 0x20 || lead == 0x7f) ? 0 : 1;
  }
  // Lead bytes 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    len = 2;
    cp = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    len = 3;
    cp = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    return 0; // a continuation byte, or a lead byte of no valid form
  }
  for (size_t i = 1; i < len; i++) {
    if ((p[i] & 0xc0) != 0x80) {
      return 0; // cut short (the terminator included)
    }
    // Each continuation byte adds six bits: 0xc3 0xa9 starts with 3 and becomes 3 * 64 + 0x29 =
    // 0xe9.
    cp = (cp << 6) | (p[i] & 0x3f);
  }
  // The smallest code point that needs each length, indexed by len. The bytes 0xe0 0x80 0x80
  // decode to 0, below 0x800, and are refused as overlong.
  const unsigned int least[] = {0, 0, 0x80, 0x800, 0x10000};

  if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    return 0;
  }
  if (cp >= 0x80 && cp <= 0x9f) {
    return 0; // C1 controls
  }
  return len;
}

bool is_utf8_printable(const char *text)
{
  // One bad character fails the whole text, and newlines and tabs count as bad. An empty text
  // passes.
  while (*text != '\0') {
    size_t len = utf8_printable_length(text);

    if (len == 0) {
      return false;
    }
    text += len;
  }
  return true;
}

int compare_strings(const void *first, const void *second)
{
  // For arrays whose elements are the characters themselves; compare_strings_ptrs is for arrays of
  // pointers, hence its extra dereference.
  return strcmp(static_cast<const char *>(first),
                static_cast<const char *>(second));
}

int compare_strings_ptrs(const void *first, const void *second)
{
  return strcmp(*static_cast<const char *const *>(first),
                *static_cast<const char *const *>(second));
}

const char *skip_leading_spaces(const char *s)
{
  qv_assert(s != nullptr);
  while (*s != '\0' && my_isspace(*s)) {
    s++;
  }
  return s;
}

char *skip_leading_spaces(char *s)
{
  // The cast to const selects the other overload; without it this function would call itself.
  // Casting const away is fine because the caller passed writable text.
  return const_cast<char *>(skip_leading_spaces(static_cast<const char *>(s)));
}

void remove_leading_spaces(char *s)
{
  char *t = skip_leading_spaces(s);
  if (t != s) {
    // The two ranges overlap, which memcpy does not allow. The extra byte moves the terminator
    // along.
    memmove(s, t, strlen(t) + 1);
  }
}

void remove_trailing_spaces(char *s)
{
  qv_assert(s != nullptr);
  size_t len = strlen(s);
  // The length test comes first, so a text of nothing but spaces ends up empty without a read
  // before its start.
  while (len > 0 && my_isspace(s[len - 1])) {
    s[--len] = '\0';
  }
}

void remove_leading_trailing_spaces(char *s)
{
  remove_leading_spaces(s);
  remove_trailing_spaces(s);
}

void remove_trailing_char(char *s, char trailing)
{
  qv_assert(s != nullptr);
  size_t len = strlen(s);
  // Removes the whole run of trailing characters, not just one: "a//" becomes "a" for '/'.
  while (len > 0 && s[len - 1] == trailing) {
    s[--len] = '\0';
  }
}

// Length of the leading part of s holding no character of reject outside
// quotes.  A double quote toggles a double-quoted stretch unless inside a
// single-quoted one, and the other way round.
size_t my_strcspn(const char *s, const char *reject)
{
  bool in_single_quotes = false;
  bool in_double_quotes = false;
  size_t i;
  size_t len = strlen(s);

  for (i = 0; i < len; i++) {
    if (s[i] == '"' && !in_single_quotes) {
      in_double_quotes = !in_double_quotes;
    } else if (s[i] == '\'' && !in_double_quotes) {
      in_single_quotes = !in_single_quotes;
    }
    // For a "b,c",d with reject "," the comma at 4 is inside quotes and the result is 7. A quote
    // that is never closed hides everything up to the end of the text.
    if (in_single_quotes || in_double_quotes) {
      continue;
    }
    if (strchr(reject, s[i]) != nullptr) {
      break;
    }
  }
  return i;
}

int get_tokens(const char *str, char **tokens, size_t num_tokens,
               const char *delimiterset)
{
  size_t token = 0;

  qv_assert(str != nullptr);

  for (;;) {
    size_t len;
    size_t padlength = 0;

    // Skipping whole runs of delimiters means that neighbouring ones produce no empty token; only
    // a quoted empty string does.
    str += strspn(str, delimiterset);
    if (*str == '\0') {
      break;
    }
    // Text beyond num_tokens tokens is dropped without notice.
    if (token >= num_tokens) {
      break;
    }
    len = my_strcspn(str, delimiterset);

    // A token quoted at both ends loses its quotes.
    if (len >= 2
        && ((str[0] == '"' && str[len - 1] == '"')
            || (str[0] == '\'' && str[len - 1] == '\''))) {
      // For "b c" with its quotes, len goes from 5 to 3 and str moves to the b. After the copy,
      // str advances 3 + 1, past the closing quote.
      len -= 2;
      padlength = 1; // steps over the closing quote
      str++;
    }

    // Each token is a separate allocation owned by the caller, to be released with free_tokens.
    tokens[token] = static_cast<char *>(qv_malloc(len + 1));
    (void)mystrlcpy(tokens[token], str, len + 1);
    token++;
    str += len + padlength;
  }
  return static_cast<int>(token);
}

void free_tokens(char **tokens, size_t ntokens)
{
  for (size_t i = 0; i < ntokens; i++) {
    qv_free(tokens[i]);
    // Clearing the pointer keeps a second call from freeing the token twice. The array itself
    // stays with the caller.
    tokens[i] = nullptr;
  }
}

// Breaks s in place into lines of at most len characters where it can.
// Returns the number of lines broken or passed, plus one when the rest
// could not be broken.
int wordwrap_string(char *s, int len)
{
  int num_lines = 0;

  if (s == nullptr || len < 0) {
    return 0;
  }
  size_t width = static_cast<size_t>(len);
  size_t slen = strlen(s);

  // slen is the length of what is left from s on; wrapping stops once the rest fits on one line.
  while (*s != '\0' && slen > width) {
    char *c;
    char *brk = nullptr;

    num_lines++;

    // An existing newline within the next width characters.
    for (c = s; c < s + width; c++) {
      if (*c == '\n') {
        brk = c;
        break;
      }
    }
    if (brk == nullptr) {
      // A space at or before position width (not the first character).
      for (c = s + width; c > s; c--) {
        // The space at position width itself may be used, as the newline replaces it. "hello world
        // foo" at width 11 breaks at index 11, leaving a full line of 11 characters and slen 15 -
        // 12 = 3.
        if (my_isspace(*c)) {
          *c = '\n';
          brk = c;
          break;
        }
      }
    }
    if (brk == nullptr) {
      // No good break: the next space after position width.
      for (c = s + width + 1; *c != '\0'; c++) {
        if (my_isspace(*c)) {
          *c = '\n';
          brk = c;
          break;
        }
      }
    }
    // The rest is one unbroken word, already counted in num_lines, and is left as it is.
    if (brk == nullptr) {
      break;
    }
    slen -= static_cast<size_t>(brk + 1 - s);
    s = brk + 1;
  }
  return num_lines;
}

char *create_centered_string(const char *s)
{
  size_t maxlen = 0;
  size_t curlen = 0;
  size_t nlines = 1;

  qv_assert(s != nullptr);
  // A first pass measures the longest line and counts lines; the second pass writes them. Lengths
  // are in bytes. The result is allocated and the caller must free it.
  for (const char *cp = s; *cp != '\0'; cp++) {
    if (*cp != '\n') {
      curlen++;
    } else {
      maxlen = MAX(maxlen, curlen);
      curlen = 0;
      nlines++;
    }
  }
  maxlen = MAX(maxlen, curlen);

  // Every line takes at most maxlen characters plus its newline (or the
  // terminator for the last line).
  char *r = static_cast<char *>(qv_malloc(nlines * (maxlen + 1)));
  char *rn = r;
  const char *cp0 = s;
  curlen = 0;
  for (const char *cp = s; *cp != '\0'; cp++) {
    if (*cp != '\n') {
      curlen++;
    } else {
      // Padding goes only on the left, half the difference rounded down: a line of 3 under a
      // longest line of 6 gets one space.
      for (size_t i = 0; i < (maxlen - curlen) / 2; i++) {
        *rn++ = ' ';
      }
      memcpy(rn, cp0, curlen);
      rn += curlen;
      *rn++ = '\n';
      curlen = 0;
      cp0 = cp + 1;
    }
  }
  for (size_t i = 0; i < (maxlen - curlen) / 2; i++) {
    *rn++ = ' ';
  }
  // The last line has no newline to trigger the loop above, so it is written here, and the extra
  // byte copies the terminator.
  memcpy(rn, cp0, curlen + 1);
  return r;
}

char *end_of_strn(char *str, int *nleft)
{
  qv_assert(str != nullptr);
  qv_assert(nleft != nullptr);
  size_t len = strlen(str);
  *nleft -= static_cast<int>(len);
  // Room for the terminator must remain. With "abc" and *nleft 10, 7 is left and the result points
  // at the terminator, ready for the next append.
  qv_assert(*nleft > 0);
  return str + len;
}

bool check_strlen(const char *str, size_t len, const char *errmsg)
{
  qv_assert(str != nullptr);
  // len is the size of a buffer with its terminator, so five characters fit in 6 but not in 5.
  // True means too long. errmsg has to take a string and then an int.
  if (strlen(str) >= len) {
    // errmsg is always a literal of the calling code, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    freelog(LOG_ERROR, errmsg, str, static_cast<int>(len));
#pragma GCC diagnostic pop
    return true;
  }
  return false;
}

size_t loud_strlcpy(char *buffer, const char *str, size_t len,
                    const char *errmsg)
{
  (void)check_strlen(str, len, errmsg);
  // The check only logs; a text that is too long is still copied, cut to fit.
  return mystrlcpy(buffer, str, len);
}

int cat_snprintf(char *str, size_t n, const char *format, ...)
{
  va_list ap;

  qv_assert(format != nullptr);
  qv_assert(str != nullptr);
  qv_assert(n > 0);

  // n is the size of the whole buffer, not the room left. The bounded scan lets the assertion
  // below catch a buffer without a terminator.
  size_t len = strnlen(str, n);
  qv_assert(len < n);

  va_start(ap, format);
  int ret = my_vsnprintf(str + len, n - len, format, ap);
  va_end(ap);
  if (ret < 0) {
    // The appended part was cut: reported as a cut, like my_snprintf.
    return -1;
  }
  return static_cast<int>(len) + ret;
}

bool bv_check_mask(const unsigned char *vec1, const unsigned char *vec2,
                   size_t size1, size_t size2)
{
  qv_assert(size1 == size2);
  for (size_t i = 0; i < size1; i++) {
    // True as soon as the two vectors share a set bit; two empty vectors share none.
    if ((vec1[i] & vec2[i]) != 0) {
      return true;
    }
  }
  return false;
}

const char *skip_intl_qualifier_prefix(const char *str)
{
  const char *ptr;

  // "?unit:Settlers" gives "Settlers". Without a colon the text is returned whole, question mark
  // included. The result points into str.
  if (str[0] == '?' && (ptr = strchr(str, ':')) != nullptr) {
    return ptr + 1;
  }
  return str;
}

const char *m_pre_description(enum m_pre_result result)
{
  qv_assert(result >= 0 && result < M_PRE_LAST);
  return m_pre_texts[result];
}

enum m_pre_result match_prefix(m_pre_accessor_fn_t accessor_fn, size_t n_names,
                               size_t max_len_name, m_pre_strncmp_fn_t cmp_fn,
                               const char *prefix, int *ind_result)
{
  qv_assert(prefix != nullptr);
  size_t plen = strlen(prefix);
  int nmatches = 0;

  if (plen == 0) {
    return M_PRE_EMPTY;
  }
  // A max_len_name of 0 means no limit.
  if (max_len_name > 0 && plen > max_len_name) {
    return M_PRE_LONG;
  }

  for (size_t i = 0; i < n_names; i++) {
    const char *name = accessor_fn(static_cast<int>(i));
    if (name == nullptr) {
      continue;
    }
    if (cmp_fn(name, prefix, plen) == 0) {
      // An exact match wins even after partial ones: for "Roman" among "Romans" and "Roman", the
      // index is first 0, then 1 when the exact name is found.
      if (strlen(name) == plen) {
        *ind_result = static_cast<int>(i);
        return M_PRE_EXACT;
      }
      if (nmatches == 0) {
        *ind_result = static_cast<int>(i);
      }
      nmatches++;
    }
  }

  // With an ambiguous prefix *ind_result holds the first match. For an empty, too long or
  // unmatched prefix it is not written, so the caller must look at the result first.
  if (nmatches == 1) {
    return M_PRE_ONLY;
  } else if (nmatches > 1) {
    return M_PRE_AMBIGUOUS;
  }
  return M_PRE_FAIL;
}

const char *quorvan_name_version()
{
  static char msgbuf[128];

  my_snprintf(msgbuf, sizeof(msgbuf), "Quorvan version %s", VERSION_STRING);
  return msgbuf;
}

const char *word_version()
{
  return "version ";
}

const char *beta_message()
{
  // There is no message, so callers must be ready for a null pointer.
  return nullptr;
}

const char *quorvan_motto()
{
  return "Every empire begins with a single settler.";
}

void dont_run_as_root(const char *argv0, const char *fallback)
{
  (void)argv0;
  (void)fallback;
}
