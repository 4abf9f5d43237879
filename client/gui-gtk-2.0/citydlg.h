/* City dialogs. */
#pragma once

#include "citydlg_g.h"

/* After a tileset change: the open dialogs are rebuilt. */
void reset_city_dialogs(void);
