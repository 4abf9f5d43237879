/* The nation selection dialog (its entry points are in dialogs_g.h). */
#pragma once

#include "dialogs_g.h"
