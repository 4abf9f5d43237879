/* Ruleset packet handlers: the server's rules copied into the same tables
 * the server's loader fills, and the sprites of each new entry. */
#include "packhand.h"

#include <cstring>
#include <vector>

#include "city.h"
#include "clitext.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "nation.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unittype.h"

namespace {

/* Nations, city styles and ruler titles travel as 8-bit indexes. */
constexpr int MAX_NUM_NATIONS = 255;
constexpr int MAX_NUM_CITY_STYLES = 255;
// This limit is checked for each government by its own packet; the two above bound the counts in
// the control packet.
constexpr int MAX_NUM_RULER_TITLES = 255;

// Declared early because dump_buildings() uses it ahead of its definition.
bool tech_index_ok(int id);

/* The tileset shows an entry by its graphic name or the alternative; an
 * entry it needs and cannot show ends the rules (and the connection), not
 * the client.  Without a loaded tileset there is nothing to ask. */
bool tileset_has(const char *tag, const char *alt)
{
  // Empty names are skipped, not looked up, so an entry with both names empty counts as missing
  // once the sprites are indexed.
  return !tilespec_sprites_indexed() || (tag[0] != '\0' && sprite_exists(tag))
         || (alt[0] != '\0' && sprite_exists(alt));
}

// Reads the names from the table entry, so the handler must fill the entry before it calls this.
// The base pictures are checked first, then those of the two specials.
bool tileset_has_terrain(const struct tile_type *t, int id)
{
  if (t->terrain_name[0] == '\0') {
    return true; /* an unused slot has no pictures */
  }
  // An isometric tileset is asked for one picture only, the graphic name with "1" added, and there
  // is no alternative. The river is let through without it.
  if (is_isometric) {
    char tag[MAX_LEN_NAME + 4];

    my_snprintf(tag, sizeof(tag), "%s1", t->graphic_str);
    if (id != T_RIVER && !tileset_has(tag, "")) {
      return false;
    }
  } else {
    // A flat tileset needs sixteen pictures, one for each value of i. Name and alternative are
    // tried for each one separately, so a terrain may take some pictures from either set.
    for (int i = 0; i < 16; i++) {
      char tag[MAX_LEN_NAME + 20], alt[MAX_LEN_NAME + 20];

      my_snprintf(tag, sizeof(tag), "%s_%s", t->graphic_str, nsew_str(i));
      my_snprintf(alt, sizeof(alt), "%s_%s", t->graphic_alt, nsew_str(i));
      if (!tileset_has(tag, alt)) {
        return false;
      }
    }
  }

  const char *special_names[2] = {t->special_1_name, t->special_2_name};

  // A special without a name is not in use and needs no picture.
  for (int i = 0; i < 2; i++) {
    if (special_names[i][0] != '\0'
        && !tileset_has(t->special[i].graphic_str,
                        t->special[i].graphic_alt)) {
      return false;
    }
  }
  return true;
}

// Only reports the refusal: the connection closes after the current packet, so control comes back
// here and the caller must return by itself before it sets up the sprites.
void refuse_without_graphics(const char *tag, const char *alt,
                             const char *what, const char *name)
{
  char reason[MAX_LEN_MSG];

  my_snprintf(reason, sizeof(reason),
              "the tileset has no graphics %s or %s for %s \"%s\"", tag, alt,
              what, name);
  packhand_refuse_rules(reason);
}

/* A world already in play refers to the rules it has. */
bool world_has_units_or_cities(void)
{
  // Goes through all player slots, not just those in use, so a single unit or city anywhere is
  // enough to keep the old rules.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    if (unit_list_size(&game.players[i].units) > 0
        || city_list_size(&game.players[i].cities) > 0) {
      return true;
    }
  }
  return false;
}

// Fills the original and the shown name with the same text. The arrays are taken by reference so
// that their sizes stay known to the copy; a plain pointer as target would not compile.
template <size_t N, size_t M>
void copy_name(char (&name)[N], char (&name_orig)[M], const char *src)
{
  utf8_strlcpy(name_orig, src);
  utf8_strlcpy(name, src);
}

