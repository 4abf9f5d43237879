/*
 * Builds a small but complete set of ruleset texts in memory, one section-file text for each of
 * eight topics, and gives tests a way to alter one spot in such a text. Long regular tables
 * (buildings, terrain, units) are generated with snprintf and appended to a fixed header, while
 * the rest are constant raw strings. The texts refer to one another by name, such as a nation
 * naming its wonder, government and city style, so renaming an entry in one means following it
 * through the others. A test calls mini_ruleset() first and then passes a text to replace_once()
 * to make its variation.
 */
#include "mini_ruleset.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ruleset_test_util.h"

namespace {

// Starts from a fixed header and appends 68 numbered sections, building_b00 to building_b67. The
// two-digit zero padding is part of each name, and the nations text relies on it when it names
// B39, B40 and B41.
std::string buildings_text()
{
  std::string s = R"RS(
[datafile]
description = "mini buildings"
options = "+1.10.1"

[b_special]
aqueduct_size = 8
sewer_size = 12
cathedral_plus = "Gamma"
cathedral_minus = "Delta"
colosseum_plus = "Never"
temple_plus = "Beta"
)RS";
  for (int i = 0; i < 68; i++) {
    char buf[1024];
    // Indexes 39 to 66 give 28 wonders, and b67 is an ordinary building again. The wonders named
    // by the nations text must stay inside this range.
    bool wonder = i >= 39 && i <= 66;

    // For i = 40 this writes B40 with tech_req "Alpha" (40 % 3 is 1), range "Player", is_wonder 1,
    // build_cost 80 and upkeep 0. For i = 39 the remainder is 0, so tech_req is "None". The
    // arguments follow the order of the format's conversions, so a new key with a conversion needs
    // its argument at the same place.
    snprintf(buf, sizeof(buf),
             "\n[building_b%02d]\n"
             "name = \"B%02d\"\n"
             "tech_req = \"%s\"\n"
             "bldg_req = \"None\"\n"
             "equiv_range = \"%s\"\n"
             "obsolete_by = \"None\"\n"
             "is_wonder = %d\n"
             "build_cost = %d\n"
             "upkeep = %d\n"
             "sabotage = 100\n"
             "graphic = \"b.b%02d\"\n",
             i, i, i % 3 == 0 ? "None" : "Alpha", wonder ? "Player" : "City",
             wonder ? 1 : 0, 40 + i, wonder ? 0 : 1, i);
    s += buf;
  }
  return s;
}

// Appends one section for each of twelve names to the header, deriving the numbers from the index
// so that neighbouring terrains differ without a hand-written table.
std::string terrain_text()
{
  // The position in this array matters: the loop picks out Forest (2), Hills (4) and Ocean (7) by
  // index, and the statistics come from the index too. Inserting or sorting names would move those
  // special cases to other terrains. City entries in the nations text also use some of these
  // names.
  static const char *const names[12] = {
      "Arctic",    "Desert", "Forest", "Grassland", "Hills", "Jungle",
      "Mountains", "Ocean",  "Plains", "River",     "Swamp", "Tundra"};
  std::string s = R"RS(
[datafile]
description = "mini terrain"
options = "+1.9"

[options]
river_style = 2

[parameters]
river_move_mode = 1
)RS";
  for (int i = 0; i < 12; i++) {
    char buf[2048];
    // Covers three forms of the value: "yes" for Hills, the name of another terrain for Forest,
    // and "no" for the other ten.
    const char *irrigation = (i == 4) ? "yes" : (i == 2) ? "Plains" : "no";

    // Ocean, at i = 7, gets movement_cost 2, defense_bonus 30, food 1, shield 1 and trade 3, and
    // is the only one with the "NoBarbs" flag.
    snprintf(buf, sizeof(buf),
             "\n[terrain_%s]\n"
             "terrain_name = \"%s\"\n"
             "graphic = \"t.%s\"\n"
             "graphic_alt = \"-\"\n"
             "movement_cost = %d\n"
             "defense_bonus = %d\n"
             "food = %d\n"
             "shield = %d\n"
             "trade = %d\n"
             "special_1_name = \"%s Gem\"\n"
             "food_special_1 = 1\n"
             "shield_special_1 = 1\n"
             "trade_special_1 = 1\n"
             "special_2_name = \"%s Ore\"\n"
             "food_special_2 = 0\n"
             "shield_special_2 = 2\n"
             "trade_special_2 = 0\n"
             "graphic_special_1 = \"ts.gem\"\n"
             "graphic_special_1a = \"-\"\n"
             "graphic_special_2 = \"ts.ore\"\n"
             "graphic_special_2a = \"-\"\n"
             "road_trade_incr = 0\n"
             "road_time = 2\n"
             "irrigation_result = \"%s\"\n"
             "irrigation_food_incr = 1\n"
             "irrigation_time = 5\n"
             "mining_result = \"no\"\n"
             "mining_shield_incr = 0\n"
             "mining_time = 10\n"
             "transform_result = \"no\"\n"
             "transform_time = 0\n"
             "flags = \"%s\"\n"
             "helptext = \"The land called %s.\"\n",
             names[i], names[i], names[i], 1 + i % 3, 10 * (i % 4), i % 3,
             i % 2, i % 4, names[i], names[i], irrigation,
             i == 7 ? "NoBarbs" : "", names[i]);
    s += buf;
  }
  return s;
}

