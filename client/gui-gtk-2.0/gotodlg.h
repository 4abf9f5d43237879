/* The goto and airlift city dialog. */
#pragma once

void popup_goto_dialog(void);
