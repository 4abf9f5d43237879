/*
 * sernet: the network server.
 *
 * The loop waits with poll() rather than select(): poll has no limit on
 * descriptor values and none on their number, so all 64 slots and the
 * listening socket are always watched together.
 */
#include "sernet.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "auth.h"
#include "connecthand.h"
#include "console.h"
#include "datafile.h"
#include "game.h"
#include "log.h"
#include "meta.h"
#include "netintf.h"
#include "packets.h"
#include "platform.h"
#include "player.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"
#include "timing.h"

/* The discovery requests arrive on this UDP port. */
#define SERVER_LAN_PORT 4555

struct connection connections[MAX_NUM_CONNECTIONS];
int socklan = -1;

namespace {

int sock = -1;
time_t last_noplayers = 0;
/* The lists that hold just one slot each (the slots' `self`). */
struct conn_list self_lists[MAX_NUM_CONNECTIONS];
/* When each slot was accepted, for the cut of connections that never
 * complete their login. */
time_t accepted_at[MAX_NUM_CONNECTIONS];
/* Standard input has ended: no more console readers are started (each
 * would only return an empty line at once). */
bool console_at_eof = false;

/* The bucket of each slot's invalid frames: how many it holds and when
 * the last one drained (milliseconds of a steady clock). */
int invalid_in_bucket[MAX_NUM_CONNECTIONS];
long long invalid_drained_at[MAX_NUM_CONNECTIONS];
constexpr long long INVALID_DRAIN_MS =
    INVALID_FRAME_PERIOD * 1000LL / MAX_INVALID_FRAMES;

long long steady_ms(void)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* Counts one more invalid frame of the slot, after draining what the
 * time since the last drain takes away. */
void note_invalid_frame(int slot)
{
  const long long now = steady_ms();
  const long long drained =
      (now - invalid_drained_at[slot]) / INVALID_DRAIN_MS;

  if (drained >= invalid_in_bucket[slot]) {
    invalid_in_bucket[slot] = 0;
    invalid_drained_at[slot] = now;
  } else {
    invalid_in_bucket[slot] -= static_cast<int>(drained);
    invalid_drained_at[slot] += drained * INVALID_DRAIN_MS;
  }
  invalid_in_bucket[slot]++;
}

/* Per address: when its recent connections ended without a login (the
 * last FAILED_LOGIN_PERIOD seconds), and until when the refusal of its
 * new connections has been logged. */
struct address_record {
  std::deque<time_t> failed_ends;
  time_t refusal_logged_until = 0;
};
std::unordered_map<std::string, address_record> addresses;

void forget_old_failures(time_t now)
{
  for (auto it = addresses.begin(); it != addresses.end();) {
    std::deque<time_t> &ends = it->second.failed_ends;

    while (!ends.empty() && ends.front() + FAILED_LOGIN_PERIOD <= now) {
      ends.pop_front();
    }
    it = ends.empty() && it->second.refusal_logged_until <= now
             ? addresses.erase(it)
             : std::next(it);
  }
}

int logins_in_progress_from(const char *addr)
{
  int n = 0;

  for (const struct connection &c : connections) {
    if (c.used && !c.established && strcmp(c.addr, addr) == 0) {
      n++;
    }
  }
  return n;
}

/* Why a new connection from the address is closed at once, or none. */
const char *refusal_for_address(const char *addr, time_t now)
{
  forget_old_failures(now);

  auto found = addresses.find(addr);

  if (found != addresses.end()
      && found->second.failed_ends.size() >= FAILED_LOGINS_PER_ADDRESS) {
    return "too many connections without a login";
  }
  if (logins_in_progress_from(addr) >= MAX_LOGINS_PER_ADDRESS) {
    return "too many connections logging in";
  }
  return nullptr;
}

/* One line per address and period, however often it tries. */
void log_refused_address(const char *addr, const char *why, time_t now)
{
  address_record &rec = addresses[addr];

  if (rec.refusal_logged_until > now) {
    return;
  }
  rec.refusal_logged_until = now + FAILED_LOGIN_PERIOD;
  freelog(LOG_NORMAL,
          "Closing new connections from %s for a while: %s "
          "(logged once a minute).",
          addr, why);
}

bool has_pending_output(const struct connection *pconn)
{
  return pconn->used && pconn->send_buffer && pconn->send_buffer->ndata > 0;
}

/* The tcptimeout cut of a connection whose output could not be written. */
void cut_if_lagging(struct connection *pconn, time_t now)
{
  if (game.tcptimeout != 0 && pconn->last_write != 0
      && now > pconn->last_write + game.tcptimeout) {
    freelog(LOG_NORMAL, "cut connection %s due to lagging player",
            conn_description(pconn));
    close_socket_callback(pconn);
  }
}

/* Writes what a used connection has pending; when the socket took
 * nothing, applies the tcptimeout cut. */
void write_or_cut(struct connection *pconn, time_t now)
{
  flush_connection_send_buffer_all(pconn);
  if (has_pending_output(pconn)) {
    cut_if_lagging(pconn, now);
  }
}

/* Cuts a connection that has sent MAX_INVALID_FRAMES frames that could
 * not be taken, with one log line (only the first of its frames was
 * logged).  One that has logged in leaves as any lost connection does. */
void cut_if_invalid(struct connection *pconn)
{
  if (!pconn->used
      || invalid_in_bucket[connection_slot(pconn)] < MAX_INVALID_FRAMES) {
    return;
  }
  freelog(LOG_NORMAL,
          "cut connection %s after %d invalid packets within %d "
          "seconds",
          conn_description(pconn), MAX_INVALID_FRAMES, INVALID_FRAME_PERIOD);
  if (pconn->established) {
    close_socket_callback(pconn);
  } else {
    close_connection(pconn);
  }
}

/* Closes the connections whose sockets failed while closing was not
 * allowed (during a request or while another connection was lost). */
void close_marked_connections(void)
{
  if (delayed_disconnect > 0) {
    return;
  }
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    if (pconn->used && pconn->delayed_disconnect) {
      freelog(LOG_NORMAL,
              "cut connection %s: its output failed or backed "
              "up",
              conn_description(pconn));
      close_socket_callback(pconn);
    }
  }
}

