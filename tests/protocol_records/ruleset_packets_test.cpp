/* Golden frames of the ruleset packets. */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game.h"
#include "support.h"
#include "wire_harness.h"

namespace {

// Checks the ruleset packets byte for byte: a record filled by hand is sent over a fake
// connection, the bytes are compared with a frame written in hex, and the frame is decoded so its
// fields can be checked. The string given to wire_conn() decides which optional fields travel, so
// some records are sent to several peers. Validator cases change one byte of a good frame and
// expect decode() to refuse it. Each frame starts with its total length in two bytes and the
// packet number in one, so the payload starts at byte 3.
struct packet_ruleset_control sample_control()
{
  struct packet_ruleset_control p {};
  p.aqueduct_size = 8;
  p.sewer_size = 12;
  p.add_to_size_limit = 8;
  p.notradesize = 0;
  p.fulltradesize = 1;
  p.rtech.cathedral_plus = 10;
  p.rtech.cathedral_minus = 20;
  p.rtech.colosseum_plus = 30;
  p.rtech.temple_plus = 40;
  p.government_count = 6;
  p.default_government = 1;
  p.government_when_anarchy = 0;
  p.num_unit_types = 52;
  p.num_impr_types = 68;
  p.num_tech_types = 89;
  p.nation_count = 40;
  p.playable_nation_count = 39;
  p.style_count = 5;
  p.borders = 7;
  // The list ends at the first A_LAST. The record starts zeroed, and a 0 left in the unused slots
  // would count as an entry instead of ending the list.
  for (int &t : p.rtech.partisan_req) {
    t = A_LAST;
  }
  p.rtech.partisan_req[0] = 5;
  p.rtech.partisan_req[1] = 6;
  sz_strlcpy(p.team_name[0], "Red");
  sz_strlcpy(p.team_name[29], "Blue");
  return p;
}

// The 18 bytes that every peer gets, one per member: five city size and trade values, four rtech
// advances, three government values, then the unit, improvement, tech, nation, playable nation and
// style counts. The two literals join without a blank ("5928"), so hexbytes() must pair digits and
// not split at spaces.
const char *const CONTROL_HEAD = "08 0c 08 00 01 0a 14 1e 28 06 01 00 34 44 59"
                                 "28 27 05";

// Borders and team names are optional and do not depend on each other, so the same record goes to
// a peer with neither, with both, and with each alone. The borders byte sits between the head and
// the advance list, the team names after the list.
TEST(RulesetPackets, ControlWithAndWithoutTeamsAndBorders)
{
  const struct packet_ruleset_control p = sample_control();
  FakeConn bare(wire_conn("+1.14.0"));
  auto d = expect_golden(
      bare, p, send_packet_ruleset_control,
      hexbytes(std::string("00 18 49") + CONTROL_HEAD + "05 06 c8"));
  ASSERT_TRUE(d);
  // The sample holds 7, so a 0 here shows that the field was left out and that the reader filled
  // in a default.
  EXPECT_EQ(d->borders, 0);
  EXPECT_STREQ(d->team_name[0], "");
  EXPECT_EQ(d->rtech.partisan_req[1], 6);
  // Only 05 06 c8 was sent for the list; the reader sets the slots after the end mark to A_LAST as
  // well.
  EXPECT_EQ(d->rtech.partisan_req[2], A_LAST);
  EXPECT_EQ(d->rtech.partisan_req[9], A_LAST);

  FrameBuilder f(PACKET_RULESET_CONTROL);
  f.raw(hexbytes(CONTROL_HEAD)).u8(7).raw(hexbytes("05 06 c8")).str("Red");
  // The names have no count in front, so all 30 slots are sent and each empty one still costs its
  // terminating zero byte.
  for (int i = 1; i < 29; i++) {
    f.str("");
  }
  f.str("Blue");
  Bytes full = f.build();
  // 3 header + 18 head + 1 borders + 3 list + 4 "Red" + 28 empty names + 5 "Blue" = 62.
  EXPECT_EQ(full.size(), 62u);
  FakeConn caps(wire_conn(ALL_CAPS));
  d = expect_golden(caps, p, send_packet_ruleset_control, full);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->borders, 7);
  EXPECT_STREQ(d->team_name[0], "Red");
  EXPECT_STREQ(d->team_name[29], "Blue");

