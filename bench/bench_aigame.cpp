/*
 * A game of 30 computer players on a 160x100 map, played to turn 200 on
 * the real zyrserver with one observer.  Reported: the server's CPU time
 * of the turns 50, 100 and 200 (from the start of that turn to the start
 * of the next, in milliseconds; the average of the turn and its two
 * neighbours, as single turns vary with what happens in them) and its
 * peak resident memory.  The goal is 250 ms per turn at turn 200.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "ai_game.h"

namespace {

constexpr int kPlayers = 30;
constexpr int kTurns = 200;

/* Milliseconds of server CPU from the start of turn `turn - 1` to that of
 * turn `turn + 2`, divided by 3; -1 when the game did not get there. */
double turn_ms(const e2e::AiGameResult &r, int turn)
{
  const e2e::TurnRecord *from = nullptr;
  const e2e::TurnRecord *to = nullptr;

  for (const e2e::TurnRecord &t : r.turns) {
    if (t.turn == turn - 1) {
      from = &t;
    }
    if (t.turn == turn + 2) {
      to = &t;
    }
  }
  if (!from || !to) {
    return -1.0;
  }
  return (to->server_cpu - from->server_cpu) * 1000.0 / 3.0;
}

void BM_AiGame30Players(benchmark::State &state)
{
  for (auto _ : state) {
    e2e::AiGameOptions o;

    o.seed = 7;
    o.players = kPlayers;
    o.xsize = 160;
    o.ysize = 100;
    o.turns = kTurns + 2;
    o.timeout_ms = 60 * 60 * 1000;

    const e2e::AiGameResult r = e2e::play_ai_game(o);

    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["turn50_ms"] = turn_ms(r, 50);
    state.counters["turn100_ms"] = turn_ms(r, 100);
    state.counters["turn200_ms"] = turn_ms(r, 200);
    state.counters["peak_MB"] = static_cast<double>(r.peak_kb) / 1024.0;
    state.counters["turns"] = static_cast<double>(r.turns.size());
    state.counters["total_cpu_s"] = r.turns.empty() ? 0.0 : r.turns.back().server_cpu;
  }
}

}  // namespace

BENCHMARK(BM_AiGame30Players)->Iterations(1)->Unit(benchmark::kSecond);
