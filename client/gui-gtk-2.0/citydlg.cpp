/* City dialogs: the window, its refresh and the switching between cities,
 * the overview page (citizens, figures, city map, buildings, production),
 * the unit strips with their menus, buying and selling.  The later pages
 * are in citydlg_pages.cpp. */
#include "citydlg.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "city.h"
#include "city_refresh.h"
#include "citydlg_common.h"
#include "citydlg_internal.h"
#include "cityrep.h"
#include "climap.h"
#include "climisc.h"
#include "climisc_items.h"
#include "cma_core.h"
#include "cma_fe.h"
#include "colors.h"
#include "control.h"
#include "dialogs.h"
#include "game.h"
#include "graphics.h"
#include "gtkpixcomm.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "happiness.h"
#include "helpdata.h"
#include "helpdlg.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mapview.h"
#include "mapview_common.h"
#include "options.h"
#include "player.h"
#include "repodlgs.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "wldlg.h"
#include "worklist.h"
#include "zyrclient.h"

namespace citydlg {

// Opens a window for a city, fills it from the city's data and turns clicks into calls on the city
// or its units. dialog_list owns the open dialogs, newest first: create_city_dialog() puts one in
// and fills it through refresh_city_dialog(), and city_destroy_callback() takes it out. Close a
// dialog by destroying its shell, which runs that callback, not by erasing its entry. Refreshes
// reuse the existing widgets. Canvas size, last window size, last page and label styles are shared
// by all dialogs, and initialize_city_dialogs() must have set them up before a dialog is made.
std::vector<std::unique_ptr<city_dialog>> dialog_list;
// The page a new dialog of an own city opens on. The last choice, NUM_PAGE_CHOICES - 1, is no page
// number but stands for last_page.
int new_dialog_def_page = 0;
// The notebook page the most recently closed dialog stood on.
int last_page = 0;

namespace {

// How many citizens fit side by side at full width. The strip is made this many tiles wide, and
// larger cities overlap their sprites to stay inside it.
constexpr int NUM_CITIZENS_SHOWN = 25;
// Must stay a multiple of 8, because city_icon() packs a row into ICON_SIZE / 8 whole bytes: 40
// pixels give 5 bytes a row and 200 bytes in all.
constexpr int ICON_SIZE = 40;

bool city_dialogs_have_been_initialised = false;
// Size of the city map in pixels. A new dialog allocates its pixmap from these, so a change does
// not resize the pixmaps of dialogs already open.
int canvas_width = 0, canvas_height = 0;
// Size of the dialog closed last, used as the default for the next one. Zero until a dialog has
// been closed.
int citydialog_width = 0, citydialog_height = 0;
GdkBitmap *icon_bitmap = nullptr;
// Label styles by index: 0 sets no colour and so takes back an earlier one, 1 is orange, 2 is red.
GtkRcStyle *info_label_style[3] = {nullptr, nullptr, nullptr};
// The innermost question run_question() is waiting on, or nullptr when there is none.
GtkWidget *running_question = nullptr;

/* The window icon: a walled town with a tower. */
GdkBitmap *city_icon(void)
{
  // The bitmap is drawn on the first call and kept for later dialogs, so callers must not drop a
  // reference to it.
  if (icon_bitmap) {
    return icon_bitmap;
  }
  guchar bits[ICON_SIZE * ICON_SIZE / 8] = {};
  auto set = [&bits](int x, int y) {
    // GDK reads bitmap data with the lowest bit leftmost. Pixel (10, 4) lands in byte 4 * 5 + 1 =
    // 21, bit 2.
    bits[y * (ICON_SIZE / 8) + x / 8] |= static_cast<guchar>(1 << (x % 8));
  };

  for (int y = 0; y < ICON_SIZE; y++) {
    for (int x = 0; x < ICON_SIZE; x++) {
      const bool wall = y >= 20 && y < 38 && x >= 2 && x < 38;
      // Three pixels of stone, then three of gap: x = 2, 3 and 4 are set, 5, 6 and 7 clear, and 8
      // is set again.
      const bool crenel =
          y >= 16 && y < 20 && x >= 2 && x < 38 && (x - 2) % 6 < 3;
      const bool tower = y >= 4 && y < 20 && x >= 16 && x < 24;
      const bool gate = y >= 28 && y < 38 && x >= 17 && x < 23;

      // The gate lies inside the wall, so it has to be taken out of the union or it would be
      // filled in.
      if ((wall || crenel || tower) && !gate) {
        set(x, y);
      }
    }
  }
  icon_bitmap = gdk_bitmap_create_from_data(
      root_window, reinterpret_cast<const gchar *>(bits), ICON_SIZE,
      ICON_SIZE);
  return icon_bitmap;
}

// Runs on the first lookup or creation of a dialog. A second run would trip the assertion, and it
// would also empty dialog_list without closing any window.
void initialize_city_dialogs(void)
{
  qv_assert(!city_dialogs_have_been_initialised);

  dialog_list.clear();
  canvas_width = get_citydlg_canvas_width();
  canvas_height = get_citydlg_canvas_height();

  const GdkColor orange = {0, 0xFFFF, 0x8000, 0};
  const GdkColor red = {0, 0xFFFF, 0, 0};

  for (GtkRcStyle *&style : info_label_style) {
    style = gtk_rc_style_new();
  }
  // An rc style applies a colour only where the flag of that state is set; filling in fg alone
  // would change nothing.
  info_label_style[1]->color_flags[GTK_STATE_NORMAL] =
      static_cast<GtkRcFlags>(GTK_RC_FG);
  info_label_style[1]->fg[GTK_STATE_NORMAL] = orange;
  info_label_style[2]->color_flags[GTK_STATE_NORMAL] =
      static_cast<GtkRcFlags>(GTK_RC_FG);
  info_label_style[2]->fg[GTK_STATE_NORMAL] = red;

  city_dialogs_have_been_initialised = true;
}

/* The open dialog of a city, without initialising the module. */
city_dialog *find_city_dialog(const struct city *pcity)
{
  for (const auto &p : dialog_list) {
    if (p->pcity == pcity) {
      return p.get();
    }
  }
  return nullptr;
}

// Destroying the shell brings control to city_destroy_callback(), which frees the city_dialog, so
// pdialog must not be used once this returns.
void close_city_dialog(city_dialog *pdialog)
{
  gtk_widget_destroy(pdialog->shell);
}

/* ---- the window ------------------------------------------------------- */

void city_dialog_update_title(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  char buf[512];

  my_snprintf(buf, sizeof(buf), "%s - %s citizens", pcity->name,
              population_to_text(city_population(pcity)));
  // The first state that matches gives the suffix, so disorder goes before the others and a
  // celebrating city is not labelled happy as well.
  if (city_unhappy(pcity)) {
    sz_strlcat(buf, " - DISORDER");
  } else if (city_celebrating(pcity)) {
    sz_strlcat(buf, " - celebrating");
  } else if (city_happy(pcity)) {
    sz_strlcat(buf, " - happy");
  }

  const gchar *now = gtk_window_get_title(GTK_WINDOW(pdialog->shell));

  // The title is set only when it differs, which spares the window manager an update on refreshes
  // that leave it alone.
  if (!now || strcmp(now, buf) != 0) {
    gtk_window_set_title(GTK_WINDOW(pdialog->shell), buf);
  }
}

// Prev and Next look for a city without a dialog, so they are disabled everywhere once there is
// none left: with three cities and three own dialogs open there is nowhere to go. Call this
// whenever a dialog has been added or removed.
void city_dialog_update_prev_next(void)
{
  if (!game.player_ptr) {
    return;
  }

  int own = 0;

  for (const auto &p : dialog_list) {
    // Dialogs of foreign cities do not count, or the total could match the number of own cities
    // too early.
    if (city_is_ours(p->pcity)) {
      own++;
    }
  }

  const bool all_open = own == city_list_size(&game.player_ptr->cities);

  for (const auto &p : dialog_list) {
    if (all_open) {
      gtk_widget_set_sensitive(p->prev_command, FALSE);
      gtk_widget_set_sensitive(p->next_command, FALSE);
    } else if (city_is_ours(p->pcity)) {
      // Foreign dialogs are passed over here and keep the insensitive buttons create_city_dialog()
      // gave them.
      gtk_widget_set_sensitive(p->prev_command, TRUE);
      gtk_widget_set_sensitive(p->next_command, TRUE);
    }
  }
}

/* Prev and Next: the dialog takes over the next (or previous) city of the
 * player that has no dialog of its own. */
void switch_city_callback(GtkWidget *w, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  qv_assert(city_dialogs_have_been_initialised);
  qv_assert(game.player_ptr != nullptr);
  qv_assert(city_is_ours(pdialog->pcity));

  struct city_list *cities = &game.player_ptr->cities;
  const int size = city_list_size(cities);

  qv_assert(size >= 1);
  if (size == 1) {
    return;
  }

  int dir = 0;

  // Both buttons share this handler, so the clicked widget tells the direction.
  if (w == pdialog->prev_command) {
    dir = -1;
  } else if (w == pdialog->next_command) {
    dir = 1;
  }
  qv_assert(dir != 0);

  int i = -1;

  for (int k = 0; k < size; k++) {
    if (city_list_get(cities, k) == pdialog->pcity) {
      i = k;
      break;
    }
  }
  qv_assert(i >= 0);

  struct city *new_pcity = nullptr;

  for (int j = 1; j < size; j++) {
    // C++ keeps the sign in a remainder, so size is added before the second one. With i = 0, dir =
    // -1, j = 1 and size = 5, the first remainder is -1 and the result is 4, the last city.
    const int k = ((i + dir * j) % size + size) % size;
    struct city *other = city_list_get(cities, k);
    city_dialog *open = find_city_dialog(other);

    // j stops at size - 1, so the search visits the other cities once each and does not come back
    // to this dialog's own city.
    qv_assert(open != pdialog);
    if (!open) {
      new_pcity = other;
      break;
    }
  }
  // The other cities all have dialogs of their own; this one stays as it is.
  if (!new_pcity) {
    return;
  }

  // The happiness display is closed by its city, so this must happen while pdialog->pcity still
  // names the old one.
  if (pdialog->happiness.widget) {
    close_happiness_dialog(pdialog->pcity);
  }
  pdialog->pcity = new_pcity;
  // dialog_after_loop() finds dialogs by city_id, so it has to change together with pcity.
  pdialog->city_id = new_pcity->id;
  // The box stays and gets the new city's display. The window is already on screen, so the new
  // widgets need showing explicitly.
  if (pdialog->happiness.widget) {
    GtkWidget *display = get_top_happiness_display(new_pcity);

    gtk_box_pack_start(GTK_BOX(pdialog->happiness.widget), display, TRUE, TRUE,
                       0);
    gtk_widget_show_all(display);
  }
  // The editor has a city pointer of its own, which would otherwise go on naming the old city.
  if (pdialog->cma_editor) {
    pdialog->cma_editor->pcity = new_pcity;
  }
  reset_worklist(pdialog->production.worklist, &new_pcity->worklist,
                 new_pcity);
  center_tile_mapcanvas(new_pcity->x, new_pcity->y);
  set_cityopt_values(pdialog);
  // The refresh comes last, when the dialog, the editor and the worklist agree on the new city.
  refresh_city_dialog(new_pcity);
}

gboolean keyboard_handler(GtkWidget *, GdkEventKey *ev, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  // The window sees the key before the focused widget does. Returning TRUE stops it here, so
  // Ctrl+Left and Ctrl+Right turn pages even when the focus is in a widget with its own use for
  // them; other keys are passed on.
  if (ev->state & GDK_CONTROL_MASK) {
    switch (ev->keyval) {
    case GDK_Left:
      gtk_notebook_prev_page(GTK_NOTEBOOK(pdialog->notebook));
      return TRUE;
    case GDK_Right:
      gtk_notebook_next_page(GTK_NOTEBOOK(pdialog->notebook));
      return TRUE;
    default:
      break;
    }
  }
  return FALSE;
}

void switch_page_callback(GtkNotebook *, GtkNotebookPage *, guint, gpointer) {}

// Runs on the shell's destroy signal, before GTK takes the children down, so the notebook can
// still be asked for its page. It releases what the shell does not own, takes the dialog out of
// the list and frees it.
void city_destroy_callback(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  gtk_widget_hide(pdialog->shell);
  // The widget is there only if the dialog was made for an own city. The happiness and cma pages
  // are built together, so one test covers both.
  if (pdialog->happiness.widget) {
    close_happiness_dialog(pdialog->pcity);
    close_cma_dialog(pdialog->pcity);
  }

  citydialog_width = pdialog->shell->allocation.width;
  citydialog_height = pdialog->shell->allocation.height;
  last_page = gtk_notebook_get_current_page(GTK_NOTEBOOK(pdialog->notebook));

  g_signal_handler_disconnect(pdialog->notebook, pdialog->page_switch_handler);
  g_object_unref(pdialog->tips);
  // The menu is not a child of the shell and would be left behind if it were not destroyed here.
  gtk_widget_destroy(pdialog->popup_menu);

  // The entry leaves the list now, so lookups no longer find a dialog that is half taken down. The
  // object itself lives on in owned, because the lines below still read pdialog.
  std::unique_ptr<city_dialog> owned;

  for (auto it = dialog_list.begin(); it != dialog_list.end(); ++it) {
    if (it->get() == pdialog) {
      owned = std::move(*it);
      dialog_list.erase(it);
      break;
    }
  }

  if (pdialog->sell_shell) {
    gtk_widget_destroy(pdialog->sell_shell);
  }
  if (pdialog->rename_shell) {
    gtk_widget_destroy(pdialog->rename_shell);
  }
  // Gives up the dialog's own reference; an image showing the pixmap holds another until it is
  // destroyed.
  g_object_unref(pdialog->map_canvas_store);

  // This still reads pdialog, so it has to come before reset() frees the dialog.
  city_free_info_units(pdialog->pcity);
  owned.reset();
  // With one dialog fewer there may be a city to switch to again, so the buttons of the remaining
  // dialogs are set anew.
  city_dialog_update_prev_next();
}

// Only Close is acted on. Prev and Next sit in the action area with responses 1 and 2 and must
// leave the window open. Closing through the window manager sends yet another response, after
// which GTK destroys the window by itself.
void close_callback(GtkDialog *dialog, gint response, gpointer)
{
  if (response == GTK_RESPONSE_CLOSE) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }
}

/* ---- questions -------------------------------------------------------- */

/* A message with a Close button that goes away on any answer. */
void popup_info(GtkWindow *parent, const char *title, const char *text)
{
  GtkWidget *shell = gtk_message_dialog_new(
      parent, parent ? GTK_DIALOG_DESTROY_WITH_PARENT : GtkDialogFlags(0),
      GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE, "%s", text);

  // With a parent, the message has already been made transient for it at creation, so only a
  // message without one is tied to the main window.
  if (!parent && dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
  gtk_window_set_title(GTK_WINDOW(shell), title);
  // The response signal passes the dialog as its first argument, so gtk_widget_destroy() can serve
  // as the handler and ignore which answer came.
  g_signal_connect(shell, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(shell));
}

/* Runs a modal question and destroys it; the answer, or
 * GTK_RESPONSE_NONE when the question went with its parent. */
gint run_question(GtkWidget *shell)
{
  // Questions can nest, because gtk_dialog_run() goes on handling events. Keeping the outer one
  // makes it current again when this one ends.
  GtkWidget *outer = running_question;

  running_question = shell;
  // The question may be destroyed while the loop runs. The weak pointer then sets the local shell
  // to nullptr, and the destroy below is skipped.
  g_object_add_weak_pointer(G_OBJECT(shell),
                            reinterpret_cast<gpointer *>(&shell));

  const gint answer = gtk_dialog_run(GTK_DIALOG(shell));

  running_question = outer;
  if (shell) {
    // The weak pointer refers to a variable on this function's stack, so it has to be removed
    // before the function returns.
    g_object_remove_weak_pointer(G_OBJECT(shell),
                                 reinterpret_cast<gpointer *>(&shell));
    gtk_widget_destroy(shell);
  }
  return answer;
}

/* After a nested loop: the dialog of the city with this id, or none.  A
 * dialog whose city has gone is closed. */
city_dialog *dialog_after_loop(int city_id)
{
  // Callers keep only the id across a loop and take a fresh pointer from here, as the old one may
  // have been freed. Returning right after the close matters, because closing erases the entry
  // this loop stands on.
  for (const auto &p : dialog_list) {
    if (p->city_id == city_id) {
      if (!find_city_by_id(city_id)) {
        close_city_dialog(p.get());
        return nullptr;
      }
      return p.get();
    }
  }
  return nullptr;
}

/* ---- overview: citizens ----------------------------------------------- */

void city_dialog_update_citizens(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;

  // A single citizen needs no overlap, and the formula below would divide by zero for it.
  if (pcity->size < 2) {
    pdialog->cwidth = SMALL_TILE_WIDTH;
  } else {
    // The spacing that makes the last sprite end within the strip. If a tile were 15 pixels wide,
    // 25 citizens would get 24 * 15 / 24 = 15 and 31 would get 24 * 15 / 30 = 12; the last would
    // then end at 30 * 12 + 15 = 375, which is 25 * 15.
    pdialog->cwidth = std::min(SMALL_TILE_WIDTH,
                               ((NUM_CITIZENS_SHOWN - 1) * SMALL_TILE_WIDTH)
                                   / (pcity->size - 1));
  }

  // At least one element, so that data() points to real storage even for a size of 0.
  std::vector<enum citizen_type> citizens(std::max(pcity->size, 1));
  GtkPixcomm *pix = GTK_PIXCOMM(pdialog->citizen_pixmap);

  get_city_citizen_types(pcity, 4, citizens.data());
  gtk_pixcomm_freeze(pix);
  gtk_pixcomm_clear(pix);
  // Drawn left to right, so a sprite covers the right part of the one before it and the last one
  // shows at full width.
  for (int i = 0; i < pcity->size; i++) {
    gtk_pixcomm_copyto(pix, get_citizen_sprite(citizens[i], i, pcity),
                       i * pdialog->cwidth, 0);
  }
  gtk_pixcomm_thaw(pix);
}

gboolean citizens_callback(GtkWidget *, GdkEventButton *ev, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);
  struct city *pcity = pdialog->pcity;

  // The last citizen takes clicks over its whole width, the others over cwidth pixels. With 31
  // citizens, a spacing of 12 and tiles of 15, the limit is x = 375. A spacing of 0, which a huge
  // city could reach, is turned away here, before the division below.
  if (ev->x > (pcity->size - 1) * pdialog->cwidth + SMALL_TILE_WIDTH
      || pdialog->cwidth <= 0) {
    return FALSE;
  }

  // On the last sprite the quotient can run past the end: x = 374 divided by 12 gives 31, which is
  // held to index 30.
  const int citnum =
      std::min(pcity->size - 1, static_cast<int>(ev->x / pdialog->cwidth));

  city_rotate_specialist(pcity, citnum);
  return TRUE;
}

/* ---- overview: figures ------------------------------------------------ */

enum info_row {
  // Row numbers shared by the captions, the value labels and the text buffers. A new row needs its
  // caption at the same position and a matching NUM_INFO_FIELDS.
  INFO_FOOD,
  INFO_SHIELD,
  INFO_TRADE,
  INFO_GOLD,
  INFO_LUXURY,
  INFO_SCIENCE,
  INFO_GRANARY,
  INFO_GROWTH,
  INFO_CORRUPTION,
  INFO_WASTE,
  INFO_POLLUTION
};

} // namespace

