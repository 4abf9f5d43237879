/* The players dialog model: updates wait while it is frozen. */
#ifndef ZYR_CLIENT_PLRDLG_COMMON_H
#define ZYR_CLIENT_PLRDLG_COMMON_H

void plrdlg_freeze(void);
void plrdlg_thaw(void);
void plrdlg_force_thaw(void);
bool is_plrdlg_frozen(void);
/* update_players_dialog() unless frozen (then once at the thaw). */
void update_players_dialog_model(void);

#endif
