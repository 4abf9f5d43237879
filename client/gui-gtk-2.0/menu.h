/* The main menu of the GTK front end. */
#pragma once

#include <gtk/gtk.h>

#include "menu_g.h"

void setup_menus(GtkWidget *window, GtkWidget **menubar);
/* Paths with the "<main>" prefix, mnemonic underscores allowed. */
void menus_set_sensitive(const char *path, bool sensitive);
void menus_set_active(const char *path, bool active);
void menus_rename(const char *path, const char *s);

/* For tests: the item of a path (underscores allowed), or NULL. */
GtkWidget *menus_get_item(const char *path);