// Puts the captions in column 0 and empty value labels in column 1, and hands the value labels
// back through info_label, which needs room for NUM_INFO_FIELDS pointers.
// city_dialog_update_information() later fills the same array.
GtkWidget *create_city_info_table(GtkWidget **info_label)
{
  static const char *const captions[NUM_INFO_FIELDS] = {
      "Food:",       "Prod:",    "Trade:",    "Gold:",
      "Luxury:",     "Science:", "Granary:",  "Change in:",
      "Corruption:", "Waste:",   "Pollution:"};
  GtkWidget *table = gtk_table_new(NUM_INFO_FIELDS, 2, FALSE);

  // Extra space below these rows divides the table into output, its division into gold, luxury and
  // science, growth, and losses.
  gtk_table_set_row_spacing(GTK_TABLE(table), INFO_TRADE, 10);
  gtk_table_set_row_spacing(GTK_TABLE(table), INFO_SCIENCE, 10);
  gtk_table_set_row_spacing(GTK_TABLE(table), INFO_GROWTH, 10);
  gtk_table_set_col_spacing(GTK_TABLE(table), 0, 5);

  for (int i = 0; i < NUM_INFO_FIELDS; i++) {
    GtkWidget *caption = gtk_label_new(captions[i]);

    // The name lets a gtkrc file address these labels.
    gtk_widget_set_name(caption, "city label");
    gtk_misc_set_alignment(GTK_MISC(caption), 0.0, 0.5);
    gtk_table_attach(GTK_TABLE(table), caption, 0, 1, i, i + 1, GTK_FILL,
                     GTK_FILL, 0, 0);

    GtkWidget *value = gtk_label_new("");

    gtk_widget_set_name(value, "city label");
    gtk_misc_set_alignment(GTK_MISC(value), 0.0, 0.5);
    gtk_table_attach(GTK_TABLE(table), value, 1, 2, i, i + 1, GTK_FILL,
                     GTK_FILL, 0, 0);
    info_label[i] = value;
  }
  gtk_widget_show_all(table);
  return table;
}

