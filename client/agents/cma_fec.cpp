/* Governor front end: named presets, the per-city front-end parameter and
 * the description texts. */
#include "cma_fec.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "agents.h"
#include "attribute_store.h"
#include "city.h"
#include "cma_core.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "shared.h"
#include "support.h"
#include "unittype.h"

namespace {

// Holds the named governor presets in memory and produces the texts that describe a city's goal
// and the outcome of a result. The goal last shown for a city is kept apart from the presets: it
// goes through the agent's parameter functions into the attribute store, under a key of its own. A
// preset is known by its index, and a parameter gets its name by being compared with the presets.
// The text functions return static buffers, string constants or pointers into the list, so callers
// copy what they want to keep.
constexpr size_t MAX_PRESET_DESCR = 80; /* 79 characters */

struct cma_preset {
  char descr[MAX_PRESET_DESCR];
  struct cm_parameter parameter;
};

/* Front of the list first. */
std::deque<struct cma_preset> preset_list;

// Passes length 0, which attribute_set takes as a deletion; otherwise the entry would outlive the
// city under its id.
void city_remove(int city_id)
{
  attr_city_set(ATTR_CITY_CMAFE_PARAMETER, city_id, 0, nullptr);
}

// Taking the array by reference keeps its size, so sizeof(buffer) is 50 here and not the size of a
// pointer.
const char *turns_text(char (&buffer)[50], int turns)
{
  my_snprintf(buffer, sizeof(buffer), turns == 1 ? "%d turn" : "%d turns",
              turns);
  return buffer;
}

} // namespace

void cmafec_init(void)
{
  struct agent self = {};

  sz_strlcpy(self.name, "CMA");
  self.level = 1;
  self.city_callbacks[CB_REMOVE] = city_remove;
  register_agent(&self);
}

// Ends the life of every pointer handed out by the preset getters. The per-city parameters are in
// the attribute store and stay.
void cmafec_free(void)
{
  preset_list.clear();
}

void cmafec_set_fe_parameter(struct city *pcity,
                             const struct cm_parameter *const parameter)
{
  cma_set_parameter(ATTR_CITY_CMAFE_PARAMETER, pcity->id, parameter);
}

// Tries three sources in order: the parameter governing the city, the one stored for the front
// end, then defaults. The first and the last are written back, so dest and the stored copy agree
// on return.
void cmafec_get_fe_parameter(struct city *pcity, struct cm_parameter *dest)
{
  struct cm_parameter parameter;

  if (cma_is_city_under_agent(pcity, &parameter)) {
    cm_copy_parameter(dest, &parameter);
    // Once the city is released, this copy is what the next call finds.
    cmafec_set_fe_parameter(pcity, dest);
  } else if (!cma_get_parameter(ATTR_CITY_CMAFE_PARAMETER, pcity->id, dest)) {
    for (int i = 0; i < NUM_STATS; i++) {
      dest->minimal_surplus[i] = 0;
      dest->factor[i] = 1;
    }
    dest->happy_factor = 1;
    dest->require_happy = false;
    dest->allow_disorder = false;
    dest->allow_specialists = true;
    dest->factor_target = FT_SURPLUS;
    cmafec_set_fe_parameter(pcity, dest);
  }
}

// New presets go to index 0 and push the others up by one: adding A and then B leaves B at 0 and A
// at 1. Indexes taken earlier no longer fit.
void cmafec_preset_add(const char *descr_name, struct cm_parameter *pparam)
{
  struct cma_preset preset;

  sz_strlcpy(preset.descr, descr_name);
  cm_copy_parameter(&preset.parameter, pparam);
  preset_list.push_front(preset);
}

// Presets behind the removed one move down by one. Erasing inside a deque can also invalidate
// pointers to the presets that remain.
void cmafec_preset_remove(int index)
{
  qv_assert(index >= 0 && index < cmafec_preset_num());
  preset_list.erase(preset_list.begin() + index);
}

// Points at the preset's own text, so writing through it renames the preset.
char *cmafec_preset_get_descr(int index)
{
  qv_assert(index >= 0 && index < cmafec_preset_num());
  return preset_list[index].descr;
}

const struct cm_parameter *cmafec_preset_get_parameter(int index)
{
  qv_assert(index >= 0 && index < cmafec_preset_num());
  return &preset_list[index].parameter;
}

// Searches from the front, so among equal presets the one added last gives the name.
int cmafec_preset_get_index_of_parameter(
    const struct cm_parameter *const parameter)
{
  for (int i = 0; i < cmafec_preset_num(); i++) {
    if (cm_are_parameter_equal(&preset_list[i].parameter, parameter)) {
      return i;
    }
  }
  return -1;
}

int cmafec_preset_num(void)
{
  return static_cast<int>(preset_list.size());
}

