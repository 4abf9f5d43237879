/* City dialogs of the GUI. */
#pragma once

struct city;
struct unit;

void popup_city_dialog(struct city *pcity, bool make_modal);
void popdown_city_dialog(struct city *pcity);
void popdown_all_city_dialogs(void);
/* An open dialog is refilled, a closed one ignored. */
void refresh_city_dialog(struct city *pcity);
void refresh_unit_city_dialogs(struct unit *punit);
bool city_dialog_is_open(struct city *pcity);
