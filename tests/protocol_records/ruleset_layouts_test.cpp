/* Ruleset packets, byte by byte, with each capability word that changes a
 * layout on and off. */
#include <cstring>
#include <iterator>
#include <string>

#include "game.h"
#include "support.h"
#include "tech.h"
#include "wire_harness.h"

namespace {

// Checks ruleset packets in both directions: a record must encode to the expected frame, and the
// frame must decode to the expected members. FrameBuilder writes the frame field by field, and
// expect_wire takes it with a lambda that sends the record to a FakeConn, then returns the decoded
// record. Where a capability word changes a layout, the test runs with and without it, and members
// that were not sent must come back with their defaults. The building test also changes the global
// tech tables for a while and puts them back.
TEST(RulesetLayouts, ControlBordersAndTeamEachOnItsOwn)
{
  // The numeric members get different values, so two fields swapped in the encoder or the decoder
  // cannot go unnoticed.
  packet_ruleset_control c{};
  c.aqueduct_size = 8;
  c.sewer_size = 16;
  c.add_to_size_limit = 9;
  c.notradesize = 2;
  c.fulltradesize = 3;
  c.rtech.cathedral_plus = 4;
  c.rtech.cathedral_minus = 5;
  c.rtech.colosseum_plus = 6;
  c.rtech.temple_plus = 7;
  c.government_count = 12;
  c.default_government = 11;
  c.government_when_anarchy = 10;
  c.num_unit_types = 52;
  c.num_impr_types = 68;
  c.num_tech_types = 88;
  c.nation_count = 40;
  c.playable_nation_count = 39;
  c.style_count = 13;
  c.borders = 14;
  c.rtech.partisan_req[0] = 20;
  c.rtech.partisan_req[1] = 30;
  // Requirement lists end at the first A_LAST. A zero left here from the initialisation would
  // count as a real tech, so the unused slots need the mark.
  for (int i = 2; i < MAX_NUM_TECH_LIST; i++) {
    c.rtech.partisan_req[i] = A_LAST;
  }
  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    my_snprintf(c.team_name[i], sizeof(c.team_name[i]), "T%d", i);
  }
  // The last case names the words in the opposite order to their fields. Borders still come first
  // in the frame, so the layout depends on whether a word is present and not on its place in the
  // string.
  struct Case {
    const char *caps;
    bool borders, team;
  } cases[] = {{"+1.14.0", false, false},
               {"+1.14.0 borders", true, false},
               {"+1.14.0 team", false, true},
               {"+1.14.0 team borders", true, true}};
  /* Every layout: the fields before the borders. */
  const FrameBuilder head = FrameBuilder(73)
                                .u8(8)
                                .u8(16)
                                .u8(9)
                                .u8(2)
                                .u8(3)
                                .u8(4)
                                .u8(5)
                                .u8(6)
                                .u8(7)
                                .u8(12)
                                .u8(11)
                                .u8(10)
                                .u8(52)
                                .u8(68)
                                .u8(88)
                                .u8(40)
                                .u8(39)
                                .u8(13);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.caps);
    FakeConn peer(wire_conn(k.caps));
    // The builder's methods append to the object they are called on, so each case works on a copy
    // of head. That keeps the optional fields of one case out of the next.
    FrameBuilder w = head;
    if (k.borders) {
      w.u8(14);
    }
    // The list travels as its entries and one end mark, 200 being A_LAST, so two requirements take
    // three bytes. With neither word the frame has 3 + 18 + 3 = 24 bytes; borders adds one byte in
    // front of the list.
    w.u8(20).u8(30).u8(200);
    if (k.team) {
      // The team names come last, as plain strings without a count, so both ends must agree on
      // MAX_NUM_TEAMS.
      for (int i = 0; i < MAX_NUM_TEAMS; i++) {
        w.str("T" + std::to_string(i));
      }
    }
    auto d = expect_wire<packet_ruleset_control>(
        peer, [&](connection *pc) { send_packet_ruleset_control(pc, &c); },
        w.build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->aqueduct_size, 8);
    EXPECT_EQ(d->sewer_size, 16);
    EXPECT_EQ(d->add_to_size_limit, 9);
    EXPECT_EQ(d->notradesize, 2);
    EXPECT_EQ(d->fulltradesize, 3);
    EXPECT_EQ(d->rtech.cathedral_plus, 4);
    EXPECT_EQ(d->rtech.cathedral_minus, 5);
    EXPECT_EQ(d->rtech.colosseum_plus, 6);
    EXPECT_EQ(d->rtech.temple_plus, 7);
    EXPECT_EQ(d->government_count, 12);
    EXPECT_EQ(d->default_government, 11);
    EXPECT_EQ(d->government_when_anarchy, 10);
    EXPECT_EQ(d->num_unit_types, 52);
    EXPECT_EQ(d->num_impr_types, 68);
    EXPECT_EQ(d->num_tech_types, 88);
    EXPECT_EQ(d->nation_count, 40);
    EXPECT_EQ(d->playable_nation_count, 39);
    EXPECT_EQ(d->style_count, 13);
    // Without the word the decoder must leave borders at 0 and not take the first tech
    // requirement, 20, for it.
    EXPECT_EQ(d->borders, k.borders ? 14 : 0);
    EXPECT_EQ(d->rtech.partisan_req[0], 20);
    EXPECT_EQ(d->rtech.partisan_req[1], 30);
    // The decoder fills the slots behind the end mark with A_LAST again, up to the last index, 9.
    EXPECT_EQ(d->rtech.partisan_req[2], A_LAST);
    EXPECT_EQ(d->rtech.partisan_req[9], A_LAST);
    EXPECT_STREQ(d->team_name[0], k.team ? "T0" : "");
    EXPECT_STREQ(d->team_name[29], k.team ? "T29" : "");
  }
}

