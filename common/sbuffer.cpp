// Block allocator: each block begins with a link to the previous block, and
// allocation starts after it.  Records with pointers live in these blocks, so
// allocations are aligned for any type, not just to 4 bytes.

#include "sbuffer.h"

#include <cstddef>
#include <cstring>

#include "log.h"
#include "mem.h"

namespace {

constexpr size_t SBUF_DEFAULT_SIZE = 65536;
constexpr size_t SBUF_ALIGN = alignof(std::max_align_t);

// The link at the start of every block, padded so that the first
// allocation after it is aligned.
struct alignas(SBUF_ALIGN) sbuf_block_header {
  char *prev;
};
constexpr size_t SBUF_HEADER = sizeof(sbuf_block_header);

inline size_t round_up(size_t n, size_t align)
{
  return (n + align - 1) / align * align;
}

} // namespace

struct sbuffer {
  char *buffer;  // the newest block, or none before the first allocation
  size_t size;   // block size
  size_t offset; // next free byte in the newest block
};

struct sbuffer *sbuf_new_size(size_t size)
{
  qv_assert(size > 8);
  struct sbuffer *sb = static_cast<struct sbuffer *>(qv_malloc(sizeof(*sb)));
  sb->buffer = nullptr;
  sb->size = size;
  sb->offset = 0;
  return sb;
}

struct sbuffer *sbuf_new()
{
  return sbuf_new_size(SBUF_DEFAULT_SIZE);
}

// A new block of the given size with its link set.
static char *sbuf_new_block(size_t size, char *prev)
{
  char *block = static_cast<char *>(qv_malloc(size));
  struct sbuf_block_header header = {prev};
  memcpy(block, &header, sizeof(header));
  return block;
}

static char *sbuf_block_prev(const char *block)
{
  struct sbuf_block_header header;
  memcpy(&header, block, sizeof(header));
  return header.prev;
}

static void sbuf_block_set_prev(char *block, char *prev)
{
  struct sbuf_block_header header = {prev};
  memcpy(block, &header, sizeof(header));
}

// Allocates size bytes at the given alignment (1 or SBUF_ALIGN).
static void *sbuf_alloc(struct sbuffer *sb, size_t size, size_t align)
{
  qv_assert(sb != nullptr);
  if (size == 0) {
    size = 1;
  }

  if (sb->size < SBUF_HEADER || size > sb->size - SBUF_HEADER) {
    // Too big for any block: it gets a block of its own, linked in behind
    // the newest block so that the rest of that block stays in use.
    char *block = sbuf_new_block(SBUF_HEADER + size, nullptr);
    if (sb->buffer == nullptr) {
      sb->buffer = block;
      sb->offset = sb->size; // full: the next request starts a new block
    } else {
      sbuf_block_set_prev(block, sbuf_block_prev(sb->buffer));
      sbuf_block_set_prev(sb->buffer, block);
    }
    return block + SBUF_HEADER;
  }

  size_t offset = round_up(sb->offset, align);
  if (sb->buffer == nullptr || offset > sb->size || size > sb->size - offset) {
    sb->buffer = sbuf_new_block(sb->size, sb->buffer);
    offset = SBUF_HEADER;
  }
  void *result = sb->buffer + offset;
  sb->offset = offset + size;
  return result;
}

void *sbuf_malloc(struct sbuffer *sb, size_t size)
{
  return sbuf_alloc(sb, size, SBUF_ALIGN);
}

char *sbuf_strdup(struct sbuffer *sb, const char *str)
{
  size_t len = strlen(str) + 1;
  char *copy = static_cast<char *>(sbuf_alloc(sb, len, 1));
  memcpy(copy, str, len);
  return copy;
}

void sbuf_free(struct sbuffer *sb)
{
  if (sb == nullptr) {
    return;
  }
  char *block = sb->buffer;
  while (block != nullptr) {
    char *prev = sbuf_block_prev(block);
    qv_free(block);
    block = prev;
  }
  qv_free(sb);
}
