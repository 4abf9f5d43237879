/* Ruleset packets: their layouts, encoders, decoders, validators, and the
 * free functions of the records that own help texts and lists. */
#include "packets_wire.h"

using packets_wire::is_tech_or_none;

// Nearly all fields are single bytes, so a value above 255 does not survive the trip. The counts
// here give the sizes that validate_packet_ruleset_control compares with the compiled limits.
WIRE_LAYOUT(ruleset_control)
{
  io.u8(p.aqueduct_size);
  io.u8(p.sewer_size);
  io.u8(p.add_to_size_limit);
  io.u8(p.notradesize);
  io.u8(p.fulltradesize);
  io.u8(p.rtech.cathedral_plus);
  io.u8(p.rtech.cathedral_minus);
  io.u8(p.rtech.colosseum_plus);
  io.u8(p.rtech.temple_plus);
  io.u8(p.government_count);
  io.u8(p.default_government);
  io.u8(p.government_when_anarchy);
  io.u8(p.num_unit_types);
  io.u8(p.num_impr_types);
  io.u8(p.num_tech_types);
  io.u8(p.nation_count);
  io.u8(p.playable_nation_count);
  io.u8(p.style_count);
  // Fields tied to a capability are left out entirely for a peer without it, so both ends must
  // give the same answer. When borders is skipped, the decoder leaves the field as it was.
  if (io.has_cap("borders")) {
    io.u8(p.borders);
  }
  io.tech_list(p.rtech.partisan_req);
  if (io.has_cap("team")) {
    // There is no count on the wire: MAX_NUM_TEAMS names are sent, used or not, and changing that
    // constant changes the format.
    for (int i = 0; i < MAX_NUM_TEAMS; i++) {
      io.str(p.team_name[i]);
    }
  }
}

/* The optional help text that ends several ruleset records: written only
 * when the record has one, read only when bytes remain. */
template <class IO, class T> static void optional_text(IO &io, T &text)
{
  // This must be the last call of a layout. A null text leaves no trace on the wire, so the
  // decoder can tell that it is absent only by having no bytes left; a field added after it would
  // be taken for the text.
  if constexpr (IO::encoding) {
    if (text != nullptr) {
      io.str_ptr(text);
    }
  } else {
    io.str_ptr(text);
  }
}

WIRE_LAYOUT(ruleset_unit)
{
  io.u8(p.id);
  io.u8(p.move_type);
  io.u16(p.build_cost);
  io.u8(p.attack_strength);
  io.u8(p.defense_strength);
  io.u8(p.move_rate);
  io.u8(p.tech_requirement);
  io.u8(p.impr_requirement);
  io.u8(p.vision_range);
  io.u8(p.transport_capacity);
  io.u8(p.hp);
  io.u8(p.firepower);
  // Signed, unlike its neighbours, so that a negative value keeps its sign.
  io.s8(p.obsoleted_by);
  io.u8(p.fuel);
  io.bv64(p.flags);
  io.bv64(p.roles);
  io.u8(p.happy_cost);
  io.u8(p.shield_cost);
  io.u8(p.food_cost);
  io.u8(p.gold_cost);
  io.str(p.name);
  io.str(p.graphic_str);
  io.str(p.graphic_alt);
  io.str(p.sound_move);
  io.str(p.sound_move_alt);
  io.str(p.sound_fight);
  io.str(p.sound_fight_alt);
  // The decoder tests the flags it has just read, so they must come before this block. These 4
  // bytes are present only for units with the flag. The 1 is widened to 64 bits because shifting a
  // plain int by 32 or more is undefined.
  if ((p.flags & (uint64_t{1} << F_PARATROOPERS)) != 0) {
    io.u16(p.paratroopers_range);
    io.u8(p.paratroopers_mr_req);
    io.u8(p.paratroopers_mr_sub);
  }
  io.u8(p.pop_cost);
  optional_text(io, p.helptext);
}

