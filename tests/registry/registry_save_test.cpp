// Section files: the writer and save/load round trips.

#include <string>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "registry.h"
#include "registry_test_util.h"

using regtest::read_file;
using regtest::TempDir;
using regtest::write_file;

namespace {

// The size test comes first because read_file gives an empty string for a file it can't open. The
// casts matter where plain char is signed: 0x8b would then read as -117 and never match.
bool is_gzip(const std::string &bytes)
{
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
         && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

class RegistrySaveTest : public ::testing::Test {
protected:
  // Runs before each test, so include lines in the fixtures resolve against the fixture directory
  // whatever path an earlier test had set.
  void SetUp() override { regtest::use_data_path(REGISTRY_DATA_DIR); }
  // Saves the file at the level and returns the bytes written.
  std::string save(struct section_file *file, const std::string &name,
                   int level)
  {
    // A failed save is recorded but doesn't stop the test, since the fatal ASSERT forms can't be
    // used in a function that returns a value. The caller still gets whatever the file holds, or
    // an empty string.
    EXPECT_TRUE(section_file_save(file, dir.file(name).c_str(), level));
    return read_file(dir.file(name));
  }
  // Loads the file, saves it at the level, and returns the bytes.
  std::string load_save(const std::string &from, const std::string &to,
                        int level)
  {
    // No section_file_init is needed before a load: section_file_load sets up the struct itself. A
    // struct filled by section_file_init or by a load must be released with section_file_free
    // before it is reused.
    struct section_file file;
    EXPECT_TRUE(section_file_load(&file, from.c_str())) << from;
    std::string bytes = save(&file, to, level);
    section_file_free(&file);
    return bytes;
  }
  // Each test runs on its own fixture object and so gets its own directory. File names may repeat
  // between tests, but within one test a name must stay unique while its file is still to be read.
  TempDir dir;
};

} // namespace

TEST_F(RegistrySaveTest, GoldenFileSavesToTheExpectedLayout)
{
  const std::string expected =
      read_file(REGISTRY_DATA_DIR "/golden_saved.sec");
  // A missing fixture reads as an empty string. Stopping here reports that directly instead of as
  // a confusing layout mismatch.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(load_save(REGISTRY_DATA_DIR "/golden.sec", "first.sec", 0),
            expected);
  // Save, load and save again gives the same bytes.
  EXPECT_EQ(load_save(dir.file("first.sec"), "second.sec", 0), expected);
}

TEST_F(RegistrySaveTest, GzipRoundTripIsByteIdentical)
{
  const std::string expected =
      read_file(REGISTRY_DATA_DIR "/golden_saved.sec");
  std::string gz1 = load_save(REGISTRY_DATA_DIR "/golden.sec", "first.gz", 9);
  // Without this check the test could pass on plain text, because the byte comparison below would
  // hold for two uncompressed files as well.
  ASSERT_TRUE(is_gzip(gz1));
  std::string gz2 = load_save(dir.file("first.gz"), "second.gz", 9);
  // The two files have different names and are written one after the other, so they can match only
  // if the gzip header holds neither the file name nor a changing time.
  EXPECT_EQ(gz1, gz2);
  // Both forms load the same.
  EXPECT_EQ(load_save(dir.file("second.gz"), "plain.sec", 0), expected);
  // Another level may compress to other bytes, so this file is checked for its format and then
  // compared through the plain text it loads to.
  std::string gz6 = load_save(dir.file("plain.sec"), "third.gz", 6);
  EXPECT_TRUE(is_gzip(gz6));
  EXPECT_EQ(load_save(dir.file("third.gz"), "plain2.sec", 0), expected);
}

TEST_F(RegistrySaveTest, GzipFixtureFromAnotherWriterLoadsTheSame)
{
  const std::string expected =
      read_file(REGISTRY_DATA_DIR "/golden_saved.sec");
  // Guards the fixture itself: if it were replaced by plain text, the load below would succeed
  // without any decompression.
  ASSERT_TRUE(is_gzip(read_file(REGISTRY_DATA_DIR "/golden_gzip.sec.gz")));
  EXPECT_EQ(
      load_save(REGISTRY_DATA_DIR "/golden_gzip.sec.gz", "from_gz.sec", 0),
      expected);
}

TEST_F(RegistrySaveTest, CrLfLinesReadAsPlainLines)
{
  // The carriage returns follow a section header, plain values, a trailing comment, and the
  // header, row and closing brace of a table. None may end up in a value, and the saved text has
  // bare newlines, no comment and no spaces around the equals sign.
  write_file(dir.file("crlf.sec"),
             "[a]\r\nx = 1\r\ns = \"t\" ; c\r\nt = { \"c\"\r\n2\r\n}\r\n");
  EXPECT_EQ(load_save(dir.file("crlf.sec"), "crlf_out.sec", 0),
            "\n[a]\nx=1\ns=\"t\"\nt={ \"c\"\n2\n}\n");
}

