/* Ruleset transmission: the loaded rules as ruleset packets, with the
 * untranslated names (name_orig), so that every client can translate them
 * itself. */
#include <cstring>

#include "city.h"
#include "connection.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "nation.h"
#include "packets.h"
#include "ruleset.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// Turns the loaded rule tables into packets for a list of connections. Each sender copies from the
// global tables into a zeroed packet on the stack and sends it, one packet per table row, with the
// row index as its id. The control packet carries the table counts and goes out first, followed by
// the game settings and then the tables. Nothing here changes the rules. Help texts and building
// lists are passed as pointers into the tables, so the tables must stay in place while a packet is
// being sent.
void send_ruleset_control(struct conn_list *dest)
{
  struct packet_ruleset_control packet;

  // Clears the whole packet first, so a field that is not set below goes out as zero and not as
  // leftover stack contents.
  memset(&packet, 0, sizeof(packet));
  packet.aqueduct_size = game.aqueduct_size;
  packet.sewer_size = game.sewer_size;
  packet.add_to_size_limit = game.add_to_size_limit;
  packet.notradesize = game.notradesize;
  packet.fulltradesize = game.fulltradesize;
  // These counts are the raw table counts; the senders further down also stop at the fixed table
  // limits.
  packet.num_unit_types = game.num_unit_types;
  packet.num_impr_types = game.num_impr_types;
  packet.num_tech_types = game.num_tech_types;
  packet.rtech.cathedral_plus = game.rtech.cathedral_plus;
  packet.rtech.cathedral_minus = game.rtech.cathedral_minus;
  packet.rtech.colosseum_plus = game.rtech.colosseum_plus;
  packet.rtech.temple_plus = game.rtech.temple_plus;
  // The full array is copied, unused places included, so no separate length has to travel.
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    packet.rtech.partisan_req[i] = game.rtech.partisan_req[i];
  }
  packet.government_when_anarchy = game.government_when_anarchy;
  packet.default_government = game.default_government;
  packet.government_count = game.government_count;
  packet.nation_count = game.nation_count;
  // The loader sets this to one less than the number of nation sections, which leaves out the
  // barbarians at the end. Both counts are sent because nation packets go out for the barbarians
  // too.
  packet.playable_nation_count = game.playable_nation_count;
  packet.style_count = game.styles_count;
  packet.borders = game.borders;
  // Every team slot is sent at its own index, so a free slot in the middle does not shift the
  // teams after it.
  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    const struct team *pteam = team_get_by_index(i);

    /* A free entry travels as its empty name. */
    sz_strlcpy(packet.team_name[i], pteam->id == TEAM_NONE ? "" : pteam->name);
  }
  lsend_packet_ruleset_control(dest, &packet);
}

// One packet for the whole game. A new setting in game.rgame that clients need must be copied here
// by hand, as nothing else in this function passes it on.
void send_ruleset_game(struct conn_list *dest)
{
  struct packet_ruleset_game packet;
  const struct zyr_rgame *rg = &game.rgame;

  memset(&packet, 0, sizeof(packet));
  packet.min_city_center_food = rg->min_city_center_food;
  packet.min_city_center_shield = rg->min_city_center_shield;
  packet.min_city_center_trade = rg->min_city_center_trade;
  packet.min_dist_bw_cities = rg->min_dist_bw_cities;
  packet.init_vis_radius_sq = rg->init_vis_radius_sq;
  packet.hut_overflight = rg->hut_overflight;
  packet.pillage_select = rg->pillage_select;
  packet.nuke_contamination = rg->nuke_contamination;
  packet.granary_food_ini = rg->granary_food_ini;
  packet.granary_food_inc = rg->granary_food_inc;
  packet.tech_cost_style = rg->tech_cost_style;
  packet.tech_leakage = rg->tech_leakage;
  // Copied at full length, so the places after the last advance arrive with the same filler values
  // the server holds.
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    packet.global_init_techs[i] = rg->global_init_techs[i];
  }
  lsend_packet_ruleset_game(dest, &packet);
}

