/* The server announces itself, over loopback only: reports in datagrams to
 * a metaserver that is a UDP listener of the test, and the answer to a
 * discovery request on the local network, inside a network namespace the
 * test makes for itself (so that nothing leaves the machine and port 4555
 * is free). */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace {

/* The datagram's texts in order, after its fixed head of `head` bytes. */
std::vector<std::string> texts_of(const std::vector<unsigned char> &d,
                                  size_t head)
{
  std::vector<std::string> texts;
  std::string cur;

  // Each zero byte closes a text, so two zeros in a row give an empty one. With a head of 1, the
  // bytes 1 'a' 0 0 'b' yield "a", "" and, from the rest below, "b<unterminated>".
  for (size_t i = head; i < d.size(); i++) {
    if (d[i] == 0) {
      texts.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(d[i]);
    }
  }
  // Bytes after the last zero are kept but marked, so a missing terminator shows up in the
  // comparisons instead of passing unnoticed.
  if (!cur.empty()) {
    texts.push_back(cur + "<unterminated>");
  }
  return texts;
}

using e2e::receive_datagram;
using e2e::udp_port_of;
using e2e::udp_socket;

TEST(E2eAnnounce, MetaserverGetsOneDatagramOfTheLayout)
{
  // The listener exists before the server starts, so the start-up report waits in its queue while
  // the test still watches the output. Port 0 lets the system pick a free port, which is read back
  // for the -M argument.
  const int meta = udp_socket(htonl(INADDR_LOOPBACK), 0);

  ASSERT_GE(meta, 0);

  const std::string addr = "127.0.0.1:" + std::to_string(udp_port_of(meta));
  e2e::Server server({"-M", addr, "-i", "a loopback test"});

  ASSERT_TRUE(server.started()) << server.output();
  EXPECT_TRUE(
      server.wait_for_output("Sending info to metaserver [" + addr + "]"))
      << server.output();

  /* The report of the start-up. */
  auto first = receive_datagram(meta, 5000);

  ASSERT_TRUE(first) << server.output();
  ASSERT_GE(first->size(), 3u);
  // The first two bytes are the length, high byte first, and count the whole datagram including
  // the head: 0x01 0x2C would mean 300 bytes. The third byte is checked on its own, which makes
  // the head of 3 passed to texts_of.
  EXPECT_EQ(static_cast<size_t>(((*first)[0] << 8) | (*first)[1]),
            first->size());
  EXPECT_EQ((*first)[2], 2);

  std::vector<std::string> texts = texts_of(*first, 3);

  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Quorvan\n1.14.99-devel\nPregame\nUNSET\n"
                + std::to_string(server.port())
                + "\n0\ndevelopment version: beware a loopback test");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the number after it open.
  EXPECT_EQ(texts[1].rfind("Players:0  Min players:", 0), 0u) << texts[1];

  /* A login is reported at once; the player's line has no address. */
  const std::string name = e2e::full_length_name("meta");
  e2e::Client client;

  ASSERT_TRUE(client.connect(server.port()));
  ASSERT_TRUE(client.login(name, "secret1").accepted) << server.output();

  auto second = receive_datagram(meta, 5000);

  ASSERT_TRUE(second) << server.output();
  texts = texts_of(*second, 3);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("NO:  NAME:               HOST:\n"
                          "----------------------------------------\n"
                          " 0   "
                          + name + " \n"),
            std::string::npos)
      << texts[1];
  EXPECT_EQ(texts[1].find("127.0.0.1"), std::string::npos) << texts[1];

  /* Nothing more within a moment: the rest waits for the interval. */
  EXPECT_FALSE(receive_datagram(meta, 1500));
  close(meta);
  EXPECT_TRUE(server.running());
}

/* ---- discovery in a network namespace ------------------------------------ */

constexpr int EXIT_SKIPPED = 77;
const char GROUP[] = "225.0.0.1";

bool write_file(const char *path, const std::string &text)
{
  const int fd = open(path, O_WRONLY);

  if (fd < 0) {
    return false;
  }

  // The kernel wants an id map in a single write, so a short write counts as failure and is not
  // continued.
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());

  close(fd);
  return ok;
}

/* A user and network namespace of this process with the loopback up and
 * routing the multicast groups.  Empty, or why it could not be made. */
