/* The command line, read in this process. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "recording_gui.h"
#include "zyrclient.h"

namespace {

// Runs the command line parser and client_main on made-up words and checks the status, the
// standard error text and the globals they set. Args holds the words and offers them as a writable
// argv with a null pointer at its end, as main would get it. The fixture clears the globals before
// each test, and its parse captures standard error and keeps the argc that the parser leaves. A
// status of -1 lets the program go on, 0 follows help or version, and 1 a bad word.
struct Args {
  explicit Args(std::vector<std::string> words) : words_(std::move(words))
  {
    // The pointers lead into the strings of words_, so the vector must not change afterwards, and
    // a copy of an Args would still point into the first one.
    for (std::string &w : words_) {
      ptrs.push_back(w.data());
    }
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char **argv() { return ptrs.data(); }

  std::vector<std::string> words_;
  std::vector<char *> ptrs;
};

class CommandLine : public ::testing::Test {
protected:
  void SetUp() override
  {
    audio_init();
    // These globals outlive a test, so values from an earlier command line would otherwise pass
    // for results of this one.
    server_port = -1;
    auto_connect = false;
    user_name[0] = server_host[0] = tileset_name[0] = '\0';
  }

  /* Parses; returns the status and the standard error text. */
  int parse(Args &a, std::string *err, struct client_arguments *out = nullptr)
  {
    struct client_arguments args;
    // A copy, because the parser lowers it to the number of words left for the GUI; last_argc
    // keeps that number for the test.
    int argc = a.argc();

    // The capture spans just the call, so messages from failed checks still reach the real
    // standard error.
    testing::internal::CaptureStderr();
    const int status = client_parse_command_line(&argc, a.argv(), &args);
    *err = testing::internal::GetCapturedStderr();
    last_argc = argc;
    if (out) {
      *out = args;
    }
    return status;
  }

  int last_argc = 0;
};

TEST_F(CommandLine, HelpPrintsTheUsageAndEndsWithZero)
{
  Args a({"zyrclient", "--help"});
  std::string err;

  EXPECT_EQ(parse(a, &err), 0);
  EXPECT_EQ(err,
            "Usage: zyrclient [option ...]\nValid options are:\n"
            "  -a, --autoconnect\tSkip connect dialog\n"
            "  -d, --debug NUM\tSet debug log level (0 to 4, or "
            "4:file1,min,max:...)\n"
            "  -h, --help\t\tPrint a summary of the options\n"
            "  -l, --log FILE\tUse FILE as logfile\n"
            "  -m, --meta HOST\tConnect to the metaserver at HOST\n"
            "  -n, --name NAME\tUse NAME as name\n"
            "  -p, --port PORT\tConnect to server port PORT\n"
            "  -P, --Plugin PLUGIN\tUse PLUGIN for sound output [none, sdl]\n"
            "  -s, --server HOST\tConnect to the server at HOST\n"
            "  -S, --Sound FILE\tRead sound tags from FILE\n"
            "  -t, --tiles FILE\tUse data file FILE.tilespec for tiles\n"
            "  -v, --version\t\tPrint the version number\n"
            "      --\t\tPass any following options to the UI.\n"
            "\t\t\tTry \"zyrclient -- --help\" for more.\n");

  // For the short form the start of the usage is enough, as the full text is compared above.
  Args b({"zyrclient", "-h"});
  EXPECT_EQ(parse(b, &err), 0);
  EXPECT_NE(err.find("Usage: zyrclient"), std::string::npos);
}

TEST_F(CommandLine, VersionNamesTheProgramAndTheGui)
{
  Args a({"zyrclient", "-v"});
  std::string err;

  EXPECT_EQ(parse(a, &err), 0);
  EXPECT_EQ(err, std::string(quorvan_name_version()) + " gui-gtk-2.0\n");
}

TEST_F(CommandLine, BadWordsEndWithOne)
{
  // An unknown option, a port that is no number as its own word and after "=", and a log level
  // outside 0 to 4.
  const std::vector<std::vector<std::string>> cases = {
      {"zyrclient", "--bogus"},
      {"zyrclient", "-p", "abc"},
      {"zyrclient", "--port=x5"},
      {"zyrclient", "-d", "9"},
  };

  for (const auto &words : cases) {
    Args a(words);
    std::string err;

    EXPECT_EQ(parse(a, &err), 1) << words[1];
  }

  Args a({"zyrclient", "--bogus"});
  std::string err;

  parse(a, &err);
  EXPECT_EQ(err, "Unrecognized option: \"--bogus\"\n");
}

TEST_F(CommandLine, ValuesInBothFormsAndTheWordsForTheGui)
{
  // Mixes short and long options and gives values both as the next word and after "=". The words
  // after "--" must pass through unread, so this --help does not print the usage.
  Args a({"zyrclient", "-a", "--name=Quillamire_Valdorensk", "-s", "127.0.0.1",
          "--port", "5611", "-t", "velkor", "-P", "none", "--Sound=quiet",
          "-l", "client.log", "-d", "3", "--", "--help", "-x"});
  std::string err;
  struct client_arguments args;

  EXPECT_EQ(parse(a, &err, &args), -1);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(auto_connect);
  EXPECT_STREQ(user_name, "Quillamire_Valdorensk");
  EXPECT_STREQ(server_host, "127.0.0.1");
  EXPECT_EQ(server_port, 5611);
  EXPECT_STREQ(tileset_name, "velkor");
  EXPECT_STREQ(sound_plugin_name, "none");
  EXPECT_STREQ(sound_set_name, "quiet");
  EXPECT_STREQ(args.logfile, "client.log");
  EXPECT_EQ(args.loglevel, 3);
  /* The GUI gets the program name and the words after "--". */
  ASSERT_EQ(last_argc, 3);
  EXPECT_STREQ(a.argv()[0], "zyrclient");
  EXPECT_STREQ(a.argv()[1], "--help");
  EXPECT_STREQ(a.argv()[2], "-x");
  // The list is shortened in place: three words are left and the closing null moves to index 3.
  EXPECT_EQ(a.argv()[3], nullptr);
}

TEST(CommandLineDeath, MainEndsWithTheStatusOfTheCommandLine)
{
  // Strings instead of literals, because argv needs pointers to writable characters.
  std::string bogus = "zyrclient", opt = "--nonsense";
  char *argv1[] = {bogus.data(), opt.data(), nullptr};

  // EXPECT_EXIT runs the call in a child process, so neither the exit nor the globals it sets
  // reach the other tests.
  EXPECT_EXIT(client_main(2, argv1), ::testing::ExitedWithCode(1),
              "Unrecognized option");

  std::string help = "-h";
  char *argv2[] = {bogus.data(), help.data(), nullptr};

  EXPECT_EXIT(client_main(2, argv2), ::testing::ExitedWithCode(0), "Usage:");

  std::string port = "-p", bad = "abc";
  char *argv3[] = {bogus.data(), port.data(), bad.data(), nullptr};

  // The empty pattern matches whatever is printed, so only the status counts here.
  EXPECT_EXIT(client_main(3, argv3), ::testing::ExitedWithCode(1), "");
}

} // namespace
