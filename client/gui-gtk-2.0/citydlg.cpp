/* City dialogs.
 *
 * PLACEHOLDER: the city dialog is not built yet; no dialog is ever open. */
#include "citydlg.h"

void popup_city_dialog(struct city *, bool) {}
void popdown_city_dialog(struct city *) {}
void popdown_all_city_dialogs(void) {}
void refresh_city_dialog(struct city *) {}
void refresh_unit_city_dialogs(struct unit *) {}
bool city_dialog_is_open(struct city *) { return false; }
void reset_city_dialogs(void) {}
