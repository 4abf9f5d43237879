/* Metaserver reports to a UDP listener on the loopback: the datagram's
 * layout, the description and players texts, the throttle of reports the
 * server does not insist on, the timer reset, and reporting switched off. */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "game.h"
#include "harness.h"
#include "meta.h"
#include "player.h"
#include "shared.h"
#include "srv_main.h"
#include "support.h"
#include "test_world.h"

namespace {

/* A UDP socket on a free loopback port. */
class Listener {
public:
  Listener() : fd_(e2e::udp_socket(htonl(INADDR_LOOPBACK), 0)) {}
  ~Listener() { close(fd_); }
  Listener(const Listener &) = delete;
  Listener &operator=(const Listener &) = delete;

  int port() const { return e2e::udp_port_of(fd_); }
  std::optional<std::vector<unsigned char>> receive(int timeout_ms = 2000)
  {
    return e2e::receive_datagram(fd_, timeout_ms);
  }

private:
  int fd_;
};

/* The fields of a report datagram. */
struct Report {
  int length = 0;
  int kind = 0;
  std::string desc, players;
  size_t size = 0;
};

Report decode(const std::vector<unsigned char> &d)
{
  Report r;

  r.size = d.size();
  if (d.size() < 3) {
    return r;
  }
  r.length = (d[0] << 8) | d[1];
  r.kind = d[2];

  size_t at = 3;
  auto text = [&](std::string &out) {
    while (at < d.size() && d[at] != 0) {
      out += static_cast<char>(d[at++]);
    }
    at++; /* the terminator */
  };

  text(r.desc);
  text(r.players);
  return r;
}

class MetaTest : public ZyrServerWorldTest {
protected:
  void SetUp() override
  {
    ZyrServerWorldTest::SetUp();
    sz_strlcpy(srvarg.metaserver_addr, "127.0.0.1");
    srvarg.metaserver_port = static_cast<unsigned short>(listener_.port());
    srvarg.bind_addr = nullptr;
    srvarg.port = 5599;
    sz_strlcpy(srvarg.metaserver_info_line, "a friendly game");
    sz_strlcpy(srvarg.extra_metaserver_info, "extra");
    forget_last_report();
  }
  void TearDown() override
  {
    server_close_udp();
    forget_last_report();
    ZyrServerWorldTest::TearDown();
  }

  /* Leaves no time of a last report behind. */
  static void forget_last_report()
  {
    /* Without a timer the reset reports (and starts one) first. */
    if (!send_server_info_to_metaserver(true, true)) {
      send_server_info_to_metaserver(true, true);
    }
  }

  Listener listener_;
};

TEST_F(MetaTest, OneDatagramOfLengthKindAndTwoTexts)
{
  sz_strlcpy(player(0)->name, "Alexandra Longname-Smith"); /* 24 characters */
  server_open_udp();
  ASSERT_TRUE(is_metaserver_open());
  ASSERT_TRUE(send_server_info_to_metaserver(true, false));

  auto datagram = listener_.receive();

  ASSERT_TRUE(datagram);

  const Report r = decode(*datagram);

  EXPECT_EQ(static_cast<size_t>(r.length), r.size);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.size, 3 + r.desc.size() + 1 + r.players.size() + 1);
  EXPECT_EQ(r.desc, "Quorvan\n1.14.99-devel\nRunning\nUNSET\n5599\n3\n"
                    "a friendly game extra");

  const std::string expected_players =
      "Players:3  Min players:" + std::to_string(game.min_players)
      + "  Max players:" + std::to_string(game.max_players) + "\n" + "Timeout:"
      + std::to_string(game.timeout) + "  Year: " + textyear(game.year) + "\n"
      + "NO:  NAME:               HOST:\n"
      + "----------------------------------------\n"
      /* A long name widens its line; the host column stays empty. */
      + " 0   Alexandra Longname-Smith \n" + " 1   Player1"
      + std::string(13 + 1, ' ') + "\n" + " 2   Player2"
      + std::string(13 + 1, ' ') + "\n";

  EXPECT_EQ(r.players, expected_players);
}

TEST_F(MetaTest, ReportsTheServerDoesNotInsistOnWaitForTheInterval)
{
  server_open_udp();
  ASSERT_TRUE(send_server_info_to_metaserver(true, false));
  ASSERT_TRUE(listener_.receive());

  /* Within 180 seconds of the last report. */
  EXPECT_FALSE(send_server_info_to_metaserver(false, false));
  EXPECT_FALSE(send_server_info_to_metaserver(false, false));
  EXPECT_FALSE(listener_.receive(300));

  /* A reset forgets the last report without sending; the next report
   * then goes out at once. */
  EXPECT_TRUE(send_server_info_to_metaserver(true, true));
  EXPECT_FALSE(listener_.receive(300));
  EXPECT_TRUE(send_server_info_to_metaserver(false, false));
  EXPECT_TRUE(listener_.receive());
}

TEST_F(MetaTest, WithReportingOffNothingIsSent)
{
  server_close_udp();
  EXPECT_FALSE(is_metaserver_open());
  EXPECT_FALSE(send_server_info_to_metaserver(true, false));
  EXPECT_FALSE(listener_.receive(300));
}

} // namespace