// Formats all the texts first, then sets the labels and their colours. It works on whichever label
// array it is given, so the overview and the happiness page share it.
void city_dialog_update_information(GtkWidget **info_label,
                                    city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  char buf[NUM_INFO_FIELDS][512];
  const int granaryturns = city_turns_to_grow(pcity);

  my_snprintf(buf[INFO_FOOD], sizeof(buf[0]), "%2d (%+2d)", pcity->food_prod,
              pcity->food_surplus);
  my_snprintf(buf[INFO_SHIELD], sizeof(buf[0]), "%2d (%+2d)",
              pcity->shield_prod + pcity->shield_waste, pcity->shield_surplus);
  // The loss is added back, so the first number is the amount before it: a trade_prod of 8 with a
  // corruption of 3 shows as 11 (+8). Shields are treated alike, but their bracket holds the
  // surplus.
  my_snprintf(buf[INFO_TRADE], sizeof(buf[0]), "%2d (%+2d)",
              pcity->trade_prod + pcity->corruption, pcity->trade_prod);
  my_snprintf(buf[INFO_GOLD], sizeof(buf[0]), "%2d (%+2d)", pcity->tax_total,
              city_gold_surplus(pcity));
  my_snprintf(buf[INFO_LUXURY], sizeof(buf[0]), "%2d      ",
              pcity->luxury_total);
  my_snprintf(buf[INFO_SCIENCE], sizeof(buf[0]), "%2d", pcity->science_total);
  my_snprintf(buf[INFO_GRANARY], sizeof(buf[0]), "%d/%-d", pcity->food_stock,
              city_granary_size(pcity->size));
  // 0 and 1000000000 are markers, not counts. Other values are turns, and a negative one, meaning
  // the city shrinks, loses its sign in the text: -2 shows as 2 turns.
  if (granaryturns == 0) {
    my_snprintf(buf[INFO_GROWTH], sizeof(buf[0]), "blocked");
  } else if (granaryturns == 1000000000) {
    my_snprintf(buf[INFO_GROWTH], sizeof(buf[0]), "never");
  } else {
    const int n = std::abs(granaryturns);

    my_snprintf(buf[INFO_GROWTH], sizeof(buf[0]),
                n == 1 ? "%d turn" : "%d turns", n);
  }
  my_snprintf(buf[INFO_CORRUPTION], sizeof(buf[0]), "%2d", pcity->corruption);
  my_snprintf(buf[INFO_WASTE], sizeof(buf[0]), "%2d", pcity->shield_waste);
  my_snprintf(buf[INFO_POLLUTION], sizeof(buf[0]), "%2d", pcity->pollution);

  for (int i = 0; i < NUM_INFO_FIELDS; i++) {
    gtk_label_set_text(GTK_LABEL(info_label[i]), buf[i]);
  }

  // The granary turns red only when shrinking is at most three turns away. At -5 it stays plain,
  // while a negative food surplus already turns the growth row red.
  const bool shrinking = granaryturns >= -3 && granaryturns <= -1;
  const bool stalled = granaryturns == 0 || pcity->food_surplus < 0;

  // Style 0 has to be applied as well, or a label that was once red would stay red after the cause
  // has gone.
  gtk_widget_modify_style(info_label[INFO_GRANARY],
                          info_label_style[shrinking ? 2 : 0]);
  gtk_widget_modify_style(info_label[INFO_GROWTH],
                          info_label_style[stalled ? 2 : 0]);
  // Pollution of 9 is still shown plain; from 10 on it is red.
  gtk_widget_modify_style(info_label[INFO_POLLUTION],
                          info_label_style[pcity->pollution > 9 ? 2 : 0]);
}

namespace {

/* ---- overview: the city map ------------------------------------------- */

bool city_pos_known(struct city *pcity, int city_x, int city_y, int *map_x,
                    int *map_y)
{
  // The order matters: tile_get_known() reads the map position that city_map_to_map() fills in, so
  // it may run only after that succeeded. Callers must not use the position after a false result.
  return is_valid_city_coords(city_x, city_y)
         && city_map_to_map(map_x, map_y, pcity, city_x, city_y)
         && tile_get_known(*map_x, *map_y) != TILE_UNKNOWN;
}

bool on_canvas(int canvas_x, int canvas_y)
{
  // Only one point is tested, so a tile that passes may still reach over the edge, where GDK clips
  // the drawing.
  return canvas_x >= 0 && canvas_y >= 0 && canvas_x < canvas_width
         && canvas_y < canvas_height;
}

void put_tile_output(GdkDrawable *store, struct city *pcity, int city_x,
                     int city_y, int canvas_x, int canvas_y)
{
  put_city_tile_output(store, canvas_x, canvas_y,
                       city_get_food_tile(city_x, city_y, pcity),
                       city_get_shields_tile(city_x, city_y, pcity),
                       city_get_trade_tile(city_x, city_y, pcity));
}

// Isometric tiles overlap their neighbours, so the terrain of all known tiles is drawn first and
// the marks go on top in later passes. Finishing tile by tile would let a neighbour's terrain
// cover the marks.
void city_dialog_update_map_iso(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  GdkPixmap *store = pdialog->map_canvas_store;

  // Unknown tiles are not drawn at all, so this black ground is what shows in their place. It also
  // wipes the previous picture.
  gdk_gc_set_foreground(fill_bg_gc, colors_standard[COLOR_STD_BLACK]);
  gdk_draw_rectangle(store, fill_bg_gc, TRUE, 0, 0, canvas_width,
                     canvas_height);

  for (int x = 0; x < CITY_MAP_SIZE; x++) {
    for (int y = 0; y < CITY_MAP_SIZE; y++) {
      int map_x, map_y, canvas_x, canvas_y;

      if (city_pos_known(pcity, x, y, &map_x, &map_y)) {
        city_to_canvas_pos(&canvas_x, &canvas_y, x, y);
        put_one_tile_full(store, map_x, map_y, canvas_x, canvas_y, true);
      }
    }
  }

  /* The outputs of all worked tiles, then the frames of all unavailable
   * ones, each pass from the centre outwards. */
  for (const enum city_tile_type kind : {C_TILE_WORKER, C_TILE_UNAVAILABLE}) {
    city_map_iterate_outwards(x, y) {
      int map_x, map_y, canvas_x, canvas_y;

      if (!city_pos_known(pcity, x, y, &map_x, &map_y)) {
        continue;
      }
      city_to_canvas_pos(&canvas_x, &canvas_y, x, y);
      // Each pass leaves out the other kind; a tile nobody works but that could be worked belongs
      // to neither and gets no mark.
      if (!on_canvas(canvas_x, canvas_y)
          || get_worker_city(pcity, x, y) != kind) {
        continue;
      }
      if (kind == C_TILE_WORKER) {
        put_tile_output(store, pcity, x, y, canvas_x, canvas_y);
      } else {
        pixmap_frame_tile_red(store, canvas_x, canvas_y);
      }
    } city_map_iterate_outwards_end;
  }
}

// Square tiles do not overlap, so each one is finished at once, terrain first and its mark after.
// Unknown tiles are blacked out singly, which also covers what an earlier city left there after a
// switch.
void city_dialog_update_map_ovh(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  struct canvas_store store = {pdialog->map_canvas_store, nullptr};

  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      const int canvas_x = x * NORMAL_TILE_WIDTH;
      const int canvas_y = y * NORMAL_TILE_HEIGHT;
      int map_x, map_y;

      if (!city_pos_known(pcity, x, y, &map_x, &map_y)) {
        pixmap_put_black_tile(store.pixmap, canvas_x, canvas_y);
        continue;
      }
      put_one_tile(&store, map_x, map_y, canvas_x, canvas_y, true);
      switch (get_worker_city(pcity, x, y)) {
      case C_TILE_WORKER:
        put_tile_output(store.pixmap, pcity, x, y, canvas_x, canvas_y);
        break;
      case C_TILE_UNAVAILABLE:
        pixmap_frame_tile_red(store.pixmap, canvas_x, canvas_y);
        break;
      case C_TILE_EMPTY:
        break;
      }
    }
  }
}

