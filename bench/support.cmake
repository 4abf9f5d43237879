# Support library: hash table insert/lookup and random number throughput.
zyr_add_bench(bench_support SOURCES bench_support.cpp LIBS zyr_support)
