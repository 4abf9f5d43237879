/* Report dialogs model: updates wait while the reports are frozen. */
#pragma once

void report_dialogs_freeze(void);
void report_dialogs_thaw(void);
void report_dialogs_force_thaw(void);
bool is_report_dialogs_frozen(void);
