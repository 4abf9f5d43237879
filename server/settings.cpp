/*
 * settings: PLACEHOLDER bodies until the settings table is written.
 */
#include "settings.h"

/* PLACEHOLDER: no settings page is sent yet. */
void report_server_options(struct conn_list *dest, int which)
{
  (void) dest;
  (void) which;
}
