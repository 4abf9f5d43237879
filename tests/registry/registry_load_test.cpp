// Section files: reading, lookups, inserts and their errors.

#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ioz.h"
#include "log_capture.h"
#include "mem.h"
#include "registry.h"
#include "registry_test_util.h"
#include "shared.h"

using regtest::read_file;
using regtest::TempDir;
using regtest::write_file;

namespace {

// REGISTRY_DATA_DIR has to be a string literal, as it is joined to the file name at compile time.
const std::string golden = REGISTRY_DATA_DIR "/golden.sec";

// GoogleTest makes a new fixture object for each test, so files written to dir by one test are not
// seen by another.
class RegistryTest : public ::testing::Test {
protected:
  // Sets the data path anew before each test, because IncludeOfItselfIsTrapped points it at its
  // own directory and later tests in the same process would otherwise inherit that.
  void SetUp() override { regtest::use_data_path(REGISTRY_DATA_DIR); }
  // Loads a file written from the text; the result of the load.
  bool load_text(struct section_file *file, const std::string &text,
                 const std::string &name = "t.sec")
  {
    // A second call with the same name overwrites the earlier file. The caller frees the section
    // file, also when the load fails.
    write_file(dir.file(name), text);
    return section_file_load(file, dir.file(name).c_str());
  }
  TempDir dir;
};

// The empty prefix matches all sections, and the names come in the order in which the sections
// first appeared. They are copied into strings before the array is freed. When there are no
// sections the array is null and n is 0, which makes an empty range and so an empty vector.
std::vector<std::string> section_names(const struct section_file *file)
{
  int n = 0;
  char **names = secfile_get_secnames_prefix(file, "", &n);
  std::vector<std::string> result(names, names + n);
  qv_free(names);
  return result;
}

} // namespace