// Builds a unit whose members differ enough to show a mix-up. The para argument changes just the
// F_PARATROOPERS flag; the paratrooper members are filled either way.
packet_ruleset_unit sample_unit(bool para)
{
  packet_ruleset_unit u{};
  u.id = 7;
  u.move_type = 1;
  u.build_cost = 300;
  u.attack_strength = 2;
  u.defense_strength = 3;
  u.move_rate = 6;
  u.tech_requirement = 21;
  u.impr_requirement = 67;
  u.vision_range = 5;
  u.transport_capacity = 8;
  u.hp = 20;
  u.firepower = 1;
  // No successor is -1 in the record and 0xff in a single byte on the wire, and the decoder must
  // turn it back into -1.
  u.obsoleted_by = -1;
  u.fuel = 4;
  u.flags = (1ULL << 1) | (1ULL << 9) | (para ? 1ULL << F_PARATROOPERS : 0);
  u.roles = (1ULL << 3) | (1ULL << 12);
  u.happy_cost = 1;
  u.shield_cost = 2;
  u.food_cost = 3;
  u.gold_cost = 4;
  sz_strlcpy(u.name, "Para");
  sz_strlcpy(u.graphic_str, "u.para");
  sz_strlcpy(u.graphic_alt, "u.alt");
  sz_strlcpy(u.sound_move, "m1");
  sz_strlcpy(u.sound_move_alt, "m2");
  sz_strlcpy(u.sound_fight, "f1");
  sz_strlcpy(u.sound_fight_alt, "f2");
  // These three are set even for the plain unit. They must then stay out of the frame and read
  // back as 0, which shows that the flag decides and not the values. 260 needs two bytes.
  u.paratroopers_range = 260;
  u.paratroopers_mr_req = 13;
  u.paratroopers_mr_sub = 14;
  u.pop_cost = 15;
  return u;
}

// The layout depends on the record itself here, not on a capability word: the decoder has to read
// the flags before it can know whether the paratrooper fields follow. The help text is switched
// along with the flag, so both frame endings are covered.
TEST(RulesetLayouts, UnitWithAndWithoutParatroopers)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  char help[] = "Drops.";
  for (bool para : {true, false}) {
    SCOPED_TRACE(para ? "paratroopers" : "plain");
    packet_ruleset_unit u = sample_unit(para);
    // A null help text adds no bytes to the frame, not even a zero byte.
    u.helptext = para ? help : nullptr;
    FrameBuilder w(63);
    // Both bit sets take eight bytes, lowest bits first. The roles, bits 3 and 12, become 08 in
    // byte 0 and 10 in byte 1, as 12 / 8 = 1 and 12 % 8 = 4.
    w.u8(7)
        .u8(1)
        .u16(300)
        .u8(2)
        .u8(3)
        .u8(6)
        .u8(21)
        .u8(67)
        .u8(5)
        .u8(8)
        .u8(20)
        .u8(1)
        .u8(0xff)
        .u8(4)
        /* flags bits 1, 9 and 22: byte n/8, bit n%8 */
        .raw({0x02, 0x02, static_cast<unsigned char>(para ? 0x40 : 0), 0, 0, 0,
              0, 0})
        .raw({0x08, 0x10, 0, 0, 0, 0, 0, 0})
        .u8(1)
        .u8(2)
        .u8(3)
        .u8(4)
        .str("Para")
        .str("u.para")
        .str("u.alt")
        .str("m1")
        .str("m2")
        .str("f1")
        .str("f2");
    // The range goes out as 01 04 and is followed by two single bytes. These four bytes sit before
    // the population cost, so a decoder that misjudged the flag would read pop_cost from the wrong
    // place.
    if (para) {
      w.u16(260).u8(13).u8(14);
    }
    w.u8(15);
    if (para) {
      w.str("Drops.");
    }
    auto d = expect_wire<packet_ruleset_unit>(
        peer, [&](connection *pc) { send_packet_ruleset_unit(pc, &u); },
        w.build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 7);
    EXPECT_EQ(d->move_type, 1);
    EXPECT_EQ(d->build_cost, 300);
    EXPECT_EQ(d->attack_strength, 2);
    EXPECT_EQ(d->defense_strength, 3);
    EXPECT_EQ(d->move_rate, 6);
    EXPECT_EQ(d->tech_requirement, 21);
    EXPECT_EQ(d->impr_requirement, 67);
    EXPECT_EQ(d->vision_range, 5);
    EXPECT_EQ(d->transport_capacity, 8);
    EXPECT_EQ(d->hp, 20);
    EXPECT_EQ(d->firepower, 1);
    EXPECT_EQ(d->obsoleted_by, -1);
    EXPECT_EQ(d->fuel, 4);
    // The whole 64-bit value is compared, so a stray bit in any of the eight bytes fails the test.
    EXPECT_EQ(d->flags, u.flags);
    EXPECT_EQ(d->roles, u.roles);
    EXPECT_EQ(d->happy_cost, 1);
    EXPECT_EQ(d->shield_cost, 2);
    EXPECT_EQ(d->food_cost, 3);
    EXPECT_EQ(d->gold_cost, 4);
    EXPECT_STREQ(d->name, "Para");
    EXPECT_STREQ(d->graphic_str, "u.para");
    EXPECT_STREQ(d->graphic_alt, "u.alt");
    EXPECT_STREQ(d->sound_move, "m1");
    EXPECT_STREQ(d->sound_move_alt, "m2");
    EXPECT_STREQ(d->sound_fight, "f1");
    EXPECT_STREQ(d->sound_fight_alt, "f2");
    EXPECT_EQ(d->paratroopers_range, para ? 260 : 0);
    EXPECT_EQ(d->paratroopers_mr_req, para ? 13 : 0);
    EXPECT_EQ(d->paratroopers_mr_sub, para ? 14 : 0);
    EXPECT_EQ(d->pop_cost, 15);
    if (para) {
      ASSERT_NE(d->helptext, nullptr);
      EXPECT_STREQ(d->helptext, "Drops.");
    } else {
      // The frame ends right after pop_cost, and the decoder reports that as a null pointer and
      // not as an empty string.
      EXPECT_EQ(d->helptext, nullptr);
    }
  }
}

