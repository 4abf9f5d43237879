/*
 * report: PLACEHOLDER bodies until the reports are written: nothing is
 * answered.
 */
#include "report.h"

void report_wonders_of_the_world(struct conn_list *dest)
{
  (void) dest;
}

void report_top_five_cities(struct conn_list *dest)
{
  (void) dest;
}

void report_demographics(struct connection *pconn)
{
  (void) pconn;
}
