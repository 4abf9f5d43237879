/*
 * report: the historian reports, top cities, wonders and demographics.
 *
 * Placeholder: only what the report request calls is declared so far.
 */
#ifndef ZYR_REPORT_H
#define ZYR_REPORT_H

#include "connection.h"

void report_wonders_of_the_world(struct conn_list *dest);
void report_top_five_cities(struct conn_list *dest);
void report_demographics(struct connection *pconn);

#endif /* ZYR_REPORT_H */
