/* City governor agent: keeps governed cities arranged as the governor's
 * optimiser says, through ordinary city requests. */
#pragma once

#include "cm.h"

struct city;

/* Size of a stored parameter. */
#define CMA_PARAMETER_SIZE 29

void cma_init(void);
void cma_put_city_under_agent(struct city *pcity,
                              const struct cm_parameter *const parameter);
void cma_release_city(struct city *pcity);
/* Whether the city is governed; copies its parameter when asked. */
bool cma_is_city_under_agent(struct city *pcity,
                             struct cm_parameter *parameter);
bool cma_get_parameter(int attr, int city_id, struct cm_parameter *parameter);
void cma_set_parameter(int attr, int city_id,
                       const struct cm_parameter *parameter);
/* Applies a result once for a city that is not governed; true when the
 * city ended up as the result says. */
bool cma_apply_result(struct city *pcity,
                      const struct cm_result *const result);

/* The agent's counters since cma_init(). */
struct cma_stats {
  int apply_result_ignored;
  int apply_result_applied;
  int refresh_forced;
};
void cma_get_stats(struct cma_stats *stats);
