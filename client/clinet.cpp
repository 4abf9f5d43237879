/* The server connection. */
#include "clinet.h"

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agents.h"
#include "capstr.h"
#include "chatline_common.h"
#include "climisc.h"
#include "connectdlg_g.h"
#include "dialogs_g.h"
#include "gui_main_g.h"
#include "log.h"
#include "mapview_common.h"
#include "netintf.h"
#include "packets.h"
#include "packhand.h"
#include "support.h"
#include "zyrclient.h"

namespace {

// Filled by get_server_address and read by try_to_connect, so a lookup has to succeed before a
// connection attempt.
struct sockaddr_in server_addr;
// Raised and lowered only by input_from_server_till_request_got_processed.
int wait_depth = 0;

/* The close path of a failed read or write. */
void close_socket_callback(struct connection *pc)
{
  append_output_window("Lost connection to server!");
  freelog(LOG_NORMAL, "lost connection to server");
  close_socket_nomessage(pc);
}

void set_error(char *errbuf, int errbufsize, const char *text)
{
  if (errbuf && errbufsize > 0) {
    mystrlcpy(errbuf, text, static_cast<size_t>(errbufsize));
  }
}

/* One read step: 0 when nothing is ready (non-blocking), the bytes read,
 * or a negative number when the connection failed. */
int read_from_connection(struct connection *pc, bool block)
{
  // Goes round until there is input, a failure or, without block, nothing ready. Waiting output is
  // flushed on the way, so a blocking wait can still send the request whose answer it needs.
  for (;;) {
    // Worked out afresh on each pass. A socket with nothing to send is normally writable, so
    // asking for that without need would make a blocking select return at once, again and again.
    const bool have_data_for_server =
        pc->used && pc->send_buffer && pc->send_buffer->ndata > 0;
    fd_set readfs, writefs, exceptfs;
    struct timeval tv = {0, 0};

    FD_ZERO(&readfs);
    FD_SET(pc->sock, &readfs);
    FD_ZERO(&exceptfs);
    FD_SET(pc->sock, &exceptfs);
    FD_ZERO(&writefs);
    if (have_data_for_server) {
      FD_SET(pc->sock, &writefs);
    }

    const int n = select(pc->sock + 1, &readfs,
                         have_data_for_server ? &writefs : nullptr, &exceptfs,
                         block ? nullptr : &tv);

    if (n == 0) {
      return 0;
    }
    if (n < 0) {
      if (errno == EINTR) {
        freelog(LOG_DEBUG, "select() returned EINTR");
        continue;
      }
      freelog(LOG_NORMAL, "error in select() return=%d errno=%d (%s)", n,
              errno, mystrerror(errno));
      return -1;
    }
    if (FD_ISSET(pc->sock, &exceptfs)) {
      return -1;
    }
    if (have_data_for_server && FD_ISSET(pc->sock, &writefs)) {
      flush_connection_send_buffer_all(pc);
      // If the flush left the connection unused, its socket must not be read any more.
      if (!pc->used) {
        return -1;
      }
    }
    if (FD_ISSET(pc->sock, &readfs)) {
      return read_socket_data(pc->sock, pc->buffer);
    }
  }
}

/* Dispatches every complete packet of the read buffer.  Returns true
 * when a processing-finished packet for expected (or a later request) came;
 * expected 0 never ends early.  A connection that fails inside a handler
 * is closed after the handler returns. */
bool dispatch_buffered_packets(int expected)
{
  for (;;) {
    // Tested on every pass, because a handler may close the connection, and close_socket_nomessage
    // then frees the buffer and sets it to null.
    if (!aconnection.used || !aconnection.buffer) {
      return false;
    }

    enum packet_type type;
    bool result = false;

    delayed_disconnect++;
    void *packet = get_packet_from_connection(&aconnection, &type, &result);

    if (result && packet) {
      handle_packet_input(packet, type);
    }
    delayed_disconnect--;

    if (aconnection.used && aconnection.delayed_disconnect) {
      aconnection.delayed_disconnect = false;
      close_socket_callback(&aconnection);
      return false;
    }
    if (!result) {
      return false;
    }
    if (expected != 0 && type == PACKET_PROCESSING_FINISHED) {
      freelog(LOG_DEBUG, "ifstrgp: expect=%d, seen=%d", expected,
              aconnection.client.last_processed_request_id_seen);
      // With expected 7, a seen id of 6 goes on and 7 or 8 ends the loop. Packets behind this one
      // stay in the buffer for the next dispatch.
      if (aconnection.client.last_processed_request_id_seen >= expected) {
        return true;
      }
    }
  }
}

} // namespace

// Port 0 becomes 5555 and a null hostname becomes localhost. This only fills server_addr and opens
// no connection; it returns 0, or -1 with the reason in errbuf.
int get_server_address(const char *hostname, int port, char *errbuf,
                       int errbufsize)
{
  if (port == 0) {
    port = 5555;
  }
  if (!hostname) {
    hostname = "localhost";
  }
  if (!net_lookup_service(hostname, port,
                          reinterpret_cast<struct sockaddr *>(&server_addr),
                          sizeof(server_addr))) {
    set_error(errbuf, errbufsize, "Failed looking up host.");
    return -1;
  }
  return 0;
}

