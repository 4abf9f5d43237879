/* City dialog logic: the city-map canvas geometry, production texts,
 * citizen kinds and the requests that change a city. */
#pragma once

#include <cstddef>

#include "tilespec.h" /* enum citizen_type */

struct city;
struct worklist;

enum specialist_type {
  SP_ELVIS = 0,
  SP_SCIENTIST = 1,
  SP_TAXMAN = 2
};

int get_citydlg_canvas_width(void);
int get_citydlg_canvas_height(void);
bool city_to_canvas_pos(int *canvas_x, int *canvas_y, int city_x, int city_y);
bool canvas_to_city_pos(int *city_x, int *city_y, int canvas_x, int canvas_y);

void get_city_dialog_production(struct city *pcity, char *buffer,
                                size_t buffer_len);
void get_city_dialog_production_full(char *buffer, size_t buffer_len, int id,
                                     bool is_unit, struct city *pcity);
void get_city_dialog_production_row(char *buf[], size_t column_size, int id,
                                    bool is_unit, struct city *pcity);

/* Fills `citizens` (room for the city's size) for happiness stage 0..4. */
void get_city_citizen_types(struct city *pcity, int index,
                            enum citizen_type *citizens);
void city_rotate_specialist(struct city *pcity, int citizen_index);
void activate_all_units(int map_x, int map_y);

/* Requests; each returns the request id it went out under (0: nothing
 * sent). */
int city_change_production(struct city *pcity, bool is_unit, int build_id);
int city_set_worklist(struct city *pcity, const struct worklist *pworklist);
int city_sell_improvement(struct city *pcity, int sell_id);
int city_buy_production(struct city *pcity);
int city_change_specialist(struct city *pcity, enum specialist_type from,
                           enum specialist_type to);
int city_toggle_worker(struct city *pcity, int city_x, int city_y);
int city_rename(struct city *pcity, const char *name);
