/* Map control logic: the selection rectangle and city highlighting, the
 * production clipboard, the map buttons, scrolling, the goto line, the
 * turn-done button state and the tile information text. */
#include "mapctrl_common.h"

#include <cassert>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "agents.h"
#include "chatline_common.h"
#include "city.h"
#include "cityrep_g.h"
#include "climisc.h"
#include "cma_core.h"
#include "combat.h"
#include "control.h"
#include "game.h"
#include "goto.h"
#include "log.h"
#include "map.h"
#include "mapctrl_g.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "nation.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "terrain.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

// Turns mouse positions on the canvas into map actions and requests to the server, and keeps the
// state needed between these events. A right-button drag runs from anchoring through updates to
// the release, which highlights the player's own cities inside the rectangle; pasting the
// production clipboard then goes to all highlighted cities. The turn-done button is driven from a
// cached state, so the GUI hears of changes only. The last part composes the text that describes a
// tile and works out combat chances for the unit in focus.
struct city *city_workers_display = nullptr;
bool rectangle_active = false;
bool rbutton_down = false;
bool tiles_hilited_cities = false;

namespace {

// The state last given to the GUI; it counts only while is_turn_done_state_valid is set.
bool turn_done_state = false;
bool is_turn_done_state_valid = false;

// Canvas position of the centre of the tile where the drag began.
int rec_anchor_x, rec_anchor_y;
// The view's origin at that moment, kept so that scrolling during the drag can be made up for.
int rec_canvas_map_x0, rec_canvas_map_y0;
// Signed distance in pixels from the current corner to the anchor, so the signs tell in which
// direction the anchor lies.
int rec_w, rec_h;
int rec_corner_x, rec_corner_y;
// The tile handled by the last update; while the mouse stays on it update_selection_rectangle has
// nothing to do.
int rec_tile_x = 9999, rec_tile_y = 9999;

// A unit type or an improvement, as clipboard_is_unit tells; -1 means empty. The two must be set
// and compared together, since the same number can stand for either kind.
int clipboard = -1;
bool clipboard_is_unit = false;

/* The tile under a canvas position; false off the map. */
bool tile_at(int canvas_x, int canvas_y, int *x, int *y)
{
  return canvas_to_map_pos(x, y, canvas_x, canvas_y);
}

/* The tile under a canvas position, or the nearest real one. */
void tile_at_or_nearest(int canvas_x, int canvas_y, int *x, int *y)
{
  if (!canvas_to_map_pos(x, y, canvas_x, canvas_y)) {
    nearest_real_pos(x, y);
  }
}

// Gives false for a null city and while there is no player, so results of map_get_city can be
// passed in unchecked.
bool is_my_city(const struct city *pcity)
{
  return pcity && game.player_ptr && city_owner(pcity) == game.player_ptr;
}

// Walks from the current corner to the anchor in half-tile steps and highlights the player's
// cities met on the way. With tiles of 64 by 32 and rec_w 96 there are 3 horizontal segments, so
// the points lie 0, 32, 64 and 96 pixels from the corner. Highlights from earlier selections are
// kept.
void define_tiles_within_rectangle(void)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const int w2 = W / 2, h2 = H / 2;

  // Without a usable tile size the divisions below would be by zero.
  if (w2 <= 0 || h2 <= 0) {
    return;
  }
  const int segments_x = std::abs(rec_w / w2);
  const int segments_y = std::abs(rec_h / h2);
  const int inc_x = rec_w > 0 ? w2 : -w2;
  const int inc_y = rec_h > 0 ? h2 : -h2;
  bool found = false;

