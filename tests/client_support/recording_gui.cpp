/* The recording GUI: every function of the client's GUI interface, each
 * logging its call. */
#include "recording_gui.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "chatline_g.h"
#include "city.h"
#include "citydlg_g.h"
#include "cityrep_g.h"
#include "connectdlg_g.h"
#include "dialogs_g.h"
#include "diplodlg_g.h"
#include "graphics_g.h"
#include "gui_main_g.h"
#include "helpdlg_g.h"
#include "mapctrl_g.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "messagewin_g.h"
#include "packets.h"
#include "player.h"
#include "plrdlg_g.h"
#include "repodlgs_g.h"
#include "spaceshipdlg_g.h"
#include "unit.h"
#include "wldlg_g.h"
#include "zyrclient.h"

namespace recgui {

// Takes the place of a real GUI under the client core. Calls that would draw or open something are
// turned into a line of text by log_call() and appended to one list in the order they came, while
// questions such as whether a dialog is open are answered from flags that a test sets. Graphics
// calls hand out small records instead of images, so that a test can check which files and
// rectangles were asked for. Some calls also run a hook, through which a test plays the user. All
// of this is global, so tests call reset() between them.
bool isometric_supported = true;
bool overhead_supported = true;
bool meswin_open = false;
bool city_dialog_open = false;
bool diplomat_dialog_open = false;
bool caravan_dialog_open = false;

// The hooks from here on may be left empty, in which case the call is only logged. Where one is
// set, it runs after the call has been logged, so GUI calls the hook causes come later in the
// list.
std::function<void(struct packet_authentication_request *)>
    on_authentication_request;
std::function<void()> on_races_dialog;
std::function<void(struct packet_nations_used *)> on_races_toggles;
std::function<void(int argc, char **argv)> on_ui_main;
// Runs for each logged call, whatever its name, with the finished text; the other hooks belong to
// one GUI function each.
std::function<void(const std::string &call)> on_call;

namespace {

std::vector<std::string> the_calls;
std::vector<std::string> the_output;
std::vector<Crop> the_crops;
std::vector<std::string> the_files;
// Raised by load_gfxfile() and crop_sprite(), lowered by free_sprite(). reset() leaves it alone,
// because sprites made before the reset still exist and will be freed later; a leak check should
// compare with an earlier value rather than with 0.
int sprites_alive = 0;

/* "name(a, b, ...)" of the arguments' text forms. */
template <typename... Args>
void log_call(const char *name, const Args &...args)
{
  // The fold writes each argument after a separator that is empty for the first one: dirty_rect
  // with 0, 0, 64, 32 becomes "dirty_rect(0, 0, 64, 32)", and a call without arguments
  // "ui_init()". Booleans come out as 1 and 0, which is what a test has to compare with.
  std::ostringstream out;
  bool first = true;

  out << name << "(";
  ((out << (first ? "" : ", ") << args, first = false), ...);
  out << ")";
  the_calls.push_back(out.str());
  if (on_call) {
    on_call(the_calls.back());
  }
}

// Logs the id instead of the address, so the text is the same in each run: id 7 gives "city 7". A
// null pointer is allowed and gives "no city".
std::string id_of(const struct city *pcity)
{
  return pcity ? "city " + std::to_string(pcity->id) : "no city";
}

std::string id_of(const struct unit *punit)
{
  return punit ? "unit " + std::to_string(punit->id) : "no unit";
}

/* The size a PNG file's header gives, or -1, -1. */
void png_size(const std::string &file, int *width, int *height)
{
  std::ifstream in(file, std::ios::binary);
  // Enough for the 8 signature bytes, the 8 bytes that open the first chunk, and the width and
  // height, 4 bytes each with the highest first. Width bytes 0, 0, 2, 128 give 2 * 256 + 128 =
  // 640.
  unsigned char h[24] = {};

  *width = -1;
  *height = -1;
  // A file that is absent or shorter than 24 bytes leaves both sizes at -1, as does a wrong
  // signature below.
  if (!in.read(reinterpret_cast<char *>(h), sizeof(h))) {
    return;
  }

  static const unsigned char sig[8] = {0x89, 'P',  'N',  'G',
                                       '\r', '\n', 0x1a, '\n'};

  for (int i = 0; i < 8; i++) {
    if (h[i] != sig[i]) {
      return;
    }
  }
  *width = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
  *height = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
}

} // namespace

// Hands out the live list, not a copy: later GUI calls show up in it, and a test may change it.
// The same goes for output(), crops() and loaded_files().
std::vector<std::string> &calls()
{
  return the_calls;
}
void clear_calls()
{
  the_calls.clear();
}
std::vector<std::string> &output()
{
  return the_output;
}
// Entries are plain copies of the numbers and the file name, so they outlast the sprites they
// describe.
std::vector<Crop> &crops()
{
  return the_crops;
}
std::vector<std::string> &loaded_files()
{
  return the_files;
}
int live_sprites()
{
  return sprites_alive;
}

int count(const std::string &prefix)
{
  int n = 0;

  for (const std::string &c : the_calls) {
    // Only a match at position 0 counts. The prefix "gui_put_sprite" therefore also counts
    // gui_put_sprite_full; "gui_put_sprite(" picks out the one function, and a longer prefix can
    // include arguments. An empty prefix counts all calls.
    if (c.rfind(prefix, 0) == 0) {
      n++;
    }
  }
  return n;
}

void reset()
{
  the_calls.clear();
  the_output.clear();
  the_crops.clear();
  the_files.clear();
  isometric_supported = true;
  overhead_supported = true;
  meswin_open = false;
  city_dialog_open = false;
  diplomat_dialog_open = false;
  caravan_dialog_open = false;
  // Hooks often refer to variables of the test that set them, so they must not survive into the
  // next test.
  on_authentication_request = nullptr;
  on_races_dialog = nullptr;
  on_races_toggles = nullptr;
  on_ui_main = nullptr;
  on_call = nullptr;
}

} // namespace recgui