/* Cuts connections that have been logging in for too long, and sends the
 * next password request to those whose wait after a wrong one is over. */
void check_logins(time_t now)
{
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    if (!pconn->used || pconn->established) {
      continue;
    }
    if (now > accepted_at[i] + LOGIN_TIMEOUT) {
      freelog(LOG_NORMAL, "cut connection %s: no login within %d seconds",
              conn_description(pconn), LOGIN_TIMEOUT);
      reject_new_connection("Your login took too long.", pconn);
      continue;
    }
    process_authentication_status(pconn);
  }
}

void open_lan_socket(void)
{
  int opt = 1;

  socklan = socket(AF_INET, SOCK_DGRAM, 0);
  if (socklan < 0) {
    freelog(LOG_ERROR, "socket failed: %s", mystrerror(errno));
    return;
  }
  if (setsockopt(socklan, SOL_SOCKET, SO_REUSEADDR, &opt, sizeof(opt)) != 0) {
    freelog(LOG_ERROR, "SO_REUSEADDR failed: %s", mystrerror(errno));
  }
  my_nonblock(socklan);

  struct sockaddr_in addr = {};

  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(SERVER_LAN_PORT);
  if (bind(socklan, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr))
      < 0) {
    freelog(LOG_ERROR, "bind failed: %s", mystrerror(errno));
  }

  struct ip_mreq mreq = {};

  mreq.imr_multiaddr.s_addr = inet_addr(get_multicast_group());
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  if (setsockopt(socklan, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq))
      < 0) {
    freelog(LOG_ERROR, "setsockopt failed: %s", mystrerror(errno));
  }
}

/* Polls the console reader once: at most one line per pass. */
void poll_console(void)
{
  const char *line = my_read_console();

  if (!line) {
    return;
  }
  if (line[0] == '\0' && (feof(stdin) || ferror(stdin))) {
    console_at_eof = true;
    return;
  }

  char buffer[MAX_LEN_CONSOLE_LINE];

  sz_strlcpy(buffer, line);
  con_prompt_enter();
  handle_stdin_input(nullptr, buffer);
}

