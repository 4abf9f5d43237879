/* Client goto and patrol.  Each undirected tile edge has one counter: a
 * segment from a tile in direction d of 4..7 is counted at the neighbour
 * under the opposite direction 7 - d. */
#include "goto.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "chatline_common.h"
#include "city.h"
#include "climap.h"
#include "control.h"
#include "game.h"
#include "log.h"
#include "map.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "movement.h"
#include "packets.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

// One stretch of the route, from the unit or a waypoint to the next waypoint or the mouse. The
// moves left at its end become the start value of the following part, so turns are counted
// correctly across waypoints. The part owns both path and search_map. The map is tied to the start
// tile and reused for every new end, and path stays null until the first update_part.
struct goto_part {
  int start_x, start_y, start_moves_left;
  int end_x, end_y, end_moves_left;
  struct pf_path *path;
  struct pf_map *search_map;
};

// Each part starts where the one before it ends, and only the last part follows the mouse. is_init
// says that drawn fits the current map, is_active that a goto is being picked. While active there
// is at least one part, and unit_id names the unit the route belongs to.
struct goto_map {
  std::vector<unsigned char> drawn; /* 4 per tile, native index order */
  int unit_id = -1;
  std::vector<goto_part> parts;
  struct pf_parameter template_param {};
  bool is_active = false;
  bool is_init = false;
} goto_map;

/* The counter of the edge from (x, y) in direction dir, or none when the
 * direction is not valid or either tile is off the map. */
unsigned char *drawn_counter(int x, int y, int dir)
{
  if (dir < 0 || dir > 7 || !goto_map.is_init) {
    return nullptr;
  }
  int x1 = x + DIR_DX[dir], y1 = y + DIR_DY[dir];

  if (!normalize_map_pos(&x, &y) || !normalize_map_pos(&x1, &y1)) {
    return nullptr;
  }
  // Both ends of an edge must reach the same counter. Direction 5 from tile index 10 to a
  // neighbour with index 20 becomes direction 2 of tile 20, and so counter 20 * 4 + 2 = 82. Going
  // back from tile 20 in direction 2 gives 82 as well.
  if (dir >= 4) {
    x = x1;
    y = y1;
    dir = 7 - dir;
  }
  const std::size_t index =
      static_cast<std::size_t>(map_pos_to_index(x, y)) * 4 + dir;

  return index < goto_map.drawn.size() ? &goto_map.drawn[index] : nullptr;
}

void increment_drawn(int x, int y, int dir)
{
  freelog(LOG_DEBUG, "increment_drawn(src=(%d,%d) dir=%s)", x, y,
          dir_get_name(static_cast<enum direction8>(dir)));
  unsigned char *counter = drawn_counter(x, y, dir);

  assert(counter);
  if (!counter || *counter == 255) {
    /* A 256th leg over one edge is not counted. */
    return;
  }
  // Only the step from 0 to 1 draws. Further legs over the same edge just raise the count, so that
  // taking one of them away later does not erase a line another leg still needs.
  if (++*counter == 1) {
    draw_segment(x, y, dir);
  }
}

void decrement_drawn(int x, int y, int dir)
{
  freelog(LOG_DEBUG, "decrement_drawn(src=(%d,%d) dir=%s)", x, y,
          dir_get_name(static_cast<enum direction8>(dir)));
  unsigned char *counter = drawn_counter(x, y, dir);

  assert(counter);
  if (!counter || *counter == 0) {
    /* Only after more legs crossed the edge than a counter holds. */
    freelog(LOG_DEBUG, "decrement_drawn: the counter is already 0");
    return;
  }
  if (--*counter == 0) {
    undraw_segment(x, y, dir);
  }
}

/* Draws (or undraws) the path from position i on. */
void change_path(const struct pf_path *path, int i, bool draw)
{
  // The last position has no step leading on, so a path of n positions has n - 1 edges. Positions
  // before i are left alone because update_part found them the same in both paths.
  for (int j = i; j < path->length - 1; j++) {
    const struct pf_position *pos = &path->positions[j];

    if (pos->dir_to_next_pos < 0 || pos->dir_to_next_pos > 7) {
      /* A wait in place. */
      assert(same_pos(pos->x, pos->y, path->positions[j + 1].x,
                      path->positions[j + 1].y));
      continue;
    }
    if (draw) {
      increment_drawn(pos->x, pos->y, pos->dir_to_next_pos);
    } else {
      decrement_drawn(pos->x, pos->y, pos->dir_to_next_pos);
    }
  }
}

