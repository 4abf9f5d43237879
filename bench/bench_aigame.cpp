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

#include "ai_game.h"

namespace {

constexpr int kPlayers = 30;
constexpr int kTurns = 200;

/* Milliseconds of server CPU of the turn: the server's own measure of
 * each turn's end and the next one's start (the computer players' whole
 * work and the turn's rules), averaged over the turn and its two
 * neighbours; -1 when the game did not get there. */
double turn_ms(const e2e::AiGameResult &r, int turn)
{
  if (turn < 1 || static_cast<size_t>(turn + 1) >= r.turn_seconds.size()) {
    return -1.0;
  }
  const double sum = r.turn_seconds[turn - 1] + r.turn_seconds[turn]
                     + r.turn_seconds[turn + 1];

  return sum * 1000.0 / 3.0;
}

void BM_AiGame30Players(benchmark::State &state)
{
  for (auto _ : state) {
    e2e::AiGameOptions o;

    o.seed = 7;
    o.players = kPlayers;
    o.xsize = 160;
    o.ysize = 100;
    o.turns = kTurns + 5;
    o.timeout_ms = 60 * 60 * 1000;
    o.no_observer = true;

    const e2e::AiGameResult r = e2e::play_ai_game(o);

    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["turn50_ms"] = turn_ms(r, 50);
    state.counters["turn100_ms"] = turn_ms(r, 100);
    state.counters["turn200_ms"] = turn_ms(r, 200);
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
