#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pqueue.h"

namespace {

std::vector<pq_data_t> drain(struct pqueue *q)
{
  std::vector<pq_data_t> out;
  pq_data_t d;
  while (pq_remove(q, &d)) {
    out.push_back(d);
  }
  return out;
}

TEST(PqueueTest, EmptyQueueLeavesOutDatumUntouched)
{
  struct pqueue *q = pq_create(4);
  pq_data_t d = 1234;
  EXPECT_FALSE(pq_remove(q, &d));
  EXPECT_FALSE(pq_peek(q, &d));
  EXPECT_EQ(d, 1234);
  pq_insert(q, 7, 1);
  EXPECT_TRUE(pq_remove(q, nullptr));
  EXPECT_FALSE(pq_remove(q, &d));
  EXPECT_EQ(d, 1234);
  pq_destroy(q);
}

TEST(PqueueTest, HighestPriorityFirst)
{
  struct pqueue *q = pq_create(8);
  const std::pair<pq_data_t, int> items[] = {
      {50, 5}, {90, 9}, {10, 1}, {91, 9}};
  for (auto [d, p] : items) {
    pq_insert(q, d, p);
  }
  pq_data_t top = 0;
  EXPECT_TRUE(pq_peek(q, &top));
  EXPECT_EQ(top, 90); // the second 9 does not pass its equal parent
  // 91 went in below 90 and comes out second.
  EXPECT_EQ(drain(q), (std::vector<pq_data_t>{90, 91, 50, 10}));
  pq_destroy(q);
}

TEST(PqueueTest, EqualPrioritiesComeOutInHeapOrder)
{
  // The sift rules fix the order of equal priorities.  Slots after
  // inserting a..f (all priority 1) are 1:a 2:b 3:c 4:d 5:e 6:f.
  //  remove a: f goes to the top and stays (not below an equal child):
  //            1:f 2:b 3:c 4:d 5:e
  //  remove f: e to the top, stays: 1:e 2:b 3:c 4:d
  //  then d, c, b.
  struct pqueue *q = pq_create(2);
  for (pq_data_t d = 1; d <= 6; d++) {
    pq_insert(q, d, 1);
  }
  EXPECT_EQ(drain(q), (std::vector<pq_data_t>{1, 6, 5, 4, 3, 2}));

  // Mixed priorities, order worked out by hand from the same rules:
  // inserts (datum:priority) 1:3 2:5 3:5 4:3 5:5
  //   1:3 -> [1]
  //   2:5 -> passes 1 -> [2,1]
  //   3:5 -> parent 2 equal, stays -> [2,1,3]
  //   4:3 -> parent slot2 (1:3) equal -> [2,1,3,4]
  //   5:5 -> slot5, parent slot2 (1:3) lower -> moves up; slot1 (2:5) equal
  //          -> [2,5,3,4,1]
  // remove 2: last (1:3) from the top, children 5:5 and 3:5 equal -> pick 2i
  //   (5) -> [5,1,3,4]; at slot2 child slot4 (4:3) equal -> stop.
  // remove 5: last 4:3 from the top; children 1:3, 3:5 -> 3 up -> [3,1,4]
  // remove 3: last 4:3 to top; child 1:3 equal -> stop -> [4,1]
  // remove 4, then 1.
  for (auto [d, p] : std::vector<std::pair<pq_data_t, int>>{
           {1, 3}, {2, 5}, {3, 5}, {4, 3}, {5, 5}}) {
    pq_insert(q, d, p);
  }
  EXPECT_EQ(drain(q), (std::vector<pq_data_t>{2, 5, 3, 4, 1}));
  pq_destroy(q);
}

TEST(PqueueTest, OneSlotQueueGrowsByOne)
{
  struct pqueue *q = pq_create(1);
  EXPECT_EQ(q->avail, 1);
  EXPECT_EQ(q->size, 1);
  for (int i = 1; i <= 5; i++) {
    pq_insert(q, static_cast<pq_data_t>(i), i);
    EXPECT_EQ(q->avail, i + 1);
    EXPECT_EQ(q->size, i + 1);
  }
  EXPECT_EQ(drain(q), (std::vector<pq_data_t>{5, 4, 3, 2, 1}));
  pq_destroy(q);

  q = pq_create(10);
  for (int i = 0; i < 25; i++) {
    pq_insert(q, static_cast<pq_data_t>(i), (i * 7) % 25);
  }
  EXPECT_EQ(q->avail, 30);
  std::vector<pq_data_t> out = drain(q);
  ASSERT_EQ(out.size(), 25u);
  for (size_t i = 1; i < out.size(); i++) {
    EXPECT_GT((out[i - 1] * 7) % 25, (out[i] * 7) % 25);
  }
  pq_destroy(q);
}

TEST(PqueueTest, NegativeDataAndPriorities)
{
  struct pqueue *q = pq_create(4);
  pq_insert(q, -32768, -5);
  pq_insert(q, 32767, -1);
  pq_insert(q, -1, -100);
  EXPECT_EQ(drain(q), (std::vector<pq_data_t>{32767, -32768, -1}));
  pq_destroy(q);
}

TEST(PqueueDeath, NullQueueIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(pq_insert(nullptr, 1, 1), "q != NULL");
}

} // namespace