// Three governments that deliberately do not look alike: unit_free_shield is a number in two of
// them and the string "City_Size" in Despotism, while empire_size_inc, corruption_max_distance_cap
// and helptext appear only under Monarchy. The subgoal, default and ai_goal values refer to a
// government's name value, not to its section name.
const char *const GOVERNMENTS = R"RS(
[datafile]
description = "mini governments"
options = "+1.9"

[governments]
default = "Despotism"
when_anarchy = "Anarchy"
ai_goal = "Monarchy"

[governments.ai_tech_hints0]
tech = "Beta"
turns_factor = 2
const_factor = 50
get_first = 0
done = 1

[government_anarchy]
name = "Anarchy"
tech_req = "None"
graphic = "gov.anarchy"
graphic_alt = "-"
martial_law_max = 0
martial_law_per = 0
max_single_rate = 60
civil_war_chance = 90
empire_size_mod = 2
rapture_size = 3
unit_free_unhappy = 0
unit_free_shield = 3
unit_free_food = 0
unit_free_gold = 0
unit_unhappy_factor = 0
unit_shield_factor = 1
unit_food_factor = 1
unit_gold_factor = 0
corruption_level = 0
corruption_modifier = 0
corruption_fixed_distance = 0
corruption_distance_factor = 1
corruption_extra_distance = 0
waste_level = 30
waste_modifier = 2
waste_fixed_distance = 0
waste_distance_factor = 1
waste_extra_distance = 0
production_trade_bonus = 0, 0
production_shield_bonus = 0, 0
production_food_bonus = 0, 0
production_trade_penalty = 2, 2
production_shield_penalty = 2, 2
production_food_penalty = 2, 2
ruler_male_title = "Warlord"
ruler_female_title = "Warlady"
subgoal = "Despotism"
flags = "-"
hints = "-"

[government_despotism]
name = "Despotism"
tech_req = "None"
graphic = "gov.despotism"
graphic_alt = "-"
martial_law_max = 3
martial_law_per = 1
max_single_rate = 60
civil_war_chance = 80
empire_size_mod = 0
rapture_size = 3
unit_free_unhappy = 0
unit_free_shield = "City_Size"
unit_free_food = 0
unit_free_gold = 0
unit_unhappy_factor = 0
unit_shield_factor = 1
unit_food_factor = 1
unit_gold_factor = 0
corruption_level = 20
corruption_modifier = 2
corruption_fixed_distance = 0
corruption_distance_factor = 2
corruption_extra_distance = 0
waste_level = 10
waste_modifier = 2
waste_fixed_distance = 0
waste_distance_factor = 1
waste_extra_distance = 0
production_trade_bonus = 0, 1
production_shield_bonus = 0, 0
production_food_bonus = 0, 0
production_trade_penalty = 2, 3
production_shield_penalty = 2, 3
production_food_penalty = 2, 3
ruler_male_title = "Despot"
ruler_female_title = "Despot"
subgoal = "Monarchy"
flags = ""
hints = "Favors_Growth"

