/* Unit action, nation selection, message and unit selection dialogs. */
#pragma once

#include "dialogs_g.h"

void popup_revolution_dialog(void);
