/* Spaceship dialogs.
 *
 * PLACEHOLDER: the spaceship dialog is not built yet; it never opens. */
#include "spaceshipdlg.h"

void popup_spaceship_dialog(struct player *) {}
void refresh_spaceship_dialog(struct player *) {}
