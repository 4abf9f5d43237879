/* For the city dialog tests: mouse buttons sent to a widget, and an
 * action run from inside the dialog's next modal question. */
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <utility>

#include "citydlg.h"

/* Whether a handler took the event. */
inline gboolean send_button(GtkWidget *w, GdkEventType type, guint button,
                            double x = 1, double y = 1)
{
  GdkEventButton ev = {};
  gboolean handled = FALSE;

  ev.type = type;
  ev.window = w->window;
  ev.button = button;
  ev.x = x;
  ev.y = y;
  ev.time = GDK_CURRENT_TIME;
  g_signal_emit_by_name(w,
                        type == GDK_BUTTON_RELEASE ? "button_release_event"
                                                   : "button_press_event",
                        &ev, &handled);
  return handled;
}

/* Runs `act` once a modal question of a city dialog is running. */
inline void inside_next_question(std::function<void()> act)
{
  auto *held = new std::function<void()>(std::move(act));

  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto *f = static_cast<std::function<void()> *>(data);

        if (!city_dialog_running_question()) {
          return TRUE;
        }
        (*f)();
        delete f;
        return FALSE;
      },
      held);
}
