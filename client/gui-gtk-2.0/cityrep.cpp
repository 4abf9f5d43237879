/* The city report.
 *
 * PLACEHOLDER: the city report is not built yet; it never opens. */
#include "cityrep.h"

void popup_city_report_dialog(bool) {}
void city_report_dialog_update(void) {}
void city_report_dialog_update_city(struct city *) {}
void toggle_city_hilite(struct city *, bool) {}
void hilite_cities_from_canvas(void) {}
