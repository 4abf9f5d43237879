/* The headless client. */
#include "headless.h"

#include <chrono>
#include <csignal>

#include <poll.h>

#include "clinet.h"
#include "game.h"
#include "log.h"
#include "netintf.h"
#include "options.h"
#include "packets.h"
#include "recording_gui.h"
#include "shared.h"
#include "support.h"
#include "zyrclient.h"

namespace headless {

namespace {

long long now_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string the_password;

}  // namespace

void boot()
{
  static bool booted = false;

  if (!booted) {
    booted = true;
    signal(SIGPIPE, SIG_IGN);
    init_nls();
    init_messages_where();
    my_init_network();
  }
  if (get_client_state() == CLIENT_BOOT_STATE) {
    set_client_state(CLIENT_PRE_GAME_STATE);
  }
}

void reset()
{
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
  return true;
}

bool pump(int timeout_ms)
{
  if (!aconnection.used) {
    return false;
  }
  flush_connection_send_buffer_all(&aconnection);

  struct pollfd p = {aconnection.sock, POLLIN, 0};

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

}  // namespace headless
