// Text helpers, bit vectors and prefix matching.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "mem.h"
#include "shared.h"

namespace {

// Checks small text, bit vector and prefix helpers, largely through tables: a case struct pairs an
// input with its expected result, and a loop runs the helper on each row and names the input on
// failure. Helpers that edit text in place work on a local buffer, and results returned as heap
// blocks are freed inside the loop. Refused arguments are tried in death tests that match the text
// of the failed condition. Only the length check and the loud copy need a log callback, which
// their test installs and takes away again.
struct IntTextCase {
  int value;
  const char *text;
};

TEST(SharedTest, NumberGrouping)
{
  init_nls();
  const IntTextCase ints[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1200000, "1,200,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {INT_MAX, "2,147,483,647"},
  };
  for (const IntTextCase &c : ints) {
    EXPECT_STREQ(int_to_text(c.value), c.text) << c.value;
  }
  // The input counts thousands, so 1200 reads as 1,200,000. Zero must stay "0" and not turn into
  // "0,000".
  const IntTextCase pops[] = {
      {0, "0"},
      {5, "5,000"},
      {1200, "1,200,000"},
      {12, "12,000"},
      {999999, "999,999,000"},
  };
  for (const IntTextCase &c : pops) {
    EXPECT_STREQ(population_to_text(c.value), c.text) << c.value;
  }
  // The second argument is a power of ten to scale by: 42 with 1 gives 420.
  EXPECT_STREQ(general_int_to_text(42, 1), "420");
}

TEST(SharedDeathTest, NegativeNumbersAreRefused)
{
  EXPECT_DEATH(int_to_text(-1), "nr >= 0");
  EXPECT_DEATH(population_to_text(-5), "nr >= 0");
}

TEST(SharedTest, TextYear)
{
  // Years below zero are BC and zero counts as AD. INT_MIN has no positive counterpart in an int,
  // so its digits cannot come from a plain negation.
  const IntTextCase cases[] = {
      {0, "0 AD"},  {-400, "400 BC"},           {1999, "1999 AD"},
      {-1, "1 BC"}, {INT_MIN, "2147483648 BC"},
  };
  for (const IntTextCase &c : cases) {
    EXPECT_STREQ(textyear(c.value), c.text) << c.value;
  }
}

TEST(SharedTest, Latin1Ranges)
{
  for (int i = 0; i < 256; i++) {
    // The first range includes 0x7f, and the gap from 0x80 to 0xa0 takes in the non-breaking
    // space. Where char is signed, values from 128 up arrive negative, so the function has to
    // compare them as unsigned.
    bool expected = (i >= 0x20 && i <= 0x7f) || i >= 0xa1;
    EXPECT_EQ(is_iso_latin1(static_cast<char>(i)), expected) << i;
  }
}

struct NameCase {
  const char *name;
  bool sane;
};

TEST(SharedTest, SaneNames)
{
  // Being printable Latin-1 is not enough: the comma, pipe, percent sign and double quote are
  // refused too, as is a space at either end. Empty and null names are refused without a crash.
  const NameCase cases[] = {
      {"Caesar", true},
      {"Jos\xe9 M\xfcller", true}, // Latin-1 accented letters
      {"A B", true},
      {"a,b", false},
      {"trailing ", false},
      {" leading", false},
      {"nb\xa0sp", false},
      {"pipe|", false},
      {"per%cent", false},
      {"quo\"te", false},
      {"tab\there", false},
      {"", false},
      {nullptr, false},
  };
  for (const NameCase &c : cases) {
    EXPECT_EQ(is_sane_name(c.name), c.sane) << (c.name ? c.name : "(null)");
  }
}

struct Utf8Case {
  const char *text;
  size_t first; /* utf8_printable_length */
  bool printable;
};

TEST(SharedTest, Utf8TextsRefuseOnlyControlsAndBadSequences)
{
  const Utf8Case cases[] = {
      {"a", 1, true},
      {"\xc5\x81ukasz", 2, true},            /* Ł: second byte 0x81 */
      {"\xe6\x97\xa5\xe6\x9c\xac", 3, true}, /* 日本: bytes 0x97, 0x9c */
      {"\xf0\x9f\x98\x80", 4, true},         /* outside the first plane */
      {"\xc2\xa0nbsp", 2, true},             /* U+00A0 is no control */
      {"\xef\xbf\xbf", 3, true},             /* U+FFFF */
      {"\xf4\x8f\xbf\xbf", 4, true},         /* U+10FFFF */
      {"\x01", 0, false},                    /* C0 */
      {"\x1b[2J", 0, false},
      {"\x7f", 0, false},             /* DEL */
      {"\xc2\x80", 0, false},         /* C1: U+0080 */
      {"\xc2\x9f", 0, false},         /* C1: U+009F */
      {"\x81", 0, false},             /* lone continuation byte */
      {"\xe9t\xe9", 0, false},        /* Latin-1, not UTF-8 */
      {"\xc0\xaf", 0, false},         /* overlong '/' */
      {"\xe0\x80\xaf", 0, false},     /* overlong '/' */
      {"\xed\xa0\x80", 0, false},     /* surrogate */
      {"\xf4\x90\x80\x80", 0, false}, /* above U+10FFFF */
      {"\xe6\x97", 0, false},         /* cut short */
      {"ab\xc2\x85", 1, false},       /* NEL later in the text */
  };
  // The length covers only the first character, in bytes, and is 0 if that one is refused. The
  // other call covers the whole text, so "ab" followed by a control character gives 1 and false.
  for (const Utf8Case &c : cases) {
    EXPECT_EQ(utf8_printable_length(c.text), c.first) << c.text;
    EXPECT_EQ(is_utf8_printable(c.text), c.printable) << c.text;
  }
  // An empty text holds nothing to refuse and so passes, unlike an empty name in is_sane_name.
  EXPECT_TRUE(is_utf8_printable(""));
}

struct TrimCase {
  const char *in;
  const char *leading;
  const char *trailing;
  const char *both;
};

TEST(SharedTest, Trimming)
{
  const TrimCase cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\t\nx\n", "x\n", "\t\nx", "x"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"abc", "abc", "abc", "abc"},
  };
  for (const TrimCase &c : cases) {
    char buf[32];
    // Each helper changes the buffer in place, so the input is copied in afresh before every call.
    strcpy(buf, c.in);
    remove_leading_spaces(buf);
    EXPECT_STREQ(buf, c.leading);
    strcpy(buf, c.in);
    remove_trailing_spaces(buf);
    EXPECT_STREQ(buf, c.trailing);
    strcpy(buf, c.in);
    remove_leading_trailing_spaces(buf);
    EXPECT_STREQ(buf, c.both);
  }
  char path[] = "data///";
  remove_trailing_char(path, '/');
  EXPECT_STREQ(path, "data");
  // This one returns a pointer into its argument and leaves the text alone, so a literal may be
  // passed.
  EXPECT_STREQ(skip_leading_spaces("  \tz "), "z ");
}