void city_dialog_update_map(city_dialog *pdialog)
{
  if (is_isometric) {
    city_dialog_update_map_iso(pdialog);
  } else {
    city_dialog_update_map_ovh(pdialog);
  }

  // While the agent runs the city the maps are insensitive. GTK then delivers no clicks to them,
  // so button_down_citymap() cannot shift workers behind its back.
  const bool governed = cma_is_city_under_agent(pdialog->pcity, nullptr);

  // Only the pixmap has been drawn so far; the images that show it have to be told to repaint.
  gtk_widget_queue_draw(pdialog->overview.map_canvas_pixmap);
  gtk_widget_set_sensitive(pdialog->overview.map_canvas, !governed);
  if (pdialog->happiness.map_canvas) {
    gtk_widget_queue_draw(pdialog->happiness.map_canvas_pixmap);
    gtk_widget_set_sensitive(pdialog->happiness.map_canvas, !governed);
  }
}

} // namespace

// Serves the maps of all dialogs. The signal carries no dialog, so the clicked event box is looked
// for in both map slots of the open ones. Returning TRUE ends the handling of the click even when
// no dialog is found.
gboolean button_down_citymap(GtkWidget *w, GdkEventButton *ev, gpointer)
{
  city_dialog *pdialog = nullptr;

  for (const auto &p : dialog_list) {
    if (p->overview.map_canvas == w || p->happiness.map_canvas == w) {
      pdialog = p.get();
      break;
    }
  }
  if (!pdialog) {
    return TRUE;
  }

  for (GtkWidget *m :
       {pdialog->overview.map_canvas, pdialog->overview.map_canvas_pixmap}) {
    freelog(LOG_DEBUG, "%d x %d at (%d,%d)", m->allocation.width,
            m->allocation.height, m->allocation.x, m->allocation.y);
  }

  int xtile, ytile;

  // The event box is as large as the picture, so its coordinates can be used as they are. Clicks
  // that hit no city tile are ignored.
  if (canvas_to_city_pos(&xtile, &ytile, static_cast<int>(ev->x),
                         static_cast<int>(ev->y))) {
    city_toggle_worker(pdialog->pcity, xtile, ytile);
  }
  return TRUE;
}

// Makes one view of the dialog's map pixmap, so map_canvas_store must exist before. The event box
// handed back takes the clicks and the sensitivity, the image takes the repaints. The caller packs
// the returned alignment.
GtkWidget *city_map_image(city_dialog *pdialog, GtkWidget **ebox,
                          GtkWidget **image)
{
  // A scale of 0 keeps the event box at the size of the image when the page grows, and so keeps
  // click positions in step with the pixmap.
  GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);

  *ebox = gtk_event_box_new();
  // An image has no window of its own in GTK 2, so the button presses have to be received by the
  // box around it.
  gtk_widget_add_events(*ebox, GDK_BUTTON_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(align), *ebox);
  *image = gtk_image_new_from_pixmap(pdialog->map_canvas_store, nullptr);
  gtk_container_add(GTK_CONTAINER(*ebox), *image);
  g_signal_connect(*ebox, "button_press_event",
                   G_CALLBACK(button_down_citymap), nullptr);
  return align;
}

namespace {

/* ---- overview: production and buildings ------------------------------- */

void city_dialog_update_building(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  char buf[32], buf2[200];
  const char *descr;
  int cost;
  // Ownership is not looked at here; refresh_city_dialog() switches the button off for foreign
  // cities afterwards.
  bool sensitive = can_client_issue_orders() && !pcity->did_buy;

  get_city_dialog_production(pcity, buf, sizeof(buf));
  if (pcity->is_building_unit) {
    struct unit_type *ut = get_unit_type(pcity->currently_building);

    cost = ut->build_cost;
    descr = ut->name;
  } else {
    cost = get_improvement_type(pcity->currently_building)->build_cost;
    descr = get_impr_name_ex(pcity, pcity->currently_building);
    // This target is not paid for in shields: a cost of 0 skips the division below, so the bar
    // stays full, and there is nothing to buy.
    if (pcity->currently_building == B_CAPITAL) {
      cost = 0;
      sensitive = false;
    }
  }
  gtk_widget_set_sensitive(pdialog->overview.buy_command, sensitive);

  // A full bar is the answer for a target without a cost. Otherwise it is the share in stock, held
  // to the range the bar accepts: 30 of 40 shields give 0.75, and 50 of 40 give 1.0 instead of
  // 1.25.
  double pct = 1.0;

  if (cost >= 1) {
    pct =
        std::clamp(static_cast<double>(pcity->shield_stock) / cost, 0.0, 1.0);
  }
  // The (+) tells that the worklist holds more to build after this.
  my_snprintf(buf2, sizeof(buf2), "%s%s: %s", descr,
              worklist_is_empty(&pcity->worklist) ? "" : " (+)", buf);

  for (GtkWidget *bar : {pdialog->overview.production_bar,
                         pdialog->production.production_bar}) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), pct);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), buf2);
    gtk_widget_queue_resize(bar);
  }
}

enum {
  // Column numbers of improvement_store. The types given to gtk_list_store_new() have to follow
  // the same order.
  IMPR_COL_ID,
  IMPR_COL_ICON,
  IMPR_COL_NAME,
  IMPR_COL_UPKEEP
};

void city_dialog_update_improvement_list(city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;
  // Sized for the largest number of targets, because collect_cids5() is given no limit and only
  // returns how many entries it used.
  std::vector<cid> cids(MAX_NUM_PRODUCTION_TARGETS);
  std::vector<struct item> items(MAX_NUM_PRODUCTION_TARGETS);
  const int n = collect_cids5(cids.data(), pcity);

  name_and_sort_items(cids.data(), n, items.data(), false, pcity);

  GtkListStore *store = pdialog->overview.improvement_store;

  // Each refresh builds the rows anew, so a row's position means nothing afterwards;
  // impr_callback() reads the id stored in the row.
  gtk_list_store_clear(store);
  for (int i = 0; i < n; i++) {
    const int id = cid_id(items[i].cid_);
    GtkTreeIter it;

    gtk_list_store_append(store, &it);
    // The store copies the name and takes its own reference to the picture, so items may go when
    // this returns. The -1 ends the list of columns.
    gtk_list_store_set(store, &it, IMPR_COL_ID, id, IMPR_COL_ICON,
                       sprite_get_pixbuf(get_improvement_type(id)->sprite),
                       IMPR_COL_NAME, items[i].descr, IMPR_COL_UPKEEP,
                       improvement_upkeep(pcity, id), -1);
  }
}

void sell_callback_response(GtkWidget *w, gint response, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);

  // An answer other than Yes, closing the window included, just drops the question.
  if (response == GTK_RESPONSE_YES) {
    city_sell_improvement(pdialog->pcity, pdialog->sell_id);
  }
  gtk_widget_destroy(w);
  // Cleared so that neither a new offer nor the closing of the dialog destroys the question a
  // second time.
  pdialog->sell_shell = nullptr;
}

// Opens a question and returns at once; the sale itself happens in sell_callback_response().
// Nothing opens if the city has already bought or sold, is not the player's or lacks the building,
// or if the building is a wonder.
void sell_callback(int id, city_dialog *pdialog)
{
  struct city *pcity = pdialog->pcity;

  if (pcity->did_buy || pcity->did_sell || !city_is_ours(pcity)
      || !city_got_building(pcity, id) || is_wonder(id)) {
    return;
  }
  if (pdialog->sell_shell) {
    /* One offer at a time. */
    gtk_widget_destroy(pdialog->sell_shell);
    pdialog->sell_shell = nullptr;
  }

  // The response handler receives only the dialog, so the building has to be remembered there.
  pdialog->sell_id = id;

  GtkWidget *shell = gtk_message_dialog_new(
      GTK_WINDOW(pdialog->shell), GTK_DIALOG_DESTROY_WITH_PARENT,
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "Sell %s for %d gold?",
      get_impr_name_ex(pcity, id), improvement_value(id));

  gtk_window_set_title(GTK_WINDOW(shell), "Sell It!");
  gtk_window_set_position(GTK_WINDOW(shell), GTK_WIN_POS_CENTER_ON_PARENT);
  g_signal_connect(shell, "response", G_CALLBACK(sell_callback_response),
                   pdialog);
  pdialog->sell_shell = shell;
  gtk_window_present(GTK_WINDOW(shell));
}

