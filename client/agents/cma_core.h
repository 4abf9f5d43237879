/* City governor agent. */
#pragma once

struct city;

bool cma_is_city_under_agent(struct city *pcity, void *parameter);
void cma_release_city(struct city *pcity);
