/* Server lists: the metaserver's web page and the servers that answer a
 * request on the local network. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "clinet.h"
#include "datafile.h"
#include "dataio.h"
#include "log.h"
#include "mem.h"
#include "netintf.h"
#include "options.h"
#include "shared.h"
#include "support.h"
#include "zyrclient.h"

/* A list of servers; the front is the first entry. */
struct server_list {
  // The list owns these pointers, but the deque does not free what they point to. Destroy a list
  // through delete_server_list, not with a bare delete.
  std::deque<struct server *> entries;
};

namespace {

// The scan request is sent to this port; announcements are received on CLIENT_LAN_PORT.
constexpr int SERVER_LAN_PORT = 4555;
constexpr int CLIENT_LAN_PORT = 4556;
// Sent as the single byte of the scan request and expected as the first byte of an announcement. A
// datagram that starts with another value is ignored.
constexpr int SERVER_LAN_VERSION = 1;
constexpr size_t MAX_URL = 512;       /* 511 characters */
constexpr size_t MAX_LINE = 512;      /* 511 characters */
constexpr size_t MAX_REPLY = 1 << 20; /* a page beyond this is cut */

/* Bounds of the metaserver request: the GUI waits at most this long. */
int meta_connect_timeout_ms = 10000;
// One deadline made from this covers both sending the request and reading the whole reply.
int meta_read_timeout_ms = 20000;

// A value of -1 means that no scan is open.
int socklan = -1;
// get_lan_server_list hands out this very pointer, so callers must not delete it: the next
// successful begin_lanserver_scan or finish_lanserver_scan frees it.
struct server_list *lan_servers = nullptr;

// Copies all six strings, so the caller's buffers may be reused at once. The struct and its
// strings are released by delete_server_list.
struct server *new_server(const char *name, const char *port,
                          const char *version, const char *status,
                          const char *players, const char *metastring)
{
  struct server *pserver =
      static_cast<struct server *>(qv_malloc(sizeof(*pserver)));

  pserver->name = mystrdup(name);
  pserver->port = mystrdup(port);
  pserver->version = mystrdup(version);
  pserver->status = mystrdup(status);
  pserver->players = mystrdup(players);
  pserver->metastring = mystrdup(metastring);
  return pserver;
}

/* The text between the first `open` at or after *pos and the next `close`;
 * false when a marker is missing. */
bool take_between(const std::string &line, size_t *pos, const char *open,
                  const char *close, std::string *out)
{
  // For the line "x<TD>5555</TD>" and position 0, the marker is found at 1, the text runs from 5
  // up to 9, and the position moves to 14, behind the closing marker. On failure neither the
  // position nor the output changes, so a caller can tell where it stood.
  const size_t a = line.find(open, *pos);

  if (a == std::string::npos) {
    return false;
  }

  const size_t start = a + strlen(open);
  const size_t b = line.find(close, start);

  if (b == std::string::npos) {
    return false;
  }
  *out = line.substr(start, b - start);
  *pos = b + strlen(close);
  return true;
}

/* One row of the page, or NULL when a marker is missing. */
struct server *parse_row(const std::string &line)
{
  // The server's name is the text of the link, so the tag's attributes are skipped up to its '>'.
  // The search respects case: "<A" would not match.
  size_t pos = line.find("<a");

  if (pos == std::string::npos) {
    return nullptr;
  }
  pos = line.find('>', pos);
  if (pos == std::string::npos) {
    return nullptr;
  }

  std::string name, cells[5];

  pos++;
  const size_t end = line.find("</a>", pos);

  if (end == std::string::npos) {
    return nullptr;
  }
  name = line.substr(pos, end - pos);
  // The 4 is the length of "</a>". From here the five cells are taken in page order: port,
  // version, status, players and metastring.
  pos = end + 4;
  for (std::string &cell : cells) {
    if (!take_between(line, &pos, "<TD>", "</TD>", &cell)) {
      return nullptr;
    }
  }
  return new_server(name.c_str(), cells[0].c_str(), cells[1].c_str(),
                    cells[2].c_str(), cells[3].c_str(), cells[4].c_str());
}

long remaining_ms(std::chrono::steady_clock::time_point deadline)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now())
      .count();
}

