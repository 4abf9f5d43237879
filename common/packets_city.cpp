/* City, unit and diplomacy packets: their layouts, encoders, decoders and
 * validators. */
#include "diptreaty.h"
#include "packets_wire.h"
#include "support.h"

using packets_wire::check_worklist;
using packets_wire::is_player_slot;

// Describes the wire form of the city, unit and diplomacy records and checks the values received
// in them. A layout is one body that runs in both directions: io writes the members when
// IO::encoding is true and fills them otherwise, so the order and width of the calls are the
// protocol, and both branches of an IO::encoding test must agree on the bytes. The macros after
// the layouts tie them to their packet types and to the send and receive functions. The validators
// take a filled record and return nullptr to accept it, or a short text naming the field that is
// out of range.
WIRE_LAYOUT(city_info)
{
  io.u16(p.id);
  io.u8(p.owner);
  io.u8(p.x);
  io.u8(p.y);
  io.str(p.name);
  io.u8(p.size);
  for (int i = 0; i < NUM_CITIZEN_STAGES; i++) {
    /* Angry citizens first. */
    io.u8(p.ppl_angry[i]);
    io.u8(p.ppl_happy[i]);
    io.u8(p.ppl_content[i]);
    io.u8(p.ppl_unhappy[i]);
  }
  io.u8(p.ppl_elvis);
  io.u8(p.ppl_scientist);
  io.u8(p.ppl_taxman);
  io.u8(p.food_prod);
  io.s8(p.food_surplus);
  io.u16(p.shield_prod);
  io.s16(p.shield_surplus);
  io.u16(p.trade_prod);
  io.u16(p.tile_trade);
  io.u16(p.corruption);
  io.u16(p.shield_waste);
  io.u16(p.luxury_total);
  io.u16(p.tax_total);
  io.u16(p.science_total);
  io.u16(p.food_stock);
  io.u16(p.shield_stock);
  io.u16(p.pollution);
  io.u8(p.currently_building);
  io.s16(p.turn_last_built);
  // Both ends must agree on this capability: a peer that expects these two bytes and does not get
  // them would read the later fields two bytes off. The decoder drops the value with the local.
  if (!io.has_cap("city_struct_minor_cleanup")) {
    /* Older peers expect a field here that carries nothing. */
    int placeholder = 0;
    io.u16(placeholder);
  }
  io.u8(p.changed_from_id);
  io.u16(p.before_change_shields);
  io.u16(p.disbanded_shields);
  io.u16(p.caravan_shields);
  io.worklist(p.worklist);
  // The numbers are bit positions, so is_building_unit and did_buy together give 0x03. The two
  // unit flags decide whether currently_building and changed_from_id name a unit type or a
  // building.
  io.flag_byte({{0, &p.is_building_unit},
                {1, &p.did_buy},
                {2, &p.did_sell},
                {3, &p.was_happy},
                {4, &p.airlift},
                {5, &p.diplomat_investigate},
                {6, &p.changed_from_is_unit}});
  io.city_map(p.city_map);
  io.bit_string(p.improvements);
  io.u8(p.city_options);
  io.u32(p.turn_founded);
  if constexpr (IO::encoding) {
    /* Only the used slots travel, in slot order. */
    for (int i = 0; i < NUM_TRADEROUTES; i++) {
      // Slot numbers do not survive the trip: routes in slots 1 and 3 arrive in slots 0 and 1. No
      // count is sent, so the routes must stay last in the body.
      if (p.trade[i] != 0) {
        io.u16(p.trade[i]);
        io.u8(p.trade_value[i]);
      }
    }
  } else {
    /* The routes arrive packed to the front; the other slots stay 0. */
    for (int i = 0; i < NUM_TRADEROUTES && io.remaining() >= 3; i++) {
      // A route takes three bytes, two for trade and one for trade_value. The loop finds the
      // number of routes from the bytes left: 6 bytes give two routes, and a partial route is not
      // read.
      io.u16(p.trade[i]);
      io.u8(p.trade_value[i]);
    }
  }
}

