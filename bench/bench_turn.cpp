/*
 * A human's turn period on the real zyrserver: one human player alone on
 * the default map sends turn done as soon as each turn starts.  Reported
 * are the wall time from one start of a turn to the next and, beside it,
 * the server's CPU time per turn (the part of the period that is work;
 * the rest is waiting).
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game_session.h"
#include "harness.h"

namespace {

constexpr int kTurns = 100;

std::string write_script(const std::string &body)
{
  char tmpl[] = "/tmp/zyr_bench_turnXXXXXX";

  if (mkdtemp(tmpl) == nullptr) {
    return "";
  }

  const std::string path = std::string(tmpl) + "/settings";
  std::ofstream out(path);

  out << "set saveturns 0\nset timeout 0\nset endyear 5000\nset seed 7\n"
      << "set randseed 11\n"
      << body;
  return path;
}

void BM_TurnPeriod(benchmark::State &state)
{
  const std::string script = write_script("");

  for (auto _ : state) {
    e2e::HumanGame game([](size_t, const e2e::Packet &) {});
    const std::string failure = game.start(
        script, {{e2e::full_length_name("turner"), "Alexandrina", false}},
        60000);

    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    /* The first turns settle what the start leaves to do. */
    for (int i = 0; i < 3; i++) {
      game.next_turn();
    }

    const double cpu_before = game.server()->cpu_seconds();
    const long long start = e2e::now_ms();

    for (int i = 0; i < kTurns; i++) {
      if (!game.next_turn()) {
        state.SkipWithError("a turn did not start");
        return;
      }
    }

    const long long wall = e2e::now_ms() - start;
    const double cpu = game.server()->cpu_seconds() - cpu_before;

    state.counters["turn_period_ms"] = static_cast<double>(wall) / kTurns;
    state.counters["server_cpu_ms_per_turn"] = cpu * 1000.0 / kTurns;
  }
}

BENCHMARK(BM_TurnPeriod)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace
