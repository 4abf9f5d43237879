/* Reports of the GUI. */
#pragma once

struct packet_endgame_report;

void update_report_dialogs(void);
void science_dialog_update(void);
void popup_science_dialog(bool make_modal);
void economy_report_dialog_update(void);
void activeunits_report_dialog_update(void);
/* The packet is freed after the call. */
void popup_endgame_report_dialog(struct packet_endgame_report *packet);
