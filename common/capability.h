/* Capability strings: lists of words separated by white space or commas;
 * a word that begins with "+" is mandatory (the other end must have it).
 * The "+" is not part of the word when words are compared.  Empty words
 * (from doubled separators, or a lone "+") are ignored. */
#pragma once

#include <cstddef>

/* True when capstr holds a word equal to the first cap_len characters of
 * cap (case-sensitive, whole words). */
bool my_has_capability(const char *cap, const char *capstr, size_t cap_len);
/* True when capstr holds the word cap. */
bool has_capability(const char *cap, const char *capstr);
/* True when every mandatory word of ours is in theirs.  One-sided: two ends
 * are compatible when it holds in both directions. */
bool has_capabilities(const char *ours, const char *theirs);
