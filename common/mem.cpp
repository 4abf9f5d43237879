// Allocation wrappers.
#include "mem.h"

#include <cstdint>
#include <cstring>

#include "log.h"

// Backs allocations with a fatal check, so a caller gets memory or the program ends; null comes
// back only when the requested size is zero. The calloc and strdup wrappers go through the malloc
// one, which keeps the zero-size and failure rules in one place. The caller's line and file are
// passed down for the final message.
void handle_alloc_failure(size_t size, const char *called_as, int line,
                          const char *file)
{
  real_die("mem", __LINE__,
           "Out of memory trying to %s %lu bytes at line %d of %s.", called_as,
           static_cast<unsigned long>(size), line, file);
}

void *qv_real_malloc(size_t size, const char *called_as, int line,
                     const char *file)
{
  if (size == 0) {
    freelog(LOG_NORMAL, "Warning: %s with size %lu at line %d of %s",
            called_as, 0UL, line, file);
    return nullptr;
  }
  void *ptr = malloc(size);
  if (ptr == nullptr) {
    handle_alloc_failure(size, called_as, line, file);
  }
  return ptr;
}

void *qv_real_realloc(void *ptr, size_t size, const char *called_as, int line,
                      const char *file)
{
  if (ptr == nullptr) {
    return qv_real_malloc(size, called_as, line, file);
  }
  if (size == 0) {
    freelog(LOG_NORMAL, "Warning: %s with size %lu at line %d of %s",
            called_as, 0UL, line, file);
    // A zero size acts as a release: the old block is gone and the caller must drop its pointer.
    free(ptr);
    return nullptr;
  }
  void *new_ptr = realloc(ptr, size);
  if (new_ptr == nullptr) {
    handle_alloc_failure(size, called_as, line, file);
  }
  return new_ptr;
}

void *qv_real_calloc(size_t nelem, size_t elsize, const char *called_as,
                     int line, const char *file)
{
  // A product that does not fit is a request no allocator can satisfy.
  if (elsize != 0 && nelem > SIZE_MAX / elsize) {
    // With a 64-bit size_t, 2^61 elements of 16 bytes would wrap to 0. SIZE_MAX is reported since
    // the true product cannot be held.
    handle_alloc_failure(SIZE_MAX, called_as, line, file);
  }
  size_t size = nelem * elsize;
  void *ptr = qv_real_malloc(size, called_as, line, file);
  if (ptr != nullptr) {
    memset(ptr, 0, size);
  }
  return ptr;
}

char *real_mystrdup(const char *str, const char *called_as, int line,
                    const char *file)
{
  qv_assert(str != nullptr);
  // Counting the terminator keeps the size at 1 or more, so the malloc wrapper cannot return null
  // here.
  size_t len = strlen(str) + 1;
  char *dest = static_cast<char *>(qv_real_malloc(len, called_as, line, file));
  memcpy(dest, str, len);
  return dest;
}
