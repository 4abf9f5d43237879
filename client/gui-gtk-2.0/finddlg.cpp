/* The find-city dialog.
 *
 * PLACEHOLDER: the dialog is not built yet; it never opens. */
#include "finddlg.h"

void popup_find_dialog(void) {}
