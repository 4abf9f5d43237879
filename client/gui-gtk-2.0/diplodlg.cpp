/* Diplomacy meetings.
 *
 * PLACEHOLDER: the meeting dialog is not built yet; meetings are not
 * shown. */
#include "diplodlg_g.h"

void handle_diplomacy_init_meeting(struct packet_diplomacy_info *) {}
void handle_diplomacy_create_clause(struct packet_diplomacy_info *) {}
void handle_diplomacy_remove_clause(struct packet_diplomacy_info *) {}
void handle_diplomacy_cancel_meeting(struct packet_diplomacy_info *) {}
void handle_diplomacy_accept_treaty(struct packet_diplomacy_info *) {}
void close_all_diplomacy_dialogs(void) {}
