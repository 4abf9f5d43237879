// Tokenizer: kind readers, strings, include lines and messages.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inputfile.h"
#include "log.h"
#include "log_capture.h"
#include "registry_test_util.h"

using regtest::TempDir;
using regtest::write_file;

namespace {

// The include lookup of these tests: names in one directory, with an alias
// that reaches a file under a second name.
std::string lookup_dir;
// One entry for each lookup, in call order; SetUp() clears it so that a test sees only its own.
std::vector<int> lookup_origins;
// Kept outside the function because test_lookup() returns a pointer into it, which holds only
// until the next lookup.
std::string lookup_result;

// Returns null when no such file exists, which is how a failed include is produced. The alias adds
// "./" to the path, so the same file is reached under a different path text.
const char *test_lookup(const char *name, enum datafile_origin origin)
{
  lookup_origins.push_back(origin);
  std::string n(name);
  if (n == "alias_of_self") {
    n = "./self_alias.sec";
  }
  lookup_result = lookup_dir + "/" + n;
  struct stat st;
  return stat(lookup_result.c_str(), &st) == 0 ? lookup_result.c_str()
                                               : nullptr;
}

class InputfileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    lookup_dir = dir.path();
    lookup_origins.clear();
  }
  // Writes the content and opens it with the test lookup. The caller must close the result with
  // inf_close(). Using a name again replaces the earlier file.
  struct inputfile *open(const std::string &name, const std::string &content)
  {
    write_file(dir.file(name), content);
    struct inputfile *inf = inf_from_file(dir.file(name).c_str(), test_lookup);
    EXPECT_NE(inf, nullptr);
    return inf;
  }
  TempDir dir;
};

std::string tok(struct inputfile *inf, enum inf_token_type type)
{
  const char *t = inf_token(inf, type);
  return t != nullptr ? t : "<none>";
}

// The names of the "name = value" lines up to the end of the file or the
// first other line.
std::vector<std::string> entry_names(struct inputfile *inf)
{
  std::vector<std::string> names;
  while (!inf_at_eof(inf)) {
    // The end of a line is a token of its own and has to be taken before the next name can be
    // read; blank lines go the same way.
    if (inf_token(inf, INF_TOK_EOL)) {
      continue;
    }
    const char *name = inf_token(inf, INF_TOK_ENTRY_NAME);
    // Leaving here matters: a line that gives neither an end of line nor a name would otherwise
    // keep the loop running without progress.
    if (name == nullptr) {
      break;
    }
    names.emplace_back(name);
    EXPECT_NE(inf_token(inf, INF_TOK_VALUE), nullptr) << names.back();
  }
  return names;
}

} // namespace

// A string token keeps its opening quote and loses the closing one, so "plain" with quotes comes
// back with one quote in front, and an empty string as a single quote. The translation mark around
// a string is dropped. A number must be followed by a blank, a comma, a comment or the end of the
// line, which is why 12abc and 4-2 are refused, while a lone minus passes.
TEST_F(InputfileTest, ValueTokens)
{
  struct {
    const char *line;
    const char *token; // "<none>" when refused
  } cases[] = {
      {"12abc", "<none>"},
      {"-7", "-7"},
      {"-", "-"},
      {"  42,", "42"},
      {"42 # comment", "42"},
      {"42;comment", "42"},
      {"4-2", "<none>"},
      {"\"plain\"", "\"plain"},
      {"\"a\\\"b\"", "\"a\\\"b"}, // the escaped quote stays in the raw text
      {"\"a\\\\\"x",
       "\"a\\\\"}, // an escaped backslash does not escape the quote
      {"_(\"marked\")", "\"marked"},
      {"_(  \"blanks\")", "\"blanks"},
      {"_x", "<none>"},
      {"word", "<none>"},
      {"\"\"", "\""},
  };
  for (const auto &c : cases) {
    // Each case gets a freshly opened file, so a refused token can't affect the next one.
    struct inputfile *inf = open("v.sec", std::string(c.line) + "\n");
    EXPECT_EQ(tok(inf, INF_TOK_VALUE), c.token) << c.line;
    inf_close(inf);
  }
}