WIRE_LAYOUT(ruleset_tech)
{
  io.u8(p.id);
  io.u8(p.req[0]);
  io.u8(p.req[1]);
  io.u8(p.root_req);
  io.u32(p.flags);
  io.u32(p.preset_cost);
  io.u32(p.num_reqs);
  io.str(p.name);
  // Both graphic names depend on the one capability. They sit before the help text because that
  // has to come last.
  if (io.has_cap("tech_impr_gfx")) {
    io.str(p.graphic_str);
    io.str(p.graphic_alt);
  }
  optional_text(io, p.helptext);
}

/* The building's effects: a count, then each effect.  Decoded, the list
 * has one more entry, of type EFT_LAST, that ends it. */
template <class IO, class P> static void building_effects(IO &io, P &p)
{
  if constexpr (IO::encoding) {
    int n = 0;
    if (p.effect != nullptr) {
      // The count travels in one byte, so at most 255 effects are sent and later ones are dropped.
      // A null list counts as empty and sends just the 0.
      while (n < 255 && p.effect[n].type != EFT_LAST) {
        n++;
      }
    }
    io.u8(n);
    // An effect takes 13 bytes. This field list and the one in the decoding branch are separate
    // copies and must be changed together, or the next effect and the rest of the building are
    // read at the wrong offset.
    for (int i = 0; i < n; i++) {
      const struct impr_effect &e = p.effect[i];
      io.u8(e.type);
      io.u8(e.range);
      io.s16(e.amount);
      io.u8(e.survives);
      io.u8(e.cond_bldg);
      io.u8(e.cond_gov);
      io.u8(e.cond_adv);
      io.u8(e.cond_eff);
      io.u8(e.aff_unit);
      io.u8(e.aff_terr);
      io.u16(e.aff_spec);
    }
  } else {
    int n = 0;
    io.u8(n);
    // The list held before is released because the pointer is about to be replaced, so the record
    // must own whatever effect points to when decoding starts.
    qv_free(p.effect);
    // One entry more than the count makes room for the end marker: a count of 2 fills entries 0
    // and 1 and leaves 2 for EFT_LAST, and a count of 0 still allocates one entry.
    p.effect = static_cast<struct impr_effect *>(
        qv_calloc(n + 1, sizeof(struct impr_effect)));
    for (int i = 0; i < n; i++) {
      struct impr_effect &e = p.effect[i];
      io.u8(e.type);
      io.u8(e.range);
      io.s16(e.amount);
      io.u8(e.survives);
      io.u8(e.cond_bldg);
      io.u8(e.cond_gov);
      io.u8(e.cond_adv);
      io.u8(e.cond_eff);
      io.u8(e.aff_unit);
      io.u8(e.aff_terr);
      io.u16(e.aff_spec);
    }
    // The count is not stored in the record, so the encoder and validate_packet_ruleset_building
    // find the end of the list by this entry alone.
    p.effect[n].type = EFT_LAST;
  }
}

WIRE_LAYOUT(ruleset_building)
{
  io.u8(p.id);
  io.u8(p.tech_req);
  io.u8(p.bldg_req);
  // The second argument is the value that ends the list in memory. These four lists belong to the
  // record and are released by free_packet_ruleset_building.
  io.vec8_u8(p.terr_gate, T_LAST);
  io.vec8_u16(p.spec_gate, S_NO_SPECIAL);
  io.u8(p.equiv_range);
  io.vec8_u8(p.equiv_dupl, B_LAST);
  io.vec8_u8(p.equiv_repl, B_LAST);
  if constexpr (IO::encoding) {
    /* A peer without "obsolete_last" reads 0 as "never obsolete"; an
     * advance that does not exist means the same. */
    if (io.has_cap("obsolete_last") || tech_exists(p.obsolete_by)) {
      io.u8(p.obsolete_by);
    } else {
      io.u8(0);
    }
  } else {
    io.u8(p.obsolete_by);
    // Undoes the encoder's substitution: without the capability, "never obsolete" leaves as 0 and
    // becomes A_LAST again here. With it, 0 stays an ordinary advance number. Later code can then
    // test for one value whichever peer sent the packet.
    if (!io.has_cap("obsolete_last") && p.obsolete_by == 0) {
      p.obsolete_by = A_LAST;
    }
  }
  io.bool8(p.is_wonder);
  io.u16(p.build_cost);
  io.u8(p.upkeep);
  io.u8(p.sabotage);
  // The effects stand in the middle of the record, which is why they carry a count and cannot
  // simply run to the end of the packet as the help text does.
  building_effects(io, p);
  io.u8(p.variant);
  io.str(p.name);
  if (io.has_cap("tech_impr_gfx")) {
    io.str(p.graphic_str);
    io.str(p.graphic_alt);
  }
  io.str(p.soundtag);
  io.str(p.soundtag_alt);
  optional_text(io, p.helptext);
}