// Activating a row, by Enter or a double-click, offers the building for sale; with Ctrl held it
// opens the help instead. The id comes from the store's first column, which the view does not
// show.
void impr_callback(GtkTreeView *view, GtkTreePath *path, GtkTreeViewColumn *,
                   gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);
  GtkTreeModel *model = gtk_tree_view_get_model(view);
  GtkTreeIter it;
  gint id;

  // Without a matching row id would stay unset, so nothing may follow.
  if (!gtk_tree_model_get_iter(model, &it, path)) {
    return;
  }
  gtk_tree_model_get(model, &it, IMPR_COL_ID, &id, -1);

  GdkModifierType state;

  // state is filled in only if there is a current event, so it must be tested second.
  if (gtk_get_current_event_state(&state) && (state & GDK_CONTROL_MASK)) {
    popup_help_dialog_typed(get_improvement_name(id), HELP_IMPROVEMENT);
  } else {
    sell_callback(id, pdialog);
  }
}

} // namespace

// Checks the treasury, then asks. The question runs a nested main loop in which the dialog can be
// freed, so the name, the price and the city's id are taken beforehand and the dialog is looked up
// again afterwards.
void buy_callback(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);
  struct city *pcity = pdialog->pcity;
  char name[256];

  // Without a player there is no treasury, and the code below reads player_ptr without a further
  // test.
  if (!game.player_ptr) {
    return;
  }
  if (pcity->is_building_unit) {
    sz_strlcpy(name, get_unit_type(pcity->currently_building)->name);
  } else {
    sz_strlcpy(name, get_impr_name_ex(pcity, pcity->currently_building));
  }

  const int value = city_buy_cost(pcity);
  const int gold = game.player_ptr->economic.gold;
  char text[512];

  // An equal amount is enough: 120 gold pays for a price of 120.
  if (gold < value) {
    my_snprintf(text, sizeof(text),
                "%s costs %d gold.\nTreasury contains %d gold.", name, value,
                gold);
    popup_info(GTK_WINDOW(pdialog->shell), "Buy It!", text);
    return;
  }

  const int city_id = pcity->id;
  GtkWidget *shell = gtk_message_dialog_new(
      GTK_WINDOW(pdialog->shell),
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
      "Buy %s for %d gold?\nTreasury contains %d gold.", name, value, gold);

  gtk_window_set_title(GTK_WINDOW(shell), "Buy It!");
  // No is the default, so pressing Enter straight away spends nothing.
  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_NO);

  const gint answer = run_question(shell);

  /* Packets were handled meanwhile: the dialog and its city may be gone. */
  pdialog = dialog_after_loop(city_id);
  if (answer == GTK_RESPONSE_YES && pdialog) {
    // The city is taken from the dialog just found, not from the earlier pcity, which may point to
    // freed memory by now.
    city_buy_production(pdialog->pcity);
  }
}

namespace {

// Lays the page out from top to bottom: citizens, then figures, map and production side by side,
// then the unit strips. The contents come later from refresh_city_dialog(). The notebook, the tips
// and the map pixmap must already exist.
void create_and_append_overview_page(city_dialog *pdialog)
{
  GtkWidget *page = gtk_vbox_new(FALSE, 6);

  gtk_container_set_border_width(GTK_CONTAINER(page), 6);
  gtk_notebook_append_page(GTK_NOTEBOOK(pdialog->notebook), page,
                           gtk_label_new_with_mnemonic("_Overview"));

  /* Citizens. */
  GtkWidget *align = gtk_alignment_new(0.0, 0.5, 0.0, 0.0);

  pdialog->citizen_ebox = gtk_event_box_new();
  gtk_widget_add_events(pdialog->citizen_ebox, GDK_BUTTON_PRESS_MASK);
  // city_dialog_update_citizens() works out its spacing for exactly this width, so the two have to
  // change together.
  pdialog->citizen_pixmap = gtk_pixcomm_new(
      SMALL_TILE_WIDTH * NUM_CITIZENS_SHOWN, SMALL_TILE_HEIGHT);
  gtk_container_add(GTK_CONTAINER(pdialog->citizen_ebox),
                    pdialog->citizen_pixmap);
  gtk_container_add(GTK_CONTAINER(align), pdialog->citizen_ebox);
  gtk_box_pack_start(GTK_BOX(page), align, FALSE, FALSE, 0);
  g_signal_connect(pdialog->citizen_ebox, "button_press_event",
                   G_CALLBACK(citizens_callback), pdialog);

  /* Figures, city map, production and buildings. */
  GtkWidget *top = gtk_hbox_new(FALSE, 6);

  gtk_box_pack_start(GTK_BOX(page), top, TRUE, TRUE, 0);

  GtkWidget *frame = gtk_frame_new("Info");

  gtk_box_pack_start(GTK_BOX(top), frame, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame),
                    create_city_info_table(pdialog->overview.info_label));

  frame = gtk_frame_new("City map");
  gtk_box_pack_start(GTK_BOX(top), frame, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame),
                    city_map_image(pdialog, &pdialog->overview.map_canvas,
                                   &pdialog->overview.map_canvas_pixmap));

  GtkWidget *column = gtk_vbox_new(FALSE, 2);

  gtk_box_pack_start(GTK_BOX(top), column, TRUE, TRUE, 0);

  GtkWidget *label = gtk_label_new("Production:");

  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
  pdialog->overview.production_bar = gtk_progress_bar_new();
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(pdialog->overview.production_bar),
                            "%d/%d %d turns");
  gtk_box_pack_start(GTK_BOX(column), pdialog->overview.production_bar, FALSE,
                     FALSE, 0);

  pdialog->overview.improvement_store = gtk_list_store_new(
      4, G_TYPE_INT, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_INT);

  GtkWidget *view = gtk_tree_view_new_with_model(
      GTK_TREE_MODEL(pdialog->overview.improvement_store));

  // The view holds its own reference, so from here on the store lives as long as the view and
  // improvement_store is only borrowed.
  g_object_unref(pdialog->overview.improvement_store);
  pdialog->overview.improvement_list = view;
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tooltips_set_tip(pdialog->tips, view,
                       "Press ENTER or double-click to sell an improvement.",
                       "");
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(view), -1, nullptr, gtk_cell_renderer_pixbuf_new(),
      "pixbuf", IMPR_COL_ICON, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              gtk_cell_renderer_text_new(),
                                              "text", IMPR_COL_NAME, nullptr);

  GtkCellRenderer *upkeep = gtk_cell_renderer_text_new();

  // Right alignment lines the upkeep numbers up by their last digit.
  g_object_set(upkeep, "xalign", 1.0, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              upkeep, "text", IMPR_COL_UPKEEP,
                                              nullptr);
  g_signal_connect(view, "row_activated", G_CALLBACK(impr_callback), pdialog);

  label = gtk_label_new_with_mnemonic("_Improvements:");
  // A label cannot take the focus, so its mnemonic is directed at the list.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), view);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_box_pack_start(GTK_BOX(column), sw, TRUE, TRUE, 0);

  /* The unit strips. */
  struct {
    // These are addresses of fields in the dialog, through which the loop below stores the widgets
    // it makes.
    GtkWidget **frame, **table;
    const char *title;
  } strips[] = {
      {&pdialog->overview.supported_units_frame,
       &pdialog->overview.supported_unit_table, "Supported units"},
      {&pdialog->overview.present_units_frame,
       &pdialog->overview.present_unit_table, "Present units"},
  };

  for (const auto &strip : strips) {
    *strip.frame = gtk_frame_new(strip.title);
    gtk_box_pack_start(GTK_BOX(page), *strip.frame, FALSE, FALSE, 0);

    GtkWidget *units_sw = gtk_scrolled_window_new(nullptr, nullptr);

    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(units_sw),
                                   GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(*strip.frame), units_sw);
    *strip.table = gtk_table_new(1, 1, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(*strip.table), 2);
    // A table cannot scroll by itself, so a viewport is put around it.
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(units_sw),
                                          *strip.table);
    // The width is left to the layout. The tallest picture update_unit_strip() makes is one and a
    // half unit heights, so two leave half a height over.
    gtk_widget_set_size_request(units_sw, -1, UNIT_TILE_HEIGHT * 2);
  }
}

/* ---- unit strips ------------------------------------------------------ */

struct unit *my_unit(gpointer data)
{
  // Unit callbacks carry an id and not a pointer. If the unit has disappeared while its button or
  // menu was still on screen, the lookup finds nothing, and callers have to expect nullptr.
  return game.player_ptr
             ? player_find_unit_by_id(game.player_ptr, GPOINTER_TO_INT(data))
             : nullptr;
}

/* The city whose strip shows the unit: its home city (supported) or the
 * city on its tile (present). */
struct city *strip_city(struct unit *punit, bool present)
{
  if (!present) {
    return find_city_by_id(punit->homecity);
  }
  // The position is checked first, so that the map is not asked about a place outside it.
  return is_normal_map_pos(punit->x, punit->y)
             ? map_get_city(punit->x, punit->y)
             : nullptr;
}

// Puts the menu over the clicked button. A GTK 2 button uses its parent's window, so its
// allocation is added to that window's origin to get screen coordinates. The result is then moved
// back onto the screen: on a width of 1024 with a menu of 200, x = 900 becomes 824. The inner
// max() matters for a menu larger than the screen, since std::clamp() needs an upper bound that is
// not below the lower one.
void city_menu_position(GtkMenu *menu, gint *x, gint *y, gboolean *push_in,
                        gpointer data)
{
  GtkWidget *active = GTK_WIDGET(data);
  GtkRequisition req;

  gtk_widget_size_request(GTK_WIDGET(menu), &req);
  gdk_window_get_origin(active->window, x, y);
  *x += active->allocation.x;
  *y += active->allocation.y;
  *x = std::clamp(*x, 0, std::max(0, gdk_screen_width() - req.width));
  *y = std::clamp(*y, 0, std::max(0, gdk_screen_height() - req.height));
  *push_in = TRUE;
}

