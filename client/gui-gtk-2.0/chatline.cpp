/* The chat output pane and the chat line with its history. */
#include "chatline.h"

#include <string>

#include "chat_history.h"
#include "climisc.h"
#include "gui_main.h"
#include "zyrclient.h"

// Sends what the user types and keeps the text of the output pane. Return passes a non-empty entry
// to send_chat(), then to history_list, and empties the entry in either case. Output is appended
// at the buffer's end or replaces the whole text, and logging hands a copy of the text to
// write_chatline_content().
void inputline_return(GtkEntry *w, gpointer)
{
  const char *theinput = gtk_entry_get_text(w);

  if (*theinput != '\0') {
    send_chat(theinput);
    history_list.add(theinput);
  }
  gtk_entry_set_text(w, "");
}

void real_append_output_window(const char *astring)
{
  GtkTextBuffer *buf =
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area));
  GtkTextIter iter;

  gtk_text_buffer_get_end_iter(buf, &iter);
  gtk_text_buffer_insert(buf, &iter, "\n", -1);
  gtk_text_buffer_insert(buf, &iter, astring, -1);

  // The inserts moved iter past the new text, so the mark stands at the very end and scrolling to
  // it shows the line.
  GtkTextMark *mark = gtk_text_buffer_create_mark(buf, nullptr, &iter, FALSE);

  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(main_message_area), mark);
  gtk_text_buffer_delete_mark(buf, mark);
}

void set_output_window_text(const char *text)
{
  gtk_text_buffer_set_text(
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area)), text, -1);
}

void clear_output_window(void)
{
  set_output_window_text("Cleared output window.");
}

void log_output_window(void)
{
  GtkTextBuffer *buf =
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(main_message_area));
  GtkTextIter start, end;

  gtk_text_buffer_get_bounds(buf, &start, &end);

  gchar *txt = gtk_text_buffer_get_text(buf, &start, &end, TRUE);

  write_chatline_content(txt);
  g_free(txt);
}