/* Connects within the time-out; false with the reason in errbuf. */
bool connect_bounded(int sock, const struct sockaddr_in *addr, char *errbuf,
                     int n_errbuf)
{
  // The socket stays non-blocking after this function, and query_bounded relies on that: its reads
  // and writes may report that they would block instead of holding up the client.
  my_nonblock(sock);
  if (connect(sock, reinterpret_cast<const struct sockaddr *>(addr),
              sizeof(*addr))
      == 0) {
    return true;
  }
  if (errno != EINPROGRESS) {
    mystrlcpy(errbuf, mystrerror(errno), n_errbuf);
    return false;
  }

  struct pollfd pfd = {sock, POLLOUT, 0};
  int n;

  do {
    n = poll(&pfd, 1, meta_connect_timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n == 0) {
    mystrlcpy(errbuf, mystrerror(ETIMEDOUT), n_errbuf);
    return false;
  }

  int err = 0;
  socklen_t len = sizeof(err);

  // Writable only means that the attempt has ended, not that it succeeded. SO_ERROR tells which: 0
  // for a connection, otherwise the error that becomes the message.
  if (n < 0 || getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0
      || err != 0) {
    mystrlcpy(errbuf, mystrerror(n < 0 ? errno : err), n_errbuf);
    return false;
  }
  return true;
}

/* Waits until the socket is ready for the events or the deadline has
 * passed; false with the reason in errbuf. */
bool wait_ready(int sock, short events,
                std::chrono::steady_clock::time_point deadline, char *errbuf,
                int n_errbuf)
{
  for (;;) {
    struct pollfd pfd = {sock, events, 0};
    // Recomputed on each pass, so a poll interrupted by a signal goes on with the time that is
    // left and not with a fresh time-out.
    const long left = remaining_ms(deadline);

    if (left <= 0) {
      mystrlcpy(errbuf, mystrerror(ETIMEDOUT), n_errbuf);
      return false;
    }

    const int p = poll(&pfd, 1, static_cast<int>(left));

    // This also covers an error or hang-up on the socket; the read or write that follows then
    // meets it.
    if (p > 0) {
      return true;
    }
    if (p < 0 && errno == EINTR) {
      continue;
    }
    mystrlcpy(errbuf, mystrerror(p == 0 ? ETIMEDOUT : errno), n_errbuf);
    return false;
  }
}

/* Sends the request and reads the reply until the peer closes, within the
 * read time-out; false with the reason in errbuf. */
bool query_bounded(int sock, const char *request, std::string *reply,
                   char *errbuf, int n_errbuf)
{
  // A fixed end time, not a time-out per step: a peer that sends one byte now and then cannot
  // stretch the whole exchange.
  const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::milliseconds(meta_read_timeout_ms);
  size_t sent = 0;
  const size_t len = strlen(request);

  while (sent < len) {
    if (!wait_ready(sock, POLLOUT, deadline, errbuf, n_errbuf)) {
      return false;
    }

    const int n = my_writesocket(sock, request + sent, len - sent);

    if (n < 0) {
      if (my_socket_would_block()) {
        continue;
      }
      mystrlcpy(errbuf, mystrerror(errno), n_errbuf);
      return false;
    }
    // A write may take only part of the text, so the next pass goes on from the first unsent byte.
    sent += static_cast<size_t>(n);
  }

  char piece[4096];

  for (;;) {
    if (!wait_ready(sock, POLLIN, deadline, errbuf, n_errbuf)) {
      return false;
    }

    const int n = my_readsocket(sock, piece, sizeof(piece));

    if (n < 0 && my_socket_would_block()) {
      continue;
    }
    if (n <= 0) {
      return true; /* the peer closed: the reply is complete */
    }
    // The size is tested before the append, so the reply can end up to 4095 bytes above MAX_REPLY.
    // Later pieces are still read but dropped, until the peer closes or the deadline passes.
    if (reply->size() < MAX_REPLY) {
      reply->append(piece, static_cast<size_t>(n));
    }
  }
}

/* Splits "http://host[:port][/path]"; false when the character after host
 * and port is neither '/' nor the end. */
bool split_url(const char *url, std::string *host, int *port,
               std::string *path)
{
  const char *s = url + strlen("http://");
  const size_t hlen = strcspn(s, ":/");

  host->assign(s, hlen);
  s += hlen;
  *port = 80;
  if (*s == ':') {
    s++;
    // sscanf reads the number but does not move s, so the loop below steps over the digits. After
    // the host, ":8080/list" gives port 8080 and path "list"; ":/list" has no number and falls
    // back to port 80. The path is stored without its leading '/'.
    if (sscanf(s, "%d", port) != 1) {
      *port = 80;
    }
    while (*s >= '0' && *s <= '9') {
      s++;
    }
  }
  if (*s == '/') {
    path->assign(s + 1);
    return true;
  }
  if (*s == '\0') {
    path->clear();
    return true;
  }
  return false;
}

} // namespace

