/* Game, map, player and spaceship packets: their layouts, encoders,
 * decoders and validators. */
#include <climits>
#include <cmath>

#include "packets_wire.h"

using packets_wire::is_player_slot;
using packets_wire::is_tech_or_none;

// One body serves both directions: the order of the io calls is the order of the fields on the
// wire, so moving, adding or resizing a field changes the format for sender and receiver alike.
// The same holds for the other layouts below.
WIRE_LAYOUT(game_info)
{
  io.u16(p.gold);
  io.u32(p.tech);
  io.u8(p.researchcost);
  io.u32(p.skill_level);
  io.u32(p.timeout);
  io.u32(p.end_year);
  io.u32(p.year); /* negative years travel as their two's complement */
  io.u8(p.min_players);
  io.u8(p.max_players);
  io.u8(p.nplayers);
  io.u8(p.player_idx);
  io.u32(p.globalwarming);
  io.u32(p.heating);
  io.u32(p.nuclearwinter);
  io.u32(p.cooling);
  io.u8(p.cityfactor);
  io.u8(p.diplcost);
  io.u8(p.freecost);
  io.u8(p.conquercost);
  io.u8(p.unhappysize);
  io.bool8(p.angrycitizen);
  // No element count is sent for either array, so both ends must agree on A_LAST and B_LAST. With
  // a different A_LAST the receiver would misplace every field from here on.
  for (int i = 0; i < A_LAST; i++) {
    io.u8(p.global_advances[i]);
  }
  for (int i = 0; i < B_LAST; i++) {
    io.u16(p.global_wonders[i]);
  }
  // Present only under the "dip" capability. Without it nothing is read or written here, and
  // techpenalty directly follows the last wonder.
  if (io.has_cap("dip")) {
    io.u8(p.diplomacy);
  }
  io.u8(p.techpenalty);
  io.u8(p.foodbox);
  io.u8(p.zyrstyle);
  io.bool8(p.spacerace);
  io.u32(p.seconds_to_turndone);
  io.u32(p.turn);
}

WIRE_LAYOUT(map_info)
{
  // Each dimension has one byte on the wire, so a map side above 255 cannot be represented; the
  // tile coordinates in tile_info have the same width.
  io.u8(p.xsize);
  io.u8(p.ysize);
  io.u8(p.topology_id);
  io.bool8(p.is_earth);
}

WIRE_LAYOUT(tile_info)
{
  io.u8(p.x);
  io.u8(p.y);
  io.u8(p.type);
  io.u16(p.special);
  io.u8(p.known);
  // The two optional fields are independent, so the body is 6 bytes with neither capability, 8
  // with one and 10 with both. With "borders" alone, owner comes straight after known.
  if (io.has_cap("continent")) {
    io.u16(p.continent);
  }
  if (io.has_cap("borders")) {
    io.u16(p.owner);
  }
}

WIRE_LAYOUT(new_year)
{
  io.u32(p.year);
  io.u32(p.turn);
}

WIRE_LAYOUT(player_info)
{
  io.u8(p.playerno);
  io.str(p.name);
  io.bool8(p.is_male);
  // Without the capability no team byte travels and government comes next; a decoded record then
  // carries TEAM_NONE, which its validator accepts beside the real team numbers.
  if (io.has_cap("team")) {
    io.u8(p.team);
  } else {
    io.set(p.team, TEAM_NONE);
  }
  io.u8(p.government);
  io.u32(p.embassy);
  io.u8(p.city_style);
  io.u8(p.nation);
  io.bool8(p.turn_done);
  io.u16(p.nturns_idle);
  io.bool8(p.is_alive);
  io.u32(p.reputation);
  // All slots are sent, four bytes each, with no count in front, so the size of this block depends
  // on MAX_NUM_PLAYER_SLOTS being equal at both ends.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    /* Contact turns come before the reason to cancel. */
    io.u8(p.diplstates[i].type);
    io.u8(p.diplstates[i].turns_left);
    io.u8(p.diplstates[i].contact_turns_left);
    io.u8(p.diplstates[i].has_reason_to_cancel);
  }
  io.u32(p.gold);
  io.u8(p.tax);
  io.u8(p.science);
  io.u8(p.luxury);
  io.u32(p.bulbs_researched);
  io.u32(p.techs_researched);
  io.u8(p.researching);
  io.bit_string(p.inventions);
  io.u16(p.future_tech);
  io.bool8(p.is_connected);
  io.u8(p.revolution);
  io.u8(p.tech_goal);
  io.bool8(p.ai);
  io.u8(p.barbarian_type);
  io.u32(p.gives_shared_vision);
}

