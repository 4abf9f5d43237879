/* Ruleset transmission: connections on socket pairs receive the ruleset
 * packets of the small ruleset, which the client side decodes again. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capstr.h"
#include "client_decode.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "nation.h"
#include "packets.h"
#include "ruleset.h"
#include "ruleset_test_util.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

// Loads the altered small ruleset before each test, so the tests can send at once and compare the
// decoded packets with the tables in memory.
class RulesetSend : public RulesetTest {
protected:
  void SetUp() override
  {
    RulesetTest::SetUp();
    // A fatal failure in the base SetUp() only returns from that function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure()) {
      return;
    }
    RulesetTexts texts = mini_ruleset();

    /* A second nation-specific title for the Monarchy, and a name with a
     * translation qualifier. */
    replace_once(texts["nations"], "city_style = \"Classical\"",
                 "city_style = \"Classical\"\n"
                 "ruler_titles0.government = \"Monarchy\"\n"
                 "ruler_titles0.male_title = \"Oba\"\n"
                 "ruler_titles0.female_title = \"Iyoba\"");
    replace_once(texts["units"], "name = \"Explorer\"",
                 "name = \"?unit:Explorer\"");
    // The texts must be final at this point, as the loader reads the written files and not the
    // map.
    use_mini(texts);
    load_rulesets();
    team_init();
    // The control packet carries the team names, so one team is made for the contents test to
    // find.
    team_add_player(&game.players[0], "Blue");
  }
};

TEST_F(RulesetSend, PacketsInOrderToEveryConnection)
{
  FakeConn a(ruleset_peer()), b(ruleset_peer());
  struct conn_list dest;

  conn_list_init(&dest);
  conn_list_insert_back(&dest, a.pc);
  conn_list_insert_back(&dest, b.pc);
  send_rulesets(&dest);
  // The list lives on the stack, so its links are removed before it goes out of scope while the
  // connections live on.
  conn_list_unlink_all(&dest);

  /* The buffering bracket is closed again. */
  EXPECT_EQ(a.pc->send_buffer->do_buffer_sends, 0);
  EXPECT_EQ(b.pc->send_buffer->do_buffer_sends, 0);

  Bytes bytes_a = a.take();
  Bytes bytes_b = b.take();
  EXPECT_EQ(bytes_a, bytes_b);

  std::vector<Decoded> packets = decode_all(bytes_a);
  std::vector<int> expected = expected_ruleset_types();
  ASSERT_EQ(types_of(packets), expected);
  // The expected list is built from the loaded tables, so a table loaded too short would shorten
  // both sides alike. This fixed sum of 110 catches that: control and game, six advances, three
  // governments with 1, 1 and 3 titles, seven units, terrain control, twelve terrains, 68
  // buildings, three nations and three city styles.
  EXPECT_EQ(expected.size(),
            2u + 6 + (1 + 1) + (1 + 1) + (1 + 3) + 7 + 1 + 12 + 68 + 3 + 3);

  ASSERT_EQ(a.sent.size(), expected.size());
  for (const Sent &s : a.sent) {
    EXPECT_LT(s.size, MAX_LEN_PACKET) << "packet type " << s.type;
  }
}