TEST_F(RegistryTest, GoldenFileLoadsToTheExpectedValues)
{
  struct section_file file;
  // The struct is passed uninitialised: loading sets it up, so section_file_init() is not needed
  // first.
  ASSERT_TRUE(section_file_load(&file, golden.c_str()));
  EXPECT_STREQ(secfile_filename(&file), golden.c_str());

  // "game" is listed once although the file opens it a second time (see game.continued), and a
  // section without entries is still listed.
  EXPECT_EQ(section_names(&file),
            (std::vector<std::string>{"game", "units", "empty_section",
                                      "included", "last"}));

  // The paths show how values are named. The first element of a vector has the plain name and also
  // answers to ",0"; later ones have ",1", ",2". A table row adds its number to the table's name,
  // so row 1 of table "u" in "units" gives units.u1.name, and a vector in its last column goes on
  // as units.u1.flags,1.
  struct {
    const char *path;
    const char *str; // none for an integer entry
    int ival;
  } strings[] = {
      {"game.name", "Test game", 0},
      {"game.version", nullptr, 10},
      {"game.negative", nullptr, -42},
      {"game.padded", nullptr, 7},
      {"game.zero", nullptr, 0},
      {"game.marked", "Warriors", 0},
      {"game.marked_spaces", "Settlers", 0},
      {"game.qualified", "?unit:Warriors", 0},
      {"game.escapes", "back\\slash \"quoted\" new\nline q", 0},
      {"game.joined", "first half second half", 0},
      {"game.multi", "line one\nline two\n  line three", 0},
      {"game.vector", nullptr, 1},
      {"game.vector,0", nullptr, 1},
      {"game.vector,1", "two", 0},
      {"game.vector,2", nullptr, 3},
      {"game.spread,1", "after comma", 0},
      {"game.empty", "", 0},
      {"game.hash_in_string", "a # is not a comment; nor is ;", 0},
      {"game.name_words", nullptr, 5},
      {"game.indented", "blanks before a name", 0},
      {"game.continued", "second header of game", 0},
      {"units.u0.name", "Warriors", 0},
      {"units.u0.hp", nullptr, 10},
      {"units.u0.flags", "a", 0},
      {"units.u1.name", "Phalanx", 0},
      {"units.u1.flags", "b", 0},
      {"units.u1.flags,1", "c", 0},
      {"units.u1.flags,2", "d", 0},
      {"units.u2.name", "Archers", 0},
      {"units.u2.hp", nullptr, 30},
      {"units.u2.flags", "e", 0},
      {"units.after_table", "x", 0},
      {"included.from_include", "yes", 0},
      {"included.number", nullptr, 7},
      {"last.final", nullptr, 99},
  };
  for (const auto &s : strings) {
    // No entry of the table holds -9999, so a lookup that fails to set ival is noticed.
    int ival = -9999;
    // One call serves both kinds: a string entry returns its text, an integer entry returns null
    // and sets ival. The path goes in through "%s" because the lookups take a printf format.
    char *str = secfile_lookup_str_int(&file, &ival, "%s", s.path);
    if (s.str != nullptr) {
      ASSERT_NE(str, nullptr) << s.path;
      EXPECT_STREQ(str, s.str) << s.path;
    } else {
      EXPECT_EQ(str, nullptr) << s.path;
      EXPECT_EQ(ival, s.ival) << s.path;
    }
  }
  // The registry keeps the "?unit:" qualifier as part of the value; it is dropped by the separate
  // call when the text is wanted for display.
  EXPECT_STREQ(
      skip_intl_qualifier_prefix(secfile_lookup_str(&file, "game.qualified")),
      "Warriors");
  EXPECT_TRUE(secfile_lookup_bool(&file, "game.flag_on"));
  EXPECT_FALSE(secfile_lookup_bool(&file, "game.flag_off"));

  // The dimension is the number of elements found: "game.vector", ",1" and ",2" make 3. A path
  // that doesn't exist gives 0 and is not fatal.
  EXPECT_EQ(secfile_lookup_vec_dimen(&file, "game.vector"), 3);
  EXPECT_EQ(secfile_lookup_vec_dimen(&file, "units.u%d.flags", 1), 3);
  EXPECT_EQ(secfile_lookup_vec_dimen(&file, "game.nothing"), 0);
  int n = 0;
  // The caller frees the returned array, but not the strings it points to.
  char **strs = secfile_lookup_str_vec(&file, &n, "game.%s", "strvec");
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(strs[0], "a");
  EXPECT_STREQ(strs[1], "b");
  EXPECT_STREQ(strs[2], "c");
  qv_free(strs);
  // A single value is read as a vector of length 1.
  int *ints = secfile_lookup_int_vec(&file, &n, "units.u%d.hp", 2);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ints[0], 30);
  qv_free(ints);
  // A missing vector gives null and sets n to 0, so there is nothing to free.
  EXPECT_EQ(secfile_lookup_int_vec(&file, &n, "game.nothing"), nullptr);
  EXPECT_EQ(n, 0);

  // Every section is there, including the empty one; nothing else is.
  EXPECT_FALSE(section_file_lookup(&file, "units.u3.name"));
  EXPECT_FALSE(section_file_lookup(&file, "game.extra"));
  // A path without a dot is simply not found here, while inserting with such a path exits.
  EXPECT_FALSE(section_file_lookup(&file, "nodot"));
  // Vector elements and table cells count one by one, so game.strvec alone adds 3. The total would
  // also reveal a stray entry that no lookup above asks for.
  EXPECT_EQ(file.num_entries, 41);
  section_file_free(&file);
}