TEST_F(RegistrySaveTest, InterruptedTablesAreLoggedAndStillReadBack)
{
  const std::string expected =
      read_file(REGISTRY_DATA_DIR "/short_row_saved.sec");
  {
    LogCapture log;
    EXPECT_EQ(load_save(REGISTRY_DATA_DIR "/short_row.sec", "first.sec", 0),
              expected);
    // The messages are expected to name the written file, not the fixture, which ties them to the
    // save and not to the load before it.
    const std::string out = dir.file("first.sec");
    EXPECT_TRUE(log.contains(LOG_ERROR, "unexpected exit from tabular at x ("
                                            + out + ")"))
        << log.dump();
    // At the end of the section the expected name stands in.
    EXPECT_TRUE(log.contains(
        LOG_ERROR, "unexpected exit from tabular at tail1.b (" + out + ")"))
        << log.dump();
  }
  // The layout written after an interrupted table must itself be stable: loading it and saving
  // again changes nothing.
  EXPECT_EQ(load_save(dir.file("first.sec"), "second.sec", 0), expected);
}

TEST_F(RegistrySaveTest, RowsWithExtraValuesEndTheTable)
{
  // Columns name and hp; the second row has one value more.
  struct section_file file;
  section_file_init(&file);
  secfile_insert_str(&file, "Warriors", "s.u0.name");
  secfile_insert_int(&file, 10, "s.u0.hp");
  secfile_insert_str(&file, "Phalanx", "s.u1.name");
  secfile_insert_int(&file, 20, "s.u1.hp");
  // This is the second element of the hp vector in row u1. The table has only the columns name and
  // hp, so the value has no cell: the writer closes the table after that row and puts out
  // u1.hp,1=5 as a line of its own.
  secfile_insert_int(&file, 5, "s.u1.hp,1");
  EXPECT_EQ(save(&file, "u.sec", 0), "\n[s]\n"
                                     "u={ \"name\",\"hp\"\n"
                                     "\"Warriors\",10\n"
                                     "\"Phalanx\",20\n"
                                     "}\n"
                                     "u1.hp,1=5\n");
  section_file_free(&file);

  // The struct was freed and is filled again from the file, so the checks below see what was
  // written and not what was inserted.
  ASSERT_TRUE(section_file_load(&file, dir.file("u.sec").c_str()));
  EXPECT_STREQ(secfile_lookup_str(&file, "s.u1.name"), "Phalanx");
  // The cell inside the table and the line after it join up again as one vector: hp is element 0
  // with 20, and hp,1 is element 1 with 5.
  EXPECT_EQ(secfile_lookup_vec_dimen(&file, "s.u1.hp"), 2);
  EXPECT_EQ(secfile_lookup_int(&file, "s.u1.hp,1"), 5);
  // Two rows of two cells make four entries, and the extra value is the fifth.
  EXPECT_EQ(file.num_entries, 5);
  section_file_free(&file);
}

TEST_F(RegistrySaveTest, EntryLayoutCommentsAndNamesThatStartNoTable)
{
  struct section_file file;
  section_file_init(&file);
  secfile_insert_int_comment(&file, 3, "three", "a.x");
  secfile_insert_str_comment(&file, "v", "a string", "a.y");
  // Within its section, a name starts a table when it has letters, then 0, a dot and a column
  // name, as t0.c does below. Each of these four misses one of those parts and must come out as an
  // ordinary line.
  secfile_insert_int(&file, 1, "a.a1.x");  // digit other than 0
  secfile_insert_int(&file, 2, "a.ab0.");  // nothing after "0."
  secfile_insert_int(&file, 3, "a.9a0.x"); // no letters first
  secfile_insert_int(&file, 4, "a.ab0x");  // no "."
  // A table row has no place for a comment, so the text given here is absent from the expected
  // output, while the comments on x and y are kept.
  secfile_insert_int_comment(&file, 5, "not written", "a.t0.c"); // table cell
  secfile_insert_int(&file, 6, "a.t1.c");
  // A bool is written as the plain number 1. The file doesn't mark it as a bool, yet
  // secfile_lookup_bool must accept it after the reload.
  secfile_insert_bool(&file, 1, "b.flag");
  EXPECT_EQ(save(&file, "c.sec", 0), "\n[a]\n"
                                     "x=3  # three\n"
                                     "y=\"v\"  # a string\n"
                                     "a1.x=1\n"
                                     "ab0.=2\n"
                                     "9a0.x=3\n"
                                     "ab0x=4\n"
                                     "t={ \"c\"\n"
                                     "5\n"
                                     "6\n"
                                     "}\n"
                                     "\n[b]\n"
                                     "flag=1\n");
  section_file_free(&file);

  // What the writer wrote reads back to the same entries.
  ASSERT_TRUE(section_file_load(&file, dir.file("c.sec").c_str()));
  EXPECT_EQ(secfile_lookup_int(&file, "a.x"), 3);
  EXPECT_EQ(secfile_lookup_int(&file, "a.ab0."), 2);
  EXPECT_EQ(secfile_lookup_int(&file, "a.9a0.x"), 3);
  EXPECT_EQ(secfile_lookup_int(&file, "a.t1.c"), 6);
  EXPECT_TRUE(secfile_lookup_bool(&file, "b.flag"));
  section_file_free(&file);
}

