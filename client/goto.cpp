/* Client goto and patrol.  Not written yet: there is nothing to set up. */
#include "goto.h"

/* PLACEHOLDER: no goto state yet. */
void init_client_goto(void)
{
}

/* PLACEHOLDER: no goto state yet. */
void free_client_goto(void)
{
}