// The two graphics names sit between the name and the help text. Nothing in the frame marks their
// presence, so a decoder that got the capability wrong would take the help text for a graphics
// name.
TEST(RulesetLayouts, TechGraphicsOnlyWithTheWord)
{
  packet_ruleset_tech t{};
  t.id = 33;
  t.req[0] = 12;
  t.req[1] = 14;
  t.root_req = 5;
  t.flags = 2;
  // More than 65535, so the cost fails to come back if it is cut to two bytes: 70011 is 00 01 11
  // 7b.
  t.preset_cost = 70011;
  t.num_reqs = 9;
  sz_strlcpy(t.name, "Optics");
  sz_strlcpy(t.graphic_str, "a.optics");
  sz_strlcpy(t.graphic_alt, "a.alt");
  char help[] = "Sees far.";
  t.helptext = help;
  /* Both layouts: the fields before the graphics. */
  const FrameBuilder head =
      FrameBuilder(62).u8(33).u8(12).u8(14).u8(5).u32(2).u32(70011).u32(9).str(
          "Optics");
  for (bool gfx : {true, false}) {
    SCOPED_TRACE(gfx ? "tech_impr_gfx" : "none");
    // Sender and receiver share this connection, so one capability string governs both directions
    // of the check.
    FakeConn peer(wire_conn(gfx ? ALL_CAPS : NO_CAPS));
    FrameBuilder w = head;
    if (gfx) {
      w.str("a.optics").str("a.alt");
    }
    w.str("Sees far.");
    auto d = expect_wire<packet_ruleset_tech>(
        peer, [&](connection *pc) { send_packet_ruleset_tech(pc, &t); },
        w.build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 33);
    EXPECT_EQ(d->req[0], 12);
    EXPECT_EQ(d->req[1], 14);
    EXPECT_EQ(d->root_req, 5);
    EXPECT_EQ(d->flags, 2);
    EXPECT_EQ(d->preset_cost, 70011);
    EXPECT_EQ(d->num_reqs, 9);
    EXPECT_STREQ(d->name, "Optics");
    // The names are set in the record in both runs; without the word they are not sent and come
    // back empty.
    EXPECT_STREQ(d->graphic_str, gfx ? "a.optics" : "");
    EXPECT_STREQ(d->graphic_alt, gfx ? "a.alt" : "");
    ASSERT_NE(d->helptext, nullptr);
    EXPECT_STREQ(d->helptext, "Sees far.");
  }
}

// A building record with the arrays it points to. The lists have no stored length and end with
// their own mark: T_LAST, S_NO_SPECIAL, B_LAST or an effect of type EFT_LAST. As b points into its
// own fixture, the fixture must outlive each use of b, and a copy would still point into the first
// one.
struct BuildingFixture {
  enum tile_terrain_type terr[3] = {static_cast<tile_terrain_type>(2),
                                    static_cast<tile_terrain_type>(5), T_LAST};
  enum tile_special_type gate_specials[3] = {
      static_cast<tile_special_type>(0x0100),
      static_cast<tile_special_type>(0x0004), S_NO_SPECIAL};
  int dupl[2] = {9, B_LAST};
  // An empty list is an array with just the end mark, not a null pointer; on the wire it becomes a
  // count of 0.
  int repl[1] = {B_LAST};
  // Two effects and a third slot for the end mark.
  struct impr_effect eff[3]{};
  char help[12] = "Holds off.";
  packet_ruleset_building b{};

  BuildingFixture()
  {
    eff[0].type = static_cast<effect_type>(5);
    eff[0].range = static_cast<effect_range>(2);
    // A negative amount checks that the two-byte field keeps its sign: -25 travels as ff e7 and
    // must not come back as 65511.
    eff[0].amount = -25;
    eff[0].survives = 1;
    eff[0].cond_bldg = 4;
    eff[0].cond_gov = 6;
    eff[0].cond_adv = 8;
    eff[0].cond_eff = static_cast<effect_type>(10);
    eff[0].aff_unit = 1;
    eff[0].aff_terr = static_cast<tile_terrain_type>(3);
    eff[0].aff_spec = static_cast<tile_special_type>(0x0200);
    eff[1].type = static_cast<effect_type>(7);
    eff[1].range = static_cast<effect_range>(1);
    // 300 does not fit one byte, so the amount is checked for its width as well as its sign.
    eff[1].amount = 300;
    eff[1].survives = 0;
    eff[1].cond_bldg = 11;
    eff[1].cond_gov = 2;
    eff[1].cond_adv = 19;
    eff[1].cond_eff = static_cast<effect_type>(12);
    eff[1].aff_unit = 2;
    eff[1].aff_terr = static_cast<tile_terrain_type>(4);
    eff[1].aff_spec = static_cast<tile_special_type>(0x0001);
    eff[2].type = EFT_LAST;
    b.id = 22;
    b.tech_req = 7;
    b.bldg_req = 3;
    b.terr_gate = terr;
    b.spec_gate = gate_specials;
    b.equiv_range = static_cast<impr_range>(2);
    b.equiv_dupl = dupl;
    b.equiv_repl = repl;
    // A_LAST stands for a building that does not become obsolete. Its byte on the wire depends on
    // the capability, so the tests pass the expected byte to building_frame.
    b.obsolete_by = A_LAST;
    b.is_wonder = true;
    b.build_cost = 600;
    b.upkeep = 3;
    b.sabotage = 50;
    b.effect = eff;
    b.variant = 1;
    sz_strlcpy(b.name, "Great Wall");
    sz_strlcpy(b.graphic_str, "b.wall");
    sz_strlcpy(b.graphic_alt, "-");
    sz_strlcpy(b.soundtag, "w_wall");
    sz_strlcpy(b.soundtag_alt, "w_alt");
    b.helptext = help;
  }
};

// Writes the frame expected for the record of BuildingFixture. The two arguments cover the parts
// that vary: the byte for obsolete_by, and whether the graphics names are present. A change to the
// fixture's values has to be made here and in check_building too.
Bytes building_frame(int obsolete_byte, bool gfx)
{
  FrameBuilder w(64);
  // Lists go out as a count and then the entries, without the end mark: the two specials become 02
  // 01 00 00 04. The effects follow the same pattern, with 13 bytes for an effect, of which the
  // amount and the affected special take two each. The variant comes after the last effect.
  w.u8(22)
      .u8(7)
      .u8(3)
      .u8(2)
      .u8(2)
      .u8(5) /* terrain gate */
      .u8(2)
      .u16(0x0100)
      .u16(0x0004) /* special gate */
      .u8(2)       /* equiv_range */
      .u8(1)
      .u8(9) /* equiv_dupl */
      .u8(0) /* equiv_repl */
      .u8(obsolete_byte)
      .b8(true)
      .u16(600)
      .u8(3)
      .u8(50)
      .u8(2)
      .u8(5)
      .u8(2)
      .u16(-25)
      .u8(1)
      .u8(4)
      .u8(6)
      .u8(8)
      .u8(10)
      .u8(1)
      .u8(3)
      .u16(0x0200)
      .u8(7)
      .u8(1)
      .u16(300)
      .u8(0)
      .u8(11)
      .u8(2)
      .u8(19)
      .u8(12)
      .u8(2)
      .u8(4)
      .u16(0x0001)
      .u8(1)
      .str("Great Wall");
  // The graphics names come between the name and the sound tags. The "-" is sent like any other
  // text.
  if (gfx) {
    w.str("b.wall").str("-");
  }
  w.str("w_wall").str("w_alt").str("Holds off.");
  return w.build();
}

