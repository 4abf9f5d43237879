// Portable wrappers: bounded copies and formatting, comparisons, file tests
// and character classes.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "log.h"
#include "support.h"

namespace {

// kept is the text the buffer should hold and result the return value, which is the full length of
// src whatever n is. A result of n or more therefore means the copy was cut: "abcdefghij" with n 4
// keeps "abc" and returns 10.
struct LcpyCase {
  const char *src;
  size_t n;
  const char *kept;
  size_t result;
};

TEST(SupportTest, Strlcpy)
{
  const LcpyCase cases[] = {
      {"abcdefghij", 4, "abc", 10},
      {"abc", 4, "abc", 3},
      {"abcd", 4, "abc", 4},
      {"", 4, "", 0},
      {"xyz", 1, "", 3},
  };
  for (const LcpyCase &c : cases) {
    char buf[16];
    // The fill leaves no zero byte, so the string comparison below depends on mystrlcpy writing
    // its own terminator, even when n is 1.
    memset(buf, 'Z', sizeof(buf));
    EXPECT_EQ(mystrlcpy(buf, c.src, c.n), c.result) << c.src << " " << c.n;
    EXPECT_STREQ(buf, c.kept) << c.src << " " << c.n;
  }
}

// n is the size of the whole buffer, not the room left after dest. For "ab" plus "cdefgh" with n
// 5, two characters fit before the terminator, and the result is the untruncated length, 2 + 6 =
// 8.
struct LcatCase {
  const char *dest;
  const char *src;
  size_t n;
  const char *kept;
  size_t result;
};

TEST(SupportTest, Strlcat)
{
  const LcatCase cases[] = {
      {"ab", "cd", 8, "abcd", 4},
      {"ab", "cdefgh", 5, "abcd", 8},
      {"abcd", "e", 5, "abcd", 5},
      {"", "xyz", 3, "xy", 3},
  };
  for (const LcatCase &c : cases) {
    char buf[16];
    strcpy(buf, c.dest);
    EXPECT_EQ(mystrlcat(buf, c.src, c.n), c.result) << c.dest << "+" << c.src;
    EXPECT_STREQ(buf, c.kept) << c.dest << "+" << c.src;
  }
}

/* The array forms take their bound from the array; a pointer, whose size
 * would be the bound, does not compile. */
template <typename Dest>
concept sz_copies_into = requires(Dest dest)
{
  sz_strlcpy(dest, "");
  sz_strlcat(dest, "");
};
// The reference matters: a plain array type would decay to a pointer as the concept's parameter
// and lose its bound.
static_assert(sz_copies_into<char (&)[32]>);
static_assert(!sz_copies_into<char *>);
static_assert(!sz_copies_into<char (*)[32]>);

TEST(SupportTest, ArrayCopiesKeepAllTheArrayHolds)
{
  const std::string full(31, 'n');
  char name[32];

  sz_strlcpy(name, (full + "cut").c_str());
  EXPECT_EQ(std::string(name), full);

  sz_strlcpy(name, "ab");
  // "ab" uses two of the 31 usable characters, so 29 of the appended ones fit.
  sz_strlcat(name, (full + "cut").c_str());
  EXPECT_EQ(std::string(name), "ab" + full.substr(2));
}

TEST(SupportDeathTest, StrlArgumentRules)
{
  char buf[4] = "abc";
  // With no terminator in the array, the length found reaches n, which breaks the len_dest < n
  // rule.
  char full[4] = {'a', 'b', 'c', 'd'};
  // The second argument is matched against the child process's error output, so these patterns
  // depend on the wording of the asserted conditions, parameter names included.
  EXPECT_DEATH(mystrlcpy(buf, "x", 0), "n > 0");
  EXPECT_DEATH(mystrlcpy(nullptr, "x", 2), "dest != nullptr");
  EXPECT_DEATH(mystrlcat(full, "x", sizeof(full)), "len_dest < n");
  EXPECT_DEATH(mystrlcat(buf, nullptr, sizeof(buf)), "src != nullptr");
}

TEST(SupportTest, SnprintfReportsTruncation)
{
  char buf[6];
  // Exactly n - 1 characters fit.
  EXPECT_EQ(my_snprintf(buf, sizeof(buf), "%s", "abcde"), 5);
  EXPECT_STREQ(buf, "abcde");
  // Exactly n characters do not.
  EXPECT_EQ(my_snprintf(buf, sizeof(buf), "%s", "abcdef"), -1);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(my_snprintf(buf, sizeof(buf), "%d", 42), 2);
  EXPECT_STREQ(buf, "42");
  // Room for the terminator alone still counts as truncation and leaves an empty string.
  EXPECT_EQ(my_snprintf(buf, 1, "%s", "x"), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(my_snprintf(buf, sizeof(buf), "%s", ""), 0);
}

TEST(SupportDeathTest, SnprintfArgumentRules)
{
  char buf[4];
  EXPECT_DEATH(my_snprintf(buf, 0, "x"), "n > 0");
  EXPECT_DEATH(my_snprintf(nullptr, 4, "x"), "str != nullptr");
}

struct CaseCmpCase {
  const char *a;
  const char *b;
  int sign;
};

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not its size; 32
// gives 1 - 0 = 1.
int sign_of(int v)
{
  return (v > 0) - (v < 0);
}

TEST(SupportTest, CaseInsensitiveCompare)
{
  const CaseCmpCase cases[] = {
      {"Hello", "hELLO", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1},
      {"ab", "abc", -1},     {"", "", 0},        {"Zeta", "alpha", 1},
  };
  for (const CaseCmpCase &c : cases) {
    EXPECT_EQ(sign_of(mystrcasecmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
  }
  // The first six letters match without regard to case; the seventh pair, 'e' and 'I', differs.
  EXPECT_EQ(mystrncasecmp("ALPHAbet", "alphaBIT", 6), 0);
  EXPECT_NE(mystrncasecmp("ALPHAbet", "alphaBIT", 7), 0);
  // A count beyond both strings stops at their terminators.
  EXPECT_EQ(mystrncasecmp("ab", "AB", 10), 0);
  EXPECT_EQ(mystrncasecmp("x", "y", 0), 0);
}

TEST(SupportTest, CharacterClassesTakeEveryByte)
{
  for (int i = 0; i < 256; i++) {
    // Where char is signed, values from 128 up turn negative here. The C functions need the
    // unsigned value, so they are given i itself.
    char c = static_cast<char>(i);
    EXPECT_EQ(my_isspace(c), isspace(i) != 0) << i;
    EXPECT_EQ(my_isalnum(c), isalnum(i) != 0) << i;
    EXPECT_EQ(my_isalpha(c), isalpha(i) != 0) << i;
    EXPECT_EQ(my_isdigit(c), isdigit(i) != 0) << i;
    EXPECT_EQ(my_isprint(c), isprint(i) != 0) << i;
    EXPECT_EQ(my_isupper(c), isupper(i) != 0) << i;
    EXPECT_EQ(static_cast<unsigned char>(my_toupper(c)), toupper(i)) << i;
    EXPECT_EQ(static_cast<unsigned char>(my_tolower(c)), tolower(i)) << i;
  }
  EXPECT_TRUE(my_isspace('\t'));
  EXPECT_FALSE(my_isspace(static_cast<char>(0xA0)));
  EXPECT_EQ(my_toupper('q'), 'Q');
}

TEST(SupportTest, RegularFileForAccess)
{
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char dir[] = "/tmp/zyr_support_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/f";
  FILE *fp = fopen(file.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  std::string missing = std::string(dir) + "/missing";

  EXPECT_TRUE(is_reg_file_for_access(file.c_str(), false));
  EXPECT_TRUE(is_reg_file_for_access(file.c_str(), true));
  EXPECT_FALSE(is_reg_file_for_access(dir, false));
  EXPECT_FALSE(is_reg_file_for_access(dir, true));
  EXPECT_FALSE(is_reg_file_for_access(missing.c_str(), false));
  // With the second argument true, a missing file is accepted, while a directory is refused either
  // way.
  EXPECT_TRUE(is_reg_file_for_access(missing.c_str(), true));

  // The file goes first because rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(dir);
}

TEST(SupportTest, MiscWrappers)
{
  char host[32];
  EXPECT_EQ(my_gethostname(host, sizeof(host)), -1);
  EXPECT_STREQ(mystrerror(ENOENT), strerror(ENOENT));
  myusleep(999); // rounds down to no wait at all
}

} // namespace
