/* The game's client as a person runs it: the real zyrserver on a loopback
 * port and zyrclient --autoconnect under the test's X server, with its
 * own HOME, driven with xdotool and seen through ImageMagick's screen
 * captures and the server's own console. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client_process.h"
#include "harness.h"

namespace {

using e2e::now_ms;

/* The standard colours the overview paints known ocean and land in. */
constexpr std::array<int, 3> OCEAN_RGB = {0, 0, 200};
constexpr std::array<int, 3> LAND_RGB = {0, 200, 0};

/* In a capture of the main window at the screen's corner: the overview
 * sits centred in the upper part of the left column (which grows with the
 * window, sized from the screen), the map view right of it. */
constexpr int OVERVIEW_X1 = 300, OVERVIEW_Y1 = 300;
constexpr int MAP_X0 = 340, MAP_Y0 = 40, MAP_X1 = 800, MAP_Y1 = 440;

std::string run(const std::string &cmd)
{
  std::string out;
  FILE *p = popen((cmd + " 2>/dev/null").c_str(), "r");

  if (!p) {
    return out;
  }

  char buf[4096];
  size_t n;

  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
    out.append(buf, n);
  }
  pclose(p);
  return out;
}

void sleep_ms(int ms)
{
  usleep(static_cast<useconds_t>(ms) * 1000);
}

bool wait_until(const std::function<bool()> &test, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (now_ms() < deadline) {
    if (test()) {
      return true;
    }
    sleep_ms(100);
  }
  return test();
}

bool window_exists(const std::string &title)
{
  return !run("xdotool search --name '^" + title + "$'").empty();
}

/* The first viewable window with the title (an xdotool pattern), or an
 * empty string. */
std::string viewable_window(const std::string &title)
{
  const std::string ids =
      run("xdotool search --onlyvisible --name '^" + title + "$'");

  return ids.substr(0, ids.find('\n'));
}

/* Waits until the window with the title is viewable, gives it the
 * keyboard focus and waits until the X server says it has it. */
bool focus_window(const std::string &title, int timeout_ms = 20000)
{
  std::string id;

  if (!wait_until(
          [&] {
            id = viewable_window(title);
            return !id.empty();
          },
          timeout_ms)) {
    return false;
  }
  return wait_until(
      [&] {
        run("xdotool windowfocus " + id);
        const std::string focused = run("xdotool getwindowfocus");

        return focused.substr(0, focused.find('\n')) == id;
      },
      timeout_ms);
}

/* A screen capture as RGB pixels. */
struct Capture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  std::array<int, 3> at(int x, int y) const
  {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;

    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  /* Pixels of exactly the colour inside the rectangle. */
  int count(const std::array<int, 3> &c, int x0, int y0, int x1, int y1) const
  {
    int n = 0;

    for (int y = y0; y < y1 && y < height; y++) {
      for (int x = x0; x < x1 && x < width; x++) {
        n += at(x, y) == c ? 1 : 0;
      }
    }
    return n;
  }
  int not_black(int x0, int y0, int x1, int y1) const
  {
    return (std::min(x1, width) - x0) * (std::min(y1, height) - y0)
           - count({0, 0, 0}, x0, y0, x1, y1);
  }
};

/* The whole screen through ImageMagick, also kept as a PNG when asked. */
Capture capture(const std::string &dir, const std::string &keep_png = "")
{
  Capture c;
  const std::string ppm = dir + "/screen.ppm";

  run("import -window root -depth 8 ppm:" + ppm);
  if (!keep_png.empty()) {
    run("convert " + ppm + " " + keep_png);
  }

  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maxval = 0;

  in >> magic >> c.width >> c.height >> maxval;
  in.get();
  if (magic != "P6" || c.width <= 0 || c.height <= 0 || maxval != 255) {
    c.width = c.height = 0;
    return c;
  }
  c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
  in.read(reinterpret_cast<char *>(c.rgb.data()),
          static_cast<std::streamsize>(c.rgb.size()));
  return c;
}

/* Types a password into the focused entry and presses Return.  The X
 * server hands the keys to the client in order, and the client handles
 * Return before the next key: a second line goes to the page the first
 * one's Return brought up. */
void type_line(const std::string &text)
{
  run("xdotool type --delay 15 '" + text + "'");
  run("xdotool key Return");
}

int occurrences(const std::string &text, const std::string &what)
{
  int n = 0;

  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    n++;
  }
  return n;
}

class GuiGame : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override
  {
    if (!getenv("DISPLAY") || run("command -v xdotool").empty()
        || run("command -v import").empty()) {
      GTEST_SKIP() << "needs an X server, xdotool and ImageMagick";
    }
    char tmpl[] = "/tmp/zyr-gui-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    server_ = e2e::server_with_settings(
        home_ + "/settings",
        {"set xsize 40", "set ysize 25", "set timeout 0", "set saveturns 0",
         "set aifill 0", "set minplayers 1", "set randseed 7", "set seed 7"},
        {"-d", "3"});
    ASSERT_TRUE(server_->started()) << server_->output();
  }
  void TearDown() override
  {
    client_.reset();
    server_.reset();
    if (!home_.empty() && !HasFailure()) {
      std::error_code ec;

      std::filesystem::remove_all(home_, ec);
    }
  }

  void start_client(const std::string &user)
  {
    client_ = std::make_unique<ClientProcess>(home_, server_->port(), user,
                                              GetParam());
  }

  std::string home_;
  std::unique_ptr<e2e::Server> server_;
  std::unique_ptr<ClientProcess> client_;
};