// Connects to server_addr while the socket still blocks, then sets up the connection's state,
// registers the socket for input and sends the login request. A result of 0 means the request was
// passed on, not that the server has accepted the login; the reply arrives later as a packet.
int try_to_connect(const char *username, char *errbuf, int errbufsize)
{
  if (aconnection.used) {
    set_error(errbuf, errbufsize, "Connection in progress.");
    return -1;
  }

  aconnection.sock = socket(AF_INET, SOCK_STREAM, 0);
  if (aconnection.sock < 0) {
    set_error(errbuf, errbufsize, mystrerror(errno));
    aconnection.sock = -1;
    return -1;
  }
  if (connect(aconnection.sock,
              reinterpret_cast<struct sockaddr *>(&server_addr),
              sizeof(server_addr))
      < 0) {
    set_error(errbuf, errbufsize, mystrerror(errno));
    my_closesocket(aconnection.sock);
    // Back to -1, because close_socket_nomessage closes any socket number that is not negative.
    aconnection.sock = -1;
    return -1;
  }
  /* Writes must never hold up the client; reads follow select. */
  my_nonblock(aconnection.sock);
  my_nodelay(aconnection.sock);

  if (aconnection.buffer) {
    freelog(LOG_ERROR, "connection still has a read buffer");
    free_socket_packet_buffer(aconnection.buffer);
  }
  free_socket_packet_buffer(aconnection.send_buffer);
  aconnection.buffer = new_socket_packet_buffer();
  aconnection.send_buffer = new_socket_packet_buffer();
  aconnection.last_write = 0;
  aconnection.client.last_request_id_used = 0;
  // Request ids start again with each connection. A high value left from the last one would make a
  // wait for a new request return at once.
  aconnection.client.last_processed_request_id_seen = 0;
  aconnection.client.request_id_of_currently_handled_packet = 0;
  aconnection.incoming_packet_notify = notify_about_incoming_packet;
  aconnection.outgoing_packet_notify = notify_about_outgoing_packet;
  aconnection.delayed_disconnect = false;
  aconnection.first_packet = true;
  aconnection.used = true;
  packhand_reset_bad_log();
  /* Until the login reply tells the server's, the layouts are ours. */
  sz_strlcpy(aconnection.capability, our_capability);
  close_socket_set_callback(close_socket_callback);

  add_net_input(aconnection.sock);

  struct packet_login_request req = {};

  mystrlcpy(req.short_name, username, MAX_LEN_LOGIN_SHORT_NAME);
  req.major_version = 1;
  req.minor_version = 14;
  req.patch_version = 99;
  sz_strlcpy(req.capability, our_capability);
  sz_strlcpy(req.username, username);
  sz_strlcpy(req.version_label, "-devel");
  send_packet_login_request(&aconnection, &req);
  return 0;
}

// Stops at the first step that fails, and errbuf then holds that step's reason.
int connect_to_server(const char *username, const char *hostname, int port,
                      char *errbuf, int errbufsize)
{
  if (get_server_address(hostname, port, errbuf, errbufsize) != 0) {
    return -1;
  }
  if (try_to_connect(username, errbuf, errbufsize) != 0) {
    return -1;
  }
  return 0;
}

void disconnect_from_server(void)
{
  append_output_window("Disconnecting from server.");
  close_socket_nomessage(&aconnection);
}

// Both the lost connection and the player's own disconnect end here. The used flag is cleared
// first, so the calls below already find the connection closed. The socket and buffer pointers are
// reset, so a second call does not close or free them again.
void close_socket_nomessage(struct connection *pc)
{
  pc->used = false;
  pc->established = false;
  packhand_reset_bad_log();
  if (pc->sock >= 0) {
    my_closesocket(pc->sock);
  }
  pc->sock = -1;
  free_socket_packet_buffer(pc->buffer);
  pc->buffer = nullptr;
  free_socket_packet_buffer(pc->send_buffer);
  pc->send_buffer = nullptr;

  remove_net_input();
  popdown_races_dialog();
  close_connection_dialog();
  reports_force_thaw();

  set_client_state(CLIENT_PRE_GAME_STATE);
  agents_disconnect();
  client_remove_all_cli_conn();
}

void input_from_server(int fd)
{
  qv_assert(fd == aconnection.sock);

  if (read_from_connection(&aconnection, false) < 0) {
    close_socket_callback(&aconnection);
  } else {
    // Runs even when nothing was read, since a blocking wait that ended early can leave complete
    // packets in the buffer.
    dispatch_buffered_packets(0);
  }
  unqueue_mapview_updates();
}

void input_from_server_till_request_got_processed(int fd,
                                                  int expected_request_id)
{
  // An expected id of 0 never ends the dispatch early, so the wait would last until the connection
  // closed.
  qv_assert(expected_request_id != 0);
  qv_assert(fd == aconnection.sock);

  freelog(LOG_DEBUG,
          "input_from_server_till_request_got_processed("
          "expected_request_id=%d)",
          expected_request_id);

  // If the answer has already been handled, a blocking read could wait for a packet that is not
  // coming.
  if (aconnection.client.last_processed_request_id_seen
      >= expected_request_id) {
    return;
  }

  wait_depth++;
  for (;;) {
    if (!aconnection.used) {
      break;
    }
    if (read_from_connection(&aconnection, true) < 0) {
      close_socket_callback(&aconnection);
      break;
    }
    if (dispatch_buffered_packets(expected_request_id)) {
      freelog(LOG_DEBUG, "ifstrgp: got it; returning");
      break;
    }
  }
  unqueue_mapview_updates();
  // Reached after success and after a lost connection alike. The depth drops before the reset
  // call, so clinet_wait_depth no longer counts this wait while that call runs.
  wait_depth--;
  client_game_reset_if_pending();
}

int clinet_wait_depth(void)
{
  return wait_depth;
}
