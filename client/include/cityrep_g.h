/* The city report of the GUI. */
#pragma once

struct city;

void city_report_dialog_update(void);
void city_report_dialog_update_city(struct city *pcity);
void toggle_city_hilite(struct city *pcity, bool on_off);
void hilite_cities_from_canvas(void);