  /* Each word on its own. */
  FakeConn borders(wire_conn("borders"));
  d = expect_golden(
      borders, p, send_packet_ruleset_control,
      hexbytes(std::string("00 19 49") + CONTROL_HEAD + "07 05 06 c8"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->borders, 7);
  EXPECT_STREQ(d->team_name[0], "");
  FakeConn team(wire_conn("team"));
  // Skips header, head and borders byte (22 bytes), so the slice starts at the advance list and
  // not at the first name.
  Bytes teams(full.begin() + 3 + 18 + 1, full.end());
  // One byte shorter than the full frame because borders is missing: 61, or 0x3d.
  Bytes frame = hexbytes(std::string("00 3d 49") + CONTROL_HEAD);
  frame.insert(frame.end(), teams.begin(), teams.end());
  d = expect_golden(team, p, send_packet_ruleset_control, frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->borders, 0);
  EXPECT_STREQ(d->team_name[29], "Blue");
}

// Each row changes one byte of a valid head. The rows cover plain limits, where 200 passes and 201
// fails, and checks between fields, such as a default government that must stay below
// government_count.
TEST(RulesetPackets, ControlValidator)
{
  FakeConn bare(wire_conn("+1.14.0"));
  struct {
    int index; /* byte of the head to change */
    // The value is written into a single byte, so it has to stay within 0 to 255.
    int value;
    bool accepted;
  } cases[] = {
      {9, 6, true},     /* government_count */
      {10, 6, false},   /* default government not below the count */
      {11, 6, false},   /* anarchy government not below the count */
      {9, 0, false},    /* no government */
      {13, 201, false}, /* num_impr_types */
      {14, 200, true},  /* num_tech_types */
      {14, 201, false},
      {16, 41, false}, /* more playable nations than nations */
      {5, 201, false}, /* rtech advance */
  };
  for (const auto &c : cases) {
    // Built anew for each row so that an earlier change cannot cause a later refusal. The index
    // counts from the start of the head, not of the frame, so it is 3 less than the frame offset.
    Bytes head = hexbytes(CONTROL_HEAD);
    head[c.index] = static_cast<unsigned char>(c.value);
    FrameBuilder f(PACKET_RULESET_CONTROL);
    f.raw(head).raw(hexbytes("05 06 c8"));
    EXPECT_EQ(bare.decode<struct packet_ruleset_control>(f.build()) != nullptr,
              c.accepted)
        << c.index << " = " << c.value;
  }
}

// An ordinary land unit without F_PARATROOPERS and without a help text, the shortest form of the
// frame. Members not set here stay zero and still appear as 00 bytes in the golden frame.
struct packet_ruleset_unit sample_unit()
{
  struct packet_ruleset_unit p {};
  p.id = 5;
  p.move_type = LAND_MOVING;
  p.build_cost = 300;
  p.attack_strength = 1;
  p.defense_strength = 2;
  p.move_rate = 3;
  p.tech_requirement = 7;
  p.impr_requirement = B_LAST;
  p.vision_range = 2;
  p.hp = 10;
  p.firepower = 1;
  p.obsoleted_by = -1;
  // The mask travels as eight bytes, lowest byte first, unlike build_cost, which goes high byte
  // first (300 is 01 2c).
  p.flags = (uint64_t{1} << F_SETTLERS) | (uint64_t{1} << F_CITIES);
  // Roles are numbered from L_FIRST, so that has to be subtracted to get the bit; L_HUT ends up as
  // bit 2, the leading 04 of the roles bytes.
  p.roles = uint64_t{1} << (L_HUT - L_FIRST);
  p.happy_cost = 1;
  p.shield_cost = 1;
  p.food_cost = 1;
  sz_strlcpy(p.name, "Set");
  sz_strlcpy(p.graphic_str, "u.s");
  sz_strlcpy(p.graphic_alt, "-");
  sz_strlcpy(p.sound_move, "m");
  sz_strlcpy(p.sound_move_alt, "-");
  sz_strlcpy(p.sound_fight, "f");
  sz_strlcpy(p.sound_fight_alt, "-");
  p.pop_cost = 1;
  return p;
}

// The paratrooper fields depend on a flag inside the packet, not on the peer. Both forms go over
// the same connection, so the reader has to look at the decoded flags to know whether those bytes
// follow.
TEST(RulesetPackets, UnitParatrooperFieldsAndHelpText)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  auto d =
      expect_golden(conn, sample_unit(), send_packet_ruleset_unit,
                    hexbytes("00 39 3f 05 01 01 2c 01 02 03 07 c8 02 00 0a"
                             "01 ff 00"
                             "00 00 01 01 00 00 00 00" /* flags */
                             "04 00 00 00 00 00 00 00" /* roles */
                             "01 01 01 00"
                             "53 65 74 00 75 2e 73 00 2d 00 6d 00 2d 00"
                             "66 00 2d 00"
                             "01"));
  ASSERT_TRUE(d);
  // Sent as the single byte ff, which must be read back as -1 and not as 255.
  EXPECT_EQ(d->obsoleted_by, -1);
  EXPECT_EQ(d->flags, sample_unit().flags);
  EXPECT_EQ(d->roles, sample_unit().roles);
  // No bytes are left after pop_cost, and that is how a missing help text is recognised: it gives
  // a null pointer, not an empty string.
  EXPECT_EQ(d->helptext, nullptr);
  EXPECT_EQ(d->paratroopers_range, 0);

