/* The help browser of the GUI. */
#pragma once

void popdown_help_dialog(void);
