// The priority queue against a slot-by-slot model of its sift rules, with
// many equal priorities: the order in which equal items come out steers
// the path finder, so it must follow the rules exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pqueue.h"

namespace {

struct RefHeap {
  std::vector<int16_t> cell{0};
  std::vector<int> prio{0};

  void insert(int16_t d, int p)
  {
    cell.push_back(0);
    prio.push_back(0);
    size_t i = cell.size() - 1;
    while (i > 1 && prio[i / 2] < p) {
      cell[i] = cell[i / 2];
      prio[i] = prio[i / 2];
      i /= 2;
    }
    cell[i] = d;
    prio[i] = p;
  }

  bool remove(int16_t *out)
  {
    if (cell.size() == 1) {
      return false;
    }
    *out = cell[1];
    int16_t d = cell.back();
    int p = prio.back();
    cell.pop_back();
    prio.pop_back();
    size_t n = cell.size(); // heap is slots 1 .. n-1
    if (n == 1) {
      return true;
    }
    size_t i = 1;
    while (2 * i < n) {
      size_t c = 2 * i;
      if (c + 1 < n && prio[c + 1] > prio[c]) {
        c++;
      }
      if (p >= prio[c]) {
        break;
      }
      cell[i] = cell[c];
      prio[i] = prio[c];
      i = c;
    }
    cell[i] = d;
    prio[i] = p;
    return true;
  }
};

} // namespace

TEST(PqueueOrder, EqualPrioritiesLeaveInTheOrderTheSiftRulesGive)
{
  struct pqueue *q = pq_create(3);
  RefHeap ref;
  uint32_t lcg = 99;
  auto next = [&lcg]() {
    lcg = lcg * 1664525u + 1013904223u;
    return lcg >> 16;
  };
  int16_t datum = 0;
  for (int op = 0; op < 20000; op++) {
    if (next() % 3 != 0) {
      int p = static_cast<int>(next() % 4); // few values: many ties
      pq_insert(q, datum, p);
      ref.insert(datum, p);
      datum = static_cast<int16_t>((datum + 1) % 30000);
    } else {
      int16_t got = -1, want = -1;
      bool ok = pq_remove(q, &got);
      ASSERT_EQ(ok, ref.remove(&want)) << op;
      ASSERT_EQ(got, want) << op;
    }
  }
  int16_t got, want;
  while (ref.remove(&want)) {
    ASSERT_TRUE(pq_remove(q, &got));
    ASSERT_EQ(got, want);
  }
  EXPECT_FALSE(pq_remove(q, &got));
  pq_destroy(q);
}