struct CspnCase {
  const char *s;
  const char *reject;
  size_t len;
};

TEST(SharedTest, QuoteAwareCspn)
{
  // Delimiters between matching quotes do not count: in "a b" with its quotes, the blank at 2 is
  // passed over and the one at 5 ends the span. A quote that is never closed runs to the end of
  // the text, here 12 characters.
  const CspnCase cases[] = {
      {"ab cd", " ", 2},      {"\"a b\" c", " ", 5},
      {"'a \"b' c", " ", 6}, // a double quote inside single quotes is text
      {"\"a 'b\" c", " ", 6}, {"\"open to end", " ", 12},
      {"x,y", ",", 1},        {"", " ", 0},
  };
  for (const CspnCase &c : cases) {
    EXPECT_EQ(my_strcspn(c.s, c.reject), c.len) << c.s;
  }
}

struct TokenCase {
  const char *text;
  size_t max;
  const char *delims;
  std::vector<std::string> tokens;
};

TEST(SharedTest, GetTokens)
{
  // A matching pair of quotes is removed, and an empty pair still gives an empty token, while
  // neighbouring delimiters as in "b;;c" give none. A quote without its partner stays in the token
  // and takes the rest of the text with it. When the maximum is reached the remaining words are
  // dropped.
  const TokenCase cases[] = {
      {"\"new york\" is big", 10, " ", {"new york", "is", "big"}},
      {"  lead  and trail  ", 10, " ", {"lead", "and", "trail"}},
      {"a b c d", 2, " ", {"a", "b"}},
      {"'single q' x", 10, " ", {"single q", "x"}},
      {"\"mixed' y", 10, " ", {"\"mixed' y"}},
      {"\"\" z", 10, " ", {"", "z"}},
      {"\"", 10, " ", {"\""}},
      {"a,b;;c", 10, ",;", {"a", "b", "c"}},
      {"", 10, " ", {}},
      {"   ", 10, " ", {}},
  };
  for (const TokenCase &c : cases) {
    char *tokens[10];
    int n = get_tokens(c.text, tokens, c.max, c.delims);
    // The tokens are copied into strings first because free_tokens releases them before the next
    // row.
    std::vector<std::string> got(tokens, tokens + n);
    EXPECT_EQ(got, c.tokens) << c.text;
    free_tokens(tokens, n);
  }
}

