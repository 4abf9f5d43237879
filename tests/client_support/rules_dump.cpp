/* The default rules as the server's loader reads them, and their text. */
#include "rules_dump.h"

#include <sstream>

#include "city.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "nation.h"
#include "ruleset.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// Fills the game's global rule tables from the default ruleset, passes them on to a list of
// connections, and prints them as text. The three functions share no state of their own: they all
// work on globals such as game, advances and unit_types, so the loading has to come before the
// sending or the printing. The text depends on nothing but those tables, so two processes holding
// equal rules produce equal strings and a plain comparison finds a difference.
void load_default_rules()
{
  // The loader takes no argument, so the directory has to be in the game structure before it is
  // called.
  sz_strlcpy(game.rulesetdir, "default");
  load_rulesets();
}

void send_rules_to(struct conn_list *dest)
{
  send_rulesets(dest);
}

// Writes a line for each table entry, starting with a tag and the index, so the first differing
// line of two dumps tells which table and entry disagree. The table sizes come from the counts in
// game, and these stand in the control line, so a wrong count shows up before the entries it cuts
// off or adds. A field added to the rules has to be added here too, or a difference in it goes
// unnoticed.
std::string dump_rules()
{
  std::ostringstream o;

  o << "control " << game.aqueduct_size << " " << game.sewer_size << " "
    << game.add_to_size_limit << " " << game.notradesize << " "
    << game.fulltradesize << " " << game.num_unit_types << " "
    << game.num_impr_types << " " << game.num_tech_types << " "
    << game.government_when_anarchy << " " << game.default_government << " "
    << game.government_count << " " << game.nation_count << " "
    << game.playable_nation_count << " " << game.styles_count << " "
    << game.borders << " " << game.rtech.cathedral_plus << " "
    << game.rtech.cathedral_minus << " " << game.rtech.colosseum_plus << " "
    << game.rtech.temple_plus << "\n";
  // These numbers form a line without a tag, which the newline at the head of the next output
  // closes.
  for (int t : game.rtech.partisan_req) {
    o << t << " ";
  }
  const struct zyr_rgame &rg = game.rgame;

  o << "\ngame " << rg.min_city_center_food << " " << rg.min_city_center_shield
    << " " << rg.min_city_center_trade << " " << rg.min_dist_bw_cities << " "
    << rg.init_vis_radius_sq << " " << rg.hut_overflight << " "
    << rg.pillage_select << " " << rg.nuke_contamination << " "
    << rg.granary_food_ini << " " << rg.granary_food_inc << " "
    << rg.tech_cost_style << " " << rg.tech_leakage << "\n";
  for (int i = 0; i < game.num_tech_types; i++) {
    const struct advance &a = advances[i];

    // Streaming a null char pointer is undefined, so a missing help text is written as an empty
    // one. A null and an empty text therefore look the same in the dump, here and in the tables
    // below.
    o << "tech " << i << " " << a.name_orig << "|" << a.graphic_str << "|"
      << a.graphic_alt << " " << a.req[0] << " " << a.req[1] << " "
      << a.root_req << " " << a.flags << " " << a.preset_cost << " "
      << a.num_reqs << " " << (a.helptext ? a.helptext : "") << "\n";
  }
  for (int i = 0; i < game.government_count; i++) {
    const struct government &g = governments[i];

    o << "gov " << i << " " << g.name_orig << "|" << g.graphic_str << " "
      << g.required_tech << " " << g.max_rate << " " << g.rapture_size << " "
      << g.corruption_level << " " << g.waste_max_distance_cap << " "
      << g.flags << " " << g.hints << " " << g.num_ruler_titles << " "
      << (g.helptext ? g.helptext : "") << "\n";
    // The titles go on indented lines below their government, whose own line already holds their
    // number.
    for (int t = 0; t < g.num_ruler_titles; t++) {
      o << "  title " << g.ruler_titles[t].nation << " "
        << g.ruler_titles[t].male_title_orig << "|"
        << g.ruler_titles[t].female_title_orig << "\n";
    }
  }
  for (int i = 0; i < game.num_unit_types; i++) {
    const struct unit_type &u = unit_types[i];

    o << "unit " << i << " " << u.name_orig << "|" << u.graphic_str << "|"
      << u.sound_fight << " " << u.move_type << " " << u.build_cost << " "
      << u.attack_strength << " " << u.defense_strength << " " << u.move_rate
      << " " << u.tech_requirement << " " << u.impr_requirement << " "
      << u.vision_range << " " << u.transport_capacity << " " << u.hp << " "
      << u.firepower << " " << u.obsoleted_by << " " << u.fuel << " "
      << u.flags << " " << u.roles << " " << u.shield_cost << " "
      << u.food_cost << " " << u.gold_cost << " " << u.paratroopers_range
      << " " << (u.helptext ? u.helptext : "") << "\n";
  }
  // The terrains have a fixed range instead of a count in game, so every slot is printed.
  for (int i = T_FIRST; i < T_COUNT; i++) {
    const struct tile_type &t = tile_types[i];

    o << "terrain " << i << " " << t.terrain_name_orig << "|" << t.graphic_str
      << " " << t.movement_cost << " " << t.defense_bonus << " " << t.food
      << " " << t.shield << " " << t.trade << " " << t.special_1_name_orig
      << " " << t.special[0].graphic_str << " " << t.special_2_name_orig << " "
      << t.irrigation_result << " " << t.mining_result << " "
      << t.transform_result << " " << t.flags << " "
      << (t.helptext ? t.helptext : "") << "\n";
  }
  o << "terrain control " << terrain_control.river_style << " "
    << terrain_control.may_road << " " << terrain_control.river_move_mode
    << " " << terrain_control.rail_trade_bonus << " "
    << (terrain_control.river_help_text ? terrain_control.river_help_text : "")
    << "\n";
  for (int i = 0; i < game.num_impr_types; i++) {
    const struct impr_type &b = improvement_types[i];

    o << "building " << i << " " << b.name_orig << "|" << b.graphic_str << " "
      << b.tech_req << " " << b.bldg_req << " " << b.equiv_range << " "
      << b.obsolete_by << " " << b.is_wonder << " " << b.build_cost << " "
      << b.upkeep << " " << b.sabotage << " " << b.variant << " " << b.soundtag
      << " effects";
    // The effect list has no count: it ends at the entry of type EFT_LAST, and a null pointer
    // means no list at all. Two effects print as " effects 3/1/50 4/0/2", and none leaves the bare
    // word.
    for (const struct impr_effect *e = b.effect; e && e->type != EFT_LAST;
         e++) {
      o << " " << e->type << "/" << e->range << "/" << e->amount;
    }
    o << " " << (b.helptext ? b.helptext : "") << "\n";
  }
  for (int i = 0; i < game.nation_count; i++) {
    const struct nation_type &n = nations[i];

    o << "nation " << i << " " << n.name_orig << "|" << n.name_plural_orig
      << "|" << n.flag_graphic_str << " " << n.city_style << " "
      << (n.class_ ? n.class_ : "") << " leaders";
    for (int l = 0; l < n.leader_count; l++) {
      o << " " << n.leaders[l].name << "/" << n.leaders[l].is_male;
    }
    o << "\n";
  }
  for (int i = 0; i < game.styles_count; i++) {
    const struct citystyle &s = city_styles[i];

    o << "style " << i << " " << s.name_orig << "|" << s.graphic << "|"
      << s.graphic_alt << " " << s.techreq << " " << s.replaced_by << "\n";
  }
  // Walks all team slots and prints those whose id is set. The index is printed with the name, so
  // a team that moved to another slot counts as a difference.
  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    const struct team *t = team_get_by_index(i);

    if (t->id != TEAM_NONE) {
      o << "team " << i << " " << t->name << "\n";
    }
  }
  return o.str();
}
