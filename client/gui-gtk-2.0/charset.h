/* Character sets of the GTK front end: texts inside the client are UTF-8,
 * texts on the wire are in the network character set. */
#pragma once

#include <cstddef>
#include <cstdio>

/* The name of the character set of strings on the wire (malloc'ed). */
extern char *network_charset;

/* The network character set for a value of QUORVAN_NETWORK_ENCODING (NULL
 * when unset) and the locale's character set: the variable when set, else
 * the locale's set, with plain ASCII names read as ISO-8859-1. */
const char *choose_network_charset(const char *env_value,
                                   const char *locale_charset);
/* Sets network_charset from the environment and the locale. */
void init_network_charset(void);

namespace gui_charset {

/* UTF-8 to the network character set: a new copy (qv_malloc) and its
 * length, or NULL and 0 when the text cannot be converted. */
char *put_conv(const char *src, size_t *length);
/* nsrc bytes in the network character set to UTF-8 into dst, always
 * terminated; false when cut to ndst - 1 bytes or not convertible (then
 * dst is empty). */
bool get_conv(char *dst, size_t ndst, const char *src, size_t nsrc);

} // namespace gui_charset

/* A terminated text from the network character set to UTF-8; the caller
 * frees it with g_free. */
char *ntoh_str(const char *src);

/* Writes the formatted UTF-8 text in the locale's character set and
 * flushes the stream. */
void fprintf_utf8(FILE *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Converts a 512-byte command-line string from the locale's character
 * set to UTF-8 in place; left as it is when it cannot be converted. */
void locale_to_utf8_in_place(char *text, size_t size);