TEST_F(InputfileTest, NamesAndPunctuation)
{
  struct inputfile *inf = open("n.sec", "[sec name] ; c\n"
                                        " [not a section]\n"
                                        "[]\n"
                                        "[open\n"
                                        "key other words = 1\n"
                                        "key # = 1\n"
                                        "nokey\n"
                                        "t = { \"a\" , \"b\" }\n");
  EXPECT_EQ(tok(inf, INF_TOK_SECTION_NAME), "sec name");
  // The end-of-line token also takes the blank and the comment after the bracket, and its text is
  // a single space.
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_SECTION_NAME), "<none>"); // blanks before '['
  // The refused section name is still waiting on the line, so the line end can't be taken, and a
  // bracket can't start an entry name either. The remaining forms are therefore tried in files of
  // their own below.
  EXPECT_EQ(tok(inf, INF_TOK_EOL), "<none>");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "<none>");
  inf_close(inf);

  inf = open("n2.sec", "[]\n[open\nkey other words = 1\nkey # = 1\nnokey\nt = "
                       "{ \"a\" , \"b\" }\n");
  // Empty brackets are a valid section with an empty name, which tok() keeps apart from a refusal.
  EXPECT_EQ(tok(inf, INF_TOK_SECTION_NAME), "");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_SECTION_NAME), "<none>"); // no ']'
  EXPECT_EQ(tok(inf, INF_TOK_EOL), "<none>");
  inf_close(inf);

  inf = open("n3.sec", "key other words = 1\n");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "key"); // first word only
  // The other words before the equals sign are skipped together with the name, so the value comes
  // next.
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "1");
  EXPECT_EQ(tok(inf, INF_TOK_COMMA), "<none>");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  inf_close(inf);
  // A name needs an equals sign after it on the same line. In the first case the comment begins
  // before the sign, so the sign doesn't count.
  for (const char *line : {"key # = 1\n", "nokey\n", "   \n"}) {
    inf = open("n5.sec", line);
    EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "<none>") << line;
    inf_close(inf);
  }

  inf = open("n4.sec", "t = { \"a\" , \"b\" }\n");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "t");
  EXPECT_EQ(tok(inf, INF_TOK_TABLE_START), "{");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"a");
  EXPECT_EQ(tok(inf, INF_TOK_COMMA), ",");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"b");
  // Refusing the comma leaves the closing brace in place for the next request.
  EXPECT_EQ(tok(inf, INF_TOK_COMMA), "<none>");
  EXPECT_EQ(tok(inf, INF_TOK_TABLE_END), "}");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  // The end of the file shows only when a further token is asked for and no line is left.
  EXPECT_EQ(tok(inf, INF_TOK_EOL), "<none>");
  EXPECT_TRUE(inf_at_eof(inf));
  inf_close(inf);
}

TEST_F(InputfileTest, StringsSpanLinesAndBackslashJoins)
{
  struct inputfile *inf = open("s.sec", "\"first\n"
                                        "second \\\n"
                                        "third\" , 5\n"
                                        "\"x\\\"y\"\n");
  // The value is raw text: the line breaks stay in it, and so does the backslash before the second
  // one. Reading goes on after the closing quote on the string's last line, so the comma and the 5
  // follow.
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"first\nsecond \\\nthird");
  EXPECT_EQ(tok(inf, INF_TOK_COMMA), ",");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "5");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"x\\\"y");
  inf_close(inf);
}

TEST_F(InputfileTest, UnterminatedStringReportsWhereItStarted)
{
  LogCapture log;
  struct inputfile *inf = open("u.sec", "\n\"never\nclosed\n");
  // The return value is the number of tokens dropped, here the one blank line.
  EXPECT_EQ(inf_discard_tokens(inf, INF_TOK_EOL), 1);
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "<none>");
  EXPECT_TRUE(log.contains(LOG_ERROR, "Multi-line string went to end-of-file"))
      << log.dump();
  EXPECT_TRUE(log.contains(LOG_ERROR, "processing string starting at line 2"))
      << log.dump();
  EXPECT_TRUE(log.contains(
      LOG_ERROR, "Bad return for multi-line string from read_a_line"));
  inf_close(inf);
}