// Moves the end of a part to (x, y) and redraws only the steps that differ. The old path is
// undrawn from the first difference on and then freed, and the part takes over the new one.
void update_part(goto_part *p, int x, int y)
{
  struct pf_path *new_path = pf_get_path(p->search_map, x, y);

  freelog(LOG_DEBUG, "update_last_part(%d,%d) old (%d,%d)-(%d,%d)", x, y,
          p->start_x, p->start_y, p->end_x, p->end_y);
  if (!new_path) {
    freelog(LOG_DEBUG, "  no path found");
    // A tile that cannot be reached folds the part back to its start, which removes its whole
    // line. A part that is already there keeps its state.
    if (!same_pos(p->end_x, p->end_y, p->start_x, p->start_y)) {
      update_part(p, p->start_x, p->start_y);
    }
    return;
  }
  freelog(LOG_DEBUG, "  path found:");
  pf_print_path(LOG_DEBUG, new_path);

  int i = 0;

  if (p->path) {
    const struct pf_path *old = p->path;
    const int shorter = std::min(old->length, new_path->length);

    // Counts the leading steps both paths share. Take an old path A-B-C-D and a new one A-B-E:
    // step A-B matches, B leaves in another direction, and i stops at 1. Then B-C and C-D are
    // undrawn and B-E is drawn. If one path is the beginning of the other, i ends at the last
    // position of the shorter one.
    while (i < shorter - 1) {
      const struct pf_position *a = &old->positions[i];
      const struct pf_position *b = &new_path->positions[i];

      if (a->x != b->x || a->y != b->y
          || a->dir_to_next_pos != b->dir_to_next_pos) {
        break;
      }
      i++;
    }
    // This must come before the free, as old points to the same path as p->path.
    change_path(old, i, false);
    pf_destroy_path(p->path);
  }
  change_path(new_path, i, true);
  p->path = new_path;
  p->end_x = x;
  p->end_y = y;
  p->end_moves_left = pf_last_position(new_path)->moves_left;
}

void reset_part(goto_part *p)
{
  if (!same_pos(p->end_x, p->end_y, p->start_x, p->start_y)) {
    update_part(p, p->start_x, p->start_y);
  }
}

// Appends a part of zero length; draw_line stretches it later. unit_id and template_param must be
// set before the call, since the first part starts at the unit with its present moves and takes
// its search rules from the template.
void add_part(void)
{
  struct unit *punit = find_unit_by_id(goto_map.unit_id);
  goto_part p{};

  if (goto_map.parts.empty()) {
    p.start_x = punit->x;
    p.start_y = punit->y;
    p.start_moves_left = punit->moves_left;
  } else {
    const goto_part &prev = goto_map.parts.back();

    p.start_x = prev.end_x;
    p.start_y = prev.end_y;
    p.start_moves_left = prev.end_moves_left;
  }
  p.end_x = p.start_x;
  p.end_y = p.start_y;
  p.end_moves_left = p.start_moves_left;
  p.path = nullptr;

  // Works on a copy, so the template keeps the unit's own start while each part searches from its
  // own tile.
  struct pf_parameter param = goto_map.template_param;

  param.start_x = p.start_x;
  param.start_y = p.start_y;
  param.moves_left_initially = p.start_moves_left;
  p.search_map = pf_create_map(&param);
  goto_map.parts.push_back(p);
}

void remove_last_part(void)
{
  assert(!goto_map.parts.empty());
  if (goto_map.parts.empty()) {
    return;
  }
  goto_part &p = goto_map.parts.back();

  // The order matters. Resetting undraws the line and needs the search map, and it also replaces
  // p.path, so the path may be freed only afterwards and the map last.
  if (p.search_map) {
    reset_part(&p);
  }
  if (p.path) {
    pf_destroy_path(p.path);
  }
  if (p.search_map) {
    pf_destroy_map(p.search_map);
  }
  goto_map.parts.pop_back();
}

/* The paths of all parts joined, or none. */
struct pf_path *joined_path(void)
{
  struct pf_path *path = nullptr;

  for (const goto_part &p : goto_map.parts) {
    if (!p.path) {
      continue;
    }
    path = pft_concat(path, p.path);
  }
  return path;
}

enum tile_behavior get_TB_aggr(int x, int y, enum known_type known,
                               struct pf_parameter *param)
{
  struct tile *ptile = map_get_tile(x, y);

