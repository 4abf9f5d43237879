/* The help browser. */
#pragma once

#include "helpdata.h" /* enum help_page_type */
#include "helpdlg_g.h"

void popup_help_dialog_string(const char *item);
/* The help page of an item of the given kind. */
void popup_help_dialog_typed(const char *item, enum help_page_type htype);
