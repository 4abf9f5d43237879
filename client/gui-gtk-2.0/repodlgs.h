/* The science, economy, units and end-of-game reports. */
#pragma once

#include "repodlgs_g.h"

void popup_activeunits_report_dialog(bool make_modal);
void popup_economy_report_dialog(bool make_modal);
