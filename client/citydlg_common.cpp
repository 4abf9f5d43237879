/* City dialog logic shared by every view of a city: canvas geometry,
 * production texts, citizen kinds and the city requests. */
#include "citydlg_common.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "city.h"
#include "city_refresh.h"
#include "control.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "options.h"
#include "packets.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

namespace {

/* Floor division: rounds towards minus infinity for either sign. */
int floor_div(int a, int b)
{
  // Division truncates towards zero, so only an inexact quotient of operands with unlike signs is
  // one too high: -1 / 1800 gives 0 and becomes -1, while -3600 / 1800 stays -2.
  int q = a / b;

  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    q--;
  }
  return q;
}

int item_build_cost(int id, bool is_unit)
{
  // Units and improvements are numbered separately, so the same id can name something in either
  // table and is_unit has to pick the table.
  return is_unit ? get_unit_type(id)->build_cost
                 : get_improvement_type(id)->build_cost;
}

int send_city_request(struct packet_city_request *packet,
                      enum packet_type type)
{
  return send_packet_city_request(&aconnection, packet, type);
}

/* A request record with every optional field unset. */
struct packet_city_request blank_request(const struct city *pcity)
{
  // Zeroing comes first and leaves the name empty. The numeric options need -1 instead, because 0
  // can be a real value there: SP_ELVIS, for one, is 0.
  struct packet_city_request packet = {};

  packet.city_id = pcity->id;
  packet.build_id = -1;
  packet.is_build_id_unit_id = false;
  packet.worker_x = packet.worker_y = -1;
  packet.specialist_from = packet.specialist_to = -1;
  return packet;
}

/* Room above the work area in an isometric city map: the top row's
 * pictures (units, cities, hills) are a unit tile high and stand up out of
 * their tile by this much. */
int citydlg_canvas_top(void)
{
  // Pictures no taller than a tile need no extra room, hence the floor of 0; with heights of 48
  // and 30 the margin is 18.
  return is_isometric ? MAX(0, UNIT_TILE_HEIGHT - NORMAL_TILE_HEIGHT) : 0;
}

} // namespace

int get_citydlg_canvas_width(void)
{
  // In the isometric view, x - y from -3 to 3 puts a tile's left edge at 0 to 3 tile widths, and
  // the tile itself adds the fourth.
  return is_isometric ? 4 * NORMAL_TILE_WIDTH
                      : CITY_MAP_SIZE * NORMAL_TILE_WIDTH;
}

int get_citydlg_canvas_height(void)
{
  // The margin counts towards the height. Both position functions below use the same margin, so
  // the three must change together.
  return is_isometric ? citydlg_canvas_top() + 4 * NORMAL_TILE_HEIGHT
                      : CITY_MAP_SIZE * NORMAL_TILE_HEIGHT;
}

bool city_to_canvas_pos(int *canvas_x, int *canvas_y, int city_x, int city_y)
{
  qv_assert(is_valid_city_coords(city_x, city_y));
  // Gives the top left corner of the tile's box. The isometric view moves half a tile per step,
  // and multiplying before halving keeps those half steps: with 60 by 30 tiles and no margin, city
  // tile (2,2) lands at (90,45).
  if (is_isometric) {
    *canvas_x = NORMAL_TILE_WIDTH * (city_x - city_y + 3) / 2;
    *canvas_y =
        citydlg_canvas_top() + NORMAL_TILE_HEIGHT * (city_x + city_y - 1) / 2;
  } else {
    *canvas_x = city_x * NORMAL_TILE_WIDTH;
    *canvas_y = city_y * NORMAL_TILE_HEIGHT;
  }
  return true;
}

