/* Every number of every file of the default ruleset, corrupted in turn:
 * set to a huge value (the largest int, and a number beyond any int), to a
 * negative value, and to something that is no whole number.  The loader
 * must refuse each one, naming the file, the section and the entry, or
 * load rules that still travel to the clients unchanged; it must never
 * crash, hang or trip the sanitizers.  Each number's lowest and highest
 * accepted values are loaded and sent too.
 *
 * The loader runs in this process: refusals come back as exceptions
 * instead of ending the program, and only the pass of the changed file
 * runs again for each case, so the whole table stays quick.  The real
 * server runs a few of these cases end to end (tests/e2e_game). */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "city.h"
#include "client_decode.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "packets.h"
#include "registry.h"
#include "ruleset.h"
#include "ruleset_internal.h"
#include "ruleset_test_util.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

/* Aborted loads leave their temporary arrays behind; they are no leaks of
 * the server, which ends at a refusal. */
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

struct Refusal {
  std::string message;
};

[[noreturn]] void throw_refusal(const char *message)
{
  throw Refusal{message};
}

/* The passes of one ruleset file. */
struct Kind {
  const char *name;
  void (*names)(struct section_file *);
  void (*details)(struct section_file *);
};

void no_names(struct section_file *) {}
/* The file stays with the test: the pass reads the written copy. */
void game_details(struct section_file *)
{
  load_ruleset_game();
}

std::string read_whole_file(const std::string &name)
{
  std::string text;
  FILE *fp = fopen(name.c_str(), "r");
  char buf[4096];
  size_t n;

  while (fp && (n = fread(buf, 1, sizeof(buf), fp)) > 0) {
    text.append(buf, n);
  }
  if (fp) {
    fclose(fp);
  }
  return text;
}

const Kind kinds[] = {
    {"techs", load_tech_names, load_ruleset_techs},
    {"buildings", load_building_names, load_ruleset_buildings},
    {"governments", load_government_names, load_ruleset_governments},
    {"units", load_unit_names, load_ruleset_units},
    {"terrain", load_terrain_names, load_ruleset_terrain},
    {"cities", load_citystyle_names, load_ruleset_cities},
    {"nations", load_nation_names, load_ruleset_nations},
    /* The game file is read by its pass itself: the changed file is
     * written for it. */
    {"game", no_names, game_details},
};

enum class Corruption {
  LARGEST_INT,
  BEYOND_INT,
  NEGATIVE,
  NOT_A_NUMBER,
  EDGES
};

const char *corruption_name(Corruption c)
{
  switch (c) {
  case Corruption::LARGEST_INT:
    return "LargestInt";
  case Corruption::BEYOND_INT:
    return "BeyondInt";
  case Corruption::NEGATIVE:
    return "Negative";
  case Corruption::NOT_A_NUMBER:
    return "NotANumber";
  case Corruption::EDGES:
    return "LowestAndHighest";
  }
  return "?";
}

/* One number of a file, by its section and its name there. */
struct Number {
  std::string section;
  std::string name;
};

std::vector<Number> numbers_of(struct section_file *file)
{
  std::vector<Number> found;

  section_list_iterate(file->sections, psection) {
    entry_list_iterate(psection->entries, pentry) {
      if (pentry->svalue == nullptr) {
        found.push_back({psection->name, pentry->name});
      }
    } entry_list_iterate_end;
  } section_list_iterate_end;
  return found;
}

struct entry *entry_of(struct section_file *file, const Number &n)
{
  struct entry *found = nullptr;

  section_list_iterate(file->sections, psection) {
    if (n.section == psection->name) {
      entry_list_iterate(psection->entries, pentry) {
        if (n.name == pentry->name) {
          found = pentry;
        }
      } entry_list_iterate_end;
    }
  } section_list_iterate_end;
  return found;
}