// Compares a decoded building with the values of BuildingFixture; obsolete_by and the graphics
// vary with the case. The pointers are asserted before they are followed. A failed ASSERT leaves
// just this function, so the calling test carries on with its next case.
void check_building(const packet_ruleset_building *d, int obsolete_by,
                    bool gfx)
{
  EXPECT_EQ(d->id, 22);
  EXPECT_EQ(d->tech_req, 7);
  EXPECT_EQ(d->bldg_req, 3);
  ASSERT_NE(d->terr_gate, nullptr);
  EXPECT_EQ(d->terr_gate[0], 2);
  EXPECT_EQ(d->terr_gate[1], 5);
  // The end mark is not in the frame; the decoder has to add it behind the two entries it counted.
  EXPECT_EQ(d->terr_gate[2], T_LAST);
  ASSERT_NE(d->spec_gate, nullptr);
  EXPECT_EQ(d->spec_gate[0], 0x0100);
  EXPECT_EQ(d->spec_gate[1], 0x0004);
  EXPECT_EQ(d->spec_gate[2], S_NO_SPECIAL);
  EXPECT_EQ(d->equiv_range, 2);
  ASSERT_NE(d->equiv_dupl, nullptr);
  EXPECT_EQ(d->equiv_dupl[0], 9);
  EXPECT_EQ(d->equiv_dupl[1], B_LAST);
  // A count of 0 still has to give an array that holds the end mark, so that code walking the list
  // needs no null test.
  ASSERT_NE(d->equiv_repl, nullptr);
  EXPECT_EQ(d->equiv_repl[0], B_LAST);
  EXPECT_EQ(d->obsolete_by, obsolete_by);
  EXPECT_TRUE(d->is_wonder);
  EXPECT_EQ(d->build_cost, 600);
  EXPECT_EQ(d->upkeep, 3);
  EXPECT_EQ(d->sabotage, 50);
  ASSERT_NE(d->effect, nullptr);
  EXPECT_EQ(d->effect[0].type, 5);
  EXPECT_EQ(d->effect[0].range, 2);
  // Read back as a signed number, although the frame holds ff e7.
  EXPECT_EQ(d->effect[0].amount, -25);
  EXPECT_EQ(d->effect[0].survives, 1);
  EXPECT_EQ(d->effect[0].cond_bldg, 4);
  EXPECT_EQ(d->effect[0].cond_gov, 6);
  EXPECT_EQ(d->effect[0].cond_adv, 8);
  EXPECT_EQ(d->effect[0].cond_eff, 10);
  EXPECT_EQ(d->effect[0].aff_unit, 1);
  EXPECT_EQ(d->effect[0].aff_terr, 3);
  EXPECT_EQ(d->effect[0].aff_spec, 0x0200);
  EXPECT_EQ(d->effect[1].type, 7);
  EXPECT_EQ(d->effect[1].amount, 300);
  EXPECT_EQ(d->effect[1].aff_spec, 0x0001);
  EXPECT_EQ(d->effect[2].type, EFT_LAST);
  EXPECT_EQ(d->variant, 1);
  EXPECT_STREQ(d->name, "Great Wall");
  EXPECT_STREQ(d->graphic_str, gfx ? "b.wall" : "");
  EXPECT_STREQ(d->graphic_alt, gfx ? "-" : "");
  EXPECT_STREQ(d->soundtag, "w_wall");
  EXPECT_STREQ(d->soundtag_alt, "w_alt");
  ASSERT_NE(d->helptext, nullptr);
  EXPECT_STREQ(d->helptext, "Holds off.");
}

// Runs the four mixes of the two capability words, first with a building that does not become
// obsolete and then with one that does. The words act on different fields, so the mixes show that
// neither affects the other.
TEST(RulesetLayouts, BuildingEveryCapabilityMix)
{
  BuildingFixture f;
  /* Advance 5 exists, advance A_LAST (never obsolete) does not. */
  ASSERT_FALSE(tech_exists(A_LAST));
  // The test changes global tech data that other tests in the program share, so the old values are
  // kept for the end. The changes make tech_exists(5) true, which is asserted below.
  struct advance saved = advances[5];
  int saved_count = game.num_tech_types;
  game.num_tech_types = 88;
  advances[5].req[0] = 0;
  advances[5].req[1] = 0;
  ASSERT_TRUE(tech_exists(5));
  // The booleans say what the string contains: gfx for tech_impr_gfx, last for obsolete_last. The
  // expected frame is built from them and not from the string.
  struct Case {
    const char *caps;
    bool gfx, last;
  } cases[] = {{"+1.14.0", false, false},
               {"+1.14.0 tech_impr_gfx", true, false},
               {"+1.14.0 obsolete_last", false, true},
               {"+1.14.0 tech_impr_gfx obsolete_last", true, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.caps);
    FakeConn peer(wire_conn(k.caps));
    /* Never obsolete: 200 as is with obsolete_last, else 0 (and a 0 from
     * a peer without obsolete_last reads as 200). */
    f.b.obsolete_by = A_LAST;
    auto d = expect_wire<packet_ruleset_building>(
        peer, [&](connection *pc) { send_packet_ruleset_building(pc, &f.b); },
        building_frame(k.last ? 200 : 0, k.gfx));
    ASSERT_TRUE(d);
    // The record reads A_LAST in all four cases, although the byte was 200 in two of them and 0 in
    // the others.
    check_building(d.get(), A_LAST, k.gfx);
    /* An existing advance travels unchanged either way. */
    f.b.obsolete_by = 5;
    // The lambda refers to f.b, so it sends the value just assigned. Advance 5 must exist at this
    // point, because the encoder treats a tech that does not exist differently.
    auto e = expect_wire<packet_ruleset_building>(
        peer, [&](connection *pc) { send_packet_ruleset_building(pc, &f.b); },
        building_frame(5, k.gfx));
    ASSERT_TRUE(e);
    check_building(e.get(), 5, k.gfx);
  }
  // Puts back the shared tech data. The check below just decodes a frame and goes on without the
  // changed tables.
  advances[5] = saved;
  game.num_tech_types = saved_count;
  /* A received 0 from a peer with obsolete_last is advance 0. */
  FakeConn peer(wire_conn("+1.14.0 obsolete_last"));
  // With obsolete_last the byte is taken literally, so 0 is not turned into A_LAST as it is
  // without the word. The graphics are left out of the frame because this peer does not have
  // tech_impr_gfx.
  auto z = peer.decode<packet_ruleset_building>(building_frame(0, false));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->obsolete_by, 0);
}

