/* The help browser.
 *
 * PLACEHOLDER: the help browser is not built yet; it never opens. */
#include "helpdlg.h"

void popup_help_dialog_string(const char *) {}
void popup_help_dialog_typed(const char *, enum help_page_type) {}
void popdown_help_dialog(void) {}