TEST_P(GuiGame, LogsInPlaysATurnAndSurvivesTheServer)
{
  const std::string user = e2e::full_length_name("gui");
  const std::string pass = "Lantern-Mosaic-42";
  const std::string dialog = " Connect to Quorvan Server";

  /* A new user: the password page asks for it twice. */
  start_client(user);
  ASSERT_TRUE(wait_until([&] { return window_exists("Quorvan"); }, 30000))
      << client_->log();
  ASSERT_TRUE(wait_until([&] { return window_exists(dialog); }, 30000))
      << client_->log();
  ASSERT_TRUE(
      server_->wait_for_output("Connection request from " + user, 20000));
  ASSERT_TRUE(focus_window(dialog)) << client_->log();
  type_line(pass);
  type_line(pass);
  ASSERT_TRUE(server_->wait_for_output(user + " has connected from", 20000))
      << server_->output() << client_->log();
  EXPECT_TRUE(wait_until([&] { return !window_exists(dialog); }, 10000));

  /* A known user: one password. */
  const size_t before_second = server_->output().size();

  client_->stop();
  start_client(user);
  ASSERT_TRUE(wait_until([&] { return window_exists(dialog); }, 30000))
      << client_->log();
  ASSERT_TRUE(server_->wait_for_output("Connection request from " + user,
                                       20000, before_second));
  ASSERT_TRUE(focus_window(dialog)) << client_->log();
  type_line(pass);
  ASSERT_TRUE(server_->wait_for_output(user + " has connected from", 20000,
                                       before_second))
      << server_->output() << client_->log();
  EXPECT_TRUE(wait_until([&] { return !window_exists(dialog); }, 10000));

  /* The game starts: the server waits for the nation of our player. */
  const size_t before_start = server_->output().size();

  server_->console("start");

  /* The nation dialog comes up with a free nation, a leader and a city
   * style chosen; OK sends the choice and the server starts the game. */
  /* The title as an xdotool pattern: its question mark escaped. */
  const std::string races = "What Nation Will You Be\\?";

  ASSERT_TRUE(wait_until([&] { return window_exists(races); }, 20000))
      << client_->log();
  ASSERT_TRUE(focus_window(races)) << client_->log();
  /* Up to here no turn has begun: the game waits for our nation. */
  EXPECT_EQ(
      occurrences(server_->output().substr(before_start), "End/start-turn"),
      0);
  EXPECT_TRUE(client_->running());
  run("xdotool key alt+o");
  ASSERT_TRUE(server_->wait_for_output("End/start-turn", 60000, before_start))
      << server_->output() << client_->log();
  EXPECT_TRUE(wait_until([&] { return !window_exists(races); }, 10000));

  /* The map and the overview show the player's tiles. */
  Capture shot;

  ASSERT_TRUE(wait_until(
      [&] {
        shot = capture(home_, home_ + "/waiting.png");
        return shot.count(OCEAN_RGB, 0, 0, OVERVIEW_X1, OVERVIEW_Y1)
                   + shot.count(LAND_RGB, 0, 0, OVERVIEW_X1, OVERVIEW_Y1)
               > 0;
      },
      20000))
      << client_->log();
  /* The picture kept is the settled screen: two captures in a row the
   * same (the map view painted after the overview). */
  const std::string kept = std::string(ZYR_BINARY_DIR) + "/tests/gui_gtk/"
                           + "main-window-" + GetParam() + ".png";

  wait_until(
      [&] {
        const Capture last = shot;

        shot = capture(home_, kept);
        return shot.width > 0 && shot.rgb == last.rgb
               && shot.not_black(MAP_X0, MAP_Y0, MAP_X1, MAP_Y1) > 2000;
      },
      10000);
  ASSERT_GT(shot.width, 0);
  /* Known land round the start, in the overview's exact colours. */
  EXPECT_GT(shot.count(LAND_RGB, 0, 0, OVERVIEW_X1, OVERVIEW_Y1), 0);
  /* The map view beside it is painted, not black. */
  EXPECT_GT(shot.not_black(MAP_X0, MAP_Y0, MAP_X1, MAP_Y1), 2000);

  /* Return on the map ends the turn. */
  const std::string out = server_->output();
  const int turns = occurrences(out.substr(before_start), "End/start-turn");

  /* The click and the key reach the client in this order: the click has
   * put the map in the keyboard focus when Return comes. */
  ASSERT_TRUE(focus_window("Quorvan")) << client_->log();
  run("xdotool mousemove --sync 780 430 click 1");
  run("xdotool key Return");
  EXPECT_TRUE(wait_until(
      [&] {
        return occurrences(server_->output().substr(before_start),
                           "End/start-turn")
               > turns;
      },
      30000))
      << server_->output();

  /* A lost server brings the connection dialog back; the client lives. */
  server_->stop();
  EXPECT_TRUE(wait_until([&] { return window_exists(dialog); }, 20000));
  EXPECT_TRUE(client_->running()) << client_->log();
}

INSTANTIATE_TEST_SUITE_P(Tilesets, GuiGame,
                         ::testing::Values("vidavaraz", "velkor"),
                         [](const auto &param_info) {
                           return std::string(param_info.param);
                         });

} // namespace