void unit_center_callback(GtkWidget *, gpointer data)
{
  if (struct unit *punit = my_unit(data)) {
    center_tile_mapcanvas(punit->x, punit->y);
  }
}

/* A menu item that gives one order to its unit. */
template <void (*order)(struct unit *)>
void unit_order_callback(GtkWidget *, gpointer data)
{
  // The order is a template argument, so each order gets a plain callback of its own and the data
  // pointer stays free for the unit's id.
  if (struct unit *punit = my_unit(data)) {
    order(punit);
  }
}

// The strip decides which dialog closes: that of the home city for a supported unit, that of the
// city on the unit's tile for a present one. If that dialog is closed already, only the focus
// moves.
void activate_and_close(gpointer data, bool present)
{
  struct unit *punit = my_unit(data);

  if (!punit) {
    return;
  }
  set_unit_focus(punit);

  struct city *pcity = strip_city(punit, present);

  if (city_dialog *pdialog = pcity ? find_city_dialog(pcity) : nullptr) {
    close_city_dialog(pdialog);
  }
}

void supported_unit_activate_close_callback(GtkWidget *, gpointer data)
{
  activate_and_close(data, false);
}

void present_unit_activate_close_callback(GtkWidget *, gpointer data)
{
  activate_and_close(data, true);
}

// Ends with a message if there is no type to upgrade to or the gold is short, and otherwise asks
// with the price. These windows are given no city dialog as parent, so closing the city does not
// take them along.
void unit_upgrade_callback(GtkWidget *, gpointer data)
{
  struct unit *punit = my_unit(data);

  if (!punit) {
    return;
  }

  // The question below runs a nested loop that may outlive the unit; the id can still be looked up
  // after it.
  const int unit_id = punit->id;
  const int ut1 = punit->type;
  // my_unit() found a unit, so player_ptr is known to be set from here on.
  const int ut2 = can_upgrade_unittype(game.player_ptr, ut1);
  char text[512];

  if (ut2 == -1) {
    my_snprintf(text, sizeof(text), "Sorry: cannot upgrade %s.",
                get_unit_type(ut1)->name);
    popup_info(nullptr, "Upgrade Unit!", text);
    return;
  }

  const int value = unit_upgrade_price(game.player_ptr, ut1, ut2);
  const int gold = game.player_ptr->economic.gold;

  if (gold < value) {
    my_snprintf(text, sizeof(text),
                "Upgrading %s to %s costs %d gold.\n"
                "Treasury contains %d gold.",
                get_unit_type(ut1)->name, get_unit_type(ut2)->name, value,
                gold);
    popup_info(nullptr, "Upgrade Unit!", text);
    return;
  }

  GtkWidget *shell = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
      "Upgrade %s to %s for %d gold?\nTreasury contains %d gold.",
      get_unit_type(ut1)->name, get_unit_type(ut2)->name, value, gold);

  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(shell), GTK_WINDOW(toplevel));
  }
  gtk_window_set_title(GTK_WINDOW(shell), "Upgrade Obsolete Units");
  // Here Enter accepts, unlike in buy_callback().
  gtk_dialog_set_default_response(GTK_DIALOG(shell), GTK_RESPONSE_YES);

  const gint answer = run_question(shell);

  /* The unit may have gone while the question was open. */
  punit = my_unit(GINT_TO_POINTER(unit_id));
  if (answer == GTK_RESPONSE_YES && punit) {
    request_unit_upgrade(punit);
  }
}

// The id travels inside the pointer value itself, so nothing has to be freed when the item is
// destroyed.
void add_menu_item(GtkWidget *menu, const char *label, GCallback callback,
                   int unit_id, bool sensitive = true)
{
  GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);

  g_signal_connect(item, "activate", callback, GINT_TO_POINTER(unit_id));
  gtk_widget_set_sensitive(item, sensitive);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

// Gives gtk_widget_destroy() the two arguments that gtk_container_foreach() calls its function
// with.
void destroy_child(GtkWidget *w, gpointer)
{
  gtk_widget_destroy(w);
}

// Builds the menu for the clicked unit and pops it up. It returns FALSE for the middle and right
// buttons, which unit_release() deals with, and for the additional events GTK sends on a
// double-click.
gboolean unit_press(GtkWidget *w, GdkEventButton *ev, gpointer data,
                    bool present)
{
  struct unit *punit = my_unit(data);
  struct city *pcity = punit ? strip_city(punit, present) : nullptr;
  // A dialog is found only if the unit and its city were found too, so the test of pdialog below
  // covers all three.
  city_dialog *pdialog = pcity ? find_city_dialog(pcity) : nullptr;

  if (!pdialog || ev->type != GDK_BUTTON_PRESS || ev->button == 2
      || ev->button == 3 || !can_client_issue_orders()) {
    return FALSE;
  }

  GtkWidget *menu = pdialog->popup_menu;
  const int id = punit->id;

  // One menu serves all units of the dialog, so it is closed and emptied before the items for this
  // unit go in.
  gtk_menu_popdown(GTK_MENU(menu));
  gtk_container_foreach(GTK_CONTAINER(menu), destroy_child, nullptr);

  // A present unit stands in the city itself; a supported one may be anywhere, so only there is
  // centring of use.
  if (!present) {
    add_menu_item(menu, "Cen_ter", G_CALLBACK(unit_center_callback), id);
  }
  add_menu_item(menu, "_Activate unit",
                G_CALLBACK(unit_order_callback<set_unit_focus>), id);
  add_menu_item(menu, "Activate unit, _close dialog",
                present ? G_CALLBACK(present_unit_activate_close_callback)
                        : G_CALLBACK(supported_unit_activate_close_callback),
                id);
  if (present) {
    // Orders the unit already follows or cannot take stay in the menu but are greyed out.
    add_menu_item(menu, "_Sentry unit",
                  G_CALLBACK(unit_order_callback<request_unit_sentry>), id,
                  punit->activity != ACTIVITY_SENTRY
                      && can_unit_do_activity(punit, ACTIVITY_SENTRY));
    add_menu_item(menu, "_Fortify unit",
                  G_CALLBACK(unit_order_callback<request_unit_fortify>), id,
                  punit->activity != ACTIVITY_FORTIFYING
                      && can_unit_do_activity(punit, ACTIVITY_FORTIFYING));
  }
  add_menu_item(menu, "_Disband unit",
                G_CALLBACK(unit_order_callback<request_unit_disband>), id);
  if (present) {
    add_menu_item(
        menu, "Make new _homecity",
        G_CALLBACK(unit_order_callback<request_unit_change_homecity>), id,
        punit->homecity != pcity->id);
    add_menu_item(menu, "_Upgrade unit", G_CALLBACK(unit_upgrade_callback), id,
                  can_upgrade_unittype(game.player_ptr, punit->type) != -1);
  }
  gtk_widget_show_all(menu);
  // w reaches city_menu_position() as its data. GTK uses the button and time of the press for the
  // menu's grab.
  gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, city_menu_position, w,
                 ev->button, ev->time);
  return TRUE;
}

// The middle and right buttons focus the unit, and the middle one closes the dialog as well.
// Closing frees pdialog and destroys the button that was clicked, so neither is touched
// afterwards.
gboolean unit_release(GdkEventButton *ev, gpointer data, bool present)
{
  struct unit *punit = my_unit(data);
  struct city *pcity = punit ? strip_city(punit, present) : nullptr;
  city_dialog *pdialog = pcity ? find_city_dialog(pcity) : nullptr;

  if (pdialog && can_client_issue_orders()
      && (ev->button == 2 || ev->button == 3)) {
    set_unit_focus(punit);
    if (ev->button == 2) {
      close_city_dialog(pdialog);
    }
  }
  return TRUE;
}

// The single data pointer is taken up by the unit's id, so each strip has handlers of its own to
// tell which one was clicked.
gboolean supported_unit_callback(GtkWidget *w, GdkEventButton *ev,
                                 gpointer data)
{
  return unit_press(w, ev, data, false);
}

gboolean present_unit_callback(GtkWidget *w, GdkEventButton *ev, gpointer data)
{
  return unit_press(w, ev, data, true);
}

gboolean supported_unit_middle_callback(GtkWidget *, GdkEventButton *ev,
                                        gpointer data)
{
  return unit_release(ev, data, false);
}

gboolean present_unit_middle_callback(GtkWidget *, GdkEventButton *ev,
                                      gpointer data)
{
  return unit_release(ev, data, true);
}