TEST(RulesetLayouts, BuildingWithoutEffects)
{
  BuildingFixture f;
  // The end mark now stands in the first slot. The second effect is still filled in, and the count
  // of 0 below shows that the encoder stops at the mark.
  f.eff[0].type = EFT_LAST;
  // With no help text the frame has to end after the second sound tag.
  f.b.helptext = nullptr;
  FakeConn peer(wire_conn(ALL_CAPS));
  FrameBuilder w(64);
  // The same layout as in building_frame, but with 0 for the effect count and the variant directly
  // behind it. The peer has both words, hence 200 for obsolete_by and the graphics names.
  w.u8(22)
      .u8(7)
      .u8(3)
      .u8(2)
      .u8(2)
      .u8(5)
      .u8(2)
      .u16(0x0100)
      .u16(0x0004)
      .u8(2)
      .u8(1)
      .u8(9)
      .u8(0)
      .u8(200)
      .b8(true)
      .u16(600)
      .u8(3)
      .u8(50)
      .u8(0)
      .u8(1)
      .str("Great Wall")
      .str("b.wall")
      .str("-")
      .str("w_wall")
      .str("w_alt");
  auto d = expect_wire<packet_ruleset_building>(
      peer, [&](connection *pc) { send_packet_ruleset_building(pc, &f.b); },
      w.build());
  ASSERT_TRUE(d);
  // No effects still gives an array, whose first entry is the end mark.
  ASSERT_NE(d->effect, nullptr);
  EXPECT_EQ(d->effect[0].type, EFT_LAST);
  EXPECT_EQ(d->helptext, nullptr);
}

// Covers one fixed layout. The name of a special is followed directly by its food, shield and
// trade values, while the graphics of both specials come later, behind those of the terrain
// itself.
TEST(RulesetLayouts, Terrain)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_ruleset_terrain t{};
  t.id = 4;
  sz_strlcpy(t.terrain_name, "Hills");
  t.movement_cost = 2;
  t.defense_bonus = 50;
  t.food = 1;
  // A value of 0 still takes its byte; leaving it out would shift the trade value into its place.
  t.shield = 0;
  t.trade = 3;
  sz_strlcpy(t.special_1_name, "Coal");
  t.food_special_1 = 5;
  t.shield_special_1 = 6;
  t.trade_special_1 = 7;
  sz_strlcpy(t.special_2_name, "Wine");
  t.food_special_2 = 8;
  t.shield_special_2 = 9;
  t.trade_special_2 = 10;
  t.road_trade_incr = 11;
  t.road_time = 12;
  t.irrigation_result = 6; /* results are terrains or T_LAST */
  t.irrigation_food_incr = 14;
  t.irrigation_time = 15;
  // T_LAST is the end of the allowed range and must be accepted as a result. It travels as 13.
  t.mining_result = T_LAST;
  t.mining_shield_incr = 17;
  t.mining_time = 18;
  t.transform_result = 2;
  t.transform_time = 20;
  sz_strlcpy(t.graphic_str, "t.hills");
  sz_strlcpy(t.graphic_alt, "t.alt");
  sz_strlcpy(t.special[0].graphic_str, "s.coal");
  sz_strlcpy(t.special[0].graphic_alt, "s.c2");
  sz_strlcpy(t.special[1].graphic_str, "s.wine");
  sz_strlcpy(t.special[1].graphic_alt, "s.w2");
  // Bits 0 and 10 land in different bytes: 01 in byte 0, and 04 in byte 1, as 10 / 8 = 1 and 10 %
  // 8 = 2.
  t.flags = (1ULL << 0) | (1ULL << 10);
  char help[] = "Up.";
  t.helptext = help;
  auto d = expect_wire<packet_ruleset_terrain>(
      peer, [&](connection *pc) { send_packet_ruleset_terrain(pc, &t); },
      FrameBuilder(69)
          .u8(4)
          .str("Hills")
          .u8(2)
          .u8(50)
          .u8(1)
          .u8(0)
          .u8(3)
          .str("Coal")
          .u8(5)
          .u8(6)
          .u8(7)
          .str("Wine")
          .u8(8)
          .u8(9)
          .u8(10)
          .u8(11)
          .u8(12)
          .u8(6)
          .u8(14)
          .u8(15)
          .u8(13)
          .u8(17)
          .u8(18)
          .u8(2)
          .u8(20)
          .str("t.hills")
          .str("t.alt")
          .str("s.coal")
          .str("s.c2")
          .str("s.wine")
          .str("s.w2")
          .raw({0x01, 0x04, 0, 0, 0, 0, 0, 0})
          .str("Up.")
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 4);
  EXPECT_STREQ(d->terrain_name, "Hills");
  EXPECT_EQ(d->movement_cost, 2);
  EXPECT_EQ(d->defense_bonus, 50);
  EXPECT_EQ(d->food, 1);
  EXPECT_EQ(d->shield, 0);
  EXPECT_EQ(d->trade, 3);
  EXPECT_STREQ(d->special_1_name, "Coal");
  EXPECT_EQ(d->food_special_1, 5);
  EXPECT_EQ(d->shield_special_1, 6);
  EXPECT_EQ(d->trade_special_1, 7);
  EXPECT_STREQ(d->special_2_name, "Wine");
  EXPECT_EQ(d->food_special_2, 8);
  EXPECT_EQ(d->shield_special_2, 9);
  EXPECT_EQ(d->trade_special_2, 10);
  EXPECT_EQ(d->road_trade_incr, 11);
  EXPECT_EQ(d->road_time, 12);
  EXPECT_EQ(d->irrigation_result, 6);
  EXPECT_EQ(d->irrigation_food_incr, 14);
  EXPECT_EQ(d->irrigation_time, 15);
  EXPECT_EQ(d->mining_result, T_LAST);
  EXPECT_EQ(d->mining_shield_incr, 17);
  EXPECT_EQ(d->mining_time, 18);
  EXPECT_EQ(d->transform_result, 2);
  EXPECT_EQ(d->transform_time, 20);
  EXPECT_STREQ(d->graphic_str, "t.hills");
  EXPECT_STREQ(d->graphic_alt, "t.alt");
  EXPECT_STREQ(d->special[0].graphic_str, "s.coal");
  EXPECT_STREQ(d->special[0].graphic_alt, "s.c2");
  EXPECT_STREQ(d->special[1].graphic_str, "s.wine");
  EXPECT_STREQ(d->special[1].graphic_alt, "s.w2");
  EXPECT_EQ(d->flags, t.flags);
  ASSERT_NE(d->helptext, nullptr);
  EXPECT_STREQ(d->helptext, "Up.");
}

