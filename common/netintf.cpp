/*
 * netintf: POSIX sockets.
 */
#include "netintf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include "ioz.h"
#include "log.h"
#include "support.h"

namespace {
/* Pieces in which my_querysocket reads its reply. */
constexpr size_t QUERY_PIECE = 4096;

bool errno_not_ready(int err)
{
  // An interrupted call counts as not ready because it moved no data and can simply be repeated.
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

/* Waits until sock is ready for events (used by my_querysocket, which
 * must read a whole reply even from a non-blocking socket). */
bool wait_socket(int sock, short events)
{
  struct pollfd pfd = {sock, events, 0};

  for (;;) {
    // The timeout of -1 waits without limit. A positive result can also mean an error or hang-up,
    // which poll reports unasked; the caller's next send or receive then meets it.
    int n = poll(&pfd, 1, -1);
    if (n > 0) {
      return true;
    }
    if (n < 0 && errno != EINTR) {
      return false;
    }
  }
}
} // namespace

/* POSIX sockets need no start-up; SIGPIPE is avoided per send with
 * MSG_NOSIGNAL, so nothing process-wide is changed here. */
void my_init_network(void) {}

void my_shutdown_network(void) {}

int my_readsocket(int sock, void *buf, size_t size)
{
  ssize_t n = recv(sock, buf, size, 0);

  return n < 0 ? -1 : static_cast<int>(n);
}

int my_writesocket(int sock, const void *buf, size_t size)
{
  // The kernel may take fewer than size bytes, so callers must advance by the returned count.
  ssize_t n = send(sock, buf, size, MSG_NOSIGNAL);

  return n < 0 ? -1 : static_cast<int>(n);
}

void my_closesocket(int sock)
{
  close(sock);
}

void my_nonblock(int sockfd)
{
  // The current flags are read first so that F_SETFL adds O_NONBLOCK without clearing the others.
  int flags = fcntl(sockfd, F_GETFL, 0);

  if (flags == -1 || fcntl(sockfd, F_SETFL, flags | O_NONBLOCK) == -1) {
    freelog(LOG_ERROR, "cannot make socket %d non-blocking: %s", sockfd,
            mystrerror(errno));
  }
}

void my_nodelay(int sockfd)
{
  int on = 1;

  if (setsockopt(sockfd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
    freelog(LOG_ERROR, "cannot set TCP_NODELAY on socket %d: %s", sockfd,
            mystrerror(errno));
  }
}

bool my_socket_would_block(void)
{
  // Must be called straight after the failed call, since any later library call may change errno.
  return errno_not_ready(errno);
}

bool net_lookup_service(const char *name, int port, struct sockaddr *sa,
                        socklen_t len)
{
  struct sockaddr_in sock;

  // The exact size ensures that the copies into sa below fit.
  if (len != sizeof(struct sockaddr_in)) {
    return false;
  }

  memset(&sock, 0, sizeof(sock));
  sock.sin_family = AF_INET;
  sock.sin_port = htons(static_cast<uint16_t>(port));

  if (!name) {
    sock.sin_addr.s_addr = htonl(INADDR_ANY);
    memcpy(sa, &sock, sizeof(sock));
    return true;
  }

  if (inet_pton(AF_INET, name, &sock.sin_addr) == 1) {
    memcpy(sa, &sock, sizeof(sock));
    return true;
  }

  struct addrinfo hints;
  struct addrinfo *res = nullptr;

  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // No service is passed, so the results carry no port: only the address is taken from them, and
  // the port set above stays.
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) {
    return false;
  }
  bool ok = false;
  for (struct addrinfo *ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET
        && ai->ai_addrlen == sizeof(struct sockaddr_in)) {
      struct sockaddr_in found;
      memcpy(&found, ai->ai_addr, sizeof(found));
      sock.sin_addr = found.sin_addr;
      ok = true;
      break;
    }
  }
  freeaddrinfo(res);
  if (ok) {
    memcpy(sa, &sock, sizeof(sock));
  }
  return ok;
}

struct fz_FILE *my_querysocket(int sock, const void *buf, size_t size)
{
  // Made before anything is sent, so a failure here leaves the peer without a request. Each return
  // path closes sock, so the caller must not use it afterwards.
  FILE *fp = tmpfile();

  if (!fp) {
    freelog(LOG_ERROR, "cannot create a temporary file for the reply: %s",
            mystrerror(errno));
    my_closesocket(sock);
    return nullptr;
  }

  /* The whole request goes out, however the socket takes it. */
  const char *p = static_cast<const char *>(buf);
  size_t left = size;
  while (left > 0) {
    int n = my_writesocket(sock, p, left);
    if (n < 0) {
      if (my_socket_would_block() && wait_socket(sock, POLLOUT)) {
        continue;
      }
      freelog(LOG_ERROR, "socket %d: cannot send the query: %s", sock,
              mystrerror(errno));
      fclose(fp);
      my_closesocket(sock);
      return nullptr;
    }
    // After a partial send the loop continues with the rest: if 4096 of 10000 bytes went out, left
    // becomes 5904.
    p += n;
    left -= static_cast<size_t>(n);
  }

  char piece[QUERY_PIECE];
  for (;;) {
    int n = my_readsocket(sock, piece, sizeof(piece));
    if (n < 0 && my_socket_would_block() && wait_socket(sock, POLLIN)) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    if (fwrite(piece, 1, static_cast<size_t>(n), fp)
        != static_cast<size_t>(n)) {
      die("socket %d: write error", sock);
    }
  }

  my_closesocket(sock);
  // Besides returning to the first byte, this flushes the written data, which stdio requires
  // before reading from the same stream.
  rewind(fp);
  return fz_from_stream(fp);
}