// Writes the whole building table to the debug log. Indexes are checked before they are used for a
// name, so "Never" and "None" stand for values outside the tables.
void dump_buildings(void)
{
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    const struct impr_type *b = &improvement_types[i];

    freelog(LOG_DEBUG, "Impr: %s...", b->name);
    freelog(LOG_DEBUG, "  tech_req    %2d/%s", b->tech_req,
            tech_index_ok(b->tech_req) ? advances[b->tech_req].name : "Never");
    freelog(LOG_DEBUG, "  bldg_req    %2d/%s", b->bldg_req,
            b->bldg_req >= 0 && b->bldg_req < game.num_impr_types
                ? improvement_types[b->bldg_req].name
                : "None");
    freelog(LOG_DEBUG, "  equiv_range %d, obsolete_by %2d/%s, is_wonder %d",
            b->equiv_range, b->obsolete_by,
            tech_index_ok(b->obsolete_by) ? advances[b->obsolete_by].name
                                          : "Never",
            b->is_wonder);
    freelog(LOG_DEBUG, "  build_cost %d, upkeep %d, sabotage %d, variant %d",
            b->build_cost, b->upkeep, b->sabotage, b->variant);
    // The effect list has no count: it ends at the entry of type EFT_LAST, and a building may have
    // no list at all.
    for (const struct impr_effect *e = b->effect; e && e->type != EFT_LAST;
         e++) {
      freelog(LOG_DEBUG, "  effect %d range %d amount %d survives %d", e->type,
              e->range, e->amount, e->survives);
    }
    freelog(LOG_DEBUG, "  helptext %s", b->helptext ? b->helptext : "(none)");
  }
}

// Tests against both the count of the current rules and the fixed table size. A_LAST itself fails,
// so it can mean "never" without being read as an entry.
bool tech_index_ok(int id)
{
  return id >= 0 && id < game.num_tech_types && id < A_LAST;
}

/* A requirement: none, never, or an advance of the table. */
bool tech_req_ok(int req)
{
  return req == A_NONE || req == A_LAST || tech_index_ok(req);
}

/* Whether advance id, with these requirements, would come to require
 * itself through the advances known so far (the rules could not be
 * played: the research code stops the program on such a cycle). */
bool tech_reqs_make_cycle(int id, const int (&req)[2])
{
  std::vector<bool> seen(A_LAST, false);
  std::vector<int> todo;

  auto push = [&](int r) {
    // A_NONE and A_LAST end a path here. The seen marks let each advance in once, so the walk ends
    // even where many paths meet.
    if (r >= A_FIRST && tech_index_ok(r) && !seen[r]) {
      seen[r] = true;
      todo.push_back(r);
    }
  };

  push(req[0]);
  push(req[1]);
  while (!todo.empty()) {
    const int t = todo.back();

    todo.pop_back();
    // The test comes before the table is read, so the old requirements of id, which this packet is
    // about to replace, play no part.
    if (t == id) {
      return true;
    }
    push(advances[t].req[0]);
    push(advances[t].req[1]);
  }
  return false;
}

} // namespace

