/* The worklist editor and the global worklists. */
#pragma once

#include "wldlg_g.h"

void popup_worklists_report(void);