  struct packet_ruleset_unit p = sample_unit();
  char help[] = "Jumps.";
  p.flags |= uint64_t{1} << F_PARATROOPERS;
  p.paratroopers_range = 10;
  p.paratroopers_mr_req = 3;
  p.helptext = help;
  // The length grows from 57 to 68 (0x44): 4 bytes for the paratrooper fields and 7 for "Jumps."
  // with its zero byte.
  d = expect_golden(conn, p, send_packet_ruleset_unit,
                    hexbytes("00 44 3f 05 01 01 2c 01 02 03 07 c8 02 00 0a"
                             "01 ff 00"
                             "00 00 41 01 00 00 00 00"
                             "04 00 00 00 00 00 00 00"
                             "01 01 01 00"
                             "53 65 74 00 75 2e 73 00 2d 00 6d 00 2d 00"
                             "66 00 2d 00"
                             "00 0a 03 00" /* paratrooper range, moves */
                             "01"
                             "4a 75 6d 70 73 2e 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->paratroopers_range, 10);
  EXPECT_EQ(d->paratroopers_mr_req, 3);
  ASSERT_NE(d->helptext, nullptr);
  EXPECT_STREQ(d->helptext, "Jumps.");
  // pop_cost comes right after the paratrooper fields, so reading 1 here shows that all four of
  // their bytes were consumed.
  EXPECT_EQ(d->pop_cost, 1);
}

// The unchanged frame is decoded first, so each later refusal can only come from the one changed
// byte. The offsets count from the start of the frame, header included.
TEST(RulesetPackets, UnitValidator)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  Bytes frame =
      hexbytes("00 39 3f 05 01 01 2c 01 02 03 07 c8 02 00 0a 01 ff 00"
               "00 00 01 01 00 00 00 00 04 00 00 00 00 00 00 00"
               "01 01 01 00 53 65 74 00 75 2e 73 00 2d 00 6d 00 2d 00"
               "66 00 2d 00 01");
  EXPECT_TRUE(conn.decode<struct packet_ruleset_unit>(frame));
  Bytes bad = frame;
  // An id must name a real unit type, so 200 is refused here, although the same value is accepted
  // as B_LAST in impr_requirement.
  bad[3] = 200; /* id */
  EXPECT_FALSE(conn.decode<struct packet_ruleset_unit>(bad));
  bad = frame;
  bad[4] = 0; /* move type */
  EXPECT_FALSE(conn.decode<struct packet_ruleset_unit>(bad));
  bad = frame;
  bad[10] = 201; /* tech requirement */
  EXPECT_FALSE(conn.decode<struct packet_ruleset_unit>(bad));
}

// The graphic tags depend on the peer's capabilities, while the help text depends only on whether
// bytes remain after the other fields.
TEST(RulesetPackets, TechGraphicsAndOptionalHelpText)
{
  struct packet_ruleset_tech p {};
  p.id = 12;
  p.req[0] = 3;
  p.req[1] = A_LAST;
  p.root_req = 0;
  // The flags of an advance take four bytes, high byte first (00 00 00 03), unlike the eight-byte
  // unit flags, which start with the lowest byte.
  p.flags = 3;
  p.preset_cost = -1;
  p.num_reqs = 4;
  sz_strlcpy(p.name, "Bronze");
  sz_strlcpy(p.graphic_str, "a.b");
  sz_strlcpy(p.graphic_alt, "-");

  FakeConn gfx(wire_conn(ALL_CAPS));
  auto d =
      expect_golden(gfx, p, send_packet_ruleset_tech,
                    hexbytes("00 20 3e 0c 03 c8 00 00 00 00 03 ff ff ff ff"
                             "00 00 00 04 42 72 6f 6e 7a 65 00"
                             "61 2e 62 00 2d 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->helptext, nullptr);
  EXPECT_EQ(d->preset_cost, -1);
  EXPECT_STREQ(d->graphic_str, "a.b");

  /* Without tech_impr_gfx the tags are not sent; a help text takes all
   * the remaining bytes. */
  char help[] = "Hi";
  p.helptext = help;
  FakeConn plain(wire_conn("+1.14.0"));
  // Six tag bytes fewer and three for "Hi" with its zero byte: 32 - 6 + 3 = 29, or 0x1d. If tags
  // were sent to this peer, it would take them for the start of the help text.
  Bytes frame = hexbytes("00 1d 3e 0c 03 c8 00 00 00 00 03 ff ff ff ff"
                         "00 00 00 04 42 72 6f 6e 7a 65 00 48 69 00");
  send_packet_ruleset_tech(plain.pc, &p);
  EXPECT_EQ(hexstr(plain.take()), hexstr(frame));
  d = plain.decode<struct packet_ruleset_tech>(frame);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->graphic_str, "");
  ASSERT_NE(d->helptext, nullptr);
  EXPECT_STREQ(d->helptext, "Hi");

  // Same layout without a help text; only the id is wrong, 200 where a real advance is needed.
  EXPECT_FALSE(plain.decode<struct packet_ruleset_tech>(
      hexbytes("00 1a 3e c8 03 c8 00 00 00 00 03 ff ff ff ff"
               "00 00 00 04 42 72 6f 6e 7a 65 00")));
}

// Keeps the arrays that p points to in the same object as p, so they live as long as the packet.
// Do not copy a fixture: the copied p would still point into the arrays of the original. Each
// array closes with its own end mark, which the sender needs to find the length.
struct packet_ruleset_building_fixture {
  enum tile_terrain_type terr_gate[2] = {T_OCEAN, T_LAST};
  enum tile_special_type spec_gate[2] = {S_RIVER, S_NO_SPECIAL};
  int equiv_dupl[1] = {B_LAST};
  int equiv_repl[2] = {5, B_LAST};
  struct impr_effect effect[2] = {};
  struct packet_ruleset_building p {};

  packet_ruleset_building_fixture()
  {
    effect[0].type = EFT_SPACE_PART;
    effect[0].range = EFR_PLAYER;
    effect[0].amount = -1;
    effect[0].survives = 0;
    effect[0].cond_bldg = B_LAST;
    effect[0].cond_gov = 127;
    effect[0].cond_adv = A_LAST;
    effect[0].cond_eff = EFT_LAST;
    effect[0].aff_unit = UCL_LAST;
    effect[0].aff_terr = T_LAST;
    // 8191 is 0x1fff, which shows that a special needs two bytes on the wire (1f ff). The cast is
    // needed because C++ does not convert an int to an enum by itself.
    effect[0].aff_spec = static_cast<enum tile_special_type>(8191);
    // Ends the effect list; only effect[0] is sent.
    effect[1].type = EFT_LAST;
    p.id = 36;
    p.tech_req = 20;
    p.bldg_req = B_LAST;
    p.terr_gate = terr_gate;
    p.spec_gate = spec_gate;
    p.equiv_range = IR_CITY;
    p.equiv_dupl = equiv_dupl;
    p.equiv_repl = equiv_repl;
    p.obsolete_by = 45;
    p.is_wonder = false;
    p.build_cost = 60;
    p.upkeep = 1;
    p.sabotage = 100;
    p.effect = effect;
    p.variant = 0;
    sz_strlcpy(p.name, "Harbour");
    sz_strlcpy(p.graphic_str, "b.h");
    sz_strlcpy(p.graphic_alt, "-");
    sz_strlcpy(p.soundtag, "s");
    sz_strlcpy(p.soundtag_alt, "-");
  }
};

// On the wire each list is a count byte followed by its entries, without the end mark. After id,
// tech and building come 01 07 (one terrain, T_OCEAN), 01 02 00 (one special of two bytes), 01 for
// IR_CITY, 00 for the empty equiv_dupl and 01 05 for equiv_repl.
const char *const BUILDING_HEAD = "24 14 c8 01 07 01 02 00 01 00 01 05";
// Everything from is_wonder to the name. The 01 after 64 counts the effects, and the 13 bytes from
// 39 to 1f ff are that effect, with ff ff for the amount -1. obsolete_by comes between head and
// tail because its value depends on the peer.
const char *const BUILDING_TAIL = "00 00 3c 01 64"
                                  "01 39 03 ff ff 00 c8 7f c8 54 06 0d 1f ff"
                                  "00 48 61 72 62 6f 75 72 00";

// Sends one building to three kinds of peer. Two capability words matter: one decides whether the
// graphic tags travel, the other how obsolete_by is written.
TEST(RulesetPackets, BuildingListsEffectsAndObsoleteLast)
{
  packet_ruleset_building_fixture fx;
  FakeConn caps(wire_conn(ALL_CAPS));
  auto d = expect_golden(caps, fx.p, send_packet_ruleset_building,
                         hexbytes(std::string("00 36 40") + BUILDING_HEAD
                                  + " 2d " + BUILDING_TAIL
                                  + " 62 2e 68 00 2d 00 73 00 2d 00"));
  ASSERT_TRUE(d);
  ASSERT_NE(d->terr_gate, nullptr);
  EXPECT_EQ(d->terr_gate[0], T_OCEAN);
  EXPECT_EQ(d->terr_gate[1], T_LAST);
  EXPECT_EQ(d->spec_gate[0], S_RIVER);
  EXPECT_EQ(d->spec_gate[1], S_NO_SPECIAL);
  EXPECT_EQ(d->equiv_dupl[0], B_LAST);
  EXPECT_EQ(d->equiv_repl[0], 5);
  EXPECT_EQ(d->equiv_repl[1], B_LAST);
  EXPECT_EQ(d->effect[0].amount, -1);
  EXPECT_EQ(d->effect[0].aff_spec, 8191);
  EXPECT_EQ(d->effect[0].cond_eff, EFT_LAST);
  EXPECT_EQ(d->effect[1].type, EFT_LAST);
  EXPECT_EQ(d->obsolete_by, 45);
  EXPECT_EQ(d->helptext, nullptr);

  /* To a peer without obsolete_last an advance that does not exist travels
   * as 0, which that peer reads as "never" (200). */
  FakeConn old(wire_conn("+1.14.0"));
  // The result depends on the global game.num_tech_types: advance 45 must lie outside that count
  // here to be sent as 00.
  Bytes frame = hexbytes(std::string("00 30 40") + BUILDING_HEAD + " 00 "
                         + BUILDING_TAIL + " 73 00 2d 00");
  send_packet_ruleset_building(old.pc, &fx.p);
  EXPECT_EQ(hexstr(old.take()), hexstr(frame));
  // This round trip is not exact: 45 was set, 00 was sent, and the reader turns that into A_LAST.
  d = old.decode<struct packet_ruleset_building>(frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->obsolete_by, A_LAST);
  EXPECT_STREQ(d->graphic_str, "");
  EXPECT_STREQ(d->soundtag, "s");

  /* obsolete_last without tech_impr_gfx: the value unchanged, no tags. */
  FakeConn obsolete_last(wire_conn("obsolete_last"));
  d = expect_golden(obsolete_last, fx.p, send_packet_ruleset_building,
                    hexbytes(std::string("00 30 40") + BUILDING_HEAD + " 2d "
                             + BUILDING_TAIL + " 73 00 2d 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->obsolete_by, 45);
  EXPECT_STREQ(d->graphic_str, "");

  /* An advance that exists travels unchanged. */
  const int saved = game.num_tech_types;
  // With 89 advances, number 45 exists, so even the old peer gets 2d. The count is global, so it
  // is put back right after the send, before any check, to keep other tests unaffected.
  game.num_tech_types = 89;
  send_packet_ruleset_building(old.pc, &fx.p);
  game.num_tech_types = saved;
  EXPECT_EQ(hexstr(old.take()),
            hexstr(hexbytes(std::string("00 30 40") + BUILDING_HEAD + " 2d "
                            + BUILDING_TAIL + " 73 00 2d 00")));
}

// A null list is sent as count 0, just like a list holding only its end mark. The reader returns
// an array with the end mark in both cases, so code that walks a decoded list needs no null check.
TEST(RulesetPackets, BuildingWithoutEffectsOrListsDecodesToEndMarks)
{
  packet_ruleset_building_fixture fx;
  fx.p.terr_gate = nullptr;
  fx.p.spec_gate = nullptr;
  fx.p.equiv_dupl = nullptr;
  fx.p.equiv_repl = nullptr;
  fx.p.effect = nullptr;
  char help[] = "Ships.";
  fx.p.helptext = help;
  FakeConn caps(wire_conn(ALL_CAPS));
  Bytes frame = hexbytes("00 2c 40 24 14 c8 00 00 01 00 00 2d 00 00 3c 01 64"
                         "00" /* no effects */
                         "00 48 61 72 62 6f 75 72 00 62 2e 68 00 2d 00 73 00"
                         "2d 00 53 68 69 70 73 2e 00");
  send_packet_ruleset_building(caps.pc, &fx.p);
  EXPECT_EQ(hexstr(caps.take()), hexstr(frame));
  auto d = caps.decode<struct packet_ruleset_building>(frame);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->terr_gate[0], T_LAST);
  EXPECT_EQ(d->spec_gate[0], S_NO_SPECIAL);
  EXPECT_EQ(d->equiv_dupl[0], B_LAST);
  EXPECT_EQ(d->equiv_repl[0], B_LAST);
  EXPECT_EQ(d->effect[0].type, EFT_LAST);
  EXPECT_STREQ(d->helptext, "Ships.");
}

// Most of these bytes are one step past the highest accepted value. The LAST values themselves
// pass where they stand for "none": the good frame has 54 (84) in cond_eff, and 85 is refused as
// an effect type.
TEST(RulesetPackets, BuildingValuesItCannotHoldAreDropped)
{
  FakeConn caps(wire_conn(ALL_CAPS));
  const std::string good = std::string("00 36 40") + BUILDING_HEAD + " 2d "
                           + BUILDING_TAIL + " 62 2e 68 00 2d 00 73 00 2d 00";
  EXPECT_TRUE(caps.decode<struct packet_ruleset_building>(hexbytes(good)));
  struct {
    // Offset in the whole frame, header included. With the lists of BUILDING_HEAD, obsolete_by is
    // byte 15 and the effect starts at byte 22; changing a list length moves every later offset.
    int index;
    int value;
  } cases[] = {
      {3, 200},  /* id */
      {7, 14},   /* terrain gate entry past T_LAST */
      {11, 6},   /* equiv_range past IR_LAST */
      {15, 201}, /* obsolete_by */
      {22, 85},  /* effect type past EFT_LAST */
      {23, 6},   /* effect range past EFR_LAST */
      {27, 201}, /* cond_bldg */
      {31, 7},   /* aff_unit past UCL_LAST */
      {32, 14},  /* aff_terr past T_LAST */
  };
  for (const auto &c : cases) {
    Bytes frame = hexbytes(good);
    frame[c.index] = static_cast<unsigned char>(c.value);
    EXPECT_FALSE(caps.decode<struct packet_ruleset_building>(frame))
        << c.index << " = " << c.value;
    // A refused record is dropped without failing the connection: the whole frame is consumed, so
    // the next row can use the same connection.
    EXPECT_TRUE(caps.last_result());
    EXPECT_EQ(caps.pending_input(), 0);
  }
}

// Members left unset, such as the shield value, must appear as 0 in the frame, since the layout
// has fixed places and no field markers.
TEST(RulesetPackets, TerrainGolden)
{
  struct packet_ruleset_terrain p {};
  p.id = T_OCEAN;
  sz_strlcpy(p.terrain_name, "Ocean");
  p.movement_cost = 1;
  p.food = 1;
  p.trade = 2;
  sz_strlcpy(p.special_1_name, "Fish");
  p.food_special_1 = 3;
  p.trade_special_1 = 2;
  sz_strlcpy(p.special_2_name, "Whales");
  p.food_special_2 = 2;
  p.shield_special_2 = 1;
  p.trade_special_2 = 2;
  p.irrigation_result = T_LAST;
  p.mining_result = T_LAST;
  p.transform_result = T_SWAMP;
  p.transform_time = 36;
  sz_strlcpy(p.graphic_str, "t.o");
  sz_strlcpy(p.graphic_alt, "-");
  sz_strlcpy(p.special[0].graphic_str, "s.f");
  sz_strlcpy(p.special[0].graphic_alt, "-");
  sz_strlcpy(p.special[1].graphic_str, "s.w");
  sz_strlcpy(p.special[1].graphic_alt, "-");
  p.flags = uint64_t{1} << TER_NO_BARBS;
  char help[] = "Water";
  p.helptext = help;

  FrameBuilder f(PACKET_RULESET_TERRAIN);
  f.u8(7).str("Ocean").u8(1).u8(0).u8(1).u8(0).u8(2);
  f.str("Fish").u8(3).u8(0).u8(2).str("Whales").u8(2).u8(1).u8(2);
  // The two 13s are T_LAST for irrigation and mining, 10 is T_SWAMP as the transform result, and
  // 36 is the transform time.
  f.u8(0).u8(0).u8(13).u8(0).u8(0).u8(13).u8(0).u8(0).u8(10).u8(36);
  f.str("t.o").str("-").str("s.f").str("-").str("s.w").str("-");
  // The flags are eight bytes, lowest first, so bit 0 gives a leading 01.
  f.raw(hexbytes("01 00 00 00 00 00 00 00")).str("Water");
  FakeConn conn(wire_conn(ALL_CAPS));
  auto d = expect_golden(conn, p, send_packet_ruleset_terrain, f.build());
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->helptext, "Water");
  EXPECT_EQ(d->flags, uint64_t{1});
  EXPECT_STREQ(d->special[1].graphic_str, "s.w");

  Bytes bad = f.build();
  bad[3] = T_UNKNOWN; /* only the twelve real terrains */
  EXPECT_FALSE(conn.decode<struct packet_ruleset_terrain>(bad));
}

// The only optional part is the river help text at the end, which is recognised by bytes remaining
// after the last penalty.
TEST(RulesetPackets, TerrainControlWithOptionalRiverHelp)
{
  struct terrain_misc p {};
  p.river_style = R_AS_SPECIAL;
  p.may_road = p.may_irrigate = p.may_mine = p.may_transform = true;
  p.ocean_reclaim_requirement = 3;
  p.land_channel_requirement = 4;
  p.river_move_mode = RMV_FAST_STRICT;
  p.river_defense_bonus = 50;
  p.river_trade_incr = 1;
  // Listed in wire order and filled with 1 to 12, so two swapped members would show up in the
  // golden bytes. Each takes two bytes.
  int *values[] = {
      &p.fortress_defense_bonus,  &p.road_superhighway_trade_bonus,
      &p.rail_food_bonus,         &p.rail_shield_bonus,
      &p.rail_trade_bonus,        &p.farmland_supermarket_food_bonus,
      &p.pollution_food_penalty,  &p.pollution_shield_penalty,
      &p.pollution_trade_penalty, &p.fallout_food_penalty,
      &p.fallout_shield_penalty,  &p.fallout_trade_penalty};
  for (int i = 0; i < 12; i++) {
    *values[i] = i + 1;
  }
  const std::string head = "00 27 46 02 01 01 01 01 03 04 01 00 32 00 01"
                           "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08"
                           "00 09 00 0a 00 0b 00 0c";
  FakeConn conn(wire_conn(ALL_CAPS));
  auto d = expect_golden(conn, p, send_packet_ruleset_terrain_control,
                         hexbytes(head));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->river_help_text, nullptr);
  EXPECT_EQ(d->fallout_trade_penalty, 12);
  EXPECT_EQ(d->river_move_mode, RMV_FAST_STRICT);

  char help[] = "River.";
  p.river_help_text = help;
  Bytes with_help = hexbytes(head + "52 69 76 65 72 2e 00");
  // The length byte copied from head still says 39; the text adds 7 bytes, which makes 46, or
  // 0x2e.
  with_help[1] = 0x2e;
  d = expect_golden(conn, p, send_packet_ruleset_terrain_control, with_help);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->river_help_text, "River.");

