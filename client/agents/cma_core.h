/* City governor agent. */
#ifndef ZYR_CLIENT_CMA_CORE_H
#define ZYR_CLIENT_CMA_CORE_H

struct city;

bool cma_is_city_under_agent(struct city *pcity, void *parameter);
void cma_release_city(struct city *pcity);

#endif