void send_ruleset_techs(struct conn_list *dest)
{
  // Bounded twice: by the advances the ruleset defines and by the size of the id range, so the
  // index cannot run past A_LAST - 1.
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    const struct advance *a = &advances[i];
    struct packet_ruleset_tech packet;

    memset(&packet, 0, sizeof(packet));
    packet.id = i;
    sz_strlcpy(packet.name, a->name_orig);
    sz_strlcpy(packet.graphic_str, a->graphic_str);
    sz_strlcpy(packet.graphic_alt, a->graphic_alt);
    // Requirements travel as advance ids, which are row numbers of this same table. An id may
    // therefore name an advance whose packet comes later in the loop.
    packet.req[0] = a->req[0];
    packet.req[1] = a->req[1];
    packet.root_req = a->root_req;
    // The packet field is an int, so the cast makes the conversion explicit; a flag must fit into
    // an int to reach the client.
    packet.flags = static_cast<int>(a->flags);
    packet.preset_cost = a->preset_cost;
    packet.num_reqs = a->num_reqs;
    /* Lent to the encoder; the table keeps it. */
    packet.helptext = a->helptext;
    lsend_packet_ruleset_tech(dest, &packet);
  }
}

// Sends two kinds of packet in nested order: a government, then all of its ruler titles, before
// the next government starts. A title packet thus always refers to a government already sent.
void send_ruleset_governments(struct conn_list *dest)
{
  for (int i = 0; i < game.government_count; i++) {
    const struct government *g = &governments[i];
    struct packet_ruleset_government gov;

    memset(&gov, 0, sizeof(gov));
    gov.id = i;
    gov.required_tech = g->required_tech;
    gov.max_rate = g->max_rate;
    gov.civil_war = g->civil_war;
    gov.martial_law_max = g->martial_law_max;
    gov.martial_law_per = g->martial_law_per;
    gov.empire_size_mod = g->empire_size_mod;
    gov.empire_size_inc = g->empire_size_inc;
    gov.rapture_size = g->rapture_size;
    gov.unit_happy_cost_factor = g->unit_happy_cost_factor;
    gov.unit_shield_cost_factor = g->unit_shield_cost_factor;
    gov.unit_food_cost_factor = g->unit_food_cost_factor;
    gov.unit_gold_cost_factor = g->unit_gold_cost_factor;
    gov.free_happy = g->free_happy;
    gov.free_shield = g->free_shield;
    gov.free_food = g->free_food;
    gov.free_gold = g->free_gold;
    gov.trade_before_penalty = g->trade_before_penalty;
    gov.shields_before_penalty = g->shields_before_penalty;
    gov.food_before_penalty = g->food_before_penalty;
    gov.celeb_trade_before_penalty = g->celeb_trade_before_penalty;
    gov.celeb_shields_before_penalty = g->celeb_shields_before_penalty;
    gov.celeb_food_before_penalty = g->celeb_food_before_penalty;
    gov.trade_bonus = g->trade_bonus;
    gov.shield_bonus = g->shield_bonus;
    gov.food_bonus = g->food_bonus;
    gov.celeb_trade_bonus = g->celeb_trade_bonus;
    gov.celeb_shield_bonus = g->celeb_shield_bonus;
    gov.celeb_food_bonus = g->celeb_food_bonus;
    gov.corruption_level = g->corruption_level;
    gov.corruption_modifier = g->corruption_modifier;
    gov.fixed_corruption_distance = g->fixed_corruption_distance;
    gov.corruption_distance_factor = g->corruption_distance_factor;
    gov.extra_corruption_distance = g->extra_corruption_distance;
    gov.corruption_max_distance_cap = g->corruption_max_distance_cap;
    gov.waste_level = g->waste_level;
    gov.waste_modifier = g->waste_modifier;
    gov.fixed_waste_distance = g->fixed_waste_distance;
    gov.waste_distance_factor = g->waste_distance_factor;
    gov.extra_waste_distance = g->extra_waste_distance;
    gov.waste_max_distance_cap = g->waste_max_distance_cap;
    gov.flags = static_cast<int>(g->flags);
    gov.hints = static_cast<int>(g->hints);
    // Tells the receiver how many title packets belong to this government; it must match the bound
    // of the loop below.
    gov.num_ruler_titles = g->num_ruler_titles;
    sz_strlcpy(gov.name, g->name_orig);
    sz_strlcpy(gov.graphic_str, g->graphic_str);
    sz_strlcpy(gov.graphic_alt, g->graphic_alt);
    // Only the pointer is copied, here as for the other tables; the text still belongs to the
    // government.
    gov.helptext = g->helptext;
    lsend_packet_ruleset_government(dest, &gov);

    // Government 2 with three titles gives its own packet and then three more, all with gov 2 and
    // with ids 0, 1 and 2.
    for (int j = 0; j < g->num_ruler_titles; j++) {
      const struct ruler_title *title = &g->ruler_titles[j];
      struct packet_ruleset_government_ruler_title packet;

      memset(&packet, 0, sizeof(packet));
      packet.gov = i;
      packet.id = j;
      // Ties the title to a nation by id. The nation packets come later in send_rulesets, so the
      // id arrives ahead of the nation it names.
      packet.nation = title->nation;
      // The untranslated titles are used here for the same reason as the names.
      sz_strlcpy(packet.male_title, title->male_title_orig);
      sz_strlcpy(packet.female_title, title->female_title_orig);
      lsend_packet_ruleset_government_ruler_title(dest, &packet);
    }
  }
}

