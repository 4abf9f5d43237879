/* Text helpers of the client: copies cut to a byte limit at a UTF-8
 * character boundary, so that no character is split. */
#pragma once

#include <cstddef>
#include <cstring>

/* The longest prefix of text, at most max_bytes bytes long, that does
 * not end inside a multi-byte character. */
inline size_t utf8_cut_length(const char *text, size_t max_bytes)
{
  size_t len = strnlen(text, max_bytes + 1);

  if (len <= max_bytes) {
    return len;
  }
  len = max_bytes;
  /* Step back over continuation bytes to the start of the character that
   * would be split, and cut before it. */
  while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) {
    len--;
  }
  return len;
}

/* Copies src into dest (N bytes, terminator included), cut at a
 * character boundary.  Returns the bytes copied. */
template <size_t N>
inline size_t utf8_strlcpy(char (&dest)[N], const char *src)
{
  static_assert(N > 0);
  const size_t len = utf8_cut_length(src, N - 1);

  memmove(dest, src, len);
  dest[len] = '\0';
  return len;
}

/* As utf8_strlcpy, copying at most max_bytes bytes (max_bytes < N). */
template <size_t N>
inline size_t utf8_strlcpy_max(char (&dest)[N], const char *src,
                               size_t max_bytes)
{
  static_assert(N > 0);
  const size_t len =
      utf8_cut_length(src, max_bytes < N - 1 ? max_bytes : N - 1);

  memmove(dest, src, len);
  dest[len] = '\0';
  return len;
}