// Takes effect with the next request. A negative connect_ms goes straight to poll, which then
// waits without limit, while a read_ms of 0 or less makes the exchange time out at once.
void clinet_set_metaserver_timeouts(int connect_ms, int read_ms)
{
  meta_connect_timeout_ms = connect_ms;
  meta_read_timeout_ms = read_ms;
}

int server_list_size(const struct server_list *plist)
{
  return plist ? static_cast<int>(plist->entries.size()) : 0;
}

// Entries are added at the front, so index 0 is the one added last. The server still belongs to
// the list and is gone once the list is deleted. A null list or an index out of range gives NULL.
struct server *server_list_get(const struct server_list *plist, int index)
{
  if (!plist || index < 0 || index >= server_list_size(plist)) {
    return nullptr;
  }
  return plist->entries[static_cast<size_t>(index)];
}

/* The operating-system text of the metaserver request on this platform:
 * the system name, its release and the machine. */
const char *win_uname(void)
{
  // Static, so the returned text must not be freed, and the next call writes it again.
  static char uname_buf[256];
  struct utsname un;

  if (uname(&un) == 0) {
    my_snprintf(uname_buf, sizeof(uname_buf), "%s %s [%s]", un.sysname,
                un.release, un.machine);
  } else {
    sz_strlcpy(uname_buf, "unknown");
  }
  return uname_buf;
}

// Fetches the page, directly or through the proxy named by http_proxy, and parses its table rows.
// The caller owns the result and frees it with delete_server_list. A reply without a usable row
// gives an empty list; NULL is kept for a request that failed.
struct server_list *create_server_list(char *errbuf, int n_errbuf)
{
  char urlbuf[MAX_URL];
  const char *proxy_url = getenv("http_proxy");
  const char *urlpath;

  if (proxy_url && proxy_url[0] != '\0') {
    if (strncmp(proxy_url, "http://", strlen("http://")) != 0) {
      mystrlcpy(errbuf, "Invalid $http_proxy value, must start with 'http://'",
                n_errbuf);
      return nullptr;
    }
    sz_strlcpy(urlbuf, proxy_url);
  } else {
    // An empty http_proxy counts as unset. From here on a null proxy_url means a direct request,
    // and the request text below depends on that.
    proxy_url = nullptr;
    if (strncmp(metaserver, "http://", strlen("http://")) != 0) {
      mystrlcpy(errbuf, "Invalid metaserver URL, must start with 'http://'",
                n_errbuf);
      return nullptr;
    }
    sz_strlcpy(urlbuf, metaserver);
  }

  std::string host, path;
  int port;

  if (!split_url(urlbuf, &host, &port, &path)) {
    mystrlcpy(errbuf, "Invalid $http_proxy value, cannot find separating '/'",
              n_errbuf);
    return nullptr;
  }
  urlpath = path.c_str();

  struct sockaddr_in addr = {};

  if (!net_lookup_service(host.c_str(), port,
                          reinterpret_cast<struct sockaddr *>(&addr),
                          sizeof(addr))) {
    mystrlcpy(errbuf, "Failed looking up host", n_errbuf);
    return nullptr;
  }

  const int s = socket(AF_INET, SOCK_STREAM, 0);

  if (s == -1) {
    mystrlcpy(errbuf, mystrerror(errno), n_errbuf);
    return nullptr;
  }
  if (!connect_bounded(s, &addr, errbuf, n_errbuf)) {
    my_closesocket(s);
    return nullptr;
  }

  char request[MAX_URL];

  // Directly, the target is "/" and the path of the metaserver URL. Through a proxy it is the
  // proxy's own path followed by the complete metaserver URL, which tells the proxy where to go.
  // With HTTP/1.0 the server normally closes after its reply, and query_bounded takes that as the
  // end.
  my_snprintf(request, sizeof(request),
              "GET %s%s%s HTTP/1.0\r\nUser-Agent: Quorvan/%s %s %s %s\r\n\r\n",
              proxy_url ? "" : "/", urlpath, proxy_url ? metaserver : "",
              "1.14.99-devel", client_string, win_uname(),
              default_tileset_name);

