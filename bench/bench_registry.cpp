// Loads a generated section file of about 5 MB, written plain and with
// gzip, and reads the same plain file with read() and the gzip file with
// zlib (what zcat does) for comparison.  Bytes per second count the plain
// text in every case.  The loads also report the memory a loaded file
// holds (held_mb: heap in use after the load less before it).

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "registry.h"

namespace {

constexpr size_t TARGET_BYTES = 5 * 1000 * 1000;

struct generated_files {
  std::string dir;
  std::string plain;
  std::string gzip;
  size_t plain_size = 0;
};

size_t file_size(const std::string &name)
{
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// A saved-game-like file: settings, map rows, and per player tables of
// cities and units with long route strings and vectors.
void fill(struct section_file *file, int players)
{
  for (int i = 0; i < 60; i++) {
    secfile_insert_int(file, i * 37, "game.setting%d", i);
  }
  std::string row(200, 'g');
  for (int y = 0; y < 200; y++) {
    for (size_t x = 0; x < row.size(); x++) {
      row[x] = "gdfhmpst+:"[(x * 7 + static_cast<size_t>(y) * 3) % 10];
    }
    secfile_insert_str(file, row.c_str(), "map.t%03d", y);
  }
  for (int p = 0; p < players; p++) {
    secfile_insert_str(file, "Player name", "player%d.name", p);
    secfile_insert_str_comment(file, "A \"quoted\"\nnation", "motto",
                               "player%d.nation", p);
    for (int v = 0; v < 20; v++) {
      secfile_insert_int(file, v * p,
                         v == 0 ? "player%d.research" : "player%d.research,%d",
                         p, v);
    }
    for (int c = 0; c < 60; c++) {
      secfile_insert_str(file, "City of the plains", "player%d.c%d.name", p,
                         c);
      secfile_insert_int(file, c * 3 % 200, "player%d.c%d.x", p, c);
      secfile_insert_int(file, c * 5 % 200, "player%d.c%d.y", p, c);
      secfile_insert_int(file, c % 20, "player%d.c%d.size", p, c);
      secfile_insert_str(file, "1101001110100111010",
                         "player%d.c%d.improvements", p, c);
    }
    std::string route;
    for (int u = 0; u < 150; u++) {
      route.assign(static_cast<size_t>(u % 40) * 5, '0');
      for (size_t k = 0; k < route.size(); k++) {
        route[k] = static_cast<char>('0' + (k + static_cast<size_t>(u)) % 8);
      }
      secfile_insert_int(file, u + 100, "player%d.u%d.id", p, u);
      secfile_insert_int(file, u % 11, "player%d.u%d.type", p, u);
      secfile_insert_int(file, -u, "player%d.u%d.hp", p, u);
      secfile_insert_str(file, route.c_str(), "player%d.u%d.route", p, u);
    }
  }
}

const generated_files &files()
{
  static generated_files g = [] {
    generated_files r;
    char tmpl[] = "/tmp/zyr_bench_secfileXXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      abort();
    }
    r.dir = tmpl;
    r.plain = r.dir + "/big.sec";
    r.gzip = r.dir + "/big.sec.gz";
    // Measure a small file, then write one with enough players to reach
    // the size (more when the estimate falls short).
    auto write = [&r](int players) {
      struct section_file file;
      section_file_init(&file);
      fill(&file, players);
      if (!section_file_save(&file, r.plain.c_str(), 0)
          || !section_file_save(&file, r.gzip.c_str(), 6)) {
        abort();
      }
      section_file_free(&file);
      r.plain_size = file_size(r.plain);
    };
    write(4);
    size_t small = r.plain_size;
    write(8);
    size_t per_player = (r.plain_size - small) / 4;
    int players =
        8 + static_cast<int>((TARGET_BYTES - r.plain_size) / per_player) + 1;
    for (write(players); r.plain_size < TARGET_BYTES; write(++players)) {
    }
    static char dir_to_remove[sizeof(tmpl)];
    memcpy(dir_to_remove, tmpl, sizeof(tmpl));
    atexit([] {
      std::string cmd = std::string("rm -rf '") + dir_to_remove + "'";
      (void)system(cmd.c_str());
    });
    return r;
  }();
  return g;
}

void BM_PlainRead(benchmark::State &state)
{
  const generated_files &g = files();
  std::vector<char> buf(g.plain_size + 1);
  for (auto _ : state) {
    int fd = open(g.plain.c_str(), O_RDONLY);
    size_t total = 0;
    ssize_t n;
    while ((n = read(fd, buf.data() + total, buf.size() - total)) > 0) {
      total += static_cast<size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * g.plain_size));
}

void BM_ZcatRead(benchmark::State &state)
{
  const generated_files &g = files();
  std::vector<char> buf(g.plain_size + 1);
  for (auto _ : state) {
    gzFile gz = gzopen(g.gzip.c_str(), "rb");
    size_t total = 0;
    int n;
    while ((n = gzread(gz, buf.data() + total,
                       static_cast<unsigned>(buf.size() - total)))
           > 0) {
      total += static_cast<size_t>(n);
    }
    gzclose(gz);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * g.plain_size));
}

// Bytes the allocator has handed out and not got back (small blocks and
// mapped ones): what a loaded file holds, whatever the allocator keeps
// for reuse.
double heap_in_use()
{
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd);
}

void load_bench(benchmark::State &state, const std::string &name)
{
  const generated_files &g = files();
  double held = 0;
  int entries = 0;
  for (auto _ : state) {
    const double before = heap_in_use();
    struct section_file file;
    if (!section_file_load(&file, name.c_str())) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(file.num_entries);
    entries = file.num_entries;
    held = std::max(held, heap_in_use() - before);
    section_file_free(&file);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * g.plain_size));
  state.counters["file_bytes"] = static_cast<double>(file_size(name));
  state.counters["held_mb"] = held / 1e6;
  state.counters["entries"] = entries;
}

void BM_LoadPlain(benchmark::State &state)
{
  load_bench(state, files().plain);
}

void BM_LoadGzip(benchmark::State &state)
{
  load_bench(state, files().gzip);
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZcatRead)->Unit(benchmark::kMillisecond);
