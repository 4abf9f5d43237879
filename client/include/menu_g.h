/* The main menu of the GUI. */
#ifndef ZYR_CLIENT_MENU_G_H
#define ZYR_CLIENT_MENU_G_H

void update_menus(void);

#endif
