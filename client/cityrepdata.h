/* City report columns. */
#pragma once

void init_city_report_data(void);