TEST_F(RulesetSend, ContentsOfThePackets)
{
  FakeConn a(ruleset_peer());

  send_rulesets(a.pc->self);
  std::vector<Decoded> packets = decode_all(a.take());
  // This check must be fatal: as<>() casts without looking at the type, so a packet out of place
  // would be read as the wrong struct below.
  ASSERT_EQ(types_of(packets), expected_ruleset_types());
  // The index runs once through all the packets. Each section has to consume exactly its own, or
  // every later section reads shifted data.
  size_t i = 0;

  const auto &control = packets[i++].as<packet_ruleset_control>();
  EXPECT_EQ(control.aqueduct_size, 8);
  EXPECT_EQ(control.sewer_size, 12);
  EXPECT_EQ(control.add_to_size_limit, 8);
  EXPECT_EQ(control.num_unit_types, 7);
  EXPECT_EQ(control.num_impr_types, 68);
  // The count takes in "None" at 0 and Zeta at 5, besides the four advances of the game.
  EXPECT_EQ(control.num_tech_types, 6);
  EXPECT_EQ(control.rtech.cathedral_plus, 3);
  EXPECT_EQ(control.rtech.partisan_req[0], 2);
  // A_LAST ends the list after its single entry, advance 2.
  EXPECT_EQ(control.rtech.partisan_req[1], A_LAST);
  EXPECT_EQ(control.government_count, 3);
  EXPECT_EQ(control.default_government, 1);
  EXPECT_EQ(control.government_when_anarchy, 0);
  EXPECT_EQ(control.nation_count, 3);
  EXPECT_EQ(control.playable_nation_count, 2);
  EXPECT_EQ(control.style_count, 3);
  EXPECT_EQ(control.borders, game.borders);
  EXPECT_STREQ(control.team_name[team_find_by_name("Blue")], "Blue");
  EXPECT_STREQ(control.team_name[MAX_NUM_TEAMS - 1], "");

  const auto &rgame = packets[i++].as<packet_ruleset_game>();
  EXPECT_EQ(rgame.init_vis_radius_sq, 5);
  EXPECT_EQ(rgame.hut_overflight, 2);
  EXPECT_TRUE(rgame.pillage_select);
  EXPECT_EQ(rgame.tech_leakage, 2);
  // The end marker in the first place means an empty list.
  EXPECT_EQ(rgame.global_init_techs[0], A_LAST);

  /* Every advance from "None" on, the one not in the game too. */
  for (int t = 0; t < 6; t++) {
    const auto &tech = packets[i++].as<packet_ruleset_tech>();

    EXPECT_EQ(tech.id, t);
    EXPECT_STREQ(tech.name, advances[t].name_orig);
    // Advance 3 names two requirements, yet num_reqs is 3, so that field is not the number of
    // entries in req.
    if (t == 3) {
      EXPECT_EQ(tech.req[0], 1);
      EXPECT_EQ(tech.req[1], 2);
      EXPECT_EQ(tech.num_reqs, 3);
    }
    if (t == 5) {
      EXPECT_STREQ(tech.name, "Zeta");
      EXPECT_EQ(tech.req[0], A_LAST);
      EXPECT_EQ(tech.req[1], A_LAST);
    }
  }

  /* Each government, then its titles numbered from 0. */
  for (int g = 0; g < 3; g++) {
    const auto &gov = packets[i++].as<packet_ruleset_government>();

    EXPECT_EQ(gov.id, g);
    EXPECT_STREQ(gov.name, governments[g].name_orig);
    EXPECT_EQ(gov.num_ruler_titles, governments[g].num_ruler_titles);
    if (g == 2) {
      EXPECT_EQ(gov.max_rate, 70);
      EXPECT_EQ(gov.corruption_max_distance_cap, 30);
      EXPECT_EQ(gov.flags, static_cast<int>(governments[2].flags));
      ASSERT_NE(gov.helptext, nullptr);
      EXPECT_STREQ(gov.helptext, "A crown.");
    }
    // The title count of this packet tells how many title packets follow before the next
    // government, so the index moves by one plus that count.
    for (int j = 0; j < gov.num_ruler_titles; j++) {
      const auto &title =
          packets[i++].as<packet_ruleset_government_ruler_title>();

      EXPECT_EQ(title.gov, g);
      EXPECT_EQ(title.id, j);
    }
  }
  // The index now stands one past the last title of government 2, so the packet before it is that
  // government's last title, the one added in SetUp().
  const auto &oba = packets[i - 1].as<packet_ruleset_government_ruler_title>();
  EXPECT_EQ(oba.nation, 1);
  EXPECT_STREQ(oba.male_title, "Oba");
  EXPECT_STREQ(oba.female_title, "Iyoba");

  for (int u = 0; u < 7; u++) {
    const auto &unit = packets[i++].as<packet_ruleset_unit>();

    EXPECT_EQ(unit.id, u);
    EXPECT_EQ(unit.hp, unit_types[u].hp);
    EXPECT_EQ(unit.flags, unit_types[u].flags);
    EXPECT_EQ(unit.roles, unit_types[u].roles);
    if (u == 3) {
      /* The untranslated name travels; the client translates. */
      EXPECT_STREQ(unit.name, "?unit:Explorer");
      EXPECT_STREQ(unit_types[u].name, "Explorer");
    }
    if (u == 6) {
      EXPECT_EQ(unit.paratroopers_range, 10);
      EXPECT_EQ(unit.paratroopers_mr_req, 3);
    }
    // Both cases of the field are covered: unit 1 is replaced by unit 2, and unit 2 by none, which
    // travels as -1.
    if (u == 1) {
      EXPECT_EQ(unit.obsoleted_by, 2);
    }
    if (u == 2) {
      EXPECT_EQ(unit.obsoleted_by, -1);
    }
  }

  // This packet is decoded straight into terrain_misc, with no packet struct of its own.
  const auto &tc = packets[i++].as<terrain_misc>();
  EXPECT_EQ(tc.river_style, R_AS_SPECIAL);
  EXPECT_EQ(tc.river_move_mode, RMV_FAST_STRICT);
  EXPECT_EQ(tc.rail_shield_bonus, 50);

  for (int t = 0; t < T_COUNT; t++) {
    const auto &terrain = packets[i++].as<packet_ruleset_terrain>();

    EXPECT_EQ(terrain.id, t);
    EXPECT_STREQ(terrain.terrain_name, tile_types[t].terrain_name_orig);
    EXPECT_EQ(terrain.irrigation_result, tile_types[t].irrigation_result);
    EXPECT_EQ(terrain.movement_cost, tile_types[t].movement_cost);
    if (t == T_HILLS) {
      EXPECT_STREQ(terrain.special_1_name, "Hills Gem");
      // A terrain may name itself as its irrigation result, and this must arrive as its own id.
      EXPECT_EQ(terrain.irrigation_result, T_HILLS);
    }
  }

  for (int b = 0; b < 68; b++) {
    const auto &building = packets[i++].as<packet_ruleset_building>();

    EXPECT_EQ(building.id, b);
    EXPECT_STREQ(building.name, improvement_types[b].name_orig);
    EXPECT_EQ(building.is_wonder, improvement_types[b].is_wonder);
    // The cost differs for each building, 40 for the first and 107 for the last, so packets with
    // swapped contents would show.
    EXPECT_EQ(building.build_cost, 40 + b);
    // End markers in the first entries stand for empty lists of terrains and effects.
    EXPECT_EQ(building.terr_gate[0], T_LAST);
    EXPECT_EQ(building.effect[0].type, EFT_LAST);
  }

  for (int n = 0; n < 3; n++) {
    const auto &nation = packets[i++].as<packet_ruleset_nation>();

    EXPECT_EQ(nation.id, n);
    EXPECT_STREQ(nation.name, nations[n].name_orig);
    EXPECT_EQ(nation.leader_count, nations[n].leader_count);
    EXPECT_EQ(nation.city_style, nations[n].city_style);
    if (n == 0) {
      EXPECT_STREQ(nation.name_plural, "Northmen");
      EXPECT_STREQ(nation.leader_name[1], "Sigrid");
      EXPECT_FALSE(nation.leader_sex[1]);
      EXPECT_STREQ(nation.class_, "Test");
      EXPECT_STREQ(nation.legend, "They came from the north.");
      EXPECT_STREQ(nation.graphic_str, "f.north");
    }
    if (n == 1) {
      // Nation 1 starts with advance 1 alone; the marker after it ends the list.
      EXPECT_EQ(nation.init_techs[0], 1);
      EXPECT_EQ(nation.init_techs[1], A_LAST);
    }
  }

  for (int s = 0; s < 3; s++) {
    const auto &style = packets[i++].as<packet_ruleset_city>();

    EXPECT_EQ(style.style_id, s);
    EXPECT_STREQ(style.name, city_styles[s].name_orig);
    EXPECT_EQ(style.techreq, city_styles[s].techreq);
    EXPECT_EQ(style.replaced_by, city_styles[s].replaced_by);
  }
  // Nothing may follow the last city style.
  EXPECT_EQ(i, packets.size());
}