  for (int yy = 0; yy <= segments_y; yy++) {
    const int y = rec_corner_y + yy * inc_y;

    for (int xx = 0; xx <= segments_x; xx++) {
      const int x = rec_corner_x + xx * inc_x;
      int map_x, map_y, canvas_x, canvas_y;

      /* Only points on the half-tile lattice of tile centres. */
      if ((yy % 2) != (xx % 2)) {
        continue;
      }
      if (!canvas_to_map_pos(&map_x, &map_y, x, y)) {
        continue;
      }
      // On odd rows the isometric view has tile centres half a tile aside, so a tile's left edge
      // shares the corner's remainder modulo W. In the overhead view such a point is where four
      // tiles meet: with W 64 the corner leaves 32 and the tile 0, and the point is dropped.
      if (yy % 2 == 1) {
        (void)map_to_canvas_pos(&canvas_x, &canvas_y, map_x, map_y);
        if (W != 0 && rec_corner_x % W != std::abs(canvas_x % W)) {
          continue;
        }
      }
      struct city *pcity = map_get_city(map_x, map_y);

      if (is_my_city(pcity)) {
        map_get_tile(map_x, map_y)->client.hilite = HILITE_CITY;
        tiles_hilited_cities = true;
        found = true;
      }
    }
  }
  // The city report is told once after the loop instead of once per city.
  if (found) {
    hilite_cities_from_canvas();
  }
}

// Sends the change only where it has an effect: a city that already builds the item, or that
// cannot build it, is passed over. A paste to a mixed group of cities therefore changes just those
// able to follow.
void clipboard_send_production_packet(struct city *pcity)
{
  if (pcity->currently_building == clipboard
      && pcity->is_building_unit == clipboard_is_unit) {
    return;
  }
  if (clipboard_is_unit ? !can_build_unit(pcity, clipboard)
                        : !can_build_improvement(pcity, clipboard)) {
    return;
  }
  struct packet_city_request packet = {};

  packet.city_id = pcity->id;
  packet.build_id = clipboard;
  packet.is_build_id_unit_id = clipboard_is_unit;
  // A change of production concerns no tile and no specialists, so these fields are set to -1
  // instead of keeping the zeros of the initialiser.
  packet.worker_x = packet.worker_y = -1;
  packet.specialist_from = packet.specialist_to = -1;
  packet.name[0] = '\0';
  send_packet_city_request(&aconnection, &packet, PACKET_CITY_CHANGE);
}

} // namespace

// Works out whether the turn can be ended now and passes the answer to the GUI when it differs
// from the cached one. The change to active is also the moment at which a turn that should end by
// itself is ended.
void update_turn_done_button_state(void)
{
  // First call after a reset: the GUI is put into the inactive state, so that the cached value and
  // the button agree before they are compared.
  if (!is_turn_done_state_valid) {
    turn_done_state = false;
    is_turn_done_state_valid = true;
    set_turn_done_button_state(turn_done_state);
    freelog(LOG_DEBUG, "setting turn done button state init %d",
            turn_done_state);
  }

  const bool new_state = can_client_issue_orders() && game.player_ptr
                         && !game.player_ptr->turn_done && !agents_busy()
                         && !turn_done_sent;

  // Returning here also keeps send_turn_done below to one call for each change from inactive to
  // active.
  if (new_state == turn_done_state) {
    return;
  }
  freelog(LOG_DEBUG, "setting turn done button state from %d to %d",
          turn_done_state, new_state);
  turn_done_state = new_state;
  set_turn_done_button_state(turn_done_state);
  if (turn_done_state) {
    // The turn ends without a click when that was already asked for, or when the AI plays for the
    // user and no manual turn end is wanted. Otherwise the button is restored from its blinking.
    if (waiting_for_end_turn
        || (game.player_ptr->ai.control && !ai_manual_turn_done)) {
      send_turn_done();
    } else {
      update_turn_done_button(true);
    }
  }
}

bool get_turn_done_button_state(void)
{
  return is_turn_done_state_valid && turn_done_state;
}

// Leaves the GUI alone; the next update_turn_done_button_state sets the button afresh.
void reset_turn_done_button_state(void)
{
  turn_done_state = false;
  is_turn_done_state_valid = false;
}

