// The game generator against a plain transcription of its rules: seeding,
// warm-up, one step, rejection sampling, over seeds and sizes at the edges
// of the divisor arithmetic.  Any drift changes every game that follows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rand.h"

namespace {

struct RefRand {
  uint32_t v[56];
  int j, k, x;

  uint32_t step()
  {
    uint32_t n = v[j] + v[k];
    x = (x + 1) % 56;
    v[x] = n;
    j = (j + 1) % 56;
    k = (k + 1) % 56;
    return n;
  }

  uint32_t draw(uint32_t size)
  {
    uint32_t divisor = 1, limit = 4294967295u;
    if (size > 1) {
      divisor = 4294967295u / size;
      limit = size * divisor - 1;
    }
    for (int steps = 1; steps <= 10001; steps++) {
      uint32_t r = step();
      if (steps == 10001) {
        return 0;
      }
      if (r <= limit) {
        return size <= 1 ? 0 : r / divisor;
      }
    }
    return 0;
  }

  void seed(uint32_t s)
  {
    v[0] = s;
    for (int i = 1; i < 56; i++) {
      v[i] = 3 * v[i - 1] + 257;
    }
    j = 0;
    k = 31;
    x = 55;
    for (int i = 0; i < 10000; i++) {
      (void)draw(4294967295u);
    }
  }
};

} // namespace

TEST(RandSequence, DrawsMatchTheRulesOverSeedsAndSizes)
{
  const std::vector<uint32_t> sizes = {
      0u,          1u,          2u,          3u,          7u,
      100u,        1000u,       65536u,      0x7FFFFFFFu, 0x80000000u,
      0x80000001u, 0xAAAAAAABu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
    RefRand ref;
    ref.seed(seed);
    mysrand(seed);
    for (int i = 0; i < 3000; i++) {
      uint32_t size = sizes[static_cast<size_t>(i) % sizes.size()];
      ASSERT_EQ(myrand(size), ref.draw(size))
          << "seed " << seed << " draw " << i;
    }
    RANDOM_STATE s = get_myrand_state();
    EXPECT_EQ(s.j, ref.j);
    EXPECT_EQ(s.k, ref.k);
    EXPECT_EQ(s.x, ref.x);
    for (int i = 0; i < 56; i++) {
      EXPECT_EQ(s.v[i], ref.v[i]) << i;
    }
  }
}

TEST(RandSequence, DrawsMatchTheRulesWhateverSizesFollowEachOther)
{
  // Sizes that come back (as in a loop over a box) and sizes that never
  // repeat, of every magnitude.
  RefRand ref;
  ref.seed(99);
  mysrand(99);
  uint32_t lcg = 1;
  for (int i = 0; i < 20000; i++) {
    lcg = lcg * 1664525u + 1013904223u;
    const uint32_t size =
        i % 3 == 0 ? 40u + static_cast<uint32_t>(i % 7) : lcg >> (lcg % 32);
    ASSERT_EQ(myrand(size), ref.draw(size))
        << "draw " << i << " size " << size;
  }
}

TEST(RandSequence, RestoredStateContinuesAcrossAPrivateSequence)
{
  // The map generator's pattern: save, seed its own, restore.
  mysrand(777);
  (void)myrand(50);
  RANDOM_STATE saved = get_myrand_state();
  std::vector<uint32_t> expect;
  for (int i = 0; i < 20; i++) {
    expect.push_back(myrand(1000));
  }
  ASSERT_TRUE(set_myrand_state(saved));
  mysrand(4242);
  for (int i = 0; i < 100; i++) {
    (void)myrand(6);
  }
  ASSERT_TRUE(set_myrand_state(saved));
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(myrand(1000), expect[static_cast<size_t>(i)]) << i;
  }
}
