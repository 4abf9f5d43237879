/* The help browser. */
#pragma once

#include "helpdlg_g.h"

void popup_help_dialog_string(const char *item);