WIRE_LAYOUT(ruleset_terrain)
{
  io.u8(p.id);
  io.str(p.terrain_name);
  io.u8(p.movement_cost);
  io.u8(p.defense_bonus);
  io.u8(p.food);
  io.u8(p.shield);
  io.u8(p.trade);
  io.str(p.special_1_name);
  io.u8(p.food_special_1);
  io.u8(p.shield_special_1);
  io.u8(p.trade_special_1);
  io.str(p.special_2_name);
  io.u8(p.food_special_2);
  io.u8(p.shield_special_2);
  io.u8(p.trade_special_2);
  io.u8(p.road_trade_incr);
  io.u8(p.road_time);
  // The irrigation, mining and transform results are terrain numbers, with T_LAST for none;
  // validate_packet_ruleset_terrain checks them after the single byte is widened to an int.
  io.u8(p.irrigation_result);
  io.u8(p.irrigation_food_incr);
  io.u8(p.irrigation_time);
  io.u8(p.mining_result);
  io.u8(p.mining_shield_incr);
  io.u8(p.mining_time);
  io.u8(p.transform_result);
  io.u8(p.transform_time);
  io.str(p.graphic_str);
  io.str(p.graphic_alt);
  // These are the graphics of the two specials whose names and yields were sent above, in the same
  // order.
  for (int i = 0; i < 2; i++) {
    io.str(p.special[i].graphic_str);
    io.str(p.special[i].graphic_alt);
  }
  io.bv64(p.flags);
  optional_text(io, p.helptext);
}

// The record behind this layout is struct terrain_misc, not a packet_ struct, so its functions are
// generated with the record type spelled out. The bonuses and penalties take two bytes because
// they may exceed 255.
WIRE_LAYOUT(ruleset_terrain_control)
{
  io.u8(p.river_style);
  io.bool8(p.may_road);
  io.bool8(p.may_irrigate);
  io.bool8(p.may_mine);
  io.bool8(p.may_transform);
  io.u8(p.ocean_reclaim_requirement);
  io.u8(p.land_channel_requirement);
  io.u8(p.river_move_mode);
  io.u16(p.river_defense_bonus);
  io.u16(p.river_trade_incr);
  io.u16(p.fortress_defense_bonus);
  io.u16(p.road_superhighway_trade_bonus);
  io.u16(p.rail_food_bonus);
  io.u16(p.rail_shield_bonus);
  io.u16(p.rail_trade_bonus);
  io.u16(p.farmland_supermarket_food_bonus);
  io.u16(p.pollution_food_penalty);
  io.u16(p.pollution_shield_penalty);
  io.u16(p.pollution_trade_penalty);
  io.u16(p.fallout_food_penalty);
  io.u16(p.fallout_shield_penalty);
  io.u16(p.fallout_trade_penalty);
  optional_text(io, p.river_help_text);
}