std::string enter_namespace()
{
  // The ids are read before unshare: in a new user namespace without maps, getuid and getgid
  // return the overflow id instead.
  const uid_t uid = getuid();
  const gid_t gid = getgid();

  // Making both namespaces in one call gives an ordinary user the capabilities over the new
  // network that the interface and route calls below need.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    return std::string("unshare: ") + strerror(errno);
  }
  // Each map has one entry, such as "0 1000 1": id 0 inside is id 1000 outside, for a range of
  // one. An unprivileged process must deny setgroups before it may write gid_map, so the order
  // matters.
  if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
      || !write_file("/proc/self/setgroups", "deny")
      || !write_file("/proc/self/gid_map",
                     "0 " + std::to_string(gid) + " 1")) {
    return std::string("id maps: ") + strerror(errno);
  }

  // This socket carries no data; it is a handle for the ioctls, and acts on the new network
  // because it is opened after unshare.
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq ifr = {};

  snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "lo");
  if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) {
    close(s);
    return std::string("loopback flags: ") + strerror(errno);
  }
  ifr.ifr_flags |= IFF_UP | IFF_MULTICAST;
  if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) {
    close(s);
    return std::string("loopback up: ") + strerror(errno);
  }

  struct rtentry route = {};
  auto set_addr = [](struct sockaddr *sa, const char *text) {
    struct sockaddr_in *sin = reinterpret_cast<struct sockaddr_in *>(sa);

    sin->sin_family = AF_INET;
    sin->sin_addr.s_addr = inet_addr(text);
  };
  char dev[] = "lo";

  set_addr(&route.rt_dst, "224.0.0.0");
  set_addr(&route.rt_genmask, "240.0.0.0");
  route.rt_flags = RTF_UP;
  route.rt_dev = dev;
  if (ioctl(s, SIOCADDRT, &route) != 0) {
    close(s);
    return std::string("multicast route: ") + strerror(errno);
  }
  close(s);
  return "";
}

/* Runs in the namespace: a server, a request of a wrong kind, a request of
 * kind 1, and the answers on port 4556.  Empty, or what went wrong. */
std::string discover()
{
  e2e::Server server;

  if (!server.started()) {
    return "the server did not start\n" + server.output();
  }

  const int answers = udp_socket(htonl(INADDR_ANY), 4556);

  if (answers < 0) {
    return std::string("bind 4556: ") + strerror(errno);
  }

  struct ip_mreq mreq = {};

  mreq.imr_multiaddr.s_addr = inet_addr(GROUP);
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  // The group is joined before anything is asked, so that an early answer cannot be missed.
  if (setsockopt(answers, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq))
      != 0) {
    return std::string("join: ") + strerror(errno);
  }

  const int asker = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in to = {};

  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr(GROUP);
  to.sin_port = htons(4555);

  auto ask = [&](unsigned char kind) {
    const unsigned char request[1] = {kind};

    return sendto(asker, request, sizeof(request), 0,
                  reinterpret_cast<struct sockaddr *>(&to), sizeof(to))
           == 1;
  };

  // The steps form one chain in which the first fault ends the rest. Kind 2 goes first, because
  // after a request of kind 1 a late answer could not be told from an answer to kind 2.
  std::string fault;

  if (!ask(2)) {
    fault = std::string("sendto: ") + strerror(errno);
  } else if (receive_datagram(answers, 1500)) {
    fault = "a request of kind 2 was answered";
  } else if (!ask(1)) {
    fault = std::string("sendto: ") + strerror(errno);
  } else if (auto answer = receive_datagram(answers, 5000); !answer) {
    fault = "no answer to a request of kind 1\n" + server.output();
  } else if (answer->empty() || (*answer)[0] != 1) {
    fault = "the answer is not of kind 1";
  } else {
    const std::vector<std::string> expected = {
        "none", std::to_string(server.port()), "1.14.99-devel", "Pregame",
        "0",    "development version: beware"};
    // The head here is the single kind byte, without a length.
    const std::vector<std::string> got = texts_of(*answer, 1);

    if (got != expected) {
      fault = "answer fields:";
      for (const std::string &f : got) {
        fault += " [" + f + "]";
      }
    } else if (receive_datagram(answers, 1000)) {
      fault = "more than one answer";
    }
  }
  close(asker);
  close(answers);
  // The server is checked only when nothing else failed, so the first fault is the one reported.
  if (fault.empty() && !server.running()) {
    fault = "the server died\n" + server.output();
  }
  return fault;
}

TEST(E2eAnnounce, DiscoveryInANamespaceGetsOneAnswer)
{
  int report[2];

  ASSERT_EQ(pipe(report), 0);

  // The namespaces are changed in a child, so the test program and its later tests keep their own
  // network. The child reports through the pipe and its exit status: 0 for success, 1 for a fault,
  // EXIT_SKIPPED if there is no namespace.
  const pid_t pid = fork();

  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(report[0]);

    std::string why = enter_namespace();
    int status = EXIT_SKIPPED;

    if (why.empty()) {
      why = discover();
      status = why.empty() ? 0 : 1;
    }
    (void)!write(report[1], why.data(), why.size());
    close(report[1]);
    // _exit leaves out the exit handlers and the stdio buffers copied from the test program, which
    // would otherwise run or be flushed twice.
    _exit(status);
  }
  // The parent gives up its own writing end; while that stayed open, the read loop below would
  // never see the end of the pipe.
  close(report[1]);

  std::string message;
  char buf[4096];
  ssize_t n;

  // The pipe is emptied before waitpid, since a long message could fill it and block the child
  // while the parent waited for its exit.
  while ((n = read(report[0], buf, sizeof(buf))) > 0) {
    message.append(buf, static_cast<size_t>(n));
  }
  close(report[0]);

  int status = 0;

  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the namespace child was killed";
  if (WEXITSTATUS(status) == EXIT_SKIPPED) {
    GTEST_SKIP() << "network namespaces are not available here (" << message
                 << ")";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << message;
}

} // namespace