// The record is a terrain_misc, and the help text is a pointer inside it. The frame is written to
// the input buffer and decoded step by step here, without expect_wire. Its length is 3 + 8 + 14 *
// 2 + 8 = 47 bytes.
TEST(RulesetLayouts, TerrainControl)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  terrain_misc m{};
  m.river_style = static_cast<terrain_river_type>(1);
  m.may_road = true;
  m.may_irrigate = false;
  m.may_mine = true;
  m.may_transform = false;
  m.ocean_reclaim_requirement = 30;
  m.land_channel_requirement = 40;
  m.river_move_mode = static_cast<special_river_move>(2);
  // The values from here on are above 255 and rise by one in wire order, so a field cut to one
  // byte or a swapped pair gives a wrong number.
  m.river_defense_bonus = 300;
  m.river_trade_incr = 301;
  m.fortress_defense_bonus = 302;
  m.road_superhighway_trade_bonus = 303;
  m.rail_food_bonus = 304;
  m.rail_shield_bonus = 305;
  m.rail_trade_bonus = 306;
  m.farmland_supermarket_food_bonus = 307;
  m.pollution_food_penalty = 308;
  m.pollution_shield_penalty = 309;
  m.pollution_trade_penalty = 310;
  m.fallout_food_penalty = 311;
  m.fallout_shield_penalty = 312;
  m.fallout_trade_penalty = 313;
  char help[] = "Rivers.";
  m.river_help_text = help;
  FrameBuilder w(70);
  w.u8(1)
      .b8(true)
      .b8(false)
      .b8(true)
      .b8(false)
      .u8(30)
      .u8(40)
      .u8(2)
      .u16(300)
      .u16(301);
  // Writes the twelve members from fortress_defense_bonus to fallout_trade_penalty, which hold 302
  // to 313 in that order.
  for (int v = 302; v <= 313; v++) {
    w.u16(v);
  }
  w.str("Rivers.");
  Bytes g = w.build();
  send_packet_ruleset_terrain_control(peer.pc, &m);
  EXPECT_EQ(hexstr(peer.take()), hexstr(g));
  void *raw = nullptr;
  {
    enum packet_type type;
    bool got = false;
    // Overwrites the input buffer from its start, which relies on nothing else waiting in it.
    memcpy(peer.pc->buffer->data, g.data(), g.size());
    // The framing goes by ndata, so the copied bytes do not count as received until it is set.
    peer.pc->buffer->ndata = static_cast<int>(g.size());
    raw = get_packet_from_connection(peer.pc, &type, &got);
    EXPECT_TRUE(got);
    EXPECT_EQ(type, PACKET_RULESET_TERRAIN_CONTROL);
  }
  ASSERT_NE(raw, nullptr);
  // Takes over the raw pointer. The deleter needs the packet type, because the type selects the
  // function that frees the record and its help text.
  RecordPtr<terrain_misc> d(static_cast<terrain_misc *>(raw),
                            RecordFree{PACKET_RULESET_TERRAIN_CONTROL});
  EXPECT_EQ(d->river_style, 1);
  EXPECT_TRUE(d->may_road);
  EXPECT_FALSE(d->may_irrigate);
  EXPECT_TRUE(d->may_mine);
  EXPECT_FALSE(d->may_transform);
  EXPECT_EQ(d->ocean_reclaim_requirement, 30);
  EXPECT_EQ(d->land_channel_requirement, 40);
  EXPECT_EQ(d->river_move_mode, 2);
  EXPECT_EQ(d->river_defense_bonus, 300);
  EXPECT_EQ(d->river_trade_incr, 301);
  EXPECT_EQ(d->fortress_defense_bonus, 302);
  EXPECT_EQ(d->road_superhighway_trade_bonus, 303);
  EXPECT_EQ(d->rail_food_bonus, 304);
  EXPECT_EQ(d->rail_shield_bonus, 305);
  EXPECT_EQ(d->rail_trade_bonus, 306);
  EXPECT_EQ(d->farmland_supermarket_food_bonus, 307);
  EXPECT_EQ(d->pollution_food_penalty, 308);
  EXPECT_EQ(d->pollution_shield_penalty, 309);
  EXPECT_EQ(d->pollution_trade_penalty, 310);
  EXPECT_EQ(d->fallout_food_penalty, 311);
  EXPECT_EQ(d->fallout_shield_penalty, 312);
  EXPECT_EQ(d->fallout_trade_penalty, 313);
  ASSERT_NE(d->river_help_text, nullptr);
  EXPECT_STREQ(d->river_help_text, "Rivers.");
}