using recgui::id_of;
using recgui::log_call;

/* ---- gui_main_g -------------------------------------------------------- */

void ui_init(void)
{
  log_call("ui_init");
}

void ui_main(int argc, char *argv[])
{
  log_call("ui_main", argc);
  // The state is set before the hook runs, so the hook finds the client in pre-game, as a main
  // loop would. There is no loop here: the function returns when the hook does, or at once without
  // one.
  set_client_state(CLIENT_PRE_GAME_STATE);
  if (recgui::on_ui_main) {
    recgui::on_ui_main(argc, argv);
  }
}

void add_net_input(int sock)
{
  // Logs only whether the socket is valid, since its number can differ from run to run: a good one
  // gives "add_net_input(1)".
  log_call("add_net_input", sock >= 0);
}
void remove_net_input(void)
{
  log_call("remove_net_input");
}
void update_conn_list_dialog(void)
{
  log_call("update_conn_list_dialog");
}
void set_unit_icon(int idx, struct unit *punit)
{
  // An emptied icon is a null unit and reads, for slot 0, "set_unit_icon(0, no unit)".
  log_call("set_unit_icon", idx, id_of(punit));
}
// A plain variable outside the recorded state: reset() does not bring back the 3 if a test changes
// it.
int num_units_below = 3;

void set_unit_icons_more_arrow(bool onoff)
{
  log_call("set_unit_icons_more_arrow", onoff);
}
void sound_bell(void)
{
  log_call("sound_bell");
}

/* ---- mapview_g --------------------------------------------------------- */

