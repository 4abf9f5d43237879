/* The chat output pane and the chat line. */
#pragma once

#include <gtk/gtk.h>

#include "chatline_g.h"

void inputline_return(GtkEntry *w, gpointer data);
void set_output_window_text(const char *text);
void clear_output_window(void);
void log_output_window(void);
