/* The server call the map generator makes outside itself, as the tests
 * supply it: the emergency save only says that it was asked for. */
#include <cstdio>

#include "srv_turn.h"

void save_game(const char *filename)
{
  fprintf(stderr, "test stub: save_game(%s)\n", filename);
}
