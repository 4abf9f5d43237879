/*
 * capstr: the protocol capability string.
 */
#include "capstr.h"

#include <cstdlib>

#include "support.h"

char our_capability[MAX_LEN_CAPSTR] = CAPABILITY;

void init_our_capability(void)
{
  const char *s = getenv(CAPABILITY_ENV);

  // Only an unset variable falls back; one set to an empty string yields no capabilities.
  if (!s) {
    s = CAPABILITY;
  }
  sz_strlcpy(our_capability, s);
}
