// Command-line options, data path, data files, home and user names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "datafile.h"
#include "log.h"

namespace {

// Runs option parsing on hand-built argument arrays, then the data path and file lookup on real
// directories under a temporary root. The fixture collects log messages in df_log through a
// callback, drops cached answers with datafile_free before and after each test, and puts HOME
// back. A test sets the environment first and asks afterwards, because the first answer is kept
// until the next datafile_free. The helpers make_dir and make_file build the tree, while dirs and
// logged read back what the code under test made of it.
struct OptionCase {
  std::vector<std::string> args;
  const char *value; // null: not this option
  int index_after;
};

TEST(OptionTest, GetOption)
{
  const OptionCase cases[] = {
      {{"--port=5555"}, "5555", 0},  {{"--port", "5555"}, "5555", 1},
      {{"-p", "5555"}, "5555", 1},   {{"--ports", "5555"}, nullptr, 0},
      {{"--meta", "x"}, nullptr, 0}, {{"-x", "5555"}, nullptr, 0},
  };
  for (const OptionCase &c : cases) {
    std::vector<std::string> storage = c.args;
    // These pointers refer into storage, so storage must not grow or be destroyed while argv is in
    // use.
    std::vector<char *> argv;
    for (std::string &s : storage) {
      argv.push_back(s.data());
    }
    int i = 0;
    // The index moves only when the value is an argument of its own: "--port=5555" leaves i at 0,
    // while "--port" followed by "5555" moves it to 1, so that a caller's loop steps over the
    // value.
    char *value =
        get_option("--port", argv.data(), &i, static_cast<int>(argv.size()));
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr) << c.args[0];
    } else {
      ASSERT_NE(value, nullptr) << c.args[0];
      EXPECT_STREQ(value, c.value) << c.args[0];
    }
    EXPECT_EQ(i, c.index_after) << c.args[0];
  }
}

TEST(OptionDeathTest, MissingOrEmptyValueExits)
{
  char a0[] = "--port";
  char a1[] = "";
  char *missing[] = {a0};
  char *empty[] = {a0, a1};
  int i = 0;
  // The statement runs in a child process, so the exit ends only that child and i is still 0 in
  // the parent for the second check.
  EXPECT_EXIT(get_option("--port", missing, &i, 1), testing::ExitedWithCode(1),
              "Missing argument for \"--port\"\\.");
  EXPECT_EXIT(get_option("--port", empty, &i, 2), testing::ExitedWithCode(1),
              "Empty argument for \"--port\"\\.");
}

TEST(OptionTest, IsOption)
{
  char l[] = "--help";
  char s[] = "-h";
  char o[] = "--version";
  EXPECT_TRUE(is_option("--help", l));
  // The short form is one dash and the first letter of the long name, as -p is for --port above.
  EXPECT_TRUE(is_option("--help", s));
  EXPECT_FALSE(is_option("--help", o));
}

std::vector<std::pair<int, std::string>> df_log;

void df_log_cb(int level, const char *message)
{
  df_log.emplace_back(level, message);
}