  Bytes bad = hexbytes(head);
  bad[3] = 3; /* no such river style */
  EXPECT_FALSE(conn.decode<struct terrain_misc>(bad));
  bad = hexbytes(head);
  bad[10] = 4; /* no such river move mode */
  EXPECT_FALSE(conn.decode<struct terrain_misc>(bad));
}

// The frame is built first and decoded, then the decoded record is sent again and compared, which
// also covers members that have no check of their own.
TEST(RulesetPackets, GovernmentAndRulerTitle)
{
  /* The 41 rule values 1 to 41 in member order, from id on. */
  FrameBuilder f(PACKET_RULESET_GOVERNMENT);
  // Every byte has a different value, so a member read from the wrong place gets a wrong number:
  // rapture_size is the ninth member and must be 9.
  for (int i = 0; i < 41; i++) {
    f.u8(i + 1);
  }
  f.u16(0x0102).u8(1).u8(2).str("Despot").str("g.d").str("-");
  FakeConn conn(wire_conn(ALL_CAPS));
  auto d = conn.decode<struct packet_ruleset_government>(f.build());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, 1);
  EXPECT_EQ(d->required_tech, 2);
  EXPECT_EQ(d->rapture_size, 9);
  EXPECT_EQ(d->unit_gold_cost_factor, 13);
  EXPECT_EQ(d->free_gold, 17);
  EXPECT_EQ(d->celeb_food_before_penalty, 23);
  EXPECT_EQ(d->celeb_food_bonus, 29);
  EXPECT_EQ(d->corruption_level, 30);
  EXPECT_EQ(d->corruption_max_distance_cap, 35);
  EXPECT_EQ(d->waste_max_distance_cap, 41);
  EXPECT_EQ(d->flags, 0x0102);
  EXPECT_EQ(d->num_ruler_titles, 2);
  EXPECT_STREQ(d->graphic_str, "g.d");
  EXPECT_EQ(d->helptext, nullptr);
  // Sending back alone would miss two members swapped in both reader and writer; the value checks
  // above catch that for the members they name.
  send_packet_ruleset_government(conn.pc, d.get());
  EXPECT_EQ(hexstr(conn.take()), hexstr(f.build()));
  Bytes bad = f.build();
  bad[3] = G_MAGIC;
  EXPECT_FALSE(conn.decode<struct packet_ruleset_government>(bad));

  struct packet_ruleset_government_ruler_title t {};
  t.gov = 1;
  t.id = 0;
  t.nation = 200;
  sz_strlcpy(t.male_title, "King");
  sz_strlcpy(t.female_title, "Queen");
  expect_golden(
      conn, t, send_packet_ruleset_government_ruler_title,
      hexbytes("00 11 48 01 00 c8 4b 69 6e 67 00 51 75 65 65 6e 00"));
}

