/* The headless client. */
#include "headless.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

#include <poll.h>

#include "clinet.h"
#include "game.h"
#include "log.h"
#include "netintf.h"
#include "options.h"
#include "packets.h"
#include "packhand.h"
#include "recording_gui.h"
#include "shared.h"
#include "support.h"
#include "zyrclient.h"

namespace headless {

namespace {

// Drives the client core from a test in place of a main loop. connect() installs a password answer
// and a tap on incoming frames; pump() then flushes what the client wants to send and lets it read
// once, and wait_until() repeats that until a condition holds. The tap collects raw frames in
// tapped, which received() decodes afresh through a connection record of its own. A test pumps
// after choose_nation() or chat() to see the server's answer.
long long now_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Kept here because the question arrives during a later pump(), when the arguments of connect()
// are gone.
std::string the_password;
std::vector<unsigned char> tapped;

/* Copies each frame before the client decodes it. */
void tap_incoming(struct connection *pc, int packet_type, int size)
{
  if (pc->buffer && size <= pc->buffer->ndata) {
    tapped.insert(tapped.end(), pc->buffer->data, pc->buffer->data + size);
  }
  // The client's own notification still has to run, since the tap takes its place on the
  // connection.
  notify_about_incoming_packet(pc, packet_type, size);
}

} // namespace

void boot()
{
  static bool booted = false;

  if (!booted) {
    booted = true;
    // Writing to a connection the server has closed then fails with an error instead of ending the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    init_nls();
    init_messages_where();
    my_init_network();
  }
  // connect() also calls boot(), so a core that has left the boot state keeps the state it is in.
  if (get_client_state() == CLIENT_BOOT_STATE) {
    set_client_state(CLIENT_PRE_GAME_STATE);
  }
}

void reset()
{
  /* A command line parsed by an earlier test ("-a") would connect at once. */
  auto_connect = false;
  boot();
  if (aconnection.used) {
    disconnect_from_server();
  }
  recgui::on_authentication_request = nullptr;
  set_client_state(CLIENT_PRE_GAME_STATE);
  /* A fresh game, also when the state did not change. */
  client_game_free();
  client_game_init();
}

bool connect(int port, const std::string &user, const std::string &password,
             std::string *error)
{
  char errbuf[512] = "";

  boot();
  the_password = password;
  recgui::on_authentication_request =
      [](struct packet_authentication_request *) {
        struct packet_authentication_reply reply = {};

        sz_strlcpy(reply.password, the_password.c_str());
        send_packet_authentication_reply(&aconnection, &reply);
      };

  if (connect_to_server(user.c_str(), "127.0.0.1", port, errbuf,
                        sizeof(errbuf))
      != 0) {
    if (error) {
      *error = errbuf;
    }
    return false;
  }
  tapped.clear();
  // Set only once the connection stands, with tapped emptied first, so frames of an earlier
  // connection do not mix with the new ones.
  aconnection.incoming_packet_notify = tap_incoming;
  return true;
}

std::vector<Packet> received()
{
  std::vector<Packet> out;
  struct connection shadow = {};

  shadow.used = true;
  shadow.sock = -1;
  shadow.buffer = new_socket_packet_buffer();
  sz_strlcpy(shadow.capability, aconnection.capability);

  size_t at = 0;

  // Feeds the copy in pieces that fit the free room of the buffer, taking out whole packets after
  // each piece; a frame cut at the end of a piece stays there until the next completes it. tapped
  // itself is not changed, so a second call returns the same packets again until clear_received().
  while (at < tapped.size()) {
    struct socket_packet_buffer *b = shadow.buffer;
    const size_t room = static_cast<size_t>(b->nsize - b->ndata);
    const size_t n = std::min(room, tapped.size() - at);

    memcpy(b->data + b->ndata, tapped.data() + at, n);
    b->ndata += static_cast<int>(n);
    at += n;
    for (;;) {
      enum packet_type type;
      bool result = false;
      void *packet = get_packet_from_connection(&shadow, &type, &result);

      if (!result) {
        break;
      }
      if (packet) {
        out.push_back({type, std::shared_ptr<void>(packet, [type](void *p) {
                         free_packet(type, p);
                       })});
      }
    }
  }
  free_socket_packet_buffer(shadow.buffer);
  return out;
}

void clear_received()
{
  tapped.clear();
}

bool pump(int timeout_ms)
{
  if (!aconnection.used) {
    return false;
  }
  // Without this, requests still in the send buffer would not reach the server, and the poll would
  // wait for an answer to nothing.
  flush_connection_send_buffer_all(&aconnection);

  struct pollfd p = {aconnection.sock, POLLIN, 0};

  // A negative timeout would make poll() wait forever, hence the lower bound of 0.
  if (poll(&p, 1, MAX(timeout_ms, 0)) > 0) {
    input_from_server(aconnection.sock);
  }
  return aconnection.used;
}

bool wait_until(const std::function<bool()> &test, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (!test()) {
    const long long left = deadline - now_ms();

    // Slices of at most 50 ms let the test be checked again even when the server is silent: a
    // timeout of 120 gives waits of up to 50, 50 and 20. When time runs out or the connection
    // closes, the test gets one last look, as the final packets may have fulfilled it.
    if (left <= 0 || !pump(static_cast<int>(MIN(left, 50LL)))) {
      return test();
    }
  }
  return true;
}

void choose_nation(int nation, const std::string &leader, bool is_male,
                   int city_style)
{
  struct packet_alloc_nation packet = {};

  packet.nation_no = nation;
  sz_strlcpy(packet.name, leader.c_str());
  packet.is_male = is_male;
  packet.city_style = city_style;
  send_packet_alloc_nation(&aconnection, &packet);
}

void chat(const std::string &text)
{
  send_chat(text.c_str());
}

} // namespace headless
