/* The server's command line: version, help, bad options and the port. */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "harness.h"

namespace {

// Runs the server binary with chosen arguments and compares its exit status, standard output and
// standard error with the texts expected, mostly as whole strings. The version, banner and usage
// texts are shared by the tests, so a changed option or wording is edited once here. Most cases
// use a command that ends by itself; the port value case instead keeps a server up and connects a
// client to it. The last test starts no server and reads the commands that make would run.
const std::string kVersion = "Quorvan version 1.14.99-devel";

// Built from kVersion during static initialization, which follows the order of definition within a
// file, so kVersion has to stay above it.
const std::string kBanner = "This is the server for " + kVersion
                            + "\nYou can learn a lot about Quorvan at "
                              "http://zyr.invalid/\n";

// The first line carries the path from server_binary(), so the text fits whichever binary is under
// test. Tabs and line breaks count, since callers compare the whole string.
std::string usage_text()
{
  return "Usage: " + e2e::server_binary()
         + " [option ...]\nValid options are:\n"
           "  -b  --bind ADDR\tListen for clients on ADDR\n"
           "  -d, --debug NUM\tSet debug log level (0 to 4, or "
           "4:file1,min,max:...)\n"
           "  -f, --file FILE\tLoad saved game FILE\n"
           "  -g, --gamelog FILE\tUse FILE as game logfile\n"
           "  -h, --help\t\tPrint a summary of the options\n"
           "  -i, --info INFO\tExtra info for the metaserver\n"
           "  -l, --log FILE\tUse FILE as logfile\n"
           "  -m, --meta\t\tNotify metaserver and send server's info\n"
           "  -M, --Metaserver ADDR\tSet ADDR as metaserver address\n"
           "  -p, --port PORT\tListen for clients on port PORT\n"
           "  -q, --quitidle TIME\tQuit if no players for TIME seconds\n"
           "  -r, --read FILE\tRead startup script FILE\n"
           "  -v, --version\t\tPrint the version number\n"
           "Report bugs to <bugs@zyr.invalid>.\n";
}

TEST(ServerCommandLine, VersionAlonePrintsOnlyTheVersionLine)
{
  e2e::CommandResult r = e2e::run_server_command({"--version"});

  EXPECT_EQ(r.exit_status, 0);
  // The version line goes to standard error and has a space before its line break; standard output
  // stays empty.
  EXPECT_EQ(r.err, kVersion + " \n");
  EXPECT_EQ(r.out, "");
}

TEST(ServerCommandLine, HelpPrintsBannerAndUsage)
{
  for (const char *opt : {"--help", "-h"}) {
    e2e::CommandResult r = e2e::run_server_command({opt});

    EXPECT_EQ(r.exit_status, 0) << opt;
    // The banner and the usage arrive on different streams, so each is compared on its own.
    EXPECT_EQ(r.out, kBanner) << opt;
    EXPECT_EQ(r.err, usage_text()) << opt;
  }
}

TEST(ServerCommandLine, UnknownOptionIsNamedBeforeTheUsage)
{
  /* With --version the usage wins too. */
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--bogus"},
        std::vector<std::string>{"--version", "--bogus"}}) {
    e2e::CommandResult r = e2e::run_server_command(args);

    // A bad option still ends with status 0; only the error line ahead of the usage tells it from
    // --help. As the whole stream is compared, a version line printed in the second case would
    // fail here.
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Error: unknown option '--bogus'\n" + usage_text());
  }
}

TEST(ServerCommandLine, PortThatIsNotANumberShowsTheUsage)
{
  // None of these values begins with a digit. The usage comes without an error line, unlike for an
  // unknown option.
  for (const char *value : {"x", "-", " "}) {
    e2e::CommandResult r = e2e::run_server_command({"-p", value});

    EXPECT_EQ(r.exit_status, 0) << "'" << value << "'";
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, usage_text());
  }
}

TEST(ServerCommandLine, OptionWithoutItsValueEndsWithStatusOne)
{
  e2e::CommandResult r = e2e::run_server_command({"--port"});

  EXPECT_EQ(r.exit_status, 1);
}