// Class and legend follow the advance list only for peers that support them. The leader list
// carries its own count, which may be larger than the record can hold.
TEST(RulesetPackets, NationClassLegendAndLeaderCount)
{
  struct packet_ruleset_nation p {};
  p.id = 3;
  sz_strlcpy(p.name, "Gaul");
  sz_strlcpy(p.name_plural, "Gauls");
  sz_strlcpy(p.graphic_str, "f.g");
  sz_strlcpy(p.graphic_alt, "-");
  p.leader_count = 2;
  sz_strlcpy(p.leader_name[0], "Ver");
  p.leader_sex[0] = true;
  sz_strlcpy(p.leader_name[1], "Bo");
  p.city_style = 1;
  for (int &t : p.init_techs) {
    t = A_LAST;
  }
  p.init_techs[0] = 5;
  sz_strlcpy(p.class_, "Old");
  sz_strlcpy(p.legend, "Long ago.");
  // Each leader is a name followed by one byte for the sex: "Ver" 01, "Bo" 00. Then come city
  // style 01 and the advance list 05 c8.
  const std::string body = "03 47 61 75 6c 00 47 61 75 6c 73 00 66 2e 67 00"
                           "2d 00 02 56 65 72 00 01 42 6f 00 00 01 05 c8";

  FakeConn caps(wire_conn(ALL_CAPS));
  auto d =
      expect_golden(caps, p, send_packet_ruleset_nation,
                    hexbytes("00 30 4c" + body
                             + "4f 6c 64 00 4c 6f 6e 67 20 61 67 6f 2e 00"));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->legend, "Long ago.");
  EXPECT_TRUE(d->leader_sex[0]);
  EXPECT_STREQ(d->leader_name[1], "Bo");
  EXPECT_EQ(d->init_techs[1], A_LAST);

  FakeConn plain(wire_conn("+1.14.0"));
  d = expect_golden(plain, p, send_packet_ruleset_nation,
                    hexbytes("00 22 4c" + body));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->class_, "");
  EXPECT_STREQ(d->legend, "");

  /* 250 leaders are read as 200. */
  FrameBuilder f(PACKET_RULESET_NATION);
  f.u8(3).str("G").str("Gs").str("f").str("-").u8(250);
  // All 250 entries are really in the frame, so the 50 surplus ones lie between the last stored
  // leader and the city style; the reader has to step over them.
  for (int i = 0; i < 250; i++) {
    f.str("").u8(i % 2);
  }
  f.u8(1).u8(A_LAST);
  auto many = plain.decode<struct packet_ruleset_nation>(f.build());
  ASSERT_TRUE(many);
  EXPECT_EQ(many->leader_count, 200);
  // Index 199 is the last one kept; 199 % 2 is 1, so its sex byte was set.
  EXPECT_TRUE(many->leader_sex[199]);
}

