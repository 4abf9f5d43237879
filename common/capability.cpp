#include "capability.h"

#include <cstring>

#include "log.h"
#include "support.h"

/* Skips the white space at *start and sets *end after the word that begins
 * there (the word ends at white space, a comma or the end of the text). */
static void get_token(const char **start, const char **end)
{
  while (my_isspace(**start)) {
    (*start)++;
  }
  for (*end = *start; **end != '\0' && !my_isspace(**end) && **end != ',';
       (*end)++) {
    /* nothing */
  }
}

bool my_has_capability(const char *cap, const char *capstr, size_t cap_len)
{
  const char *next;

  qv_assert(cap != nullptr && capstr != nullptr);

  for (;;) {
    get_token(&capstr, &next);
    if (*capstr == '+') {
      capstr++;
    }
    /* An empty word from doubled separators never matches. */
    if (next > capstr && static_cast<size_t>(next - capstr) == cap_len
        && strncmp(cap, capstr, cap_len) == 0) {
      return true;
    }
    if (*next == '\0') {
      return false;
    }
    capstr = next + 1;
  }
}

bool has_capability(const char *cap, const char *capstr)
{
  qv_assert(cap != nullptr);
  return my_has_capability(cap, capstr, strlen(cap));
}

bool has_capabilities(const char *ours, const char *theirs)
{
  const char *next;

  qv_assert(ours != nullptr && theirs != nullptr);

  for (;;) {
    get_token(&ours, &next);
    if (*ours == '+' && next - ours > 1
        && !my_has_capability(ours + 1, theirs,
                              static_cast<size_t>(next - ours - 1))) {
      return false;
    }
    if (*next == '\0') {
      return true;
    }
    ours = next + 1;
  }
}
