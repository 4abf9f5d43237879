/*
 * meta: reports to the metaserver in UDP datagrams, and answers to the
 * clients that look for servers on the local network.
 */
#include "meta.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "datafile.h"
#include "dataio.h"
#include "game.h"
#include "log.h"
#include "netintf.h"
#include "player.h"
#include "report.h"
#include "sernet.h"
#include "shared.h"
#include "srv_main.h"
#include "support.h"
#include "timing.h"

namespace {

/* The reporting socket, -1 when none. */
int sockfd = -1;
// Set only at the end of server_open_udp, once lookup, socket, bind and connect have all
// succeeded, and cleared together with sockfd, so true implies a connected socket.
bool server_is_open = false;
/* Since the last report; none before the first and after a reset. */
struct timer *time_since_last_send = nullptr;

/* The texts of a report are cut to this size, the terminator included. */
constexpr size_t META_TEXT_SIZE = 4096;

/* The discovery answer goes to this port of the multicast group. */
constexpr int CLIENT_LAN_PORT = 4556;

/* The version of the discovery answer, the same as VERSION_STRING. */
constexpr int MAJOR_VERSION = 1;
// These parts are written by hand next to VERSION_STRING, which the metaserver report uses, so
// both must change together. The discovery answer joins them as "1.14.99-devel".
constexpr int MINOR_VERSION = 14;
constexpr int PATCH_VERSION = 99;
constexpr const char VERSION_LABEL[] = "-devel";

// Leaves room for the terminator: a text of 4095 characters stays whole, one of 4096 or more is
// cut to 4095.
void cut_text(std::string &text)
{
  if (text.size() >= META_TEXT_SIZE) {
    text.resize(META_TEXT_SIZE - 1);
  }
}

// May be called with no socket open. Resetting sockfd to -1 keeps a second call from closing a
// descriptor number that the system may have given to something else by then.
void close_reporting_socket(void)
{
  if (sockfd >= 0) {
    my_closesocket(sockfd);
    sockfd = -1;
  }
  server_is_open = false;
}

/* The state word of the metaserver report and of the discovery answer. */
const char *state_word(void)
{
  // There is no default case, so a compiler can warn when a new server state is not listed.
  // SELECT_RACES_STATE leaves the switch and gets the word after it.
  switch (server_state) {
  case PRE_GAME_STATE:
    return "Pregame";
  case RUN_GAME_STATE:
    return "Running";
  case GAME_OVER_STATE:
    return "Game over";
  case SELECT_RACES_STATE:
    break;
  }
  return "Waiting";
}

} // namespace

const char *default_meta_server_info_string(void)
{
  return "development version: beware";
}

// With "host:4000" the address becomes "host" and the port 4000. The colon is overwritten before
// the digits are read, so "host:abc" also loses its tail while the port stays as it was.
void meta_addr_split(void)
{
  char *colon = strchr(srvarg.metaserver_addr, ':');

  if (!colon) {
    return;
  }
  *colon = '\0';

  const char *digits = colon + 1;
  char *end = nullptr;
  unsigned long port = strtoul(digits, &end, 10);

  // strtoul itself accepts leading blanks and a sign, so the first character must be a digit as
  // well; ":-5" is ignored.
  if (end != digits && my_isdigit(*digits)) {
    srvarg.metaserver_port = static_cast<unsigned short>(port);
  }
}

const char *meta_addr_port(void)
{
  // The result lives in this one static buffer: the next call overwrites it, and the caller must
  // not free it.
  static char retstr[300];

  if (srvarg.metaserver_port == DEFAULT_META_SERVER_PORT) {
    sz_strlcpy(retstr, srvarg.metaserver_addr);
  } else {
    my_snprintf(retstr, sizeof(retstr), "%s:%d", srvarg.metaserver_addr,
                srvarg.metaserver_port);
  }
  return retstr;
}

void metaserver_failed(void)
{
  con_puts(C_METAERROR, "Not reporting to the metaserver in this game.");
  con_flush();
}

