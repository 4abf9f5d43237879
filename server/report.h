/*
 * report: the historian reports, top cities, wonders and demographics.
 *
 * Placeholder: only what the report request calls is declared so far.
 */
#pragma once

#include "connection.h"

void report_wonders_of_the_world(struct conn_list *dest);
void report_top_five_cities(struct conn_list *dest);
void report_demographics(struct connection *pconn);

/* The historians' rankings, published in turn by the history report. */
enum historian_type {
  HISTORIAN_RICHEST = 0,
  HISTORIAN_ADVANCED = 1,
  HISTORIAN_MILITARY = 2,
  HISTORIAN_HAPPIEST = 3,
  HISTORIAN_LARGEST = 4,
  HISTORIAN_LAST = 5
};

/* PLACEHOLDER until the reports are written: draws the historian's name
 * as the report will, but publishes nothing. */
void historian_generic(int which_news);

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
