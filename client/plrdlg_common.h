/* The players dialog model: updates wait while it is frozen. */
#pragma once

void plrdlg_freeze(void);
void plrdlg_thaw(void);
void plrdlg_force_thaw(void);
bool is_plrdlg_frozen(void);