TEST_F(RegistryTest, DefaultsAndPrefixes)
{
  struct section_file file;
  // p2 has no entries, yet it must be found by its prefix below.
  ASSERT_TRUE(load_text(&file, "[p1]\na=1\ns=\"x\"\n[p2]\n[q]\nb=0\n"));
  EXPECT_EQ(secfile_lookup_int_default(&file, 5, "p1.a"), 1);
  EXPECT_EQ(secfile_lookup_int_default(&file, 5, "p1.missing"), 5);
  EXPECT_STREQ(secfile_lookup_str_default(&file, "def", "p1.s"), "x");
  // The default also serves when the whole section is missing, not just the entry.
  EXPECT_STREQ(secfile_lookup_str_default(&file, "def", "p3.s"), "def");
  EXPECT_TRUE(secfile_lookup_bool_default(&file, true, "p1.missing"));
  // The default is true and the stored value 0, so a false result can come only from the file.
  EXPECT_FALSE(secfile_lookup_bool_default(&file, true, "q.b"));

  int n = -1;
  // Matches p1 and p2 but not q, in file order. The start value -1 of n shows that the call sets
  // it, here and in the search without a match.
  char **names = secfile_get_secnames_prefix(&file, "p", &n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(names[0], "p1");
  EXPECT_STREQ(names[1], "p2");
  qv_free(names);
  EXPECT_EQ(secfile_get_secnames_prefix(&file, "zz", &n), nullptr);
  EXPECT_EQ(n, 0);
  section_file_free(&file);
}

TEST_F(RegistryTest, NonBooleanValueIsLoggedOnceAndBecomesOne)
{
  struct section_file file;
  ASSERT_TRUE(load_text(&file, "[a]\nb=2\n"));
  LogCapture log;
  // The first lookup logs the 2 and changes the stored value to 1. The second one then finds a
  // valid boolean and stays quiet, and the integer lookup below reads 1 instead of 2.
  EXPECT_TRUE(secfile_lookup_bool(&file, "a.b"));
  EXPECT_TRUE(secfile_lookup_bool(&file, "a.b"));
  EXPECT_EQ(log.count("Value read for key a.b isn't boolean: 2"), 1)
      << log.dump();
  EXPECT_EQ(secfile_lookup_int(&file, "a.b"), 1);
  section_file_free(&file);
}

TEST_F(RegistryTest, FatalLookups)
{
  struct section_file file;
  ASSERT_TRUE(load_text(&file, "[a]\ni=1\ns=\"x\"\n"));
  // Used as a pattern in the last check, where a dot matches any character, including a real dot.
  const std::string name = dir.file("t.sec");
  auto code1 = ::testing::ExitedWithCode(1);

  // EXPECT_EXIT runs its statement in a child process, so the exit doesn't end the test and the
  // file here stays loaded for the next check. The text is a regular expression searched for in
  // the child's error output.
  EXPECT_EXIT(secfile_lookup_int(&file, "a.s"), code1,
              "entry 'a.s' doesn't contain an integer");
  EXPECT_EXIT(secfile_lookup_int(&file, "a.none"), code1,
              "doesn't contain a 'a.none' entry");
  // A default covers a missing entry only; an entry of the wrong type is still fatal.
  EXPECT_EXIT(secfile_lookup_int_default(&file, 0, "a.s"), code1,
              "contains a 'a.s', but string not integer");
  EXPECT_EXIT(secfile_lookup_str(&file, "a.i"), code1,
              "entry 'a.i' doesn't contain a string");
  EXPECT_EXIT(secfile_lookup_str(&file, "a.none"), code1,
              "doesn't contain a 'a.none' entry");
  EXPECT_EXIT(secfile_lookup_str_default(&file, "", "a.i"), code1,
              "contains a 'a.i', but integer not string");
  // May stay unset, as the child exits before anything reads it.
  int ival;
  EXPECT_EXIT(secfile_lookup_str_int(&file, &ival, "a.none"), code1,
              "doesn't contain a 'a.none' entry");
  EXPECT_EXIT(secfile_lookup_bool(&file, "a.s"), code1,
              "entry 'a.s' doesn't contain an integer");
  EXPECT_EXIT(secfile_lookup_bool_default(&file, false, "a.s"), code1,
              "contains a 'a.s', but string not integer");
  int n;
  // Vector lookups check the type too, even for a single value that would count as a vector of
  // one.
  EXPECT_EXIT(secfile_lookup_str_vec(&file, &n, "a.i"), code1,
              "doesn't contain a string");
  // The file name is part of the message.
  EXPECT_EXIT(secfile_lookup_int(&file, "a.none"), code1, name);
  section_file_free(&file);
}

TEST_F(RegistryTest, DuplicatePaths)
{
  const std::string text = "[a]\nx=1\ny=0\nx=2\n";
  struct section_file file;
  ASSERT_TRUE(load_text(&file, text));
  // The later x wins. This lookup also marks it as used, so it has to come before the check for
  // unused entries, which would otherwise have the second x to report as well.
  EXPECT_EQ(secfile_lookup_int(&file, "a.x"), 2);
  // The first x is hidden but not removed: x, y and x again make 3.
  EXPECT_EQ(file.num_entries, 3);
  {
    // The shadowed first x is never reported unused; y is.
    LogCapture log;
    section_file_check_unused(&file, "t.sec");
    EXPECT_TRUE(log.contains(LOG_VERBOSE, "Unused entries in file t.sec:"));
    EXPECT_TRUE(log.contains(LOG_VERBOSE, "  unused entry: a.y"));
    EXPECT_EQ(log.count("unused entry"), 1) << log.dump();
  }
  section_file_free(&file);

  write_file(dir.file("dup.sec"), text);
  const std::string dup = dir.file("dup.sec");
  // The exit happens in the child process, so the struct here is untouched and can be loaded again
  // below. The doubled backslashes make the parentheses literal in the pattern.
  EXPECT_EXIT(
      section_file_load_nodup(&file, dup.c_str()),
      ::testing::ExitedWithCode(1),
      "Tried to insert same value twice: a.x \\(sectionfile .*dup.sec\\)");
  // The same entry name in two sections makes two different paths, a.x and b.x, which is no
  // duplicate. This call also writes the file that the strict load then reads.
  ASSERT_TRUE(load_text(&file, "[a]\nx=1\n[b]\nx=1\n", "nodup.sec"));
  section_file_free(&file);
  ASSERT_TRUE(section_file_load_nodup(&file, dir.file("nodup.sec").c_str()));
  section_file_free(&file);
}

TEST_F(RegistryTest, DuplicatePathsAcrossSectionHeaders)
{
  // The file's order of sections and entries decides which entry of a
  // path wins: a section opened again adds to its first place, and a
  // section name with a dot can make the path of another section's entry.
  struct Case {
    const char *text;
    int want;
  };
  // The winner is the entry that comes last when the sections are walked in order of first
  // appearance. In the last case [a] holds b.c=2 and, after being opened again, b.c=3, but it
  // keeps its place before [a.b]. So the 1 from [a.b] wins, although the 3 stands last in the
  // text. The two cases before it show the same pair of sections in both orders.
  const Case cases[] = {
      {"[a]\nx=1\n[b]\ny=5\n[a]\nx=2\n", 2},
      {"[a.b]\nc=1\n[a]\nb.c=2\n", 2},
      {"[a]\nb.c=2\n[a.b]\nc=1\n", 1},
      {"[a]\nb.c=2\n[z]\nq=0\n[a.b]\nc=1\n[a]\nb.c=3\n", 1},
  };
  // Runs parallel to cases: a case added there needs its path here at the same index.
  const char *paths[] = {"a.x", "a.b.c", "a.b.c", "a.b.c"};
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].text);
    struct section_file file;
    ASSERT_TRUE(load_text(&file, cases[i].text));
    EXPECT_EQ(secfile_lookup_int(&file, "%s", paths[i]), cases[i].want);
    section_file_free(&file);
  }
}