void send_ruleset_units(struct conn_list *dest)
{
  // The same double bound as for the advances, here against U_LAST.
  for (int i = 0; i < game.num_unit_types && i < U_LAST; i++) {
    const struct unit_type *u = &unit_types[i];
    struct packet_ruleset_unit packet;

    memset(&packet, 0, sizeof(packet));
    packet.id = i;
    sz_strlcpy(packet.name, u->name_orig);
    sz_strlcpy(packet.graphic_str, u->graphic_str);
    sz_strlcpy(packet.graphic_alt, u->graphic_alt);
    sz_strlcpy(packet.sound_move, u->sound_move);
    sz_strlcpy(packet.sound_move_alt, u->sound_move_alt);
    sz_strlcpy(packet.sound_fight, u->sound_fight);
    sz_strlcpy(packet.sound_fight_alt, u->sound_fight_alt);
    packet.move_type = u->move_type;
    packet.build_cost = u->build_cost;
    packet.pop_cost = u->pop_cost;
    packet.attack_strength = u->attack_strength;
    packet.defense_strength = u->defense_strength;
    packet.move_rate = u->move_rate;
    // This requirement, the building requirement and obsoleted_by are ids, not names. The advances
    // have been sent by this point, but the buildings have not.
    packet.tech_requirement = u->tech_requirement;
    packet.impr_requirement = u->impr_requirement;
    packet.vision_range = u->vision_range;
    packet.transport_capacity = u->transport_capacity;
    packet.hp = u->hp;
    packet.firepower = u->firepower;
    packet.obsoleted_by = u->obsoleted_by;
    packet.fuel = u->fuel;
    packet.flags = u->flags;
    packet.roles = u->roles;
    packet.happy_cost = u->happy_cost;
    packet.shield_cost = u->shield_cost;
    packet.food_cost = u->food_cost;
    packet.gold_cost = u->gold_cost;
    packet.paratroopers_range = u->paratroopers_range;
    packet.paratroopers_mr_req = u->paratroopers_mr_req;
    packet.paratroopers_mr_sub = u->paratroopers_mr_sub;
    // Lent for the length of the send. The packet is built anew in each round, so the pointer is
    // not kept past it.
    packet.helptext = u->helptext;
    lsend_packet_ruleset_unit(dest, &packet);
  }
}

