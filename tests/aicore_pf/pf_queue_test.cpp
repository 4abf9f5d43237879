// The open queue with priorities beyond 32 bits: the path finder's
// combined cost (fragments x 65536) passes 2^31 on long searches.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "pqueue.h"

namespace {

// Removes every item and checks that they come out in the given order.
void expect_order(struct pqueue *q, std::initializer_list<pq_data_t> order)
{
  for (pq_data_t want : order) {
    pq_data_t got = -1;

    ASSERT_TRUE(pq_remove(q, &got));
    EXPECT_EQ(got, want);
  }
  EXPECT_FALSE(pq_remove(q, nullptr));
}

TEST(PfQueue, PrioritiesBeyond32BitsKeepTheirOrder)
{
  struct pqueue *q = pq_create(2);
  // Each pair differs only above bit 31, or straddles it: truncated to
  // 32 bits they would compare the other way.
  const std::pair<pq_data_t, int64_t> items[] = {
      {1, -(int64_t{40000} * 65536)},     // 40000 fragments
      {2, -(int64_t{30000} * 65536)},     // 30000 fragments
      {3, -(int64_t{40000} * 65536) + 1}, // 40000 fragments, less extra
      {4, int64_t{1} << 40},
      {5, -(int64_t{1} << 40)},
      {6, 0},
  };

  for (const auto &[d, p] : items) {
    pq_insert(q, d, p);
  }
  expect_order(q, {4, 6, 2, 3, 1, 5});
  pq_destroy(q);
}

TEST(PfQueue, EqualWidePrioritiesLeaveInHeapOrder)
{
  // The same sift rules as for small priorities: equal items never pass
  // a parent, so the first inserted leaves first and the last moves up.
  struct pqueue *q = pq_create(2);
  const int64_t p = -(int64_t{50000} * 65536);

  for (pq_data_t d = 1; d <= 6; d++) {
    pq_insert(q, d, p);
  }
  expect_order(q, {1, 6, 5, 4, 3, 2});
  pq_destroy(q);
}

} // namespace