void server_open_udp(void)
{
  // The union lets the same storage be passed as the generic sockaddr the socket calls expect
  // while having the size of an IPv4 address.
  union {
    struct sockaddr sa;
    struct sockaddr_in in;
  } meta_addr = {}, bind_to = {};

  // Opening again starts from a closed state, so an earlier socket is not leaked and each early
  // return below leaves reporting off.
  close_reporting_socket();

  if (!net_lookup_service(srvarg.metaserver_addr, srvarg.metaserver_port,
                          &meta_addr.sa, sizeof(meta_addr.in))) {
    freelog(LOG_ERROR, "Metaserver: bad address: [%s:%d].",
            srvarg.metaserver_addr, srvarg.metaserver_port);
    metaserver_failed();
    return;
  }

  sockfd = socket(AF_INET, SOCK_DGRAM, 0);
  if (sockfd < 0) {
    freelog(LOG_ERROR, "Metaserver: can't open datagram socket: %s",
            mystrerror(errno));
    sockfd = -1;
    metaserver_failed();
    return;
  }

  // Port 0 lets the system choose the local port; only the local address comes from the settings.
  if (!net_lookup_service(srvarg.bind_addr, 0, &bind_to.sa,
                          sizeof(bind_to.in))) {
    freelog(LOG_ERROR, "Metaserver: bad address: [%s:%d].",
            srvarg.bind_addr ? srvarg.bind_addr : "", 0);
    close_reporting_socket();
    metaserver_failed();
    return;
  }
  if (bind(sockfd, &bind_to.sa, sizeof(bind_to.in)) < 0) {
    // errno is read for the message before the socket is closed, since closing may change it.
    freelog(LOG_ERROR, "Metaserver: bind failed: %s", mystrerror(errno));
    close_reporting_socket();
    metaserver_failed();
    return;
  }

  // Connecting a datagram socket sends nothing. It only fixes the destination, so that
  // send_to_metaserver can write without an address; success does not show that the metaserver is
  // there.
  if (connect(sockfd, &meta_addr.sa, sizeof(meta_addr.in)) < 0) {
    freelog(LOG_ERROR, "Metaserver: connect failed: %s", mystrerror(errno));
    close_reporting_socket();
    metaserver_failed();
    return;
  }

  server_is_open = true;
}

void server_close_udp(void)
{
  close_reporting_socket();
}

bool is_metaserver_open(void)
{
  return server_is_open;
}

bool send_to_metaserver(const char *desc, const char *info)
{
  if (!server_is_open) {
    return false;
  }

  /* The length, the kind, and both texts with their terminators. */
  std::vector<unsigned char> buffer(2 + 1 + 2 * META_TEXT_SIZE);
  struct data_out dout;

  dio_output_init(&dout, buffer.data(), buffer.size());
  // The total length is not known yet, so a zero holds its two bytes until both texts are in.
  dio_put_uint16(&dout, 0);
  dio_put_uint8(&dout, 2);
  dio_put_string(&dout, desc);
  dio_put_string(&dout, info);

  // Taken before the rewind, because the length is then written over the first two bytes. It
  // counts the whole datagram, those two bytes included.
  const size_t size = dio_output_used(&dout);

  dio_output_rewind(&dout);
  dio_put_uint16(&dout, static_cast<int>(size));

  /* A report that does not go out is not worth stopping for. */
  (void)my_writesocket(sockfd, buffer.data(), size);
  return true;
}

// The reset is handled first, then the interval, and only then are the texts built. After a reset
// there is no timer, so the next call reports at once even with do_send false. A reset with no
// timer running falls through and is treated as an ordinary call.
bool send_server_info_to_metaserver(bool do_send, bool reset_timer)
{
  if (reset_timer && time_since_last_send) {
    free_timer(time_since_last_send);
    time_since_last_send = nullptr;
    return true;
  }
  // The seconds are cut to whole numbers: at 179.9 the report is still too early, at 180 it goes
  // out.
  if (!do_send && time_since_last_send
      && static_cast<int>(read_timer_seconds(time_since_last_send))
             < METASERVER_UPDATE_INTERVAL) {
    return false;
  }
  if (!time_since_last_send) {
    time_since_last_send = new_timer_start(TIMER_USER, TIMER_ACTIVE);
  }

  const int nplayers = get_num_human_and_ai_players();
  std::string desc;

  // The receiver gets the description as lines in a fixed order, so a line added, dropped or moved
  // here changes the meaning of those after it. The last line has no newline.
  report_appendf(desc, "Quorvan\n");
  report_appendf(desc, "%s\n", VERSION_STRING);
  report_appendf(desc, "%s\n", state_word());
  report_appendf(desc, "UNSET\n");
  report_appendf(desc, "%d\n", srvarg.port);
  report_appendf(desc, "%d\n", nplayers);
  report_appendf(desc, "%s %s", srvarg.metaserver_info_line,
                 srvarg.extra_metaserver_info);
  cut_text(desc);

  std::string info;

  report_appendf(info, "Players:%d  Min players:%d  Max players:%d\n",
                 nplayers, game.min_players, game.max_players);
  report_appendf(info, "Timeout:%d  Year: %s\n", game.timeout,
                 textyear(game.year));
  report_appendf(info, "NO:  NAME:               HOST:\n");
  report_appendf(info, "----------------------------------------\n");
  players_iterate(pplayer) {
    if (!is_barbarian(pplayer)) {
      /* The host column stays empty: a public directory is no place for
       * the players' addresses. */
      report_appendf(info, "%2d   %-20s %s\n", pplayer->player_no,
                     pplayer->name, "");
    }
  } players_iterate_end;
  // With very many players the end of the table is what gets lost; the header lines come first and
  // stay.
  cut_text(info);

  // The interval starts anew before the send, so a report that finds no open socket also counts as
  // the last one.
  clear_timer_start(time_since_last_send);
  return send_to_metaserver(desc.c_str(), info.c_str());
}

