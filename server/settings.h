/*
 * settings: the game settings table.
 *
 * Placeholder: only what the report request calls is declared so far.
 */
#ifndef ZYR_SETTINGS_H
#define ZYR_SETTINGS_H

#include "connection.h"

/* The visible settings as a report page (which: 1 initial, 2 ongoing). */
void report_server_options(struct conn_list *dest, int which);

#endif /* ZYR_SETTINGS_H */
