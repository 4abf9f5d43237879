/* The players dialog.
 *
 * PLACEHOLDER: the players dialog is not built yet; it never opens. */
#include "plrdlg.h"

void popup_players_dialog(void) {}
void update_players_dialog(void) {}