/* ---- selection rectangle and highlighting ------------------------------ */

void anchor_selection_rectangle(int canvas_x, int canvas_y)
{
  int x, y, tile_x, tile_y;

  tile_at_or_nearest(canvas_x, canvas_y, &x, &y);
  (void)map_to_canvas_pos(&tile_x, &tile_y, x, y);
  // Half a tile is added to the tile's top left position, so the rectangle runs between tile
  // centres wherever in the tile the button went down.
  rec_anchor_x = tile_x + NORMAL_TILE_WIDTH / 2;
  rec_anchor_y = tile_y + NORMAL_TILE_HEIGHT / 2;
  rec_canvas_map_x0 = mapview_canvas.map_x0;
  rec_canvas_map_y0 = mapview_canvas.map_y0;
  rec_w = rec_h = 0;
}

// Takes the tile under the mouse as the new corner and measures from it to the anchor. The anchor
// is kept in canvas pixels, so the measure is corrected when the view has scrolled since the drag
// began, and again when the way across the wrapped map is shorter.
void update_selection_rectangle(int canvas_x, int canvas_y)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const int w2 = W / 2, h2 = H / 2;
  int x, y, tile_x, tile_y;

  tile_at_or_nearest(canvas_x, canvas_y, &x, &y);
  if (x == rec_tile_x && y == rec_tile_y) {
    return;
  }
  rec_tile_x = x;
  rec_tile_y = y;
  // Brings the map picture back to the window before the new rectangle is drawn, so that the
  // previous one does not stay.
  dirty_all();
  flush_dirty();

  (void)map_to_canvas_pos(&tile_x, &tile_y, x, y);
  const int corner_x = tile_x + w2, corner_y = tile_y + h2;

  rec_w = rec_anchor_x - corner_x;
  rec_h = rec_anchor_y - corner_y;

  const int dx = rec_canvas_map_x0 - mapview_canvas.map_x0;
  const int dy = rec_canvas_map_y0 - mapview_canvas.map_y0;

  if (dx != 0 || dy != 0) {
    if (is_isometric) {
      // A step in map x moves half a tile right and down, a step in map y half a tile left and
      // down, as in map_to_canvas_pos.
      rec_w += (dx - dy) * w2;
      rec_h += (dx + dy) * h2;
      /* The long way round the wrapped map. */
      if (std::abs(rec_w) > w2 * map.xsize / 2) {
        // Once round the map along x shifts an isometric canvas position both sideways and down,
        // so width and height are corrected together.
        const int sign = rec_w > 0 ? -1 : 1;

        rec_w += sign * w2 * map.xsize;
        rec_h += sign * h2 * map.xsize;
      }
    } else {
      // Example with W 64: when the origin has moved from map x 10 to 12, dx is -2 and rec_w falls
      // by 128, because the anchor now lies 128 pixels further left.
      rec_w += dx * W;
      rec_h += dy * H;
      // The limit is half the map's width in pixels. With 80 tiles of 64 pixels it is 2560, so a
      // rec_w of 3000 becomes 3000 - 5120 = -2120.
      if (std::abs(rec_w) > w2 * map.xsize) {
        rec_w += rec_w > 0 ? -W * map.xsize : W * map.xsize;
      }
    }
  }

  // Back on the anchor tile there is no rectangle, and releasing the button recentres the view as
  // a plain click does.
  if (rec_w == 0 && rec_h == 0) {
    rectangle_active = false;
    return;
  }
  draw_selection_rectangle(corner_x, corner_y, rec_w, rec_h);
  // Stored for define_tiles_within_rectangle, which starts from this corner on release.
  rec_corner_x = corner_x;
  rec_corner_y = corner_y;
}