/* What the tokenizer makes of each corruption, put into the entry. */
void corrupt(struct entry *e, Corruption c)
{
  switch (c) {
  case Corruption::LARGEST_INT:
    e->ivalue = INT_MAX; /* 2147483647 */
    break;
  case Corruption::BEYOND_INT:
    e->ivalue = 0; /* 99999999999: logged, read as 0 and marked */
    e->bad_integer = true;
    break;
  case Corruption::NEGATIVE:
    e->ivalue = -1;
    break;
  case Corruption::NOT_A_NUMBER:
    e->svalue = const_cast<char *>("1.5");
    break;
  case Corruption::EDGES:
    break;
  }
}

/* The same corruption as the file's text says it. */
const char *corrupt_text(Corruption c)
{
  switch (c) {
  case Corruption::LARGEST_INT:
    return "2147483647";
  case Corruption::BEYOND_INT:
    return "99999999999";
  case Corruption::NEGATIVE:
    return "-1";
  case Corruption::NOT_A_NUMBER:
    return "\"1.5\"";
  case Corruption::EDGES:
    break;
  }
  return "";
}

/* "effect3.amount" and "effect0.amount" are the same kind of number. */
std::string number_key(const std::string &file, const Number &n)
{
  std::string key =
      file + ":" + n.section.substr(0, n.section.find('_')) + ".";

  for (size_t i = 0; i < n.name.size(); i++) {
    const bool index =
        isdigit(static_cast<unsigned char>(n.name[i]))
        && n.name.find('.', i) != std::string::npos
        && n.name.find_first_not_of("0123456789", i) == n.name.find('.', i);
    if (!index) {
      key += n.name[i];
    }
  }
  return key;
}

/* The ruleset packets decode to the loaded numbers: none was cut by its
 * field on the wire, none was dropped by the receiver's checks. */
