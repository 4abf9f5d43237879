/* The intelligence report: another player's ruler, government, treasury
 * and rates, research, capital and known advances, as they were when the
 * window opened. */
#include "inteldlg.h"

#include <array>
#include <cstdarg>

#include "city.h"
#include "game.h"
#include "government.h"
#include "gui_main.h"
#include "nation.h"
#include "options.h"
#include "player.h"
#include "support.h"
#include "tech.h"

namespace {

// Ties the size of intel_labels to the range check in intel_dialog_label. intel_create_dialog
// fills slots 0 to 7, so a ninth label needs this raised first.
constexpr int INTEL_LABELS = 8;

// These three describe the one open window. A non-null shell means "open"; the label and list
// pointers are borrowed from widgets inside it and die with it.
GtkWidget *intel_dialog_shell;
std::array<GtkWidget *, INTEL_LABELS> intel_labels;
GtkWidget *intel_techs;

// Runs on the shell's "destroy" signal. Without this reset popup_intel_dialog would present a
// destroyed window, and the accessors at the end would return dangling pointers.
void intel_destroy_callback(GtkWidget *, gpointer)
{
  intel_dialog_shell = nullptr;
  intel_techs = nullptr;
  intel_labels.fill(nullptr);
}

// The response code is ignored: GtkDialog also turns the window manager's close into a response,
// so both ways of closing come here and go on to intel_destroy_callback.
void intel_response_callback(GtkWidget *w, gint, gpointer)
{
  gtk_widget_destroy(w);
}

/* A row of labels, each text formatted into 64 bytes. */
GtkWidget *intel_row(GtkWidget *box, int spacing)
{
  GtkWidget *hbox = gtk_hbox_new(FALSE, spacing);

  gtk_box_pack_start(GTK_BOX(box), hbox, FALSE, FALSE, 0);
  return hbox;
}

// Declared apart so that the compiler can check the arguments: 3 is the position of the format and
// 4 that of the first value.
void intel_label(GtkWidget *hbox, int n, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void intel_label(GtkWidget *hbox, int n, const char *format, ...)
{
  char buf[64];
  va_list ap;

  va_start(ap, format);
  my_vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  // n is not range checked here, so callers must keep it within 0 to 7. Call order decides the
  // place in the row, while n decides what intel_dialog_label finds.
  intel_labels[n] = gtk_label_new(buf);
  gtk_box_pack_start(GTK_BOX(hbox), intel_labels[n], TRUE, FALSE, 0);
}

/* The advances p knows, ticked where we do not know them. */
GtkWidget *intel_tech_list(const struct player *p)
{
  const struct player *me = game.player_ptr;
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);

  // Stops at whichever bound comes first, so a tech count above A_LAST still ends at A_LAST - 1.
  for (int i = A_FIRST; i < game.num_tech_types && i < A_LAST; i++) {
    if (get_invention(p, i) == TECH_KNOWN) {
      GtkTreeIter it;

      gtk_list_store_append(store, &it);
      // Column 0 is the tick and column 1 the name; -1 ends the list. With no player of our own,
      // me is null and the rows stay unticked.
      gtk_list_store_set(store, &it, 0,
                         me && get_invention(me, i) != TECH_KNOWN, 1,
                         advances[i].name, -1);
    }
  }

  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));

  // The view holds its own reference to the store, so dropping ours makes the store go away with
  // the view.
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              gtk_cell_renderer_toggle_new(),
                                              "active", 0, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              gtk_cell_renderer_text_new(),
                                              "text", 1, nullptr);
  return view;
}