void release_right_button(int canvas_x, int canvas_y)
{
  if (rectangle_active) {
    // The tiles have to be marked before the redraw, since put_one_tile reads the mark to draw the
    // highlight.
    define_tiles_within_rectangle();
    update_map_canvas_visible();
  } else {
    recenter_button_pressed(canvas_x, canvas_y);
  }
  rectangle_active = false;
  rbutton_down = false;
}

// No list of highlighted tiles is kept, so the whole map is walked; the flag saves this walk when
// nothing is highlighted.
void cancel_tile_hiliting(void)
{
  if (!tiles_hilited_cities) {
    return;
  }
  tiles_hilited_cities = false;
  whole_map_iterate(x, y) {
    map_get_tile(x, y)->client.hilite = HILITE_NONE;
  } whole_map_iterate_end;
  update_map_canvas_visible();
}

// Flips the highlight of one tile and tells the city report in both directions. Only a city of the
// player can gain a highlight; other tiles are left without a redraw.
void toggle_tile_hilite(int x, int y)
{
  if (!normalize_map_pos(&x, &y)) {
    return;
  }
  struct tile *ptile = map_get_tile(x, y);
  struct city *pcity = ptile->city;

  if (ptile->client.hilite == HILITE_CITY) {
    assert(pcity);
    ptile->client.hilite = HILITE_NONE;
    // Covers builds in which assert does nothing.
    if (pcity) {
      toggle_city_hilite(pcity, false);
    }
  } else if (is_my_city(pcity)) {
    ptile->client.hilite = HILITE_CITY;
    tiles_hilited_cities = true;
    toggle_city_hilite(pcity, true);
  } else {
    return;
  }
  refresh_tile_mapcanvas(x, y, true);
}

/* ---- production clipboard ---------------------------------------------- */

void clipboard_copy_production(int x, int y)
{
  char msg[1536];

  if (!normalize_map_pos(&x, &y)) {
    return;
  }
  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    // A foreign city ends the copy here, without trying the units on its tile.
    if (!is_my_city(pcity)) {
      return;
    }
    clipboard = pcity->currently_building;
    clipboard_is_unit = pcity->is_building_unit;
  } else {
    struct unit *punit = find_visible_unit(map_get_tile(x, y));

    if (!punit) {
      return;
    }
    // The unit may belong to someone else, so its type is taken only if the player could build it.
    // The check comes before the assignment, which leaves the old clipboard in place on refusal.
    if (!can_player_build_unit_direct(game.player_ptr, punit->type)) {
      my_snprintf(msg, sizeof(msg), "Game: You don't know how to build %s!",
                  unit_type(punit)->name);
      append_output_window(msg);
      return;
    }
    clipboard = punit->type;
    clipboard_is_unit = true;
  }
  // Done before the message, so that the message names the type that is really stored.
  upgrade_canvas_clipboard();
  my_snprintf(msg, sizeof(msg), "Game: Copy %s to clipboard.",
              clipboard_is_unit ? get_unit_type(clipboard)->name
                                : get_improvement_name(clipboard));
  append_output_window(msg);
}

// While cities are highlighted they receive the production and pcity is ignored; otherwise only
// pcity does, if it is the player's. The production is sent as requests, and nothing is changed in
// the city here.
void clipboard_paste_production(struct city *pcity)
{
  if (!can_client_issue_orders()) {
    return;
  }
  if (clipboard == -1) {
    append_output_window("Game: Clipboard is empty.");
    return;
  }
  if (!tiles_hilited_cities) {
    if (is_my_city(pcity)) {
      clipboard_send_production_packet(pcity);
    }
    return;
  }
  // Buffering gathers the requests of all the cities; the matching unbuffer call below must be
  // reached, so there is no return in between.
  connection_do_buffer(&aconnection);
  city_list_iterate(game.player_ptr->cities, hcity) {
    if (map_get_tile(hcity->x, hcity->y)->client.hilite == HILITE_CITY) {
      clipboard_send_production_packet(hcity);
    }
  } city_list_iterate_end;
  connection_do_unbuffer(&aconnection);
}