// Inverse of city_to_canvas_pos. Both outputs are written even for a point outside the city's
// area; the result tells whether they are valid city coordinates.
bool canvas_to_city_pos(int *city_x, int *city_y, int canvas_x, int canvas_y)
{
  const int W = NORMAL_TILE_WIDTH, H = NORMAL_TILE_HEIGHT;
  const int orig_x = canvas_x, orig_y = canvas_y;

  if (is_isometric) {
    // Taking off the margin and adding half a tile makes the tile edges fall on whole multiples of
    // W * H. With 60 by 30 tiles and no margin, the centre of tile (2,2) is (120,60) and becomes
    // (120,75): 8100 / 1800 floors to 4, less 2 is 2, and 900 / 1800 floors to 0, plus 2 is 2.
    canvas_y += H / 2 - citydlg_canvas_top();
    *city_x = floor_div(canvas_x * H + canvas_y * W, W * H) - 2;
    *city_y = floor_div(canvas_y * W - canvas_x * H, W * H) + 2;
  } else {
    *city_x = canvas_x / W;
    *city_y = canvas_y / H;
  }
  freelog(LOG_DEBUG, "canvas_to_city_pos(pos=(%d,%d))=(%d,%d)", orig_x, orig_y,
          *city_x, *city_y);
  return is_valid_city_coords(*city_x, *city_y);
}

void get_city_dialog_production(struct city *pcity, char *buffer,
                                size_t buffer_len)
{
  if (!pcity) {
    my_snprintf(buffer, buffer_len, "%s",
                skip_intl_qualifier_prefix("?filler:XXX/XXX XXX turns"));
    return;
  }
  // The unit flag is tested first because a unit may carry the same id number. This item has no
  // cost or end: it yields the shield surplus as gold, and a deficit shows as 0.
  if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL) {
    my_snprintf(buffer, buffer_len, "%3d gold per turn",
                MAX(0, pcity->shield_surplus));
    return;
  }

  char time_str[50];
  const int turns = city_turns_to_build(pcity, pcity->currently_building,
                                        pcity->is_building_unit, true);
  const int stock = pcity->shield_stock;
  const int cost =
      item_build_cost(pcity->currently_building, pcity->is_building_unit);

  // More than 998 turns counts as never, which also keeps the number within its three columns. A
  // stock of 120, a cost of 160 and 100 turns give "120/160 100 turns", or "120/160:100" in the
  // concise form.
  if (turns > 998) {
    sz_strlcpy(time_str, concise_city_production ? "-" : "never");
  } else if (concise_city_production) {
    my_snprintf(time_str, sizeof(time_str), "%3d", turns);
  } else {
    my_snprintf(time_str, sizeof(time_str),
                turns == 1 ? "%3d turn" : "%3d turns", turns);
  }
  my_snprintf(buffer, buffer_len,
              concise_city_production ? "%3d/%3d:%s" : "%3d/%3d %s", stock,
              cost, time_str);
}

void get_city_dialog_production_full(char *buffer, size_t buffer_len, int id,
                                     bool is_unit, struct city *pcity)
{
  // A city is required here, since the surplus is read from it; XX takes the place of the cost.
  if (!is_unit && id == B_CAPITAL) {
    my_snprintf(buffer, buffer_len, "%s (XX) %d/turn",
                get_impr_name_ex(pcity, id), MAX(0, pcity->shield_surplus));
    return;
  }

  const int turns = city_turns_to_build(pcity, id, is_unit, true);
  const char *name = is_unit ? get_unit_name(id) : get_impr_name_ex(pcity, id);
  const int cost = item_build_cost(id, is_unit);

  if (turns > 998) {
    my_snprintf(buffer, buffer_len, "%s (%d) never", name, cost);
  } else {
    my_snprintf(buffer, buffer_len,
                turns == 1 ? "%s (%d) %d turn" : "%s (%d) %d turns", name,
                cost, turns);
  }
}

