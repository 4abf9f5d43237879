/* City report columns. */
#ifndef ZYR_CLIENT_CITYREPDATA_H
#define ZYR_CLIENT_CITYREPDATA_H

void init_city_report_data(void);

#endif
