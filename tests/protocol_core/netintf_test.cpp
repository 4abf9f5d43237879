/* Sockets: address look-up, non-blocking mode, "not ready" and the
 * whole-reply query. */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ioz.h"
#include "netintf.h"

namespace {

TEST(NetIntf, LookUpWithoutNameIsTheWildcard)
{
  struct sockaddr_in sa;
  // The fill matters because INADDR_ANY is itself zero: on a cleared record, an address field that
  // the look-up never set would still pass.
  memset(&sa, 0xAB, sizeof(sa));
  ASSERT_TRUE(net_lookup_service(
      nullptr, 5555, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)));
  EXPECT_EQ(sa.sin_family, AF_INET);
  EXPECT_EQ(ntohs(sa.sin_port), 5555);
  EXPECT_EQ(sa.sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST(NetIntf, DottedAddressIsUsedAsItIs)
{
  struct sockaddr_in sa;
  ASSERT_TRUE(net_lookup_service("192.0.2.33", 4556,
                                 reinterpret_cast<struct sockaddr *>(&sa),
                                 sizeof(sa)));
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof(text));
  EXPECT_STREQ(text, "192.0.2.33");
  EXPECT_EQ(ntohs(sa.sin_port), 4556);
}

TEST(NetIntf, WrongLengthLeavesTheAddressUntouched)
{
  // sockaddr_in6 is larger than the sockaddr_in used above, so the size alone must make the
  // look-up fail; the dotted address itself is valid.
  struct sockaddr_in6 sa;
  memset(&sa, 0xAB, sizeof(sa));
  EXPECT_FALSE(net_lookup_service(
      "127.0.0.1", 1, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)));
  const auto *bytes = reinterpret_cast<const unsigned char *>(&sa);
  for (size_t i = 0; i < sizeof(sa); i++) {
    ASSERT_EQ(bytes[i], 0xAB);
  }
}

TEST(NetIntf, HostNamesResolveToIpv4Only)
{
  struct sockaddr_in sa;
  if (net_lookup_service("localhost", 80,
                         reinterpret_cast<struct sockaddr *>(&sa),
                         sizeof(sa))) {
    EXPECT_EQ(ntohl(sa.sin_addr.s_addr) >> 24, 127u);
  }
  // The top-level domain .invalid is reserved and never assigned, so this name cannot resolve.
  EXPECT_FALSE(net_lookup_service("no-such-host.invalid", 80,
                                  reinterpret_cast<struct sockaddr *>(&sa),
                                  sizeof(sa)));

  /* A name that has only an IPv6 address, where the system has one. */
  struct addrinfo hints, *res = nullptr;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET6;
  const char *v6name = "ip6-localhost";
  if (getaddrinfo(v6name, nullptr, &hints, &res) != 0) {
    GTEST_SKIP() << "no IPv6-only host name on this system";
  }
  freeaddrinfo(res);
  hints.ai_family = AF_INET;
  res = nullptr;
  // The name is of use only if the IPv4 look-up fails; otherwise the last check would prove
  // nothing.
  if (getaddrinfo(v6name, nullptr, &hints, &res) == 0) {
    freeaddrinfo(res);
    GTEST_SKIP() << v6name << " also has an IPv4 address here";
  }
  EXPECT_FALSE(net_lookup_service(
      v6name, 80, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)));
}

TEST(NetIntf, NonBlockingReadsSayNotReady)
{
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  my_nonblock(sv[0]);
  EXPECT_TRUE(fcntl(sv[0], F_GETFL) & O_NONBLOCK);

  char buf[8];
  // Nothing has been sent yet, so the read returns -1 at once. my_socket_would_block() takes no
  // argument and concerns the latest failure, so no other socket call may come between the two.
  EXPECT_EQ(my_readsocket(sv[0], buf, sizeof(buf)), -1);
  EXPECT_TRUE(my_socket_would_block());

  ASSERT_EQ(my_writesocket(sv[1], "hey", 3), 3);
  EXPECT_EQ(my_readsocket(sv[0], buf, sizeof(buf)), 3);

  my_closesocket(sv[1]);
  // A closed peer reads as 0, which callers must tell apart from the -1 of "not ready".
  EXPECT_EQ(my_readsocket(sv[0], buf, sizeof(buf)), 0);
  my_closesocket(sv[0]);
}

TEST(NetIntf, WritingToAClosedPeerFailsWithoutSigpipe)
{
  struct sigaction old_action, dfl;
  memset(&dfl, 0, sizeof(dfl));
  // The default action of SIGPIPE ends the process, so a write that raised it would kill the whole
  // test program instead of failing one check.
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old_action);

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  my_closesocket(sv[1]);
  EXPECT_EQ(my_writesocket(sv[0], "x", 1), -1);
  // A broken connection must not look like "not ready", or a caller would keep retrying it.
  EXPECT_FALSE(my_socket_would_block());
  my_closesocket(sv[0]);

  sigaction(SIGPIPE, &old_action, nullptr);
}

TEST(NetIntf, QueryReadsTheWholeReply)
{
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  /* The peer's reply is already waiting (longer than one piece), and the
   * peer has finished writing. */
  std::string reply = "first line\n" + std::string(5000, 'z') + "\nlast\n";
  ASSERT_EQ(write(sv[1], reply.data(), reply.size()),
            static_cast<ssize_t>(reply.size()));
  // Only the writing half is shut: the reader gets its end of file after the 5017 bytes, while
  // sv[1] can still receive the request.
  shutdown(sv[1], SHUT_WR);
  my_nonblock(sv[0]);

  const char request[] = "GET / HTTP/1.0\r\n\r\n";
  struct fz_FILE *fp = my_querysocket(sv[0], request, strlen(request));
  ASSERT_NE(fp, nullptr);

  char got[64] = {};
  // Reading at most 63 bytes into the zeroed buffer leaves a terminator for the string comparison.
  ASSERT_EQ(read(sv[1], got, sizeof(got) - 1),
            static_cast<ssize_t>(strlen(request)));
  EXPECT_STREQ(got, request);

  std::string all;
  char line[8192];
  while (fz_fgets(line, sizeof(line), fp)) {
    all += line;
  }
  EXPECT_EQ(all, reply);
  fz_fclose(fp);
  close(sv[1]);
  /* The query closed its socket. */
  EXPECT_EQ(fcntl(sv[0], F_GETFD), -1);
}

} // namespace