// Brings a strip in line with its unit list while reusing the buttons there are. With count = 5
// and n = 3, nodes 3 and 4 are destroyed; with count = 3 and n = 5, nodes 3 and 4 are created.
// Then the nodes are redrawn and tied to the units now in their places.
void update_unit_strip(city_dialog *pdialog, bool present)
{
  struct city *pcity = pdialog->pcity;
  const bool ours = city_is_ours(pcity);
  struct unit_list *units;

  if (present) {
    // An own city is read from its tile and its support list, a foreign one from the info_units
    // lists kept with the city.
    units = ours ? &map_get_tile(pcity->x, pcity->y)->units
                 : &pcity->info_units_present;
  } else {
    units = ours ? &pcity->units_supported : &pcity->info_units_supported;
  }

  auto &nodes = present ? pdialog->overview.present_unit_nodes
                        : pdialog->overview.supported_unit_nodes;
  int &count = present ? pdialog->overview.present_unit_no
                       : pdialog->overview.supported_unit_no;
  GtkWidget *table = present ? pdialog->overview.present_unit_table
                             : pdialog->overview.supported_unit_table;
  const int n = unit_list_size(units);

  // Surplus buttons have to go before nodes.resize() drops the pointers to them, and before the
  // table is resized, since a GtkTable does not shrink below its attached children.
  for (int i = n; i < count; i++) {
    gtk_widget_destroy(nodes[i].cmd);
  }
  // A GtkTable has at least one column, so an empty strip keeps one.
  gtk_table_resize(GTK_TABLE(table), 1, std::max(n, 1));
  nodes.resize(n);

  // In the overhead view supported units get half a height more, as room for the overlays drawn on
  // them below.
  const int height = !present && !is_isometric
                         ? UNIT_TILE_HEIGHT + UNIT_TILE_HEIGHT / 2
                         : UNIT_TILE_HEIGHT;

  for (int i = count; i < n; i++) {
    unit_node &node = nodes[i];

    // Resets the handler ids, so that the update below does not try to disconnect handlers a new
    // button never had.
    node = unit_node{};
    node.cmd = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(node.cmd), GTK_RELIEF_NONE);
    gtk_widget_add_events(node.cmd,
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    node.pix = gtk_pixcomm_new(UNIT_TILE_WIDTH, height);
    gtk_container_add(GTK_CONTAINER(node.cmd), node.pix);
    gtk_table_attach_defaults(GTK_TABLE(table), node.cmd, i, i + 1, 0, 1);
  }

  gtk_tooltips_disable(pdialog->tips);

  int i = 0;

  // The nodes are matched to the units by position. This relies on nodes having been resized to n,
  // the length of this same list.
  unit_list_iterate(*units, punit) {
    unit_node &node = nodes[i];
    GtkPixcomm *pix = GTK_PIXCOMM(node.pix);

    gtk_pixcomm_freeze(pix);
    put_unit_gpixmap(punit, pix);
    if (!present) {
      put_unit_gpixmap_city_overlays(punit, pix);
    }
    gtk_pixcomm_thaw(pix);

    // The button may now stand for another unit, and the id is bound into its handlers, so these
    // are replaced rather than kept.
    if (node.press_handler) {
      g_signal_handler_disconnect(node.cmd, node.press_handler);
      g_signal_handler_disconnect(node.cmd, node.release_handler);
    }
    gtk_tooltips_set_tip(pdialog->tips, node.cmd, unit_description(punit), "");
    node.press_handler =
        g_signal_connect(node.cmd, "button_press_event",
                         present ? G_CALLBACK(present_unit_callback)
                                 : G_CALLBACK(supported_unit_callback),
                         GINT_TO_POINTER(punit->id));
    node.release_handler =
        g_signal_connect(node.cmd, "button_release_event",
                         present ? G_CALLBACK(present_unit_middle_callback)
                                 : G_CALLBACK(supported_unit_middle_callback),
                         GINT_TO_POINTER(punit->id));
    // Units of a foreign city are shown but take no clicks.
    gtk_widget_set_sensitive(node.cmd, ours);
    gtk_widget_show_all(node.cmd);
    i++;
  } unit_list_iterate_end;

  gtk_tooltips_enable(pdialog->tips);
  // The next call takes count as the number of existing buttons, so it has to agree with nodes
  // when this ends.
  count = n;

  // Large enough for the longer text: 16 characters before the number, up to 10 digits and the
  // terminator make 27.
  char buf[30];

  my_snprintf(buf, sizeof(buf),
              present ? "Present units %d" : "Supported units %d", n);
  GtkWidget *frame = present ? pdialog->overview.present_units_frame
                             : pdialog->overview.supported_units_frame;

  gtk_frame_set_label(GTK_FRAME(frame), buf);
}

// The button keeps its state between refreshes, so the tile is checked again in case the last unit
// has left.
void show_units_callback(GtkWidget *, gpointer data)
{
  auto *pdialog = static_cast<city_dialog *>(data);
  struct tile *ptile = map_get_tile(pdialog->pcity->x, pdialog->pcity->y);

  if (unit_list_size(&ptile->units) > 0) {
    popup_unit_select_dialog(ptile);
  }
}

/* ---- creation --------------------------------------------------------- */

city_dialog *create_city_dialog(struct city *pcity, bool)
{
  if (!city_dialogs_have_been_initialised) {
    initialize_city_dialogs();
  }

  // pdialog stays valid when owned is moved into dialog_list, since only the ownership changes
  // hands; the signal handlers can therefore be given it now.
  auto owned = std::make_unique<city_dialog>();
  city_dialog *pdialog = owned.get();
  const bool ours = city_is_ours(pcity);

  pdialog->pcity = pcity;
  pdialog->city_id = pcity->id;
  pdialog->map_canvas_store =
      gdk_pixmap_new(root_window, canvas_width, canvas_height, -1);

  pdialog->shell = gtk_dialog_new_with_buttons(pcity->name, nullptr,
                                               GtkDialogFlags(0), nullptr);
  GtkWindow *window = GTK_WINDOW(pdialog->shell);

  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(window, GTK_WINDOW(toplevel));
  }
  gtk_window_set_role(window, "city");
  g_signal_connect(pdialog->shell, "destroy",
                   G_CALLBACK(city_destroy_callback), pdialog);
  gtk_window_set_position(window, GTK_WIN_POS_MOUSE);
  gtk_widget_set_name(pdialog->shell, "Quorvan");
  // The icon belongs to the GDK window, which exists only once the shell has been realized.
  gtk_widget_realize(pdialog->shell);
  // The same bitmap serves as picture and as mask, so its clear pixels are transparent.
  gdk_window_set_icon(pdialog->shell->window, nullptr, city_icon(),
                      city_icon());
  if (citydialog_width && citydialog_height) {
    gtk_window_set_default_size(window, citydialog_width, citydialog_height);
  }

  pdialog->tips = gtk_tooltips_new();
  // New tooltips start with a floating reference. Sinking it makes it the dialog's own, which
  // city_destroy_callback() gives back.
  g_object_ref_sink(pdialog->tips);
  pdialog->popup_menu = gtk_menu_new();

  pdialog->notebook = gtk_notebook_new();
  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(pdialog->notebook), GTK_POS_BOTTOM);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(pdialog->shell)->vbox),
                     pdialog->notebook, TRUE, TRUE, 0);

  // The order of these calls decides the page numbers. A foreign city goes without the happiness,
  // cma and settings pages, so the trade page follows the worklist there and has a different
  // number.
  create_and_append_overview_page(pdialog);
  create_and_append_worklist_page(pdialog);
  if (ours) {
    create_and_append_happiness_page(pdialog);
    create_and_append_cma_page(pdialog);
  }
  create_and_append_trade_page(pdialog);
  if (ours) {
    create_and_append_settings_page(pdialog);
  }

  // The id is kept so that the handler can be disconnected before the notebook is taken down.
  pdialog->page_switch_handler =
      g_signal_connect(pdialog->notebook, "switch_page",
                       G_CALLBACK(switch_page_callback), pdialog);

  /* The action area. */
  GtkWidget *area = GTK_DIALOG(pdialog->shell)->action_area;

  pdialog->show_units_command =
      gtk_button_new_with_mnemonic("_List present units...");
  gtk_container_add(GTK_CONTAINER(area), pdialog->show_units_command);
  gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(area),
                                     pdialog->show_units_command, TRUE);
  g_signal_connect(pdialog->show_units_command, "clicked",
                   G_CALLBACK(show_units_callback), pdialog);

  pdialog->prev_command = gtk_stockbutton_new(GTK_STOCK_GO_BACK, "_Prev city");
  gtk_dialog_add_action_widget(GTK_DIALOG(pdialog->shell),
                               pdialog->prev_command, 1);
  pdialog->next_command =
      gtk_stockbutton_new(GTK_STOCK_GO_FORWARD, "_Next city");
  gtk_dialog_add_action_widget(GTK_DIALOG(pdialog->shell),
                               pdialog->next_command, 2);
  if (!ours) {
    gtk_widget_set_sensitive(pdialog->prev_command, FALSE);
    gtk_widget_set_sensitive(pdialog->next_command, FALSE);
  }
  gtk_dialog_add_button(GTK_DIALOG(pdialog->shell), GTK_STOCK_CLOSE,
                        GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(pdialog->shell),
                                  GTK_RESPONSE_CLOSE);
  g_signal_connect(pdialog->shell, "response", G_CALLBACK(close_callback),
                   nullptr);
  g_signal_connect(pdialog->prev_command, "clicked",
                   G_CALLBACK(switch_city_callback), pdialog);
  g_signal_connect(pdialog->next_command, "clicked",
                   G_CALLBACK(switch_city_callback), pdialog);
  g_signal_connect(pdialog->shell, "key_press_event",
                   G_CALLBACK(keyboard_handler), pdialog);

  // The dialog must be in the list before the refresh: refresh_city_dialog() looks it up there and
  // would return without filling it in.
  dialog_list.insert(dialog_list.begin(), std::move(owned));
  refresh_city_dialog(pcity);
  city_dialog_update_prev_next();

  // Only the contents are shown here. The shell appears when popup_city_dialog() presents it, with
  // its contents already in place.
  gtk_widget_show_all(GTK_DIALOG(pdialog->shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(pdialog->shell)->action_area);

  /* A page can be shown only once it is visible. */
  int page = 0;

  if (ours) {
    // last_page and the default are numbers among an own city's pages, so a foreign city does not
    // use them and opens on page 0.
    page = new_dialog_def_page == NUM_PAGE_CHOICES - 1 ? last_page
                                                       : new_dialog_def_page;
  }
  gtk_notebook_set_current_page(GTK_NOTEBOOK(pdialog->notebook), page);
  return pdialog;
}

} // namespace