void upgrade_canvas_clipboard(void)
{
  if (clipboard_is_unit && clipboard >= 0 && game.player_ptr) {
    const int upgrade = can_upgrade_unittype(game.player_ptr, clipboard);

    // -1 means there is no better type, and the clipboard keeps what it has. Improvements are not
    // touched.
    if (upgrade != -1) {
      clipboard = upgrade;
    }
  }
}

/* ---- buttons, scrolling and the goto line ----------------------------- */

void action_button_pressed(int canvas_x, int canvas_y)
{
  int x, y;

  // Needs only the right to change the view, unlike the two functions below, which need the right
  // to give orders. A click outside the map does nothing.
  if (can_client_change_view() && tile_at(canvas_x, canvas_y, &x, &y)) {
    do_map_click(x, y);
  }
}

void wakeup_button_pressed(int canvas_x, int canvas_y)
{
  int x, y;

  if (can_client_issue_orders() && tile_at(canvas_x, canvas_y, &x, &y)) {
    wakeup_sentried_units(x, y);
  }
}

// Finds the city that works the tile or could work it, and switches the tile between worker and
// specialist by a request to the server.
void adjust_workers_button_pressed(int canvas_x, int canvas_y)
{
  int x, y, city_x, city_y;

  if (!can_client_issue_orders() || !tile_at(canvas_x, canvas_y, &x, &y)) {
    return;
  }
  struct city *pcity = find_city_near_tile(x, y);

  // A city run by an agent has its workers placed by that agent, so a manual change is not sent.
  if (!pcity || cma_is_city_under_agent(pcity, nullptr)) {
    return;
  }
  if (!map_to_city_map(&city_x, &city_y, pcity, x, y)) {
    assert(false);
    return;
  }

  enum packet_type type;

  // A worked tile frees its worker as a specialist and an empty one takes a worker; in other
  // states no request is made.
  switch (get_worker_city(pcity, city_x, city_y)) {
  case C_TILE_WORKER:
    type = PACKET_CITY_MAKE_SPECIALIST;
    break;
  case C_TILE_EMPTY:
    type = PACKET_CITY_MAKE_WORKER;
    break;
  default:
    return;
  }
  struct packet_city_request packet = {};

  packet.city_id = pcity->id;
  packet.worker_x = city_x;
  packet.worker_y = city_y;
  send_packet_city_request(&aconnection, &packet, type);
  city_workers_display = pcity;
}

// A click beyond the map's edge moves to the nearest real tile, where the other buttons ignore it.
void recenter_button_pressed(int canvas_x, int canvas_y)
{
  int x, y;

  if (can_client_change_view()) {
    tile_at_or_nearest(canvas_x, canvas_y, &x, &y);
    center_tile_mapcanvas(x, y);
  }
}

void scroll_mapview(int dir)
{
  // The direction indexes DIR_DX and DIR_DY, so it is checked before they are read.
  if (!can_client_change_view() || dir < 0 || dir > 7) {
    return;
  }
  const int w = mapview_canvas.width, h = mapview_canvas.height;
  int x, y;

  // Picks the point on the view's edge in the given direction and makes it the new centre. With a
  // width of 800 and an x step of 1 it is 400 + 400 = 800, the right edge; with -1 it is 0.
  tile_at_or_nearest(w / 2 + DIR_DX[dir] * w / 2, h / 2 + DIR_DY[dir] * h / 2,
                     &x, &y);
  center_tile_mapcanvas(x, y);
}

void update_line(int canvas_x, int canvas_y)
{
  if ((hover_state == HOVER_GOTO || hover_state == HOVER_PATROL)
      && draw_goto_line) {
    int x, y, old_x, old_y;

    tile_at_or_nearest(canvas_x, canvas_y, &x, &y);
    get_line_dest(&old_x, &old_y);
    // Mouse moves inside one tile leave the line as it is; it is worked out again only for a new
    // destination.
    if (!same_pos(x, y, old_x, old_y)) {
      draw_line(x, y);
    }
  }
}

