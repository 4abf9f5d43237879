/* The goto and airlift city dialog.
 *
 * PLACEHOLDER: the dialog is not built yet; it never opens. */
#include "gotodlg.h"

void popup_goto_dialog(void) {}
