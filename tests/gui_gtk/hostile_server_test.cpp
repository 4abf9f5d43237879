/* A hostile server against the real zyrclient under the test's X server.
 *
 * First a short game is recorded: the real zyrserver on a loopback port,
 * one harness client that logs in, chooses a nation and plays two turns,
 * and every byte the server sends it kept.  Then, for each seed, a small
 * fake server on another loopback port replays that recording to
 * zyrclient --autoconnect with some frames mutated (bytes flipped, frames
 * cut short, fields set to values out of range).  Whatever arrives, the
 * client must still be running afterwards, and still when the fake server
 * hangs up (it is then back at its connection dialog).
 *
 * ZYR_HOSTILE_SEEDS sets how many seeds run (CI runs the default). */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client_process.h"
#include "harness.h"

namespace {

using e2e::now_ms;
using Frame = std::vector<unsigned char>;

constexpr int DEFAULT_SEEDS = 6;

/* The frames of a byte stream (2-byte length, including the header). */
std::vector<Frame> split_frames(const std::vector<unsigned char> &bytes)
{
  std::vector<Frame> frames;
  size_t pos = 0;

  while (pos + 3 <= bytes.size()) {
    const size_t len = (bytes[pos] << 8) | bytes[pos + 1];

    if (len < 3 || pos + len > bytes.size()) {
      break;
    }
    frames.emplace_back(bytes.begin() + pos, bytes.begin() + pos + len);
    pos += len;
  }
  return frames;
}

/* About one frame in `one_in` changed, by the seed (0: none). */
std::vector<unsigned char> mutate(const std::vector<Frame> &frames,
                                  unsigned seed, int *changed, unsigned one_in)
{
  std::mt19937 rng(seed);
  std::vector<unsigned char> out;
  const unsigned char extremes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};

  *changed = 0;
  for (Frame f : frames) {
    if (one_in > 0 && f.size() > 3 && rng() % one_in == 0) {
      const size_t at = 3 + rng() % (f.size() - 3);

      (*changed)++;
      switch (rng() % 3) {
      case 0: /* a flipped byte */
        f[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
        break;
      case 1: /* cut short, the length telling the truth */
        f.resize(at);
        f[0] = static_cast<unsigned char>(f.size() >> 8);
        f[1] = static_cast<unsigned char>(f.size() & 0xff);
        break;
      default: /* a field out of range */
        f[at] = extremes[rng() % std::size(extremes)];
        break;
      }
    }
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

/* A short game as the server sends it to one client. */
std::vector<unsigned char> record_game(std::string *why)
{
  std::vector<unsigned char> bytes;
  char tmpl[] = "/tmp/zyr-hostile-rec-XXXXXX";

  if (!mkdtemp(tmpl)) {
    *why = "no scratch directory";
    return bytes;
  }

  const std::unique_ptr<e2e::Server> started = e2e::server_with_settings(
      std::string(tmpl) + "/settings",
      {"set xsize 40", "set ysize 25", "set timeout 0", "set saveturns 0",
       "set aifill 2", "set minplayers 1", "set randseed 11", "set seed 11"});
  e2e::Server &server = *started;

  if (!server.started()) {
    *why = "the server did not start\n" + server.output();
    return bytes;
  }

  e2e::Client client;

  client.recording = &bytes;
  if (!client.connect(server.port())
      || !client.login(e2e::full_length_name("Radomir"), "secret1").accepted) {
    *why = "no login\n" + server.output();
    return bytes;
  }
  server.console("start");
  if (!client.wait_for(PACKET_SELECT_NATION, 60000)) {
    *why = "no nation choice\n" + server.output();
    return bytes;
  }

  struct packet_alloc_nation nation = {};

  nation.nation_no = 1;
  snprintf(nation.name, sizeof(nation.name), "%s", "Vesna Dragomirova");
  nation.is_male = false;
  send_packet_alloc_nation(client.conn(), &nation);
  client.flush();
  for (int turn = 0; turn < 2; turn++) {
    if (!client.wait_for(PACKET_START_TURN, 60000)) {
      *why = "no turn start\n" + server.output();
      return bytes;
    }

    struct packet_generic_message done = {};

    done.x = done.y = done.event = -1;
    send_packet_generic_message(client.conn(), PACKET_TURN_DONE, &done);
    client.flush();
  }
  (void)client.collect(500);
  client.recording = nullptr;
  std::filesystem::remove_all(tmpl);
  return bytes;
}

/* Pixels of the overview's colour of known ocean on the screen, through
 * ImageMagick; -1 without a capture. */
int ocean_pixels(const std::string &dir)
{
  const std::string ppm = dir + "/screen.ppm";

  if (system(
          ("import -window root -depth 8 ppm:" + ppm + " 2>/dev/null").c_str())
      != 0) {
    return -1;
  }

  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;

  in >> magic >> width >> height >> maxval;
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255) {
    return -1;
  }

  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  int n = 0;

  in.read(reinterpret_cast<char *>(rgb.data()),
          static_cast<std::streamsize>(rgb.size()));
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    n += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 200 ? 1 : 0;
  }
  return n;
}

int listen_on(int port)
{
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  struct sockaddr_in addr = {};

  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0
      || listen(s, 4) != 0) {
    close(s);
    return -1;
  }
  return s;
}

