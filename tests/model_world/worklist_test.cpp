/*
 * Exercises a list of at most sixteen entries, each stored as a kind in wlefs and an id in wlids,
 * through its append, insert, remove, peek and copy functions. Apart from the test of a fresh
 * list, the tests start from lists built by one helper whose ids count up from 100, so an id read
 * back tells where its entry began. The lists are local values, so no state passes from one test
 * to the next.
 */
#include <gtest/gtest.h>

#include "worklist.h"

namespace {

// Entry i gets id 100 + i and is a unit when i is even: filled(3) holds unit 100, improvement 101,
// unit 102. With n above 16 the append expectation fails.
struct worklist filled(int n)
{
  struct worklist wl;
  init_worklist(&wl);
  for (int i = 0; i < n; i++) {
    EXPECT_TRUE(worklist_append(&wl, 100 + i, i % 2 == 0));
  }
  return wl;
}

TEST(Worklist, InitIsEmptyAndNamed)
{
  struct worklist wl;
  init_worklist(&wl);
  EXPECT_TRUE(wl.is_valid);
  EXPECT_STREQ("a worklist", wl.name);
  EXPECT_TRUE(worklist_is_empty(&wl));
  EXPECT_EQ(0, worklist_length(&wl));
  EXPECT_TRUE(worklist_is_empty(nullptr));
  EXPECT_EQ(0, worklist_length(nullptr));
  int id = -1;
  bool is_unit = true;
  EXPECT_FALSE(worklist_peek(&wl, &id, &is_unit));
}

TEST(Worklist, AppendFillsToSixteenWithoutEndMark)
{
  struct worklist wl = filled(15);
  // Slot 15 still holds the end mark here. The sixteenth entry overwrites it, so a full list has
  // no WEF_END and its length has to be bounded by the array size.
  EXPECT_EQ(WEF_END, wl.wlefs[15]);
  EXPECT_TRUE(worklist_append(&wl, 7, false));
  EXPECT_EQ(16, worklist_length(&wl));
  EXPECT_EQ(WEF_IMPR, wl.wlefs[15]);
  EXPECT_EQ(7, wl.wlids[15]);
  EXPECT_FALSE(worklist_append(&wl, 8, true));
  EXPECT_EQ(16, worklist_length(&wl));
}

TEST(Worklist, InsertAtLengthAppendsBeyondFails)
{
  struct worklist wl = filled(3);
  // Position 4 would leave a gap after three entries, while position 3, the current length, acts
  // as an append.
  EXPECT_FALSE(worklist_insert(&wl, 9, true, 4));
  EXPECT_FALSE(worklist_insert(&wl, 9, true, -1));
  EXPECT_TRUE(worklist_insert(&wl, 9, true, 3));
  EXPECT_EQ(4, worklist_length(&wl));
  EXPECT_EQ(9, wl.wlids[3]);
  EXPECT_EQ(WEF_END, wl.wlefs[4]);

  EXPECT_TRUE(worklist_insert(&wl, 5, false, 0));
  const int want[] = {5, 100, 101, 102, 9};
  ASSERT_EQ(5, worklist_length(&wl));
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(want[i], wl.wlids[i]) << i;
  }
  EXPECT_EQ(WEF_IMPR, wl.wlefs[0]);
  EXPECT_EQ(WEF_UNIT, wl.wlefs[1]);

  struct worklist full = filled(16);
  EXPECT_FALSE(worklist_insert(&full, 1, true, 0));
  struct worklist almost = filled(15);
  EXPECT_TRUE(worklist_insert(&almost, 1, true, 0));
  EXPECT_EQ(16, worklist_length(&almost));
  // Ids 100 to 114 each moved up one slot, so the old last entry is now in slot 15.
  EXPECT_EQ(114, almost.wlids[15]);
}

TEST(Worklist, RemoveShiftsAndEndsList)
{
  struct worklist wl = filled(16);
  worklist_remove(&wl, 15);
  EXPECT_EQ(15, worklist_length(&wl));
  EXPECT_EQ(WEF_END, wl.wlefs[15]);
  EXPECT_EQ(0, wl.wlids[15]);

  worklist_remove(&wl, 16); /* out of range: nothing */
  worklist_remove(&wl, -1);
  EXPECT_EQ(15, worklist_length(&wl));

  worklist_advance(&wl);
  EXPECT_EQ(14, worklist_length(&wl));
  int id = 0;
  bool is_unit = false;
  ASSERT_TRUE(worklist_peek(&wl, &id, &is_unit));
  // Entry 100 left the front; 101 had the odd index 1, so it is an improvement.
  EXPECT_EQ(101, id);
  EXPECT_FALSE(is_unit);
}

TEST(Worklist, PeekIth)
{
  struct worklist wl = filled(2);
  int id = 0;
  bool is_unit = false;
  EXPECT_FALSE(worklist_peek_ith(&wl, &id, &is_unit, 3));
  // With two entries, index 2 is the end mark's slot; 16 lies outside the array.
  EXPECT_FALSE(worklist_peek_ith(&wl, &id, &is_unit, 2));
  EXPECT_FALSE(worklist_peek_ith(&wl, &id, &is_unit, 16));
  EXPECT_FALSE(worklist_peek_ith(&wl, &id, &is_unit, -1));
  ASSERT_TRUE(worklist_peek_ith(&wl, &id, &is_unit, 1));
  EXPECT_EQ(101, id);
  EXPECT_FALSE(is_unit);

  struct worklist full = filled(16);
  ASSERT_TRUE(worklist_peek_ith(&full, &id, &is_unit, 15));
  EXPECT_EQ(115, id);
}

TEST(Worklist, CopyIsWhole)
{
  struct worklist src = filled(4);
  struct worklist dst;
  init_worklist(&dst);
  copy_worklist(&dst, &src);
  EXPECT_EQ(4, worklist_length(&dst));
  // Compares the whole struct, so the slots behind the end mark have to match as well as the four
  // entries.
  EXPECT_EQ(0, memcmp(&src, &dst, sizeof(src)));
}

} // namespace
