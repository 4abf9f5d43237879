/* The help browser: a topic tree of the help items and a page per item,
 * with tables of figures for units, improvements, wonders and terrains,
 * the prerequisite tree and links of a technology, and a back and forward
 * history of the items shown. */
#include "helpdlg.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "colors.h"
#include "game.h"
#include "government.h"
#include "graphics.h"
#include "gtkpixcomm.h"
#include "gui_main.h"
#include "gui_stuff.h"
#include "improvement.h"
#include "log.h"
#include "movement.h"
#include "options.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unittype.h"

namespace {

/* The responses of the history buttons. */
constexpr int RESPONSE_BACK = 1;
// Response ids chosen by a program are positive, as GTK keeps the negative ones for its own, such
// as GTK_RESPONSE_CLOSE.
constexpr int RESPONSE_FORWARD = 2;

/* How many levels of prerequisites the technology tree shows. */
constexpr int TECH_TREE_LEVELS = 20;

// The numbers follow the order of the types given to gtk_tree_store_new in create_topic_store;
// change both together.
enum topic_column {
  TOPIC_NAME = 0,
  TOPIC_ITEM = 1
};
// The numbers follow the order of the types in create_tech_tree_view. TECH_ID is not displayed; it
// tells the activation callback which advance a row stands for.
enum tech_column {
  TECH_NAME = 0,
  TECH_STEPS = 1,
  TECH_ID = 2,
  TECH_COLOR = 3
};

// Non-null exactly while the dialog exists. help_destroy_callback clears this, help_view and
// tstore but not the other widget pointers, so test this one before using those.
GtkWidget *help_dialog_shell;
GtkWidget *help_view;
GtkWidget *help_frame;
GtkWidget *help_box;

GtkWidget *unit_tile;
GtkWidget *help_itable, *help_wtable, *help_utable, *help_ttable;
// The labels by table row and column, filled by create_help_table. For a link cell this is the
// label inside the button, so set_cell works on every cell alike.
GtkWidget *help_ilabel[1][6], *help_wlabel[1][6], *help_ulabel[5][5],
    *help_tlabel[4][5];
// Holds the text and links of an advance; help_update_tech empties and refills it.
GtkWidget *help_vbox;
GtkTextBuffer *help_text;
GtkWidget *help_text_sw;
GtkWidget *help_tree;
GtkTreeStore *tstore;
GtkWidget *help_tree_sw;
GtkWidget *help_tree_buttons_hbox;

// Marks the advances that already have a row in the current technology tree, so that shared
// requirements are not unfolded twice.
bool help_advances[A_LAST];

// Borrowed pointers to help items, oldest first. The items must outlive the dialog or at least its
// history.
std::vector<const struct help_item *> help_history;
// Index of the current entry, -1 while the history is empty; otherwise it stays within the vector.
int help_history_pos = -1;
// The item on the page. It can differ from the current history entry, as the page for an unknown
// topic is shown without being recorded.
const struct help_item *help_shown;

/* A cell of a figure table: a fixed label, a value, or a link to an
 * advance or a unit type (its value is the name linked to). */
enum cell_kind {
  CELL_NAME,
  CELL_VALUE,
  CELL_TECH_LINK,
  CELL_UNIT_LINK
};

struct cell_spec {
  const char *name;
  enum cell_kind kind;
};

constexpr cell_spec N(const char *name)
{
  return {name, CELL_NAME};
}
constexpr cell_spec V = {"", CELL_VALUE};
constexpr cell_spec TECH_LINK = {"", CELL_TECH_LINK};
constexpr cell_spec UNIT_LINK = {"", CELL_UNIT_LINK};

// The update code writes to columns 1, 3 and 5 by number, here and in the wonder table, so a cell
// moved in these rows has to move there too.
constexpr cell_spec improvement_cells[1][6] = {
    {N("Cost:"), V, N("Upkeep:"), V, N("Requirement:"), TECH_LINK}};
constexpr cell_spec wonder_cells[1][6] = {{N("Cost:"), V, N("Requirement:"),
                                           TECH_LINK, N("Obsolete by:"),
                                           TECH_LINK}};
// Values go to columns 1 and 4. Column 2 is an empty value cell that nothing fills, which sets the
// two halves apart.
constexpr cell_spec unit_cells[5][5] = {
    {N("Cost:"), V, V, N("Attack:"), V},
    {N("Defense:"), V, V, N("Move:"), V},
    {N("FirePower:"), V, V, N("Hitpoints:"), V},
    {N("Basic Upkeep:"), V, V, N("Vision:"), V},
    {N("Requirement:"), TECH_LINK, V, N("Obsolete by:"), UNIT_LINK}};
// The second row has no fixed labels, because the names of the specials depend on the terrain;
// they go to columns 0 and 3 and their figures to 1 and 4.
constexpr cell_spec terrain_cells[4][5] = {
    {N("Move/Defense:"), V, V, N("Food/Res/Trade:"), V},
    {V, V, V, V, V},
    {N("Road Rslt/Time:"), V, V, N("Irrig. Rslt/Time:"), V},
    {N("Mine Rslt/Time:"), V, V, N("Trans. Rslt/Time:"), V}};

// Declared early because a link's callback opens another page, while the pages themselves create
// links.
void select_help_item_string(const char *item, enum help_page_type htype);

/* Removes trailing white space.  UTF-8 continuation and lead bytes are
 * never white space, so walking back byte by byte stops at characters. */
void my_chomp(char *str)
{
  size_t n = strlen(str);

  // The test of n comes first, so an empty or all-blank string ends at n = 0 without reading
  // before its start.
  while (n > 0
         && (str[n - 1] == ' ' || str[n - 1] == '\t' || str[n - 1] == '\n'
             || str[n - 1] == '\r' || str[n - 1] == '\v'
             || str[n - 1] == '\f')) {
    str[--n] = '\0';
  }
}

// Skips the leading blanks that give an item's depth in the topic tree, leaving the plain name for
// look-ups. The result points into the item and needs no freeing.
const char *topic_name(const struct help_item *pitem)
{
  const char *top = pitem->topic;

  while (*top == ' ') {
    top++;
  }
  return top;
}

/* The name of a required advance, "(Never)" for none. */
const char *required_tech_name(int tech)
{
  // The number must lie within both the count of the current game and the size of the advances
  // array.
  if (tech >= 0 && tech < game.num_tech_types && tech < A_LAST) {
    return advances[tech].name;
  }
  return "(Never)";
}

// Follows the text the label has at the moment of the click, so a set_cell on a link cell also
// changes where the link leads. The page type comes from the label, where help_hyperlink_new
// stored it.
void help_hyperlink_callback(GtkWidget *w, gpointer)
{
  GtkWidget *label = GTK_BIN(w)->child;
  const char *s = gtk_label_get_text(GTK_LABEL(label));
  const auto type = static_cast<enum help_page_type>(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(label), "page_type")));

  // These words fill a link cell that has no target, so a click on them does nothing.
  if (strcmp(s, "(Never)") != 0 && strcmp(s, "None") != 0
      && strcmp(s, advances[A_NONE].name) != 0) {
    select_help_item_string(s, type);
  }
}