// Starts a new set of rules: it drops the old tables, stores the new counts and allocates empty
// tables. The other ruleset handlers check their ids against these counts and write into these
// tables, so this packet has to come before theirs.
void handle_ruleset_control(struct packet_ruleset_control *packet)
{
  // All checks stand before the first change, so a bad packet leaves the old rules whole. Units,
  // buildings and advances may number 0, but there must be at least one government, nation and
  // style. The two government indexes must lie below the count: with 6 governments, 0 to 5.
  if (packet->government_count <= 0 || packet->government_count > G_MAGIC
      || packet->nation_count <= 0 || packet->nation_count > MAX_NUM_NATIONS
      || packet->style_count <= 0 || packet->style_count > MAX_NUM_CITY_STYLES
      || packet->num_unit_types < 0 || packet->num_unit_types > U_LAST
      || packet->num_impr_types < 0 || packet->num_impr_types > B_LAST
      || packet->num_tech_types < 0 || packet->num_tech_types > A_LAST
      || packet->playable_nation_count < 0
      || packet->playable_nation_count > packet->nation_count
      || packet->government_when_anarchy < 0
      || packet->government_when_anarchy >= packet->government_count
      || packet->default_government < 0
      || packet->default_government >= packet->government_count) {
    packhand_log_bad("Received bad ruleset control packet; ignored");
    return;
  }
  // Has to come before the old tables are freed, since units and cities refer to their types by
  // index.
  if (world_has_units_or_cities()) {
    packhand_log_bad("Received new rules while units and cities are in "
                     "play; ignored");
    return;
  }

  // Needs the old style count, so it runs before the old rules are freed and the new styles
  // allocated.
  tilespec_free_city_tiles(game.styles_count);
  ruleset_data_free();

  game.aqueduct_size = packet->aqueduct_size;
  game.sewer_size = packet->sewer_size;
  game.add_to_size_limit = packet->add_to_size_limit;
  game.notradesize = packet->notradesize;
  game.fulltradesize = packet->fulltradesize;

  game.rtech.cathedral_plus = packet->rtech.cathedral_plus;
  game.rtech.cathedral_minus = packet->rtech.cathedral_minus;
  game.rtech.colosseum_plus = packet->rtech.colosseum_plus;
  game.rtech.temple_plus = packet->rtech.temple_plus;
  for (int i = 0; i < MAX_NUM_TECH_LIST; i++) {
    game.rtech.partisan_req[i] = packet->rtech.partisan_req[i];
    freelog(LOG_DEBUG, "techl %d: %d", i, packet->rtech.partisan_req[i]);
  }

  game.government_when_anarchy = packet->government_when_anarchy;
  game.default_government = packet->default_government;
  // From here on these counts bound the ids that the unit, building and advance handlers accept.
  game.num_unit_types = packet->num_unit_types;
  game.num_impr_types = packet->num_impr_types;
  game.num_tech_types = packet->num_tech_types;
  game.borders = packet->borders;
  game.playable_nation_count = packet->playable_nation_count;

  governments_alloc(packet->government_count);
  /* Players told of before the rules have no government yet: they get
   * the default one, as the rules give it to them on the server. */
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    // Works on a reference, so the player is changed in place. With 6 governments, -1 or 6 becomes
    // the default while 0 to 5 stay. It relies on the government count being the new one by now.
    int &gov = game.players[i].government;

    if (gov < 0 || gov >= game.government_count) {
      gov = game.default_government;
    }
  }
  nations_alloc(packet->nation_count);
  city_styles_alloc(packet->style_count);
  // Uses the new style count, so it must follow the allocation of the styles.
  tilespec_alloc_city_tiles(game.styles_count);

  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    struct team *pteam = team_get_by_index(i);

    utf8_strlcpy(pteam->name, packet->team_name[i]);
    // An empty name marks a team that is not in use: its slot stays, but its id becomes TEAM_NONE.
    // The copied name is tested, not the one in the packet.
    pteam->id = pteam->name[0] != '\0' ? i : TEAM_NONE;
  }
}