/* A connection that joins later (an observer of the running game) gets
 * the very same bytes as the connections at game start. */
TEST_F(RulesetSend, LateJoinerGetsTheSameRules)
{
  FakeConn at_start(ruleset_peer()), later(ruleset_peer());

  send_rulesets(at_start.pc->self);
  // The first bytes are taken before the second send, so the two transmissions are separate.
  // Comparing raw bytes also shows that the first one left nothing behind that changes the next.
  Bytes first = at_start.take();
  send_rulesets(later.pc->self);
  EXPECT_EQ(later.take(), first);
}

/* Inside an outer buffering bracket (a request being handled) the rules
 * stay buffered until that bracket ends. */
TEST_F(RulesetSend, NestedInOuterBracket)
{
  FakeConn a(ruleset_peer());

  connection_do_buffer(a.pc);
  send_rulesets(a.pc->self);
  // The field counts open brackets. It is 1 after the outer call and must be 1 again once
  // send_rulesets() has closed its own; 0 would mean that the inner bracket had ended the outer
  // one.
  EXPECT_EQ(a.pc->send_buffer->do_buffer_sends, 1);
  connection_do_unbuffer(a.pc);
  EXPECT_EQ(types_of(decode_all(a.take())), expected_ruleset_types());
}

} // namespace
