/*
 * Chat load on the real zyrserver: 64 clients (every slot) log in and
 * each sends a public line twice a second for 30 seconds; every line
 * reaches the 30 connections that got a player (the other 34 stay
 * without one, as the player slots are full).  Reported: the server's CPU time over the chat phase,
 * and the largest delay from sending a line to any client receiving it.
 */
#include <benchmark/benchmark.h>

#include <poll.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kClients = 64;
constexpr long long kChatMillis = 30000;
constexpr long long kSendInterval = 500; /* per client */

void BM_ServerChatLoad(benchmark::State &state)
{
  for (auto _ : state) {
    e2e::Server server;

    if (!server.started()) {
      state.SkipWithError("the server did not start");
      return;
    }

    std::vector<std::unique_ptr<e2e::Client>> clients;
    int with_player = 0;

    for (int i = 0; i < kClients; i++) {
      char stem[16];

      snprintf(stem, sizeof(stem), "load%02d", i);

      const std::string name = e2e::full_length_name(stem);
      auto c = std::make_unique<e2e::Client>();

      /* Each from an address of its own, as players are: new accounts
       * are limited per address. */
      c->from_address = "127.0.1." + std::to_string(i + 1);
      if (!c->connect(server.port()) || !c->login(name, "secret1").accepted) {
        state.SkipWithError("a client could not log in");
        return;
      }
      auto welcome = c->wait_for_chat([](const std::string &t) {
        return t.rfind("You are logged in as", 0) == 0;
      });

      /* Public lines reach the connections attached to players: the
       * first 30 get one, the others stay without. */
      if (welcome
          && welcome->find("connected to no player.") == std::string::npos) {
        with_player++;
      }
      clients.push_back(std::move(c));
    }
    /* Drain the logins' output. */
    for (auto &c : clients) {
      c->collect(50);
    }

    const double cpu_before = server.cpu_seconds();
    const long long start = e2e::now_ms();
    const long long end = start + kChatMillis;
    std::vector<long long> next_send(kClients);
    long long max_delay = 0;
    long long sent = 0, received = 0;

    /* Stagger the senders over one interval. */
    for (int i = 0; i < kClients; i++) {
      next_send[i] = start + kSendInterval * i / kClients;
    }

    std::vector<struct pollfd> fds(kClients);

    while (true) {
      const long long now = e2e::now_ms();

      if (now >= end + 2000) {
        break; /* the last lines have had two seconds to arrive */
      }

      long long wake = end + 2000;

      for (int i = 0; i < kClients; i++) {
        if (now < end && now >= next_send[i]) {
          clients[i]->send_chat("t=" + std::to_string(now));
          sent++;
          next_send[i] += kSendInterval;
        }
        if (now < end) {
          wake = std::min(wake, next_send[i]);
        }
        fds[i] = {clients[i]->conn()->sock, POLLIN, 0};
      }

      poll(fds.data(), fds.size(),
           static_cast<int>(std::max(wake - now, 0LL)));

      for (int i = 0; i < kClients; i++) {
        if (!(fds[i].revents & POLLIN)) {
          continue;
        }
        for (const e2e::Packet &p : clients[i]->collect(0)) {
          if (p.type != PACKET_CHAT_MSG) {
            continue;
          }

          const std::string text = p.text();
          const size_t at = text.find("> t=");

          if (at == std::string::npos) {
            continue;
          }
          received++;
          max_delay = std::max(
              max_delay, e2e::now_ms() - std::stoll(text.substr(at + 4)));
        }
      }
    }

    state.counters["server_cpu_s"] = server.cpu_seconds() - cpu_before;
    state.counters["max_chat_delay_ms"] = static_cast<double>(max_delay);
    state.counters["lines_sent"] = static_cast<double>(sent);
    state.counters["deliveries"] = static_cast<double>(received);
    state.counters["deliveries_expected"] =
        static_cast<double>(sent * with_player);
    state.counters["clients_with_player"] = with_player;
  }
}

BENCHMARK(BM_ServerChatLoad)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
