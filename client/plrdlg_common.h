/* The players dialog model: updates wait while it is frozen. */
#ifndef ZYR_CLIENT_PLRDLG_COMMON_H
#define ZYR_CLIENT_PLRDLG_COMMON_H

void plrdlg_freeze(void);
void plrdlg_thaw(void);
void plrdlg_force_thaw(void);
bool is_plrdlg_frozen(void);

#endif
