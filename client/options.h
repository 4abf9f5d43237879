/* Client options: the option variables, the map view toggles and where
 * each kind of server message goes. */
#pragma once

#include <cstddef>

#include "events.h" /* E_LAST */

/* Bits of messages_where[event]. */
#define MW_OUTPUT 1   /* the chat output */
#define MW_MESSAGES 2 /* the messages window */
#define MW_POPUP 4    /* a popup dialog */

#define MAX_LEN_OPTION_STR 512

extern char default_user_name[MAX_LEN_OPTION_STR];
extern char default_server_host[MAX_LEN_OPTION_STR];
extern int default_server_port;
extern char default_metaserver[MAX_LEN_OPTION_STR];
extern char default_sound_set_name[MAX_LEN_OPTION_STR];
extern char default_sound_plugin_name[MAX_LEN_OPTION_STR];
extern char default_tileset_name[MAX_LEN_OPTION_STR];

extern bool solid_color_behind_units;
extern bool sound_bell_at_new_turn;
extern bool smooth_move_units;
extern int smooth_move_unit_steps;
extern bool do_combat_animation;
extern bool ai_popup_windows;
extern bool ai_manual_turn_done;
extern bool auto_center_on_unit;
extern bool auto_center_on_combat;
extern bool wakeup_focus;
extern bool draw_diagonal_roads;
extern bool center_when_popup_city;
extern bool concise_city_production;
extern bool auto_turn_done;
extern bool meta_accelerators;
extern bool map_scrollbars;
extern bool dialogs_on_top;
extern bool ask_city_name;
extern bool popup_new_cities;

/* Map view toggles. */
extern bool draw_map_grid;
extern bool draw_city_names;
extern bool draw_city_growth;
extern bool draw_city_productions;
extern bool draw_terrain;
extern bool draw_coastline;
extern bool draw_roads_rails;
extern bool draw_irrigation;
extern bool draw_mines;
extern bool draw_fortress_airbase;
extern bool draw_specials;
extern bool draw_pollution;
extern bool draw_cities;
extern bool draw_units;
extern bool draw_focus_unit;
extern bool draw_fog_of_war;
extern bool draw_borders;

extern int messages_where[E_LAST];
/* The event numbers in the order the message options dialog lists them. */
extern int sorted_events[E_LAST];

enum client_option_type {
  COT_BOOL = 0,
  COT_INT = 1,
  COT_STR = 2
};

struct client_option {
  const char *name;
  const char *description;
  enum client_option_type type;
  int *p_int_value;
  bool *p_bool_value;
  char *p_string_value;
  size_t string_length;
  void (*change_callback)(struct client_option *option);
  const char **(*p_string_vals)(void);
  void *p_gui_data; /* the options dialog's widget */
};
/* Ended by an entry without name. */
extern struct client_option options[];

struct view_option {
  const char *name;
  bool *p_value;
};
extern struct view_option view_options[];

struct section_file;
struct worklist;
struct cm_parameter;

void init_messages_where(void);
/* The options file's path, or NULL. */
const char *option_file_name(void);
void load_cma_preset(struct section_file *file, int i);
void save_cma_preset(struct section_file *file, const char *name,
                     const struct cm_parameter *const pparam, int i);
void load_global_worklist(struct section_file *file, const char *path,
                          int wlinx, struct worklist *pwl);
void save_global_worklist(struct section_file *file, const char *path,
                          int wlinx, const struct worklist *pwl);
void load_general_options(void);
void load_ruleset_specific_options(void);
void save_options(void);
/* The text shown for an event. */
const char *get_message_text(enum event_type event);
/* Whether a message of this event is about a city. */
bool is_city_event(enum event_type event);
/* The sound tag of an event ("e_turn_bell"), or NULL outside the table. */
const char *get_sound_tag_for_event(enum event_type event);
