// Throughput of the support library's hash table and random numbers.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "hash.h"
#include "rand.h"

namespace {

// Times hash table inserts, lookups and churn with int and string keys, and the drawing and
// seeding of random numbers. Each hash benchmark builds its keys before the timed loop and hands
// the table addresses inside that key vector, so the vector must stay unchanged for as long as the
// table exists. The insert benchmarks create and free a table in each pass, while the lookup and
// churn ones keep one table throughout. Results go through DoNotOptimize so that the measured
// calls are not dropped.
std::vector<int> int_keys(int n)
{
  std::vector<int> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    // The largest size used here, 100000, ends at 99999 * 7919 = 791892081, which fits an int; an
    // index above 271181 would overflow.
    keys[static_cast<size_t>(i)] = i * 7919; // spread, as ids are
  }
  return keys;
}

std::vector<std::string> text_keys(int n)
{
  std::vector<std::string> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    // The running number keeps the keys distinct while 97 section names repeat: index 100 gives
    // "section3.entry_100".
    keys.push_back("section" + std::to_string(i % 97) + ".entry_"
                   + std::to_string(i));
  }
  return keys;
}

// Insert n int keys into a new table (with all the growth steps).
void BM_HashInsertInt(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  std::vector<int> keys = int_keys(n);
  for (auto _ : state) {
    struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
    for (int &k : keys) {
      hash_insert(h, &k, &k);
    }
    benchmark::DoNotOptimize(hash_num_entries(h));
    // Freeing is inside the timed loop, so its cost is part of the figure per item.
    hash_free(h);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashInsertInt)->Arg(1000)->Arg(100000);

void BM_HashLookupInt(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  std::vector<int> keys = int_keys(n);
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  for (int &k : keys) {
    hash_insert(h, &k, &k);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_lookup_data(h, &keys[i]));
    // Wrapping by comparison keeps a division out of the timed loop; every key looked up is
    // present.
    if (++i == keys.size()) {
      i = 0;
    }
  }
  hash_free(h);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashLookupInt)->Arg(1000)->Arg(100000);

void BM_HashInsertString(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> keys = text_keys(n);
  for (auto _ : state) {
    // Unlike the int benchmark, the table is told the expected number of entries at creation.
    struct hash_table *h = hash_new_nentries(
        hash_fval_string, hash_fcmp_string, static_cast<unsigned>(n));
    for (const std::string &k : keys) {
      hash_insert(h, k.c_str(), &k);
    }
    benchmark::DoNotOptimize(hash_num_entries(h));
    hash_free(h);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashInsertString)->Arg(10000);

void BM_HashLookupString(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> keys = text_keys(n);
  struct hash_table *h = hash_new(hash_fval_string, hash_fcmp_string);
  for (const std::string &k : keys) {
    hash_insert(h, k.c_str(), &k);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_lookup_data(h, keys[i].c_str()));
    if (++i == keys.size()) {
      i = 0;
    }
  }
  hash_free(h);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashLookupString)->Arg(10000);

// Insert and delete in a steady state: exercises deleted marks and rehashing.
void BM_HashChurn(benchmark::State &state)
{
  std::vector<int> keys = int_keys(4096);
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  size_t i = 0;
  for (auto _ : state) {
    hash_insert(h, &keys[i], &keys[i]);
    // Deletes the key inserted 500 steps earlier: at i = 500 the index is 4096 % 4096 = 0. The
    // first 500 steps name keys not inserted yet; after them the table holds 500 entries at the
    // end of each step.
    hash_delete_entry(h, &keys[(i + 4096 - 500) % 4096]);
    i = (i + 1) % 4096;
  }
  hash_free(h);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashChurn);

void BM_Myrand(benchmark::State &state)
{
  const RANDOM_TYPE size = static_cast<RANDOM_TYPE>(state.range(0));
  // A fixed seed gives each run the same starting state.
  mysrand(12345);
  for (auto _ : state) {
    benchmark::DoNotOptimize(myrand(size));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Myrand)->Arg(2)->Arg(100)->Arg(0x7FFFFFFF);

void BM_Mysrand(benchmark::State &state)
{
  RANDOM_TYPE seed = 1;
  for (auto _ : state) {
    mysrand(seed++);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mysrand);

} // namespace