GtkWidget *help_hyperlink_new(GtkWidget *label, enum help_page_type type)
{
  GtkWidget *button = gtk_button_new();

  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_misc_set_alignment(GTK_MISC(label), 0.5, 0.5);
  gtk_container_add(GTK_CONTAINER(button), label);
  g_object_set_data(G_OBJECT(label), "page_type", GINT_TO_POINTER(type));
  g_signal_connect(button, "clicked", G_CALLBACK(help_hyperlink_callback),
                   nullptr);
  return button;
}

GtkWidget *help_slink_new(const char *txt, enum help_page_type type)
{
  GtkWidget *label = gtk_label_new(txt);

  gtk_widget_set_name(label, "help link");
  return help_hyperlink_new(label, type);
}

/* A table of the cells, its value and link labels in labels. */
template <size_t R, size_t C>
GtkWidget *create_help_table(const cell_spec (&cells)[R][C],
                             GtkWidget *(&labels)[R][C], int rows)
{
  GtkWidget *table = gtk_table_new(rows, C, FALSE);

  for (size_t r = 0; r < R; r++) {
    for (size_t c = 0; c < C; c++) {
      GtkWidget *label = gtk_label_new(cells[r][c].name);
      // What goes into the table: the label itself, or the button that help_hyperlink_new wraps
      // around it.
      GtkWidget *cell = label;

      switch (cells[r][c].kind) {
      case CELL_TECH_LINK:
        gtk_widget_set_name(label, "help link");
        cell = help_hyperlink_new(label, HELP_TECH);
        break;
      case CELL_UNIT_LINK:
        gtk_widget_set_name(label, "help link");
        cell = help_hyperlink_new(label, HELP_UNIT);
        break;
      case CELL_NAME:
      case CELL_VALUE:
        gtk_widget_set_name(label, "help label");
        break;
      }
      labels[r][c] = label;
      gtk_table_attach_defaults(GTK_TABLE(table), cell, c, c + 1, r, r + 1);
    }
  }
  return table;
}

