/*
 * How the computer players' turn grows: games of 5, 10, 20 and 30
 * computer players on maps of 80x50, 160x100 and 200x100, each played to
 * turn 200 on the real zyrserver without clients.  Reported per game: the
 * server's CPU time of turn 200 in milliseconds (the average of the turn
 * and its two neighbours), the players' cities and units at that turn and
 * the time per city.  The time per city should not depend on the map's
 * size.  scripts/aigame-growth prints the counters as a table.
 *
 * A single game: --benchmark_filter='BM_AiGameGrowth/30/160/100$'.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "aigame_turns.h"

namespace {

constexpr int kTurns = 200;

/* The sum over the players of the last game-log count "<what> N" at or
 * before the year. */
int count_at(const std::string &gamelog, const char *what, int year)
{
  std::map<std::string, std::pair<int, int>> last; /* name: year, count */
  const std::string tag = std::string(" ") + what + " ";
  size_t start = 0;

  while (start < gamelog.size()) {
    size_t end = gamelog.find('\n', start);

    if (end == std::string::npos) {
      end = gamelog.size();
    }
    const std::string line = gamelog.substr(start, end - start);

    start = end + 1;
    const size_t info = line.find(" INFO ");
    const size_t at = line.find(tag);

    if (info == std::string::npos || at == std::string::npos || at < info) {
      continue;
    }
    const int line_year = std::atoi(line.c_str());
    /* The name ends where the first count begins. */
    const size_t name_end = line.find(" cities ", info);

    if (line_year > year || name_end == std::string::npos) {
      continue;
    }
    last[line.substr(info + 6, name_end - info - 6)] = {
        line_year, std::atoi(line.c_str() + at + tag.size())};
  }
  int sum = 0;

  for (const auto &entry : last) {
    sum += entry.second.second;
  }
  return sum;
}

void BM_AiGameGrowth(benchmark::State &state)
{
  for (auto _ : state) {
    const e2e::AiGameResult r = e2e::play_ai_game(aigame_bench_options(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)), kTurns));

    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    const int year = e2e::year_after_turns(kTurns);
    const double ms = aigame_turn_ms(r, kTurns);
    const int cities = count_at(r.gamelog, "cities", year);
    const int units = count_at(r.gamelog, "units", year);

    state.counters["turn200_ms"] = ms;
    state.counters["cities"] = cities;
    state.counters["units"] = units;
    state.counters["ms_per_city"] = cities > 0 ? ms / cities : -1.0;
    state.counters["peak_MB"] = static_cast<double>(r.peak_kb) / 1024.0;
  }
}

} // namespace

void growth_games(benchmark::internal::Benchmark *b)
{
  const int sizes[][2] = {{80, 50}, {160, 100}, {200, 100}};

  for (int players : {5, 10, 20, 30}) {
    for (const auto &size : sizes) {
      b->Args({players, size[0], size[1]});
    }
  }
}

BENCHMARK(BM_AiGameGrowth)
    ->Apply(growth_games)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
