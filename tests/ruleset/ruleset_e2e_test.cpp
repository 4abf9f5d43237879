/* The rules as clients receive them when the operator starts a game: the
 * real zyrserver with the default ruleset, and test clients. */
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "packets.h"
#include "terrain.h"

namespace {

/* The ruleset packets the control packet announces, in the order they
 * must come; the governments' packets give their own title counts. */
class RulesetOrder {
public:
  explicit RulesetOrder(const packet_ruleset_control &c) : control_(c) {}

  /* Checks the packets from the control packet on. */
  void check(const std::vector<e2e::Packet> &p) const
  {
    size_t i = 0;

    auto expect = [&](int type, int count, const char *what) {
      for (int n = 0; n < count; n++, i++) {
        ASSERT_LT(i, p.size()) << what << " " << n;
        ASSERT_EQ(p[i].type, type) << what << " " << n << " at " << i;
      }
    };
    expect(PACKET_RULESET_CONTROL, 1, "control");
    expect(PACKET_RULESET_GAME, 1, "game");
    expect(PACKET_RULESET_TECH, control_.num_tech_types, "tech");
    for (int g = 0; g < control_.government_count; g++) {
      ASSERT_LT(i, p.size());
      ASSERT_EQ(p[i].type, PACKET_RULESET_GOVERNMENT) << "government " << g;
      const auto &gov = p[i].as<packet_ruleset_government>();
      EXPECT_EQ(gov.id, g);
      i++;
      for (int t = 0; t < gov.num_ruler_titles; t++, i++) {
        ASSERT_LT(i, p.size());
        ASSERT_EQ(p[i].type, PACKET_RULESET_GOVERNMENT_RULER_TITLE);
        EXPECT_EQ(p[i].as<packet_ruleset_government_ruler_title>().id, t);
      }
    }
    expect(PACKET_RULESET_UNIT, control_.num_unit_types, "unit");
    expect(PACKET_RULESET_TERRAIN_CONTROL, 1, "terrain control");
    expect(PACKET_RULESET_TERRAIN, T_COUNT, "terrain");
    expect(PACKET_RULESET_BUILDING, control_.num_impr_types, "building");
    expect(PACKET_RULESET_NATION, control_.nation_count, "nation");
    expect(PACKET_RULESET_CITY, control_.style_count, "city style");
    EXPECT_EQ(i, p.size());
  }

private:
  packet_ruleset_control control_;
};

/* The packets from the control packet to the last city style. */
std::vector<e2e::Packet> rules_of(e2e::Client &client)
{
  std::vector<e2e::Packet> out;
  auto control = client.wait_for(PACKET_RULESET_CONTROL, 20000);

  if (!control) {
    ADD_FAILURE() << "no ruleset control packet";
    return out;
  }
  out.push_back(*control);
  for (;;) {
    auto p = client.next(2000);

    if (!p) {
      break;
    }
    out.push_back(*p);
    if (p->type == PACKET_RULESET_CITY
        && p->as<packet_ruleset_city>().style_id
               == control->as<packet_ruleset_control>().style_count - 1) {
      break;
    }
  }
  return out;
}

TEST(RulesetAtGameStart, EveryClientGetsTheRulesInOrder)
{
  const std::string data = std::string(ZYR_SOURCE_DIR) + "/data";

  setenv("QUORVAN_PATH", data.c_str(), 1);
  /* At the verbose level the loader reports every unused entry. */
  e2e::Server server({"--debug", "3"});
  ASSERT_TRUE(server.started()) << server.output();

  e2e::Client alice, bob;
  ASSERT_TRUE(alice.connect(server.port()));
  ASSERT_TRUE(alice.login(e2e::full_length_name("alice"), "secret1").accepted)
      << server.output();
  ASSERT_TRUE(bob.connect(server.port()));
  ASSERT_TRUE(bob.login(e2e::full_length_name("bob"), "secret2").accepted)
      << server.output();

  server.console("start");
  std::vector<e2e::Packet> a = rules_of(alice);
  std::vector<e2e::Packet> b = rules_of(bob);
  ASSERT_FALSE(a.empty()) << server.output();
  ASSERT_FALSE(b.empty()) << server.output();

  const auto &control = a[0].as<packet_ruleset_control>();
  EXPECT_EQ(control.num_impr_types, 68);
  EXPECT_EQ(control.playable_nation_count + 1, control.nation_count);
  EXPECT_GE(control.playable_nation_count, 30);
  RulesetOrder(control).check(a);
  RulesetOrder(control).check(b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].type, b[i].type) << i;
  }
  EXPECT_TRUE(server.running()) << server.output();

  /* The server loaded the default ruleset without an error or an unused
   * entry. */
  const std::string out = server.output();
  EXPECT_NE(out.find("Loading rulesets"), std::string::npos) << out;
  /* A verbose line of the loader: the level took effect. */
  EXPECT_NE(out.find("There are "
                     + std::to_string(control.playable_nation_count)
                     + " nations defined"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("nused entr"), std::string::npos) << out;
  EXPECT_EQ(out.find("default ruleset directory"), std::string::npos) << out;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("0: ", 0) == 0 || line.rfind("1: ", 0) == 0) {
      EXPECT_EQ(line.find(".ruleset"), std::string::npos) << line;
    }
  }
}

} // namespace