// Each test sets its own environment; cached answers are dropped around it.
class DataFileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the unique name over the X characters, so the template has to be a writable
    // array and not a literal.
    char tmpl[] = "/tmp/zyr_datafile_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once a test calls setenv. An empty optional records that HOME was not set at all.
    saved_home = getenv("HOME") ? std::optional<std::string>(getenv("HOME"))
                                : std::nullopt;
    datafile_free();
    log_init(nullptr, LOG_DEBUG, df_log_cb);
    // The text holds this test's own root, so it cannot equal the previous message and ends any
    // run of repeats before the list is cleared.
    freelog(LOG_NORMAL, "datafile test start %s", root.c_str());
    df_log.clear();
  }
  void TearDown() override
  {
    log_init(nullptr, LOG_FATAL, nullptr);
    unsetenv("QUORVAN_PATH");
    unsetenv("QUORVAN_MULTICAST_GROUP");
    if (saved_home) {
      setenv("HOME", saved_home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    datafile_free();
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string make_dir(const std::string &name)
  {
    std::string path = root + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    return path;
  }
  void make_file(const std::string &path)
  {
    FILE *fp = fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
  }
  // Copies the list into strings and checks that a null pointer follows the n entries, so the
  // array can be walked by count or by terminator.
  std::vector<std::string> dirs()
  {
    int n = -1;
    const char **d = get_data_dirs(&n);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
      out.push_back(d[i]);
    }
    EXPECT_EQ(d[n], nullptr);
    return out;
  }
  // Level and text must both match in full, so a changed wording fails the test as well as a
  // missing message.
  bool logged(int level, const std::string &text)
  {
    for (const auto &l : df_log) {
      if (l.first == level && l.second == text) {
        return true;
      }
    }
    return false;
  }

  std::string root;
  std::optional<std::string> saved_home;
};

TEST_F(DataFileTest, PathPiecesAreCleaned)
{
  setenv("HOME", "/home/tester", 1);
  // Split at ";", the empty pieces vanish, "data//" loses its slashes, " ~ " is trimmed and
  // becomes HOME, "~bob" is refused with an error, and "~/games/" becomes /home/tester/games. The
  // piece "/" must survive the removal of trailing slashes. Four entries remain, so the last one
  // has index 3.
  setenv("QUORVAN_PATH", ";;data//; ~ ;~bob;/;~/games/", 1);
  EXPECT_EQ(dirs(), (std::vector<std::string>{"data", "/home/tester", "/",
                                              "/home/tester/games"}));
  EXPECT_TRUE(logged(
      LOG_ERROR,
      "For \"~bob\" in data path cannot expand '~' except as '~/'; ignoring"));
  EXPECT_TRUE(logged(LOG_VERBOSE, "Data path component (0): data"));
  EXPECT_TRUE(
      logged(LOG_VERBOSE, "Data path component (3): /home/tester/games"));
  // Computed once: later changes of the environment do not matter.
  setenv("QUORVAN_PATH", "other", 1);
  EXPECT_EQ(dirs().size(), 4u);
}

TEST_F(DataFileTest, DefaultPath)
{
  setenv("HOME", "/home/tester", 1);
  unsetenv("QUORVAN_PATH");
  /* The data directory of this build comes last, so that the programs
   * find their data from any working directory. */
  const std::vector<std::string> expected = {
      ".", "data", "/home/tester/.quorvan", "/usr/local/share/quorvan",
      ZYR_DATA_DIR};
  EXPECT_EQ(dirs(), expected);

  // Without this the list computed above would be returned again and the empty variable set below
  // would not be read.
  datafile_free();
  df_log.clear();
  setenv("QUORVAN_PATH", "", 1);
  EXPECT_EQ(dirs(), expected);
  EXPECT_TRUE(
      logged(LOG_ERROR,
             "QUORVAN_PATH is set but empty; using default path instead."));
}

TEST_F(DataFileTest, DefaultPathFindsTheRulesetsFromAnEmptyDirectory)
{
  const std::string empty = make_dir("empty");
  char old_cwd[4096];

  ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
  ASSERT_EQ(chdir(empty.c_str()), 0);
  unsetenv("QUORVAN_PATH");

  // The default entries "." and "data" are relative and match nothing in an empty directory, so
  // the search has to go on to the build's own data directory at the end of the path.
  const char *found = datafilename("default/game.ruleset", DF_UNTRUSTED);

  // This is no ASSERT, because leaving the test here would skip the chdir below and leave later
  // tests in a directory that TearDown removes.
  EXPECT_NE(found, nullptr);
  if (found != nullptr) {
    EXPECT_EQ(std::string(found),
              std::string(ZYR_DATA_DIR) + "/default/game.ruleset");
  }
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST_F(DataFileTest, ReadmeGivesTheSeparatorThePathIsSplitAt)
{
  std::ifstream readme(ZYR_SOURCE_DIR "/README.md");
  std::string line, entry;

  while (std::getline(readme, line)) {
    if (line.find("`QUORVAN_PATH`") != std::string::npos) {
      entry = line;
      break;
    }
  }
  ASSERT_FALSE(entry.empty());
  // Ties the text to the code: the README entry must name the semicolon, and a path written with
  // it must split in two below.
  EXPECT_NE(entry.find("`;` separated"), std::string::npos) << entry;

  setenv("QUORVAN_PATH", "/a;/b", 1);
  EXPECT_EQ(dirs(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(DataFileTest, FindsFirstFileAlongPath)
{
  std::string d1 = make_dir("d1");
  std::string d2 = make_dir("d2");
  make_file(d2 + "/only2.txt");
  make_file(d1 + "/both.txt");
  make_file(d2 + "/both.txt");
  make_dir("d2/sub");
  make_file(d2 + "/sub/deep.txt");
  setenv("QUORVAN_PATH", (d1 + ";" + d2).c_str(), 1);

  const char *f = datafilename("only2.txt", DF_TRUSTED);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f), d2 + "/only2.txt");
  f = datafilename("both.txt", DF_UNTRUSTED);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f), d1 + "/both.txt");
  f = datafilename("sub/deep.txt", DF_UNTRUSTED);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f), d2 + "/sub/deep.txt");

  EXPECT_EQ(datafilename("missing.txt", DF_TRUSTED), nullptr);
  EXPECT_TRUE(
      logged(LOG_VERBOSE,
             "Could not find readable file \"missing.txt\" in data path."));
  // A null name asks for the path itself, with a semicolon after each entry including the last
  // one.
  EXPECT_EQ(std::string(datafilename(nullptr, DF_TRUSTED)),
            d1 + ";" + d2 + ";");
}