// Fills one entry of the unit table and then sets up its sprite. A second packet for the same id
// replaces the first.
void handle_ruleset_unit(struct packet_ruleset_unit *p)
{
  // The count guards against ids the current rules lack, U_LAST against running past the fixed
  // table.
  if (p->id < 0 || p->id >= game.num_unit_types || p->id >= U_LAST) {
    packhand_log_bad("Received bad unit_type id %d in handle_ruleset_unit()",
                     p->id);
    return;
  }

  struct unit_type *u = get_unit_type(p->id);

  copy_name(u->name, u->name_orig, p->name);
  sz_strlcpy(u->graphic_str, p->graphic_str);
  sz_strlcpy(u->graphic_alt, p->graphic_alt);
  sz_strlcpy(u->sound_move, p->sound_move);
  sz_strlcpy(u->sound_move_alt, p->sound_move_alt);
  sz_strlcpy(u->sound_fight, p->sound_fight);
  sz_strlcpy(u->sound_fight_alt, p->sound_fight_alt);

  u->move_type = static_cast<enum unit_move_type>(p->move_type);
  u->build_cost = p->build_cost;
  u->pop_cost = p->pop_cost;
  u->attack_strength = p->attack_strength;
  u->defense_strength = p->defense_strength;
  u->move_rate = p->move_rate;
  u->tech_requirement = p->tech_requirement;
  u->impr_requirement = p->impr_requirement;
  u->vision_range = p->vision_range;
  u->transport_capacity = p->transport_capacity;
  u->hp = p->hp;
  u->firepower = p->firepower;
  u->obsoleted_by = p->obsoleted_by;
  u->fuel = p->fuel;
  u->flags = p->flags;
  u->roles = p->roles;
  u->happy_cost = p->happy_cost;
  u->shield_cost = p->shield_cost;
  u->food_cost = p->food_cost;
  u->gold_cost = p->gold_cost;
  u->paratroopers_range = p->paratroopers_range;
  u->paratroopers_mr_req = p->paratroopers_mr_req;
  u->paratroopers_mr_sub = p->paratroopers_mr_sub;

  // The old text is freed before its pointer is replaced. The new one moves from the packet to the
  // table, and clearing the packet's pointer leaves the text with one owner, so it is not freed
  // twice.
  qv_free(u->helptext);
  u->helptext = p->helptext;
  p->helptext = nullptr;

  // Only a type that exists in these rules has to have a picture. The entry is already filled at
  // this point; a refusal skips just the sprite setup.
  if (unit_type_exists(p->id)
      && !tileset_has(u->graphic_str, u->graphic_alt)) {
    refuse_without_graphics(u->graphic_str, u->graphic_alt, "unit_type",
                            u->name);
    return;
  }
  tilespec_setup_unit_type(p->id);
}

// Stores one advance after checking it against those already in the table. As each packet is
// checked before it is written, the one that would close a cycle is dropped, whatever order they
// arrive in.
void handle_ruleset_tech(struct packet_ruleset_tech *p)
{
  if (!tech_index_ok(p->id)) {
    packhand_log_bad("Received bad advance id %d in handle_ruleset_tech()",
                     p->id);
    return;
  }
  // The range tests come first. A_NONE is left out of the cycle check, as the walk never visits
  // it.
  if (!tech_req_ok(p->req[0]) || !tech_req_ok(p->req[1])
      || !tech_req_ok(p->root_req)
      || (p->id != A_NONE && tech_reqs_make_cycle(p->id, p->req))) {
    packhand_log_bad("Received advance %d with bad requirements; ignored",
                     p->id);
    return;
  }

  struct advance *a = &advances[p->id];

  copy_name(a->name, a->name_orig, p->name);
  sz_strlcpy(a->graphic_str, p->graphic_str);
  sz_strlcpy(a->graphic_alt, p->graphic_alt);
  a->req[0] = p->req[0];
  a->req[1] = p->req[1];
  a->root_req = p->root_req;
  a->flags = static_cast<unsigned int>(p->flags);
  a->preset_cost = p->preset_cost;
  a->num_reqs = p->num_reqs;

  // The text changes owner as in handle_ruleset_unit().
  qv_free(a->helptext);
  a->helptext = p->helptext;
  p->helptext = nullptr;

  tilespec_setup_tech_type(p->id);
}