void expect_rules_survive_the_wire(const std::string &trace)
{
  FakeConn peer(ruleset_peer());
  struct conn_list dest;

  conn_list_init(&dest);
  conn_list_insert_back(&dest, peer.pc);
  send_rulesets(&dest);
  conn_list_unlink_all(&dest);

  const std::vector<Decoded> packets = decode_all(peer.take());

  ASSERT_EQ(types_of(packets), expected_ruleset_types()) << trace;

#define SAME(got, want) EXPECT_EQ(got, want) << trace << ": " #want
  for (const Decoded &d : packets) {
    switch (d.type) {
    case PACKET_RULESET_CONTROL: {
      const auto &p = d.as<packet_ruleset_control>();
      SAME(p.aqueduct_size, game.aqueduct_size);
      SAME(p.sewer_size, game.sewer_size);
      SAME(p.add_to_size_limit, game.add_to_size_limit);
      break;
    }
    case PACKET_RULESET_GAME: {
      const auto &p = d.as<packet_ruleset_game>();
      const struct zyr_rgame &r = game.rgame;
      SAME(p.min_city_center_food, r.min_city_center_food);
      SAME(p.min_city_center_shield, r.min_city_center_shield);
      SAME(p.min_city_center_trade, r.min_city_center_trade);
      SAME(p.min_dist_bw_cities, r.min_dist_bw_cities);
      SAME(p.init_vis_radius_sq, r.init_vis_radius_sq);
      SAME(p.pillage_select, r.pillage_select);
      SAME(p.granary_food_ini, r.granary_food_ini);
      SAME(p.granary_food_inc, r.granary_food_inc);
      SAME(p.tech_cost_style, r.tech_cost_style);
      SAME(p.tech_leakage, r.tech_leakage);
      break;
    }
    case PACKET_RULESET_TECH: {
      const auto &p = d.as<packet_ruleset_tech>();
      SAME(p.preset_cost, advances[p.id].preset_cost);
      break;
    }
    case PACKET_RULESET_GOVERNMENT: {
      const auto &p = d.as<packet_ruleset_government>();
      const struct government &g = governments[p.id];
      SAME(p.max_rate, g.max_rate);
      SAME(p.civil_war, g.civil_war);
      SAME(p.martial_law_max, g.martial_law_max);
      SAME(p.martial_law_per, g.martial_law_per);
      SAME(p.empire_size_mod, g.empire_size_mod);
      SAME(p.empire_size_inc, g.empire_size_inc);
      SAME(p.rapture_size, g.rapture_size);
      SAME(p.unit_happy_cost_factor, g.unit_happy_cost_factor);
      SAME(p.unit_shield_cost_factor, g.unit_shield_cost_factor);
      SAME(p.unit_food_cost_factor, g.unit_food_cost_factor);
      SAME(p.unit_gold_cost_factor, g.unit_gold_cost_factor);
      SAME(p.free_happy, g.free_happy);
      SAME(p.free_shield, g.free_shield);
      SAME(p.free_food, g.free_food);
      SAME(p.free_gold, g.free_gold);
      SAME(p.trade_before_penalty, g.trade_before_penalty);
      SAME(p.shields_before_penalty, g.shields_before_penalty);
      SAME(p.food_before_penalty, g.food_before_penalty);
      SAME(p.celeb_trade_before_penalty, g.celeb_trade_before_penalty);
      SAME(p.celeb_shields_before_penalty, g.celeb_shields_before_penalty);
      SAME(p.celeb_food_before_penalty, g.celeb_food_before_penalty);
      SAME(p.trade_bonus, g.trade_bonus);
      SAME(p.shield_bonus, g.shield_bonus);
      SAME(p.food_bonus, g.food_bonus);
      SAME(p.celeb_trade_bonus, g.celeb_trade_bonus);
      SAME(p.celeb_shield_bonus, g.celeb_shield_bonus);
      SAME(p.celeb_food_bonus, g.celeb_food_bonus);
      SAME(p.corruption_level, g.corruption_level);
      SAME(p.corruption_modifier, g.corruption_modifier);
      SAME(p.fixed_corruption_distance, g.fixed_corruption_distance);
      SAME(p.corruption_distance_factor, g.corruption_distance_factor);
      SAME(p.extra_corruption_distance, g.extra_corruption_distance);
      SAME(p.corruption_max_distance_cap, g.corruption_max_distance_cap);
      SAME(p.waste_level, g.waste_level);
      SAME(p.waste_modifier, g.waste_modifier);
      SAME(p.fixed_waste_distance, g.fixed_waste_distance);
      SAME(p.waste_distance_factor, g.waste_distance_factor);
      SAME(p.extra_waste_distance, g.extra_waste_distance);
      SAME(p.waste_max_distance_cap, g.waste_max_distance_cap);
      break;
    }
    case PACKET_RULESET_UNIT: {
      const auto &p = d.as<packet_ruleset_unit>();
      const struct unit_type &u = unit_types[p.id];
      SAME(p.build_cost, u.build_cost);
      SAME(p.pop_cost, u.pop_cost);
      SAME(p.attack_strength, u.attack_strength);
      SAME(p.defense_strength, u.defense_strength);
      SAME(p.move_rate, u.move_rate);
      SAME(p.vision_range, u.vision_range);
      SAME(p.transport_capacity, u.transport_capacity);
      SAME(p.hp, u.hp);
      SAME(p.firepower, u.firepower);
      SAME(p.fuel, u.fuel);
      SAME(p.happy_cost, u.happy_cost);
      SAME(p.shield_cost, u.shield_cost);
      SAME(p.food_cost, u.food_cost);
      SAME(p.gold_cost, u.gold_cost);
      SAME(p.paratroopers_range, u.paratroopers_range);
      SAME(p.paratroopers_mr_req, u.paratroopers_mr_req);
      SAME(p.paratroopers_mr_sub, u.paratroopers_mr_sub);
      break;
    }
    case PACKET_RULESET_TERRAIN_CONTROL: {
      const auto &p = d.as<terrain_misc>();
      const struct terrain_misc &t = terrain_control;
      SAME(p.river_style, t.river_style);
      SAME(p.may_road, t.may_road);
      SAME(p.may_irrigate, t.may_irrigate);
      SAME(p.may_mine, t.may_mine);
      SAME(p.may_transform, t.may_transform);
      SAME(p.ocean_reclaim_requirement, t.ocean_reclaim_requirement);
      SAME(p.land_channel_requirement, t.land_channel_requirement);
      SAME(p.river_move_mode, t.river_move_mode);
      SAME(p.river_defense_bonus, t.river_defense_bonus);
      SAME(p.river_trade_incr, t.river_trade_incr);
      SAME(p.fortress_defense_bonus, t.fortress_defense_bonus);
      SAME(p.road_superhighway_trade_bonus, t.road_superhighway_trade_bonus);
      SAME(p.rail_food_bonus, t.rail_food_bonus);
      SAME(p.rail_shield_bonus, t.rail_shield_bonus);
      SAME(p.rail_trade_bonus, t.rail_trade_bonus);
      SAME(p.farmland_supermarket_food_bonus,
           t.farmland_supermarket_food_bonus);
      SAME(p.pollution_food_penalty, t.pollution_food_penalty);
      SAME(p.pollution_shield_penalty, t.pollution_shield_penalty);
      SAME(p.pollution_trade_penalty, t.pollution_trade_penalty);
      SAME(p.fallout_food_penalty, t.fallout_food_penalty);
      SAME(p.fallout_shield_penalty, t.fallout_shield_penalty);
      SAME(p.fallout_trade_penalty, t.fallout_trade_penalty);
      break;
    }
    case PACKET_RULESET_TERRAIN: {
      const auto &p = d.as<packet_ruleset_terrain>();
      const struct tile_type &t = tile_types[p.id];
      SAME(p.movement_cost, t.movement_cost);
      SAME(p.defense_bonus, t.defense_bonus);
      SAME(p.food, t.food);
      SAME(p.shield, t.shield);
      SAME(p.trade, t.trade);
      SAME(p.food_special_1, t.food_special_1);
      SAME(p.shield_special_1, t.shield_special_1);
      SAME(p.trade_special_1, t.trade_special_1);
      SAME(p.food_special_2, t.food_special_2);
      SAME(p.shield_special_2, t.shield_special_2);
      SAME(p.trade_special_2, t.trade_special_2);
      SAME(p.road_trade_incr, t.road_trade_incr);
      SAME(p.road_time, t.road_time);
      SAME(p.irrigation_food_incr, t.irrigation_food_incr);
      SAME(p.irrigation_time, t.irrigation_time);
      SAME(p.mining_shield_incr, t.mining_shield_incr);
      SAME(p.mining_time, t.mining_time);
      SAME(p.transform_time, t.transform_time);
      break;
    }
    case PACKET_RULESET_BUILDING: {
      const auto &p = d.as<packet_ruleset_building>();
      const struct impr_type &b = improvement_types[p.id];
      SAME(p.is_wonder, b.is_wonder);
      SAME(p.build_cost, b.build_cost);
      SAME(p.upkeep, b.upkeep);
      SAME(p.sabotage, b.sabotage);
      SAME(p.variant, b.variant);
      for (int k = 0; b.effect[k].type != EFT_LAST; k++) {
        SAME(p.effect[k].amount, b.effect[k].amount);
        SAME(p.effect[k].survives, b.effect[k].survives);
      }
      break;
    }
    default:
      break;
    }
  }
#undef SAME
}

