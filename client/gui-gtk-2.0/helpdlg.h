/* The help browser. */
#pragma once

#include "helpdata.h"
#include "helpdlg_g.h"

void popup_help_dialog_string(const char *item);
void popup_help_dialog_typed(const char *item, enum help_page_type htype);
