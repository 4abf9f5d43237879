/* The rates and local options dialogs.
 *
 * PLACEHOLDER: the dialogs are not built yet; they never open. */
#include "gamedlgs.h"

void popup_rates_dialog(void) {}
void popup_option_dialog(void) {}
