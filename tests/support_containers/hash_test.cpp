/*
 * Tests the hash table from the bottom up: first the hash and compare functions alone, then how
 * the bucket count grows, shrinks or stays, then duplicates, enumeration and keys held in the
 * pointer itself. The integer tests share one array whose addresses serve as keys and often as
 * data, so a returned pointer shows which entry was found. Bucket counts and some log messages are
 * compared literally, so changing a size limit or a message's wording fails here.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hash.h"
#include "log_capture.h"

namespace {

// Owns the integers that the tables point at. A table hands back the very key pointers it was
// given, so the array has to outlive it.
class HashTest : public LogCaptureTest {
protected:
  void SetUp() override
  {
    LogCaptureTest::SetUp();
    for (int i = 0; i < 1000; i++) {
      // Each value equals its index, so a key read back from a table also tells its place in the
      // array.
      keys[i] = i;
    }
  }
  int keys[1000];
};

TEST(HashFunctions, StringHashTakesCharactersAsSigned)
{
  EXPECT_EQ(hash_string_value(""), 0u);
  EXPECT_EQ(hash_string_value("a"), 97u);
  // Each character multiplies the sum so far by 5 and adds itself: 5 * 97 + 98 = 583.
  EXPECT_EQ(hash_string_value("ab"), 5u * 97u + 98u);
  // 0xE9 counts as -23 and 0xFF as -1, whatever plain char is here.
  EXPECT_EQ(hash_string_value("\xE9"), static_cast<uint32_t>(-23));
  EXPECT_EQ(hash_string_value("a\xFF"), 5u * 97u - 1u);
  // Wrap-around: 14 characters of 'z' overflow 32 bits.
  uint32_t h = 0;
  // The same rule in 32-bit arithmetic. The true sum first passes 32 bits at the twelfth
  // character, where it is 7446289032.
  for (int i = 0; i < 14; i++) {
    h = h * 5u + 122u;
  }
  EXPECT_EQ(hash_string_value("zzzzzzzzzzzzzz"), h);
  EXPECT_EQ(hash_fval_string("ab", 29), (5u * 97u + 98u) % 29u);
  // The remainder is taken from the unsigned value: 4294967273 % 29 is 22, where a signed
  // remainder would be negative.
  EXPECT_EQ(hash_fval_string("\xE9", 29), static_cast<uint32_t>(-23) % 29u);
}

TEST(HashFunctions, IntAndKeyValue)
{
  int a = 100, b = -1, c = 100;
  EXPECT_EQ(hash_fval_int(&a, 29), 100u % 29u);
  // -1 is hashed as the unsigned 4294967295, which keeps the bucket in range: the remainder is 15.
  EXPECT_EQ(hash_fval_int(&b, 29), 0xFFFFFFFFu % 29u);
  EXPECT_EQ(hash_fcmp_int(&a, &c), 0);
  EXPECT_EQ(hash_fcmp_int(&b, &a), -1);
  EXPECT_EQ(hash_fcmp_int(&a, &b), 1);

  // The whole pointer value counts, above 32 bits too.
  const void *high =
      reinterpret_cast<const void *>(static_cast<uintptr_t>(0x100000005ULL));
  const void *low = reinterpret_cast<const void *>(static_cast<uintptr_t>(5));
  // 0x100000005 % 29 is 21. Cutting the pointer to 32 bits would give 5.
  EXPECT_EQ(hash_fval_keyval(high, 29),
            static_cast<unsigned>(0x100000005ULL % 29));
  EXPECT_EQ(hash_fcmp_keyval(high, low), 1);
  EXPECT_EQ(hash_fcmp_keyval(low, high), -1);
  EXPECT_EQ(hash_fcmp_keyval(low, low), 0);
  // Unsigned: a pointer with the top bit set is the larger one.
  const void *top = reinterpret_cast<const void *>(UINTPTR_MAX);
  // A signed comparison would read this pointer as -1 and call it the smaller one.
  EXPECT_EQ(hash_fcmp_keyval(top, low), 1);
}

// The rows sit on both sides of a step. Each gets at least twice as many buckets as entries: 14
// needs 28 and fits in 29, while 15 needs 30 and moves on to 53.
TEST_F(HashTest, SizesFollowThePrimeRule)
{
  struct case_ {
    unsigned nentries;
    unsigned nbuckets;
  } cases[] = {
      {0, 29},  {14, 29},   {15, 53},      {26, 53},
      {27, 97}, {100, 389}, {6144, 12289}, {6145, 24593},
  };
  for (const auto &c : cases) {
    struct hash_table *h =
        hash_new_nentries(hash_fval_int, hash_fcmp_int, c.nentries);
    EXPECT_EQ(hash_num_buckets(h), c.nbuckets) << c.nentries;
    hash_free(h);
  }
  // An explicit bucket count is used as given, not raised to one of the primes.
  struct hash_table *h = hash_new_nbuckets(hash_fval_int, hash_fcmp_int, 10);
  EXPECT_EQ(hash_num_buckets(h), 10u);
  EXPECT_EQ(count_containing("New hash table with 10 buckets"), 1);
  hash_free(h);
}

TEST_F(HashTest, GrowsOnTheTwentySecondInsert)
{
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  EXPECT_EQ(hash_num_buckets(h), 29u);
  for (int i = 0; i < 21; i++) {
    EXPECT_TRUE(hash_insert(h, &keys[i], &keys[i]));
  }
  EXPECT_EQ(hash_num_buckets(h), 29u);
  clear_lines();
  // The limit is checked before the new entry goes in, so the message reports 21 entries although
  // the table holds 22 afterwards.
  EXPECT_TRUE(hash_insert(h, &keys[21], &keys[21]));
  EXPECT_EQ(hash_num_buckets(h), 53u);
  EXPECT_EQ(hash_num_entries(h), 22u);
  EXPECT_EQ(count_containing("Expanding hash table (entry 21 del 0 used 21 "
                             "nbuck 29 new 53 uplimit 21)"),
            1);
  // Buckets depend on the table size, so finding all the keys shows that the rebuild placed them
  // anew.
  for (int i = 0; i < 22; i++) {
    EXPECT_EQ(hash_lookup_data(h, &keys[i]), &keys[i]);
  }
  hash_free(h);
}

TEST_F(HashTest, InsertKeepsReplaceReturnsOld)
{
  struct hash_table *h = hash_new(hash_fval_string, hash_fcmp_string);
  // Equal text at two addresses: the compare function sees one key, while a pointer comparison
  // shows which copy the table holds.
  char key1[] = "alpha", key2[] = "alpha";
  int d1 = 1, d2 = 2, d3 = 3;

  EXPECT_TRUE(hash_insert(h, key1, &d1));
  EXPECT_FALSE(hash_insert(h, key2, &d2));
  EXPECT_EQ(hash_lookup_data(h, "alpha"), &d1);
  EXPECT_EQ(hash_num_entries(h), 1u);

  EXPECT_EQ(hash_replace(h, key2, &d3), &d1);
  EXPECT_EQ(hash_lookup_data(h, "alpha"), &d3);
  EXPECT_EQ(hash_key_by_number(h, 0), key2); // the key pointer is replaced too
  // With no earlier entry there is no old data to return, and the call inserts instead.
  EXPECT_EQ(hash_replace(h, "beta", &d2), nullptr);
  EXPECT_EQ(hash_num_entries(h), 2u);

  EXPECT_TRUE(hash_key_exists(h, "beta"));
  EXPECT_FALSE(hash_key_exists(h, "gamma"));
  EXPECT_EQ(hash_lookup_data(h, "gamma"), nullptr);
  EXPECT_EQ(hash_delete_entry(h, "gamma"), nullptr);
  EXPECT_EQ(hash_delete_entry(h, "beta"), &d2);
  EXPECT_FALSE(hash_key_exists(h, "beta"));
  EXPECT_EQ(hash_num_deleted(h), 1u);
  // A deleted bucket is reused.
  EXPECT_TRUE(hash_insert(h, "beta", &d1));
  EXPECT_EQ(hash_num_entries(h), 2u);
  hash_free(h);
}

TEST_F(HashTest, ShrinksWhenTwelveOrFewerRemainInFiftyThree)
{
  struct hash_table *h = hash_new_nbuckets(hash_fval_int, hash_fcmp_int, 53);
  for (int i = 0; i < 30; i++) {
    ASSERT_TRUE(hash_insert(h, &keys[i], &keys[i]));
  }
  ASSERT_EQ(hash_num_buckets(h), 53u);
  int next = 0;
  // Eighteen deletions bring 30 entries down to 12. Each leaves a mark, so 30 buckets still count
  // as used.
  while (hash_num_entries(h) > 12) {
    EXPECT_EQ(hash_delete_entry(h, &keys[next]), &keys[next]);
    next++;
    EXPECT_EQ(hash_num_buckets(h), 53u) << hash_num_entries(h);
  }
  // This deletion is requested while 12 remain: the table shrinks first.
  clear_lines();
  // The rebuild carries over 12 entries and no marks. Then this deletion runs, leaving 11 entries
  // and one mark.
  EXPECT_EQ(hash_delete_entry(h, &keys[next]), &keys[next]);
  next++;
  EXPECT_EQ(hash_num_buckets(h), 29u);
  EXPECT_EQ(hash_num_entries(h), 11u);
  EXPECT_EQ(hash_num_deleted(h), 1u); // the rebuild dropped the earlier marks
  EXPECT_EQ(count_containing("Shrinking hash table (entry 12 del 18 used 30 "
                             "nbuck 53 new 29 dnlimit 12)"),
            1);
  // A 29-bucket table never shrinks.
  while (hash_num_entries(h) > 0) {
    EXPECT_EQ(hash_delete_entry(h, &keys[next]), &keys[next]);
    next++;
  }
  EXPECT_EQ(hash_num_buckets(h), 29u);
  // 18 + 1 + 11 deletions: each key was removed exactly once, across the shrink too.
  EXPECT_EQ(next, 30);
  hash_free(h);
}

TEST_F(HashTest, DeletedMarksTriggerRehashAtTheSameSize)
{
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  // Keep about 5 entries while cycling through many distinct keys: the
  // deleted marks fill the table, and the rebuild keeps 29 buckets.
  bool rehashed = false;
  for (int i = 0; i < 200; i++) {
    ASSERT_TRUE(hash_insert(h, &keys[i], &keys[i]));
    // From here on each round adds one key and deletes the one five places back, so keys i-4 to i
    // remain.
    if (i >= 5) {
      ASSERT_EQ(hash_delete_entry(h, &keys[i - 5]), &keys[i - 5]);
    }
    EXPECT_EQ(hash_num_buckets(h), 29u);
    // Marks count towards the limit of 21 just as live entries do.
    EXPECT_LT(hash_num_entries(h) + hash_num_deleted(h), 22u);
    if (count_containing("Rehashing hash table") > 0) {
      rehashed = true;
    }
  }
  EXPECT_TRUE(rehashed);
  for (int i = 195; i < 200; i++) {
    EXPECT_EQ(hash_lookup_data(h, &keys[i]), &keys[i]);
  }
  EXPECT_EQ(hash_num_entries(h), 5u);
  hash_free(h);
}

TEST_F(HashTest, EnumerationVisitsEveryKeyOnce)
{
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  for (int i = 0; i < 500; i += 3) {
    // The data is the key's neighbour, so swapping key and data would be noticed.
    hash_insert(h, &keys[i], &keys[i + 1]);
  }
  for (int i = 0; i < 300; i += 9) {
    hash_delete_entry(h, &keys[i]);
  }
  std::set<int> seen;
  // Entry numbers run from 0 without gaps, whatever was deleted before. The table is not changed
  // during the loop.
  for (unsigned n = 0; n < hash_num_entries(h); n++) {
    const int *k = static_cast<const int *>(hash_key_by_number(h, n));
    EXPECT_EQ(hash_value_by_number(h, n), &keys[*k + 1]);
    EXPECT_TRUE(seen.insert(*k).second) << *k;
  }
  std::set<int> expected;
  for (int i = 0; i < 500; i += 3) {
    if (!(i < 300 && i % 9 == 0)) {
      expected.insert(i);
    }
  }
  EXPECT_EQ(seen, expected);

  hash_delete_all_entries(h);
  EXPECT_EQ(hash_num_entries(h), 0u);
  // The table had grown for 167 entries; emptying it also brings it back to 29 buckets.
  EXPECT_EQ(hash_num_buckets(h), 29u);
  hash_free(h);
}

TEST_F(HashTest, KeyValueTableOfPointers)
{
  // Ids stored in the key pointer itself, as an index of records does.
  struct hash_table *h = hash_new(hash_fval_keyval, hash_fcmp_keyval);
  // Sized up front, because a growing vector would move the strings whose addresses the table
  // holds.
  std::vector<std::string> names(100);
  for (uintptr_t i = 0; i < 100; i++) {
    names[i] = "n" + std::to_string(i);
    // The shift leaves the low 32 bits zero, so a hash or comparison of those alone would see one
    // key. Id 0 gives a null key pointer, which is a valid key here.
    EXPECT_TRUE(
        hash_insert(h, reinterpret_cast<const void *>(i << 33), &names[i]));
  }
  for (uintptr_t i = 0; i < 100; i++) {
    EXPECT_EQ(hash_lookup_data(h, reinterpret_cast<const void *>(i << 33)),
              &names[i]);
  }
  EXPECT_EQ(
      hash_lookup_data(h, reinterpret_cast<const void *>(uintptr_t{1} << 32)),
      nullptr);
  hash_free(h);
}

TEST(HashDeath, EntryNumberOutOfRangeIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct hash_table *h = hash_new(hash_fval_string, hash_fcmp_string);
  // One entry has number 0, so 1 is the first number out of range.
  hash_insert(h, "a", "b");
  EXPECT_DEATH(hash_key_by_number(h, 1), "entry_number < h->num_entries");
  hash_free(h);
}

} // namespace
