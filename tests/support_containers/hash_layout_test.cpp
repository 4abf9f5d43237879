// The hash table against a bucket-by-bucket model of its rules: probing,
// reuse of deleted buckets, growth, shrinking and rehashing, and the
// enumeration order by entry number that callers walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hash.h"

namespace {

constexpr uint32_t kSizes[] = {29u,  53u,   97u,   193u,  389u,
                               769u, 1543u, 3079u, 6151u, 12289u};

struct RefHash {
  struct Bucket {
    int used = 0; // 0 unused, 1 used, 2 deleted
    int key = 0;
  };
  std::vector<Bucket> b;
  uint32_t entries = 0, deleted = 0;
  bool frozen = false;

  static uint32_t size_for(uint32_t n)
  {
    for (uint32_t s : kSizes) {
      if (s >= 2 * n) {
        return s;
      }
    }
    return 0; // not reached in these tests
  }

  explicit RefHash(uint32_t nb) : b(nb) {}

  uint32_t hv(int key) const { return static_cast<uint32_t>(key) % b.size(); }

  size_t lookup(int key) const
  {
    uint32_t start = hv(key), i = start;
    long del = -1;
    do {
      const Bucket &bk = b[i];
      if (bk.used == 0) {
        return del >= 0 ? static_cast<size_t>(del) : i;
      }
      if (bk.used == 1 && bk.key == key) {
        return i;
      }
      if (bk.used == 2 && del < 0) {
        del = i;
      }
      i = (i + 1) % b.size();
    } while (i != start);
    return static_cast<size_t>(del);
  }

  void maybe_resize(bool growing)
  {
    if (frozen) {
      return;
    }
    uint32_t nb = static_cast<uint32_t>(b.size());
    if (growing) {
      if (entries + deleted < static_cast<uint32_t>(0.75 * nb)) {
        return;
      }
    } else {
      if (nb <= 29 || entries > static_cast<uint32_t>(0.24 * nb)) {
        return;
      }
    }
    RefHash n(size_for(entries));
    n.frozen = true;
    for (const Bucket &bk : b) {
      if (bk.used == 1) {
        n.insert(bk.key);
      }
    }
    b = n.b;
    deleted = 0;
  }

  bool insert(int key)
  {
    maybe_resize(true);
    Bucket &bk = b[lookup(key)];
    if (bk.used == 1) {
      return false;
    }
    if (bk.used == 2) {
      deleted--;
    }
    bk.used = 1;
    bk.key = key;
    entries++;
    return true;
  }

  bool remove(int key)
  {
    maybe_resize(false);
    Bucket &bk = b[lookup(key)];
    if (bk.used != 1) {
      return false;
    }
    bk.used = 2;
    deleted++;
    entries--;
    return true;
  }

  std::vector<int> order() const
  {
    std::vector<int> out;
    for (const Bucket &bk : b) {
      if (bk.used == 1) {
        out.push_back(bk.key);
      }
    }
    return out;
  }
};

std::vector<int> table_order(const struct hash_table *h)
{
  std::vector<int> out;
  for (unsigned i = 0; i < hash_num_entries(h); i++) {
    out.push_back(*static_cast<const int *>(hash_key_by_number(h, i)));
  }
  return out;
}

} // namespace

TEST(HashLayout, BucketLayoutFollowsTheRulesThroughGrowthAndShrinking)
{
  // Keys live in a fixed pool so that the table may point at them.  The
  // walk grows to several hundred entries, churns with deletes so that
  // deleted marks pile up, and shrinks back down.
  std::vector<int> pool(4000);
  for (size_t i = 0; i < pool.size(); i++) {
    // Spread with collisions: many keys share residues of small primes.
    pool[i] = static_cast<int>((i * 29u) % 3989u + (i % 7u) * 53u);
  }
  struct hash_table *h = hash_new(hash_fval_int, hash_fcmp_int);
  RefHash ref(29);

  uint32_t lcg = 12345;
  auto next = [&lcg]() {
    lcg = lcg * 1103515245u + 12345u;
    return (lcg >> 8) & 0xFFFFu;
  };
  uint32_t max_buckets = 0;
  int same_size_rehashes = 0;
  auto phase = [&](int ops, unsigned insert_per_mille, size_t key_span) {
    for (int op = 0; op < ops; op++) {
      const int *key = &pool[next() % key_span];
      const uint32_t buckets_before = hash_num_buckets(h);
      const uint32_t deleted_before = hash_num_deleted(h);
      if (next() % 1000 < insert_per_mille) {
        ASSERT_EQ(hash_insert(h, key, key), ref.insert(*key)) << op;
      } else {
        ASSERT_EQ(hash_delete_entry(h, key) != nullptr, ref.remove(*key))
            << op;
      }
      ASSERT_EQ(hash_num_buckets(h), ref.b.size()) << op;
      ASSERT_EQ(hash_num_entries(h), ref.entries) << op;
      ASSERT_EQ(hash_num_deleted(h), ref.deleted) << op;
      max_buckets = std::max(max_buckets, hash_num_buckets(h));
      if (hash_num_buckets(h) == buckets_before && deleted_before > 1
          && hash_num_deleted(h) + 1 < deleted_before) {
        same_size_rehashes++;
      }
    }
    EXPECT_EQ(table_order(h), ref.order());
  };

  auto drain = [&](size_t key_span) {
    for (size_t i = 0; i < key_span; i++) {
      ASSERT_EQ(hash_delete_entry(h, &pool[i]) != nullptr, ref.remove(pool[i]))
          << i;
      ASSERT_EQ(hash_num_buckets(h), ref.b.size()) << i;
      ASSERT_EQ(hash_num_deleted(h), ref.deleted) << i;
    }
  };

  phase(1500, 800, 1200); // growth
  phase(3000, 500, 1200); // churn at a large size
  drain(1200);            // shrinking, down to 29 buckets
  EXPECT_EQ(hash_num_buckets(h), 29u);
  EXPECT_EQ(hash_num_entries(h), 0u);
  phase(4000, 500, 300); // churn: deleted marks force rehashes at one size
  phase(2000, 500, 40);  // fewer keys: the table shrinks back
  drain(300);
  EXPECT_GE(max_buckets, 1543u);
  EXPECT_GT(same_size_rehashes, 0);
  EXPECT_EQ(hash_num_buckets(h), 29u);
  hash_free(h);
}