void idle_shutdown(time_t now)
{
  if (srvarg.quitidle == 0 || server_state == PRE_GAME_STATE) {
    return;
  }
  if (conn_list_size(&game.est_connections) > 0) {
    last_noplayers = 0;
  } else if (last_noplayers == 0) {
    last_noplayers = now;
    my_snprintf(
        srvarg.metaserver_info_line, sizeof(srvarg.metaserver_info_line),
        "restarting in %d seconds for lack of players", srvarg.quitidle);
    freelog(LOG_NORMAL, "%s", srvarg.metaserver_info_line);
    send_server_info_to_metaserver(true, false);
  } else if (now > last_noplayers + srvarg.quitidle) {
    sz_strlcpy(srvarg.metaserver_info_line, "restarting for lack of players");
    freelog(LOG_NORMAL, "%s", srvarg.metaserver_info_line);
    send_server_info_to_metaserver(true, false);
    server_state = GAME_OVER_STATE;
    force_end_of_sniff = true;
    /* The next empty spell starts its own count. */
    last_noplayers = 0;
  }
}

void ping_game_connections(time_t now)
{
  if (!(now > game.last_ping + game.pingtime)) {
    return;
  }
  send_ping_times_to_all();

  /* Cutting a connection unlinks it from the list, so walk a copy. */
  std::vector<struct connection *> snapshot;

  conn_list_iterate(game.game_connections, pconn) {
    snapshot.push_back(pconn);
  } conn_list_iterate_end;

  for (struct connection *pconn : snapshot) {
    if (!pconn->used) {
      continue;
    }

    struct timer_list *timers = pconn->server.ping_timers;
    bool too_old = false;

    if (timer_list_size(timers) > 0
        && read_timer_seconds(timer_list_get(timers, 0)) > game.pingtimeout) {
      too_old = true;
    } else if (pconn->ping_time > game.pingtimeout) {
      too_old = true;
    }
    if (too_old) {
      freelog(LOG_NORMAL, "cut connection %s due to ping timeout",
              conn_description(pconn));
      close_socket_callback(pconn);
    } else {
      ping_connection(pconn);
    }
  }
  game.last_ping = now;
}

} // namespace

int connection_slot(const struct connection *pconn)
{
  const long slot = pconn - connections;

  qv_assert(slot >= 0 && slot < MAX_NUM_CONNECTIONS);
  return static_cast<int>(slot);
}

void init_connections(void)
{
  conn_list_unlink_all(&game.all_connections);
  conn_list_unlink_all(&game.est_connections);
  conn_list_unlink_all(&game.game_connections);

  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    pconn->used = false;
    conn_list_unlink_all(&self_lists[i]);
    conn_list_insert(&self_lists[i], pconn);
    pconn->self = &self_lists[i];
  }
}

void server_open_socket(void)
{
  int opt = 1;

  sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) {
    die("socket failed: %s", mystrerror(errno));
  }
  if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &opt, sizeof(opt)) != 0) {
    freelog(LOG_ERROR, "SO_REUSEADDR failed: %s", mystrerror(errno));
  }

  struct sockaddr_in src = {};

  if (!net_lookup_service(srvarg.bind_addr, srvarg.port,
                          reinterpret_cast<struct sockaddr *>(&src),
                          sizeof(src))) {
    freelog(LOG_ERROR, "Server: bad address: [%s:%d].",
            srvarg.bind_addr ? srvarg.bind_addr : "", srvarg.port);
    exit(EXIT_FAILURE);
  }
  if (bind(sock, reinterpret_cast<struct sockaddr *>(&src), sizeof(src)) < 0) {
    freelog(LOG_FATAL, "bind failed: %s", mystrerror(errno));
    exit(EXIT_FAILURE);
  }
  if (listen(sock, MAX_NUM_CONNECTIONS) < 0) {
    freelog(LOG_FATAL, "listen failed: %s", mystrerror(errno));
    exit(EXIT_FAILURE);
  }
  /* A client that gives up between the wake-up and the accept must not
   * make accept wait. */
  my_nonblock(sock);

  open_lan_socket();
  close_socket_set_callback(close_socket_callback);
}