TEST_F(RegistrySaveTest, EscapedStringsComeBackTheSame)
{
  // The value holds a real newline, quotes, a backslash before an ordinary letter, and a backslash
  // followed by the letter n, which must not turn into a newline. It ends in a backslash, which
  // left unescaped would swallow the closing quote.
  const std::string tricky = "new\nline \"quoted\" back\\slash \\n \\\" end\\";
  for (int level : {0, 9}) {
    struct section_file file;
    section_file_init(&file);
    secfile_insert_str(&file, tricky.c_str(), "s.plain");
    secfile_insert_str(&file, tricky.c_str(), "s.t0.cell");
    secfile_insert_str(&file, "", "s.empty");
    std::string name = "e" + std::to_string(level);
    save(&file, name, level);
    section_file_free(&file);

    ASSERT_TRUE(section_file_load(&file, dir.file(name).c_str()));
    EXPECT_EQ(secfile_lookup_str(&file, "s.plain"), tricky);
    EXPECT_EQ(secfile_lookup_str(&file, "s.t0.cell"), tricky);
    // EXPECT_STREQ tells a null pointer from an empty string, so the entry must exist and hold an
    // empty value.
    EXPECT_STREQ(secfile_lookup_str(&file, "s.empty"), "");
    section_file_free(&file);
  }
}

TEST_F(RegistrySaveTest, LongEntriesSurviveGzip)
{
  // A goto route of 2000 waypoints is a line of about 10,000 characters;
  // the larger one does not fit one block of the allocator.
  std::string route;
  // Each pass adds one digit, since i % 8 is below 10, so the loop stops at exactly 10000
  // characters, the length checked after the reload.
  for (int i = 0; route.size() < 10000; i++) {
    route += std::to_string(i % 8);
  }
  std::string huge(300000, 'h');
  // Puts a quote at indexes 0, 11, 22 and so on up to 299992, 27273 in all, so escaping is
  // exercised along the whole length.
  for (size_t i = 0; i < huge.size(); i += 11) {
    huge[i] = '"';
  }
  for (int level : {9, 1, 0}) {
    struct section_file file;
    section_file_init(&file);
    secfile_insert_str(&file, route.c_str(), "unit.route");
    secfile_insert_str(&file, huge.c_str(), "unit.huge");
    // The same two strings go in again as cells of one row, so long values are tried both as plain
    // entries and inside a table.
    secfile_insert_str(&file, route.c_str(), "r.t0.a");
    secfile_insert_str(&file, huge.c_str(), "r.t0.b");
    std::string name = "long" + std::to_string(level);
    std::string bytes = save(&file, name, level);
    // Level 0 means plain text, and the other levels used here give gzip.
    EXPECT_EQ(is_gzip(bytes), level != 0);
    section_file_free(&file);

    ASSERT_TRUE(section_file_load(&file, dir.file(name).c_str())) << level;
    EXPECT_EQ(secfile_lookup_str(&file, "unit.route"), route);
    EXPECT_EQ(std::string(secfile_lookup_str(&file, "unit.route")).size(),
              10000u);
    EXPECT_EQ(secfile_lookup_str(&file, "unit.huge"), huge);
    EXPECT_EQ(secfile_lookup_str(&file, "r.t0.a"), route);
    EXPECT_EQ(secfile_lookup_str(&file, "r.t0.b"), huge);
    section_file_free(&file);
  }
}

TEST_F(RegistrySaveTest, EmptyFileAndFailedSave)
{
  struct section_file file;
  section_file_init(&file);
  // With no entries nothing is written at all, not even a newline.
  EXPECT_EQ(save(&file, "empty.sec", 0), "");
  // A directory can't be opened as a file for writing. The next save fails on missing parent
  // directories, this time at a gzip level. Both must return false and leave the struct fit to be
  // freed.
  EXPECT_FALSE(section_file_save(&file, dir.path().c_str(), 0));
  EXPECT_FALSE(
      section_file_save(&file, dir.file("no/such/dir.sec").c_str(), 9));
  section_file_free(&file);

  // A file of zero bytes is a valid section file without entries, not a load error.
  ASSERT_TRUE(section_file_load(&file, dir.file("empty.sec").c_str()));
  EXPECT_EQ(file.num_entries, 0);
  section_file_free(&file);
}
