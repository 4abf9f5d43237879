/* PLACEHOLDER bodies until the city governor is built: the governor keeps
 * no caches yet, so there is nothing to set up or release. */
#include "cm.h"

void cm_init()
{
}

void cm_free()
{
}