void send_ruleset_terrain(struct conn_list *dest)
{
  // The global is passed as it stands, with no copying of fields, so whatever it holds goes out.
  // It is sent once, ahead of the single terrains.
  lsend_packet_ruleset_terrain_control(dest, &terrain_control);

  // Terrains have a fixed range of ids, so no count from the ruleset is used. Slots the ruleset
  // leaves without a name are sent as well, with that empty name.
  for (int i = T_FIRST; i < T_COUNT; i++) {
    const struct tile_type *t = &tile_types[i];
    struct packet_ruleset_terrain packet;

    memset(&packet, 0, sizeof(packet));
    packet.id = i;
    sz_strlcpy(packet.terrain_name, t->terrain_name_orig);
    sz_strlcpy(packet.graphic_str, t->graphic_str);
    sz_strlcpy(packet.graphic_alt, t->graphic_alt);
    packet.movement_cost = t->movement_cost;
    packet.defense_bonus = t->defense_bonus;
    packet.food = t->food;
    packet.shield = t->shield;
    packet.trade = t->trade;
    sz_strlcpy(packet.special_1_name, t->special_1_name_orig);
    packet.food_special_1 = t->food_special_1;
    packet.shield_special_1 = t->shield_special_1;
    packet.trade_special_1 = t->trade_special_1;
    sz_strlcpy(packet.special_2_name, t->special_2_name_orig);
    packet.food_special_2 = t->food_special_2;
    packet.shield_special_2 = t->shield_special_2;
    packet.trade_special_2 = t->trade_special_2;
    // The graphics of the two specials are held in an array, while their names and yields are
    // separate numbered fields, so only this part can be looped.
    for (int j = 0; j < 2; j++) {
      sz_strlcpy(packet.special[j].graphic_str, t->special[j].graphic_str);
      sz_strlcpy(packet.special[j].graphic_alt, t->special[j].graphic_alt);
    }
    packet.road_trade_incr = t->road_trade_incr;
    packet.road_time = t->road_time;
    // The three results are terrain ids worked out at load time. A "yes" in the file has already
    // become the terrain's own id: on terrain 4 the packet carries 4, not the word.
    packet.irrigation_result = t->irrigation_result;
    packet.irrigation_food_incr = t->irrigation_food_incr;
    packet.irrigation_time = t->irrigation_time;
    packet.mining_result = t->mining_result;
    packet.mining_shield_incr = t->mining_shield_incr;
    packet.mining_time = t->mining_time;
    packet.transform_result = t->transform_result;
    packet.transform_time = t->transform_time;
    packet.flags = t->flags;
    packet.helptext = t->helptext;
    lsend_packet_ruleset_terrain(dest, &packet);
  }
}

void send_ruleset_buildings(struct conn_list *dest)
{
  // Stops at B_LAST even if the count were larger, since that value stands for no building and has
  // no row to send.
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    const struct impr_type *b = &improvement_types[i];
    struct packet_ruleset_building packet;

    memset(&packet, 0, sizeof(packet));
    packet.id = i;
    sz_strlcpy(packet.name, b->name_orig);
    sz_strlcpy(packet.graphic_str, b->graphic_str);
    sz_strlcpy(packet.graphic_alt, b->graphic_alt);
    packet.tech_req = b->tech_req;
    packet.bldg_req = b->bldg_req;
    /* The lists and the help text are lent to the encoder. */
    packet.terr_gate = b->terr_gate;
    packet.spec_gate = b->spec_gate;
    packet.equiv_range = b->equiv_range;
    packet.equiv_dupl = b->equiv_dupl;
    packet.equiv_repl = b->equiv_repl;
    packet.obsolete_by = b->obsolete_by;
    packet.is_wonder = b->is_wonder;
    packet.build_cost = b->build_cost;
    packet.upkeep = b->upkeep;
    packet.sabotage = b->sabotage;
    packet.effect = b->effect;
    packet.variant = b->variant;
    sz_strlcpy(packet.soundtag, b->soundtag);
    sz_strlcpy(packet.soundtag_alt, b->soundtag_alt);
    packet.helptext = b->helptext;
    // The borrowed lists must not be freed or altered before this call returns, because the packet
    // holds no copy of them.
    lsend_packet_ruleset_building(dest, &packet);
  }
}

