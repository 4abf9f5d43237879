/* The rates and local options dialogs. */
#pragma once

void popup_rates_dialog(void);
void popup_option_dialog(void);
