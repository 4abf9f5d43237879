/*
 * gamelog: PLACEHOLDER bodies until the game log is written: nothing is
 * logged.
 */
#include "gamelog.h"

void gamelog_init(const char *filename)
{
  (void) filename;
}

void gamelog_set_level(int level)
{
  (void) level;
}

void gamelog(int level, const char *message, ...)
{
  (void) level;
  (void) message;
}