// Sends what identifies and describes a nation. Its goals, civil-war successors and city names are
// not put into the packet.
void send_ruleset_nations(struct conn_list *dest)
{
  for (int i = 0; i < game.nation_count; i++) {
    const struct nation_type *n = &nations[i];
    struct packet_ruleset_nation packet;

    memset(&packet, 0, sizeof(packet));
    packet.id = i;
    sz_strlcpy(packet.name, n->name_orig);
    sz_strlcpy(packet.name_plural, n->name_plural_orig);
    sz_strlcpy(packet.graphic_str, n->flag_graphic_str);
    sz_strlcpy(packet.graphic_alt, n->flag_graphic_alt);
    // The loader already limits the leaders, but the packet arrays have exactly this fixed size,
    // so the limit is applied again where they are written. The loop uses the limited count, and
    // the places after it stay zero.
    packet.leader_count = MIN(n->leader_count, MAX_NUM_LEADERS);
    for (int j = 0; j < packet.leader_count; j++) {
      sz_strlcpy(packet.leader_name[j], n->leaders[j].name);
      // Sent as 1 for a male leader and 0 for a female one.
      packet.leader_sex[j] = n->leaders[j].is_male;
    }
    packet.city_style = n->city_style;
    // The whole fixed array is copied, with the filler after the last advance, as in the game
    // packet.
    for (int j = 0; j < MAX_NUM_TECH_LIST; j++) {
      packet.init_techs[j] = n->init_techs[j];
    }
    // Class and legend are pointers in the table and fixed arrays in the packet. A null one is
    // sent as an empty text, because the copy needs a string to read from.
    sz_strlcpy(packet.class_, n->class_ != nullptr ? n->class_ : "");
    sz_strlcpy(packet.legend, n->legend != nullptr ? n->legend : "");
    lsend_packet_ruleset_nation(dest, &packet);
  }
}

void send_ruleset_cities(struct conn_list *dest)
{
  // The index sent as style_id is the number that the nations' city_style and a style's
  // replaced_by refer to, so the order of the table must not change between these packets.
  for (int i = 0; i < game.styles_count; i++) {
    const struct citystyle *style = &city_styles[i];
    struct packet_ruleset_city packet;

    memset(&packet, 0, sizeof(packet));
    packet.style_id = i;
    packet.techreq = style->techreq;
    packet.replaced_by = style->replaced_by;
    sz_strlcpy(packet.name, style->name_orig);
    sz_strlcpy(packet.graphic, style->graphic);
    sz_strlcpy(packet.graphic_alt, style->graphic_alt);
    sz_strlcpy(packet.citizens_graphic, style->citizens_graphic);
    sz_strlcpy(packet.citizens_graphic_alt, style->citizens_graphic_alt);
    lsend_packet_ruleset_city(dest, &packet);
  }
}

// Sends the complete rules to every connection in the list. A new kind of ruleset packet has to be
// added to this sequence to be sent with the rest.
void send_rulesets(struct conn_list *dest)
{
  // The object has a name so that it lives to the end of the function and spans all the sends
  // below; an unnamed one would be destroyed on this very line.
  const buffered_list_output buffered(dest);

  // First, because it announces how many advances, units, buildings, governments, nations and
  // styles the following packets describe.
  send_ruleset_control(dest);
  send_ruleset_game(dest);
  send_ruleset_techs(dest);
  send_ruleset_governments(dest);
  send_ruleset_units(dest);
  send_ruleset_terrain(dest);
  send_ruleset_buildings(dest);
  send_ruleset_nations(dest);
  // The styles go last, after the nations that refer to them by index, so a nation's style number
  // reaches the client before the style itself.
  send_ruleset_cities(dest);
}
