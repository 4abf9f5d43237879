/* The operator commands in a running server: scripts read with -r, write
 * and read back, the console and clients reaching the same interpreter,
 * and what connections of each level may do. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;
using e2e::Server;

/* Users log in with names of the full length a login takes. */
const std::string ALICE = e2e::full_length_name("alice");
const std::string BOB = e2e::full_length_name("bob");

/* A directory of the test's own files, removed afterwards. */
class Scratch {
public:
  Scratch()
  {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal. If it fails, path_ stays empty.
    char tmpl[] = "/tmp/zyr-e2e-commands-XXXXXX";

    if (mkdtemp(tmpl)) {
      path_ = tmpl;
    }
  }
  ~Scratch()
  {
    std::error_code ec;

    // The overload taking an error code does not throw, which matters in a destructor; what it
    // reports is dropped. An empty path_ removes nothing.
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string &name) const
  {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

// The stream is closed when the function returns, so a server started afterwards reads the whole
// text. Binary mode keeps the bytes as given.
void write_file(const std::string &name, const std::string &text)
{
  std::ofstream out(name, std::ios::binary);

  out << text;
}

/* Waits until the file is complete: a written script ends with the
 * ruleset line. */
std::string wait_for_script(const std::string &name, int timeout_ms = 10000)
{
  const long long deadline = e2e::now_ms() + timeout_ms;

  while (e2e::now_ms() < deadline) {
    std::string text = read_file(name);

    // The leading newline pins the word to the start of a line, and the final newline shows that
    // this last line is whole: a file caught at "\nrulesetdir def" is read again. back() is
    // reached only after a successful find, so never on an empty string.
    if (text.find("\nrulesetdir ") != std::string::npos
        && text.back() == '\n') {
      return text;
    }
    usleep(5000);
  }
  // Running out of time is not reported here. The caller gets whatever the file holds by then and
  // has to check it.
  return read_file(name);
}

// Newlines are dropped and a final one adds no empty line: "a\nb\n" gives "a" and "b". Blank lines
// in between are kept.
std::vector<std::string> lines_of(const std::string &text)
{
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;

  while (std::getline(ss, line)) {
    lines.push_back(line);
  }
  return lines;
}

// Compares whole lines, trailing spaces included, so "set gold 123" is not found in "set gold
// 1234", nor "hard" inside a longer line.
bool has_line(const std::string &text, const std::string &line)
{
  for (const std::string &l : lines_of(text)) {
    if (l == line) {
      return true;
    }
  }
  return false;
}

/* A client logged in under a new name. */
std::unique_ptr<Client> log_in(Server &server, const std::string &name)
{
  auto client = std::make_unique<Client>();

  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. A failed login is therefore recorded and the client still returned.
  EXPECT_TRUE(client->connect(server.port()));
  EXPECT_TRUE(client->login(name, "secret1").accepted) << server.output();
  EXPECT_TRUE(client->wait_for_chat([&](const std::string &t) {
    return t.rfind("You are logged in as '" + name + "'", 0) == 0;
  }));
  return client;
}

/* Every chat line up to and including the one that satisfies last. */
std::vector<std::string> chats_until(Client &client, const std::string &last)
{
  // The predicate doubles as the recorder: it stores each line it is shown before comparing it.
  // The result of the wait is ignored, so if the last line never comes the vector ends with
  // something else or is empty, and callers must check back().
  std::vector<std::string> seen;

  client.wait_for_chat([&](const std::string &t) {
    seen.push_back(t);
    return t == last;
  });
  return seen;
}

TEST(CommandScripts, AScriptGivenWithReadSetsLevelsAndSettings)
{
  Scratch scratch;
  const std::string script = scratch.file("start.serv");

  write_file(script, "# set up the game\n"
                     "cmdlevel hack new\n"
                     "hard\n"
                     "set gold 123\n"
                     "set xsize 60\n"
                     "set savename spring\n"
                     "fix timeout\n");
  Server server({"-r", script});
  ASSERT_TRUE(server.started()) << server.output();

  server.console("write check.serv");
  const std::string text = wait_for_script(server.workdir() + "/check.serv");

  EXPECT_TRUE(has_line(text, "cmdlevel hack new")) << text;
  // The script names only new connections, yet the written file is expected to give the first-come
  // level as hack too.
  EXPECT_TRUE(has_line(text, "cmdlevel hack first")) << text;
  EXPECT_TRUE(has_line(text, "hard")) << text;
  EXPECT_TRUE(has_line(text, "set gold 123")) << text;
  EXPECT_TRUE(has_line(text, "set xsize 60")) << text;
  EXPECT_TRUE(has_line(text, "set savename spring")) << text;
  EXPECT_TRUE(has_line(text, "fix timeout")) << text;

  /* New connections get the level of the script. */
  auto client = log_in(server, ALICE);
  // The first client stays connected while the second logs in, so BOB is a later connection and
  // not the first-come one.
  auto second = log_in(server, BOB);
  second->send_chat("/list connections");
  // Both parts must stand in the same chat line; otherwise the level listed for ALICE could pass
  // for BOB's.
  EXPECT_TRUE(second->wait_for_chat([](const std::string &t) {
    return t.find(BOB + " from") != std::string::npos
           && t.find("command access level hack") != std::string::npos;
  })) << server.output();
}

TEST(CommandScripts, AnUnreadableScriptStopsTheServer)
{
  // A free port keeps this run from colliding with another server, so that the exit status of 1
  // comes from the script and not from the port.
  e2e::CommandResult r =
      e2e::run_server_command({"-p", std::to_string(e2e::free_loopback_port()),
                               "-r", "/nonexistent/start.serv"});

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.out.find("Cannot read command line scriptfile "
                       "'/nonexistent/start.serv'."),
            std::string::npos)
      << r.out << r.err;
}

TEST(CommandScripts, WriteThenReadIntoAFreshServerThenWriteGivesTheSameFile)
{
  Scratch scratch;
  std::string first;

  /* The console takes one line per pass of the network loop, so the
   * changes come from a script. */
  write_file(scratch.file("setup.serv"), "cmdlevel ctrl new\n"
                                         "experimental\n"
                                         "set topology 3\n"
                                         "set seed 2147483647\n"
                                         "set onsetbarbs -4000\n"
                                         "set fogofwar 0\n"
                                         "set allowtake H1a4\n"
                                         "set demography NAq\n"
                                         "set timeout -1\n"
                                         "set gamelog 0\n"
                                         "fix barbarians\n"
                                         "fix endyear\n"
                                         "metaserver meta.example.org:4000\n"
                                         "metainfo a long evening\n");
  {
    // The block ends the first server before the second starts. Its output outlives it in the
    // string and in the scratch copy.
    Server server({"-r", scratch.file("setup.serv")});
    ASSERT_TRUE(server.started()) << server.output();
    server.console("write first.serv");
    first = wait_for_script(server.workdir() + "/first.serv");
    write_file(scratch.file("first.serv"), first);
  }
  // Comparing the two files alone is not enough: a setting that write left out would be missing
  // from both and they would still be equal. These lines show that the script's changes reached
  // the first file.
  EXPECT_TRUE(has_line(first, "cmdlevel ctrl new")) << first;
  EXPECT_TRUE(has_line(first, "experimental")) << first;
  EXPECT_TRUE(has_line(first, "set topology 3")) << first;
  EXPECT_TRUE(has_line(first, "set allowtake H1a4")) << first;
  EXPECT_TRUE(has_line(first, "fix endyear")) << first;
  EXPECT_TRUE(has_line(first, "metaserver meta.example.org:4000")) << first;
  EXPECT_TRUE(has_line(first, "metainfo a long evening")) << first;

  Server fresh({"-r", scratch.file("first.serv")});
  ASSERT_TRUE(fresh.started()) << fresh.output();
  fresh.console("write second.serv");
  // An exact comparison, so the order of the lines counts as well as their values.
  EXPECT_EQ(wait_for_script(fresh.workdir() + "/second.serv"), first);
}

// Adds nothing to the fixture but a suite name of its own. Each TEST_F gets a newly built fixture
// object.
class CommandsOverTheNet : public ServerTest {};

TEST_F(CommandsOverTheNet, ACtrlConnectionCannotSetAServerOnlySetting)
{
  /* The first connection gets the first-come level, ctrl. */
  auto alice = logged_in(ALICE);

  alice->send_chat("/set seed 5");
  EXPECT_TRUE(alice->wait_for_chat_text(
      "/set: You are not allowed to set this option."))
      << server.output();
  // The same command is accepted for another setting, so the refusal above depends on the setting
  // and not on /set itself.
  alice->send_chat("/set gold 60");
  EXPECT_TRUE(alice->wait_for_chat_text("Option: gold has been set to 60."));

  /* The console sees the same value. */
  server.console("show gold");
  EXPECT_TRUE(server.wait_for_output("gold          + 60    (0,5000)"))
      << server.output();
  server.console("show seed");
  // Still 0 and not 5: the refused command changed nothing.
  EXPECT_TRUE(server.wait_for_output("seed          +=0     (0,2147483647)"))
      << server.output();
}

TEST_F(CommandsOverTheNet, AnInfoConnectionSeesOnlyInfoCommandsInHelp)
{
  auto alice = logged_in(ALICE);
  // The order of the logins matters: ALICE takes the first-come level, ctrl, which leaves the
  // default for BOB.
  auto bob = logged_in(BOB); /* the default level, info */

  bob->send_chat("/help commands");
  const std::vector<std::string> seen =
      chats_until(*bob, "/help: firstlevel         ");

  // Fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  // The row that ends the list must have arrived; with a list cut short, the loop below could pass
  // without having seen every command.
  EXPECT_EQ(seen.back(), "/help: firstlevel         ") << server.output();
  EXPECT_TRUE(std::find(seen.begin(), seen.end(),
                        "/help: help               list               "
                        "explain            show               ")
              != seen.end());
  EXPECT_TRUE(std::find(seen.begin(), seen.end(),
                        "/help: take               observe            "
                        "detach             away               ")
              != seen.end());
  for (const std::string &line : seen) {
    EXPECT_EQ(line.find("set "), std::string::npos) << line;
    EXPECT_EQ(line.find("start"), std::string::npos) << line;
  }

  /* The ctrl connection sees more. */
  alice->send_chat("/help commands");
  // Shows that help does list start at a higher level, so its absence from BOB's list comes from
  // his level.
  EXPECT_TRUE(alice->wait_for_chat([](const std::string &t) {
    return t.find("start") != std::string::npos;
  }));
}

TEST_F(CommandsOverTheNet, AConnectionMayNotSaveOutsideTheServersDirectory)
{
  auto alice = logged_in(ALICE);

  server.console("cmdlevel hack");
  // The level is raised so that the refusals below turn on the file name and not on a lack of
  // rights. Console and client are separate channels, so without this wait the /save could arrive
  // before the new level applies.
  EXPECT_TRUE(alice->wait_for_chat_text(
      "Game: Command access level set to 'hack' for connection " + ALICE
      + "."));

  /* A name beside the server's directory that nothing else uses. */
  const std::string outside =
      std::filesystem::path(server.workdir()).filename().string() + "-escaped";

  // For a server directory /tmp/abc this sends "/save ../abc-escaped", which would land in /tmp
  // beside it.
  alice->send_chat("/save ../" + outside);
  EXPECT_TRUE(alice->wait_for_chat_text(
      "/save: A client may only name a plain file: no '/', no leading '.' "
      "and no '..'."))
      << server.output();
  alice->send_chat("/write /tmp/zyr-e2e-commands-evil.serv");
  EXPECT_TRUE(alice->wait_for_chat_text(
      "/write: A client may only name a plain file: no '/', no leading '.' "
      "and no '..'."));
  // Looked for only after both refusals have arrived, when the commands have been answered. The
  // save is looked for with and without the .gz ending.
  EXPECT_FALSE(std::filesystem::exists(server.workdir() + "/../" + outside));
  EXPECT_FALSE(
      std::filesystem::exists(server.workdir() + "/../" + outside + ".gz"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/zyr-e2e-commands-evil.serv"));

  /* A plain name is fine. */
  alice->send_chat("/write mine.serv");
  EXPECT_FALSE(wait_for_script(server.workdir() + "/mine.serv").empty());
}

/* Not even a hack connection reaches the password store: writing it would
 * lose every account, reading it would run its lines as commands.  The
 * console keeps any path. */
TEST_F(CommandsOverTheNet, AConnectionMayNotNameThePasswordStore)
{
  auto alice = logged_in(ALICE);
  const std::string store = server.workdir() + "/zyrserver.users";
  const std::string before = read_file(store);

  // Makes sure the store already holds ALICE's account; otherwise the comparison at the end could
  // match two files with nothing in them to lose.
  ASSERT_NE(before.find(ALICE + "\t$argon2"), std::string::npos) << before;
  server.console("cmdlevel hack");
  EXPECT_TRUE(alice->wait_for_chat_text(
      "Game: Command access level set to 'hack' for connection " + ALICE
      + "."));

  for (const char *command : {"write", "read", "save", "load"}) {
    // The second spelling checks that the refusal ignores case. Four commands with two names make
    // eight refusals.
    for (const char *name : {"zyrserver.users", "ZYRSERVER.USERS"}) {
      alice->send_chat(std::string("/") + command + " " + name);
      EXPECT_TRUE(alice->wait_for_chat_text(
          std::string("/") + command
          + ": A client may not name the server's password store."))
          << command << " " << name << "\n"
          << server.output();
    }
  }
  alice->send_chat("/write mine.serv");
  EXPECT_FALSE(wait_for_script(server.workdir() + "/mine.serv").empty());
  // Compared after all eight replies and a finished write on the same connection, so a late change
  // by one of the commands would show.
  EXPECT_EQ(read_file(store), before);

  /* The console names files by any path, the store's too. */
  server.console("write " + server.workdir() + "/console.serv");
  EXPECT_FALSE(wait_for_script(server.workdir() + "/console.serv").empty());

  /* The accounts are all there at the next login. */
  alice.reset();
  // The server must have dropped the old connection before the same user name logs in again.
  ASSERT_TRUE(wait_gone(ALICE));

  Client again;

  ASSERT_TRUE(again.connect(server.port()));
  EXPECT_TRUE(again.login(ALICE, "secret1").accepted);
}

TEST_F(CommandsOverTheNet, TheSettingsPageListsTheVisibleSettings)
{
  auto alice = logged_in(ALICE);
  struct packet_generic_integer request = {};

  server.console("set gold 51");
  // Waiting for the change to be announced ensures that the page requested next shows 51.
  ASSERT_TRUE(alice->wait_for_chat_text("Option: gold has been set to 51."));
  request.value = 4; /* the initial settings */
  send_packet_generic_integer(alice->conn(), PACKET_REPORT_REQUEST, &request);
  alice->flush();
  auto page = alice->wait_for(PACKET_PAGE_MSG);
  ASSERT_TRUE(page) << server.output();

  const std::vector<std::string> lines = lines_of(page->text());
  // Fatal, because the next checks index the first three lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Server Options (initial)");
  EXPECT_EQ(lines[1], "Option              value  (min , max)");
  EXPECT_EQ(lines[2], "xsize               *80     (40,200)");
  // The expected rows carry a star on values this test leaves alone, as in *80 for xsize, and none
  // on gold, which it has set.
  EXPECT_TRUE(has_line(page->text(), "gold                 51     (0,5000)"));
  EXPECT_FALSE(has_line(page->text(), "barbarians          *2      (0,4)"));
  for (const std::string &line : lines) {
    // rfind with position 0 gives 0 only for a line that starts with the text, so this says that
    // no row is for seed, the setting a ctrl connection was refused above.
    EXPECT_NE(line.rfind("seed ", 0), 0u);
  }

  request.value = 5; /* the ongoing ones */
  send_packet_generic_integer(alice->conn(), PACKET_REPORT_REQUEST, &request);
  alice->flush();
  page = alice->wait_for(PACKET_PAGE_MSG);
  ASSERT_TRUE(page);
  EXPECT_TRUE(has_line(page->text(), "barbarians          *2      (0,4)"));
  EXPECT_TRUE(has_line(page->text(), "allowtake           *\"HAhad\""));
  // The very string found on the initial page, so its absence here cannot come from different
  // spacing. Likewise barbarians is absent there and present here.
  EXPECT_FALSE(has_line(page->text(), "gold                 51     (0,5000)"));
}

TEST_F(CommandsOverTheNet, CuttingOnesOwnConnectionKeepsTheServerUp)
{
  auto alice = logged_in(ALICE);

  alice->send_chat("/cut " + ALICE);
  // The server closes the connection whose own command it is handling. The client sees the close
  // first, then wait_gone checks that the user is gone, and a new login with an answered /list
  // shows the server still working.
  EXPECT_TRUE(alice->wait_closed()) << server.output();
  EXPECT_TRUE(wait_gone(ALICE));
  auto bob = logged_in(BOB);
  bob->send_chat("/list");
  EXPECT_TRUE(bob->wait_for_chat_text("/list: List of players:"));
}

} // namespace