  if (known == TILE_UNKNOWN) {
    return TB_IGNORE;
  }
  // TB_DONT_LEAVE lets a path end on such a tile but not run through it. An attacker can therefore
  // be sent at a foreign unit or city, yet never routed across one.
  if (is_non_allied_unit_tile(ptile, param->owner)
      || is_non_allied_city_tile(ptile, param->owner)) {
    return TB_DONT_LEAVE;
  }
  return TB_NORMAL;
}

int get_EC(int x, int y, enum known_type known, struct pf_parameter *param)
{
  (void)x;
  (void)y;
  (void)known;
  (void)param;
  // The same extra cost everywhere makes the total grow with the number of tiles, wherever they
  // lie.
  return 1;
}

void send_route(struct unit *punit,
                const std::vector<std::pair<int, int>> &route,
                enum packet_type type)
{
  // A route that is too long is refused as a whole. Cutting it would send the unit to a tile the
  // player did not choose.
  if (route.size() >= MAX_LEN_ROUTE) {
    append_output_window("Game: The route is too long to be sent.");
    return;
  }
  auto packet = std::make_unique<packet_goto_route>();

  packet->unit_id = punit->id;
  packet->length = static_cast<int>(route.size());
  for (std::size_t i = 0; i < route.size(); i++) {
    packet->pos[i].x = route[i].first;
    packet->pos[i].y = route[i].second;
    freelog(LOG_DEBUG, "  packet[%d] = (%d,%d)", static_cast<int>(i),
            route[i].first, route[i].second);
  }
  send_packet_goto_route(&aconnection, packet.get(), type);
}

} // namespace

void init_client_goto(void)
{
  // Drops the state of an earlier map first, so this can be called again when the map size
  // changes. The counters must match the new size: a map of 80 by 50 tiles gets 16000.
  free_client_goto();
  goto_map.drawn.assign(static_cast<std::size_t>(map.xsize) * map.ysize * 4,
                        0);
  goto_map.parts.clear();
  goto_map.unit_id = -1;
  initialize_move_costs();
  goto_map.is_init = true;
}

void free_client_goto(void)
{
  if (!goto_map.is_init) {
    return;
  }
  // Frees the parts without undrawing them, unlike exit_goto_state. The counters go too, and from
  // then on drawn_counter finds none.
  for (goto_part &p : goto_map.parts) {
    if (p.path) {
      pf_destroy_path(p.path);
    }
    if (p.search_map) {
      pf_destroy_map(p.search_map);
    }
  }
  goto_map.parts.clear();
  goto_map.drawn.clear();
  goto_map.unit_id = -1;
  goto_map.is_active = false;
  goto_map.is_init = false;
}

void fill_client_goto_parameter(struct unit *punit,
                                struct pf_parameter *parameter)
{
  pft_fill_default_parameter(parameter);
  pft_fill_unit_parameter(parameter, punit);
  // The callbacks are set below, and the assertion makes sure that the two fill functions have not
  // already chosen others that would be overwritten.
  assert(!parameter->get_EC && !parameter->get_TB);
  parameter->get_EC = get_EC;
  // Units that can attack, and diplomats, may pick a foreign unit or city as their destination.
  // For others the search keeps away from fights and unknown tiles.
  if (unit_type(punit)->attack_strength > 0 || unit_flag(punit, F_DIPLOMAT)) {
    parameter->get_TB = get_TB_aggr;
  } else {
    parameter->get_TB = no_fights_or_unknown;
  }
  parameter->turn_mode = TM_WORST_TIME;
  parameter->start_x = punit->x;
  parameter->start_y = punit->y;
  parameter->moves_left_initially = punit->moves_left;
}

void enter_goto_state(struct unit *punit)
{
  assert(!goto_map.is_active && goto_map.parts.empty());
  if (!goto_map.is_init || goto_map.is_active) {
    return;
  }
  // add_part reads both the unit id and the template, so they are filled in first.
  goto_map.unit_id = punit->id;
  fill_client_goto_parameter(punit, &goto_map.template_param);
  add_part();
  goto_map.is_active = true;
}

void exit_goto_state(void)
{
  if (!goto_map.is_active) {
    return;
  }
  // Parts are removed from the last to the first, each undrawing its own legs, so the edge
  // counters go back down along with the lines.
  while (!goto_map.parts.empty()) {
    remove_last_part();
  }
  goto_map.is_active = false;
}