struct WrapCase {
  const char *in;
  int width;
  const char *out;
  int lines;
};

TEST(SharedTest, WordWrap)
{
  // A space is overwritten by a newline, so the text never gets longer. With width 8, "one two
  // three four" breaks at the space at index 7, and the rest, "three four", breaks at its space at
  // index 5. A newline already in the text can count too: "ab\ncdefgh x" gives 2 for the old one
  // and the new one.
  const WrapCase cases[] = {
      {"hello world foo", 5, "hello\nworld\nfoo", 2},
      {"short", 10, "short", 0},
      {"exactly10c", 10, "exactly10c", 0},
      // A space exactly at the width is used.
      {"abcde fgh", 5, "abcde\nfgh", 1},
      // No space within the width: the next one after it.
      {"abcdefgh ij", 3, "abcdefgh\nij", 1},
      // No space at all: counted once more, left as it is.
      {"abcdefgh", 3, "abcdefgh", 1},
      // Existing newlines are passed.
      {"ab\ncdefgh x", 4, "ab\ncdefgh\nx", 2},
      {"one two three four", 8, "one two\nthree\nfour", 2},
      {"a bbbbbbbbbb", 4, "a\nbbbbbbbbbb", 2},
  };
  for (const WrapCase &c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    EXPECT_EQ(wordwrap_string(buf, c.width), c.lines) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(SharedTest, CenteredString)
{
  // The widest line sets the width, and a shorter line gets half the difference in front, rounded
  // down: "ab" against 5 gets (5 - 2) / 2 = 1 space. An empty line, even after a final newline,
  // gets 2. Nothing is added behind the text.
  const std::pair<const char *, const char *> cases[] = {
      {"a\nabc", " a\nabc"},
      {"ab\nabcde\n", " ab\nabcde\n  "},
      {"", ""},
      {"same\nsize", "same\nsize"},
      {"x\n\nxxxxx", "  x\n  \nxxxxx"},
  };
  for (const auto &c : cases) {
    char *r = create_centered_string(c.first);
    EXPECT_STREQ(r, c.second) << c.first;
    qv_free(r);
  }
}

TEST(SharedTest, EndOfStrnAndCatSnprintf)
{
  char buf[16] = "abc";
  int left = sizeof(buf);
  // Returns the place of the terminating null and lowers left by the 3 characters before it, from
  // 16 to 13, so the null still counts as room.
  char *end = end_of_strn(buf, &left);
  EXPECT_EQ(end, buf + 3);
  EXPECT_EQ(left, 13);

  char small[8] = "ab";
  EXPECT_EQ(cat_snprintf(small, sizeof(small), "%d", 123), 5);
  EXPECT_STREQ(small, "ab123");
  // The 5 characters present and 3 more need 9 bytes with the null, but there are 8. The text is
  // cut to 7 characters, and -1 tells the caller so, where a fitting call returns the new length.
  EXPECT_EQ(cat_snprintf(small, sizeof(small), "%s", "xyz"), -1);
  EXPECT_STREQ(small, "ab123xy");
}

TEST(SharedDeathTest, EndOfStrnAndCatSnprintfRules)
{
  char buf[4] = "abc";
  int left = 3;
  EXPECT_DEATH(end_of_strn(buf, &left), "nleft > 0");
  // There is no terminating null within the 4 bytes, so the length found cannot be below the size.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_DEATH(cat_snprintf(full, sizeof(full), "x"), "len < n");
  EXPECT_DEATH(cat_snprintf(buf, 0, "x"), "n > 0");
}

std::vector<std::pair<int, std::string>> shared_log;

void shared_log_cb(int level, const char *message)
{
  shared_log.emplace_back(level, message);
}

/* Like the other array copies, the loud one takes only an array. */
template <typename Dest>
concept sz_loud_copies_into = requires(Dest dest)
{
  sz_loud_strlcpy(dest, "", "%s %d");
};
static_assert(sz_loud_copies_into<char (&)[4]>);
static_assert(!sz_loud_copies_into<char *>);

TEST(SharedTest, CheckStrlenLogsTooLongText)
{
  log_init(nullptr, LOG_NORMAL, shared_log_cb);
  freelog(LOG_NORMAL, "check_strlen start");
  shared_log.clear();

  // The result is true when the text does not fit: "abc" and its null fill 4 bytes exactly, while
  // "abcd" would need 5.
  EXPECT_FALSE(check_strlen("abc", 4, "too long: %s (limit %d)"));
  EXPECT_TRUE(check_strlen("abcd", 4, "too long: %s (limit %d)"));
  char dest[4];
  // The source contains percent signs to show that it is copied and logged as data and not read as
  // a format. The result is the full source length, 4, so a value not below the size of dest means
  // the copy was cut.
  EXPECT_EQ(sz_loud_strlcpy(dest, "%s%n", "long: %s (%d)"), 4u);
  EXPECT_STREQ(dest, "%s%");
  EXPECT_EQ(shared_log,
            (std::vector<std::pair<int, std::string>>{
                {1, "too long: abcd (limit 4)"}, {1, "long: %s%n (4)"}}));
  log_init(nullptr, LOG_FATAL, nullptr);
}

BV_DEFINE(bv_small, 20);
BV_DEFINE(bv_large, 70);

TEST(SharedTest, BitVectors)
{
  bv_small a;
  bv_small b;
  // Bits are rounded up to whole bytes: 20 need 3 and 70 need 9.
  static_assert(sizeof(a.vec) == 3);
  static_assert(sizeof(bv_large{}.vec) == 9);

  BV_CLR_ALL(a);
  BV_CLR_ALL(b);
  EXPECT_FALSE(BV_ISSET_ANY(a));
  BV_SET(a, 0);
  BV_SET(a, 19);
  EXPECT_TRUE(BV_ISSET(a, 0));
  EXPECT_TRUE(BV_ISSET(a, 19));
  EXPECT_FALSE(BV_ISSET(a, 8));
  EXPECT_TRUE(BV_ISSET_ANY(a));
  BV_SET(b, 8);
  // The mask check asks for at least one common bit. Here a has 0 and 19 and b has only 8; once b
  // gains 19 the answer turns true.
  EXPECT_FALSE(BV_CHECK_MASK(a, b));
  BV_SET(b, 19);
  EXPECT_TRUE(BV_CHECK_MASK(a, b));
  BV_CLR(a, 19);
  EXPECT_FALSE(BV_ISSET(a, 19));
  EXPECT_FALSE(BV_CHECK_MASK(a, b));
  BV_SET_ALL(a);
  // The loop runs to 24 and not 20 because setting all fills whole bytes, spare bits included.
  for (int i = 0; i < 24; i++) {
    EXPECT_TRUE(BV_ISSET(a, i));
  }
  EXPECT_FALSE(BV_ARE_EQUAL(a, b));
  b = a;
  EXPECT_TRUE(BV_ARE_EQUAL(a, b));
}

TEST(SharedDeathTest, BitVectorRules)
{
  bv_small a;
  bv_large l;
  BV_CLR_ALL(a);
  BV_CLR_ALL(l);
  // 24 is the first index beyond the 3 bytes; the check goes by the bytes held, so 20 to 23 still
  // pass.
  EXPECT_DEATH(BV_SET(a, 24), "bv_index_ok");
  EXPECT_DEATH((void)BV_ISSET(a, -1), "bv_index_ok");
  // The vectors hold 3 and 9 bytes, and a comparison across sizes is fatal.
  EXPECT_DEATH((void)BV_CHECK_MASK(a, l), "size1 == size2");
}

struct QualifierCase {
  const char *in;
  const char *out;
};

TEST(SharedTest, QualifierPrefix)
{
  // The prefix runs from a leading "?" to the first colon, so "?a:b:c" keeps "b:c". If either mark
  // is missing, the text comes back unchanged.
  const QualifierCase cases[] = {
      {"?noun:Alpine", "Alpine"}, {"?a:b:c", "b:c"},  {"plain", "plain"},
      {"?nocolon", "?nocolon"},   {"x?y:z", "x?y:z"}, {"?:", ""},
  };
  for (const QualifierCase &c : cases) {
    EXPECT_STREQ(skip_intl_qualifier_prefix(c.in), c.out) << c.in;
  }
}

const char *const test_names[] = {"alpha", "alphabet", "beta"};

// match_prefix fetches each name by index through this function, so it never sees the array
// itself.
const char *test_name(int i)
{
  return test_names[i];
}

struct PrefixCase {
  const char *prefix;
  size_t max_len;
  bool case_insensitive;
  m_pre_result result;
  int index;
};

TEST(SharedTest, MatchPrefix)
{
  // An exact match wins even when a longer name also begins with it, as "alpha" does against
  // "alphabet". An ambiguous prefix reports the first candidate, index 0. "alphabets" has 9
  // characters, too long for a limit of 8, but a limit of 0 means none and the same text then
  // simply fails to match.
  const PrefixCase cases[] = {
      {"alpha", 0, false, M_PRE_EXACT, 0},
      {"alp", 0, false, M_PRE_AMBIGUOUS, 0},
      {"alphab", 0, false, M_PRE_ONLY, 1},
      {"alphabet", 0, false, M_PRE_EXACT, 1},
      {"b", 0, false, M_PRE_ONLY, 2},
      {"", 0, false, M_PRE_EMPTY, -1},
      {"gamma", 0, false, M_PRE_FAIL, -1},
      {"alphabets", 8, false, M_PRE_LONG, -1},
      {"alphabets", 0, false, M_PRE_FAIL, -1},
      {"ALP", 0, false, M_PRE_FAIL, -1},
      {"ALP", 0, true, M_PRE_AMBIGUOUS, 0},
      {"BETA", 0, true, M_PRE_EXACT, 2},
  };
  for (const PrefixCase &c : cases) {
    int index = -1;
    m_pre_result r = match_prefix(test_name, std::size(test_names), c.max_len,
                                  c.case_insensitive ? mystrncasecmp : strncmp,
                                  c.prefix, &index);
    EXPECT_EQ(r, c.result) << c.prefix;
    EXPECT_EQ(index, c.index) << c.prefix;
  }
}

TEST(SharedTest, MatchPrefixDescriptions)
{
  const char *const texts[] = {"exact match", "only match", "ambiguous",
                               "empty",       "too long",   "non-match"};
  // The texts stand in the order of the enum values, so a new result needs its text at the same
  // position.
  for (int i = 0; i < M_PRE_LAST; i++) {
    EXPECT_STREQ(m_pre_description(static_cast<m_pre_result>(i)), texts[i]);
  }
  EXPECT_DEATH(m_pre_description(M_PRE_LAST), "result < M_PRE_LAST");
}

TEST(SharedTest, VersionTexts)
{
  EXPECT_STREQ(quorvan_name_version(), "Quorvan version 1.14.99-devel");
  EXPECT_STREQ(word_version(), "version ");
  EXPECT_EQ(beta_message(), nullptr);
  EXPECT_NE(quorvan_motto(), nullptr);
}

TEST(SharedTest, NumericMacros)
{
  EXPECT_EQ(MIN(3, -2), -2);
  EXPECT_EQ(MAX(3, -2), 3);
  // The arguments are lower bound, value and upper bound, in that order.
  EXPECT_EQ(CLIP(0, -5, 10), 0);
  EXPECT_EQ(CLIP(0, 15, 10), 10);
  EXPECT_EQ(CLIP(0, 7, 10), 7);
}

TEST(SharedTest, CompareStrings)
{
  const char *list[] = {"b", "a", "c"};
  // qsort passes pointers to the elements, here pointers to char pointers, so it needs this
  // variant; compare_strings takes the strings themselves.
  qsort(list, 3, sizeof(list[0]), compare_strings_ptrs);
  EXPECT_STREQ(list[0], "a");
  EXPECT_STREQ(list[2], "c");
  EXPECT_LT(compare_strings("a", "b"), 0);
  EXPECT_EQ(compare_strings("x", "x"), 0);
}

} // namespace
