/* The chat output of the GUI. */
#pragma once

/* One line (may hold newlines); called only while not frozen. */
void real_append_output_window(const char *astring);
