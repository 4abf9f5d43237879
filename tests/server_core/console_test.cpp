/* The console: status codes in RFC style, the prompt, the line limit and
 * the cleaning of text that came from the network. */
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "server_fixture.h"

namespace {

// Prompt and style are state of the console, not of the fixture object, so they outlive a test.
// TearDown puts both back, as a prompt or an RFC style left on would change the exact output that
// the next test compares.
class Console : public ::testing::Test {
protected:
  void TearDown() override
  {
    con_prompt_off();
    con_prompt_enter();
    if (con_get_style()) {
      // Going back to standard style prints a status line of its own. The capture keeps it out of
      // the test program's output.
      StdoutCapture quiet;

      con_set_style(false);
    }
  }
};

TEST_F(Console, RfcStylePrefixesTheStatusAndMinusOnePrintsTheTextAlone)
{
  StdoutCapture out;

  // Each style change reports itself in the style just set: the first line has the code 100, the
  // later one has none. In between, C_OK gives 100, C_COMMENT gives 000 and C_IGNORE gives no code
  // at all.
  con_set_style(true);
  con_puts(C_OK, "done");
  con_puts(C_IGNORE, "plain");
  con_write(C_COMMENT, "n=%d", 5);
  con_set_style(false);
  con_puts(C_OK, "standard");
  EXPECT_EQ(out.text(), "100 Ok. RFC-style set.\n100 done\nplain\n000 n=5\n"
                        "Ok. Standard style set.\nstandard\n");
}

TEST_F(Console, OutputDuringThePromptStartsOnANewLineAndThePromptReturns)
{
  StdoutCapture out;

  con_prompt_on();
  con_puts(C_COMMENT, "news");
  // The prompt written after "news" is still on the line here. So "later" starts with a newline
  // too, but no prompt follows it.
  con_prompt_off();
  con_puts(C_COMMENT, "later");
  EXPECT_EQ(out.text(), "> \nnews\n> \nlater\n");
}

TEST_F(Console, PromptCarriesItsCodeInRfcStyle)
{
  StdoutCapture out;

  con_set_style(true);
  con_prompt_on();
  EXPECT_EQ(out.text(), "100 Ok. RFC-style set.\n999 > ");
}

TEST_F(Console, IntroductionIsWrittenOncePerRun)
{
  StdoutCapture out;

  // The first call has to write the text and the second nothing. A call made earlier in the same
  // process would use up that one time and fail this test.
  con_prompt_init();
  con_prompt_init();
  EXPECT_EQ(out.text(), "\nFor introductory help, type 'help'.\n");
}

TEST_F(Console, FormattedLinesAreCutAt511Characters)
{
  StdoutCapture out;
  const std::string longer(600, 'a');

  // Of the 600 letters 511 remain, and the newline comes on top of them.
  con_write(C_COMMENT, "%s", longer.c_str());
  EXPECT_EQ(out.text(), std::string(511, 'a') + "\n");
}

TEST_F(Console, ControlCharactersNeverReachTheTerminal)
{
  StdoutCapture out;

  // Escape, carriage return and delete each become a question mark, while the tab stays. The rest
  // of the escape sequence, "[2J", is kept as plain text.
  con_puts(C_COMMENT, "a\x1b[2Jb\tc\rd\x7f");
  EXPECT_EQ(out.text(), "a?[2Jb\tc?d?\n");
}

TEST(ConsoleSanitize, NetworkTextLosesControlAndEscapeCharacters)
{
  char buf[16];

  con_sanitize_text(buf, sizeof(buf),
                    "ok\x1b[1m\n\x9b"
                    "x");
  EXPECT_STREQ(buf, "ok?[1m??x");
  // The size counts the terminator, so 4 leaves room for three letters.
  con_sanitize_text(buf, 4, "abcdef");
  EXPECT_STREQ(buf, "abc");
}

TEST(ConsoleSanitize, Utf8NamesAreKeptWhole)
{
  char buf[16];

  /* Both hold bytes 0x80-0x9f inside their characters. */
  con_sanitize_text(buf, sizeof(buf),
                    "\xc5\x81ukasz \xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_STREQ(buf, "\xc5\x81ukasz \xe6\x97\xa5\xe6\x9c\xac");
  /* A C1 control in UTF-8, and Latin-1 bytes that are no UTF-8. */
  con_sanitize_text(buf, sizeof(buf),
                    "a\xc2\x9b"
                    "b\xe9");
  // Replacement goes byte by byte: the two bytes of the C1 control give two question marks, the
  // lone 0xe9 gives one.
  EXPECT_STREQ(buf, "a??b?");
  /* Cut before a character that no longer fits. */
  con_sanitize_text(buf, 5, "abc\xe6\x97\xa5");
  // Size 5 leaves four bytes for text, but the letters and the three-byte character need six. The
  // character is dropped whole instead of leaving its first byte behind.
  EXPECT_STREQ(buf, "abc");
}

TEST(ConsoleLog, LogLinesCarryTheirLevelOrTheirCode)
{
  StdoutCapture out;

  // Standard style is in force, so the level itself is the prefix. This test has no fixture and
  // depends on the Console tests having restored that style.
  con_handle_log(2, "normal line");
  EXPECT_EQ(out.text(), "2: normal line\n");
}

} // namespace
