// Growable strings and arrays.
#include <gtest/gtest.h>

#include <cstring>

#include "astring.h"

namespace {

// Drives a growable string and a growable array through a first and a second size request, then
// compares the used size n and the block size n_alloc with the expected ones. Both follow one
// growth rule, counted in bytes for the string and in elements for the array. Initialisation must
// come before any request, and freeing brings back the empty state, though the array keeps its
// element size.
struct GrowCase {
  size_t from_alloc_request; // first minsize
  size_t request;            // second minsize
  size_t alloc;              // allocation after the second
};

TEST(AstringTest, GrowthRule)
{
  const GrowCase cases[] = {
      {0, 5, 15},    // 0 -> max(5, 15)
      {5, 16, 37},   // 15 -> max(16, (45 + 30) / 2)
      {5, 15, 15},   // fits: no growth
      {5, 100, 100}, // larger than the growth step
      {5, 1, 15},    // shrinking never reallocates
  };
  for (const GrowCase &c : cases) {
    astring s = ASTRING_INIT;
    // A first request of 0 is skipped, so that the second one meets a string with nothing
    // allocated yet.
    if (c.from_alloc_request > 0) {
      astr_minsize(&s, c.from_alloc_request);
    }
    astr_minsize(&s, c.request);
    EXPECT_EQ(s.n, c.request);
    EXPECT_EQ(s.n_alloc, c.alloc) << c.from_alloc_request << "->" << c.request;
    memset(s.str, 'x', s.n_alloc); // ASan checks the block really is this big
    astr_free(&s);
    EXPECT_EQ(s.str, nullptr);
    EXPECT_EQ(s.n, 0u);
    EXPECT_EQ(s.n_alloc, 0u);
  }

  astring empty;
  astr_init(&empty);
  astr_free(&empty);
  EXPECT_EQ(empty.n_alloc, 0u);
}

TEST(AstringTest, ContentsSurviveGrowth)
{
  astring s = ASTRING_INIT;
  astr_minsize(&s, 6);
  strcpy(s.str, "hello");
  astr_minsize(&s, 500);
  EXPECT_STREQ(s.str, "hello");
  astr_free(&s);
}

TEST(AthingTest, GrowthInElements)
{
  athing a;
  ath_init(&a, sizeof(int));
  EXPECT_EQ(a.size, sizeof(int));
  ath_minnum(&a, 5);
  EXPECT_EQ(a.n, 5u);
  EXPECT_EQ(a.n_alloc, 15u);
  int *v = static_cast<int *>(a.ptr);
  for (int i = 0; i < 15; i++) {
    v[i] = i;
  }
  // 16 exceeds the 15 elements held, so the step (45 + 30) / 2 = 37 applies and 36 becomes the
  // last valid index. Growth may move the block, so v has to be read again from a.ptr.
  ath_minnum(&a, 16);
  EXPECT_EQ(a.n_alloc, 37u);
  v = static_cast<int *>(a.ptr);
  EXPECT_EQ(v[14], 14);
  v[36] = 1;
  ath_free(&a);
  EXPECT_EQ(a.ptr, nullptr);
  EXPECT_EQ(a.size, sizeof(int));
  EXPECT_EQ(a.n_alloc, 0u);
}

TEST(AthingDeathTest, ZeroElementSize)
{
  athing a;
  EXPECT_DEATH(ath_init(&a, 0), "size > 0");
}

} // namespace
