/* The worklist report of the GUI. */
#pragma once

void update_worklist_report_dialog(void);
