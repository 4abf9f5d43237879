// Growable text buffers and growable arrays.
#pragma once

#include <cstddef>

struct astring {
  char *str;      // the buffer, owned
  size_t n;       // size last asked for, terminator included
  size_t n_alloc; // bytes allocated
};

struct athing {
  void *ptr;      // the buffer, owned
  size_t size;    // size of one element in bytes
  size_t n;       // elements last asked for
  size_t n_alloc; // elements allocated
};

#define ASTRING_INIT                                                          \
  {                                                                           \
    nullptr, 0, 0                                                             \
  }

void astr_init(struct astring *astr);
void astr_minsize(struct astring *astr, size_t n);
void astr_free(struct astring *astr);

void ath_init(struct athing *ath, size_t size);
void ath_minnum(struct athing *ath, size_t n);
void ath_free(struct athing *ath);