[government_monarchy]
name = "Monarchy"
tech_req = "Beta"
graphic = "gov.monarchy"
graphic_alt = "-"
martial_law_max = 3
martial_law_per = 1
max_single_rate = 70
civil_war_chance = 70
empire_size_mod = 5
empire_size_inc = 10
rapture_size = 3
unit_free_unhappy = 0
unit_free_shield = 3
unit_free_food = 0
unit_free_gold = 0
unit_unhappy_factor = 1
unit_shield_factor = 1
unit_food_factor = 1
unit_gold_factor = 0
corruption_level = 20
corruption_modifier = 2
corruption_fixed_distance = 0
corruption_distance_factor = 2
corruption_extra_distance = 0
corruption_max_distance_cap = 30
waste_level = 10
waste_modifier = 2
waste_fixed_distance = 0
waste_distance_factor = 1
waste_extra_distance = 0
production_trade_bonus = 0, 1
production_shield_bonus = 0, 0
production_food_bonus = 0, 0
production_trade_penalty = 0, 0
production_shield_penalty = 0, 0
production_food_penalty = 0, 0
ruler_male_title = "King"
ruler_female_title = "Queen"
subgoal = "-"
flags = "Has_Senate", "Rapture_City_Growth"
hints = "Is_Nice"
helptext = "  A crown."
)RS";

/* One unit type with the values a test may change by its unique line. */
std::string unit(const char *section, const char *name, const char *tech,
                 const char *obsolete_by, const char *move_type, int hp,
                 const char *flags, const char *roles, const char *extra = "")
{
  // The format puts quotes around name, tech, obsolete_by and move_type, but pastes flags and
  // roles as they are. Callers must therefore pass those two already quoted, with commas between
  // entries, and pass "\"\"" for an empty value. The extra text goes in last and must bring its
  // own key names and line ends.
  char buf[2048];

  snprintf(buf, sizeof(buf),
           "\n[unit_%s]\n"
           "name = \"%s\"\n"
           "tech_req = \"%s\"\n"
           "obsolete_by = \"%s\"\n"
           "move_type = \"%s\"\n"
           "graphic = \"u.%s\"\n"
           "build_cost = 10\n"
           "pop_cost = 0\n"
           "attack = 1\n"
           "defense = 1\n"
           "move_rate = 1\n"
           "vision_range = 2\n"
           "transport_cap = 0\n"
           "hitpoints = %d\n"
           "firepower = 1\n"
           "fuel = 0\n"
           "uk_happy = 1\n"
           "uk_shield = 1\n"
           "uk_food = 0\n"
           "uk_gold = 0\n"
           "flags = %s\n"
           "roles = %s\n"
           "%s",
           section, name, tech, obsolete_by, move_type, section, hp, flags,
           roles, extra);
  // The conversion to std::string copies the characters before the local buffer goes away.
  return buf;
}

// Each unit has its own hit points (20 for Settlers, 10 to 15 for the others), which makes a line
// such as "hitpoints = 11" point to Pikemen alone. Keep the values distinct when adding a unit.
std::string units_text()
{
  std::string s = R"RS(
[datafile]
description = "mini units"
options = "+1.9"

[u_specials]
partisan_req = "Beta"
)RS";
  s += unit("settlers", "Settlers", "None", "None", "Land", 20,
            "\"Settlers\", \"Cities\", \"NonMil\"", "\"\"");
  // Warriors name Pikemen as their successor although that section comes later in the text, so the
  // reference points forward.
  s += unit("warriors", "Warriors", "None", "Pikemen", "Land", 10, "\"\"",
            "\"FirstBuild\", \"DefendOk\", \"Barbarian\", "
            "\"BarbarianLeader\", \"BarbarianBuild\"");
  s += unit("pikemen", "Pikemen", "Beta", "None", "Land", 11, "\"Pikemen\"",
            "\"DefendGood\", \"Partisan\", \"BarbarianTech\"");
  s += unit("explorer", "Explorer", "None", "None", "Land", 12,
            "\"IgTer\", \"NonMil\"", "\"Explorer\", \"Hut\", \"HutTech\"");
  s += unit("trireme", "Trireme", "Alpha", "None", "Sea", 13, "\"Trireme\"",
            "\"Ferryboat\", \"BarbarianBoat\"");
  s += unit("galleon", "Galleon", "Gamma", "None", "Sea", 14, "\"\"",
            "\"Ferryboat\", \"BarbarianSea\"");
  // The only unit that uses the extra parameter, for three keys the common format does not have.
  s += unit("paratroopers", "Paratroopers", "Delta", "None", "Land", 15,
            "\"Paratroopers\", \"NonMil\"", "\"\"",
            "paratroopers_range = 10\n"
            "paratroopers_mr_req = 1\n"
            "paratroopers_mr_sub = 0\n");
  return s;
}

// replaced_by holds a style's name, or "-" for none; European points forward to Industrial. Only
// Classical has a citizens_graphic line, so the text covers styles with and without it.
const char *const CITIES = R"RS(
[datafile]
description = "mini cities"
options = "+1.9"