TEST_F(RegistryTest, CheckUnusedWithoutFileName)
{
  struct section_file file;
  ASSERT_TRUE(load_text(&file, "[a]\nx=1\ny=2\n"));
  // Marks a.x as used, which leaves a.y as the one entry to report.
  EXPECT_EQ(secfile_lookup_int(&file, "a.x"), 1);
  LogCapture log;
  // With a null name the heading is left out, but the unused entries are still listed.
  section_file_check_unused(&file, nullptr);
  EXPECT_EQ(log.count("Unused entries in file"), 0);
  EXPECT_TRUE(log.contains(LOG_VERBOSE, "  unused entry: a.y"));
  EXPECT_EQ(log.count("unused entry"), 1);
  section_file_free(&file);
}

TEST_F(RegistryTest, LoneMinusIsLoggedAndReadsAsZero)
{
  struct section_file file;
  // Has to exist before the load, because the messages are logged while the file is being read.
  LogCapture log;
  // Neither a lone minus nor a number too large for an int fails the load. Each is logged and
  // stored as 0, so the lookups below succeed.
  ASSERT_TRUE(load_text(&file, "[a]\nx=-\nbig=99999999999\n"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "'-' isn't an integer")) << log.dump();
  EXPECT_TRUE(log.contains(LOG_ERROR, "'99999999999' isn't an integer"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "line 2"));
  EXPECT_EQ(secfile_lookup_int(&file, "a.x"), 0);
  EXPECT_EQ(secfile_lookup_int(&file, "a.big"), 0);
  section_file_free(&file);
}