TEST_F(InputfileTest, MissingEndOfTranslationMarkIsAWarning)
{
  LogCapture log;
  struct inputfile *inf = open("m.sec", "_(\"x\" , 1\n");
  // The value is still delivered without the closing parenthesis, and the message is logged at the
  // normal level, not as an error.
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"x");
  EXPECT_TRUE(log.contains(LOG_NORMAL, "Missing end of i18n string marking"));
  EXPECT_EQ(tok(inf, INF_TOK_COMMA), ","); // nothing was swallowed
  inf_close(inf);
}

TEST_F(InputfileTest, LastLineWithoutNewlineIsKept)
{
  struct inputfile *inf = open("nl.sec", "a = 1\nb = 2");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "a");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "1");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "b");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "2");
  // The last line's end is still pending after its value, so this isn't the end of the file yet.
  // It is reached once the end-of-line token has been taken and one more request fails.
  EXPECT_FALSE(inf_at_eof(inf));
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), "<none>");
  EXPECT_TRUE(inf_at_eof(inf));
  // Tells an ordinary end of file from one caused by a read error.
  EXPECT_FALSE(inf_read_failed(inf));
  inf_close(inf);
}

TEST_F(InputfileTest, LinesLongerThanTheFirstBufferAreWhole)
{
  // The value is 5000 characters long and must come back as one token with its opening quote,
  // neither cut nor split.
  std::string value(5000, 'z');
  struct inputfile *inf = open("l.sec", "k = \"" + value + "\"\n");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "k");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "\"" + value);
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  inf_close(inf);
}

TEST_F(InputfileTest, NulByteEndsTheReadWithAnError)
{
  LogCapture log;
  struct inputfile *inf =
      open("bin.sec", std::string("a = 1\nb\0c = 2\nd = 3\n", 20));
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "a");
  EXPECT_EQ(tok(inf, INF_TOK_VALUE), "1");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  // Neither the line with the zero byte nor the good line after it is delivered. The tokenizer
  // then reports the end of the file and a failed read together, so callers must check
  // inf_read_failed() to notice the lost data.
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "<none>");
  EXPECT_TRUE(inf_at_eof(inf));
  EXPECT_TRUE(inf_read_failed(inf));
  EXPECT_TRUE(log.contains(LOG_ERROR, "NUL byte in line")) << log.dump();
  EXPECT_TRUE(log.contains(LOG_ERROR, "line 1")) << log.dump();
  inf_close(inf);
}

// Extra blanks before the file name and a comment after it are accepted. The single recorded
// lookup shows that the outer file, opened by its path, didn't go through the lookup function.
TEST_F(InputfileTest, IncludeReadsTheFileInPlaceOfTheLine)
{
  write_file(dir.file("inner.sec"), "inner = 1\n");
  struct inputfile *inf =
      open("outer.sec", "before = 0\n"
                        "*include  \"inner.sec\"  # comment\n"
                        "after = 2\n");
  EXPECT_EQ(entry_names(inf),
            (std::vector<std::string>{"before", "inner", "after"}));
  // Names read from a file are looked up as untrusted.
  EXPECT_EQ(lookup_origins, (std::vector<int>{DF_UNTRUSTED}));
  inf_close(inf);
}

