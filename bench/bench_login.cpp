/*
 * Logins with a password while the game goes on, on the real zyrserver.
 * One logged-in client keeps a public line in flight (the next is sent as
 * soon as its echo arrives) and notes how long each echo took.  First for
 * a second with nothing else going on (the yardstick), then while eight
 * new players log in one after the other, each creating its account and
 * then, from a second connection, logging in to it.  Reported: the worst
 * and the median echo of each phase (and the worst during the logins
 * that make an account and those that use one), and how long a login
 * took.
 */
#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kLogins = 8;

double now_us()
{
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* Keeps one line of the pinger in flight and notes its echo times. */
struct Pinger {
  e2e::Client *client = nullptr;
  double sent_at = -1.0;
  int serial = 0;
  std::vector<double> echoes; /* milliseconds */

  void send()
  {
    serial++;
    client->send_chat("ping " + std::to_string(serial));
    client->flush();
    sent_at = now_us();
  }

  void read()
  {
    for (const e2e::Packet &p : client->collect(0)) {
      if (p.type == PACKET_CHAT_MSG
          && p.text().find("> ping " + std::to_string(serial))
                 != std::string::npos) {
        echoes.push_back((now_us() - sent_at) / 1000.0);
        send();
      }
    }
  }
};

double median(std::vector<double> v)
{
  if (v.empty()) {
    return 0.0;
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

/* Polls the pinger and, when given, another client for up to 1 ms. */
void wait_some(Pinger &pinger, e2e::Client *other)
{
  struct pollfd fds[2] = {{pinger.client->conn()->sock, POLLIN, 0},
                          {other ? other->conn()->sock : -1, POLLIN, 0}};

  poll(fds, other ? 2 : 1, 1);
  pinger.read();
}

/* One login, the pinger served meanwhile; false when it was refused. */
bool login_beside(Pinger &pinger, e2e::Client &c, const std::string &name)
{
  c.send_login_request(name);
  c.flush();
  const double deadline = now_us() + 30e6;

  while (now_us() < deadline) {
    wait_some(pinger, &c);
    for (const e2e::Packet &p : c.collect(0)) {
      if (p.type == PACKET_AUTHENTICATION_REQUEST) {
        c.send_password("secret1");
        c.flush();
      } else if (p.type == PACKET_LOGIN_REPLY) {
        return p.as<packet_login_reply>().you_can_login;
      }
    }
  }
  return false;
}

void BM_LoginBesideTheGame(benchmark::State &state)
{
  for (auto _ : state) {
    e2e::Server server;

    if (!server.started()) {
      state.SkipWithError("the server did not start");
      return;
    }

    e2e::Client first;

    first.from_address = "127.0.2.1";
    if (!first.connect(server.port())
        || !first.login(e2e::full_length_name("pinger"), "secret1").accepted) {
      state.SkipWithError("the pinger could not log in");
      return;
    }
    first.collect(200);

    Pinger pinger;

    pinger.client = &first;
    pinger.send();
    const double idle_end = now_us() + 1e6;

    while (now_us() < idle_end) {
      wait_some(pinger, nullptr);
    }

    const std::vector<double> idle = pinger.echoes;
    std::vector<double> login_ms, echoes_new, echoes_returning;

    pinger.echoes.clear();
    for (int i = 0; i < kLogins; i++) {
      char stem[32];

      snprintf(stem, sizeof(stem), "login%02d", i);
      const std::string name = e2e::full_length_name(stem);

      /* The account is made, then used from a second connection. */
      for (int pass = 0; pass < 2; pass++) {
        auto c = std::make_unique<e2e::Client>();

        c->from_address = "127.0.3." + std::to_string(i + 1);
        const double start = now_us();

        if (!c->connect(server.port()) || !login_beside(pinger, *c, name)) {
          state.SkipWithError("a login failed");
          return;
        }
        login_ms.push_back((now_us() - start) / 1000.0);
        std::vector<double> &into = pass == 0 ? echoes_new : echoes_returning;
        into.insert(into.end(), pinger.echoes.begin(), pinger.echoes.end());
        pinger.echoes.clear();
      }
    }

    state.counters["idle_worst_echo_ms"] = worst(idle);
    state.counters["idle_median_echo_ms"] = median(idle);
    std::vector<double> all = echoes_new;

    all.insert(all.end(), echoes_returning.begin(), echoes_returning.end());
    state.counters["login_worst_echo_ms"] = worst(all);
    state.counters["login_median_echo_ms"] = median(all);
    state.counters["new_account_worst_echo_ms"] = worst(echoes_new);
    state.counters["returning_worst_echo_ms"] = worst(echoes_returning);
    state.counters["login_median_ms"] = median(login_ms);
    state.counters["logins"] = static_cast<double>(login_ms.size());
  }
}

BENCHMARK(BM_LoginBesideTheGame)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