// False also when the client has no player, so a true result means that player_ptr may be used.
bool city_is_ours(const struct city *pcity)
{
  return game.player_ptr && pcity->owner == game.player_idx;
}

// Sets the module up on first use, which find_city_dialog() does not.
city_dialog *get_city_dialog(const struct city *pcity)
{
  if (!city_dialogs_have_been_initialised) {
    initialize_city_dialogs();
  }
  return find_city_dialog(pcity);
}

// Compares addresses and does not follow the pointer, so it may be asked about a dialog that has
// already been freed.
bool city_dialog_alive(const city_dialog *pdialog)
{
  for (const auto &p : dialog_list) {
    if (p.get() == pdialog) {
      return true;
    }
  }
  return false;
}

} // namespace citydlg

using namespace citydlg;

/* ---- the entries of the core ------------------------------------------ */

void popup_city_dialog(struct city *pcity, bool make_modal)
{
  if (!pcity) {
    return;
  }

  // A dialog that is open already is raised instead of a second one being made. The lookups depend
  // on this, since they stop at the first match for a city.
  city_dialog *pdialog = get_city_dialog(pcity);

  if (!pdialog) {
    pdialog = create_city_dialog(pcity, make_modal);
  }
  gtk_window_present(GTK_WINDOW(pdialog->shell));
}

void popdown_city_dialog(struct city *pcity)
{
  if (city_dialog *pdialog = get_city_dialog(pcity)) {
    close_city_dialog(pdialog);
  }
}

void popdown_all_city_dialogs(void)
{
  if (!city_dialogs_have_been_initialised) {
    return;
  }

  // Each destroy erases an entry from dialog_list, which would break a loop over the list itself,
  // so the shells are collected first.
  std::vector<GtkWidget *> shells;

  for (const auto &p : dialog_list) {
    shells.push_back(p->shell);
  }
  for (GtkWidget *shell : shells) {
    gtk_widget_destroy(shell);
  }
}

bool city_dialog_is_open(struct city *pcity)
{
  return get_city_dialog(pcity) != nullptr;
}

// Brings everything shown about a city up to date. For an own city the reports are updated even
// when no dialog is open, which is why they come before the lookup.
void refresh_city_dialog(struct city *pcity)
{
  if (!pcity) {
    return;
  }

  const bool ours = city_is_ours(pcity);

  if (ours) {
    city_report_dialog_update_city(pcity);
    economy_report_dialog_update();
  }

  city_dialog *pdialog = get_city_dialog(pcity);

  if (!pdialog) {
    return;
  }

  city_dialog_update_title(pdialog);
  city_dialog_update_citizens(pdialog);
  city_dialog_update_information(pdialog->overview.info_label, pdialog);
  city_dialog_update_map(pdialog);
  city_dialog_update_building(pdialog);
  city_dialog_update_improvement_list(pdialog);
  update_unit_strip(pdialog, false);
  update_unit_strip(pdialog, true);
  city_dialog_update_tradelist(pdialog);

  // The widget tells which pages were built when the dialog was made, the ownership how things
  // stand now. The two can differ if the city changes hands while its dialog is open, so both are
  // tested.
  if (ours && pdialog->happiness.widget) {
    refresh_worklist(pdialog->production.worklist);
    city_dialog_update_information(pdialog->happiness.info_label, pdialog);
    refresh_happiness_dialog(pcity);
    refresh_cma_dialog(pcity, REFRESH_ALL);

    const bool units_here =
        unit_list_size(&map_get_tile(pcity->x, pcity->y)->units) > 0;

    gtk_widget_set_sensitive(pdialog->show_units_command,
                             can_client_issue_orders() && units_here);
  } else {
    // This has to follow city_dialog_update_building(), which may just have enabled the button
    // without regard to the owner.
    gtk_widget_set_sensitive(pdialog->overview.buy_command, FALSE);
    gtk_widget_set_sensitive(pdialog->show_units_command, FALSE);
  }
}

// A unit can appear in two dialogs: among the supported units of its home city and among the
// present ones of the city it stands in. For a unit at home both are the same dialog, and both of
// its strips are updated.
void refresh_unit_city_dialogs(struct unit *punit)
{
  if (!punit) {
    return;
  }

  struct city *home = find_city_by_id(punit->homecity);
  struct city *here = strip_city(punit, true);

  if (city_dialog *pdialog = home ? get_city_dialog(home) : nullptr) {
    update_unit_strip(pdialog, false);
  }
  if (city_dialog *pdialog = here ? get_city_dialog(here) : nullptr) {
    update_unit_strip(pdialog, true);
  }
}

// Takes over the current canvas size for dialogs made later and closes the open ones, whose
// pixmaps keep the size they were created with.
void reset_city_dialogs(void)
{
  if (!city_dialogs_have_been_initialised) {
    return;
  }
  canvas_width = get_citydlg_canvas_width();
  canvas_height = get_citydlg_canvas_height();
  for (const auto &p : dialog_list) {
    city_dialog_update_map(p.get());
  }
  popdown_all_city_dialogs();
}

/* ---- for tests -------------------------------------------------------- */

GtkWidget *city_dialog_part(struct city *pcity, enum city_dialog_part part)
{
  // Uses the plain lookup, so that asking does not set the module up as a side effect.
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  if (!d) {
    return nullptr;
  }
  switch (part) {
  case CDP_SHELL:
    return d->shell;
  case CDP_NOTEBOOK:
    return d->notebook;
  case CDP_CITIZENS:
    return d->citizen_pixmap;
  case CDP_CITIZENS_EBOX:
    return d->citizen_ebox;
  case CDP_MAP_EBOX:
    return d->overview.map_canvas;
  // nullptr in a dialog that was built without the happiness page.
  case CDP_HAPPY_MAP_EBOX:
    return d->happiness.map_canvas;
  case CDP_PRODUCTION_BAR:
    return d->overview.production_bar;
  case CDP_WORKLIST_BAR:
    return d->production.production_bar;
  case CDP_BUY:
    return d->overview.buy_command;
  case CDP_IMPROVEMENTS:
    return d->overview.improvement_list;
  case CDP_SUPPORTED_FRAME:
    return d->overview.supported_units_frame;
  case CDP_PRESENT_FRAME:
    return d->overview.present_units_frame;
  case CDP_TRADELIST:
    return d->overview.tradelist;
  case CDP_RENAME:
    return d->misc.rename_command;
  case CDP_SHOW_UNITS:
    return d->show_units_command;
  case CDP_PREV:
    return d->prev_command;
  case CDP_NEXT:
    return d->next_command;
  case CDP_POPUP_MENU:
    return d->popup_menu;
  case CDP_SELL_SHELL:
    return d->sell_shell;
  case CDP_RENAME_SHELL:
    return d->rename_shell;
  case CDP_WORKLIST:
    return d->production.worklist;
  }
  return nullptr;
}

GtkWidget *city_dialog_info_label(struct city *pcity, bool happiness_page,
                                  int row)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  // row is one of the info_row values; anything outside them gives nullptr instead of reading past
  // the label arrays.
  if (!d || row < 0 || row >= NUM_INFO_FIELDS) {
    return nullptr;
  }
  return happiness_page ? d->happiness.info_label[row]
                        : d->overview.info_label[row];
}

GtkWidget *city_dialog_unit_button(struct city *pcity, bool present, int index)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  if (!d) {
    return nullptr;
  }

  const auto &nodes = present ? d->overview.present_unit_nodes
                              : d->overview.supported_unit_nodes;

  // The size is cast to int so that the comparison stays signed, and the test for 0 keeps negative
  // indexes out.
  return index >= 0 && index < static_cast<int>(nodes.size())
             ? nodes[index].cmd
             : nullptr;
}

// -1 tells a city without a dialog from a strip with 0 units.
int city_dialog_unit_count(struct city *pcity, bool present)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  if (!d) {
    return -1;
  }
  return present ? d->overview.present_unit_no : d->overview.supported_unit_no;
}

GtkWidget *city_dialog_option_button(struct city *pcity, int index)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  if (!d || index < 0 || index >= NUM_CITY_OPTS + NUM_NEW_CITIZEN_RADIOS) {
    return nullptr;
  }
  // One index runs over both arrays, the option buttons first: index NUM_CITY_OPTS is radio button
  // 0.
  return index < NUM_CITY_OPTS
             ? d->misc.city_opts[index]
             : d->misc.new_citizens_radio[index - NUM_CITY_OPTS];
}

GtkWidget *city_dialog_page_radio(struct city *pcity, int index)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  if (!d || index < 0 || index >= NUM_PAGE_CHOICES) {
    return nullptr;
  }
  return d->misc.whichtab_radio[index];
}

int city_dialog_citizen_spacing(struct city *pcity)
{
  city_dialog *d = pcity ? find_city_dialog(pcity) : nullptr;

  // -1 stands for no dialog, as 0 is a spacing a huge city could really have.
  return d ? d->cwidth : -1;
}

// run_question() blocks its caller, so this is how code run from within the nested loop, such as a
// timer, can reach the question.
GtkWidget *city_dialog_running_question(void)
{
  return running_question;
}

int city_dialog_default_page(void)
{
  return new_dialog_def_page;
}

// Changes when a dialog is closed, not when its pages are turned.
int city_dialog_last_page(void)
{
  return last_page;
}
