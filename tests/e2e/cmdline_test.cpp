/* The server's command line: version, help, bad options and the port. */
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kVersion = "Quorvan version 1.14.99-devel";

const std::string kBanner = "This is the server for " + kVersion
                            + "\nYou can learn a lot about Quorvan at "
                              "http://zyr.invalid/\n";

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
  EXPECT_EQ(r.err, kVersion + " \n");
  EXPECT_EQ(r.out, "");
}

TEST(ServerCommandLine, HelpPrintsBannerAndUsage)
{
  for (const char *opt : {"--help", "-h"}) {
    e2e::CommandResult r = e2e::run_server_command({opt});

    EXPECT_EQ(r.exit_status, 0) << opt;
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

    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Error: unknown option '--bogus'\n" + usage_text());
  }
}

TEST(ServerCommandLine, PortThatIsNotANumberShowsTheUsage)
{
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
  e2e::CommandResult r =
      e2e::run_server_command({"--nometa", "-q", "10"});

  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "Warning: the --nometa option is obsolete.  Use -m to "
                   "enable the metaserver.\n"
                       + usage_text());
}

TEST(ServerCommandLine, PortValueIsReadUpToItsFirstNonDigit)
{
  const int port = e2e::free_loopback_port();
  /* The later -p wins over the one the harness gives. */
  e2e::Server server({"-p", std::to_string(port) + "x"});

  ASSERT_TRUE(server.started()) << server.output();

  e2e::Client client;

  ASSERT_TRUE(client.connect(port));
  EXPECT_TRUE(client.wait_for(PACKET_CONN_PING).has_value());
}

}  // namespace