TEST(ServerCommandLine, NometaWarnsAndShowsTheUsageEvenWithValidOptions)
{
  // The -q option and its value are valid, which shows that --nometa alone brings up the usage.
  e2e::CommandResult r = e2e::run_server_command({"--nometa", "-q", "10"});

  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "Warning: the --nometa option is obsolete.  Use -m to "
                   "enable the metaserver.\n"
                       + usage_text());
}

TEST(ServerCommandLine, PortValueIsReadUpToItsFirstNonDigit)
{
  // With port 5600, say, the argument is "5600x" and the server must listen on 5600. The client
  // below connects to this number rather than asking the Server object for its port.
  const int port = e2e::free_loopback_port();
  /* The later -p wins over the one the harness gives. */
  e2e::Server server({"-p", std::to_string(port) + "x"});

  ASSERT_TRUE(server.started()) << server.output();

  e2e::Client client;

  ASSERT_TRUE(client.connect(port));
  // A ping proves that the game server answers there, not merely that something accepted the
  // connection.
  EXPECT_TRUE(client.wait_for(PACKET_CONN_PING).has_value());
}

TEST(ServerCommandLine, UnreadableStartupScriptEndsWithStatusOne)
{
  // A free port on loopback is given so that the missing script is what ends the run.
  e2e::CommandResult r = e2e::run_server_command(
      {"-p", std::to_string(e2e::free_loopback_port()), "-b", "127.0.0.1",
       "-r", "no-such-script.serv"});

  EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
}

TEST(ServerCommandLine, PortThatCannotBeBoundEndsWithStatusOne)
{
  /* Someone else listens on the port already. */
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port; getsockname then tells
  // which one it was.
  struct sockaddr_in addr = {};
  socklen_t len = sizeof(addr);

  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(
      bind(holder, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)),
      0);
  ASSERT_EQ(listen(holder, 1), 0);
  ASSERT_EQ(
      getsockname(holder, reinterpret_cast<struct sockaddr *>(&addr), &len),
      0);

  e2e::CommandResult r = e2e::run_server_command(
      {"-p", std::to_string(ntohs(addr.sin_port)), "-b", "127.0.0.1"});

  // Closed only after the server has ended, as the port must stay taken for the whole run.
  close(holder);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.out.find("bind failed: "), std::string::npos) << r.out;
}

/* `make run` builds the server it runs and nothing else (no tests, no
 * benchmarks), in a build of its own configured without them, after
 * installing only the packages for building and running: the commands it
 * would run, as make prints them. */
TEST(ServerCommandLine, MakeRunBuildsOnlyTheServerItRuns)
{
  // With -n make prints its commands without running them, and 2>&1 brings its error messages into
  // the text shown on failure.
  FILE *make = popen("make --no-print-directory -n -C " ZYR_SOURCE_DIR
                     " run RUN_DIR=build/run JOBS=2 2>&1",
                     "r");

  ASSERT_NE(make, nullptr);

  std::string out;
  char buf[512];

  // A line longer than the buffer comes in several pieces; joining them first keeps it whole for
  // the search by lines below.
  while (fgets(buf, sizeof(buf), make)) {
    out += buf;
  }
  ASSERT_EQ(pclose(make), 0) << out;

  std::vector<std::string> builds;
  std::istringstream lines(out);
  std::string line;

  while (std::getline(lines, line)) {
    if (line.find("cmake --build") != std::string::npos) {
      builds.push_back(line);
    }
  }
  // Stops the test unless there is exactly one build command, which also makes builds[0] valid
  // below.
  ASSERT_EQ(builds.size(), 1u) << out;
  EXPECT_NE(builds[0].find("--target zyrserver"), std::string::npos) << out;
  EXPECT_NE(out.find("build/run/server/zyrserver"), std::string::npos) << out;
  EXPECT_NE(out.find("scripts/install-deps run"), std::string::npos) << out;
  EXPECT_NE(out.find("-DZYR_TESTS=OFF"), std::string::npos) << out;
}

} // namespace