/* ---- local-network discovery --------------------------------------------- */

void send_lanserver_response(void)
{
  const int sock = socket(AF_INET, SOCK_DGRAM, 0);

  if (sock < 0) {
    freelog(LOG_ERROR, "socket failed: %s", mystrerror(errno));
    return;
  }

  // A TTL of 1 keeps the multicast datagram from being forwarded by routers. The option is given
  // as an unsigned char, while SO_BROADCAST takes an int.
  const unsigned char ttl = 1;
  const int broadcast = 1;

  if (setsockopt(sock, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) != 0
      || setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &broadcast,
                    sizeof(broadcast))
             != 0) {
    freelog(LOG_ERROR, "setsockopt failed: %s", mystrerror(errno));
    my_closesocket(sock);
    return;
  }

  char hostname[512];
  char port[32];
  char version[64];
  char players[32];

  // A missing host name does not stop the answer; the client then sees "none".
  if (my_gethostname(hostname, sizeof(hostname)) != 0) {
    sz_strlcpy(hostname, "none");
  }
  my_snprintf(port, sizeof(port), "%d", srvarg.port);
  my_snprintf(version, sizeof(version), "%d.%d.%d%s", MAJOR_VERSION,
              MINOR_VERSION, PATCH_VERSION, VERSION_LABEL);
  my_snprintf(players, sizeof(players), "%d", get_num_human_and_ai_players());

  // The kind byte and the first five texts need at most 1 + 512 + 32 + 64 + 10 + 32 = 651 bytes,
  // terminators included, which leaves MAX_LEN_META_INFO + 373 for the info line.
  unsigned char buffer[MAX_LEN_META_INFO + 1024];
  struct data_out dout;

  dio_output_init(&dout, buffer, sizeof(buffer));
  dio_put_uint8(&dout, 1);
  dio_put_string(&dout, hostname);
  dio_put_string(&dout, port);
  dio_put_string(&dout, version);
  dio_put_string(&dout, state_word());
  dio_put_string(&dout, players);
  dio_put_string(&dout, srvarg.metaserver_info_line);

  struct sockaddr_in addr = {};

  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr(get_multicast_group());
  addr.sin_port = htons(CLIENT_LAN_PORT);
  if (sendto(sock, buffer, dio_output_used(&dout), 0,
             reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr))
      < 0) {
    freelog(LOG_ERROR, "sendto failed: %s", mystrerror(errno));
  }
  my_closesocket(sock);
}

void get_lanserver_announcement(void)
{
  // FD_SET on a negative descriptor is undefined, so this check must come before the set is
  // filled.
  if (socklan < 0) {
    return;
  }

  fd_set readfs;
  // A zero timeout makes select return at once, so the poll does not hold up the server.
  struct timeval tv = {0, 0};

  FD_ZERO(&readfs);
  FD_SET(socklan, &readfs);
  if (select(socklan + 1, &readfs, nullptr, nullptr, &tv) < 0) {
    // An interrupting signal is no error worth logging; a waiting request is still there at the
    // next poll.
    if (errno != EINTR) {
      freelog(LOG_ERROR, "select failed: %s", mystrerror(errno));
    }
    return;
  }
  if (!FD_ISSET(socklan, &readfs)) {
    return;
  }

  unsigned char msgbuf[128];
  // One datagram is taken per call. The sender's address is not asked for, because the answer goes
  // to the multicast group.
  const ssize_t got =
      recvfrom(socklan, msgbuf, sizeof(msgbuf), 0, nullptr, nullptr);

  // An empty datagram gives 0 and leaves msgbuf unset, so its first byte may not be looked at.
  if (got <= 0) {
    return;
  }
  if (msgbuf[0] == 1) {
    freelog(LOG_DEBUG, "Received request for server LAN announcement.");
    send_lanserver_response();
  } else {
    freelog(LOG_DEBUG, "Received invalid request for server LAN "
                       "announcement.");
  }
}
