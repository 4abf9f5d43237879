/* City report columns.  Not written yet. */
#include "cityrepdata.h"

/* PLACEHOLDER: the columns are not written yet. */
void init_city_report_data(void)
{
}