// The first 41 members travel as single bytes in a fixed order. They are set and checked through
// arrays of pointers, so one loop covers them, and the position in the array is the position on
// the wire.
TEST(RulesetLayouts, GovernmentFortyOneBytesInMemberOrder)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_ruleset_government g{};
  // The order of this array is the expected wire order. A member moved here must be moved in the
  // second array below as well, or the check would compare it with a neighbour's value.
  int *members[] = {&g.id,
                    &g.required_tech,
                    &g.max_rate,
                    &g.civil_war,
                    &g.martial_law_max,
                    &g.martial_law_per,
                    &g.empire_size_mod,
                    &g.empire_size_inc,
                    &g.rapture_size,
                    &g.unit_happy_cost_factor,
                    &g.unit_shield_cost_factor,
                    &g.unit_food_cost_factor,
                    &g.unit_gold_cost_factor,
                    &g.free_happy,
                    &g.free_shield,
                    &g.free_food,
                    &g.free_gold,
                    &g.trade_before_penalty,
                    &g.shields_before_penalty,
                    &g.food_before_penalty,
                    &g.celeb_trade_before_penalty,
                    &g.celeb_shields_before_penalty,
                    &g.celeb_food_before_penalty,
                    &g.trade_bonus,
                    &g.shield_bonus,
                    &g.food_bonus,
                    &g.celeb_trade_bonus,
                    &g.celeb_shield_bonus,
                    &g.celeb_food_bonus,
                    &g.corruption_level,
                    &g.corruption_modifier,
                    &g.fixed_corruption_distance,
                    &g.corruption_distance_factor,
                    &g.extra_corruption_distance,
                    &g.corruption_max_distance_cap,
                    &g.waste_level,
                    &g.waste_modifier,
                    &g.fixed_waste_distance,
                    &g.waste_distance_factor,
                    &g.extra_waste_distance,
                    &g.waste_max_distance_cap};
  // Guards the number of bytes in front of the flags; dropping an entry from the list would
  // otherwise move the remaining fields unnoticed.
  ASSERT_EQ(std::size(members), 41u);
  FrameBuilder w(71);
  // Member k gets 3k + 1, so the values run from 1 to 121: no two are equal, and the largest still
  // fits a byte.
  for (size_t k = 0; k < std::size(members); k++) {
    *members[k] = static_cast<int>(k * 3 + 1);
    w.u8(static_cast<int>(k * 3 + 1));
  }
  // Two different bytes, so the order in the two-byte field is visible as 01 02.
  g.flags = 0x0102;
  g.hints = 5;
  // Just the number of titles; the titles themselves travel in packets of type 72, one of which is
  // checked at the end of this test.
  g.num_ruler_titles = 3;
  sz_strlcpy(g.name, "Despotism");
  sz_strlcpy(g.graphic_str, "g.desp");
  sz_strlcpy(g.graphic_alt, "-");
  char help[] = "Rule.";
  g.helptext = help;
  w.u16(0x0102)
      .u8(5)
      .u8(3)
      .str("Despotism")
      .str("g.desp")
      .str("-")
      .str("Rule.");
  auto d = expect_wire<packet_ruleset_government>(
      peer, [&](connection *pc) { send_packet_ruleset_government(pc, &g); },
      w.build());
  ASSERT_TRUE(d);
  packet_ruleset_government *r = d.get();
  // The same members in the same order, taken from the decoded record. The pointers are valid
  // while d holds that record.
  int *got[] = {&r->id,
                &r->required_tech,
                &r->max_rate,
                &r->civil_war,
                &r->martial_law_max,
                &r->martial_law_per,
                &r->empire_size_mod,
                &r->empire_size_inc,
                &r->rapture_size,
                &r->unit_happy_cost_factor,
                &r->unit_shield_cost_factor,
                &r->unit_food_cost_factor,
                &r->unit_gold_cost_factor,
                &r->free_happy,
                &r->free_shield,
                &r->free_food,
                &r->free_gold,
                &r->trade_before_penalty,
                &r->shields_before_penalty,
                &r->food_before_penalty,
                &r->celeb_trade_before_penalty,
                &r->celeb_shields_before_penalty,
                &r->celeb_food_before_penalty,
                &r->trade_bonus,
                &r->shield_bonus,
                &r->food_bonus,
                &r->celeb_trade_bonus,
                &r->celeb_shield_bonus,
                &r->celeb_food_bonus,
                &r->corruption_level,
                &r->corruption_modifier,
                &r->fixed_corruption_distance,
                &r->corruption_distance_factor,
                &r->extra_corruption_distance,
                &r->corruption_max_distance_cap,
                &r->waste_level,
                &r->waste_modifier,
                &r->fixed_waste_distance,
                &r->waste_distance_factor,
                &r->extra_waste_distance,
                &r->waste_max_distance_cap};
  for (size_t k = 0; k < std::size(got); k++) {
    // The index in the message names the place in the list, so a run of failures from one index on
    // points to a byte too many or too few at that place.
    EXPECT_EQ(*got[k], static_cast<int>(k * 3 + 1)) << "member " << k;
  }
  EXPECT_EQ(r->flags, 0x0102);
  EXPECT_EQ(r->hints, 5);
  EXPECT_EQ(r->num_ruler_titles, 3);
  EXPECT_STREQ(r->name, "Despotism");
  EXPECT_STREQ(r->graphic_str, "g.desp");
  EXPECT_STREQ(r->graphic_alt, "-");
  ASSERT_NE(r->helptext, nullptr);
  EXPECT_STREQ(r->helptext, "Rule.");

  packet_ruleset_government_ruler_title t{};
  t.gov = 1;
  t.id = 2;
  t.nation = 3;
  sz_strlcpy(t.male_title, "King");
  sz_strlcpy(t.female_title, "Queen");
  auto e = expect_wire<packet_ruleset_government_ruler_title>(
      peer,
      [&](connection *pc) {
        send_packet_ruleset_government_ruler_title(pc, &t);
      },
      FrameBuilder(72).u8(1).u8(2).u8(3).str("King").str("Queen").build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->gov, 1);
  EXPECT_EQ(e->id, 2);
  EXPECT_EQ(e->nation, 3);
  EXPECT_STREQ(e->male_title, "King");
  EXPECT_STREQ(e->female_title, "Queen");
}

// Class and legend close the frame when the peer has class_legend. Without the word the frame ends
// with the tech list, and both strings must come back empty.
TEST(RulesetLayouts, NationWithAndWithoutClassLegend)
{
  packet_ruleset_nation n{};
  n.id = 9;
  sz_strlcpy(n.name, "Vale");
  sz_strlcpy(n.name_plural, "Valers");
  sz_strlcpy(n.graphic_str, "f.vale");
  sz_strlcpy(n.graphic_alt, "f.alt");
  // The count tells the decoder how many pairs of name and sex byte follow. Nothing marks their
  // end, so it must match the entries filled in below.
  n.leader_count = 2;
  sz_strlcpy(n.leader_name[0], "Ada");
  n.leader_sex[0] = false;
  sz_strlcpy(n.leader_name[1], "Bo");
  n.leader_sex[1] = true;
  n.city_style = 3;
  n.init_techs[0] = 17;
  // One starting tech leaves nine slots for the mark. On the wire the list is 17 and 200; the
  // decoder restores the other marks, as the check of index 9 shows.
  for (int i = 1; i < MAX_NUM_TECH_LIST; i++) {
    n.init_techs[i] = A_LAST;
  }
  sz_strlcpy(n.class_, "Ancient");
  sz_strlcpy(n.legend, "Long ago.");
  /* Both layouts: the fields before the class and the legend. */
  const FrameBuilder head = FrameBuilder(76)
                                .u8(9)
                                .str("Vale")
                                .str("Valers")
                                .str("f.vale")
                                .str("f.alt")
                                .u8(2)
                                .str("Ada")
                                .b8(false)
                                .str("Bo")
                                .b8(true)
                                .u8(3)
                                .u8(17)
                                .u8(200);
  for (bool cl : {true, false}) {
    SCOPED_TRACE(cl ? "class_legend" : "none");
    FakeConn peer(wire_conn(cl ? ALL_CAPS : NO_CAPS));
    // Copies the common part, so the class and legend of the first run do not reach the second.
    FrameBuilder w = head;
    if (cl) {
      w.str("Ancient").str("Long ago.");
    }
    auto d = expect_wire<packet_ruleset_nation>(
        peer, [&](connection *pc) { send_packet_ruleset_nation(pc, &n); },
        w.build());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 9);
    EXPECT_STREQ(d->name, "Vale");
    EXPECT_STREQ(d->name_plural, "Valers");
    EXPECT_STREQ(d->graphic_str, "f.vale");
    EXPECT_STREQ(d->graphic_alt, "f.alt");
    EXPECT_EQ(d->leader_count, 2);
    EXPECT_STREQ(d->leader_name[0], "Ada");
    EXPECT_FALSE(d->leader_sex[0]);
    EXPECT_STREQ(d->leader_name[1], "Bo");
    EXPECT_TRUE(d->leader_sex[1]);
    EXPECT_EQ(d->city_style, 3);
    EXPECT_EQ(d->init_techs[0], 17);
    EXPECT_EQ(d->init_techs[1], A_LAST);
    EXPECT_EQ(d->init_techs[9], A_LAST);
    EXPECT_STREQ(d->class_, cl ? "Ancient" : "");
    EXPECT_STREQ(d->legend, cl ? "Long ago." : "");
  }
}