// Expects no open window, as it overwrites the shared pointers. The shell itself is left unshown;
// popup_intel_dialog does that.
void intel_create_dialog(const struct player *p)
{
  char title[64];

  intel_dialog_shell = gtk_dialog_new_with_buttons(
      "Foreign Intelligence Report", nullptr, static_cast<GtkDialogFlags>(0),
      GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE, nullptr);
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(intel_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(intel_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  g_signal_connect(intel_dialog_shell, "response",
                   G_CALLBACK(intel_response_callback), nullptr);
  g_signal_connect(intel_dialog_shell, "destroy",
                   G_CALLBACK(intel_destroy_callback), nullptr);

  // The nation and government numbers index tables, so each is range checked before a lookup and
  // an empty string stands in for a bad one.
  const bool nation_known = p->nation >= 0 && p->nation < game.nation_count;

  // The fixed text takes 40 bytes and the terminator one, which leaves 23 of the 64 for the
  // nation's name.
  my_snprintf(title, sizeof(title),
              "Intelligence Information for the %s Empire",
              nation_known ? get_nation_name(p->nation) : "");

  GtkWidget *frame = gtk_frame_new(title);
  GtkWidget *vbox = gtk_vbox_new(FALSE, 0);

  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(intel_dialog_shell)->vbox), frame,
                     FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), vbox);

  const bool gov_known =
      p->government >= 0 && p->government < game.government_count;
  GtkWidget *hbox = intel_row(vbox, 0);

  // The title lookup takes both numbers, so both must be valid; otherwise the name follows an
  // empty title.
  intel_label(hbox, 0, "Ruler: %s %s",
              gov_known && nation_known
                  ? get_ruler_title(p->government, p->is_male, p->nation)
                  : "",
              p->name);
  intel_label(hbox, 1, "Government: %s",
              gov_known ? get_government_name(p->government) : "");

  hbox = intel_row(vbox, 5);
  intel_label(hbox, 2, "Gold: %d", p->economic.gold);
  intel_label(hbox, 3, "Tax: %d%%", p->economic.tax);
  intel_label(hbox, 4, "Science: %d%%", p->economic.science);
  intel_label(hbox, 5, "Luxury: %d%%", p->economic.luxury);

  hbox = intel_row(vbox, 5);

  const int research = p->research.researching;

  // A_FUTURE is tested separately from tech_exists, so that either one leads to a name and a bulb
  // count.
  if (research == A_FUTURE || tech_exists(research)) {
    intel_label(hbox, 6, "Researching: %s(%d/%d)", get_tech_name(p, research),
                p->research.bulbs_researched, total_bulbs_required(p));
  } else {
    /* Hidden from us, or nothing chosen. */
    intel_label(hbox, 6, "Researching: (Unknown)");
  }

  const struct city *palace = find_palace(p);

  intel_label(hbox, 7, "Capital: %s", palace ? palace->name : "(Unknown)");

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw),
                                      GTK_SHADOW_ETCHED_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(sw, -1, 300);
  intel_techs = intel_tech_list(p);
  gtk_container_add(GTK_CONTAINER(sw), intel_techs);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(intel_dialog_shell)->vbox), sw, TRUE,
                     TRUE, 0);

  // The two parts of the dialog are shown with their children here, so the window is complete when
  // it first appears.
  gtk_widget_show_all(GTK_DIALOG(intel_dialog_shell)->vbox);
  gtk_widget_show_all(GTK_DIALOG(intel_dialog_shell)->action_area);
}

} // namespace

/* An open window keeps showing its player; a request for another player
 * only raises it. */
void popup_intel_dialog(struct player *p)
{
  if (!intel_dialog_shell) {
    intel_create_dialog(p);
  }
  // Presenting shows a window that was just created and raises one that was already open.
  gtk_window_present(GTK_WINDOW(intel_dialog_shell));
}

GtkWidget *intel_dialog(void)
{
  return intel_dialog_shell;
}

// Gives null when the window is closed or n is outside 0 to 7, so n of 8 is rejected before the
// array is read.
GtkWidget *intel_dialog_label(int n)
{
  return intel_dialog_shell && n >= 0 && n < INTEL_LABELS ? intel_labels[n]
                                                          : nullptr;
}

GtkTreeView *intel_dialog_techs(void)
{
  return intel_techs ? GTK_TREE_VIEW(intel_techs) : nullptr;
}