namespace {

/* The descriptors of one wait: entry 0 is the listening socket, entry 1
 * the password worker's results (-1, ignored, before its first job), then
 * one per used slot. */
struct poll_set {
  std::vector<struct pollfd> fds;
  int slot_entry[MAX_NUM_CONNECTIONS]; /* -1: the slot is not watched */

  /* The events of a slot; valid only while the slot still holds the
   * socket it had when the wait began. */
  short revents(int i) const
  {
    const int e = slot_entry[i];

    if (e < 0 || !connections[i].used || connections[i].sock != fds[e].fd) {
      return 0;
    }
    return fds[e].revents;
  }
};

/* The listening socket, the password worker's results and every used
 * slot (with their output when some is pending). */
void build_poll_set(struct poll_set &set)
{
  set.fds.push_back({sock, POLLIN | POLLPRI, 0});
  set.fds.push_back({auth_wakeup_fd(), POLLIN, 0});
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    set.slot_entry[i] = -1;
    if (!pconn->used) {
      continue;
    }

    short events = POLLIN | POLLPRI;

    if (has_pending_output(pconn)) {
      events |= POLLOUT;
    }
    set.slot_entry[i] = static_cast<int>(set.fds.size());
    set.fds.push_back({pconn->sock, events, 0});
  }
}

/* Waits up to a second; returns the number of ready descriptors (0 also
 * when the wait failed). */
int wait_for_events(struct poll_set &set)
{
  int ready = poll(set.fds.data(), set.fds.size(), 1000);

  if (ready < 0) {
    if (errno != EINTR) {
      freelog(LOG_ERROR, "poll failed: %s", mystrerror(errno));
    }
    ready = 0;
    for (struct pollfd &p : set.fds) {
      p.revents = 0;
    }
  }
  return ready;
}

void accept_if_ready(const struct poll_set &set)
{
  if (set.fds[0].revents & POLLIN) {
    freelog(LOG_VERBOSE, "got new connection");
    if (server_accept_connection(sock) == -1) {
      freelog(LOG_ERROR, "failed accepting connection");
    }
  }
}

void cut_exceptions(const struct poll_set &set)
{
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    if (set.revents(i) & (POLLPRI | POLLNVAL)) {
      freelog(LOG_ERROR, "cut connection %s due to exception data",
              conn_description(&connections[i]));
      close_socket_callback(&connections[i]);
    }
  }
}

/* While a request is handled, the client is told that it is (the
 * processing packets around the replies). */
class request_processing {
public:
  request_processing(struct connection *pconn, int request_id) : pconn_(pconn)
  {
    start_processing_request(pconn_, request_id);
  }
  ~request_processing() { finish_processing_request(pconn_); }
  request_processing(const request_processing &) = delete;
  request_processing &operator=(const request_processing &) = delete;

private:
  struct connection *pconn_;
};

/* Handles one request: true when the connection may stay. */
bool handle_request(struct connection *pconn, packet_ptr packet,
                    enum packet_type type)
{
  pconn->server.last_request_id_seen =
      get_next_request_id(pconn->server.last_request_id_seen);

  /* No connection record is let go while the request is handled: one
   * whose socket fails meanwhile is only marked, and closed once the
   * request is done.  The replies go out together. */
  const deferred_disconnects deferred;
  const buffered_output buffered(pconn);
  const request_processing processing(pconn,
                                      pconn->server.last_request_id_seen);

  return handle_packet_input(pconn, std::move(packet), type);
}

/* Reads what the slot has and handles every whole packet of it. */
void read_and_dispatch(struct connection *pconn)
{
  if (read_socket_data(pconn->sock, pconn->buffer) < 0) {
    close_socket_callback(pconn);
    return;
  }

  while (pconn->used) {
    enum packet_type type = PACKET_LAST;
    bool result = false;
    const int invalid_before = pconn->invalid_frames;
    void *record = get_packet_from_connection(pconn, &type, &result);
    packet_ptr packet(record, packet_deleter{type});

    if (!result) {
      break;
    }

    const bool command_ok = handle_request(pconn, std::move(packet), type);

    /* A frame counts once, however many faults it has. */
    if (pconn->invalid_frames > invalid_before + 1) {
      pconn->invalid_frames = invalid_before + 1;
    }
    if (pconn->used && pconn->invalid_frames > invalid_before) {
      note_invalid_frame(connection_slot(pconn));
    }
    if (!command_ok) {
      close_connection(pconn);
    } else {
      cut_if_invalid(pconn);
    }
    close_marked_connections();
  }
}