[parameters]
add_to_size_limit = 8

[citystyle_european]
name = "European"
graphic = "city.european"
graphic_alt = "-"
tech = "None"
replaced_by = "Industrial"

[citystyle_classical]
name = "Classical"
graphic = "city.classical"
graphic_alt = "-"
citizens_graphic = "ancient"
tech = "None"
replaced_by = "-"

[citystyle_industrial]
name = "Industrial"
graphic = "city.industrial"
graphic_alt = "-"
tech = "Gamma"
replaced_by = "-"
)RS";

// leader and leader_sex are parallel lists: the second entry, "Sigrid", pairs with "Female", so
// both must grow together. Some city names carry a bracketed list of terrain words, with "!"
// before some, and others are plain. The sections also differ in which keys they have: only
// Northman has ruler titles, class and legend, and Barbarian has no tech_goals or
// civilwar_nations.
const char *const NATIONS = R"RS(
[datafile]
description = "mini nations"
options = "+1.9"

[misc]
cities = "Spare One", "Spare Two"

[nation_north]
name = "Northman"
plural = "Northmen"
leader = "Ulf", "Sigrid"
leader_sex = "Male", "Female"
flag = "f.north"
flag_alt = "-"
ruler_titles0.government = "Monarchy"
ruler_titles0.male_title = "Jarl"
ruler_titles0.female_title = "Jarlkona"
city_style = "European"
civilwar_nations = "Southman"
init_techs = ""
tech_goals = "Beta", "Delta"
wonder = "B40"
government = "Monarchy"
cities = "Frostholm (Arctic, !river)", "Rivermouth (river, !hills)", "Plainstead"
class = "Test"
legend = "They came from the north."

[nation_south]
name = "Southman"
plural = "Southmen"
leader = "Ama"
leader_sex = "female"
flag = "f.south"
flag_alt = "-"
city_style = "Classical"
civilwar_nations = "Northman"
init_techs = "Alpha"
tech_goals = "Gamma"
wonder = "B41"
government = "Despotism"
cities = "Sunport (Ocean)", "Dunehold (Desert)"

[nation_barbarian]
name = "Barbarian"
plural = "Barbarians"
leader = "Barbarian Chief"
leader_sex = "Male"
flag = "f.barbarian"
flag_alt = "-"
city_style = "European"
init_techs = ""
wonder = "B39"
government = "Despotism"
cities = "Camp"
)RS";

const char *const GAME = R"RS(
[datafile]
description = "mini game"
options = "+1.11.1"

[zyrstyle]
min_city_center_food = 1
min_city_center_shield = 1
min_city_center_trade = 0
min_dist_bw_cities = 2
init_vis_radius_sq = 5
hut_overflight = "Frighten"
pillage_select = 1
nuke_contamination = "Pollution"
granary_food_ini = 1
granary_food_inc = 100
tech_cost_style = 1
tech_leakage = 2

[options]
global_init_techs = ""
)RS";

} // namespace

// Pairs each topic key with its text. The buildings, units and terrain texts are generated anew on
// every call; the techs text, SMALL_TECHS, is not defined here.
RulesetTexts mini_ruleset()
{
  return {
      {"techs", SMALL_TECHS},       {"buildings", buildings_text()},
      {"governments", GOVERNMENTS}, {"units", units_text()},
      {"terrain", terrain_text()},  {"cities", CITIES},
      {"nations", NATIONS},         {"game", GAME},
  };
}

// Demands exactly one match, so a test cannot silently change nothing or the wrong entry. Matching
// is by substring: in the units text "hitpoints = 1" fails because it also begins the values 10 to
// 15, whereas "hitpoints = 11" is found once.
void replace_once(std::string &text, const std::string &from,
                  const std::string &to)
{
  size_t pos = text.find(from);

  // A failed ASSERT returns from this function only, leaving the text unchanged while the calling
  // test runs on unless it checks for a fatal failure. These macros also require the function to
  // return void.
  ASSERT_NE(pos, std::string::npos) << "no \"" << from << "\"";
  // Searching from pos + 1 rather than past the whole match also catches overlapping occurrences.
  // The check above must come first, since npos + 1 would wrap to 0.
  ASSERT_EQ(text.find(from, pos + 1), std::string::npos)
      << "more than one \"" << from << "\"";
  text.replace(pos, from.size(), to);
}