WIRE_LAYOUT(short_city)
{
  io.u16(p.id);
  io.u8(p.owner);
  io.u8(p.x);
  io.u8(p.y);
  io.str(p.name);
  io.u8(p.size);
  if constexpr (IO::encoding) {
    /* Bit 0 and bit 4 both carry `happy`. */
    int flags = (p.happy ? 0x01 : 0) | (p.capital ? 0x02 : 0)
                | (p.walls ? 0x04 : 0) | (p.occupied ? 0x08 : 0)
                | (p.happy ? 0x10 : 0) | (p.unhappy ? 0x20 : 0);
    // A happy city with walls sends 0x01 + 0x04 + 0x10 = 0x15.
    io.u8(flags);
  } else {
    // Bit 0 is not read because bit 4 repeats it. The positions must match the masks above, such
    // as position 2 and mask 0x04 for walls.
    io.flag_byte({{1, &p.capital},
                  {2, &p.walls},
                  {3, &p.occupied},
                  {4, &p.happy},
                  {5, &p.unhappy}});
  }
  io.u16(p.tile_trade);
}

// Every request type sends the same sequence of fields, and only the content of some depends on
// io.type(). The decoder can therefore read the body without looking at the type.
WIRE_LAYOUT(city_request)
{
  io.u16(p.city_id);
  io.u8(p.build_id);
  if constexpr (IO::encoding) {
    /* The members that a type does not use travel as their neutral
     * values, whatever the record holds. */
    io.bool8(io.type() == PACKET_CITY_CHANGE && p.is_build_id_unit_id);
  } else {
    io.bool8(p.is_build_id_unit_id);
  }
  io.u8(p.worker_x);
  io.u8(p.worker_y);
  io.u8(p.specialist_from);
  io.u8(p.specialist_to);
  if constexpr (IO::encoding) {
    if (io.type() == PACKET_CITY_WORKLIST) {
      // The caller must supply a valid list for this type. For other types the record's list is
      // not looked at.
      qv_assert(p.worklist.is_valid);
      io.worklist(p.worklist);
    } else {
      // The value-initialised list has is_valid false. Sending it keeps the worklist field in its
      // place before the name.
      const struct worklist none {};
      io.worklist(none);
    }
    if (io.type() == PACKET_CITY_RENAME) {
      io.str(p.name);
    } else {
      io.empty_str();
    }
  } else {
    io.worklist(p.worklist);
    io.str(p.name);
  }
}

WIRE_LAYOUT(city_name_suggestion)
{
  io.u16(p.id);
  io.str(p.name);
}

// The last two bytes are optional and are recognised in different ways: the cargo count by bit 2
// of the flags, the fuel by whether a byte is left. Fuel must therefore stay last, and a new field
// has to go before it.
WIRE_LAYOUT(unit_info)
{
  io.u16(p.id);
  io.u8(p.owner);
  // Declared outside the branches because the cargo test further down needs the flags in both
  // directions.
  int flags = 0;
  if constexpr (IO::encoding) {
    flags = (p.done_moving ? 0x02 : 0) | (p.occupy > 0 ? 0x04 : 0)
            | (p.carried ? 0x08 : 0) | (p.veteran ? 0x10 : 0)
            | (p.ai ? 0x20 : 0) | (p.paradropped ? 0x40 : 0)
            | (p.connecting ? 0x80 : 0);
    io.u8(flags);
  } else {
    io.u8(flags);
    p.done_moving = (flags & 0x02) != 0;
    p.carried = (flags & 0x08) != 0;
    p.veteran = (flags & 0x10) != 0;
    p.ai = (flags & 0x20) != 0;
    p.paradropped = (flags & 0x40) != 0;
    p.connecting = (flags & 0x80) != 0;
  }
  io.u8(p.x);
  io.u8(p.y);
  io.u16(p.homecity);
  io.u8(p.type);
  io.u8(p.movesleft);
  io.u8(p.hp);
  io.u8(p.upkeep);
  io.u8(p.upkeep_food);
  io.u8(p.upkeep_gold);
  io.u8(p.unhappiness);
  io.u8(p.activity);
  io.u8(p.activity_count);
  io.u8(p.goto_dest_x);
  io.u8(p.goto_dest_y);
  io.u16(p.activity_target);
  /* The cargo count follows only for a unit that carries units; the fuel
   * only for a unit that has some. */
  if ((flags & 0x04) != 0) {
    // When bit 2 is clear, a decoded record keeps the 0 it was created with.
    io.u8(p.occupy);
  }
  if constexpr (IO::encoding) {
    if (p.fuel > 0) {
      io.u8(p.fuel);
    }
  } else {
    // A missing byte means fuel 0. If the body ends in 3, 5 with bit 2 set, occupy is 3 and fuel
    // is 5; with the bit clear, a single final 5 is the fuel.
    if (io.remaining() >= 1) {
      io.u8(p.fuel);
    }
  }
}