bool goto_is_active(void)
{
  return goto_map.is_active;
}

void goto_add_waypoint(void)
{
  if (!goto_map.is_active || goto_map.parts.empty()
      || goto_map.unit_id
             != (get_unit_in_focus() ? get_unit_in_focus()->id : -2)) {
    return;
  }
  const goto_part &last = goto_map.parts.back();

  // The last part still has no length, so a waypoint here would only add empty parts on the same
  // tile.
  if (same_pos(last.start_x, last.start_y, last.end_x, last.end_y)) {
    return;
  }
  add_part();
}

bool goto_pop_waypoint(void)
{
  if (!goto_map.is_active || goto_map.parts.size() <= 1) {
    return false;
  }
  // The end is saved before the part is destroyed. The previous part is then led straight to it:
  // with parts A-B and B-C, removing waypoint B leaves one part A-C, and the line still ends where
  // it did.
  const int end_x = goto_map.parts.back().end_x;
  const int end_y = goto_map.parts.back().end_y;

  remove_last_part();
  goto_part &last = goto_map.parts.back();

  if (last.search_map) {
    update_part(&last, end_x, end_y);
  }
  return true;
}

void draw_line(int dest_x, int dest_y)
{
  if (!goto_map.is_active || goto_map.parts.empty()
      || !normalize_map_pos(&dest_x, &dest_y)) {
    return;
  }
  goto_part &last = goto_map.parts.back();

  if (last.search_map) {
    update_part(&last, dest_x, dest_y);
  }
}

void get_line_dest(int *x, int *y)
{
  if (goto_map.parts.empty()) {
    *x = *y = -1;
    return;
  }
  *x = goto_map.parts.back().end_x;
  *y = goto_map.parts.back().end_y;
}

void send_goto_path(struct unit *punit, struct pf_path *path)
{
  std::vector<std::pair<int, int>> route;

  // Position 0 is the tile the unit stands on, so the route begins with the first step. The path
  // remains the caller's to free.
  for (int i = 1; i < path->length; i++) {
    route.emplace_back(path->positions[i].x, path->positions[i].y);
  }
  send_route(punit, route, PACKET_GOTO_ROUTE);
}

void send_goto_route(struct unit *punit)
{
  if (!goto_map.is_active || punit->id != goto_map.unit_id) {
    return;
  }
  if (struct pf_path *path = joined_path()) {
    send_goto_path(punit, path);
    pf_destroy_path(path);
  }
}

void send_patrol_route(struct unit *punit)
{
  if (!goto_map.is_active || punit->id != goto_map.unit_id) {
    return;
  }
  struct pf_path *path = joined_path();

  if (!path) {
    return;
  }
  std::vector<std::pair<int, int>> route;
  const int n = path->length;

  /* Out to the end and back to the start: 2n - 2 positions. */
  for (int i = 1; i < n; i++) {
    route.emplace_back(path->positions[i].x, path->positions[i].y);
  }
  // The end tile is already in the list, so the way back starts one before it. With n = 4 the
  // route is 1, 2, 3, 2, 1, 0, which is six positions.
  for (int i = n - 2; i >= 0; i--) {
    route.emplace_back(path->positions[i].x, path->positions[i].y);
  }
  send_route(punit, route, PACKET_PATROL_ROUTE);
  pf_destroy_path(path);
}

int get_drawn(int x, int y, int dir)
{
  const unsigned char *counter = drawn_counter(x, y, dir);

  // An invalid direction, or a call before init_client_goto, also counts as 0.
  return counter ? *counter : 0;
}

struct pf_path *path_to_nearest_allied_city(struct unit *punit)
{
  if (is_allied_city_tile(map_get_tile(punit->x, punit->y), game.player_ptr)) {
    return nullptr;
  }
  struct pf_parameter parameter;

  fill_client_goto_parameter(punit, &parameter);

  struct pf_map *pmap = pf_create_map(&parameter);
  struct pf_path *path = nullptr;

  if (!pmap) {
    return nullptr;
  }
  // The search yields tiles in order of rising cost, so the first allied city met is the nearest
  // by travel and not by distance. If the tiles run out, path stays null.
  while (pf_next(pmap)) {
    struct pf_position pos;

    pf_next_get_position(pmap, &pos);
    if (is_allied_city_tile(map_get_tile(pos.x, pos.y), game.player_ptr)) {
      path = pf_next_get_path(pmap);
      break;
    }
  }
  pf_destroy_map(pmap);
  return path;
}
