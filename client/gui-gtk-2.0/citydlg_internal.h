/* The city dialog record, shared by the window and overview module
 * (citydlg.cpp) and the later pages (citydlg_pages.cpp). */
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

struct city;
struct cma_dialog;

namespace citydlg {

constexpr int NUM_INFO_FIELDS = 11;
constexpr int NUM_CITY_OPTS = 5;
constexpr int NUM_NEW_CITIZEN_RADIOS = 3;
/* The pages a new dialog may open on; the last means "the page that was
 * showing when the last dialog closed". */
constexpr int NUM_PAGE_CHOICES = 7;

struct unit_node {
  GtkWidget *cmd;
  GtkWidget *pix;
  gulong press_handler, release_handler;
};

struct city_dialog {
  struct city *pcity;
  int city_id; /* of pcity: looked up again after nested loops */
  GtkWidget *shell;
  GtkWidget *citizen_pixmap, *citizen_ebox;
  GdkPixmap *map_canvas_store;
  GtkWidget *notebook;
  GtkTooltips *tips;
  GtkWidget *popup_menu;
  gulong page_switch_handler;

  struct {
    GtkWidget *map_canvas, *map_canvas_pixmap;
    GtkWidget *tradelist;
    GtkWidget *production_bar;
    GtkWidget *improvement_list;
    GtkListStore *improvement_store;
    GtkWidget *buy_command;
    GtkWidget *supported_units_frame, *supported_unit_table;
    GtkWidget *present_units_frame, *present_unit_table;
    std::vector<unit_node> supported_unit_nodes, present_unit_nodes;
    int supported_unit_no, present_unit_no;
    GtkWidget *info_label[NUM_INFO_FIELDS];
  } overview;

  struct {
    GtkWidget *production_bar;
    GtkWidget *worklist;
  } production;

  /* Own cities only; all empty in a foreign city's dialog. */
  struct {
    GtkWidget *map_canvas, *map_canvas_pixmap;
    GtkWidget *widget;
    GtkWidget *info_label[NUM_INFO_FIELDS];
  } happiness;

  /* The governor page (own cities only). */
  struct cma_dialog *cma_editor;

  struct {
    GtkWidget *rename_command;
    GtkWidget *new_citizens_radio[NUM_NEW_CITIZEN_RADIOS];
    GtkWidget *city_opts[NUM_CITY_OPTS];
    GtkWidget *whichtab_radio[NUM_PAGE_CHOICES];
    short block_signal;
  } misc;

  GtkWidget *sell_shell, *rename_shell;
  GtkWidget *show_units_command, *prev_command, *next_command;
  int sell_id;
  int cwidth;
};

extern std::vector<std::unique_ptr<city_dialog>> dialog_list;
extern int new_dialog_def_page;
extern int last_page;

bool city_is_ours(const struct city *pcity);
/* The open dialog of the city (initialises the module on first use). */
city_dialog *get_city_dialog(const struct city *pcity);
/* Whether the record is still one of the open dialogs. */
bool city_dialog_alive(const city_dialog *pdialog);

/* Shared by the overview and happiness pages. */
GtkWidget *create_city_info_table(GtkWidget **info_label);
void city_dialog_update_information(GtkWidget **info_label,
                                    city_dialog *pdialog);
/* A centred city-map image of the dialog's store in an event box that
 * reports presses; returns the outer widget. */
GtkWidget *city_map_image(city_dialog *pdialog, GtkWidget **ebox,
                          GtkWidget **image);

/* The later pages (citydlg_pages.cpp). */
void create_and_append_worklist_page(city_dialog *pdialog);
void create_and_append_happiness_page(city_dialog *pdialog);
void create_and_append_cma_page(city_dialog *pdialog);
void create_and_append_trade_page(city_dialog *pdialog);
void create_and_append_settings_page(city_dialog *pdialog);
void city_dialog_update_tradelist(city_dialog *pdialog);
void set_cityopt_values(city_dialog *pdialog);
/* The Buy button's handler (overview module). */
void buy_callback(GtkWidget *w, gpointer data);

} // namespace citydlg
