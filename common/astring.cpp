// Growable text buffers and arrays.
#include "astring.h"

#include <cstdint>

#include "log.h"
#include "mem.h"

namespace {
// New allocation count: the larger of what is asked and half again the old
// count plus 15.
size_t grown_count(size_t n_alloc, size_t n)
{
  // Growth is geometric, so a buffer that grows a byte at a time is seldom reallocated: an empty
  // one gets 15, and asking 16 of that gives (45 + 30) / 2 = 37.
  size_t n1 = (3 * n_alloc + 30) / 2;
  return n > n1 ? n : n1;
}
} // namespace

void astr_init(struct astring *astr)
{
  qv_assert(astr != nullptr);
  astr->str = nullptr;
  astr->n = 0;
  astr->n_alloc = 0;
}

void astr_minsize(struct astring *astr, size_t n)
{
  qv_assert(astr != nullptr);
  // Records the request even when it is smaller than before; the buffer itself never shrinks here.
  astr->n = n;
  if (astr->n_alloc >= n) {
    return;
  }
  astr->n_alloc = grown_count(astr->n_alloc, n);
  astr->str = static_cast<char *>(qv_realloc(astr->str, astr->n_alloc));
}

void astr_free(struct astring *astr)
{
  qv_assert(astr != nullptr);
  if (astr->n_alloc > 0) {
    qv_assert(astr->str != nullptr);
    qv_free(astr->str);
  }
  // Leaves an empty buffer that can be grown again or freed twice.
  astr_init(astr);
}

void ath_init(struct athing *ath, size_t size)
{
  qv_assert(ath != nullptr);
  qv_assert(size > 0);
  ath->ptr = nullptr;
  ath->size = size;
  ath->n = 0;
  ath->n_alloc = 0;
}

void ath_minnum(struct athing *ath, size_t n)
{
  qv_assert(ath != nullptr);
  qv_assert(ath->size > 0);
  ath->n = n;
  if (ath->n_alloc >= n) {
    return;
  }
  size_t n_alloc = grown_count(ath->n_alloc, n);
  // A byte count that wrapped would allocate less than n_alloc claims.
  if (n_alloc > SIZE_MAX / ath->size) {
    handle_alloc_failure(SIZE_MAX, "realloc", __LINE__, "astring");
  }
  ath->n_alloc = n_alloc;
  ath->ptr = qv_realloc(ath->ptr, ath->size * ath->n_alloc);
}

void ath_free(struct athing *ath)
{
  qv_assert(ath != nullptr);
  size_t size = ath->size;
  if (ath->n_alloc > 0) {
    qv_free(ath->ptr);
  }
  // Keeps the element size, which ath_init requires to be above 0.
  ath_init(ath, size);
}
