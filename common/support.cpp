// Portable wrappers over the C library.
#include "support.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "log.h"
#include "platform.h"

// Returns the full length of src, not the number of bytes stored, so a result of n or more tells
// the caller that the text was cut. With n = 4, "abcdef" leaves "abc" in dest and returns 6.
size_t mystrlcpy(char *dest, const char *src, size_t n)
{
  qv_assert(dest != nullptr);
  qv_assert(src != nullptr);
  qv_assert(n > 0);

  size_t len = strlen(src);
  size_t num_to_copy = (len >= n) ? n - 1 : len;
  // memmove rather than memcpy, so src may overlap dest.
  memmove(dest, src, num_to_copy);
  dest[num_to_copy] = '\0';
  return len;
}

size_t mystrlcat(char *dest, const char *src, size_t n)
{
  qv_assert(dest != nullptr);
  qv_assert(src != nullptr);
  qv_assert(n > 0);

  size_t len_dest = strnlen(dest, n);
  // dest must already end within its n bytes; with len_dest equal to n, the unsigned n - 1 -
  // len_dest below would wrap to a huge count.
  qv_assert(len_dest < n);
  size_t len_src = strlen(src);
  // With n = 8, "hello" and "world" need 10 characters, so only 2 are added: dest becomes
  // "hellowo" and 10 is returned.
  size_t num_to_copy = (len_dest + len_src >= n) ? n - 1 - len_dest : len_src;
  memmove(dest + len_dest, src, num_to_copy);
  dest[len_dest + num_to_copy] = '\0';
  return len_dest + len_src;
}

int my_vsnprintf(char *str, size_t n, const char *format, va_list ap)
{
  qv_assert(str != nullptr);
  qv_assert(n > 0);
  qv_assert(format != nullptr);

  int len = vsnprintf(str, n, format, ap);
  // Keeps str terminated even when vsnprintf fails with a negative result.
  str[n - 1] = '\0';
  if (len < 0 || static_cast<size_t>(len) >= n) {
    // The C library reports the length the text would have had; callers
    // are told that it was cut instead.
    return -1;
  }
  return len;
}

int my_snprintf(char *str, size_t n, const char *format, ...)
{
  va_list ap;

  va_start(ap, format);
  int ret = my_vsnprintf(str, n, format, ap);
  va_end(ap);
  return ret;
}

int mystrcasecmp(const char *str0, const char *str1)
{
  for (;; str0++, str1++) {
    int c0 = static_cast<unsigned char>(my_tolower(*str0));
    int c1 = static_cast<unsigned char>(my_tolower(*str1));
    // Equal characters that are both the terminator end the walk with 0; a shorter text meets its
    // terminator first and sorts before the longer one.
    if (c0 != c1 || c0 == '\0') {
      return c0 - c1;
    }
  }
}

int mystrncasecmp(const char *str0, const char *str1, size_t n)
{
  // Stops after n characters or at a shared terminator, whichever comes first; n = 0 compares as
  // equal.
  for (size_t i = 0; i < n; i++) {
    int c0 = static_cast<unsigned char>(my_tolower(str0[i]));
    int c1 = static_cast<unsigned char>(my_tolower(str1[i]));
    if (c0 != c1 || c0 == '\0') {
      return c0 - c1;
    }
  }
  return 0;
}

const char *mystrerror(int errnum)
{
  return strerror(errnum);
}

void myusleep(unsigned long usec)
{
  platform_sleep_ms(usec / 1000);
}

int my_gethostname(char *buf, size_t len)
{
  (void)buf;
  (void)len;
  return -1;
}

bool is_reg_file_for_access(const char *name, bool write_access)
{
  struct stat tmp;

  if (stat(name, &tmp) == 0) {
    return S_ISREG(tmp.st_mode);
  }
  // A missing file passes only for writing, as it can still be created; any other stat failure
  // refuses the name.
  return write_access && errno == ENOENT;
}

bool my_isalnum(char c)
{
  // The C classification functions accept only unsigned char values and EOF, so a negative char
  // must be converted first; the wrappers below do the same.
  return isalnum(static_cast<unsigned char>(c)) != 0;
}

bool my_isalpha(char c)
{
  return isalpha(static_cast<unsigned char>(c)) != 0;
}

bool my_isdigit(char c)
{
  return isdigit(static_cast<unsigned char>(c)) != 0;
}

bool my_isprint(char c)
{
  return isprint(static_cast<unsigned char>(c)) != 0;
}

bool my_isspace(char c)
{
  return isspace(static_cast<unsigned char>(c)) != 0;
}

bool my_isupper(char c)
{
  return isupper(static_cast<unsigned char>(c)) != 0;
}

char my_toupper(char c)
{
  return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

char my_tolower(char c)
{
  return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}