// The attribute lets the compiler check the arguments against the format, counting from 1: the
// format is parameter 2 and the values begin at 3.
void set_cell(GtkWidget *label, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

void set_cell(GtkWidget *label, const char *format, ...)
{
  // The size passed below limits the text to this buffer, so a longer one is cut off.
  char buf[128];
  va_list ap;

  va_start(ap, format);
  my_vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  gtk_label_set_text(GTK_LABEL(label), buf);
}

void set_text(const char *text)
{
  // The -1 tells GTK to take the text up to its terminating zero; the buffer keeps its own copy.
  gtk_text_buffer_set_text(help_text, text, -1);
  gtk_widget_show(help_text_sw);
}

/* ---- the pages ---------------------------------------------------------- */

/* The improvement or wonder page: its table (cost, upkeep and requirement
 * of an improvement; cost, requirement and what makes it obsolete of a
 * wonder) and text. */
void help_update_building(const struct help_item *pitem, int which,
                          bool wonder)
{
  // A reference to the label row of the chosen table, so both kinds of page share the indices 1, 3
  // and 5 below.
  GtkWidget *(&l)[6] = wonder ? help_wlabel[0] : help_ilabel[0];

  // help_update_dialog passes B_LAST for a building of the wrong kind, which fails this test and
  // leads to the placeholder figures.
  if (which >= 0 && which < B_LAST && which < game.num_impr_types) {
    const struct impr_type *imp = get_improvement_type(which);

    set_cell(l[1], "%d", imp->build_cost);
    if (wonder) {
      set_cell(l[3], "%s", required_tech_name(imp->tech_req));
      // The number is checked before it indexes advances; a wonder without a valid one shows the
      // word that help_hyperlink_callback ignores.
      set_cell(l[5], "%s",
               tech_exists(imp->obsolete_by) ? advances[imp->obsolete_by].name
                                             : "(Never)");
      helptext_wonder(long_buffer, sizeof(long_buffer), which, pitem->text);
    } else {
      set_cell(l[3], "%d", imp->upkeep);
      set_cell(l[5], "%s", required_tech_name(imp->tech_req));
      helptext_improvement(long_buffer, sizeof(long_buffer), which,
                           pitem->text);
    }
  } else {
    set_cell(l[1], "0");
    set_cell(l[3], "%s", wonder ? "(Never)" : "0");
    set_cell(l[5], "%s", wonder ? "None" : "(Never)");
    /* The building texts need a real building. */
    sz_strlcpy(long_buffer, pitem->text);
  }
  gtk_widget_show_all(wonder ? help_wtable : help_itable);
  set_text(long_buffer);
}

void help_update_unit_type(const struct help_item *pitem, int i)
{
  GtkWidget *(&l)[5][5] = help_ulabel;

  if (i >= 0 && i < game.num_unit_types && i < U_LAST) {
    const struct unit_type *utype = get_unit_type(i);
    const int obs = utype->obsoleted_by;

    set_cell(l[0][1], "%d", utype->build_cost);
    set_cell(l[0][4], "%d", utype->attack_strength);
    set_cell(l[1][1], "%d", utype->defense_strength);
    // move_rate counts in fractions of a move, SINGLE_MOVE to a whole one, so a rate of twice
    // SINGLE_MOVE shows as 2. The integer division drops any remainder.
    set_cell(l[1][4], "%d", utype->move_rate / SINGLE_MOVE);
    set_cell(l[2][1], "%d", utype->firepower);
    set_cell(l[2][4], "%d", utype->hp);
    set_cell(l[3][1], "%s", helptext_unit_upkeep_str(i));
    set_cell(l[3][4], "%d", utype->vision_range);
    set_cell(l[4][1], "%s", required_tech_name(utype->tech_requirement));
    // The obsoleting type is looked up after a range check; anything outside the range shows as
    // None, which the link ignores.
    set_cell(l[4][4], "%s",
             obs >= 0 && obs < game.num_unit_types && obs < U_LAST
                 ? get_unit_type(obs)->name
                 : "None");
    helptext_unit(long_buffer, sizeof(long_buffer), i, pitem->text);
    // The picture is drawn and shown for a real unit type alone; otherwise the tile stays hidden,
    // as help_update_dialog left it.
    create_overlay_unit(unit_tile, i);
    gtk_widget_show(unit_tile);
  } else {
    // Stops before the last row, whose two cells are links and get words that do not lead
    // anywhere.
    for (int r = 0; r < 4; r++) {
      set_cell(l[r][1], "0");
      set_cell(l[r][4], "0");
    }
    set_cell(l[4][1], "(Never)");
    set_cell(l[4][4], "None");
    sz_strlcpy(long_buffer, pitem->text);
  }
  gtk_widget_show_all(help_utable);
  set_text(long_buffer);
}

/* "Rslt/Time" of a terrain change: the bonus on the same terrain, the
 * terrain it turns into, or n/a. */
void set_alteration_cell(GtkWidget *label, int t, int result, int incr,
                         const char *what, int time)
{
  // With the same terrain as result, an increase of 1 and a time of 5 give \"+1 Food / 5\" for
  // irrigation. An increase of 0 or less means the change brings nothing here.
  if (result == t) {
    if (incr > 0) {
      set_cell(label, "+%d %s / %d", incr, what, time);
    } else {
      set_cell(label, "n/a");
    }
  } else if (result >= T_FIRST && result < T_COUNT) {
    set_cell(label, "%s / %d", tile_types[result].terrain_name, time);
  } else {
    set_cell(label, "n/a");
  }
}

/* A terrain special's name and figures, both blank without a special. */
void set_special_cells(GtkWidget *name_label, GtkWidget *value_label,
                       const char *name, int food, int shield, int trade)
{
  if (name[0] != '\0') {
    set_cell(name_label, "%s F/R/T:", name);
    set_cell(value_label, "%d/%d/%d", food, shield, trade);
  } else {
    // The empty text goes through \"%s\" because an empty format string can draw a warning from
    // the format check.
    set_cell(name_label, "%s", "");
    set_cell(value_label, "%s", "");
  }
}

void help_update_terrain(const struct help_item *pitem, int t)
{
  GtkWidget *(&l)[4][5] = help_tlabel;

  if (t >= T_FIRST && t < T_COUNT) {
    const struct tile_type *tt = &tile_types[t];

    // The bonus is kept in tenths and split by division and remainder: 15 shows as 1.5 after the
    // slash.
    set_cell(l[0][1], "%d/%d.%d", tt->movement_cost, tt->defense_bonus / 10,
             tt->defense_bonus % 10);
    set_cell(l[0][4], "%d/%d/%d", tt->food, tt->shield, tt->trade);
    set_special_cells(l[1][0], l[1][1], tt->special_1_name, tt->food_special_1,
                      tt->shield_special_1, tt->trade_special_1);
    set_special_cells(l[1][3], l[1][4], tt->special_2_name, tt->food_special_2,
                      tt->shield_special_2, tt->trade_special_2);
    // Three cases: a road that adds trade, one that can be built but adds none, and, with a time
    // of 0 or less, no road at all.
    if (tt->road_trade_incr > 0) {
      set_cell(l[2][1], "+%d Trade / %d", tt->road_trade_incr, tt->road_time);
    } else if (tt->road_time > 0) {
      set_cell(l[2][1], "no extra / %d", tt->road_time);
    } else {
      set_cell(l[2][1], "n/a");
    }
    set_alteration_cell(l[2][4], t, tt->irrigation_result,
                        tt->irrigation_food_incr, "Food", tt->irrigation_time);
    set_alteration_cell(l[3][1], t, tt->mining_result, tt->mining_shield_incr,
                        "Res.", tt->mining_time);
    if (tt->transform_result >= T_FIRST && tt->transform_result < T_COUNT) {
      set_cell(l[3][4], "%s / %d",
               tile_types[tt->transform_result].terrain_name,
               tt->transform_time);
    } else {
      set_cell(l[3][4], "n/a");
    }
  } else {
    /* No such terrain: the figures stay blank. */
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 5; c++) {
        // Fixed labels are skipped, so just the figures and the names of the specials are cleared.
        // Without this the values of the terrain shown before would remain.
        if (terrain_cells[r][c].kind == CELL_VALUE) {
          set_cell(l[r][c], "%s", "");
        }
      }
    }
  }
  helptext_terrain(long_buffer, sizeof(long_buffer), t, pitem->text);
  set_text(long_buffer);
  gtk_widget_show_all(help_ttable);
}

void help_update_government(const struct help_item *pitem,
                            const struct government *gov)
{
  // A null government, from a name that matches none, falls back to the item's own text.
  if (gov) {
    helptext_government(long_buffer, sizeof(long_buffer), gov->index,
                        pitem->text);
  } else {
    sz_strlcpy(long_buffer, pitem->text);
  }
  set_text(long_buffer);
}

