/* The main menu of the GUI. */
#pragma once

void update_menus(void);