/* Reads and drops what the client sends, for about this long. */
void drain(int fd, int ms)
{
  const long long end = now_ms() + ms;
  unsigned char buf[4096];

  while (now_ms() < end) {
    struct pollfd p = {fd, POLLIN, 0};

    if (poll(&p, 1, static_cast<int>(end - now_ms())) > 0
        && recv(fd, buf, sizeof(buf), 0) <= 0) {
      usleep(50000);
    }
  }
}

bool send_all(int fd, const std::vector<unsigned char> &bytes)
{
  size_t done = 0;

  while (done < bytes.size()) {
    struct pollfd p = {fd, POLLOUT, 0};

    if (poll(&p, 1, 5000) <= 0) {
      return false;
    }

    const ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);

    if (n <= 0) {
      return false; /* the client hung up: it may do so */
    }
    done += static_cast<size_t>(n);
    /* Let the client read while it is sent. */
    drain(fd, 0);
  }
  return true;
}

TEST(HostileServer, MutatedGamesLeaveTheClientRunning)
{
  if (!getenv("DISPLAY") || system("command -v import >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs an X server and ImageMagick";
  }

  std::string why;
  const std::vector<Frame> frames = split_frames(record_game(&why));

  ASSERT_TRUE(why.empty()) << why;
  ASSERT_GT(frames.size(), 50u);

  int seeds = DEFAULT_SEEDS;

  if (const char *env = getenv("ZYR_HOSTILE_SEEDS")) {
    seeds = std::max(1, atoi(env));
  }

  /* Run 0 is the recording as it came: the client plays it (the overview
   * shows the ocean it was told of).  Then one run per seed. */
  for (int run = 0; run <= seeds; run++) {
    SCOPED_TRACE(run == 0 ? std::string("the recording")
                          : "seed " + std::to_string(run));
    int changed = 0;
    const std::vector<unsigned char> stream =
        run == 0 ? mutate(frames, 0, &changed, 0)
                 : mutate(frames, static_cast<unsigned>(run), &changed, 8);
    char tmpl[] = "/tmp/zyr-hostile-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);

    const std::string home = tmpl;
    const int port = e2e::free_loopback_port();
    const int listener = listen_on(port);

    ASSERT_GE(listener, 0);

    {
      ClientProcess client(home, port, "Radomir");
      struct pollfd p = {listener, POLLIN, 0};

      ASSERT_GT(poll(&p, 1, 60000), 0) << "the client did not connect\n"
                                       << client.log_tail();

      const int fd = accept(listener, nullptr, nullptr);

      ASSERT_GE(fd, 0);
      drain(fd, 300); /* its login request */
      send_all(fd, stream);
      drain(fd, 3000);
      EXPECT_TRUE(client.running())
          << changed << " frames changed; the client " << client.how() << "\n"
          << client.log_tail();
      if (run == 0) {
        EXPECT_GT(ocean_pixels(home), 100) << client.log_tail();
      }

      close(fd);
      /* Hung up: the client goes back to its connection dialog. */
      const long long end = now_ms() + 1500;

      while (now_ms() < end && client.running()) {
        usleep(100000);
      }
      EXPECT_TRUE(client.running())
          << "after the hang-up the client " << client.how() << "\n"
          << client.log_tail();
    }
    close(listener);
    std::filesystem::remove_all(home);
    if (HasFailure()) {
      break;
    }
  }
}

} // namespace
