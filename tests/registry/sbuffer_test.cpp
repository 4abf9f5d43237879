// Block allocator.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sbuffer.h"

TEST(Sbuffer, AllocationsAreAlignedForAnyType)
{
  // The sizes below add up to 402 bytes before the strings and padding, more than one block of
  // 256, so alignment is checked across a change of block too.
  struct sbuffer *sb = sbuf_new_size(256);
  std::vector<char *> blocks;
  for (size_t size : {1u, 3u, 8u, 13u, 24u, 1u, 40u, 7u, 100u, 5u, 200u}) {
    sbuf_strdup(sb, "x"); // unaligned in between
    char *p = static_cast<char *>(sbuf_malloc(sb, size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u)
        << size;
    memset(p, 0xab, size);
    blocks.push_back(p);
  }
  sbuf_free(sb);
}

TEST(Sbuffer, CopiesSurviveLaterAllocationsAndNewBlocks)
{
  // The longest text, such as the one for i = 480, takes 45 bytes with its terminator, so blocks
  // of 64 fill up again and again.
  struct sbuffer *sb = sbuf_new_size(64);
  std::vector<std::pair<char *, std::string>> copies;
  for (int i = 0; i < 500; i++) {
    std::string text = "text " + std::to_string(i)
                       + std::string(static_cast<size_t>(i % 37), '*');
    copies.emplace_back(sbuf_strdup(sb, text.c_str()), text);
  }
  // Compared only after all 500 copies exist, so a block that was moved or reused would show up
  // here.
  for (const auto &c : copies) {
    EXPECT_EQ(c.first, c.second);
  }
  sbuf_free(sb);
}

TEST(Sbuffer, RequestsLargerThanABlockGetTheirOwn)
{
  struct sbuffer *sb = sbuf_new();
  char *small1 = sbuf_strdup(sb, "before");
  std::string big(200000, 'q');
  char *large = sbuf_strdup(sb, big.c_str());
  void *huge = sbuf_malloc(sb, 70000);
  memset(huge, 1, 70000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(huge) % alignof(std::max_align_t), 0u);
  // Small requests go on in the block that was in use.
  char *small2 = sbuf_strdup(sb, "after");
  // Strings are packed without padding: the second starts exactly 7 bytes after the first, 6
  // letters and the terminator, despite the two large requests in between.
  EXPECT_EQ(small2, small1 + strlen("before") + 1);
  EXPECT_EQ(large, big);
  EXPECT_STREQ(small1, "before");
  sbuf_free(sb);

  // The first request of a fresh allocator may be the large one.
  sb = sbuf_new_size(32);
  char *first = sbuf_strdup(sb, big.c_str());
  char *next = sbuf_strdup(sb, "small");
  EXPECT_EQ(first, big);
  EXPECT_STREQ(next, "small");
  sbuf_free(sb);
}