void overview_update_line(int overview_x, int overview_y)
{
  if ((hover_state == HOVER_GOTO || hover_state == HOVER_PATROL)
      && draw_goto_line) {
    int x, y, old_x, old_y;

    // Gives a real tile even for a pixel outside the overview, so no check is needed as for the
    // canvas.
    overview_to_map_pos(&x, &y, overview_x, overview_y);
    get_line_dest(&old_x, &old_y);
    if (!same_pos(x, y, old_x, old_y)) {
      draw_line(x, y);
    }
  }
}

/* ---- tile information text --------------------------------------------- */

namespace {

// Indexed by the diplomatic state, so the order must match that enum. The part up to the colon
// tells translators the context and is taken off by relation(). A ceasefire is handled by the
// callers before they look here.
const char *const nation_relation[] = {
    "?nation:Neutral",  "?nation:Hostile",  "",
    "?nation:Peaceful", "?nation:Friendly", "?nation:Mysterious"};
const char *const city_relation[] = {
    "?city:Neutral",  "?city:Hostile",  "",
    "?city:Peaceful", "?city:Friendly", "?city:Mysterious"};

// N comes from the table itself, so a state without an entry yields an empty text and no read past
// the end.
template <std::size_t N>
const char *relation(const char *const (&table)[N], int state)
{
  if (state < 0 || static_cast<std::size_t>(state) >= N) {
    return "";
  }
  return skip_intl_qualifier_prefix(table[state]);
}

/* Appends a line, cut at the end of the buffer. */
template <std::size_t N>
void add_line(char (&buf)[N], const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The newline goes in front of a line, and only when the buffer already holds text, so the result
// has no empty first or last line. The buffer is passed as an array reference because N gives the
// size for the cut.
template <std::size_t N> void add_line(char (&buf)[N], const char *format, ...)
{
  char line[N];
  va_list ap;

  va_start(ap, format);
  my_vsnprintf(line, sizeof(line), format, ap);
  va_end(ap);
  if (buf[0] != '\0') {
    sz_strlcat(buf, "\n");
  }
  sz_strlcat(buf, line);
}

} // namespace

// Builds the text line by line in a static buffer, which the next call overwrites; text beyond its
// size is cut. Off the map or without a player the result is an empty string, not null.
const char *popup_info_text(int x, int y)
{
  static char out[256];

  out[0] = '\0';
  if (!normalize_map_pos(&x, &y) || !game.player_ptr) {
    return out;
  }
  struct tile *ptile = map_get_tile(x, y);
  struct city *pcity = ptile->city;
  struct player *me = game.player_ptr;

  add_line(out, "Location: (%d, %d) [%d]", x, y, ptile->continent);
  add_line(out, "Terrain: %s", map_get_tile_info_text(x, y));
  add_line(out, "Food/Prod/Trade: %s", map_get_tile_fpt_text(x, y));
  if (tile_has_special(ptile, S_HUT)) {
    add_line(out, "Minor Tribe Village");
  }
  // Without borders in the rules there is no owner to name, and on a city tile the city line below
  // names the owner.
  if (game.borders > 0 && !pcity) {
    struct player *owner = map_get_owner(x, y);

    if (owner == me) {
      add_line(out, "Our Territory");
    } else if (owner) {
      const struct player_diplstate *ds = pplayer_get_diplstate(me, owner);

      if (ds->type == DS_CEASEFIRE) {
        add_line(out, "%s territory (%d turn ceasefire)",
                 get_nation_name(owner->nation), ds->turns_left);
      } else {
        add_line(out, "Territory of the %s %s",
                 relation(nation_relation, ds->type),
                 get_nation_name_plural(owner->nation));
      }
    } else {
      add_line(out, "Unclaimed territory");
    }
  }
  if (pcity) {
    struct player *owner = city_owner(pcity);

    if (owner == me) {
      add_line(out, "City: %s (%s)", pcity->name, get_nation_name(me->nation));
    } else {
      const struct player_diplstate *ds = pplayer_get_diplstate(me, owner);

      if (ds->type == DS_CEASEFIRE) {
        add_line(out, "City: %s (%s, %d turn ceasefire)", pcity->name,
                 get_nation_name(owner->nation), ds->turns_left);
      } else {
        add_line(out, "City: %s (%s,%s)", pcity->name,
                 get_nation_name(owner->nation),
                 relation(city_relation, ds->type));
      }
    }
    // Appended directly, not through add_line, to stay on the city's line.
    if (city_got_citywalls(pcity)) {
      sz_strlcat(out, " with City Walls");
    }
  }
  if (const enum tile_special_type infra = get_tile_infrastructure_set(ptile);
      infra != S_NO_SPECIAL) {
    add_line(out, "Infrastructure: %s", map_get_infrastructure_text(infra));
  }
  {
    char activity[64];

    // The callee appends to the buffer, so it has to start out empty.
    activity[0] = '\0';
    concat_tile_activity_text(activity, sizeof(activity), x, y);
    if (activity[0] != '\0') {
      add_line(out, "Activity: %s", activity);
    }
  }

  struct unit *punit = find_visible_unit(ptile);

  // Units inside a city are left out.
  if (punit && !pcity) {
    struct unit_type *ptype = unit_type(punit);
    struct unit *focus = get_unit_in_focus();
    char home[MAX_LEN_NAME + 1] = "";

    // Only the player's own units show a home city; if it is not found, home stays empty.
    if (punit->owner == me->player_no) {
      if (struct city *phome = find_city_by_id(punit->homecity)) {
        my_snprintf(home, sizeof(home), "/%s", phome->name);
      }
    }
    add_line(out, "Unit: %s(%s%s)", ptype->name,
             get_nation_name(unit_owner(punit)->nation), home);
    // A is the chance of the focus unit when it attacks, D its chance when it is attacked, which
    // is what the other unit's chance leaves over. If the other would win with 0.25, D shows 75%.
    // The casts cut off fractions.
    if (punit->owner != me->player_no && focus) {
      const int att = static_cast<int>(unit_win_chance(focus, punit) * 100);
      const int def =
          static_cast<int>((1.0 - unit_win_chance(punit, focus)) * 100);

      add_line(out, "Chance to win: A:%d%% D:%d%%", att, def);
    }
    add_line(out, "A:%d D:%d FP:%d HP:%d/%d%s", ptype->attack_strength,
             ptype->defense_strength, ptype->firepower, punit->hp, ptype->hp,
             punit->veteran ? " V" : "");
    // The unit described above is taken off the count.
    const int others = unit_list_size(&ptile->units) - 1;

    if (punit->owner == me->player_no && others > 0) {
      char more[32];

      my_snprintf(more, sizeof(more), "  (%d more)", others);
      sz_strlcat(out, more);
    }
  }
  return out;
}

// Gives the chances of the focus unit against the tile: as attacker against the unit that would
// defend there, and as defender against the unit that would attack from there. On false the two
// results are left unwritten, so callers must test the return value.
bool get_chance_to_win(int *att_chance, int *def_chance, int x, int y)
{
  struct unit *focus = get_unit_in_focus();

  if (!focus || !normalize_map_pos(&x, &y)) {
    return false;
  }
  struct unit *defender = get_defender(focus, x, y);
  struct unit *attacker = get_attacker(focus, x, y);

  if (!defender || !attacker) {
    return false;
  }
  *att_chance = static_cast<int>(unit_win_chance(focus, defender) * 100);
  *def_chance =
      static_cast<int>((1.0 - unit_win_chance(attacker, focus)) * 100);
  return true;
}