WIRE_LAYOUT(ruleset_government)
{
  /* The 41 rule values from id to waste_max_distance_cap, in record
   * order. */
  io.u8(p.id);
  io.u8(p.required_tech);
  io.u8(p.max_rate);
  io.u8(p.civil_war);
  io.u8(p.martial_law_max);
  io.u8(p.martial_law_per);
  io.u8(p.empire_size_mod);
  io.u8(p.empire_size_inc);
  io.u8(p.rapture_size);
  io.u8(p.unit_happy_cost_factor);
  io.u8(p.unit_shield_cost_factor);
  io.u8(p.unit_food_cost_factor);
  io.u8(p.unit_gold_cost_factor);
  io.u8(p.free_happy);
  io.u8(p.free_shield);
  io.u8(p.free_food);
  io.u8(p.free_gold);
  io.u8(p.trade_before_penalty);
  io.u8(p.shields_before_penalty);
  io.u8(p.food_before_penalty);
  io.u8(p.celeb_trade_before_penalty);
  io.u8(p.celeb_shields_before_penalty);
  io.u8(p.celeb_food_before_penalty);
  io.u8(p.trade_bonus);
  io.u8(p.shield_bonus);
  io.u8(p.food_bonus);
  io.u8(p.celeb_trade_bonus);
  io.u8(p.celeb_shield_bonus);
  io.u8(p.celeb_food_bonus);
  io.u8(p.corruption_level);
  io.u8(p.corruption_modifier);
  io.u8(p.fixed_corruption_distance);
  io.u8(p.corruption_distance_factor);
  io.u8(p.extra_corruption_distance);
  io.u8(p.corruption_max_distance_cap);
  io.u8(p.waste_level);
  io.u8(p.waste_modifier);
  io.u8(p.fixed_waste_distance);
  io.u8(p.waste_distance_factor);
  io.u8(p.extra_waste_distance);
  io.u8(p.waste_max_distance_cap);
  // Two bytes are sent, so a government flag above bit 15 would be lost without a wider field.
  io.u16(p.flags);
  io.u8(p.hints);
  // Only the number of titles is sent here. The titles travel as ruleset_government_ruler_title
  // packets, whose gov field says which government they belong to.
  io.u8(p.num_ruler_titles);
  io.str(p.name);
  io.str(p.graphic_str);
  io.str(p.graphic_alt);
  optional_text(io, p.helptext);
}

WIRE_LAYOUT(ruleset_government_ruler_title)
{
  io.u8(p.gov);
  io.u8(p.id);
  io.u8(p.nation);
  io.str(p.male_title);
  io.str(p.female_title);
}

WIRE_LAYOUT(ruleset_nation)
{
  io.u8(p.id);
  io.str(p.name);
  io.str(p.name_plural);
  io.str(p.graphic_str);
  io.str(p.graphic_alt);
  // This first value matters only to the encoder; the decoder replaces it with the count it reads.
  int n = p.leader_count;
  if constexpr (IO::encoding) {
    n = MIN(MAX(n, 0), MAX_NUM_LEADERS);
    io.u8(n);
  } else {
    io.u8(p.leader_count);
    // The count byte may be larger than the leader arrays, so it is cut before the loop writes to
    // them. The stored count is cut too, so later loops over leader_count stay in range.
    p.leader_count = MIN(p.leader_count, MAX_NUM_LEADERS);
    n = p.leader_count;
  }
  for (int i = 0; i < n; i++) {
    io.str(p.leader_name[i]);
    io.bool8(p.leader_sex[i]);
  }
  io.u8(p.city_style);
  io.tech_list(p.init_techs);
  if (io.has_cap("class_legend")) {
    // The trailing underscore is there because class is a reserved word in C++.
    io.str(p.class_);
    io.str(p.legend);
  }
}

WIRE_LAYOUT(ruleset_city)
{
  io.u8(p.style_id);
  io.u8(p.techreq);
  // Signed 16 bits, so a negative value such as -1 arrives unchanged, where an unsigned read would
  // give 65535.
  io.s16(p.replaced_by);
  io.str(p.name);
  io.str(p.graphic);
  io.str(p.graphic_alt);
  io.str(p.citizens_graphic);
  io.str(p.citizens_graphic_alt);
}