TEST(RulesetPackets, CityStyleAndGameRules)
{
  FakeConn conn(wire_conn(ALL_CAPS));
  struct packet_ruleset_city c {};
  c.style_id = 2;
  c.techreq = 30;
  // Sent as two bytes, ff ff, and read back with its sign.
  c.replaced_by = -1;
  sz_strlcpy(c.name, "C");
  sz_strlcpy(c.graphic, "c.g");
  sz_strlcpy(c.graphic_alt, "-");
  sz_strlcpy(c.citizens_graphic, "cz");
  sz_strlcpy(c.citizens_graphic_alt, "-");
  auto d =
      expect_golden(conn, c, send_packet_ruleset_city,
                    hexbytes("00 14 4e 02 1e ff ff 43 00 63 2e 67 00 2d 00"
                             "63 7a 00 2d 00"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->replaced_by, -1);

  struct packet_ruleset_game g {};
  g.min_city_center_food = 1;
  g.min_city_center_shield = 1;
  g.min_dist_bw_cities = 2;
  g.init_vis_radius_sq = 5;
  g.pillage_select = true;
  g.granary_food_ini = 1;
  g.granary_food_inc = 100;
  g.tech_cost_style = 1;
  for (int &t : g.global_init_techs) {
    t = A_LAST;
  }
  auto gd =
      expect_golden(conn, g, send_packet_ruleset_game,
                    hexbytes("00 10 51 01 01 00 02 05 00 01 00 01 64 01 00"
                             "c8"));
  ASSERT_TRUE(gd);
  EXPECT_EQ(gd->global_init_techs[9], A_LAST);
  EXPECT_TRUE(gd->pillage_select);

  /* A technology list of ten without the end mark is sent in full. */
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    g.global_init_techs[i] = i + 1;
  }
  // The twelve rule bytes are the same as before; ten entries replace the single end mark, so the
  // length goes from 16 to 25 (0x19).
  gd = expect_golden(conn, g, send_packet_ruleset_game,
                     hexbytes("00 19 51 01 01 00 02 05 00 01 00 01 64 01 00"
                              "01 02 03 04 05 06 07 08 09 0a"));
  ASSERT_TRUE(gd);
  EXPECT_EQ(gd->global_init_techs[9], 10);
  // c9 is 201, one above A_LAST, so it is neither an advance nor the end mark.
  EXPECT_FALSE(conn.decode<struct packet_ruleset_game>(
      hexbytes("00 10 51 01 01 00 02 05 00 01 00 01 64 01 00 c9")));
}

} // namespace