class CorruptNumbers
    : public RulesetTest,
      public ::testing::WithParamInterface<std::tuple<int, Corruption>> {
protected:
  void SetUp() override
  {
    RulesetTest::SetUp();
    if (!have_default_ruleset()) {
      GTEST_SKIP() << "no default ruleset in " << data_dir();
    }
    if (__lsan_disable) {
      __lsan_disable();
    }
    /* Every other file's tables, as a whole load leaves them. */
    sz_strlcpy(game.rulesetdir, "default");
    team_init();
    load_rulesets();
    ruleset_fatal_hook = throw_refusal;
  }
  void TearDown() override
  {
    ruleset_fatal_hook = nullptr;
    RulesetTest::TearDown();
    if (__lsan_enable) {
      __lsan_enable();
    }
  }

  const Kind &kind() const { return kinds[std::get<0>(GetParam())]; }

  std::string path() const
  {
    return data_dir() + "/default/" + kind().name + ".ruleset";
  }

  void read_pristine(struct section_file *file)
  {
    ASSERT_TRUE(section_file_load(file, path().c_str()));
  }

  /* Runs the file's passes; the message of the refusal, or none when the
   * rules loaded (the file is then used up). */
  std::optional<std::string> run_passes(struct section_file *file)
  {
    try {
      if (std::string(kind().name) == "game") {
        write_game_file(file);
      }
      kind().names(file);
      kind().details(file);
    } catch (const Refusal &r) {
      return r.message;
    }
    sz_strlcpy(game.rulesetdir, "default");
    return std::nullopt;
  }

  /* The game file as its text reads after the change, for its pass to
   * find in the scratch directory. */
  void write_game_file(struct section_file *file)
  {
    ASSERT_TRUE(section_file_save(file, (scratch + "/game.tmp").c_str(), 0));

    std::string text = read_whole_file(scratch + "/game.tmp");
    const size_t at = text.find(std::to_string(MARK));

    if (at != std::string::npos) {
      text.replace(at, std::to_string(MARK).size(), mark_text_);
    }
    write_ruleset("corrupt", "game", text);
    sz_strlcpy(game.rulesetdir, "corrupt");
  }

  /* Puts the corruption (or a plain value) into the number; the game
   * file gets it as text through a mark. */
  void set_number(struct entry *e, Corruption c, int value = 0)
  {
    if (std::string(kind().name) == "game") {
      e->ivalue = MARK;
      mark_text_ =
          c == Corruption::EDGES ? std::to_string(value) : corrupt_text(c);
    } else if (c == Corruption::EDGES) {
      e->ivalue = value;
    } else {
      corrupt(e, c);
    }
  }

  static constexpr int MARK = 1987654321;
  std::string mark_text_;
};