void update_info_label(void)
{
  log_call("update_info_label");
}
void update_unit_info_label(struct unit *punit)
{
  log_call("update_unit_info_label", id_of(punit));
}
void update_timeout_label(void)
{
  log_call("update_timeout_label");
}
void update_turn_done_button(bool do_restore)
{
  log_call("update_turn_done_button", do_restore);
}
void set_overview_dimensions(int x, int y)
{
  log_call("set_overview_dimensions", x, y);
}
void refresh_overview_canvas(void)
{
  log_call("refresh_overview_canvas");
}
void refresh_overview_viewrect(void)
{
  log_call("refresh_overview_viewrect");
}
void overview_update_tile(int x, int y)
{
  log_call("overview_update_tile", x, y);
}
void update_map_canvas_scrollbars(void)
{
  log_call("update_map_canvas_scrollbars");
}
void update_city_descriptions(void)
{
  log_call("update_city_descriptions");
}
void prepare_show_city_descriptions(void)
{
  log_call("prepare_show_city_descriptions");
}
void show_city_desc(struct city *pcity, int canvas_x, int canvas_y)
{
  log_call("show_city_desc", id_of(pcity), canvas_x, canvas_y);
}
void put_city_workers(struct city *pcity, int color)
{
  log_call("put_city_workers", id_of(pcity), color);
}
void put_cross_overlay_tile(int x, int y)
{
  log_call("put_cross_overlay_tile", x, y);
}
void put_nuke_mushroom_pixmaps(int x, int y)
{
  log_call("put_nuke_mushroom_pixmaps", x, y);
}
void decrease_unit_hp_smooth(struct unit *punit0, int hp0, struct unit *punit1,
                             int hp1)
{
  log_call("decrease_unit_hp_smooth", id_of(punit0), hp0, id_of(punit1), hp1);
  // There is no animation, but the units must still end with the given hit points, so these are
  // stored at once. Both units have to exist here, although id_of() would accept null.
  punit0->hp = hp0;
  punit1->hp = hp1;
}
void draw_unit_animation_frame(struct unit *punit, bool first_frame,
                               bool last_frame, int old_canvas_x,
                               int old_canvas_y, int new_canvas_x,
                               int new_canvas_y)
{
  // The two flags are logged as 1 or 0, so a move of several frames can be followed from its first
  // to its last.
  log_call("draw_unit_animation_frame", id_of(punit), first_frame, last_frame,
           old_canvas_x, old_canvas_y, new_canvas_x, new_canvas_y);
}
void dirty_rect(int canvas_x, int canvas_y, int pixel_width, int pixel_height)
{
  log_call("dirty_rect", canvas_x, canvas_y, pixel_width, pixel_height);
}
void dirty_all(void)
{
  log_call("dirty_all");
}
void flush_dirty(void)
{
  log_call("flush_dirty");
}
void gui_put_sprite(struct canvas_store *, int canvas_x, int canvas_y,
                    struct Sprite *sprite, int offset_x, int offset_y,
                    int width, int height)
{
  // The canvas is left out and the sprite shown only as 1 or 0 for present or null, because
  // addresses would make the text differ between runs.
  log_call("gui_put_sprite", canvas_x, canvas_y, sprite != nullptr, offset_x,
           offset_y, width, height);
}
void gui_put_sprite_full(struct canvas_store *, int canvas_x, int canvas_y,
                         struct Sprite *sprite)
{
  log_call("gui_put_sprite_full", canvas_x, canvas_y, sprite != nullptr);
}
void gui_put_rectangle(struct canvas_store *, enum color_std color,
                       int canvas_x, int canvas_y, int width, int height)
{
  // The colour is logged as the number of its enumerator, so a test has to cast its expected
  // colour in the same way.
  log_call("gui_put_rectangle", static_cast<int>(color), canvas_x, canvas_y,
           width, height);
}
void gui_put_line(struct canvas_store *, enum color_std color,
                  enum line_type ltype, int start_x, int start_y, int dx,
                  int dy)
{
  log_call("gui_put_line", static_cast<int>(color), static_cast<int>(ltype),
           start_x, start_y, dx, dy);
}
void gui_map_put_tile_iso(int map_x, int map_y, int canvas_x, int canvas_y,
                          int offset_x, int offset_y, int offset_y_unit,
                          int width, int height, int height_unit,
                          enum draw_type draw)
{
  // The arguments keep the order of the parameter list; the draw flags come last as one number,
  // with combined bits added up.
  log_call("gui_map_put_tile_iso", map_x, map_y, canvas_x, canvas_y, offset_x,
           offset_y, offset_y_unit, width, height, height_unit,
           static_cast<int>(draw));
}
void draw_segment(int src_x, int src_y, int dir)
{
  log_call("draw_segment", src_x, src_y, dir);
}
void draw_selection_rectangle(int canvas_x, int canvas_y, int w, int h)
{
  log_call("draw_selection_rectangle", canvas_x, canvas_y, w, h);
}
void tileset_changed(void)
{
  log_call("tileset_changed");
}

