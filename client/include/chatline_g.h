/* The chat output of the GUI. */
#ifndef ZYR_CLIENT_CHATLINE_G_H
#define ZYR_CLIENT_CHATLINE_G_H

/* One line (may hold newlines); called only while not frozen. */
void real_append_output_window(const char *astring);

#endif
