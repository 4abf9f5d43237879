/* The messages window of the GUI. */
#ifndef ZYR_CLIENT_MESSAGEWIN_G_H
#define ZYR_CLIENT_MESSAGEWIN_G_H

bool is_meswin_open(void);
void popup_meswin_dialog(void);
void real_update_meswin_dialog(void);

#endif