// Fills the four cells of one table row: name, details, cost and turns. buf must hold four buffers
// of column_size bytes each. Every path writes all four, so a row can be reused without clearing
// it.
void get_city_dialog_production_row(char *buf[], size_t column_size, int id,
                                    bool is_unit, struct city *pcity)
{
  if (is_unit) {
    const struct unit_type *ptype = get_unit_type(id);

    my_snprintf(buf[0], column_size, "%s", ptype->name);
    if (ptype->fuel > 0) {
      // A unit with fuel also shows its reach in brackets, whole moves per turn times fuel:
      // move_rate 30 with fuel 2 ends in 10(20).
      my_snprintf(buf[1], column_size, "%d/%d/%d(%d)", ptype->attack_strength,
                  ptype->defense_strength, ptype->move_rate / 3,
                  (ptype->move_rate / 3) * ptype->fuel);
    } else {
      my_snprintf(buf[1], column_size, "%d/%d/%d", ptype->attack_strength,
                  ptype->defense_strength, ptype->move_rate / 3);
    }
    my_snprintf(buf[2], column_size, "%d", ptype->build_cost);
  } else {
    my_snprintf(buf[0], column_size, "%s", get_improvement_name(id));
    if (id == B_CAPITAL) {
      buf[1][0] = '\0';
      my_snprintf(buf[2], column_size, "---");
    } else {
      if (pcity && wonder_replacement(pcity, id)) {
        my_snprintf(buf[1], column_size, "*");
      } else if (is_wonder(id)) {
        const char *state = "Wonder";

        if (game.global_wonders[id] != 0) {
          state = "Built";
        }
        // Tested last, so that a wonder both built and obsolete reads Obsolete.
        if (wonder_obsolete(id)) {
          state = "Obsolete";
        }
        my_snprintf(buf[1], column_size, "%s", state);
      } else {
        buf[1][0] = '\0';
      }
      my_snprintf(buf[2], column_size, "%d",
                  get_improvement_type(id)->build_cost);
    }
  }

  if (!pcity) {
    my_snprintf(buf[3], column_size, "---");
  } else if (!is_unit && id == B_CAPITAL) {
    my_snprintf(buf[3], column_size, "%d/turn", MAX(0, pcity->shield_surplus));
  } else {
    const int turns = city_turns_to_build(pcity, id, is_unit, false);

    if (turns > 998) {
      my_snprintf(buf[3], column_size, "never");
    } else {
      my_snprintf(buf[3], column_size, "%d", turns);
    }
  }
}

// Lays the citizens out in a fixed order, moods first and specialists last. Size 5 with 1 happy, 2
// content, 1 elvis and 1 taxman gives happy, content, content, elvis, taxman. Only the moods
// depend on the stage; the specialist counts are the same for all five.
void get_city_citizen_types(struct city *pcity, int index,
                            enum citizen_type *citizens)
{
  int i = 0;

  qv_assert(index >= 0 && index < 5);
  const struct {
    int count;
    enum citizen_type kind;
  } groups[] = {
      {pcity->ppl_happy[index], CITIZEN_HAPPY},
      {pcity->ppl_content[index], CITIZEN_CONTENT},
      {pcity->ppl_unhappy[index], CITIZEN_UNHAPPY},
      {pcity->ppl_angry[index], CITIZEN_ANGRY},
      {pcity->ppl_elvis, CITIZEN_ELVIS},
      {pcity->ppl_scientist, CITIZEN_SCIENTIST},
      {pcity->ppl_taxman, CITIZEN_TAXMAN},
  };

  for (const auto &g : groups) {
    // The size bound protects the caller's array when the counts add up to more than the size.
    for (int n = 0; n < g.count && i < pcity->size; n++) {
      citizens[i++] = g.kind;
    }
  }
  if (i < pcity->size) {
    /* The counts come from the server's city packet: a city whose groups
     * fall short of its size shows the rest as content. */
    freelog(LOG_ERROR, "%s: %d citizens in stage %d for size %d", pcity->name,
            i, index, pcity->size);
    while (i < pcity->size) {
      citizens[i++] = CITIZEN_CONTENT;
    }
  }
}