// The rest column shows where reading resumes after a bad include line. Without an opening quote
// it goes on at nofile, without a closing one just after the quote, and with junk just after the
// file name. A missing file uses up the whole line, so nothing remains.
TEST_F(InputfileTest, IncludeLineErrors)
{
  struct {
    const char *line;
    const char *message;
    const char *rest; // the entry name read after the line, or "<none>"
  } cases[] = {
      {"*include nofile = 1",
       "Did not find opening doublequote for '*include' line", "nofile"},
      {"*include \"open = 1",
       "Did not find closing doublequote for '*include' line", "open"},
      {"*include \"inner.sec\" junk = 1",
       "Junk after filename for '*include' line", "junk"},
      {"*include \"absent.sec\"",
       "Could not find included file \"absent.sec\"", "<none>"},
  };
  // This file exists, so the junk case can't fail for want of it.
  write_file(dir.file("inner.sec"), "inner = 1\n");
  for (const auto &c : cases) {
    // A new capture for each case keeps an earlier message from satisfying a later check.
    LogCapture log;
    struct inputfile *inf = open("bad.sec", std::string(c.line) + "\n");
    EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), c.rest) << c.line;
    EXPECT_TRUE(log.contains(LOG_ERROR, c.message)) << c.line << "\n"
                                                    << log.dump();
    inf_close(inf);
  }
}

TEST_F(InputfileTest, RecursionTrapCoversTheChainAndOtherNames)
{
  // a includes b, b includes a again: refused, reading goes on.
  write_file(dir.file("b.sec"), "b1 = 1\n*include \"a.sec\"\nb2 = 2\n");
  {
    LogCapture log;
    struct inputfile *inf =
        open("a.sec", "a1 = 1\n*include \"b.sec\"\na2 = 2\n");
    // The refused include in b.sec costs only its own line: b2 is still read, and then reading
    // returns to a.sec for a2.
    EXPECT_EQ(entry_names(inf),
              (std::vector<std::string>{"a1", "b1", "b2", "a2"}));
    EXPECT_TRUE(log.contains(LOG_ERROR, "Recursion trap on '*include' for"))
        << log.dump();
    inf_close(inf);
  }
  // A file that includes itself under another name.
  {
    LogCapture log;
    struct inputfile *inf =
        open("self_alias.sec", "*include \"alias_of_self\"\nx = 1\n");
    // The refused line leaves only its line end, which must be taken before x can be read.
    EXPECT_EQ(tok(inf, INF_TOK_EOL), " "); // the include line is used up
    EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "x");
    EXPECT_TRUE(log.contains(LOG_ERROR, "Recursion trap on '*include' for"))
        << log.dump();
    inf_close(inf);
  }
}

TEST_F(InputfileTest, MessagesShowWhereTheTokenizerIs)
{
  write_file(dir.file("inc.sec"), "x = oops\n");
  struct inputfile *inf = open("top.sec", "\n*include \"inc.sec\"\n");
  EXPECT_EQ(tok(inf, INF_TOK_EOL), " ");
  EXPECT_EQ(tok(inf, INF_TOK_ENTRY_NAME), "x");
  // The capture starts only now, so it holds just what the failed request below logs.
  LogCapture log;
  // A missing required token is logged and null is returned, so the test can go on to check the
  // messages.
  EXPECT_EQ(inf_token_required(inf, INF_TOK_VALUE), nullptr);
  EXPECT_TRUE(log.contains(LOG_ERROR, "Did not find required token: value"));
  // After the name is read, the three characters "x =" are used up, which gives position 3 and
  // leaves " oops" as the text still to be read.
  EXPECT_TRUE(log.contains(LOG_ERROR, "  file \"" + dir.file("inc.sec")
                                          + "\", line 1, pos 3"))
      << log.dump();
  EXPECT_TRUE(log.contains(LOG_ERROR, "  looking at: ' oops'"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "  original line: 'x = oops'"));
  EXPECT_TRUE(log.contains(LOG_ERROR, "  included from file \""
                                          + dir.file("top.sec")
                                          + "\", line 2"));
  inf_close(inf);
}

TEST_F(InputfileTest, StreamTokenizerIsAnonymous)
{
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("[s]\n", f);
  // Writing left the position at the end of the stream, so without this there would be nothing to
  // read.
  rewind(f);
  struct inputfile *inf = inf_from_stream(fz_from_stream(f), test_lookup);
  // A stream brings no file name, so a fixed text stands in for it.
  EXPECT_STREQ(inf_filename(inf), "(anonymous)");
  EXPECT_EQ(tok(inf, INF_TOK_SECTION_NAME), "s");
  inf_close(inf);
}