void read_and_dispatch_all(const struct poll_set &set)
{
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    /* A hang-up or an error shows in the read, which then fails. */
    if (set.revents(i) & (POLLIN | POLLHUP | POLLERR)) {
      read_and_dispatch(&connections[i]);
    }
  }
}

void flush_all(time_t now)
{
  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    if (has_pending_output(pconn)) {
      write_or_cut(pconn, now);
    }
  }
  close_marked_connections();
}

} // namespace

sniff_status sniff_packets(void)
{
  con_prompt_init();
  if (game.timeout == 0) {
    game.turn_start = time(nullptr);
  }

  while (true) {
    con_prompt_on();
    if (force_end_of_sniff) {
      force_end_of_sniff = false;
      con_prompt_off();
      return sniff_status::forced_end;
    }

    get_lanserver_announcement();

    time_t now = time(nullptr);

    idle_shutdown(now);
    check_logins(now);
    start_held_password_checks();
    ping_game_connections(now);
    close_marked_connections();

    if (server_state != PRE_GAME_STATE && game.timeout == -1) {
      send_server_info_to_metaserver(false, false);
      con_prompt_off();
      return sniff_status::timed_out;
    }

    struct poll_set set;

    build_poll_set(set);
    if (!console_at_eof) {
      my_init_console();
    }

    con_prompt_off();
    const int ready = wait_for_events(set);

    now = time(nullptr);

    if (ready == 0) {
      send_server_info_to_metaserver(false, false);
      if (game.timeout != 0 && now > game.turn_start + game.timeout
          && server_state == RUN_GAME_STATE) {
        con_prompt_off();
        return sniff_status::timed_out;
      }
    }

    if (game.timeout == 0) {
      game.turn_start = now;
    }

    if (set.fds[1].revents & POLLIN) {
      apply_auth_results();
      start_held_password_checks();
      close_marked_connections();
    }
    if (set.fds[0].revents & (POLLPRI | POLLERR | POLLNVAL)) {
      continue;
    }
    accept_if_ready(set);
    cut_exceptions(set);
    poll_console();
    read_and_dispatch_all(set);
    flush_all(now);

    con_prompt_off();
    if (game.timeout != 0 && now > game.turn_start + game.timeout) {
      return sniff_status::timed_out;
    }
    return sniff_status::another_pass;
  }
}

void flush_packets(void)
{
  const time_t start = time(nullptr);

  while (true) {
    const long left = game.netwait - static_cast<long>(time(nullptr) - start);

    if (left < 0) {
      return;
    }

    std::vector<struct pollfd> fds;
    int slot_entry[MAX_NUM_CONNECTIONS];

    for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
      slot_entry[i] = -1;
      if (has_pending_output(&connections[i])) {
        slot_entry[i] = static_cast<int>(fds.size());
        fds.push_back({connections[i].sock, POLLOUT | POLLPRI, 0});
      }
    }
    if (fds.empty()) {
      return;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(left * 1000)) <= 0) {
      return;
    }

    const time_t now = time(nullptr);

    for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
      struct connection *pconn = &connections[i];
      const int e = slot_entry[i];

      if (e < 0 || !pconn->used || pconn->sock != fds[e].fd) {
        continue;
      }
      if (fds[e].revents & (POLLPRI | POLLNVAL)) {
        freelog(LOG_ERROR, "cut connection %s due to exception data",
                conn_description(pconn));
        close_socket_callback(pconn);
      } else if (has_pending_output(pconn)) {
        write_or_cut(pconn, now);
      }
    }
    close_marked_connections();
  }
}