/* ---- mapctrl_g --------------------------------------------------------- */

void popup_newcity_dialog(struct unit *punit, char *suggestname)
{
  log_call("popup_newcity_dialog", id_of(punit), suggestname);
}
void set_turn_done_button_state(bool state)
{
  log_call("set_turn_done_button_state", state);
}
void create_line_at_mouse_pos(void)
{
  log_call("create_line_at_mouse_pos");
}
void update_rect_at_mouse_pos(void)
{
  log_call("update_rect_at_mouse_pos");
}

/* ---- graphics_g -------------------------------------------------------- */

bool isometric_view_supported(void)
{
  // Answers from the test's flag and logs nothing, so asking does not disturb the recorded calls.
  return recgui::isometric_supported;
}
bool overhead_view_supported(void)
{
  return recgui::overhead_supported;
}

const char **gfx_fileextensions(void)
{
  // The null entry marks the end of the list for the caller. The array is static because the
  // caller gets a pointer to it.
  static const char *ext[] = {"png", "xpm", nullptr};

  return ext;
}

struct Sprite *load_gfxfile(const char *filename)
{
  log_call("load_gfxfile", filename);
  recgui::the_files.push_back(filename);

  // A sprite comes back even when the file cannot be read, then with a size of -1 by -1. The
  // caller owns it and gives it back through free_sprite().
  auto *s = new Sprite;

  s->file = filename;
  recgui::png_size(filename, &s->sheet_width, &s->sheet_height);
  s->width = s->sheet_width;
  s->height = s->sheet_height;
  // Tells crop_sprite() that positions inside this sprite are already positions on the sheet.
  s->is_sheet = true;
  recgui::sprites_alive++;
  return s;
}

struct Sprite *crop_sprite(struct Sprite *source, int x, int y, int width,
                           int height)
{
  // Takes copies of the file name and sheet size, so the new sprite stays usable after its source
  // has been freed.
  auto *s = new Sprite;

  s->file = source->file;
  s->sheet_width = source->sheet_width;
  s->sheet_height = source->sheet_height;
  // Positions are kept relative to the sheet, also for a crop of a crop: cutting at 60, 30 from a
  // sheet and then at 4, 2 from that piece gives 64, 32. The rectangle is recorded as asked,
  // without clipping, so a test can compare it with the sheet size.
  s->x = source->is_sheet ? x : source->x + x;
  s->y = source->is_sheet ? y : source->y + y;
  s->width = width;
  s->height = height;
  s->is_sheet = false;
  // Crops go into this list only and not into the call log.
  recgui::the_crops.push_back(
      {s->file, s->x, s->y, width, height, s->sheet_width, s->sheet_height});
  recgui::sprites_alive++;
  return s;
}

void free_sprite(struct Sprite *s)
{
  // Null is accepted and leaves the count unchanged.
  if (s) {
    recgui::sprites_alive--;
    delete s;
  }
}

void free_intro_radar_sprites(void)
{
  log_call("free_intro_radar_sprites");
}

/* ---- the rest ---------------------------------------------------------- */