TEST(RulesetLayouts, CityStyleAndGame)
{
  FakeConn peer(wire_conn(ALL_CAPS));
  packet_ruleset_city c{};
  c.style_id = 2;
  c.techreq = 40;
  // This -1 takes two bytes, ff ff, unlike the one-byte ff for the obsoleted_by of a unit.
  c.replaced_by = -1;
  sz_strlcpy(c.name, "Classical");
  sz_strlcpy(c.graphic, "c.cl");
  sz_strlcpy(c.graphic_alt, "c.alt");
  sz_strlcpy(c.citizens_graphic, "p.cl");
  sz_strlcpy(c.citizens_graphic_alt, "p.alt");
  auto d = expect_wire<packet_ruleset_city>(
      peer, [&](connection *pc) { send_packet_ruleset_city(pc, &c); },
      FrameBuilder(78)
          .u8(2)
          .u8(40)
          .u16(-1)
          .str("Classical")
          .str("c.cl")
          .str("c.alt")
          .str("p.cl")
          .str("p.alt")
          .build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->style_id, 2);
  EXPECT_EQ(d->techreq, 40);
  EXPECT_EQ(d->replaced_by, -1);
  EXPECT_STREQ(d->name, "Classical");
  EXPECT_STREQ(d->graphic, "c.cl");
  EXPECT_STREQ(d->graphic_alt, "c.alt");
  EXPECT_STREQ(d->citizens_graphic, "p.cl");
  EXPECT_STREQ(d->citizens_graphic_alt, "p.alt");

  packet_ruleset_game g{};
  g.min_city_center_food = 1;
  g.min_city_center_shield = 2;
  g.min_city_center_trade = 3;
  g.min_dist_bw_cities = 4;
  g.init_vis_radius_sq = 5;
  g.hut_overflight = 6;
  g.pillage_select = true;
  g.nuke_contamination = 7;
  g.granary_food_ini = 8;
  g.granary_food_inc = 9;
  g.tech_cost_style = 10;
  g.tech_leakage = 11;
  // A full list is the edge case: with ten entries there is no room for a mark, so both sides must
  // stop at MAX_NUM_TECH_LIST. The frame holds ten tech bytes and no 200, which gives 3 + 12 + 10
  // = 25 bytes.
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    g.global_init_techs[i] = 20 + i; /* ten without an end mark */
  }
  auto e = expect_wire<packet_ruleset_game>(
      peer, [&](connection *pc) { send_packet_ruleset_game(pc, &g); },
      FrameBuilder(81)
          .u8(1)
          .u8(2)
          .u8(3)
          .u8(4)
          .u8(5)
          .u8(6)
          .b8(true)
          .u8(7)
          .u8(8)
          .u8(9)
          .u8(10)
          .u8(11)
          .raw({20, 21, 22, 23, 24, 25, 26, 27, 28, 29})
          .build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->min_city_center_food, 1);
  EXPECT_EQ(e->min_city_center_shield, 2);
  EXPECT_EQ(e->min_city_center_trade, 3);
  EXPECT_EQ(e->min_dist_bw_cities, 4);
  EXPECT_EQ(e->init_vis_radius_sq, 5);
  EXPECT_EQ(e->hut_overflight, 6);
  EXPECT_TRUE(e->pillage_select);
  EXPECT_EQ(e->nuke_contamination, 7);
  EXPECT_EQ(e->granary_food_ini, 8);
  EXPECT_EQ(e->granary_food_inc, 9);
  EXPECT_EQ(e->tech_cost_style, 10);
  EXPECT_EQ(e->tech_leakage, 11);
  // The last tech, 29, has to survive and must not be replaced by an end mark.
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    EXPECT_EQ(e->global_init_techs[i], 20 + i);
  }
}

// Two limits of the decoder: a leader count larger than the arrays can hold, and a tech frame that
// stops before the help text.
TEST(RulesetLayouts, NationWithTooManyLeadersAndTechWithoutHelp)
{
  FakeConn peer(wire_conn(NO_CAPS));
  FrameBuilder w(76);
  // The count of 250 is true to the frame, as 250 leaders do follow. The decoder's own limit has
  // to stop it, not the end of the data.
  w.u8(1).str("A").str("As").str("g").str("h").u8(250);
  for (int i = 0; i < 250; i++) {
    // A leader takes three bytes here, so the 50 beyond the limit leave 150 bytes that belong to
    // no leader.
    w.str("L").b8(i % 2 == 1);
  }
  auto d = peer.decode<packet_ruleset_nation>(w.build());
  /* The count is held at 200; what follows leader 200 is read as the
   * rest of the record. */
  ASSERT_TRUE(d);
  EXPECT_EQ(d->leader_count, 200);
  // Index 199 is odd and was sent as true, so the last leader that fits was read from its proper
  // place.
  EXPECT_TRUE(d->leader_sex[199]);

  packet_ruleset_tech t{};
  t.id = 1;
  // A_LAST is a valid requirement and travels as 200. The decoder must not drop the record for it.
  t.req[0] = A_LAST;
  t.req[1] = A_LAST;
  t.root_req = A_LAST;
  sz_strlcpy(t.name, "None");
  // The frame has 3 + 4 + 12 + 5 = 24 bytes and ends with the name. Flags, cost and number of
  // requirements are zero but still take four bytes each.
  auto e = expect_wire<packet_ruleset_tech>(
      peer, [&](connection *pc) { send_packet_ruleset_tech(pc, &t); },
      FrameBuilder(62)
          .u8(1)
          .u8(200)
          .u8(200)
          .u8(200)
          .u32(0)
          .u32(0)
          .u32(0)
          .str("None")
          .build());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->helptext, nullptr);
}

} // namespace