// Fills one entry of the building table. Besides the help text, the packet hands over five lists,
// and each old list is freed before its pointer is replaced, so a repeated packet does not leak.
void handle_ruleset_building(struct packet_ruleset_building *p)
{
  if (p->id < 0 || p->id >= game.num_impr_types || p->id >= B_LAST) {
    packhand_log_bad(
        "Received bad building id %d in handle_ruleset_building()", p->id);
    return;
  }

  struct impr_type *b = &improvement_types[p->id];

  copy_name(b->name, b->name_orig, p->name);
  sz_strlcpy(b->graphic_str, p->graphic_str);
  sz_strlcpy(b->graphic_alt, p->graphic_alt);
  b->tech_req = p->tech_req;
  b->bldg_req = p->bldg_req;
  b->equiv_range = p->equiv_range;
  b->obsolete_by = p->obsolete_by;
  b->is_wonder = p->is_wonder;
  b->build_cost = p->build_cost;
  b->upkeep = p->upkeep;
  b->sabotage = p->sabotage;
  b->variant = p->variant;
  sz_strlcpy(b->soundtag, p->soundtag);
  sz_strlcpy(b->soundtag_alt, p->soundtag_alt);

  /* The lists and the help text are taken over from the packet. */
  qv_free(b->terr_gate);
  b->terr_gate = p->terr_gate;
  p->terr_gate = nullptr;
  qv_free(b->spec_gate);
  b->spec_gate = p->spec_gate;
  p->spec_gate = nullptr;
  qv_free(b->equiv_dupl);
  b->equiv_dupl = p->equiv_dupl;
  p->equiv_dupl = nullptr;
  qv_free(b->equiv_repl);
  b->equiv_repl = p->equiv_repl;
  p->equiv_repl = nullptr;
  qv_free(b->effect);
  b->effect = p->effect;
  p->effect = nullptr;
  qv_free(b->helptext);
  b->helptext = p->helptext;
  p->helptext = nullptr;

  // The highest index is taken as the end of the buildings. Entries that have not come by then are
  // logged as they stand.
  if (p->id == game.num_impr_types - 1) {
    dump_buildings();
  }
  tilespec_setup_impr_type(p->id);
}