/* One row of the technology tree under parent, and below it (while levels
 * last) the rows of its requirements.  An advance met again gets a row,
 * but its requirements are listed only under its first row. */
void create_tech_tree(int tech, int levels, GtkTreeIter *parent)
{
  GtkTreeIter l;

  if (tech < 0 || tech >= A_LAST) {
    return;
  }
  // A_LAST in both requirements marks an advance that is not in the game. It gets a red row
  // without children, and -1 as its number of steps.
  if (advances[tech].req[0] == A_LAST && advances[tech].req[1] == A_LAST) {
    gtk_tree_store_append(tstore, &l, parent);
    help_advances[tech] = true;
    gtk_tree_store_set(tstore, &l, TECH_NAME, "Removed", TECH_STEPS, -1,
                       TECH_ID, tech, TECH_COLOR,
                       colors_standard[COLOR_STD_RED], -1);
    return;
  }

  // May be null when there is no player; the rows are then white and show 0 steps.
  const struct player *me = game.player_ptr;
  enum color_std bg = COLOR_STD_WHITE;

  if (me) {
    switch (get_invention(me, tech)) {
    case TECH_KNOWN:
      bg = COLOR_STD_GROUND;
      break;
    case TECH_UNKNOWN:
      bg = COLOR_STD_RED;
      break;
    case TECH_REACHABLE:
      bg = COLOR_STD_YELLOW;
      break;
    }
  }

  gtk_tree_store_append(tstore, &l, parent);
  // The arguments are pairs of column and value closed by -1. The store copies the name and the
  // colour.
  gtk_tree_store_set(tstore, &l, TECH_NAME, advances[tech].name, TECH_STEPS,
                     me ? num_unknown_techs_for_goal(me, tech) : 0, TECH_ID,
                     tech, TECH_COLOR, colors_standard[bg], -1);

  // Read before the flag is set on the next line; the other way round no advance would ever get
  // its requirements listed.
  const bool original = !help_advances[tech];

  help_advances[tech] = true;
  // The count drops by one per level: the top row starts at 20, its requirements get 19, and a row
  // called with 1 has no children, so the tree is at most 20 rows deep.
  if (--levels > 0 && original) {
    for (int req : advances[tech].req) {
      // A_NONE fills an unused requirement slot and gets no row.
      if (req != A_NONE) {
        create_tech_tree(req, levels, &l);
      }
    }
  }
}

void add_link_row(std::initializer_list<GtkWidget *> widgets)
{
  // The box and then help_vbox take over the widgets, so destroying the children of help_vbox
  // frees the whole row. The row becomes visible with the gtk_widget_show_all at the end of
  // help_update_tech.
  GtkWidget *hbox = gtk_hbox_new(FALSE, 0);

  for (GtkWidget *w : widgets) {
    gtk_box_pack_start(GTK_BOX(hbox), w, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(help_vbox), hbox);
}

/* "Allows" j, and "with" its other requirement when with_other. */
void add_tech_link_row(int j, int other, bool with_other)
{
  if (!with_other) {
    add_link_row({gtk_label_new("Allows"),
                  help_slink_new(advances[j].name, HELP_TECH)});
  } else {
    add_link_row({gtk_label_new("Allows"),
                  help_slink_new(advances[j].name, HELP_TECH),
                  gtk_label_new("with"),
                  help_slink_new(required_tech_name(other), HELP_TECH),
                  gtk_label_new(skip_intl_qualifier_prefix("?techhelp:"))});
  }
}

void help_update_tech(const struct help_item *pitem, int i)
{
  // Nothing is shown for this one: help_update_dialog has already hidden the parts of the page, so
  // just the frame with its title is left.
  if (i == A_FUTURE) {
    return;
  }
  if (i < 0 || i >= A_LAST || i >= game.num_tech_types) {
    /* The advance texts need a real advance. */
    set_text(pitem->text);
    return;
  }

  // Destroys the text and links of the advance shown before, which would otherwise stay above the
  // new ones.
  gtk_container_foreach(
      GTK_CONTAINER(help_vbox),
      [](GtkWidget *w, gpointer) { gtk_widget_destroy(w); }, nullptr);
  // The flags must be cleared before the tree is built. Those left from the last page would keep
  // requirements from being unfolded.
  std::fill(std::begin(help_advances), std::end(help_advances), false);
  gtk_tree_store_clear(tstore);
  create_tech_tree(i, TECH_TREE_LEVELS, nullptr);
  gtk_widget_show_all(help_tree_sw);
  gtk_widget_show_all(help_tree_buttons_hbox);

  helptext_tech(long_buffer, sizeof(long_buffer), i, pitem->text);
  if (advances[i].helptext) {
    // The newline goes in between two texts, not in front when the first one is empty.
    if (long_buffer[0] != '\0') {
      cat_snprintf(long_buffer, sizeof(long_buffer), "\n");
    }
    cat_snprintf(long_buffer, sizeof(long_buffer), "%s\n",
                 advances[i].helptext);
  }
  my_chomp(long_buffer);

  // An advance has its own text view among its links in help_vbox. help_text stays empty on this
  // page and its scrolled window stays hidden.
  GtkWidget *text = gtk_text_view_new();

  gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD);
  gtk_container_set_border_width(GTK_CONTAINER(text), 5);
  gtk_widget_set_name(text, "help text");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)),
                           long_buffer, -1);
  gtk_box_pack_start(GTK_BOX(help_vbox), text, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(help_vbox), gtk_hseparator_new(), FALSE, FALSE,
                     5);

  for (int j = 0; j < game.num_impr_types && j < B_LAST; j++) {
    const struct impr_type *imp = get_improvement_type(j);
    // The page type has to match the kind of building, because help_update_dialog shows
    // placeholder figures for a wonder opened as an improvement and the reverse.
    const enum help_page_type type =
        imp->is_wonder ? HELP_WONDER : HELP_IMPROVEMENT;

    if (imp->tech_req == i) {
      add_link_row({gtk_label_new("Allows"), help_slink_new(imp->name, type)});
    }
    // Tested apart from the requirement, so one building can get a row of each kind.
    if (imp->obsolete_by == i) {
      add_link_row(
          {gtk_label_new("Obsoletes"), help_slink_new(imp->name, type)});
    }
  }
  for (int j = 0; j < game.num_unit_types && j < U_LAST; j++) {
    if (get_unit_type(j)->tech_requirement == i) {
      add_link_row({gtk_label_new("Allows"),
                    help_slink_new(get_unit_type(j)->name, HELP_UNIT)});
    }
  }
  for (int j = 0; j < game.num_tech_types && j < A_LAST; j++) {
    // Advance j appears with its other requirement beside it. Where j needs i and A_NONE, the row
    // is just \"Allows\" and j.
    if (advances[j].req[0] == i) {
      add_tech_link_row(j, advances[j].req[1], advances[j].req[1] != A_NONE);
    }
    if (advances[j].req[1] == i) {
      add_tech_link_row(j, advances[j].req[0], true);
    }
  }
  gtk_widget_show_all(help_vbox);
}

