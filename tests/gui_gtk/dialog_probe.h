/* What the tests read of the message dialogs and the unit selection
 * window. */
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "climisc.h"
#include "dialogs.h"
#include "map.h"
#include "unit.h"

/* Button n of a message dialog (NULL when there is none). */
inline GtkWidget *dialog_button(GtkWidget *dshell, int n)
{
  char key[32];

  snprintf(key, sizeof(key), "button%d", n);
  return static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(dshell), key));
}

inline std::string dialog_button_label(GtkWidget *dshell, int n)
{
  GtkWidget *b = dialog_button(dshell, n);

  return b ? gtk_button_get_label(GTK_BUTTON(b)) : "";
}

/* The tooltips of the unit selection window's buttons, sorted; a button
 * without one counts as an empty text. */
inline std::vector<std::string> unit_select_tooltips()
{
  std::vector<std::string> tips;
  GList *children =
      gtk_container_get_children(GTK_CONTAINER(unit_select_table));

  for (GList *l = children; l; l = l->next) {
    GtkTooltipsData *tip = gtk_tooltips_data_get(GTK_WIDGET(l->data));

    tips.emplace_back(tip && tip->tip_text ? tip->tip_text : "");
  }
  g_list_free(children);
  std::sort(tips.begin(), tips.end());
  return tips;
}

/* The descriptions of the units on the tile, sorted. */
inline std::vector<std::string> unit_descriptions(struct tile *ptile)
{
  std::vector<std::string> texts;

  unit_list_iterate(&ptile->units, punit) {
    texts.emplace_back(unit_description(punit));
  } unit_list_iterate_end;
  std::sort(texts.begin(), texts.end());
  return texts;
}