/* Readers that refuse bad numbers tell a number the tokenizer could not
 * read from a real 0. */
TEST_F(RegistryTest, NumberLookupTellsWhatTheEntryHolds)
{
  struct section_file file;
  LogCapture log;
  // The values at the very ends of the int range must still pass as good numbers. The table has
  // one column, "n", and its only row is row 0, which makes the path a.t0.n.
  ASSERT_TRUE(load_text(&file, "[a]\nbig=99999999999\nneg=-2147483648\n"
                               "zero=0\nv=1, 2147483647\ntext=\"7\"\nx=-\n"
                               "t={\"n\"\n99999999999\n}\n"));
  // Any start value that no entry holds will do: after the three failed lookups it must still be
  // 12.
  int value = 12;
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.big"),
            SECFILE_BAD_INTEGER);
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.x"), SECFILE_BAD_INTEGER);
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.t0.n"),
            SECFILE_BAD_INTEGER);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.neg"), SECFILE_INTEGER);
  EXPECT_EQ(value, INT_MIN);
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.zero"), SECFILE_INTEGER);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.v,1"), SECFILE_INTEGER);
  EXPECT_EQ(value, INT_MAX);
  // Quotes decide the type: "7" is a string although it holds just a digit.
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.text"), SECFILE_STRING);
  // A missing entry is reported through the result and is not fatal, unlike in
  // secfile_lookup_int().
  EXPECT_EQ(secfile_lookup_number(&file, &value, "a.none"), SECFILE_NO_ENTRY);
  /* The other lookups keep the tokenizer's rule. */
  EXPECT_EQ(secfile_lookup_int(&file, "a.big"), 0);
  section_file_free(&file);
}

TEST_F(RegistryTest, MalformedFilesFailWithPlace)
{
  struct {
    const char *text;
    const char *message;
    int line;
  } cases[] = {
      {"x = 1\n", "data before first section", 1},
      {"[a]\nx = \"open\nmore\n", "Multi-line string went to end-of-file", 3},
      {"[a]\nt = { \"c\"\n1\n", "before end of table", 3},
      {"[a]\nt = { \"c\"\n1\n[b]\n", "new section during table", 4},
      {"[a]\n  }\n", "misplaced \"}\"", 2},
      {"[a]\nt = { \"c\", 2\n", "table column header non-string", 2},
      {"[a]\nx = 12abc\n", "Did not find required token: value", 2},
      {"[a]\nx = 1 2\n", "Did not find required token: end_of_line", 2},
      {"[a]\nx = \"s\"junk\n", "Did not find required token: end_of_line", 2},
      {"[a] junk\n", "Did not find required token: end_of_line", 1},
      {" [a]\n", "data before first section", 1},
      {"[a]\n [b]\n", "Did not find required token: entry_name", 2},
      {"[a]\nx =\n", "Did not find required token: value", 2},
      {"[a]\nx = 1,\n", "Did not find required token: value", 2},
      {"[a]\nt = {\n", "Did not find required token: value", 2},
      {"[a]\nt = { \"c\"\n}\n}\n", "misplaced \"}\"", 4},
  };
  for (const auto &c : cases) {
    LogCapture log;
    struct section_file file;
    EXPECT_FALSE(load_text(&file, c.text)) << c.text;
    EXPECT_TRUE(log.contains(LOG_ERROR, c.message)) << c.text << "\n"
                                                    << log.dump();
    // The place is logged with the message, so both are checked: a right message with a wrong line
    // fails the case.
    std::string place =
        "  file \"" + dir.file("t.sec") + "\", line " + std::to_string(c.line);
    EXPECT_TRUE(log.contains(LOG_ERROR, place)) << c.text << "\n"
                                                << log.dump();
    // Nothing of a failed load is kept, and freeing it is harmless.
    EXPECT_EQ(file.num_entries, 0);
    EXPECT_EQ(section_names(&file).size(), 0u);
    section_file_free(&file);
  }
}

