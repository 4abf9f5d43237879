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

/* ---- added with the operator commands ---------------------------------- */

/* One PACKET_PAGE_MSG ("caption\nheadline\nbody", cut to the message
 * size) to every connection of dest, without position. */
void page_conn_etype(struct conn_list *dest, const char *caption,
                     const char *headline, const char *lines, int event);
/* The same with the event E_REPORT. */
void page_conn(struct conn_list *dest, const char *caption,
               const char *headline, const char *lines);
/* Validator of the setting demography: only row keys and column letters;
 * otherwise *error_message says why. */
bool is_valid_demography(const char *demography, const char **error_message);

#endif /* ZYR_REPORT_H */