WIRE_LAYOUT(short_unit)
{
  io.u16(p.id);
  io.u8(p.owner);
  io.u8(p.x);
  io.u8(p.y);
  io.u8(p.type);
  io.u8(p.hp);
  io.u8(p.activity);
  // Positions 3 and 4 agree with the masks 0x08 and 0x10 in unit_info, but position 5 is occupied
  // here and ai there.
  io.flag_byte({{3, &p.carried}, {4, &p.veteran}, {5, &p.occupied}});
  io.u8(p.packet_use);
  io.u16(p.info_city_id);
  io.u16(p.serial_num);
}

WIRE_LAYOUT(move_unit)
{
  io.u8(p.x);
  io.u8(p.y);
  io.u16(p.unid);
}

WIRE_LAYOUT(unit_request)
{
  io.u16(p.unit_id);
  io.u16(p.city_id);
  io.u8(p.x);
  io.u8(p.y);
  io.str(p.name);
}

WIRE_LAYOUT(unit_combat)
{
  io.u16(p.attacker_unit_id);
  io.u16(p.defender_unit_id);
  io.u8(p.attacker_hp);
  io.u8(p.defender_hp);
  io.u8(p.make_winner_veteran);
}

WIRE_LAYOUT(unit_connect)
{
  io.u8(p.activity_type);
  io.u16(p.unit_id);
  // The destination takes 16 bits per coordinate, unlike the 8-bit positions in the other unit
  // records.
  io.u16(p.dest_x);
  io.u16(p.dest_y);
}

WIRE_LAYOUT(nuke_tile)
{
  io.u8(p.x);
  io.u8(p.y);
}

WIRE_LAYOUT(unittype_info)
{
  io.u8(p.type);
  io.u8(p.action);
}

WIRE_LAYOUT(goto_route)
{
  io.u16(p.unit_id);
  if constexpr (IO::encoding) {
    // Keeps the count equal to the number of positions that follow and within the array: -1 is
    // sent as 0, and 2500 as 2000.
    int n = MIN(MAX(p.length, 0), MAX_LEN_ROUTE);
    io.u16(n);
    for (int i = 0; i < n; i++) {
      io.u8(p.pos[i].x);
      io.u8(p.pos[i].y);
    }
  } else {
    io.u16(p.length);
    // The count read can be as high as 65535, so it is cut before the loop writes to pos. A count
    // of 5000 becomes 2000, and only the first 2000 positions are read.
    p.length = MIN(p.length, MAX_LEN_ROUTE);
    for (int i = 0; i < p.length; i++) {
      io.u8(p.pos[i].x);
      io.u8(p.pos[i].y);
    }
  }
}

WIRE_LAYOUT(diplomat_action)
{
  io.u8(p.action_type);
  io.u16(p.diplomat_id);
  io.u16(p.target_id);
  io.u16(p.value);
}

WIRE_LAYOUT(sabotage_list)
{
  io.u16(p.diplomat_id);
  io.u16(p.city_id);
  io.bit_string(p.improvements);
}