WIRE_LAYOUT(ruleset_game)
{
  io.u8(p.min_city_center_food);
  io.u8(p.min_city_center_shield);
  io.u8(p.min_city_center_trade);
  io.u8(p.min_dist_bw_cities);
  io.u8(p.init_vis_radius_sq);
  io.u8(p.hut_overflight);
  io.bool8(p.pillage_select);
  io.u8(p.nuke_contamination);
  io.u8(p.granary_food_ini);
  io.u8(p.granary_food_inc);
  io.u8(p.tech_cost_style);
  io.u8(p.tech_leakage);
  // The same kind of list as a nation's init_techs; validate_packet_ruleset_game checks its
  // entries.
  io.tech_list(p.global_init_techs);
}

// None of these layouts reads an allocated text or list, so the records need no free function of
// their own. Adding such a field means moving the record to OWNING_PACKET_FUNCTIONS.
PACKET_FUNCTIONS(ruleset_control, PACKET_RULESET_CONTROL)
PACKET_FUNCTIONS(ruleset_government_ruler_title,
                 PACKET_RULESET_GOVERNMENT_RULER_TITLE)
PACKET_FUNCTIONS(ruleset_nation, PACKET_RULESET_NATION)
PACKET_FUNCTIONS(ruleset_city, PACKET_RULESET_CITY)
PACKET_FUNCTIONS(ruleset_game, PACKET_RULESET_GAME)

/* ---- records that own allocations --------------------------------------- */

using packets_wire::free_owning;

// The pointers are collected before free_owning is entered, so a null packet has to be caught in
// the argument itself. The other free functions with a single text follow the same pattern.
void free_packet_ruleset_unit(struct packet_ruleset_unit *packet)
{
  free_owning(packet, {packet ? packet->helptext : nullptr});
}

void free_packet_ruleset_tech(struct packet_ruleset_tech *packet)
{
  free_owning(packet, {packet ? packet->helptext : nullptr});
}

// Six pointers belong to this record, so one test around the call replaces a test in each
// argument. A new allocated field in the layout must be added to this list, or it leaks.
void free_packet_ruleset_building(struct packet_ruleset_building *packet)
{
  if (packet != nullptr) {
    free_owning(packet,
                {packet->terr_gate, packet->spec_gate, packet->equiv_dupl,
                 packet->equiv_repl, packet->effect, packet->helptext});
  }
}

void free_packet_ruleset_terrain(struct packet_ruleset_terrain *packet)
{
  free_owning(packet, {packet ? packet->helptext : nullptr});
}

void free_packet_ruleset_terrain_control(struct terrain_misc *packet)
{
  free_owning(packet, {packet ? packet->river_help_text : nullptr});
}

void free_packet_ruleset_government(struct packet_ruleset_government *packet)
{
  free_owning(packet, {packet ? packet->helptext : nullptr});
}