TEST_F(RegistryTest, BinaryAndDamagedFilesFail)
{
  // A valid gzip file, then the same cut short.
  struct section_file built;
  section_file_init(&built);
  for (int i = 0; i < 3000; i++) {
    // Spreads 3000 entries over sections s0 to s29, 100 in each. The last, i = 2999, becomes
    // s29.value2999 with the value 92969, which is looked up at the end.
    secfile_insert_int(&built, i * 31, "s%d.value%d", i / 100, i);
  }
  const std::string gz = dir.file("ok.gz");
  ASSERT_TRUE(section_file_save(&built, gz.c_str(), 6));
  section_file_free(&built);
  std::string bytes = read_file(gz);

  // Contents with NUL bytes are given an explicit length, since a std::string made from a plain
  // literal would stop at the first NUL. The text with the NUL counts 8 characters for its first
  // two lines, 4 odd bytes, a newline and 5 more, 18 in all. "ELF" is a literal of its own because
  // E is a hex digit and would be taken into the escape before it. The cut of 4 bytes removes
  // exactly the length field at the end of the gzip trailer.
  struct {
    std::string content;
    const char *message;
  } cases[] = {
      {bytes.substr(0, bytes.size() / 2), "Failed read"},
      {bytes.substr(0, bytes.size() - 4), "Failed read"},
      {std::string("\x1f\x8b\x08\x00", 4)
           + "garbage that is no deflate stream\n",
       "Failed read"},
      {std::string("[a]\nx=1\n\0\x01\x02\x03\nmore\n", 18),
       "NUL byte in line"},
      {std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                   20),
       ""},
  };
  for (const auto &c : cases) {
    LogCapture log;
    struct section_file file;
    write_file(dir.file("bad"), c.content);
    EXPECT_FALSE(section_file_load(&file, dir.file("bad").c_str()))
        << c.message;
    EXPECT_TRUE(log.contains(LOG_ERROR, c.message)) << log.dump();
    // The file is named in the log also when the fault lies in the compressed data and not in the
    // text.
    EXPECT_TRUE(log.contains(LOG_ERROR, "  file \"" + dir.file("bad") + "\""))
        << log.dump();
    section_file_free(&file);
  }
  struct section_file whole;
  // The same bytes uncut must load, which shows that the failures above come from the damage and
  // not from copying the file.
  write_file(dir.file("good.gz"), bytes);
  ASSERT_TRUE(section_file_load(&whole, dir.file("good.gz").c_str()));
  EXPECT_EQ(secfile_lookup_int(&whole, "s29.value2999"), 2999 * 31);
  section_file_free(&whole);
}

TEST_F(RegistryTest, MissingFileFails)
{
  struct section_file file;
  EXPECT_FALSE(section_file_load(&file, dir.file("none.sec").c_str()));
  // Freeing is allowed even when the file could not be opened, so callers can clean up in one way.
  section_file_free(&file);
  // A directory fails like a missing file, as fz_from_file() refuses it.
  EXPECT_FALSE(section_file_load(&file, dir.path().c_str()));
  section_file_free(&file);
}

TEST_F(RegistryTest, LastLineWithoutNewlineIsKept)
{
  struct section_file file;
  ASSERT_TRUE(section_file_load(&file, REGISTRY_DATA_DIR "/no_newline.sec"));
  EXPECT_EQ(secfile_lookup_int(&file, "a.x"), 1);
  // This entry is the last line of the file and has no newline after it; it must not be dropped or
  // cut.
  EXPECT_STREQ(secfile_lookup_str(&file, "a.y"), "no newline at the end");
  section_file_free(&file);
}

TEST_F(RegistryTest, ShortTableRowIsAWarning)
{
  struct section_file file;
  LogCapture log;
  ASSERT_TRUE(section_file_load(&file, REGISTRY_DATA_DIR "/short_row.sec"));
  // Rows count from 0, so row 1 is the second row and matches the t1 in the paths below.
  EXPECT_TRUE(log.contains(
      LOG_NORMAL, "table row 1 has 1 values, fewer than its 2 columns"))
      << log.dump();
  EXPECT_TRUE(log.contains(LOG_NORMAL, "short_row.sec\", line 4"));
  EXPECT_EQ(secfile_lookup_int(&file, "t.t1.a"), 3);
  // The missing cell gets no entry at all, neither 0 nor an empty string, so a reader has to
  // expect it to be absent. The entries after the table are read as usual.
  EXPECT_FALSE(section_file_lookup(&file, "t.t1.b"));
  EXPECT_EQ(secfile_lookup_int(&file, "t.x"), 1);
  section_file_free(&file);
}