// Several packet types share this record, and all its fields travel whichever type is sent; the
// type decides which of them matter.
WIRE_LAYOUT(player_request)
{
  io.u8(p.tax);
  io.u8(p.luxury);
  io.u8(p.science);
  io.u8(p.government);
  io.u8(p.tech);
  // The split has to be made at compile time: the encoder passes the result of a comparison, while
  // the decoder needs a member it can store into. The unused branch is not instantiated.
  if constexpr (IO::encoding) {
    /* Set by the type, whatever the member holds. */
    io.bool8(io.type() == PACKET_PLAYER_ATTRIBUTE_BLOCK);
  } else {
    io.bool8(p.attribute_block);
  }
}

/* A rate times 10000, truncated, held inside the 32-bit range. */
static int rate_to_wire(double rate)
{
  // Truncation goes toward zero, so 0.75 becomes 7500 and 0.12345 becomes 1234. Anything finer
  // than a ten-thousandth is lost on the way.
  double v = std::trunc(rate * 10000.0);
  // Written as a negated >= so that NaN, for which every ordered comparison is false, is caught
  // here too and becomes INT_MIN. A plain v < INT_MIN would let NaN reach the cast below, which is
  // undefined for it.
  if (!(v >= INT_MIN)) {
    return INT_MIN;
  }
  // Positive infinity and rates above about 214748.36 end up here.
  if (v > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<int>(v);
}

WIRE_LAYOUT(spaceship_info)
{
  io.u8(p.player_num);
  io.u8(p.sship_state);
  io.u8(p.structurals);
  io.u8(p.components);
  io.u8(p.modules);
  io.u8(p.fuel);
  io.u8(p.propulsion);
  io.u8(p.habitation);
  io.u8(p.life_support);
  io.u8(p.solar_panels);
  // Signed 16 bits, so a negative year survives, but the range is narrower than that of the 32-bit
  // years in game_info and new_year.
  io.s16(p.launch_year);
  if constexpr (IO::encoding) {
    // Only whole thousands are sent, in a single byte: a population of 12700 travels as 12 and is
    // decoded as 12000.
    io.u8(p.population / 1000);
    io.u32(p.mass);
    io.u32(rate_to_wire(p.support_rate));
    io.u32(rate_to_wire(p.energy_rate));
    io.u32(rate_to_wire(p.success_rate));
    io.u32(rate_to_wire(p.travel_time));
  } else {
    // The wire value is read into a local first because the member holds the population itself,
    // not thousands.
    int thousands = 0;
    io.u8(thousands);
    p.population = thousands * 1000;
    io.u32(p.mass);
    // The order of these pointers must match the order of the four rate_to_wire() calls in the
    // encoding branch; the values carry no tag that would reveal a swap.
    double *rates[] = {&p.support_rate, &p.energy_rate, &p.success_rate,
                       &p.travel_time};
    // Undoes the scaling of rate_to_wire(): 7500 on the wire gives 0.75. The int in between keeps
    // the sign of a negative rate, which travels as its two's complement.
    for (double *rate : rates) {
      int v = 0;
      io.u32(v);
      *rate = v * 0.0001;
    }
  }
  io.bit_string(p.structure);
}

WIRE_LAYOUT(spaceship_action)
{
  io.u8(p.action);
  io.u8(p.num);
}

// Each record in this group belongs to one packet type, which is bound here. The player_request
// record serves types 27 to 30, 56 and 90, so its functions come from the other macro, which names
// no type.
PACKET_FUNCTIONS(game_info, PACKET_GAME_INFO)
PACKET_FUNCTIONS(map_info, PACKET_MAP_INFO)
PACKET_FUNCTIONS(tile_info, PACKET_TILE_INFO)
PACKET_FUNCTIONS(new_year, PACKET_NEW_YEAR)
PACKET_FUNCTIONS(player_info, PACKET_PLAYER_INFO)
PACKET_FUNCTIONS(spaceship_info, PACKET_SPACESHIP_INFO)
PACKET_FUNCTIONS(spaceship_action, PACKET_SPACESHIP_ACTION)

TYPE_LAST_PACKET_FUNCTIONS(player_request)

/* ---- validators --------------------------------------------------------- */

const char *validate_packet_game_info(enum packet_type, const void *packet)
{
  // The validators take an untyped pointer, so the caller must pass the record that matches the
  // packet type; packets_gen.cpp pairs them by table slot. They return the name of the first field
  // that fails, or nullptr when their tests pass.
  auto *p = static_cast<const struct packet_game_info *>(packet);
  /* 255: the receiving connection has no player. */
  if (!is_player_slot(p->player_idx) && p->player_idx != 255) {
    return "player_idx";
  }
  // These are counts, not indexes, so a value equal to MAX_NUM_PLAYER_SLOTS is still accepted here
  // and in the next test.
  if (p->nplayers > MAX_NUM_PLAYER_SLOTS) {
    return "nplayers";
  }
  if (p->min_players > MAX_NUM_PLAYER_SLOTS
      || p->max_players > MAX_NUM_PLAYER_SLOTS) {
    return "min_players/max_players";
  }
  return nullptr;
}

const char *validate_packet_map_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_map_info *>(packet);
  // A size of 0 can arrive in the byte, and it would describe a map without tiles.
  if (p->xsize <= 0 || p->ysize <= 0) {
    return "xsize/ysize";
  }
  // Rejects any bit outside the three known flags. Every combination of those flags passes,
  // including 0 for none of them.
  if ((p->topology_id & ~(TF_WRAPX | TF_WRAPY | TF_ISO)) != 0) {
    return "topology_id";
  }
  return nullptr;
}