void help_update_dialog(const struct help_item *pitem)
{
  const char *top = topic_name(pitem);
  // The parts that belong to some page types but not to others. All are hidden first, and the
  // function for the type then shows its own; a new part has to be added here as well as in
  // create_help_dialog.
  GtkWidget *const pieces[] = {
      unit_tile,    help_itable,  help_wtable,
      help_utable,  help_ttable,  help_vbox,
      help_text_sw, help_tree_sw, help_tree_buttons_hbox};

  help_shown = pitem;
  for (GtkWidget *w : pieces) {
    gtk_widget_hide(w);
  }
  gtk_text_buffer_set_text(help_text, "", -1);

  switch (pitem->type) {
  case HELP_UNIT:
    help_update_unit_type(pitem, find_unit_type_by_name(top));
    break;
  case HELP_IMPROVEMENT: {
    int i = find_improvement_by_name(top);

    // A wonder asked for as an improvement is treated like an unknown building. The test against
    // B_LAST comes first, so is_wonder is not called with that number.
    if (i != B_LAST && is_wonder(i)) {
      i = B_LAST;
    }
    help_update_building(pitem, i, false);
    break;
  }
  case HELP_WONDER: {
    int i = find_improvement_by_name(top);

    if (i != B_LAST && !is_wonder(i)) {
      i = B_LAST;
    }
    help_update_building(pitem, i, true);
    break;
  }
  case HELP_TECH:
    help_update_tech(pitem, find_tech_by_name(top));
    break;
  case HELP_TERRAIN:
    help_update_terrain(pitem, get_terrain_by_name(top));
    break;
  case HELP_GOVERNMENT:
    help_update_government(pitem, find_government_by_name(top));
    break;
  default:
    set_text(pitem->text);
    break;
  }

  // The whole topic is compared, blanks included, so an indented item with one of these names
  // keeps its own title.
  if (strcmp(pitem->topic, "Quorvan") == 0
      || strcmp(pitem->topic, "About") == 0) {
    gtk_frame_set_label(GTK_FRAME(help_frame), quorvan_name_version());
  } else {
    gtk_frame_set_label(GTK_FRAME(help_frame), pitem->topic);
  }
  gtk_widget_show(help_box);
}

/* ---- the topic tree and the history -------------------------------------- */

void help_command_update(void)
{
  // Is -1 for an empty history, which turns both buttons off below. With three entries, position 1
  // enables both and position 2 just the back button.
  const int last = static_cast<int>(help_history.size()) - 1;

  gtk_dialog_set_response_sensitive(GTK_DIALOG(help_dialog_shell),
                                    RESPONSE_BACK,
                                    last >= 0 && help_history_pos > 0);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(help_dialog_shell),
                                    RESPONSE_FORWARD,
                                    last >= 0 && help_history_pos < last);
}

// Carries the item to look for into find_item_row and the path found out of it.
struct path_search {
  const struct help_item *item;
  GtkTreePath *path;
};

gboolean find_item_row(GtkTreeModel *model, GtkTreePath *path, GtkTreeIter *it,
                       gpointer data)
{
  auto *search = static_cast<path_search *>(data);
  gpointer p;

  gtk_tree_model_get(model, it, TOPIC_ITEM, &p, -1);
  if (p == search->item) {
    // The path passed in belongs to the walk over the model, so a copy is kept; whoever called
    // help_item_path frees it. Returning TRUE ends the walk.
    search->path = gtk_tree_path_copy(path);
    return TRUE;
  }
  return FALSE;
}

/* The row of the item in the topic tree, NULL when it has none. */
GtkTreePath *help_item_path(const struct help_item *pitem)
{
  path_search search = {pitem, nullptr};

  gtk_tree_model_foreach(gtk_tree_view_get_model(GTK_TREE_VIEW(help_view)),
                         find_item_row, &search);
  return search.path;
}

/* Opens every ancestor of the row with all of its descendants, selects the
 * row and scrolls it to the top. */
void help_item_zoom(GtkTreePath *path)
{
  GtkTreePath *ancestor = gtk_tree_path_copy(path);

  // For the path 2:0:1 this visits 2:0 and then 2, and stops there because a path of depth 1 has
  // no parent row.
  while (gtk_tree_path_get_depth(ancestor) > 1 && gtk_tree_path_up(ancestor)) {
    gtk_tree_view_expand_row(GTK_TREE_VIEW(help_view), ancestor, TRUE);
  }
  gtk_tree_path_free(ancestor);
  gtk_tree_selection_select_path(
      gtk_tree_view_get_selection(GTK_TREE_VIEW(help_view)), path);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(help_view), path, nullptr, TRUE,
                               0.0, 0.0);
}

/* Shows the item of the topic tree's cursor row and records it, unless it
 * is the one shown. */
