/* Client options.  The options file is not read yet: every option keeps
 * its default. */
#include "options.h"

char default_user_name[MAX_LEN_OPTION_STR] = "";
char default_server_host[MAX_LEN_OPTION_STR] = "localhost";
int default_server_port = 5555;
char default_metaserver[MAX_LEN_OPTION_STR] = "http://meta.zyr.invalid/";
char default_sound_set_name[MAX_LEN_OPTION_STR] = "stdsounds";
char default_sound_plugin_name[MAX_LEN_OPTION_STR] = "";
char default_tileset_name[MAX_LEN_OPTION_STR] = "";

bool solid_color_behind_units = false;
bool sound_bell_at_new_turn = false;
bool smooth_move_units = true;
int smooth_move_unit_steps = 3;
bool do_combat_animation = true;
bool ai_popup_windows = false;
bool ai_manual_turn_done = false;
bool auto_center_on_unit = true;
bool auto_center_on_combat = false;
bool wakeup_focus = true;
bool draw_diagonal_roads = true;
bool center_when_popup_city = true;
bool concise_city_production = false;
bool auto_turn_done = false;
bool meta_accelerators = true;
bool map_scrollbars = true;
bool dialogs_on_top = true;
bool ask_city_name = true;
bool popup_new_cities = true;

bool draw_map_grid = false;
bool draw_city_names = true;
bool draw_city_growth = true;
bool draw_city_productions = false;
bool draw_terrain = true;
bool draw_coastline = false;
bool draw_roads_rails = true;
bool draw_irrigation = true;
bool draw_mines = true;
bool draw_fortress_airbase = true;
bool draw_specials = true;
bool draw_pollution = true;
bool draw_cities = true;
bool draw_units = true;
bool draw_focus_unit = false;
bool draw_fog_of_war = true;
bool draw_borders = true;

int messages_where[E_LAST];
int sorted_events[E_LAST];

void init_messages_where(void)
{
  static const enum event_type out_only[] = {
      E_IMP_BUY,      E_IMP_SOLD,    E_UNIT_BUY,        E_UNIT_LOST_ATT,
      E_UNIT_WIN_ATT, E_GAME_START,  E_NATION_SELECTED, E_CITY_BUILD,
      E_NEXT_YEAR,    E_TECH_LEARNED};

  for (int &where : messages_where) {
    where = MW_OUTPUT | MW_MESSAGES;
  }
  for (enum event_type e : out_only) {
    messages_where[e] = MW_OUTPUT;
  }
  messages_where[E_MESSAGE_WALL] = MW_OUTPUT | MW_MESSAGES | MW_POPUP;

  /* PLACEHOLDER: the event descriptions are not built yet; the events
   * keep the order of their numbers. */
  for (int i = 0; i < E_LAST; i++) {
    sorted_events[i] = i;
  }
}

/* PLACEHOLDER: the options file is not read yet. */
void load_general_options(void)
{
}

/* PLACEHOLDER: the options file is not read yet. */
void load_ruleset_specific_options(void)
{
}