// Fills one government and makes room for its ruler titles, which follow in packets of their own.
// Both checks come before the first write, so a bad title count leaves the entry as it was.
void handle_ruleset_government(struct packet_ruleset_government *p)
{
  if (p->id < 0 || p->id >= game.government_count) {
    packhand_log_bad(
        "Received bad government id %d in handle_ruleset_government", p->id);
    return;
  }
  if (p->num_ruler_titles < 0 || p->num_ruler_titles > MAX_NUM_RULER_TITLES) {
    packhand_log_bad("Received bad ruler title count %d for government %d",
                     p->num_ruler_titles, p->id);
    return;
  }

  struct government *gov = &governments[p->id];

  gov->index = p->id;
  gov->required_tech = p->required_tech;
  gov->max_rate = p->max_rate;
  gov->civil_war = p->civil_war;
  gov->martial_law_max = p->martial_law_max;
  gov->martial_law_per = p->martial_law_per;
  gov->empire_size_mod = p->empire_size_mod;
  gov->empire_size_inc = p->empire_size_inc;
  gov->rapture_size = p->rapture_size;
  gov->unit_happy_cost_factor = p->unit_happy_cost_factor;
  gov->unit_shield_cost_factor = p->unit_shield_cost_factor;
  gov->unit_food_cost_factor = p->unit_food_cost_factor;
  gov->unit_gold_cost_factor = p->unit_gold_cost_factor;
  gov->free_happy = p->free_happy;
  gov->free_shield = p->free_shield;
  gov->free_food = p->free_food;
  gov->free_gold = p->free_gold;
  gov->trade_before_penalty = p->trade_before_penalty;
  gov->shields_before_penalty = p->shields_before_penalty;
  gov->food_before_penalty = p->food_before_penalty;
  gov->celeb_trade_before_penalty = p->celeb_trade_before_penalty;
  gov->celeb_shields_before_penalty = p->celeb_shields_before_penalty;
  gov->celeb_food_before_penalty = p->celeb_food_before_penalty;
  gov->trade_bonus = p->trade_bonus;
  gov->shield_bonus = p->shield_bonus;
  gov->food_bonus = p->food_bonus;
  gov->celeb_trade_bonus = p->celeb_trade_bonus;
  gov->celeb_shield_bonus = p->celeb_shield_bonus;
  gov->celeb_food_bonus = p->celeb_food_bonus;
  gov->corruption_level = p->corruption_level;
  gov->corruption_modifier = p->corruption_modifier;
  gov->fixed_corruption_distance = p->fixed_corruption_distance;
  gov->corruption_distance_factor = p->corruption_distance_factor;
  gov->extra_corruption_distance = p->extra_corruption_distance;
  gov->corruption_max_distance_cap = p->corruption_max_distance_cap;
  gov->waste_level = p->waste_level;
  gov->waste_modifier = p->waste_modifier;
  gov->fixed_waste_distance = p->fixed_waste_distance;
  gov->waste_distance_factor = p->waste_distance_factor;
  gov->extra_waste_distance = p->extra_waste_distance;
  gov->waste_max_distance_cap = p->waste_max_distance_cap;
  gov->flags = static_cast<unsigned int>(p->flags);
  gov->hints = static_cast<unsigned int>(p->hints);

  // A repeated packet throws away the titles received so far, so they must be sent again after it.
  qv_free(gov->ruler_titles);
  gov->num_ruler_titles = p->num_ruler_titles;
  // The array starts zeroed, so titles that have not come yet read as empty. At least one element
  // is allocated even for a count of 0, which avoids a request for zero bytes.
  gov->ruler_titles = static_cast<struct ruler_title *>(
      qv_calloc(MAX(gov->num_ruler_titles, 1), sizeof(struct ruler_title)));

  copy_name(gov->name, gov->name_orig, p->name);
  sz_strlcpy(gov->graphic_str, p->graphic_str);
  sz_strlcpy(gov->graphic_alt, p->graphic_alt);

  qv_free(gov->helptext);
  gov->helptext = p->helptext;
  p->helptext = nullptr;

  // Checked after the names are copied, since both the test and the message read them from the
  // table entry.
  if (!tileset_has(gov->graphic_str, gov->graphic_alt)) {
    refuse_without_graphics(gov->graphic_str, gov->graphic_alt, "government",
                            gov->name);
    return;
  }
  tilespec_setup_government(p->id);
}

// Fills one title in the array that handle_ruleset_government() allocated, so the packet of the
// government has to come first.
void handle_ruleset_government_ruler_title(
    struct packet_ruleset_government_ruler_title *p)
{
  if (p->gov < 0 || p->gov >= game.government_count) {
    packhand_log_bad("Received bad government num %d for title", p->gov);
    return;
  }

  struct government *gov = &governments[p->gov];

  // The id is held against this government's own title count: with 3 titles, 0 to 2 pass. The
  // array is checked too, as a government whose packet has not come may have none.
  if (p->id < 0 || p->id >= gov->num_ruler_titles || !gov->ruler_titles) {
    packhand_log_bad("Received bad ruler title num %d for %s title", p->id,
                     gov->name);
    return;
  }

  struct ruler_title *title = &gov->ruler_titles[p->id];

  title->nation = p->nation;
  copy_name(title->male_title, title->male_title_orig, p->male_title);
  copy_name(title->female_title, title->female_title_orig, p->female_title);
}