WIRE_LAYOUT(diplomacy_info)
{
  /* Player numbers travel as u32: a value above INT_MAX reads back as a
   * negative int, which the validator refuses. */
  io.u32(p.plrno0);
  io.u32(p.plrno1);
  io.u32(p.plrno_from);
  io.u32(p.clause_type);
  io.u32(p.value);
}

// These records have one fixed packet type each. The records in the TYPE_LAST and TYPE_FIRST
// groups serve several types, and their senders take the type after or before the record, as
// declared in packets_defs.h.
PACKET_FUNCTIONS(city_info, PACKET_CITY_INFO)
PACKET_FUNCTIONS(short_city, PACKET_SHORT_CITY)
PACKET_FUNCTIONS(city_name_suggestion, PACKET_CITY_NAME_SUGGESTION)
PACKET_FUNCTIONS(unit_info, PACKET_UNIT_INFO)
PACKET_FUNCTIONS(short_unit, PACKET_SHORT_UNIT)
PACKET_FUNCTIONS(move_unit, PACKET_MOVE_UNIT)
PACKET_FUNCTIONS(unit_combat, PACKET_UNIT_COMBAT)
PACKET_FUNCTIONS(unit_connect, PACKET_UNIT_CONNECT)
PACKET_FUNCTIONS(nuke_tile, PACKET_NUKE_TILE)
PACKET_FUNCTIONS(diplomat_action, PACKET_DIPLOMAT_ACTION)
PACKET_FUNCTIONS(sabotage_list, PACKET_SABOTAGE_LIST)

TYPE_LAST_PACKET_FUNCTIONS(city_request)
TYPE_LAST_PACKET_FUNCTIONS(unit_request)
TYPE_LAST_PACKET_FUNCTIONS(goto_route)

TYPE_FIRST_PACKET_FUNCTIONS(diplomacy_info)

int send_packet_unittype_info(struct connection *pc, int type, int action)
{
  // This sender takes two plain values instead of a record, so it fills a local one for the common
  // encoder.
  struct packet_unittype_info packet {};
  packet.type = type;
  packet.action = action;
  return packets_wire::encode_record(pc, PACKET_UNITTYPE_UPGRADE, packet,
                                     WIRE_OF(unittype_info));
}

void lsend_packet_unittype_info(struct conn_list *dest, int type, int action)
{
  packets_wire::lsend_all(dest, send_packet_unittype_info, type, action);
}

PACKET_RECEIVER(unittype_info)

/* ---- validators --------------------------------------------------------- */

/* A production target: a unit type or a building. */
static bool is_build_target(int id, bool is_unit)
{
  // The same id can be in range as a unit type and out of range as a building, so the flag must
  // belong to the same target as the id.
  return id >= 0 && id < (is_unit ? U_LAST : B_LAST);
}

const char *packets_wire::check_worklist(const struct worklist &wl)
{
  // A list that is not marked valid is accepted with its entries unchecked, so users of the list
  // must test is_valid first.
  if (!wl.is_valid) {
    return nullptr;
  }
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    int kind = static_cast<int>(wl.wlefs[i]);
    // Slots after the end marker are not checked. A list that fills all MAX_LEN_WORKLIST slots
    // needs no marker.
    if (kind == WEF_END) {
      break;
    }
    if (kind != WEF_UNIT && kind != WEF_IMPR) {
      return "worklist entry kind";
    }
    if (!is_build_target(wl.wlids[i], kind == WEF_UNIT)) {
      return "worklist entry id";
    }
  }
  return nullptr;
}

const char *validate_packet_city_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_city_info *>(packet);
  if (!is_player_slot(p->owner)) {
    return "owner";
  }
  if (!is_build_target(p->currently_building, p->is_building_unit)) {
    return "currently_building";
  }
  if (!is_build_target(p->changed_from_id, p->changed_from_is_unit)) {
    return "changed_from_id";
  }
  return check_worklist(p->worklist);
}

