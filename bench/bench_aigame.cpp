/*
 * A game of 30 computer players on a 160x100 map, played to turn 200 on
 * the real zyrserver without clients.  Reported: the server's CPU time
 * of the turns 50, 100 and 200 in milliseconds (the average of the turn
 * and its two neighbours, as single turns vary with what happens in
 * them) and its peak resident memory.  The goal is 250 ms per turn at turn 200.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "aigame_turns.h"

namespace {

constexpr int kPlayers = 30;
constexpr int kTurns = 200;

void BM_AiGame30Players(benchmark::State &state)
{
  for (auto _ : state) {
    const e2e::AiGameResult r =
        e2e::play_ai_game(aigame_bench_options(kPlayers, 160, 100, kTurns));

    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["turn50_ms"] = aigame_turn_ms(r, 50);
    state.counters["turn100_ms"] = aigame_turn_ms(r, 100);
    state.counters["turn200_ms"] = aigame_turn_ms(r, 200);
    state.counters["peak_MB"] = static_cast<double>(r.peak_kb) / 1024.0;
    double total = 0.0;

    for (double t : r.turn_seconds) {
      total += t;
    }
    state.counters["turns"] = static_cast<double>(r.turn_seconds.size());
    state.counters["total_turn_cpu_s"] = total;
  }
}

} // namespace

BENCHMARK(BM_AiGame30Players)->Iterations(1)->Unit(benchmark::kSecond);
