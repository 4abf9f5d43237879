/* Server lists: the metaserver request against a local HTTP stub (its
 * request line, the rows, a row missing a cell, the time-outs), and the
 * local-network scan inside a network namespace of its own. */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "clinet.h"
#include "datafile.h"
#include "dataio.h"
#include "support.h"
#include "zyrclient.h"

namespace {

/* A one-shot HTTP server on a loopback port: it reads the request up to
 * the empty line, then answers with `page` (or never, when hang). */
class HttpStub {
public:
  HttpStub(std::string page, bool hang) : page_(std::move(page)), hang_(hang)
  {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back for port().
    a.sin_port = 0;
    const int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    bind(listen_, reinterpret_cast<struct sockaddr *>(&a), sizeof(a));
    listen(listen_, 1);
    socklen_t len = sizeof(a);
    getsockname(listen_, reinterpret_cast<struct sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, when the socket is listening and all members are initialised. A
    // client can connect as soon as the constructor returns, even before accept() runs.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: done_ ends the hang loop, shutdown() wakes an accept() that no client came
  // to, and the join keeps the descriptor and the members valid until the thread has left them.
  ~HttpStub()
  {
    done_ = true;
    shutdown(listen_, SHUT_RDWR);
    thread_.join();
    close(listen_);
  }
  int port() const { return port_; }
  // Read it after the client has its page: the thread finishes request_ before it sends the reply.
  std::string request() const { return request_; }

private:
  void serve()
  {
    const int c = accept(listen_, nullptr, nullptr);

    if (c < 0) {
      return;
    }
    char buf[1024];
    // A request may come in several pieces and the empty line may be split between two reads, so
    // the whole text so far is searched.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(c, buf, sizeof(buf));
      if (n <= 0) {
        break;
      }
      request_.append(buf, static_cast<size_t>(n));
    }
    if (hang_) {
      // The connection stays open and silent. Closing it would give the client an end of file
      // instead of a time-out.
      while (!done_) {
        usleep(10000);
      }
    } else {
      const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + page_;
      (void)!write(c, reply.data(), reply.size());
    }
    // The reply has no Content-Length, so closing the connection is what marks the end of the
    // page.
    close(c);
  }

  std::string page_;
  bool hang_;
  int listen_ = -1, port_ = 0;
  std::string request_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

// The first and last rows have six cells: name, port, version, state, players and description. The
// middle row has five, lacking the description.
const char *const PAGE =
    "<HTML><BODY><TABLE>\n"
    "<TR BGCOLOR=\"#ffffff\"><TD><a href=\"x\">alpha.example.net</a></TD>"
    "<TD>5555</TD><TD>1.14.99-devel</TD><TD>Running</TD><TD>7</TD>"
    "<TD>Long game of seven players on a large continent map</TD></TR>\n"
    "<TR BGCOLOR=\"#eeeeee\"><TD><a href=\"y\">broken.example.net</a></TD>"
    "<TD>5556</TD><TD>1.14.99-devel</TD><TD>Pregame</TD><TD>2</TD></TR>\n"
    "<TR BGCOLOR=\"#ffffff\"><TD><a href=\"z\">gamma.example.net</a></TD>"
    "<TD>5557</TD><TD>1.14.99-devel</TD><TD>Pregame</TD><TD>0</TD>"
    "<TD>-</TD></TR>\n"
    "</TABLE></BODY></HTML>\n";

// The metaserver URL, the proxy variable and the time-outs belong to the whole process, so they
// are put back after each test. A proxy set in the user's environment would also draw the requests
// away from the stub.
class Metaserver : public ::testing::Test {
protected:
  void SetUp() override
  {
    sz_strlcpy(saved_, metaserver);
    unsetenv("http_proxy");
  }
  void TearDown() override
  {
    sz_strlcpy(metaserver, saved_);
    unsetenv("http_proxy");
    clinet_set_metaserver_timeouts(10000, 20000);
  }
  char saved_[sizeof(metaserver)];
};

TEST_F(Metaserver, RowsInReversePageOrderAndARowMissingACellSkipped)
{
  HttpStub stub(PAGE, false);

  my_snprintf(metaserver, sizeof(metaserver), "http://127.0.0.1:%d/list",
              stub.port());

  char errbuf[256] = "";
  struct server_list *list = create_server_list(errbuf, sizeof(errbuf));

  ASSERT_NE(list, nullptr) << errbuf;
  // rfind() with position 0 can match only at the start, so this is a prefix test. What follows in
  // the User-Agent line is left open.
  EXPECT_EQ(stub.request().rfind("GET /list HTTP/1.0\r\nUser-Agent: Quorvan/"
                                 "1.14.99-devel gui-gtk-2.0 ",
                                 0),
            0u)
      << stub.request();
  // Three rows give two entries, and the last row of the page comes first. The assert guards the
  // indexing below.
  ASSERT_EQ(server_list_size(list), 2);
  EXPECT_STREQ(server_list_get(list, 0)->name, "gamma.example.net");
  EXPECT_STREQ(server_list_get(list, 1)->name, "alpha.example.net");
  EXPECT_STREQ(server_list_get(list, 1)->port, "5555");
  EXPECT_STREQ(server_list_get(list, 1)->players, "7");
  EXPECT_STREQ(server_list_get(list, 1)->metastring,
               "Long game of seven players on a large continent map");
  delete_server_list(list);
}

TEST_F(Metaserver, ProxyGetsTheWholeUrlAndBadUrlsAreRefused)
{
  HttpStub stub(PAGE, false);
  char proxy[64];

  my_snprintf(proxy, sizeof(proxy), "http://127.0.0.1:%d", stub.port());
  setenv("http_proxy", proxy, 1);
  // The .invalid domain never resolves, so getting a list at all shows that the request went to
  // the proxy. The proxy needs the full URL to know the target host.
  sz_strlcpy(metaserver, "http://meta.example.invalid/servers");

  char errbuf[256] = "";
  struct server_list *list = create_server_list(errbuf, sizeof(errbuf));

  ASSERT_NE(list, nullptr) << errbuf;
  EXPECT_EQ(stub.request().rfind(
                "GET http://meta.example.invalid/servers HTTP/1.0\r\n", 0),
            0u)
      << stub.request();
  delete_server_list(list);

  setenv("http_proxy", "ftp://proxy", 1);
  EXPECT_EQ(create_server_list(errbuf, sizeof(errbuf)), nullptr);
  EXPECT_STREQ(errbuf, "Invalid $http_proxy value, must start with 'http://'");
  // With the proxy gone, the refusals below can come only from the metaserver URL itself.
  unsetenv("http_proxy");
  sz_strlcpy(metaserver, "meta.example.invalid");
  EXPECT_EQ(create_server_list(errbuf, sizeof(errbuf)), nullptr);
  EXPECT_STREQ(errbuf, "Invalid metaserver URL, must start with 'http://'");
  // After the port digits 80 a '/' has to follow, and the x is refused.
  sz_strlcpy(metaserver, "http://meta.example.invalid:80x");
  EXPECT_EQ(create_server_list(errbuf, sizeof(errbuf)), nullptr);
  EXPECT_STREQ(errbuf,
               "Invalid $http_proxy value, cannot find separating '/'");
}

TEST_F(Metaserver, AServerThatNeverAnswersTimesOut)
{
  HttpStub stub("", true);

  my_snprintf(metaserver, sizeof(metaserver), "http://127.0.0.1:%d/",
              stub.port());
  // The stub accepts and reads the request, so it is the missing answer that runs out of time.
  // Short limits keep the test quick, and TearDown() puts the usual ones back.
  clinet_set_metaserver_timeouts(500, 300);

  char errbuf[256] = "";

  EXPECT_EQ(create_server_list(errbuf, sizeof(errbuf)), nullptr);
  EXPECT_NE(errbuf[0], '\0');
}

/* In the child: lo up and a multicast route over it. */
bool loopback_with_multicast(void)
{
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq ifr = {};

  sz_strlcpy(ifr.ifr_name, "lo");
  if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) {
    return false;
  }
  // A new network namespace starts with lo down. The flags read before are extended, not replaced,
  // so the others survive.
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING | IFF_MULTICAST;
  if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) {
    return false;
  }

  struct rtentry rt = {};
  auto *dst = reinterpret_cast<struct sockaddr_in *>(&rt.rt_dst);
  auto *mask = reinterpret_cast<struct sockaddr_in *>(&rt.rt_genmask);
  char dev[] = "lo";

  dst->sin_family = AF_INET;
  dst->sin_addr.s_addr = inet_addr("224.0.0.0");
  mask->sin_family = AF_INET;
  mask->sin_addr.s_addr = inet_addr("240.0.0.0");
  rt.rt_flags = RTF_UP;
  rt.rt_dev = dev;
  // A route that is already there serves as well, so EEXIST counts as success.
  const bool ok = ioctl(s, SIOCADDRT, &rt) == 0 || errno == EEXIST;

  close(s);
  return ok;
}

// A gtest failure in the forked child would not reach the parent, so a failed check prints its
// reason and leaves with status 1. _exit() skips the exit handlers and buffered output inherited
// from the parent.
#define CHILD_CHECK(cond)                                                     \
  do {                                                                        \
    if (!(cond)) {                                                            \
      fprintf(stderr, "lan scan: %s failed at line %d\n", #cond, __LINE__);   \
      _exit(1);                                                               \
    }                                                                         \
  } while (0)

void lan_scan_child(void)
{
  CHILD_CHECK(loopback_with_multicast());

  /* The server's end: it hears the request on port 4555. */
  const int srv = socket(AF_INET, SOCK_DGRAM, 0);
  const int one = 1;
  struct sockaddr_in a = {};

  setsockopt(srv, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(4555);
  CHILD_CHECK(bind(srv, reinterpret_cast<struct sockaddr *>(&a), sizeof(a))
              == 0);

  struct ip_mreq mreq = {};

  // The group is joined before the scan begins, as a multicast datagram is not kept for those who
  // join later.
  mreq.imr_multiaddr.s_addr = inet_addr(get_multicast_group());
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  CHILD_CHECK(
      setsockopt(srv, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq))
      == 0);

  CHILD_CHECK(begin_lanserver_scan());

  unsigned char req[16];
  // Two seconds at most, so a request that never comes fails the check below instead of blocking
  // the child and the parent waiting for it.
  struct timeval tv = {2, 0};

  setsockopt(srv, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  const ssize_t got = recv(srv, req, sizeof(req), 0);

  CHILD_CHECK(got == 1 && req[0] == 1);
  // Nothing has been announced yet, so there is no list, but the scan goes on.
  CHILD_CHECK(get_lan_server_list() == nullptr);

  /* The announcement, twice, from a host that calls itself "NONE". */
  unsigned char buf[128];
  struct data_out dout;

  dio_output_init(&dout, buf, sizeof(buf));
  // The announcement is a byte 1, then six strings in the order name, port, version, state,
  // players and description.
  dio_put_uint8(&dout, 1);
  dio_put_string(&dout, "NONE");
  dio_put_string(&dout, "5555");
  dio_put_string(&dout, "1.14.99-devel");
  dio_put_string(&dout, "Pregame");
  dio_put_string(&dout, "3");
  dio_put_string(&dout, "A local game");

  struct sockaddr_in to = {};

  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr(get_multicast_group());
  // Announcements go to port 4556, where the client listens; its request came in on 4555.
  to.sin_port = htons(4556);
  for (int i = 0; i < 2; i++) {
    CHILD_CHECK(sendto(srv, buf, dio_output_used(&dout), 0,
                       reinterpret_cast<struct sockaddr *>(&to), sizeof(to))
                > 0);
  }

  /* A datagram whose last string runs past its end is dropped. */
  const unsigned char cut[] = {1, 'h', 'o', 's', 't'};

  CHILD_CHECK(sendto(srv, cut, sizeof(cut), 0,
                     reinterpret_cast<struct sockaddr *>(&to), sizeof(to))
              > 0);
  // Gives the three datagrams time to arrive before the client is asked for them.
  usleep(100000);

  struct server_list *list = get_lan_server_list();

  CHILD_CHECK(list != nullptr);
  CHILD_CHECK(server_list_size(list) == 1);
  /* The sender's address in dotted form stands for "NONE". */
  struct in_addr sender;

  // Only the form is checked, since the kernel chooses the sender's address. The name "NONE"
  // itself would not parse.
  CHILD_CHECK(inet_aton(server_list_get(list, 0)->name, &sender) != 0);
  CHILD_CHECK(strcmp(server_list_get(list, 0)->players, "3") == 0);
  CHILD_CHECK(get_lan_server_list() == nullptr); /* the same server again */
  CHILD_CHECK(get_lan_server_list() == nullptr); /* the cut datagram */
  CHILD_CHECK(get_lan_server_list() == nullptr); /* nothing left */
  finish_lanserver_scan();
  close(srv);
  // The child must not return into the test runner, or it would go on with the parent's tests.
  _exit(0);
}

TEST(LanScan, AnnouncementsInsideANetworkNamespace)
{
  // The namespace change stays in the child, so the test process keeps its own network.
  const pid_t pid = fork();

  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A network namespace alone needs privileges. The second try adds a user namespace, in which
    // an ordinary user holds them. Status 77 means that neither worked and is kept apart from the
    // 1 of a failed check.
    if (unshare(CLONE_NEWNET) != 0
        && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      _exit(77);
    }
    lan_scan_child();
  }

  int status = 0;

  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "network namespaces are not available here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