TEST_F(RegistryTest, IncludeNamesFromFilesAreRestricted)
{
  // A second directory, outside the data path, so an absolute name is the only way the include
  // line could reach it.
  TempDir other;
  write_file(other.file("outside.sec"), "[evil]\nx=1\n");
  // The first name is absolute, the second starts with ".." and the third has ".." in the middle.
  struct {
    std::string line;
  } cases[] = {
      {"*include \"" + other.file("outside.sec") + "\""},
      {"*include \"../registry/golden_inc.sec\""},
      {"*include \"sub/../golden_inc.sec\""},
  };
  for (const auto &c : cases) {
    LogCapture log;
    struct section_file file;
    // A refused include is logged but doesn't fail the load: reading goes on behind it, so y=2 is
    // still found.
    ASSERT_TRUE(load_text(&file, "[a]\n" + c.line + "\ny=2\n")) << c.line;
    EXPECT_TRUE(log.contains(LOG_ERROR, "Could not find included file"))
        << log.dump();
    EXPECT_FALSE(section_file_lookup(&file, "evil.x"));
    EXPECT_FALSE(section_file_lookup(&file, "included.number"));
    EXPECT_EQ(secfile_lookup_int(&file, "a.y"), 2);
    section_file_free(&file);
  }
}

TEST_F(RegistryTest, IncludeOfItselfIsTrapped)
{
  // The fixture directory is the data path; a file there that includes
  // itself by its bare name.
  regtest::use_data_path(dir.path());
  LogCapture log;
  struct section_file file;
  // The inner include is refused with an error while the outer file is read to its end.
  ASSERT_TRUE(
      load_text(&file, "[a]\nx=1\n*include \"self.sec\"\ny=2\n", "self.sec"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "Recursion trap on '*include'"))
      << log.dump();
  // x and y once each; a second pass through the file would have added more.
  EXPECT_EQ(file.num_entries, 2);
  section_file_free(&file);
}

TEST_F(RegistryTest, LoadFromStream)
{
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("[s]\nv = 1, 2\n", f);
  // The stream is read from its current position, so it has to be put back to the start first.
  rewind(f);
  struct section_file file;
  LogCapture log;
  ASSERT_TRUE(section_file_load_from_stream(&file, fz_from_stream(f)));
  EXPECT_TRUE(log.contains(LOG_VERBOSE, "Reading registry"));
  // A stream brings no file name, so messages and this call use a fixed one, the same as for a
  // file set up with section_file_init().
  EXPECT_STREQ(secfile_filename(&file), "(anonymous)");
  EXPECT_EQ(secfile_lookup_int(&file, "s.v,1"), 2);
  section_file_free(&file);
}

TEST_F(RegistryTest, InsertsAndLookupsWithoutIndex)
{
  struct section_file file;
  section_file_init(&file);
  // The path is a printf format with its arguments last, giving s1.n here.
  secfile_insert_int(&file, 5, "s%d.n", 1);
  secfile_insert_str(&file, "text", "s1.t");
  secfile_insert_int(&file, 7, "other.n");
  // Finds the existing s1 instead of opening another, so the order of sections stays s1, other, a.
  secfile_insert_int(&file, 6, "s1.m"); // back into the earlier section
  secfile_insert_int(&file, 1, "s1.v");
  // Vectors are built by hand through the naming: "s1.v" and "s1.v,1" together have dimension 2.
  secfile_insert_int(&file, 2, "s1.v,1");
  // The first dot ends the section name, so the entry is called "b.c".
  secfile_insert_str(&file, "d", "a.b.c"); // the section is "a"
  {
    LogCapture log;
    // The 3 is logged as an error but the entry is still added, and it reads as true below.
    secfile_insert_bool(&file, 3, "s1.flag");
    EXPECT_TRUE(log.contains(
        LOG_ERROR, "Trying to insert a non-boolean (3) at key s1.flag"));
  }
  EXPECT_EQ(secfile_lookup_int(&file, "s1.n"), 5);
  EXPECT_STREQ(secfile_lookup_str(&file, "s1.t"), "text");
  EXPECT_EQ(secfile_lookup_int(&file, "s1.m"), 6);
  EXPECT_EQ(secfile_lookup_int(&file, "other.n"), 7);
  EXPECT_EQ(secfile_lookup_vec_dimen(&file, "s1.v"), 2);
  EXPECT_STREQ(secfile_lookup_str(&file, "a.b.c"), "d");
  EXPECT_TRUE(secfile_lookup_bool(&file, "s1.flag"));
  EXPECT_EQ(section_names(&file),
            (std::vector<std::string>{"s1", "other", "a"}));
  EXPECT_EQ(file.num_entries, 8);
  section_file_free(&file);
}

