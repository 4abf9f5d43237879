/* Every generator at every land share from the smallest to the largest
 * the settings allow, on the largest map and on smaller ones of each
 * topology: the map, the start positions and the game's random state
 * afterwards must be the ones recorded.  A change here means that a pass
 * draws in another order or decides differently. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "mapgen_support.h"
#include "rand.h"

namespace {

/* The map's digest folded with the game's random state. */
std::uint64_t generation_digest()
{
  std::uint64_t h = map_digest();
  const RANDOM_STATE state = get_myrand_state();
  auto add = [&h](std::uint32_t v) {
    h ^= v;
    h *= 1099511628211ULL;
  };

  for (const RANDOM_TYPE v : state.v) {
    add(v);
  }
  add(static_cast<std::uint32_t>(state.j));
  add(static_cast<std::uint32_t>(state.k));
  add(static_cast<std::uint32_t>(state.x));
  add(static_cast<std::uint32_t>(map.num_continents));
  add(static_cast<std::uint32_t>(map.generator));
  return h;
}

struct digest_case {
  int generator, xsize, ysize, topology, nplayers, landmass;
  std::uint64_t want;
};

const digest_case cases[] = {
#include "mapgen_digests.inc"
};

TEST(MapgenDigestTest, EveryGeneratorAndLandShareGivesTheRecordedMap)
{
  const bool print = getenv("ZYR_PRINT_DIGESTS") != nullptr;

  for (const digest_case &c : cases) {
    gen_params p;

    p.generator = c.generator;
    p.xsize = c.xsize;
    p.ysize = c.ysize;
    p.topology = c.topology;
    p.nplayers = c.nplayers;
    p.landmass = c.landmass;
    p.seed = 1000 + c.landmass + c.generator;
    p.randseed = 77;
    generate(p);
    const std::uint64_t got = generation_digest();

    if (print) {
      printf("    {%d, %d, %d, %d, %d, %d, 0x%016llxULL},\n", c.generator,
             c.xsize, c.ysize, c.topology, c.nplayers, c.landmass,
             static_cast<unsigned long long>(got));
    }
    EXPECT_EQ(c.want, got) << describe(p);
    teardown_game();
  }
}

} // namespace
