/* The science, economy, units and end-of-game reports.
 *
 * PLACEHOLDER: the reports are not built yet; they never open. */
#include "repodlgs.h"

void update_report_dialogs(void) {}
void science_dialog_update(void) {}
void popup_science_dialog(bool) {}
void economy_report_dialog_update(void) {}
void activeunits_report_dialog_update(void) {}
void popup_endgame_report_dialog(struct packet_endgame_report *) {}
void popup_activeunits_report_dialog(bool) {}
void popup_economy_report_dialog(bool) {}
