/* The worklist editor and the global worklists.
 *
 * PLACEHOLDER: the worklist editor is not built yet; it never opens. */
#include "wldlg.h"

void popup_worklists_report(void) {}
void update_worklist_report_dialog(void) {}