  std::string reply;

  if (!query_bounded(s, request, &reply, errbuf, n_errbuf)) {
    my_closesocket(s);
    return nullptr;
  }
  my_closesocket(s);

  struct server_list *list = new server_list;
  size_t pos = 0;

  while (pos < reply.size()) {
    size_t eol = reply.find('\n', pos);
    const bool has_newline = eol != std::string::npos;

    if (!has_newline) {
      eol = reply.size();
    }
    /* Lines of at most 511 characters, as a line reader with a 512-byte
     * buffer sees them. */
    size_t len = eol - pos + (has_newline ? 1 : 0);
    std::string line;

    // A line of 600 characters with its newline becomes pieces of 511 and 89. The first has no
    // newline and so is not parsed as a row below; a line of exactly 511 with its newline still
    // is.
    if (len > MAX_LINE - 1) {
      len = MAX_LINE - 1;
    }
    line = reply.substr(pos, len);
    pos += len;

    // The HTTP header and the rest of the page are passed over by this test, so no separate step
    // removes them.
    if (line.compare(0, strlen("<TR BGCOLOR"), "<TR BGCOLOR") == 0
        && line.find('\n') != std::string::npos) {
      struct server *pserver = parse_row(line);

      if (pserver) {
        // Adding at the front reverses the page: its last row becomes index 0.
        list->entries.push_front(pserver);
      }
    }
  }
  return list;
}

void delete_server_list(struct server_list *server_list)
{
  if (!server_list) {
    return;
  }
  for (struct server *ptmp : server_list->entries) {
    qv_free(ptmp->name);
    qv_free(ptmp->port);
    qv_free(ptmp->version);
    qv_free(ptmp->status);
    qv_free(ptmp->players);
    qv_free(ptmp->metastring);
    qv_free(ptmp);
  }
  delete server_list;
}

// Sends one request to the multicast group from a short-lived socket, then opens socklan to
// receive the announcements. It does not wait for answers; get_lan_server_list is to be called
// repeatedly to collect them, and finish_lanserver_scan ends the scan.
bool begin_lanserver_scan(void)
{
  int sock;
  const int opt = 1;
  // A multicast TTL of 1 keeps the request from being forwarded beyond the local network.
  const unsigned char ttl = 1;

  if ((sock = socket(AF_INET, SOCK_DGRAM, 0)) < 0) {
    freelog(LOG_ERROR, "socket failed: %s", mystrerror(errno));
    return false;
  }
  // Failure here is only logged, as the scan can go on without the option.
  if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &opt, sizeof(opt)) != 0) {
    freelog(LOG_ERROR, "SO_REUSEADDR failed: %s", mystrerror(errno));
  }
  if (setsockopt(sock, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) != 0
      || setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &opt, sizeof(opt)) != 0) {
    freelog(LOG_ERROR, "setsockopt failed: %s", mystrerror(errno));
    my_closesocket(sock);
    return false;
  }

  unsigned char buffer[16];
  struct data_out dout;

  dio_output_init(&dout, buffer, sizeof(buffer));
  dio_put_uint8(&dout, SERVER_LAN_VERSION);

  struct sockaddr_in addr = {};

  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr(get_multicast_group());
  addr.sin_port = htons(SERVER_LAN_PORT);
  if (sendto(sock, buffer, dio_output_used(&dout), 0,
             reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr))
      < 0) {
    freelog(LOG_ERROR, "sendto failed: %s", mystrerror(errno));
    my_closesocket(sock);
    return false;
  }
  my_closesocket(sock);
  freelog(LOG_DEBUG, "Sending request for server announcement on LAN.");

  if ((socklan = socket(AF_INET, SOCK_DGRAM, 0)) < 0) {
    freelog(LOG_ERROR, "socket failed: %s", mystrerror(errno));
    return false;
  }
  my_nonblock(socklan);
  if (setsockopt(socklan, SOL_SOCKET, SO_REUSEADDR, &opt, sizeof(opt)) != 0) {
    freelog(LOG_ERROR, "SO_REUSEADDR failed: %s", mystrerror(errno));
  }

  struct sockaddr_in bind_addr = {};

  bind_addr.sin_family = AF_INET;
  bind_addr.sin_addr.s_addr = htonl(INADDR_ANY);
  bind_addr.sin_port = htons(CLIENT_LAN_PORT);
  if (bind(socklan, reinterpret_cast<struct sockaddr *>(&bind_addr),
           sizeof(bind_addr))
      < 0) {
    freelog(LOG_ERROR, "bind failed: %s", mystrerror(errno));
    my_closesocket(socklan);
    // Reset after the close, so that get_lan_server_list and finish_lanserver_scan do not use a
    // closed descriptor.
    socklan = -1;
    return false;
  }

  struct ip_mreq mreq = {};

  mreq.imr_multiaddr.s_addr = inet_addr(get_multicast_group());
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  // Binding to the port alone does not bring in multicast traffic; the socket has to join the
  // group. INADDR_ANY leaves the choice of interface to the system.
  if (setsockopt(socklan, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq))
      < 0) {
    freelog(LOG_ERROR, "setsockopt failed: %s", mystrerror(errno));
    my_closesocket(socklan);
    socklan = -1;
    return false;
  }

  // Done last, so a scan that fails to start leaves the previous list allocated, and a new scan
  // starts out empty.
  delete_server_list(lan_servers);
  lan_servers = new server_list;
  return true;
}