TEST_P(CorruptNumbers, EachIsRefusedByNameOrTheRulesStillTravel)
{
  const Corruption corruption = std::get<1>(GetParam());
  struct section_file file;

  read_pristine(&file);
  const std::vector<Number> numbers = numbers_of(&file);
  std::set<std::string> edges_done;
  int refused = 0, loaded = 0;

  for (const Number &n : numbers) {
    const std::string trace =
        std::string(kind().name) + " [" + n.section + "] " + n.name;
    struct entry *e = entry_of(&file, n);

    ASSERT_NE(e, nullptr) << trace;

    struct entry saved = *e;
    std::vector<int> values = {0};

    if (corruption == Corruption::EDGES) {
      /* Once per kind of number: its bounds, from the refusal of the
       * largest int. */
      if (!edges_done.insert(number_key(kind().name, n)).second) {
        continue;
      }
      set_number(e, Corruption::LARGEST_INT);
      const auto refusal = run_passes(&file);
      *e = saved;
      ASSERT_TRUE(refusal) << trace;

      int min = 0, max = 0;
      const size_t from = refusal->rfind("from ");

      ASSERT_NE(from, std::string::npos) << *refusal;
      ASSERT_EQ(sscanf(refusal->c_str() + from, "from %d to %d", &min, &max),
                2)
          << *refusal;
      values = {min, max};
    }

    for (int value : values) {
      set_number(e, corruption, value);

      const auto refusal = run_passes(&file);

      if (refusal) {
        refused++;
        *e = saved;
        if (corruption == Corruption::EDGES) {
          /* A value in range may still break a rule of its own, but not
           * the range. */
          EXPECT_EQ(refusal->find("not a whole number"), std::string::npos)
              << trace << " = " << value << ": " << *refusal;
        } else {
          /* The file (the game file as its pass found it), the section
           * and the entry are named. */
          EXPECT_NE(refusal->find(n.name), std::string::npos)
              << trace << ": " << *refusal;
          EXPECT_NE(refusal->find(n.section), std::string::npos)
              << trace << ": " << *refusal;
          EXPECT_NE(refusal->find(std::string("/") + kind().name + ".ruleset"),
                    std::string::npos)
              << trace << ": " << *refusal;
        }
        continue;
      }

      /* Loaded: the rules must reach the clients as they are. */
      loaded++;
      EXPECT_TRUE(corruption == Corruption::NEGATIVE
                  || corruption == Corruption::EDGES)
          << trace << " was taken as " << corrupt_text(corruption);
      expect_rules_survive_the_wire(trace + " = " + std::to_string(value));
      if (std::string(kind().name) == "game") {
        section_file_free(&file);
      }
      read_pristine(&file);
      e = entry_of(&file, n);
      ASSERT_NE(e, nullptr);
      saved = *e;
    }
  }
  section_file_free(&file);

  /* The files without numbers pass trivially; the others refuse. */
  if (!numbers.empty() && corruption != Corruption::EDGES) {
    EXPECT_GT(refused, 0);
  }
  RecordProperty("numbers", static_cast<int>(numbers.size()));
  RecordProperty("refused", refused);
  RecordProperty("loaded", loaded);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultRuleset, CorruptNumbers,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kinds))),
                       ::testing::Values(Corruption::LARGEST_INT,
                                         Corruption::BEYOND_INT,
                                         Corruption::NEGATIVE,
                                         Corruption::NOT_A_NUMBER,
                                         Corruption::EDGES)),
    [](const ::testing::TestParamInfo<std::tuple<int, Corruption>>
           &param_info) {
      return std::string(kinds[std::get<0>(param_info.param)].name) + "_"
             + corruption_name(std::get<1>(param_info.param));
    });