TEST_F(DataFileTest, UntrustedNamesStayInsideDataPath)
{
  std::string d1 = make_dir("d1");
  make_dir("d1/a");
  make_file(root + "/secret");
  // An ordinary name that merely starts with two dots; a refusal by prefix alone would wrongly
  // catch it.
  make_file(d1 + "/..x");
  setenv("QUORVAN_PATH", d1.c_str(), 1);

  // Trusted callers may climb out.
  EXPECT_NE(datafilename("../secret", DF_TRUSTED), nullptr);

  const std::string absolute = root + "/secret";
  // "a/../../secret" climbs out only after entering a directory that exists, and "a/.." is refused
  // although it ends inside the data path. The absolute name belongs to a file made above, so its
  // refusal cannot come from the file being missing.
  const char *refused[] = {
      "../secret", "a/../../secret", "..", "/etc/passwd", "",
      "a/..",      absolute.c_str()};
  for (const char *name : refused) {
    EXPECT_EQ(datafilename(name, DF_UNTRUSTED), nullptr) << name;
  }
  EXPECT_NE(datafilename("..x", DF_UNTRUSTED), nullptr);
}

TEST_F(DataFileTest, RequiredFileMissingExits)
{
  std::string d1 = make_dir("d1");
  setenv("QUORVAN_PATH", d1.c_str(), 1);
  // The block drops the callback so that the messages reach standard error, where the pattern
  // expects each with its level in front. All this happens in a child process, so the parent can
  // create the file afterwards and look it up with success.
  EXPECT_EXIT(
      {
        log_init(nullptr, LOG_NORMAL, nullptr);
        datafilename_required("nations.ruleset", DF_TRUSTED);
      },
      testing::ExitedWithCode(1),
      "1: The data path may be set via the environment variable "
      "QUORVAN_PATH\\.\n"
      "1: Current data path is: \"[^\"]*/d1;\"\n"
      "0: The \"nations.ruleset\" file is required \\.\\.\\. aborting!");
  make_file(d1 + "/nations.ruleset");
  EXPECT_EQ(std::string(datafilename_required("nations.ruleset", DF_TRUSTED)),
            d1 + "/nations.ruleset");
}

TEST_F(DataFileTest, ListingMergesDirectories)
{
  std::string d1 = make_dir("d1");
  std::string d2 = make_dir("d2");
  std::string d3 = make_dir("d3");
  make_file(d1 + "/x.ruleset");
  make_file(d2 + "/x.ruleset");
  make_file(d3 + "/y.ruleset");
  make_file(d3 + "/.ruleset"); // no name before the suffix
  make_file(d3 + "/z.ruleset.bak");
  make_file(d1 + "/B.ruleset"); // byte order puts capitals first
  // The name x is in both d1 and d2 but must be listed once. The directory "none" does not exist,
  // which costs a message and not the listing, and z.ruleset.bak drops out because the suffix is
  // not at its end.
  setenv("QUORVAN_PATH", (d1 + ";" + d2 + ";" + root + "/none;" + d3).c_str(),
         1);

  // The names come without their suffix in an array ended by a null pointer, which the caller
  // gives back through free_datafilelist.
  char **list = datafilelist(".ruleset");
  std::vector<std::string> names;
  for (char **p = list; *p != nullptr; p++) {
    names.push_back(*p);
  }
  free_datafilelist(list);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "x", "y"}));
  EXPECT_TRUE(logged(LOG_VERBOSE, "Skipping non-existing data directory "
                                      + root + "/none."));
}

TEST_F(DataFileTest, ListingSuffixWithSlashIsFatal)
{
  EXPECT_DEATH(
      {
        log_init(nullptr, LOG_FATAL, nullptr);
        datafilelist("a/b");
      },
      "strchr\\(suffix, '/'\\) == nullptr");
}

TEST_F(DataFileTest, HomeUserAndMulticast)
{
  const char *old_user = getenv("USER");
  std::optional<std::string> user_before;
  if (old_user != nullptr) {
    user_before = old_user;
  }
  setenv("HOME", "/home/tester", 1);
  setenv("USER", "player1", 1);
  EXPECT_STREQ(user_home_dir(), "/home/tester");
  EXPECT_STREQ(user_username(), "player1");
  EXPECT_TRUE(logged(LOG_VERBOSE, "HOME is /home/tester"));
  EXPECT_TRUE(logged(LOG_VERBOSE, "USER username is player1"));
  EXPECT_STREQ(get_multicast_group(), "225.0.0.1");

  // Home and user name are cached like the path, so the changes below would not show without this
  // call.
  datafile_free();
  unsetenv("USER");
  unsetenv("HOME");
  setenv("QUORVAN_MULTICAST_GROUP", "239.1.2.3", 1);
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // With HOME unset the working directory serves as the home directory.
  EXPECT_STREQ(user_home_dir(), cwd);
  EXPECT_STREQ(user_username(), "name");
  EXPECT_TRUE(logged(LOG_VERBOSE, "fake username is name"));
  EXPECT_STREQ(get_multicast_group(), "239.1.2.3");
  // No else branch is needed: USER was unset above, which is already the right state if it had no
  // value before.
  if (user_before) {
    setenv("USER", user_before->c_str(), 1);
  }
}

} // namespace