// Takes at most one datagram per call and does not wait for it. The list is returned only when
// that datagram added a server; NULL can also mean that nothing has arrived or that the server is
// already known, so callers keep asking and do not take NULL for the end of the scan.
struct server_list *get_lan_server_list(void)
{
  if (socklan < 0 || !lan_servers) {
    return nullptr;
  }

  fd_set readfs, exceptfs;
  struct timeval tv = {0, 0};

  FD_ZERO(&readfs);
  FD_ZERO(&exceptfs);
  FD_SET(socklan, &readfs);
  FD_SET(socklan, &exceptfs);
  const int n = select(socklan + 1, &readfs, nullptr, &exceptfs, &tv);

  if (n < 0) {
    freelog(LOG_ERROR, "select failed: %s", mystrerror(errno));
    return nullptr;
  }
  if (n == 0 || !FD_ISSET(socklan, &readfs)) {
    return nullptr;
  }

  unsigned char msgbuf[128];
  struct sockaddr_in fromend = {};
  socklen_t fromlen = sizeof(fromend);
  const ssize_t got =
      recvfrom(socklan, msgbuf, sizeof(msgbuf), 0,
               reinterpret_cast<struct sockaddr *>(&fromend), &fromlen);

  if (got <= 0) {
    return nullptr;
  }

  /* Everything is read from within the datagram: a string that runs past
   * its end marks the announcement as bad. */
  struct data_in din;
  int type;
  char servername[512], port[256], version[256], status[256], players[256],
      metastring[1024];

  dio_input_init(&din, msgbuf, static_cast<size_t>(got));
  dio_get_uint8(&din, &type);
  if (din.too_short || type != SERVER_LAN_VERSION) {
    return nullptr;
  }
  dio_get_string(&din, servername, sizeof(servername));
  dio_get_string(&din, port, sizeof(port));
  dio_get_string(&din, version, sizeof(version));
  dio_get_string(&din, status, sizeof(status));
  dio_get_string(&din, players, sizeof(players));
  dio_get_string(&din, metastring, sizeof(metastring));
  if (din.too_short || din.bad_string) {
    return nullptr;
  }

  // A server that calls itself "none" is listed under its sender's address. This comes before the
  // search for duplicates, so that two such servers at different addresses both get an entry.
  if (mystrcasecmp("none", servername) == 0) {
    sz_strlcpy(servername, inet_ntoa(fromend.sin_addr));
  }

  for (const struct server *pserver : lan_servers->entries) {
    // Name and port together identify a server. A repeated announcement is dropped, and the entry
    // keeps the status and players it first had.
    if (mystrcasecmp(pserver->name, servername) == 0
        && mystrcasecmp(pserver->port, port) == 0) {
      return nullptr;
    }
  }

  freelog(LOG_DEBUG,
          "Received a valid announcement from a server on the LAN.");
  lan_servers->entries.push_front(
      new_server(servername, port, version, status, players, metastring));
  return lan_servers;
}

// May be called when no scan is open. Every pointer obtained from get_lan_server_list is invalid
// afterwards.
void finish_lanserver_scan(void)
{
  if (socklan >= 0) {
    my_closesocket(socklan);
    socklan = -1;
  }
  delete_server_list(lan_servers);
  lan_servers = nullptr;
}