// Fills one terrain. The terrain ids are fixed by the program, so the range is T_FIRST up to but
// not including T_COUNT, with no count from the control packet.
void handle_ruleset_terrain(struct packet_ruleset_terrain *p)
{
  if (p->id < T_FIRST || p->id >= T_COUNT) {
    packhand_log_bad("Received bad terrain id %d in handle_ruleset_terrain",
                     p->id);
    return;
  }

  struct tile_type *t =
      get_tile_type(static_cast<enum tile_terrain_type>(p->id));

  copy_name(t->terrain_name, t->terrain_name_orig, p->terrain_name);
  sz_strlcpy(t->graphic_str, p->graphic_str);
  sz_strlcpy(t->graphic_alt, p->graphic_alt);
  t->movement_cost = p->movement_cost;
  t->defense_bonus = p->defense_bonus;
  t->food = p->food;
  t->shield = p->shield;
  t->trade = p->trade;
  copy_name(t->special_1_name, t->special_1_name_orig, p->special_1_name);
  t->food_special_1 = p->food_special_1;
  t->shield_special_1 = p->shield_special_1;
  t->trade_special_1 = p->trade_special_1;
  copy_name(t->special_2_name, t->special_2_name_orig, p->special_2_name);
  t->food_special_2 = p->food_special_2;
  t->shield_special_2 = p->shield_special_2;
  t->trade_special_2 = p->trade_special_2;
  // Both pairs of graphic names must be in place before tileset_has_terrain() below, which reads
  // them for each special that has a name.
  for (int j = 0; j < 2; j++) {
    sz_strlcpy(t->special[j].graphic_str, p->special[j].graphic_str);
    sz_strlcpy(t->special[j].graphic_alt, p->special[j].graphic_alt);
  }
  t->road_trade_incr = p->road_trade_incr;
  t->road_time = p->road_time;
  t->irrigation_result =
      static_cast<enum tile_terrain_type>(p->irrigation_result);
  t->irrigation_food_incr = p->irrigation_food_incr;
  t->irrigation_time = p->irrigation_time;
  t->mining_result = static_cast<enum tile_terrain_type>(p->mining_result);
  t->mining_shield_incr = p->mining_shield_incr;
  t->mining_time = p->mining_time;
  t->transform_result =
      static_cast<enum tile_terrain_type>(p->transform_result);
  t->transform_time = p->transform_time;
  t->flags = p->flags;

  qv_free(t->helptext);
  t->helptext = p->helptext;
  p->helptext = nullptr;

  // A terrain with an empty name passes this test and still goes on to the sprite setup.
  if (!tileset_has_terrain(t, p->id)) {
    refuse_without_graphics(t->graphic_str, t->graphic_alt, "tile_type",
                            t->terrain_name);
    return;
  }
  tilespec_setup_tile_type(p->id);
}

void handle_ruleset_terrain_control(struct terrain_misc *p)
{
  // The old text has to go first: the assignment below overwrites the whole struct, its pointer
  // included, and the text could no longer be freed.
  qv_free(terrain_control.river_help_text);
  terrain_control = *p;
  /* The help text is taken over from the packet. */
  p->river_help_text = nullptr;
}

// Fills one nation with its leaders, flag, class and legend. The names of the leaders are separate
// allocations that belong to the table.
void handle_ruleset_nation(struct packet_ruleset_nation *p)
{
  if (p->id < 0 || p->id >= game.nation_count) {
    packhand_log_bad("Received bad nation id %d in handle_ruleset_nation()",
                     p->id);
    return;
  }
  // Checked before any change, because the count sets how many names are read from the packet's
  // leader arrays.
  if (p->leader_count < 0 || p->leader_count > MAX_NUM_LEADERS) {
    packhand_log_bad("Received bad leader count %d for nation %d",
                     p->leader_count, p->id);
    return;
  }

  struct nation_type *pl = get_nation_by_idx(p->id);

  copy_name(pl->name, pl->name_orig, p->name);
  copy_name(pl->name_plural, pl->name_plural_orig, p->name_plural);
  sz_strlcpy(pl->flag_graphic_str, p->graphic_str);
  sz_strlcpy(pl->flag_graphic_alt, p->graphic_alt);

  // Each leader's name is freed before the array that holds the pointers. The loop needs the old
  // count, so this must be done before leader_count is replaced below.
  if (pl->leaders) {
    for (int i = 0; i < pl->leader_count; i++) {
      qv_free(pl->leaders[i].name);
    }
    qv_free(pl->leaders);
  }
  pl->leader_count = p->leader_count;
  pl->leaders = static_cast<struct leader *>(
      qv_calloc(MAX(pl->leader_count, 1), sizeof(struct leader)));
  // The local buffer limits each name to MAX_LEN_NAME bytes before it is duplicated, so the table
  // gets its own copy and nothing here points into the packet.
  for (int i = 0; i < pl->leader_count; i++) {
    char name[MAX_LEN_NAME];

    utf8_strlcpy(name, p->leader_name[i]);
    pl->leaders[i].name = mystrdup(name);
    pl->leaders[i].is_male = p->leader_sex[i];
  }
  pl->city_style = p->city_style;

  qv_free(pl->class_);
  // A nation sent without a class is put under "Other", so the class is never an empty string.
  pl->class_ = mystrdup(p->class_[0] != '\0' ? p->class_ : "Other");
  qv_free(pl->legend);
  pl->legend = mystrdup(p->legend);

  if (!tileset_has(pl->flag_graphic_str, pl->flag_graphic_alt)) {
    refuse_without_graphics(pl->flag_graphic_str, pl->flag_graphic_alt,
                            "nation", pl->name);
    return;
  }
  tilespec_setup_nation_flag(p->id);
}