void help_show_topic(const struct help_item *pitem)
{
  // The item already at the current position is not recorded twice in a row. The empty test must
  // come first, as the position is then -1.
  if (!pitem
      || (!help_history.empty() && help_history[help_history_pos] == pitem)) {
    return;
  }
  help_update_dialog(pitem);
  // Drops the entries after the current one, as a web browser does: with A, B, C at position 0,
  // opening D leaves A, D at position 1. In an empty history the position -1 gives a size of 0.
  help_history.resize(help_history_pos + 1);
  help_history.push_back(pitem);
  help_history_pos = static_cast<int>(help_history.size()) - 1;
  help_command_update();
}

// Runs when the user moves the cursor in the topic tree. It reads the item pointer out of the
// cursor row and passes it on to help_show_topic.
void activated_topic(GtkTreeView *view, gpointer)
{
  GtkTreePath *path = nullptr;
  GtkTreeIter it;
  gpointer p = nullptr;

  gtk_tree_view_get_cursor(view, &path, nullptr);
  // The tree gives no path while it has no cursor row.
  if (!path) {
    return;
  }

  GtkTreeModel *model = gtk_tree_view_get_model(view);
  const bool found = gtk_tree_model_get_iter(model, &it, path);

  gtk_tree_path_free(path);
  if (found) {
    gtk_tree_model_get(model, &it, TOPIC_ITEM, &p, -1);
    help_show_topic(static_cast<const struct help_item *>(p));
  }
}

// The common way in for links, tree rows and the popup functions. It finds the item by name and
// type, brings its row into view, moves the cursor there and has the page shown and recorded.
void select_help_item_string(const char *item, enum help_page_type htype)
{
  int pos;
  const struct help_item *pitem = get_help_item_spec(item, htype, &pos);
  // A negative pos means the look-up found no real item, so the tree is not searched for it.
  GtkTreePath *path = pos >= 0 ? help_item_path(pitem) : nullptr;

  if (!path) {
    /* The "no such topic" page has no row and stays out of the history:
     * the item is reused by the next look-up. */
    help_update_dialog(pitem);
    return;
  }
  help_item_zoom(path);
  /* The cursor moves without the signal (it is not sent when the cursor
   * stays on its row): the item is shown here. */
  g_signal_handlers_block_by_func(
      help_view, reinterpret_cast<gpointer>(activated_topic), nullptr);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(help_view), path, nullptr, FALSE);
  g_signal_handlers_unblock_by_func(
      help_view, reinterpret_cast<gpointer>(activated_topic), nullptr);
  // help_item_path returned a copy, which is freed here once the cursor is set.
  gtk_tree_path_free(path);
  help_show_topic(pitem);
}

// Needs a history with entries and a position already moved to the wanted one. It updates the page
// directly: help_show_topic would return at once, since the item is the current entry.
void show_history_entry(void)
{
  const struct help_item *pitem = help_history[help_history_pos];

  if (GtkTreePath *path = help_item_path(pitem)) {
    help_item_zoom(path);
    gtk_tree_path_free(path);
  }
  // Runs even when the item has no row in the tree, so the page follows the history in either
  // case.
  help_update_dialog(pitem);
  help_command_update();
}

void help_command_callback(GtkWidget *w, gint response, gpointer)
{
  const int last = static_cast<int>(help_history.size()) - 1;

  if (response == RESPONSE_BACK) {
    if (help_history_pos > 0) {
      help_history_pos--;
      show_history_entry();
    }
  } else if (response == RESPONSE_FORWARD) {
    if (help_history_pos < last) {
      help_history_pos++;
      show_history_entry();
    }
  } else {
    // Every other response closes the dialog, both the Close button and the window manager's close
    // request.
    gtk_widget_destroy(w);
  }
}

// Runs however the dialog goes away and returns the state to that of no dialog, so the next popup
// builds a new one. Without it the pointers to destroyed widgets would be used again.
void help_destroy_callback(GtkWidget *, gpointer)
{
  help_history.clear();
  help_history_pos = -1;
  help_shown = nullptr;
  help_dialog_shell = nullptr;
  help_view = nullptr;
  tstore = nullptr;
}

void help_tech_tree_activated_callback(GtkTreeView *view, GtkTreePath *path,
                                       GtkTreeViewColumn *, gpointer)
{
  GtkTreeIter it;
  gint tech;

  // The path may no longer lead to a row, in which case nothing is opened.
  if (!gtk_tree_model_get_iter(gtk_tree_view_get_model(view), &it, path)) {
    return;
  }
  gtk_tree_model_get(gtk_tree_view_get_model(view), &it, TECH_ID, &tech, -1);
  if (tech >= 0 && tech < A_LAST) {
    select_help_item_string(advances[tech].name, HELP_TECH);
  }
}

// The data pointer is used as a flag: non-null for the Expand All button, null for Collapse All.
void help_tech_tree_expand_callback(GtkWidget *, gpointer data)
{
  if (data) {
    gtk_tree_view_expand_all(GTK_TREE_VIEW(help_tree));
  } else {
    gtk_tree_view_collapse_all(GTK_TREE_VIEW(help_tree));
  }
}

/* The topic tree: an item with d leading blanks is a child of the last
 * item of depth d - 1.  A deeper jump than one level hangs the item under
 * the deepest item there is. */
GtkTreeStore *create_topic_store(void)
{
  GtkTreeStore *store = gtk_tree_store_new(2, G_TYPE_STRING, G_TYPE_POINTER);
  // Entry d is the latest row at depth d on the current branch. GtkTreeStore iterators stay valid
  // while rows are added, so they can be kept here.
  std::vector<GtkTreeIter> last;

  help_iter_start();
  while (const struct help_item *pitem = help_iter_next()) {
    size_t depth = 0;
    GtkTreeIter it;

    while (pitem->topic[depth] == ' ') {
      depth++;
    }
    // Limits the depth to what exists: after rows at depths 0 and 1, an item with three blanks is
    // placed at depth 2.
    depth = std::min(depth, last.size());
    gtk_tree_store_append(store, &it, depth > 0 ? &last[depth - 1] : nullptr);
    gtk_tree_store_set(store, &it, TOPIC_NAME, pitem->topic, TOPIC_ITEM, pitem,
                       -1);
    // Forgets the rows at this depth and deeper before adding the new one. For A, then B and C
    // with one blank each, the list goes from A, B to A, C, and both are children of A.
    last.resize(depth);
    last.push_back(it);
  }
  return store;
}

