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
 *
 * The second benchmark times an honest login while 40 connections guess
 * another account's password as fast as the server lets them.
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

/* ---- an honest login while 40 connections guess a password ------------- */

constexpr int kGuessers = 40;
constexpr int kHonestLogins = 5;

/* One guessing connection: asks for the victim's account and answers every
 * password prompt at once with another wrong password; when it is cut it
 * connects again (at most ten times a second). */
struct Guesser {
  std::unique_ptr<e2e::Client> client;
  std::string from;
  double next_connect_us = 0.0;
  int serial = 0;
  long connections = 0;
  long passwords_sent = 0;

  void step(int port, const std::string &victim)
  {
    if (!client || !client->connected()) {
      if (now_us() < next_connect_us) {
        return;
      }
      next_connect_us = now_us() + 100e3;
      client = std::make_unique<e2e::Client>();
      client->from_address = from;
      if (!client->connect(port, 1000)) {
        client.reset();
        return;
      }
      connections++;
      client->send_login_request(victim);
      client->flush();
    }
    for (const e2e::Packet &p : client->collect(0)) {
      if (p.type == PACKET_AUTHENTICATION_REQUEST) {
        client->send_password("guess" + std::to_string(serial++));
        client->flush();
        passwords_sent++;
      }
    }
  }
};

/* One whole login of an existing account, the guessers served meanwhile;
 * its milliseconds, or a negative number when it failed. */
double timed_login(int port, const std::string &name, const std::string &from,
                   std::vector<Guesser> &guessers, const std::string &victim)
{
  e2e::Client c;

  c.from_address = from;
  const double start = now_us();

  if (!c.connect(port)) {
    return -1.0;
  }
  c.send_login_request(name);
  c.flush();
  while (now_us() < start + 30e6) {
    struct pollfd fd = {c.conn()->sock, POLLIN, 0};

    poll(&fd, 1, 1);
    for (Guesser &g : guessers) {
      g.step(port, victim);
    }
    for (const e2e::Packet &p : c.collect(0)) {
      if (p.type == PACKET_AUTHENTICATION_REQUEST) {
        c.send_password("secret1");
        c.flush();
      } else if (p.type == PACKET_LOGIN_REPLY) {
        return p.as<packet_login_reply>().you_can_login
                   ? (now_us() - start) / 1000.0
                   : -1.0;
      }
    }
  }
  return -1.0;
}

/* Serves the guessers until the server has dropped the named user. */
void until_gone(e2e::Server &server, const std::string &name, size_t from,
                std::vector<Guesser> &guessers, const std::string &victim)
{
  const double deadline = now_us() + 10e6;

  while (now_us() < deadline
         && server.output().find("Lost connection: " + name + " from", from)
                == std::string::npos) {
    for (Guesser &g : guessers) {
      g.step(server.port(), victim);
    }
    poll(nullptr, 0, 1);
  }
}

size_t occurrences(const std::string &text, const std::string &what,
                   size_t from)
{
  size_t n = 0;

  for (size_t at = text.find(what, from); at != std::string::npos;
       at = text.find(what, at + 1)) {
    n++;
  }
  return n;
}

/* The honest user logs in five times alone (the yardstick), then five
 * times while 40 connections guess the victim's password; state.range(0)
 * is the number of addresses the guessers come from (1 or 40).
 * Reported: the median honest login alone and beside the guessers, their
 * ratio, and how many of the victim's passwords the server checked in the
 * minute of guessing. */
void BM_LoginBesideGuessers(benchmark::State &state)
{
  const int addresses = static_cast<int>(state.range(0));

  for (auto _ : state) {
    e2e::Server server;

    if (!server.started()) {
      state.SkipWithError("the server did not start");
      return;
    }

    const std::string victim = e2e::full_length_name("victim");
    const std::string honest = e2e::full_length_name("honest");
    const std::string honest_from = "127.0.6.2";

    for (const std::string &name : {victim, honest}) {
      e2e::Client c;

      c.from_address = name == victim ? "127.0.6.1" : honest_from;
      if (!c.connect(server.port()) || !c.login(name, "secret1").accepted) {
        state.SkipWithError("an account could not be made");
        return;
      }
    }

    std::vector<Guesser> none;
    std::vector<double> alone, beside;

    until_gone(server, honest, 0, none, victim);

    for (int i = 0; i < kHonestLogins; i++) {
      const size_t from = server.output().size();
      const double ms =
          timed_login(server.port(), honest, honest_from, none, victim);

      if (ms < 0) {
        state.SkipWithError("the honest login failed alone");
        return;
      }
      alone.push_back(ms);
      until_gone(server, honest, from, none, victim);
    }

    std::vector<Guesser> guessers(kGuessers);

    for (int i = 0; i < kGuessers; i++) {
      guessers[i].from = "127.0.7." + std::to_string(1 + i % addresses);
    }

    const size_t guess_from = server.output().size();
    const double guess_start = now_us();

    /* The guessers get going first. */
    while (now_us() < guess_start + 3e6) {
      for (Guesser &g : guessers) {
        g.step(server.port(), victim);
      }
      poll(nullptr, 0, 1);
    }
    for (int i = 0; i < kHonestLogins; i++) {
      const size_t from = server.output().size();
      const double ms =
          timed_login(server.port(), honest, honest_from, guessers, victim);

      if (ms < 0) {
        state.SkipWithError("the honest login failed beside the guessers");
        return;
      }
      beside.push_back(ms);
      until_gone(server, honest, from, guessers, victim);
    }

    /* The guessing goes on for a whole minute, so that the count of
     * checked passwords is that of a minute, the first burst included. */
    while (now_us() < guess_start + 60e6) {
      for (Guesser &g : guessers) {
        g.step(server.port(), victim);
      }
      poll(nullptr, 0, 1);
    }

    const double minutes = (now_us() - guess_start) / 60e6;
    const std::string out = server.output();
    long passwords = 0, connections = 0;

    for (const Guesser &g : guessers) {
      passwords += g.passwords_sent;
      connections += g.connections;
    }
    state.counters["honest_alone_median_ms"] = median(alone);
    state.counters["honest_beside_median_ms"] = median(beside);
    state.counters["honest_beside_worst_ms"] = worst(beside);
    state.counters["ratio"] = median(beside) / median(alone);
    state.counters["victim_checked_per_min"] =
        static_cast<double>(
            occurrences(out, "Wrong password for " + victim, guess_from))
        / minutes;
    state.counters["guesses_sent_per_min"] =
        static_cast<double>(passwords) / minutes;
    state.counters["guesser_connections_per_min"] =
        static_cast<double>(connections) / minutes;
    state.counters["guess_minutes"] = minutes;
  }
}

BENCHMARK(BM_LoginBesideGuessers)
    ->Arg(1)
    ->Arg(40)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
