/* Governor front end: presets, the goal last shown for each city and the
 * texts describing a goal and a result. */
#pragma once

#include "cm.h"

struct city;

void cmafec_init(void);
void cmafec_free(void);

void cmafec_set_fe_parameter(struct city *pcity,
                             const struct cm_parameter *const parameter);
void cmafec_get_fe_parameter(struct city *pcity, struct cm_parameter *dest);

void cmafec_preset_add(const char *descr_name, struct cm_parameter *pparam);
void cmafec_preset_remove(int index);
int cmafec_preset_get_index_of_parameter(
    const struct cm_parameter *const parameter);
char *cmafec_preset_get_descr(int index);
const struct cm_parameter *cmafec_preset_get_parameter(int index);
int cmafec_preset_num(void);

const char *cmafec_get_short_descr_of_city(struct city *pcity);
const char *cmafec_get_short_descr(const struct cm_parameter *const parameter);
const char *
cmafec_get_result_descr(struct city *pcity,
                        const struct cm_result *const result,
                        const struct cm_parameter *const parameter);

/* The growth and completion texts of the result description. */
const char *get_city_growth_string(struct city *pcity, int surplus);
const char *get_prod_complete_string(struct city *pcity, int surplus);