// Fills one city style and then loads its tiles. It needs the style table and the tile storage
// that handle_ruleset_control() allocates.
void handle_ruleset_city(struct packet_ruleset_city *packet)
{
  const int id = packet->style_id;

  if (id < 0 || id >= game.styles_count) {
    packhand_log_bad("Received bad citystyle id %d in handle_ruleset_city()",
                     id);
    return;
  }

  struct citystyle *cs = &city_styles[id];

  cs->techreq = packet->techreq;
  cs->replaced_by = packet->replaced_by;
  copy_name(cs->name, cs->name_orig, packet->name);
  sz_strlcpy(cs->graphic, packet->graphic);
  sz_strlcpy(cs->graphic_alt, packet->graphic_alt);
  sz_strlcpy(cs->citizens_graphic, packet->citizens_graphic);
  sz_strlcpy(cs->citizens_graphic_alt, packet->citizens_graphic_alt);

  tilespec_setup_city_tiles(id);
}

// Copies the general game rules. Unlike an id out of range, a bad value in the two checked fields
// does not drop the packet: that field falls back to 0 and the others are kept.
void handle_ruleset_game(struct packet_ruleset_game *packet)
{
  struct zyr_rgame *rg = &game.rgame;

  rg->min_city_center_food = packet->min_city_center_food;
  rg->min_city_center_shield = packet->min_city_center_shield;
  rg->min_city_center_trade = packet->min_city_center_trade;
  rg->min_dist_bw_cities = packet->min_dist_bw_cities;
  rg->init_vis_radius_sq = packet->init_vis_radius_sq;
  rg->hut_overflight = packet->hut_overflight;
  rg->pillage_select = packet->pillage_select;
  rg->nuke_contamination = packet->nuke_contamination;
  rg->granary_food_ini = packet->granary_food_ini;
  rg->granary_food_inc = packet->granary_food_inc;
  /* The research cost rules know these values only. */
  rg->tech_cost_style = packet->tech_cost_style;
  // Styles 0 to 2 pass; a 3 or a -1 is logged as received and then stored as 0.
  if (rg->tech_cost_style < 0 || rg->tech_cost_style > 2) {
    packhand_log_bad("Received bad tech_cost_style %d; using 0",
                     packet->tech_cost_style);
    rg->tech_cost_style = 0;
  }
  rg->tech_leakage = packet->tech_leakage;
  // The range is one wider than for the cost style: 0 to 3 pass, and a 4 becomes 0.
  if (rg->tech_leakage < 0 || rg->tech_leakage > 3) {
    packhand_log_bad("Received bad tech_leakage %d; using 0",
                     packet->tech_leakage);
    rg->tech_leakage = 0;
  }
}
