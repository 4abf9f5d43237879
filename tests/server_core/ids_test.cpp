/* Unit and city ids. */
#include <gtest/gtest.h>

#include "game.h"
#include "srv_main.h"

namespace {

/* One test, as the allocator is one state for the whole process. */
TEST(Ids, IssuedFrom101SkippingTakenOnesUntilNoneIsLeft)
{
  EXPECT_EQ(get_next_id_number(), 101);

  /* Restored ids are skipped; issued ids are taken until released. */
  alloc_id(103);
  EXPECT_TRUE(is_id_allocated(101));
  EXPECT_EQ(get_next_id_number(), 102);
  EXPECT_EQ(get_next_id_number(), 104);
  dealloc_id(102);
  EXPECT_FALSE(is_id_allocated(102));
  EXPECT_TRUE(is_id_allocated(104));

  /* Out-of-range ids change nothing. */
  alloc_id(0);
  alloc_id(70000);
  dealloc_id(-5);
  EXPECT_FALSE(is_id_allocated(0));

  /* With every id taken but one, the counter wraps to it (never to 0). */
  for (int id = 1; id < 65536; id++) {
    alloc_id(id);
  }
  dealloc_id(50);
  EXPECT_EQ(get_next_id_number(), 50);
  /* None left: a clean refusal. */
  EXPECT_EQ(get_next_id_number(), 0);

  reset_used_ids();
  EXPECT_FALSE(is_id_allocated(50));
  EXPECT_EQ(get_next_id_number(), 51);
}

} // namespace
