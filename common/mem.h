// Allocation wrappers: every allocation goes through them; running out of
// memory is fatal and reports the caller's file and line.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "log.h"

void *qv_real_malloc(size_t size, const char *called_as, int line,
                     const char *file);
void *qv_real_realloc(void *ptr, size_t size, const char *called_as, int line,
                      const char *file);
void *qv_real_calloc(size_t nelem, size_t elsize, const char *called_as,
                     int line, const char *file);
char *real_mystrdup(const char *str, const char *called_as, int line,
                    const char *file);
[[noreturn]] void handle_alloc_failure(size_t size, const char *called_as,
                                       int line, const char *file);

#define qv_malloc(size)                                                       \
  qv_real_malloc((size), "malloc", __LINE__, log_base_name(__FILE__))
#define qv_realloc(ptr, size)                                                 \
  qv_real_realloc((ptr), (size), "realloc", __LINE__, log_base_name(__FILE__))
#define qv_calloc(n, esz)                                                     \
  qv_real_calloc((n), (esz), "calloc", __LINE__, log_base_name(__FILE__))
#define mystrdup(str)                                                         \
  real_mystrdup((str), "strdup", __LINE__, log_base_name(__FILE__))

// Releases a block from the wrappers above (null is fine).
inline void qv_free(void *ptr)
{
  free(ptr);
}