void update_menus(void)
{
  log_call("update_menus");
}

void real_append_output_window(const char *astring)
{
  log_call("real_append_output_window", astring);
  // The line is kept twice: bare here, for tests of the text, and inside the call log, which shows
  // when it came among the other calls.
  recgui::the_output.push_back(astring);
}

bool is_meswin_open(void)
{
  // Only a test changes this flag; popup_meswin_dialog() does not set it. A test that wants the
  // client to treat the window as open has to say so itself.
  return recgui::meswin_open;
}
void popup_meswin_dialog(void)
{
  log_call("popup_meswin_dialog");
}
void real_update_meswin_dialog(void)
{
  log_call("real_update_meswin_dialog");
}

void gui_server_connect(void)
{
  log_call("gui_server_connect");
}
void close_connection_dialog(void)
{
  log_call("close_connection_dialog");
}
void server_autoconnect(void)
{
  log_call("server_autoconnect");
}
void handle_authentication_request(
    struct packet_authentication_request *packet)
{
  log_call("handle_authentication_request", static_cast<int>(packet->type),
           packet->message);
  // The hook is where an answer can be sent, as headless::connect() does with its password.
  // Without a hook the question is logged and stays unanswered.
  if (recgui::on_authentication_request) {
    recgui::on_authentication_request(packet);
  }
}

void popup_notify_dialog(char *caption, char *headline, char *lines)
{
  log_call("popup_notify_dialog", caption, headline, lines);
}
void popup_notify_goto_dialog(char *headline, char *lines, int x, int y)
{
  log_call("popup_notify_goto_dialog", headline, lines, x, y);
}
void popup_races_dialog(void)
{
  log_call("popup_races_dialog");
  // Lets a test choose a nation at the moment a player would be asked.
  if (recgui::on_races_dialog) {
    recgui::on_races_dialog();
  }
}
void popdown_races_dialog(void)
{
  log_call("popdown_races_dialog");
}
void races_toggles_set_sensitive(struct packet_nations_used *packet)
{
  // Only the number of nations used is logged; a test that needs the nations themselves reads the
  // packet in the hook.
  log_call("races_toggles_set_sensitive", packet->num_nations_used);
  if (recgui::on_races_toggles) {
    recgui::on_races_toggles(packet);
  }
}
void popup_government_dialog(void)
{
  log_call("popup_government_dialog");
}
void popup_incite_dialog(struct city *pcity)
{
  log_call("popup_incite_dialog", id_of(pcity));
}
void popup_bribe_dialog(struct unit *punit)
{
  log_call("popup_bribe_dialog", id_of(punit));
}
void popup_sabotage_dialog(struct city *pcity)
{
  log_call("popup_sabotage_dialog", id_of(pcity));
}
void popup_diplomat_dialog(struct unit *punit, int dest_x, int dest_y)
{
  log_call("popup_diplomat_dialog", id_of(punit), dest_x, dest_y);
}
bool diplomat_dialog_is_open(void)
{
  // Stays as the test set it, whether or not popup_diplomat_dialog() was called;
  // caravan_dialog_is_open() works the same way.
  return recgui::diplomat_dialog_open;
}
bool caravan_dialog_is_open(void)
{
  return recgui::caravan_dialog_open;
}
void popup_caravan_dialog(struct unit *punit, struct city *phomecity,
                          struct city *pdestcity)
{
  // The home city comes before the destination, and either may be null: "popup_caravan_dialog(unit
  // 5, no city, city 9)".
  log_call("popup_caravan_dialog", id_of(punit), id_of(phomecity),
           id_of(pdestcity));
}
void popup_pillage_dialog(struct unit *punit,
                          enum tile_special_type may_pillage)
{
  log_call("popup_pillage_dialog", id_of(punit),
           static_cast<int>(may_pillage));
}
void popup_unit_connect_dialog(struct unit *punit, int dest_x, int dest_y)
{
  log_call("popup_unit_connect_dialog", id_of(punit), dest_x, dest_y);
}
void popup_unit_select_dialog(struct tile *ptile)
{
  // A tile is logged as 1 or 0 for given or null, without its position.
  log_call("popup_unit_select_dialog", ptile != nullptr);
}
void popdown_all_game_dialogs(void)
{
  log_call("popdown_all_game_dialogs");
}

