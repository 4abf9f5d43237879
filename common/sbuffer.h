// Block allocator for many small records and strings that are all freed at
// once (the names, values and records of a section file).
#pragma once

#include <cstddef>

// Private to sbuffer.cpp.
struct sbuffer;

// An allocator with blocks of 65536 bytes.
struct sbuffer *sbuf_new();
// An allocator with blocks of the given size (above 8 bytes).
struct sbuffer *sbuf_new_size(size_t size);
// Memory aligned for any type.  A request that does not fit in a block gets
// a block of its own.
void *sbuf_malloc(struct sbuffer *sb, size_t size);
// An unaligned copy of the text.
char *sbuf_strdup(struct sbuffer *sb, const char *str);
// Frees every block and the allocator.
void sbuf_free(struct sbuffer *sb);