const char *validate_packet_short_city(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_short_city *>(packet);
  if (!is_player_slot(p->owner)) {
    return "owner";
  }
  return nullptr;
}

const char *validate_packet_city_request(enum packet_type type,
                                         const void *packet)
{
  auto *p = static_cast<const struct packet_city_request *>(packet);
  /* Each type is checked on the fields its handler reads. */
  switch (type) {
  case PACKET_CITY_SELL:
    // Only buildings can be sold, so the id is tested against B_LAST whatever is_build_id_unit_id
    // says.
    if (!is_build_target(p->build_id, false)) {
      return "build_id";
    }
    break;
  case PACKET_CITY_CHANGE:
    if (!is_build_target(p->build_id, p->is_build_id_unit_id)) {
      return "build_id";
    }
    break;
  case PACKET_CITY_WORKLIST:
    return check_worklist(p->worklist);
  default:
    break;
  }
  return nullptr;
}

const char *validate_packet_unit_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_unit_info *>(packet);
  if (!is_player_slot(p->owner)) {
    return "owner";
  }
  if (p->type < 0 || p->type >= U_LAST) {
    return "type";
  }
  if (p->activity < 0 || p->activity >= ACTIVITY_LAST) {
    return "activity";
  }
  return nullptr;
}

const char *validate_packet_short_unit(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_short_unit *>(packet);
  if (!is_player_slot(p->owner)) {
    return "owner";
  }
  if (p->type < 0 || p->type >= U_LAST) {
    return "type";
  }
  if (p->activity < 0 || p->activity >= ACTIVITY_LAST) {
    return "activity";
  }
  // Relies on the three uses being consecutive, 0 to 2. A use added after UNIT_INFO_CITY_PRESENT
  // needs a new upper bound here.
  if (p->packet_use < UNIT_INFO_IDENTITY
      || p->packet_use > UNIT_INFO_CITY_PRESENT) {
    return "packet_use";
  }
  return nullptr;
}

const char *validate_packet_unit_connect(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_unit_connect *>(packet);
  if (p->activity_type < 0 || p->activity_type >= ACTIVITY_LAST) {
    return "activity_type";
  }
  return nullptr;
}

const char *validate_packet_unittype_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_unittype_info *>(packet);
  if (p->type < 0 || p->type >= U_LAST) {
    return "type";
  }
  return nullptr;
}

const char *validate_packet_goto_route(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_goto_route *>(packet);
  // The goto_route decoder already cuts the length to this range, so the two limits must change
  // together.
  if (p->length < 0 || p->length > MAX_LEN_ROUTE) {
    return "length";
  }
  return nullptr;
}

const char *validate_packet_diplomat_action(enum packet_type,
                                            const void *packet)
{
  auto *p = static_cast<const struct packet_diplomat_action *>(packet);
  // Both ends are included, unlike the checks against a _LAST value, so DIPLOMAT_ANY_ACTION itself
  // passes.
  if (p->action_type < DIPLOMAT_BRIBE
      || p->action_type > DIPLOMAT_ANY_ACTION) {
    return "action_type";
  }
  return nullptr;
}

// The three player numbers are checked for every diplomacy type. A wire value of 0xFFFFFFFF
// arrives as -1 and fails the first of these tests that meets it.
const char *validate_packet_diplomacy_info(enum packet_type type,
                                           const void *packet)
{
  auto *p = static_cast<const struct packet_diplomacy_info *>(packet);
  if (!is_player_slot(p->plrno0)) {
    return "plrno0";
  }
  if (!is_player_slot(p->plrno1)) {
    return "plrno1";
  }
  if (!is_player_slot(p->plrno_from)) {
    return "plrno_from";
  }
  // Only these two types must name a real clause. For the other types clause_type may hold
  // anything.
  if ((type == PACKET_DIPLOMACY_CREATE_CLAUSE
       || type == PACKET_DIPLOMACY_REMOVE_CLAUSE)
      && (p->clause_type < 0 || p->clause_type >= CLAUSE_LAST)) {
    return "clause_type";
  }
  return nullptr;
}
