/* The help browser of the GUI. */
#ifndef ZYR_CLIENT_HELPDLG_G_H
#define ZYR_CLIENT_HELPDLG_G_H

void popdown_help_dialog(void);

#endif
