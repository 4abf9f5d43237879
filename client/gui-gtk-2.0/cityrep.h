/* The city report. */
#pragma once

#include "cityrep_g.h"

void popup_city_report_dialog(bool make_modal);