GtkWidget *create_topic_tree(void)
{
  GtkTreeStore *store = create_topic_store();

  help_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The view holds its own reference, so the store is freed together with the view.
  g_object_unref(store);
  gtk_tree_view_columns_autosize(GTK_TREE_VIEW(help_view));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(help_view), FALSE);
  gtk_tree_selection_set_mode(
      gtk_tree_view_get_selection(GTK_TREE_VIEW(help_view)),
      GTK_SELECTION_BROWSE);
  gtk_tree_view_insert_column_with_attributes(
      GTK_TREE_VIEW(help_view), -1, nullptr, gtk_cell_renderer_text_new(),
      "text", TOPIC_NAME, nullptr);
  g_signal_connect(help_view, "cursor-changed", G_CALLBACK(activated_topic),
                   nullptr);

  GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);

  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // Fixes the width at 190 pixels and leaves the height to GTK, since -1 means no request.
  gtk_widget_set_size_request(sw, 190, -1);
  gtk_container_add(GTK_CONTAINER(sw), help_view);
  return sw;
}

void create_tech_tree_view(void)
{
  tstore = gtk_tree_store_new(4, G_TYPE_STRING, G_TYPE_INT, G_TYPE_INT,
                              GDK_TYPE_COLOR);
  help_tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(tstore));
  // From here on the view owns the store and tstore is a borrowed pointer, which is why
  // help_destroy_callback clears it.
  g_object_unref(tstore);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(help_tree), FALSE);
  g_signal_connect(help_tree, "row-activated",
                   G_CALLBACK(help_tech_tree_activated_callback), nullptr);

  GtkTreeViewColumn *col = gtk_tree_view_column_new();
  GtkCellRenderer *name = gtk_cell_renderer_text_new();
  GtkCellRenderer *steps = gtk_cell_renderer_text_new();

  g_object_set(name, "weight", PANGO_WEIGHT_BOLD, nullptr);
  g_object_set(steps, "weight", PANGO_WEIGHT_BOLD, "xalign", 1.0, nullptr);
  gtk_tree_view_column_pack_start(col, name, TRUE);
  // Both renderers take their background from the same column, so the name and the number of steps
  // in a row share one colour.
  gtk_tree_view_column_set_attributes(col, name, "text", TECH_NAME,
                                      "cell-background-gdk", TECH_COLOR,
                                      nullptr);
  gtk_tree_view_column_pack_start(col, steps, FALSE);
  gtk_tree_view_column_set_attributes(col, steps, "text", TECH_STEPS,
                                      "cell-background-gdk", TECH_COLOR,
                                      nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(help_tree), col);

  help_tree_sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(help_tree_sw),
                                 GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(help_tree_sw), help_tree);

  help_tree_buttons_hbox = gtk_hbutton_box_new();

  GtkWidget *expand = gtk_button_new_with_label("Expand All");
  GtkWidget *collapse = gtk_button_new_with_label("Collapse All");

  g_signal_connect(expand, "clicked",
                   G_CALLBACK(help_tech_tree_expand_callback),
                   GINT_TO_POINTER(1));
  g_signal_connect(collapse, "clicked",
                   G_CALLBACK(help_tech_tree_expand_callback), nullptr);
  gtk_container_add(GTK_CONTAINER(help_tree_buttons_hbox), expand);
  gtk_container_add(GTK_CONTAINER(help_tree_buttons_hbox), collapse);
}

void create_help_page(void)
{
  // Needs help_frame to exist. The parts are packed from top to bottom, and as most are hidden at
  // a time, the visible ones close up.
  help_box = gtk_vbox_new(FALSE, 5);
  gtk_container_add(GTK_CONTAINER(help_frame), help_box);

  unit_tile = gtk_pixcomm_new(UNIT_TILE_WIDTH, UNIT_TILE_HEIGHT);
  gtk_box_pack_start(GTK_BOX(help_box), unit_tile, FALSE, FALSE, 0);

  help_itable = create_help_table(improvement_cells, help_ilabel, 1);
  help_wtable = create_help_table(wonder_cells, help_wlabel, 1);
  help_utable = create_help_table(unit_cells, help_ulabel, 5);
  help_ttable = create_help_table(terrain_cells, help_tlabel, 5);
  for (GtkWidget *t : {help_itable, help_wtable, help_utable, help_ttable}) {
    gtk_box_pack_start(GTK_BOX(help_box), t, FALSE, FALSE, 0);
  }

  help_vbox = gtk_vbox_new(FALSE, 1);
  gtk_container_set_border_width(GTK_CONTAINER(help_vbox), 5);
  gtk_box_pack_start(GTK_BOX(help_box), help_vbox, FALSE, FALSE, 0);

  GtkWidget *text = gtk_text_view_new();

  gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD);
  gtk_container_set_border_width(GTK_CONTAINER(text), 5);
  gtk_widget_set_name(text, "help text");
  // The buffer belongs to the text view and goes away with it, so help_text is usable just as long
  // as the dialog.
  help_text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));

  help_text_sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(help_text_sw),
                                 GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
  gtk_container_add(GTK_CONTAINER(help_text_sw), text);
  // set_text later shows the scrolled window alone, so the view inside has to be visible by
  // itself.
  gtk_widget_show(text);
  gtk_box_pack_start(GTK_BOX(help_box), help_text_sw, TRUE, TRUE, 0);

  create_tech_tree_view();
  gtk_box_pack_start(GTK_BOX(help_box), help_tree_sw, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(help_box), help_tree_buttons_hbox, FALSE, FALSE,
                     0);
}