const char *validate_packet_tile_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_tile_info *>(packet);
  /* T_UNKNOWN is what a player who has not seen the tile gets. */
  if (p->type < 0 || p->type > T_UNKNOWN) {
    return "type";
  }
  // The range test relies on TILE_UNKNOWN being the lowest and TILE_KNOWN the highest value of the
  // enumeration; a new state must go between them or this test must change.
  if (p->known < TILE_UNKNOWN || p->known > TILE_KNOWN) {
    return "known";
  }
  /* 65535: the tile has no owner. */
  if (!is_player_slot(p->owner) && p->owner != 65535) {
    return "owner";
  }
  return nullptr;
}

const char *validate_packet_player_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_player_info *>(packet);
  if (!is_player_slot(p->playerno)) {
    return "playerno";
  }
  // TEAM_NONE is tested apart from the range so that it passes wherever its value lies. The
  // decoder fills it in when the sender lacks the "team" capability, so refusing it would reject
  // those packets.
  if ((p->team < 0 || p->team >= MAX_NUM_TEAMS) && p->team != TEAM_NONE) {
    return "team";
  }
  /* G_MAGIC: no government set yet. */
  if (p->government < 0 || p->government > G_MAGIC) {
    return "government";
  }
  if (!is_tech_or_none(p->researching)) {
    return "researching";
  }
  if (!is_tech_or_none(p->tech_goal)) {
    return "tech_goal";
  }
  // Depends on the order of the enumeration: a barbarian kind added after SEA_BARBARIAN would be
  // refused until this upper bound is moved.
  if (p->barbarian_type < NOT_A_BARBARIAN
      || p->barbarian_type > SEA_BARBARIAN) {
    return "barbarian_type";
  }
  return nullptr;
}

const char *validate_packet_player_request(enum packet_type type,
                                           const void *packet)
{
  // The type argument is used here, unlike in the other validators of this file, because the same
  // record arrives under several types. A new type that reads an index from this record needs its
  // own test.
  auto *p = static_cast<const struct packet_player_request *>(packet);
  /* Each type is checked on the fields its handler reads; the others may
   * hold anything. */
  if (type == PACKET_PLAYER_GOVERNMENT
      && (p->government < 0 || p->government > G_MAGIC)) {
    return "government";
  }
  if ((type == PACKET_PLAYER_RESEARCH || type == PACKET_PLAYER_TECH_GOAL)
      && !is_tech_or_none(p->tech)) {
    return "tech";
  }
  return nullptr;
}

const char *validate_packet_spaceship_info(enum packet_type,
                                           const void *packet)
{
  auto *p = static_cast<const struct packet_spaceship_info *>(packet);
  if (!is_player_slot(p->player_num)) {
    return "player_num";
  }
  // The three part totals are counts, so having all NUM_SS_STRUCTURALS structurals is valid; only
  // a larger number is refused. The same goes for components and modules.
  if (p->structurals > NUM_SS_STRUCTURALS) {
    return "structurals";
  }
  if (p->components > NUM_SS_COMPONENTS) {
    return "components";
  }
  if (p->modules > NUM_SS_MODULES) {
    return "modules";
  }
  return nullptr;
}

const char *validate_packet_spaceship_action(enum packet_type,
                                             const void *packet)
{
  // Here num is a slot index, so the largest valid value is NUM_SS_STRUCTURALS - 1, in contrast to
  // the totals in spaceship_info. For other actions num is not tested here.
  auto *p = static_cast<const struct packet_spaceship_action *>(packet);
  /* Action 1 places the structural in slot num. */
  if (p->action == 1 && p->num >= NUM_SS_STRUCTURALS) {
    return "num (structural slot)";
  }
  return nullptr;
}