/* The numbers the table goes through: every file with numbers is seen,
 * and there are as many as the files hold. */
TEST(CorruptNumbersTable, CoversTheNumbersOfEveryDefaultFile)
{
  if (!have_default_ruleset()) {
    GTEST_SKIP() << "no default ruleset in " << data_dir();
  }
  size_t total = 0;

  for (const Kind &k : kinds) {
    struct section_file file;
    const std::string name = data_dir() + "/default/" + k.name + ".ruleset";

    ASSERT_TRUE(section_file_load(&file, name.c_str())) << name;
    total += numbers_of(&file).size();
    section_file_free(&file);
  }
  EXPECT_GT(total, 1500u);
}

/* Not a number at all in the text ("1.5" without quotes): the file does
 * not parse, whichever kind of entry holds it. */
TEST(CorruptNumbersTable, UnquotedFractionStopsTheParse)
{
  if (!have_default_ruleset()) {
    GTEST_SKIP() << "no default ruleset in " << data_dir();
  }
  const struct {
    const char *kind;
    const char *from;
    const char *to;
  } cases[] = {
      {"units", "move_rate = 1\n", "move_rate = 1.5\n"},
      {"governments", "production_trade_bonus = 0, 0",
       "production_trade_bonus = 0, 1.5"},
      {"buildings", "\"City\", 50", "\"City\", 1.5"},
      {"governments", "\"Dynastic Rule\", 1, 10",
       "\"Dynastic Rule\", 1.5, 10"},
  };
  const std::string dir = ::testing::TempDir() + "zyr_corrupt_parse";

  for (const auto &c : cases) {
    std::string text =
        read_whole_file(data_dir() + "/default/" + c.kind + ".ruleset");
    const size_t at = text.find(c.from);

    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, strlen(c.from), c.to);

    const std::string name = dir + "." + c.kind + ".ruleset";
    FILE *fp = fopen(name.c_str(), "w");

    ASSERT_NE(fp, nullptr);
    fputs(text.c_str(), fp);
    fclose(fp);

    struct section_file file;

    EXPECT_FALSE(section_file_load(&file, name.c_str())) << c.to;
    remove(name.c_str());
  }
}

} // namespace
