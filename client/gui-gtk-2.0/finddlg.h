/* The find-city dialog. */
#pragma once

void popup_find_dialog(void);
