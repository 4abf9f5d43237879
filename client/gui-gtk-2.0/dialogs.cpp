/* Unit action dialogs, the nation selection dialog, and the message and
 * unit selection dialogs.
 *
 * PLACEHOLDER: these dialogs are not built yet; every entry does nothing
 * and no dialog is ever open. */
#include "dialogs.h"

void popup_notify_dialog(char *, char *, char *) {}
void popup_notify_goto_dialog(char *, char *, int, int) {}
void popup_races_dialog(void) {}
void popdown_races_dialog(void) {}
void races_toggles_set_sensitive(struct packet_nations_used *) {}
void popup_government_dialog(void) {}
void popup_revolution_dialog(void) {}
void popup_incite_dialog(struct city *) {}
void popup_bribe_dialog(struct unit *) {}
void popup_sabotage_dialog(struct city *) {}
void popup_diplomat_dialog(struct unit *, int, int) {}
bool diplomat_dialog_is_open(void) { return false; }
bool caravan_dialog_is_open(void) { return false; }
void popup_caravan_dialog(struct unit *, struct city *, struct city *) {}
void popup_pillage_dialog(struct unit *, enum tile_special_type) {}
void popup_unit_connect_dialog(struct unit *, int, int) {}
void popup_unit_select_dialog(struct tile *) {}
void popdown_all_game_dialogs(void) {}
