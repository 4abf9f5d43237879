/* The worklist report of the GUI. */
#ifndef ZYR_CLIENT_WLDLG_G_H
#define ZYR_CLIENT_WLDLG_G_H

void update_worklist_report_dialog(void);

#endif