TEST_F(RegistryTest, InsertPathErrors)
{
  struct section_file file;
  section_file_init(&file);
  auto code1 = ::testing::ExitedWithCode(1);
  // A path needs a dot with at least one character on each side; the three checks break one part
  // each. The inserts run in child processes, so the file here stays empty.
  EXPECT_EXIT(secfile_insert_int(&file, 1, "nodot"), code1,
              "Insertion fullpath \"nodot\" missing '.' for sectionfile "
              "\\(anonymous\\)");
  EXPECT_EXIT(secfile_insert_int(&file, 1, ".x"), code1,
              "Insertion fullpath \".x\" missing section for sectionfile");
  EXPECT_EXIT(secfile_insert_int(&file, 1, "s."), code1,
              "Insertion fullpath \"s.\" missing entry for sectionfile");
  section_file_free(&file);
}

TEST_F(RegistryTest, OverlongPathsAreRefusedNotCut)
{
  // The name alone fills the limit, so "s." in front makes the path two characters too long.
  std::string name(SECFILE_MAX_PATH_LEN, 'n');
  struct section_file file;
  section_file_init(&file);
  {
    LogCapture log;
    // Refused with an error in the log and without an exit, and nothing is added. Cutting the path
    // instead could make it collide with another entry.
    secfile_insert_int(&file, 1, "s.%s", name.c_str());
    EXPECT_TRUE(
        log.contains(LOG_ERROR, "path longer than 255 characters refused"))
        << log.dump();
  }
  EXPECT_EQ(file.num_entries, 0);
  // The longest path that is allowed.
  std::string fits(SECFILE_MAX_PATH_LEN - 2, 'f');
  // "s." adds 2 characters, so this path has exactly SECFILE_MAX_PATH_LEN.
  secfile_insert_int(&file, 2, "s.%s", fits.c_str());
  EXPECT_EQ(secfile_lookup_int(&file, "s.%s", fits.c_str()), 2);
  {
    LogCapture log;
    // A lookup with too long a path is logged and then treated as missing, so the default comes
    // back.
    EXPECT_EQ(secfile_lookup_int_default(&file, 9, "s.%s", name.c_str()), 9);
    EXPECT_TRUE(log.contains(LOG_ERROR, "refused"));
  }
  section_file_free(&file);

  LogCapture log;
  // In a file an overlong path fails the whole load, while an insert loses just the one entry. The
  // section name and the dot count here too.
  EXPECT_FALSE(load_text(&file, "[s]\n" + name + " = 1\n"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "Entry path longer than 255 characters"))
      << log.dump();
  section_file_free(&file);
  EXPECT_TRUE(load_text(&file, "[s]\n" + fits + " = 1\n"));
  EXPECT_EQ(secfile_lookup_int(&file, "s.%s", fits.c_str()), 1);
  section_file_free(&file);
}

TEST_F(RegistryTest, InsertIntoLoadedFileIsCaughtOnFree)
{
  struct section_file file;
  ASSERT_TRUE(load_text(&file, "[a]\nx=1\n"));
  // The load built its hash for one entry; this raises num_entries to 2 without the hash being
  // rebuilt.
  secfile_insert_int(&file, 2, "a.y");
  // Freeing compares the two counts and aborts. That happens in a child process, so the file still
  // exists here and has to be freed below.
  EXPECT_DEATH(section_file_free(&file),
               "has more entries than when hash built");
  file.num_entries--; // as built, so that it can be freed here
  section_file_free(&file);
}