int server_accept_connection(int sockfd)
{
  struct sockaddr_in fromend = {};
  socklen_t fromlen = sizeof(fromend);
  int new_sock =
      accept(sockfd, reinterpret_cast<struct sockaddr *>(&fromend), &fromlen);

  if (new_sock < 0) {
    freelog(LOG_ERROR, "accept failed: %s", mystrerror(errno));
    return -1;
  }
  my_nonblock(new_sock);
  my_nodelay(new_sock);

  /* The numeric address: a name look-up could keep the loop waiting. */
  char addr[INET_ADDRSTRLEN] = "unknown";

  inet_ntop(AF_INET, &fromend.sin_addr, addr, sizeof(addr));

  const time_t now = time(nullptr);

  if (const char *why = refusal_for_address(addr, now)) {
    log_refused_address(addr, why, now);
    my_closesocket(new_sock);
    return 0;
  }

  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    struct connection *pconn = &connections[i];

    if (pconn->used) {
      continue;
    }

    pconn->sock = new_sock;
    pconn->used = true;
    pconn->established = false;
    pconn->observer = false;
    pconn->player = nullptr;
    pconn->buffer = new_socket_packet_buffer();
    pconn->send_buffer = new_socket_packet_buffer();
    pconn->last_write = 0;
    pconn->first_packet = true;
    pconn->capability[0] = '\0';
    pconn->access_level = access_level_for_next_connection();
    pconn->delayed_disconnect = false;
    pconn->invalid_frames = 0;
    invalid_in_bucket[i] = 0;
    invalid_drained_at[i] = steady_ms();
    pconn->notify_of_writable_data = nullptr;
    pconn->incoming_packet_notify = nullptr;
    pconn->outgoing_packet_notify = nullptr;
    pconn->client.last_request_id_used = 0;
    pconn->client.last_processed_request_id_seen = 0;
    pconn->client.request_id_of_currently_handled_packet = 0;
    pconn->server.currently_processed_request_id = 0;
    pconn->server.last_request_id_seen = 0;
    pconn->server.authentication_tries = 0;
    pconn->server.authentication_stop = 0;
    pconn->server.auth_pending = false;
    pconn->server.status = AS_NOT_ESTABLISHED;
    pconn->server.refused_requests = 0;
    pconn->server.ping_timers = new struct timer_list;
    pconn->ping_time = -1.0;
    connecthand_forget_login(pconn);
    sz_strlcpy(pconn->username, makeup_connection_name(&pconn->id));
    sz_strlcpy(pconn->addr, addr);
    accepted_at[i] = time(nullptr);

    conn_list_insert_back(&game.all_connections, pconn);
    freelog(LOG_VERBOSE, "connection (%s) from %s", pconn->username,
            pconn->addr);
    ping_connection(pconn);
    return 0;
  }

  /* Every slot is taken: the client is told nothing more than a closed
   * socket, at once. */
  freelog(LOG_ERROR, "maximum number of connections reached");
  my_closesocket(new_sock);
  return -1;
}

void close_connection(struct connection *pconn)
{
  if (!pconn->used) {
    /* Closed already (a refused login comes here twice). */
    return;
  }

  if (pconn->player) {
    unattach_connection_from_player(pconn);
  }

  if (pconn->server.ping_timers) {
    while (timer_list_size(pconn->server.ping_timers) > 0) {
      struct timer *t = timer_list_get(pconn->server.ping_timers, 0);

      timer_list_unlink(pconn->server.ping_timers, t);
      free_timer(t);
    }
    delete pconn->server.ping_timers;
    pconn->server.ping_timers = nullptr;
  }

  conn_list_unlink(&game.all_connections, pconn);
  conn_list_unlink(&game.est_connections, pconn);
  conn_list_unlink(&game.game_connections, pconn);

  if (!pconn->established) {
    addresses[pconn->addr].failed_ends.push_back(time(nullptr));
  }
  my_closesocket(pconn->sock);
  pconn->used = false;
  pconn->established = false;
  pconn->player = nullptr;
  pconn->access_level = ALLOW_NONE;
  pconn->delayed_disconnect = false;
  pconn->server.status = AS_NOT_ESTABLISHED;
  connecthand_forget_login(pconn);

  free_socket_packet_buffer(pconn->buffer);
  pconn->buffer = nullptr;
  free_socket_packet_buffer(pconn->send_buffer);
  pconn->send_buffer = nullptr;
}

