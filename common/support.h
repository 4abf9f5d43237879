// Portable wrappers over the C library: bounded string copies and
// formatting, case-insensitive comparisons, sleeping, file tests and
// character classes that accept any byte.
#pragma once

#include <cstdarg>
#include <cstddef>

size_t mystrlcpy(char *dest, const char *src, size_t n);
size_t mystrlcat(char *dest, const char *src, size_t n);

// Copy into / append to a char array, bounded by the array's own size.
// Only an array is taken: a pointer does not compile, so the bound can
// never be the size of a pointer.
template <size_t N> inline void sz_strlcpy(char (&dest)[N], const char *src)
{
  (void)mystrlcpy(dest, src, N);
}
template <size_t N> inline void sz_strlcat(char (&dest)[N], const char *src)
{
  (void)mystrlcat(dest, src, N);
}

// Formats into at most n bytes, always terminated.  Returns the length of the
// text when it fits (length < n), else -1 with the text cut to n - 1 bytes.
int my_snprintf(char *str, size_t n, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int my_vsnprintf(char *str, size_t n, const char *format, va_list ap)
    __attribute__((format(printf, 3, 0)));

int mystrcasecmp(const char *str0, const char *str1);
int mystrncasecmp(const char *str0, const char *str1, size_t n);

const char *mystrerror(int errnum);
void myusleep(unsigned long usec);
int my_gethostname(char *buf, size_t len);

bool is_reg_file_for_access(const char *name, bool write_access);

// Character classes and conversions of the current locale; the character is
// taken as an unsigned 8-bit value, so bytes above 127 are safe.
bool my_isalnum(char c);
bool my_isalpha(char c);
bool my_isdigit(char c);
bool my_isprint(char c);
bool my_isspace(char c);
bool my_isupper(char c);
char my_toupper(char c);
char my_tolower(char c);
