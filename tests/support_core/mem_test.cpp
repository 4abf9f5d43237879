// Allocation wrappers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "log.h"
#include "mem.h"

// Under AddressSanitizer a failed allocation must come back as null so that
// our own out-of-memory path runs.
extern "C" const char *__asan_default_options()
{
  return "allocator_may_return_null=1";
}

namespace {

// Collects what the allocation wrappers log during a MemTest; SetUp empties it so that entry 0 is
// the test's first warning.
std::vector<std::pair<int, std::string>> mem_log;

void mem_log_cb(int level, const char *message)
{
  mem_log.emplace_back(level, message);
}

class MemTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    log_init(nullptr, LOG_NORMAL, mem_log_cb);
    // This text differs from the wrappers' warnings, so it ends any run of repeats before the list
    // is cleared.
    freelog(LOG_NORMAL, "mem test start %p", static_cast<void *>(this));
    mem_log.clear();
  }
  void TearDown() override { log_init(nullptr, LOG_FATAL, nullptr); }
};

TEST_F(MemTest, ZeroSizeWarnsAndGivesNull)
{
  // The qv_malloc call must stay on the line directly after this one, because the warning reports
  // the caller's line and is compared with this number.
  int line = __LINE__ + 1;
  void *p = qv_malloc(0);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(mem_log.size(), 1u);
  EXPECT_EQ(mem_log[0].first, LOG_NORMAL);
  EXPECT_EQ(mem_log[0].second, "Warning: malloc with size 0 at line "
                                   + std::to_string(line)
                                   + " of mem_test.cpp");

  EXPECT_EQ(qv_calloc(0, 8), nullptr);
  EXPECT_EQ(
      mem_log.back().second.rfind("Warning: calloc with size 0 at line ", 0),
      0u);
}

TEST_F(MemTest, ReallocToZeroFreesBlock)
{
  char *p = static_cast<char *>(qv_malloc(16));
  ASSERT_NE(p, nullptr);
  // ASan reports a leak or double free if the block is not freed exactly once.
  p = static_cast<char *>(qv_realloc(p, 0));
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(mem_log.size(), 1u);
  EXPECT_EQ(
      mem_log[0].second.rfind("Warning: realloc with size 0 at line ", 0), 0u);
}

TEST_F(MemTest, ReallocOfNullAllocatesAndKeepsContents)
{
  char *p = static_cast<char *>(qv_realloc(nullptr, 4));
  ASSERT_NE(p, nullptr);
  // Four bytes take in the terminating null, so the text can still be compared as a string after
  // the block has grown.
  memcpy(p, "abc", 4);
  p = static_cast<char *>(qv_realloc(p, 4096));
  EXPECT_STREQ(p, "abc");
  qv_free(p);
}

TEST_F(MemTest, CallocZeroesAndStrdupCopies)
{
  unsigned char *p = static_cast<unsigned char *>(qv_calloc(10, 3));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 30; i++) {
    EXPECT_EQ(p[i], 0);
  }
  qv_free(p);

  char *s = mystrdup("text");
  EXPECT_STREQ(s, "text");
  qv_free(s);
}

TEST(MemDeathTest, OutOfMemoryIsFatal)
{
  // No system can supply SIZE_MAX / 2 bytes, so the request has to fail. The volatile pointer
  // keeps the compiler from removing an allocation whose result is not used.
  EXPECT_DEATH(
      {
        log_init(nullptr, LOG_FATAL, nullptr);
        void *volatile p = qv_malloc(SIZE_MAX / 2);
        (void)p;
      },
      "Detected fatal error in mem line [0-9]+:\n"
      "0: Out of memory trying to malloc [0-9]+ bytes at line [0-9]+ of "
      "mem_test\\.cpp\\.");
  // Count times size overflows size_t here, so the request must fail and not be met with a small
  // wrapped size.
  EXPECT_DEATH(
      {
        void *volatile p = qv_calloc(SIZE_MAX / 2, 4);
        (void)p;
      },
      "Out of memory trying to calloc");
  // The small first block succeeds, so the failure comes from the resize alone.
  EXPECT_DEATH(
      {
        void *p = qv_malloc(8);
        p = qv_realloc(p, SIZE_MAX / 2);
        (void)p;
      },
      "Out of memory trying to realloc");
}

} // namespace