void close_socket_callback(struct connection *pc)
{
  if (!pc->used) {
    return;
  }
  lost_connection_to_client(pc);
  close_connection(pc);
}

void close_connections_and_socket(void)
{
  struct packet_generic_message shutdown = {};

  shutdown.message[0] = '\0';
  shutdown.x = -1;
  shutdown.y = -1;
  shutdown.event = -1;
  lsend_packet_generic_message(&game.all_connections, PACKET_SERVER_SHUTDOWN,
                               &shutdown);

  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    if (connections[i].used) {
      close_connection(&connections[i]);
    }
  }
  if (sock >= 0) {
    my_closesocket(sock);
    sock = -1;
  }
  if (socklan >= 0) {
    my_closesocket(socklan);
    socklan = -1;
  }
  server_close_udp();
  my_shutdown_network();
}

const char *makeup_connection_name(int *id)
{
  static unsigned short i = 0;
  static char name[MAX_LEN_NAME];

  while (true) {
    i = (i == 65535) ? 1 : static_cast<unsigned short>(i + 1);
    my_snprintf(name, sizeof(name), "c%u", static_cast<unsigned int>(i));

    /* A name another connection is proving is taken as well: it becomes
     * that connection's name once the password has been given. */
    if (!find_player_by_name(name) && !find_player_by_user(name)
        && !find_conn_by_id(i) && !find_conn_by_user(name)
        && !login_name_in_progress(name)) {
      *id = i;
      return name;
    }
  }
}

void start_processing_request(struct connection *pconn, int request_id)
{
  qv_assert(request_id != 0);
  qv_assert(pconn->server.currently_processed_request_id == 0);
  freelog(LOG_DEBUG, "start processing packet %d from connection %d",
          request_id, pconn->id);
  send_packet_generic_empty(pconn, PACKET_PROCESSING_STARTED);
  pconn->server.currently_processed_request_id = request_id;
}

void finish_processing_request(struct connection *pconn)
{
  qv_assert(pconn->server.currently_processed_request_id != 0);
  freelog(LOG_DEBUG, "finish processing packet %d from connection %d",
          pconn->server.currently_processed_request_id, pconn->id);
  send_packet_generic_empty(pconn, PACKET_PROCESSING_FINISHED);
  pconn->server.currently_processed_request_id = 0;
}

void ping_connection(struct connection *pconn)
{
  freelog(LOG_DEBUG, "sending ping to %s (open=%d)", conn_description(pconn),
          timer_list_size(pconn->server.ping_timers));
  timer_list_insert_back(pconn->server.ping_timers,
                         new_timer_start(TIMER_USER, TIMER_ACTIVE));
  send_packet_generic_empty(pconn, PACKET_CONN_PING);
}

void handle_conn_pong(struct connection *pconn)
{
  struct timer_list *timers = pconn->server.ping_timers;

  if (!timers || timer_list_size(timers) == 0) {
    log_invalid_frame(pconn, "got unexpected pong from %s",
                      conn_description(pconn));
    return;
  }

  struct timer *t = timer_list_get(timers, 0);

  pconn->ping_time = read_timer_seconds(t);
  timer_list_unlink(timers, t);
  free_timer(t);
  freelog(LOG_DEBUG, "got pong from %s (open=%d); ping time = %fs",
          conn_description(pconn), timer_list_size(timers), pconn->ping_time);
}

void send_ping_times_to_all(void)
{
  struct packet_ping_info info = {};
  int n = 0;

  conn_list_iterate(game.game_connections, pconn) {
    if (!pconn->used) {
      continue;
    }
    if (n >= MAX_NUM_PLAYERS) {
      break;
    }
    info.conn_id[n] = pconn->id;
    info.ping_time[n] = pconn->ping_time;
    n++;
  } conn_list_iterate_end;
  info.connections = n;
  lsend_packet_ping_info(&game.est_connections, &info);
}