void popup_city_dialog(struct city *pcity, bool make_modal)
{
  log_call("popup_city_dialog", id_of(pcity), make_modal);
}
void popdown_city_dialog(struct city *pcity)
{
  log_call("popdown_city_dialog", id_of(pcity));
}
void popdown_all_city_dialogs(void)
{
  log_call("popdown_all_city_dialogs");
}
void refresh_city_dialog(struct city *pcity)
{
  log_call("refresh_city_dialog", id_of(pcity));
}
void refresh_unit_city_dialogs(struct unit *punit)
{
  log_call("refresh_unit_city_dialogs", id_of(punit));
}
bool city_dialog_is_open(struct city *)
{
  // One flag answers for all cities; the argument is ignored.
  return recgui::city_dialog_open;
}

void city_report_dialog_update(void)
{
  log_call("city_report_dialog_update");
}
void city_report_dialog_update_city(struct city *pcity)
{
  log_call("city_report_dialog_update_city", id_of(pcity));
}
void toggle_city_hilite(struct city *pcity, bool on_off)
{
  log_call("toggle_city_hilite", id_of(pcity), on_off);
}
void hilite_cities_from_canvas(void)
{
  log_call("hilite_cities_from_canvas");
}

void handle_diplomacy_init_meeting(struct packet_diplomacy_info *pa)
{
  // Opening, cancelling and accepting a treaty are logged with the two player numbers, while the
  // clause calls below log the clause type and value without the players.
  log_call("handle_diplomacy_init_meeting", pa->plrno0, pa->plrno1);
}
void handle_diplomacy_create_clause(struct packet_diplomacy_info *pa)
{
  log_call("handle_diplomacy_create_clause", pa->clause_type, pa->value);
}
void handle_diplomacy_remove_clause(struct packet_diplomacy_info *pa)
{
  log_call("handle_diplomacy_remove_clause", pa->clause_type, pa->value);
}
void handle_diplomacy_cancel_meeting(struct packet_diplomacy_info *pa)
{
  log_call("handle_diplomacy_cancel_meeting", pa->plrno0, pa->plrno1);
}
void handle_diplomacy_accept_treaty(struct packet_diplomacy_info *pa)
{
  log_call("handle_diplomacy_accept_treaty", pa->plrno0, pa->plrno1);
}
void close_all_diplomacy_dialogs(void)
{
  log_call("close_all_diplomacy_dialogs");
}

void update_report_dialogs(void)
{
  log_call("update_report_dialogs");
}
void science_dialog_update(void)
{
  log_call("science_dialog_update");
}
void popup_science_dialog(bool make_modal)
{
  log_call("popup_science_dialog", make_modal);
}
void economy_report_dialog_update(void)
{
  log_call("economy_report_dialog_update");
}
void activeunits_report_dialog_update(void)
{
  log_call("activeunits_report_dialog_update");
}
void popup_endgame_report_dialog(struct packet_endgame_report *packet)
{
  // Only the number of scores is logged, not the scores.
  log_call("popup_endgame_report_dialog", packet->nscores);
}

void update_players_dialog(void)
{
  log_call("update_players_dialog");
}
void refresh_spaceship_dialog(struct player *pplayer)
{
  // Unlike the city and unit calls, this one reads the player directly, so the pointer must not be
  // null.
  log_call("refresh_spaceship_dialog", pplayer->player_no);
}
void update_worklist_report_dialog(void)
{
  log_call("update_worklist_report_dialog");
}
void popdown_help_dialog(void)
{
  log_call("popdown_help_dialog");
}