// Asks the agent, not the stored front-end parameter: a released city reads "none" even while its
// last goal is still stored.
const char *cmafec_get_short_descr_of_city(struct city *pcity)
{
  struct cm_parameter parameter;

  if (!cma_is_city_under_agent(pcity, &parameter)) {
    return "none";
  }
  return cmafec_get_short_descr(&parameter);
}

const char *cmafec_get_short_descr(const struct cm_parameter *const parameter)
{
  const int index = cmafec_preset_get_index_of_parameter(parameter);

  return index == -1 ? "custom" : cmafec_preset_get_descr(index);
}

const char *get_city_growth_string(struct city *pcity, int surplus)
{
  static char buffer[50];

  // Also keeps zero away from the divisions below.
  if (surplus == 0) {
    sz_strlcpy(buffer, "never");
    return buffer;
  }

  // The stock after the next turn change, which is why reaching the size here already counts as
  // one turn.
  const int stock = pcity->food_stock + surplus;
  const int size = city_granary_size(pcity->size);
  int turns;

  if (stock >= size) {
    turns = 1;
  } else if (surplus > 0) {
    // Rounds the remaining turns up and adds the one already in stock. With 5 food, surplus 3 and
    // a granary of 20, stock is 8 and 11 / 3 + 2 = 5 turns.
    turns = ((size - stock - 1) / surplus) + 1 + 1;
  } else if (stock < 0) {
    turns = -1;
  } else {
    turns = stock / surplus;
  }
  return turns_text(buffer, turns);
}

const char *get_prod_complete_string(struct city *pcity, int surplus)
{
  static char buffer[50];

  if (surplus <= 0) {
    sz_strlcpy(buffer, "never");
    return buffer;
  }

  int cost;

  // currently_building is a unit type or an improvement number depending on this flag, so it must
  // be tested before any look-up.
  if (pcity->is_building_unit) {
    cost = get_unit_type(pcity->currently_building)->build_cost;
  } else {
    if (pcity->currently_building == B_CAPITAL) {
      sz_strlcpy(buffer, get_improvement_name(pcity->currently_building));
      return buffer;
    }
    cost = get_improvement_type(pcity->currently_building)->build_cost;
  }

  const int stock = pcity->shield_stock + surplus;
  // Same rounding as for growth: cost 40, 10 shields and surplus 7 give stock 17, then 22 / 7 + 2
  // = 5 turns.
  const int turns = stock >= cost ? 1 : ((cost - stock - 1) / surplus) + 1 + 1;

  return turns_text(buffer, turns);
}

const char *cmafec_get_result_descr(struct city *pcity,
                                    const struct cm_result *const result,
                                    const struct cm_parameter *const parameter)
{
  static char buffer[600];
  char buf[10][30];

  // Without a valid result no other field of it is read, and even the preset name becomes dashes.
  if (!result->found_a_valid) {
    for (auto &cell : buf) {
      my_snprintf(cell, sizeof(cell), "---");
    }
  } else {
    // The statistics use the cells from 0 up to NUM_STATS - 1; cells 6 to 9 hold the other texts,
    // so NUM_STATS must not exceed 6.
    for (int i = 0; i < NUM_STATS; i++) {
      my_snprintf(buf[i], sizeof(buf[i]), "%3d(%+3d)", result->production[i],
                  result->surplus[i]);
    }
    // Workers are whoever is not a specialist: size 8 with 2 entertainers and 1 scientist prints
    // 5/2/1/0.
    my_snprintf(
        buf[6], sizeof(buf[6]), "%d/%d/%d/%d%s",
        pcity->size
            - (result->entertainers + result->scientists + result->taxmen),
        result->entertainers, result->scientists, result->taxmen,
        result->happy ? " happy" : "");
    sz_strlcpy(buf[7], get_city_growth_string(pcity, result->surplus[FOOD]));
    sz_strlcpy(buf[8],
               get_prod_complete_string(pcity, result->surplus[SHIELD]));
    // A cell holds 29 characters, so a longer preset name is cut here.
    sz_strlcpy(buf[9], cmafec_get_short_descr(parameter));
  }

  my_snprintf(buffer, sizeof(buffer),
              "Name: %s\n"
              "Food:       %10s Gold:    %10s\n"
              "Production: %10s Luxury:  %10s\n"
              "Trade:      %10s Science: %10s\n"
              "\n"
              "    People (W/E/S/T): %s\n"
              "          City grows: %s\n"
              "Production completed: %s",
              buf[9], buf[FOOD], buf[GOLD], buf[SHIELD], buf[LUXURY],
              buf[TRADE], buf[SCIENCE], buf[6], buf[7], buf[8]);
  freelog(LOG_DEBUG, "\n%s", buffer);
  return buffer;
}