void create_help_dialog(void)
{
  help_history.clear();
  help_history_pos = -1;

  help_dialog_shell = gtk_dialog_new_with_buttons(
      "Quorvan Help Browser", nullptr, static_cast<GtkDialogFlags>(0),
      GTK_STOCK_GO_BACK, RESPONSE_BACK, GTK_STOCK_GO_FORWARD, RESPONSE_FORWARD,
      GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE, nullptr);
  // A transient window is kept above the main window by the window manager.
  if (dialogs_on_top) {
    gtk_window_set_transient_for(GTK_WINDOW(help_dialog_shell),
                                 GTK_WINDOW(toplevel));
  }
  gtk_window_set_type_hint(GTK_WINDOW(help_dialog_shell),
                           GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_dialog_set_default_response(GTK_DIALOG(help_dialog_shell),
                                  GTK_RESPONSE_CLOSE);
  // The name lets GTK resource files address this window with their own styles.
  gtk_widget_set_name(help_dialog_shell, "Quorvan");
  g_signal_connect(help_dialog_shell, "response",
                   G_CALLBACK(help_command_callback), nullptr);
  g_signal_connect(help_dialog_shell, "destroy",
                   G_CALLBACK(help_destroy_callback), nullptr);

  GtkWidget *hbox = gtk_hbox_new(FALSE, 5);

  gtk_container_add(GTK_CONTAINER(GTK_DIALOG(help_dialog_shell)->vbox), hbox);
  gtk_box_pack_start(GTK_BOX(hbox), create_topic_tree(), FALSE, FALSE, 0);

  // Has to come before create_help_page, which puts its box into this frame.
  help_frame = gtk_frame_new(nullptr);
  gtk_widget_set_size_request(help_frame, 520, 350);
  gtk_box_pack_start(GTK_BOX(hbox), help_frame, TRUE, TRUE, 0);
  create_help_page();

  // Makes every widget inside visible, then the loop hides the page parts again. Showing one part
  // later is then enough to bring up its contents too.
  gtk_widget_show_all(hbox);
  for (GtkWidget *w :
       {unit_tile, help_itable, help_wtable, help_utable, help_ttable,
        help_vbox, help_text_sw, help_tree_sw, help_tree_buttons_hbox}) {
    gtk_widget_hide(w);
  }
  // With the history still empty this turns both history buttons off.
  help_command_update();
}

} // namespace

void popup_help_dialog_typed(const char *item, enum help_page_type htype)
{
  // One dialog serves all requests: it is built on first use and afterwards brought to the front
  // with the new topic, keeping its history.
  if (!help_dialog_shell) {
    create_help_dialog();
    // Placed before it is presented, so it does not jump: its corner goes a tenth of the main
    // window's width and height in from that window's corner, then clear of other windows.
    gtk_set_relative_position(toplevel, help_dialog_shell, 10, 10);
    /* The tree puts its cursor on the first row when it shows: that is no
     * choice of the user's. */
    g_signal_handlers_block_by_func(
        help_view, reinterpret_cast<gpointer>(activated_topic), nullptr);
    gtk_window_present(GTK_WINDOW(help_dialog_shell));
    g_signal_handlers_unblock_by_func(
        help_view, reinterpret_cast<gpointer>(activated_topic), nullptr);
  } else {
    gtk_window_present(GTK_WINDOW(help_dialog_shell));
  }
  // Comes after the dialog exists, since it works on the topic tree and the page parts.
  select_help_item_string(item, htype);
}

void popup_help_dialog_string(const char *item)
{
  popup_help_dialog_typed(item, HELP_ANY);
}

void popdown_help_dialog(void)
{
  if (help_dialog_shell) {
    // The destroy signal runs help_destroy_callback, which clears the pointers and the history.
    // Without a dialog this function does nothing.
    gtk_widget_destroy(help_dialog_shell);
  }
}

GtkWidget *help_dialog(void)
{
  return help_dialog_shell;
}

GtkTreeView *help_dialog_topics(void)
{
  // help_view is cleared on destroy and can be tested itself; the functions below test the shell,
  // because their own pointers keep their old values.
  return help_view ? GTK_TREE_VIEW(help_view) : nullptr;
}

GtkFrame *help_dialog_frame(void)
{
  return help_dialog_shell ? GTK_FRAME(help_frame) : nullptr;
}

GtkTextBuffer *help_dialog_text(void)
{
  return help_dialog_shell ? help_text : nullptr;
}

GtkTreeView *help_dialog_tech_tree(void)
{
  return help_dialog_shell ? GTK_TREE_VIEW(help_tree) : nullptr;
}

GtkWidget *help_dialog_link_box(void)
{
  return help_dialog_shell ? help_vbox : nullptr;
}

// Returns the label of a cell, for a link the one inside its button, or null for no dialog, a page
// type without a table or a position outside that table.
GtkWidget *help_dialog_cell(enum help_page_type table, int row, int col)
{
  if (!help_dialog_shell || row < 0 || col < 0) {
    return nullptr;
  }
  switch (table) {
  case HELP_IMPROVEMENT:
    return row < 1 && col < 6 ? help_ilabel[row][col] : nullptr;
  case HELP_WONDER:
    return row < 1 && col < 6 ? help_wlabel[row][col] : nullptr;
  case HELP_UNIT:
    return row < 5 && col < 5 ? help_ulabel[row][col] : nullptr;
  case HELP_TERRAIN:
    return row < 4 && col < 5 ? help_tlabel[row][col] : nullptr;
  default:
    return nullptr;
  }
}

GtkWidget *help_dialog_unit_tile(void)
{
  return help_dialog_shell ? unit_tile : nullptr;
}

int help_dialog_history_length(void)
{
  // Falls back to 0 when the dialog is destroyed, as the history is cleared with it.
  return static_cast<int>(help_history.size());
}

int help_dialog_history_pos(void)
{
  return help_history_pos;
}

const struct help_item *help_dialog_shown(void)
{
  return help_shown;
}