namespace {

/* Lower-case enumerator names of the event kinds: their sound tags. */
const char *const event_sound_tags[E_LAST] = {
    "e_city_cantbuild", /* 0 */
    "e_city_lost", /* 1 */
    "e_city_love", /* 2 */
    "e_city_disorder", /* 3 */
    "e_city_famine", /* 4 */
    "e_city_famine_feared", /* 5 */
    "e_city_growth", /* 6 */
    "e_city_may_soon_grow", /* 7 */
    "e_city_aqueduct", /* 8 */
    "e_city_aq_building", /* 9 */
    "e_city_normal", /* 10 */
    "e_city_nuked", /* 11 */
    "e_city_cma_release", /* 12 */
    "e_city_gran_throttle", /* 13 */
    "e_city_transfer", /* 14 */
    "e_city_build", /* 15 */
    "e_worklist", /* 16 */
    "e_uprising", /* 17 */
    "e_civil_war", /* 18 */
    "e_anarchy", /* 19 */
    "e_first_contact", /* 20 */
    "e_new_government", /* 21 */
    "e_low_on_funds", /* 22 */
    "e_pollution", /* 23 */
    "e_revolt_done", /* 24 */
    "e_revolt_start", /* 25 */
    "e_spaceship", /* 26 */
    "e_my_diplomat_bribe", /* 27 */
    "e_diplomatic_incident", /* 28 */
    "e_my_diplomat_escape", /* 29 */
    "e_my_diplomat_embassy", /* 30 */
    "e_my_diplomat_failed", /* 31 */
    "e_my_diplomat_incite", /* 32 */
    "e_my_diplomat_poison", /* 33 */
    "e_my_diplomat_sabotage", /* 34 */
    "e_my_diplomat_theft", /* 35 */
    "e_enemy_diplomat_bribe", /* 36 */
    "e_enemy_diplomat_embassy", /* 37 */
    "e_enemy_diplomat_failed", /* 38 */
    "e_enemy_diplomat_incite", /* 39 */
    "e_enemy_diplomat_poison", /* 40 */
    "e_enemy_diplomat_sabotage", /* 41 */
    "e_enemy_diplomat_theft", /* 42 */
    "e_broadcast_report", /* 43 */
    "e_game_end", /* 44 */
    "e_game_start", /* 45 */
    "e_message_wall", /* 46 */
    "e_nation_selected", /* 47 */
    "e_destroyed", /* 48 */
    "e_report", /* 49 */
    "e_turn_bell", /* 50 */
    "e_next_year", /* 51 */
    "e_global_eco", /* 52 */
    "e_nuke", /* 53 */
    "e_hut_barb", /* 54 */
    "e_hut_city", /* 55 */
    "e_hut_gold", /* 56 */
    "e_hut_barb_killed", /* 57 */
    "e_hut_merc", /* 58 */
    "e_hut_settler", /* 59 */
    "e_hut_tech", /* 60 */
    "e_hut_barb_city_near", /* 61 */
    "e_imp_buy", /* 62 */
    "e_imp_build", /* 63 */
    "e_imp_auctioned", /* 64 */
    "e_imp_auto", /* 65 */
    "e_imp_sold", /* 66 */
    "e_tech_gain", /* 67 */
    "e_tech_learned", /* 68 */
    "e_treaty_alliance", /* 69 */
    "e_treaty_broken", /* 70 */
    "e_treaty_ceasefire", /* 71 */
    "e_treaty_peace", /* 72 */
    "e_treaty_shared_vision", /* 73 */
    "e_unit_lost_att", /* 74 */
    "e_unit_win_att", /* 75 */
    "e_unit_buy", /* 76 */
    "e_unit_build", /* 77 */
    "e_unit_lost", /* 78 */
    "e_unit_win", /* 79 */
    "e_unit_upgraded", /* 80 */
    "e_unit_relocated", /* 81 */
    "e_wonder_build", /* 82 */
    "e_wonder_obsolete", /* 83 */
    "e_wonder_started", /* 84 */
    "e_wonder_stopped", /* 85 */
    "e_wonder_will_be_built", /* 86 */
    "e_diplomacy", /* 87 */
};

}  // namespace

const char *get_sound_tag_for_event(enum event_type event)
{
  if (event < 0 || event >= E_LAST) {
    return nullptr;
  }
  return event_sound_tags[event];
}

/* PLACEHOLDER: the options file is not written yet. */
void save_options(void)
{
}

/* PLACEHOLDER: the event descriptions are not built yet; the sound tag
 * names the event. */
const char *get_message_text(enum event_type event)
{
  const char *tag = get_sound_tag_for_event(event);

  return tag ? tag : "UNKNOWN EVENT";
}

bool is_city_event(enum event_type event)
{
  switch (event) {
  case E_CITY_LOST:
  case E_UPRISING:
  case E_MY_DIPLOMAT_BRIBE:
  case E_GLOBAL_ECO:
  case E_UNIT_LOST_ATT:
  case E_UNIT_WIN_ATT:
  case E_UNIT_LOST:
  case E_UNIT_WIN:
  case E_UNIT_RELOCATED:
    return false;
  default:
    return !(event >= E_MY_DIPLOMAT_ESCAPE && event <= E_ENEMY_DIPLOMAT_THEFT);
  }
}
