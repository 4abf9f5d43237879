/* The chat output model: text written while the output is frozen is
 * collected and appended once at the thaw. */
#pragma once

void append_output_window(const char *astring);
void output_window_freeze(void);
void output_window_thaw(void);
void output_window_force_thaw(void);