void city_rotate_specialist(struct city *pcity, int citizen_index)
{
  if (citizen_index < 0 || citizen_index >= pcity->size) {
    return;
  }

  std::vector<enum citizen_type> citizens(pcity->size);

  // The index is read against the layout of the last stage. A request names kinds and not single
  // citizens, so the index only selects which kind gives up one member.
  get_city_citizen_types(pcity, 4, citizens.data());
  switch (citizens[citizen_index]) {
  case CITIZEN_ELVIS:
    city_change_specialist(pcity, SP_ELVIS, SP_SCIENTIST);
    break;
  case CITIZEN_SCIENTIST:
    city_change_specialist(pcity, SP_SCIENTIST, SP_TAXMAN);
    break;
  case CITIZEN_TAXMAN:
    city_change_specialist(pcity, SP_TAXMAN, SP_ELVIS);
    break;
  default:
    break; /* a working citizen */
  }
}

void activate_all_units(int map_x, int map_y)
{
  struct unit *last = nullptr;

  unit_list_iterate(map_get_tile(map_x, map_y)->units, punit) {
    // Without a player of its own the client wakes nothing, and other players' units on the tile
    // are passed over.
    if (game.player_ptr && punit->owner == game.player_idx) {
      request_new_unit_activity(punit, ACTIVITY_IDLE);
      last = punit;
    }
  } unit_list_iterate_end;
  // The focus moves once, after the loop, to the last own unit; with none it stays where it was.
  if (last) {
    set_unit_focus(last);
  }
}

int city_change_production(struct city *pcity, bool is_unit, int build_id)
{
  struct packet_city_request packet = blank_request(pcity);

  packet.build_id = build_id;
  packet.is_build_id_unit_id = is_unit;
  return send_city_request(&packet, PACKET_CITY_CHANGE);
}

int city_set_worklist(struct city *pcity, const struct worklist *pworklist)
{
  struct packet_city_request packet = blank_request(pcity);

  // The name is blanked in the copy only; the caller's list keeps its own.
  packet.worklist = *pworklist;
  packet.worklist.name[0] = '\0';
  return send_city_request(&packet, PACKET_CITY_WORKLIST);
}

int city_sell_improvement(struct city *pcity, int sell_id)
{
  struct packet_city_request packet = blank_request(pcity);

  // The unit flag stays false from blank_request, so the id is marked as an improvement's.
  packet.build_id = sell_id;
  return send_city_request(&packet, PACKET_CITY_SELL);
}

int city_buy_production(struct city *pcity)
{
  struct packet_city_request packet = blank_request(pcity);

  return send_city_request(&packet, PACKET_CITY_BUY);
}

int city_change_specialist(struct city *pcity, enum specialist_type from,
                           enum specialist_type to)
{
  struct packet_city_request packet = blank_request(pcity);

  packet.specialist_from = from;
  packet.specialist_to = to;
  return send_city_request(&packet, PACKET_CITY_CHANGE_SPECIALIST);
}

int city_toggle_worker(struct city *pcity, int city_x, int city_y)
{
  qv_assert(is_valid_city_coords(city_x, city_y));

  struct packet_city_request packet = blank_request(pcity);
  enum packet_type ptype;

  packet.worker_x = city_x;
  packet.worker_y = city_y;
  // The packet type follows from the client's present view of the tile: a worked tile gives up its
  // worker, an empty one gets one, and any other state sends nothing and returns 0.
  if (pcity->city_map[city_x][city_y] == C_TILE_WORKER) {
    ptype = PACKET_CITY_MAKE_SPECIALIST;
  } else if (pcity->city_map[city_x][city_y] == C_TILE_EMPTY) {
    ptype = PACKET_CITY_MAKE_WORKER;
  } else {
    return 0;
  }
  freelog(LOG_DEBUG, "city_toggle_worker(city='%s'(%d), x=%d, y=%d, %s)",
          pcity->name, pcity->id, city_x, city_y,
          ptype == PACKET_CITY_MAKE_SPECIALIST ? "clear" : "set");
  return send_city_request(&packet, ptype);
}

int city_rename(struct city *pcity, const char *name)
{
  struct packet_city_request packet = blank_request(pcity);

  // A name longer than the packet's field is cut to fit.
  sz_strlcpy(packet.name, name);
  return send_city_request(&packet, PACKET_CITY_RENAME);
}