// Defines the send, list send and receive functions of a record that owns memory. The _any
// function gives the typed free function the void pointer signature that decode_record is handed,
// so the lists and texts can be released along with the record. The name must match both a
// WIRE_LAYOUT and a free_packet_ function defined above; RECORD is separate because the struct is
// not always called packet_ plus that name.
#define OWNING_PACKET_FUNCTIONS(name, RECORD, TYPE)                           \
  int send_packet_##name(struct connection *pc, const RECORD *packet)         \
  {                                                                           \
    return packets_wire::encode_record(pc, TYPE, *packet, WIRE_OF(name));     \
  }                                                                           \
  void lsend_packet_##name(struct conn_list *dest, const RECORD *packet)      \
  {                                                                           \
    packets_wire::lsend_all(dest, send_packet_##name, packet);                \
  }                                                                           \
  void free_packet_##name##_any(void *packet)                                 \
  {                                                                           \
    free_packet_##name(static_cast<RECORD *>(packet));                        \
  }                                                                           \
  void *receive_packet_##name(struct connection *pc, enum packet_type type,   \
                              struct data_in *din)                            \
  {                                                                           \
    return packets_wire::decode_record<RECORD>(pc, type, din, WIRE_OF(name),  \
                                               free_packet_##name##_any);     \
  }

OWNING_PACKET_FUNCTIONS(ruleset_unit, struct packet_ruleset_unit,
                        PACKET_RULESET_UNIT)
OWNING_PACKET_FUNCTIONS(ruleset_tech, struct packet_ruleset_tech,
                        PACKET_RULESET_TECH)
OWNING_PACKET_FUNCTIONS(ruleset_building, struct packet_ruleset_building,
                        PACKET_RULESET_BUILDING)
OWNING_PACKET_FUNCTIONS(ruleset_terrain, struct packet_ruleset_terrain,
                        PACKET_RULESET_TERRAIN)
OWNING_PACKET_FUNCTIONS(ruleset_terrain_control, struct terrain_misc,
                        PACKET_RULESET_TERRAIN_CONTROL)
OWNING_PACKET_FUNCTIONS(ruleset_government, struct packet_ruleset_government,
                        PACKET_RULESET_GOVERNMENT)

/* ---- validators --------------------------------------------------------- */

const char *validate_packet_ruleset_control(enum packet_type,
                                            const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_control *>(packet);
  // These are counts, not ids, so a value equal to the limit is allowed: it means that the table
  // is full.
  if (p->num_unit_types > U_LAST) {
    return "num_unit_types";
  }
  if (p->num_impr_types > B_LAST) {
    return "num_impr_types";
  }
  if (p->num_tech_types > A_LAST) {
    return "num_tech_types";
  }
  // At least one government is required, since the two indexes checked next must be below the
  // count. With a count of 6 they may be 0 to 5, and with 0 no index could be valid.
  if (p->government_count < 1 || p->government_count > G_MAGIC) {
    return "government_count";
  }
  /* Both are indexes into the table of government_count entries. */
  if (p->default_government >= p->government_count) {
    return "default_government";
  }
  if (p->government_when_anarchy >= p->government_count) {
    return "government_when_anarchy";
  }
  if (p->playable_nation_count > p->nation_count) {
    return "playable_nation_count";
  }
  if (!is_tech_or_none(p->rtech.cathedral_plus)
      || !is_tech_or_none(p->rtech.cathedral_minus)
      || !is_tech_or_none(p->rtech.colosseum_plus)
      || !is_tech_or_none(p->rtech.temple_plus)) {
    return "rtech";
  }
  // The whole array is checked, so its unused entries must hold a value that is_tech_or_none
  // accepts.
  for (int tech : p->rtech.partisan_req) {
    if (!is_tech_or_none(tech)) {
      return "rtech.partisan_req";
    }
  }
  return nullptr;
}

const char *validate_packet_ruleset_unit(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_unit *>(packet);
  // An id names a table entry, so U_LAST itself is refused here, unlike in the count check of
  // ruleset_control.
  if (p->id < 0 || p->id >= U_LAST) {
    return "id";
  }
  if (p->move_type < LAND_MOVING || p->move_type > AIR_MOVING) {
    return "move_type";
  }
  if (!is_tech_or_none(p->tech_requirement)) {
    return "tech_requirement";
  }
  // B_LAST is allowed on purpose and stands for no required building; a real building id is below
  // it.
  if (p->impr_requirement < 0 || p->impr_requirement > B_LAST) {
    return "impr_requirement";
  }
  return nullptr;
}

const char *validate_packet_ruleset_tech(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_tech *>(packet);
  if (p->id < 0 || p->id >= A_LAST) {
    return "id";
  }
  // Both requirements may be none, but neither may lie outside the table of advances.
  if (!is_tech_or_none(p->req[0]) || !is_tech_or_none(p->req[1])) {
    return "req";
  }
  if (!is_tech_or_none(p->root_req)) {
    return "root_req";
  }
  return nullptr;
}

/* Building ids of a list ended by B_LAST. */
static bool is_building_list(const int *list)
{
  // A null list passes, as does one that starts with B_LAST. The loop ends at the marker, so {3,
  // 7, B_LAST} passes after two checks and {3, -1, B_LAST} fails at the second entry.
  for (int i = 0; list != nullptr && list[i] != B_LAST; i++) {
    if (list[i] < 0 || list[i] > B_LAST) {
      return false;
    }
  }
  return true;
}

const char *validate_packet_ruleset_building(enum packet_type,
                                             const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_building *>(packet);
  if (p->id < 0 || p->id >= B_LAST) {
    return "id";
  }
  if (!is_tech_or_none(p->tech_req)) {
    return "tech_req";
  }
  if (p->bldg_req < 0 || p->bldg_req > B_LAST) {
    return "bldg_req";
  }
  if (!is_tech_or_none(p->obsolete_by)) {
    return "obsolete_by";
  }
  if (!is_building_list(p->equiv_dupl) || !is_building_list(p->equiv_repl)) {
    return "equiv_dupl/equiv_repl";
  }
  // The walk depends on the EFT_LAST entry that building_effects puts at the end; a null list has
  // no effects and passes. The first bad field found is the one reported, whichever effect it is
  // in.
  for (int i = 0; p->effect != nullptr && p->effect[i].type != EFT_LAST; i++) {
    const struct impr_effect &e = p->effect[i];
    if (e.range >= EFR_LAST) {
      return "effect range";
    }
    if (e.cond_bldg < 0 || e.cond_bldg > B_LAST) {
      return "effect cond_bldg";
    }
    if (!is_tech_or_none(e.cond_adv)) {
      return "effect cond_adv";
    }
    // UCL_LAST is accepted as well as the real unit classes, just as B_LAST is for cond_bldg.
    if (e.aff_unit < 0 || e.aff_unit > UCL_LAST) {
      return "effect aff_unit";
    }
  }
  return nullptr;
}

const char *validate_packet_ruleset_terrain(enum packet_type,
                                            const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_terrain *>(packet);
  // The described terrain must be a real one, so T_COUNT is refused, while the results below may
  // also be T_LAST.
  if (p->id < 0 || p->id >= T_COUNT) {
    return "id";
  }
  /* Results are terrains, or T_LAST for none. */
  for (int result :
       {p->irrigation_result, p->mining_result, p->transform_result}) {
    if (result < 0 || result > T_LAST) {
      return "irrigation/mining/transform result";
    }
  }
  return nullptr;
}

const char *validate_packet_ruleset_government(enum packet_type,
                                               const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_government *>(packet);
  // G_MAGIC bounds the government table: ids stop one below it, while government_count in
  // ruleset_control may equal it.
  if (p->id < 0 || p->id >= G_MAGIC) {
    return "id";
  }
  if (!is_tech_or_none(p->required_tech)) {
    return "required_tech";
  }
  return nullptr;
}

const char *validate_packet_ruleset_government_ruler_title(enum packet_type,
                                                           const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_government_ruler_title *>(
      packet);
  // Only the government is checked here; the title's own id and its nation pass as they are.
  if (p->gov < 0 || p->gov >= G_MAGIC) {
    return "gov";
  }
  return nullptr;
}

const char *validate_packet_ruleset_nation(enum packet_type,
                                           const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_nation *>(packet);
  // The decoder's clamp keeps a received count within this range already; the same limit applies
  // here to a record filled in any other way.
  if (p->leader_count < 0 || p->leader_count > MAX_NUM_LEADERS) {
    return "leader_count";
  }
  for (int tech : p->init_techs) {
    if (!is_tech_or_none(tech)) {
      return "init_techs";
    }
  }
  return nullptr;
}

const char *validate_packet_ruleset_city(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_city *>(packet);
  // Only the required advance is checked; style_id and replaced_by are left to the code that uses
  // them.
  if (!is_tech_or_none(p->techreq)) {
    return "techreq";
  }
  return nullptr;
}

const char *validate_packet_ruleset_game(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_ruleset_game *>(packet);
  // As with a nation's init_techs, every slot is tested, including those after the last advance in
  // use.
  for (int tech : p->global_init_techs) {
    if (!is_tech_or_none(tech)) {
      return "global_init_techs";
    }
  }
  return nullptr;
}
