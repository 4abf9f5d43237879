/* Player slots: initial state, diplomatic relations, visibility of units
 * and the small player queries. */
#include "player.h"

#include <iterator>

#include "city.h"
#include "connection.h" /* the connection record's address */
#include "game.h"
#include "government.h"
#include "idex.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "rand.h"
#include "support.h"
#include "team.h"
#include "tech.h"
#include "unit.h"

// Fills in a player slot for a new game and answers questions about players: their relations,
// possessions, income and what they can see. player_init puts the slot into its starting state,
// sizing one table from the loaded map and improvements, so both counts must be final beforehand.
// The relation tests compare the two players first, then look for barbarians, and consult the
// stored diplstates last. The visibility tests build on pplayers_allied, so a player counts as its
// own ally there. Lookups that find nothing return null, which callers have to handle.
#define GAME_DEFAULT_REPUTATION 1000

/* The diplomatic state names, with the qualifier that tells translators
 * which sense of the word is meant. */
static const char *const ds_names[DS_LAST] = {
    "?diplomatic_state:Neutral",    "?diplomatic_state:War",
    "?diplomatic_state:Cease-fire", "?diplomatic_state:Peace",
    "?diplomatic_state:Alliance",   "?diplomatic_state:Never met"};

// Also works on a slot used before: lists are emptied and old allocations released before being
// replaced. The list heads and the two owned pointers must therefore already be valid or zeroed on
// entry.
void player_init(struct player *plr)
{
  // The number is the slot's position in the array, so &game.players[3] becomes 3. A player record
  // outside game.players would fail the check that follows.
  plr->player_no = static_cast<int>(plr - game.players);
  qv_assert(plr->player_no >= 0 && plr->player_no < MAX_NUM_PLAYER_SLOTS);

  sz_strlcpy(plr->name, "noname");
  sz_strlcpy(plr->username, "Unassigned");
  plr->is_male = true;
  plr->government = game.default_government;
  plr->nation = NO_NATION_SELECTED;
  plr->team = TEAM_NONE;
  plr->is_alive = true;
  plr->is_dying = false;
  plr->capital = false;
  plr->embassy = 0;
  plr->reputation = GAME_DEFAULT_REPUTATION;
  // The loop also fills the slot's entry for itself; the relation tests settle that case before
  // reading the table. DS_NO_CONTACT counts as war in pplayers_at_war.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    plr->diplstates[i].type = DS_NO_CONTACT;
    plr->diplstates[i].has_reason_to_cancel = 0;
    plr->diplstates[i].contact_turns_left = 0;
  }
  plr->city_style = 0;
  /* The lists hold no units or cities of their own; emptying (rather than
   * re-initialising) them frees any links left behind. */
  unit_list_unlink_all(&plr->units);
  city_list_unlink_all(&plr->cities);

  // The three rates add up to 100, and the government limit applied further down moves points
  // between them without changing that sum.
  plr->economic.tax = 0;
  plr->economic.science = 100;
  plr->economic.luxury = 0;

  /* Nothing is known or being researched: a slot may still hold the
   * research of a player of an earlier game. */
  plr->research = player_research{};
  // Has to follow the reset above, which would otherwise leave 0 here.
  plr->research.changed_from = -1;
  spaceship_init(&plr->spaceship);
  plr->future_tech = 0;

  plr->ai.control = false;
  plr->ai.tech_goal = A_UNSET;
  plr->ai.handicap = 0;
  plr->ai.skill_level = 0;
  plr->ai.fuzzy = 0;
  plr->ai.expand = 100;
  plr->ai.barbarian_type = NOT_A_BARBARIAN;

  /* Rates are limited once computer control is known to be off. */
  player_limit_to_government_rates(plr);

  plr->was_created = false;
  plr->is_connected = false;
  plr->current_conn = nullptr;
  conn_list_unlink_all(&plr->connections);
  plr->gives_shared_vision = 0;
  plr->really_gives_vision = 0;
  improvement_status_init(plr->improvements, std::size(plr->improvements));

  qv_free(plr->island_improv);
  plr->island_improv = nullptr;
  if (map.num_continents > 0) {
    // The table is flat, with one block per continent, and improvement id on continent c sits at c
    // * block + id. With 3 continents and 70 improvements it has 4 * 70 = 280 entries, and
    // continent 2 starts at entry 140.
    size_t block = static_cast<size_t>(game.num_impr_types);

    /* Block 0 is never used; at least one entry keeps the table real
     * while no buildings are loaded. */
    size_t entries = (static_cast<size_t>(map.num_continents) + 1) * block;

    plr->island_improv = static_cast<Impr_Status *>(
        qv_calloc(MAX(entries, size_t{1}), sizeof(Impr_Status)));
    for (int c = 1; c <= map.num_continents; c++) {
      improvement_status_init(plr->island_improv + c * block, block);
    }
  }

  // Pointer and length are cleared together, so the length cannot describe data that has been
  // freed.
  qv_free(plr->attribute_block.data);
  plr->attribute_block.data = nullptr;
  plr->attribute_block.length = 0;
  plr->debug = false;
}

// Cuts each rate down to the government's maximum and hands the removed points out again in tens,
// to science first, then tax, then luxury. With a maximum of 60, rates of tax 0, science 100,
// luxury 0 lose 40 points; science is already full, so tax rises to 40 and the sum stays 100.
void player_limit_to_government_rates(struct player *pplayer)
{
  if (pplayer->ai.control) {
    /* Computer players set their own rates. */
    return;
  }

  int maxrate = get_government_max_rate(pplayer->government);
  int surplus = 0;

  if (pplayer->economic.luxury > maxrate) {
    surplus += pplayer->economic.luxury - maxrate;
    pplayer->economic.luxury = maxrate;
  }
  if (pplayer->economic.tax > maxrate) {
    surplus += pplayer->economic.tax - maxrate;
    pplayer->economic.tax = maxrate;
  }
  if (pplayer->economic.science > maxrate) {
    surplus += pplayer->economic.science - maxrate;
    pplayer->economic.science = maxrate;
  }

  // Points are returned ten at a time, so a remainder would make the last step add more than was
  // taken away.
  qv_assert(surplus % 10 == 0);
  while (surplus > 0) {
    if (pplayer->economic.science < maxrate) {
      pplayer->economic.science += 10;
    } else if (pplayer->economic.tax < maxrate) {
      pplayer->economic.tax += 10;
    } else if (pplayer->economic.luxury < maxrate) {
      pplayer->economic.luxury += 10;
    } else {
      // Reached when all three rates are at the maximum and points are still left. A maximum of 30
      // with a total of 100 gets here: the rates hold 90 and 10 remain.
      die("byebye");
    }
    surplus -= 10;
  }
}

// The first match in iteration order wins. The initial name "noname" is compared like any other.
struct player *find_player_by_name(const char *name)
{
  players_iterate(pplayer) {
    if (mystrcasecmp(name, pplayer->name) == 0) {
      return pplayer;
    }
  } players_iterate_end;
  return nullptr;
}

struct player *find_player_by_user(const char *name)
{
  players_iterate(pplayer) {
    if (mystrcasecmp(name, pplayer->username) == 0) {
      return pplayer;
    }
  } players_iterate_end;
  return nullptr;
}

// Callback that lets match_prefix fetch names by index.
static const char *player_name_by_number(int i)
{
  return game.players[i].name;
}

struct player *find_player_by_name_prefix(const char *name,
                                          enum m_pre_result *result)
{
  // Has no value until a match is found, so it is read only after the result has been tested. That
  // test relies on the successful results being ordered before M_PRE_AMBIGUOUS.
  int ind;

  *result = match_prefix(player_name_by_number, game.nplayers,
                         MAX_LEN_NAME - 1, mystrncasecmp, name, &ind);
  if (*result < M_PRE_AMBIGUOUS) {
    return get_player(ind);
  }
  return nullptr;
}

// Looks the id up among all cities and then checks the owner, so another player's city gives null
// just as an unknown id does.
struct city *player_find_city_by_id(const struct player *pplayer, int city_id)
{
  struct city *pcity = idex_lookup_city(city_id);

  if (pcity != nullptr && pcity->owner == pplayer->player_no) {
    return pcity;
  }
  return nullptr;
}

struct unit *player_find_unit_by_id(const struct player *pplayer, int unit_id)
{
  struct unit *punit = idex_lookup_unit(unit_id);

  if (punit != nullptr && punit->owner == pplayer->player_no) {
    return punit;
  }
  return nullptr;
}

// Null on either side means false. player_owns_active_wonder depends on this when the wonder's
// city cannot be found.
bool player_owns_city(const struct player *pplayer, const struct city *pcity)
{
  return pplayer != nullptr && pcity != nullptr
         && pcity->owner == pplayer->player_no;
}

// Searches the city area centred on the tile for the player's cities instead of searching around
// each city. This relies on the area being symmetric: a city within reach of the tile also has the
// tile within its reach.
bool player_in_city_radius(const struct player *pplayer, int x, int y)
{
  city_map_checked_iterate(x, y, cx, cy, map_x, map_y) {
    struct city *pcity = map_get_city(map_x, map_y);

    if (pcity != nullptr && pcity->owner == pplayer->player_no) {
      return true;
    }
  } city_map_checked_iterate_end;
  return false;
}

struct city *find_palace(const struct player *pplayer)
{
  city_list_iterate(pplayer->cities, pcity) {
    if (city_got_building(pcity, B_PALACE)) {
      return pcity;
    }
  } city_list_iterate_end;
  return nullptr;
}

void player_set_unit_focus_status(struct player *pplayer)
{
  unit_list_iterate(pplayer->units, punit) {
    punit->focus_status = FOCUS_AVAIL;
  } unit_list_iterate_end;
}

// With exactly one connection the text belongs to that connection's record, so it should not be
// kept after the connection goes away.
const char *player_addr_hack(const struct player *pplayer)
{
  int n = conn_list_size(&pplayer->connections);

  if (n == 0) {
    return "---.---.---.---";
  }
  if (n > 1) {
    return "<multiple>";
  }
  return conn_list_get(&pplayer->connections, 0)->addr;
}

// Reads a stored count; nothing is counted here. The flag is an array index, hence the range
// check.
int num_known_tech_with_flag(const struct player *pplayer,
                             enum tech_flag_id flag)
{
  qv_assert(flag >= 0 && flag < TF_LAST);
  return pplayer->research.num_known_tech_with_flag[flag];
}

bool player_knows_techs_with_flag(const struct player *pplayer,
                                  enum tech_flag_id flag)
{
  return num_known_tech_with_flag(pplayer, flag) > 0;
}

bool player_knows_improvement_tech(const struct player *pplayer, int id)
{
  // The id must be checked before it indexes improvement_types.
  if (!improvement_exists(id)) {
    return false;
  }
  return get_invention(pplayer, improvement_types[id].tech_req) == TECH_KNOWN;
}

// The order of the tests matters: the id is known to exist before it is used for the wonder checks
// and as an index into global_wonders.
bool player_owns_active_wonder(const struct player *pplayer, int id)
{
  return improvement_exists(id) && is_wonder(id) && !wonder_obsolete(id)
         && player_owns_city(pplayer,
                             find_city_by_id(game.global_wonders[id]));
}

// B_LIBERTY counts under any rules, while the other two count only when their improvement variant
// is 1.
bool player_owns_active_govchange_wonder(const struct player *pplayer)
{
  return player_owns_active_wonder(pplayer, B_LIBERTY)
         || (improvement_variant(B_PYRAMIDS) == 1
             && player_owns_active_wonder(pplayer, B_PYRAMIDS))
         || (improvement_variant(B_UNITED) == 1
             && player_owns_active_wonder(pplayer, B_UNITED));
}

/* The bit of a player slot in the per-slot bit sets. */
static std::uint32_t player_bit(const struct player *pplayer)
{
  // Slot 3 gives binary 1000. The sets are 32 bits wide, so slot numbers must stay below 32; the
  // unsigned type keeps slot 31 well defined.
  return std::uint32_t{1} << pplayer->player_no;
}

// Works in one direction: pplayer having an embassy with pplayer2 says nothing about the reverse.
// The player itself is tested separately because player_init clears the whole set, its own bit
// included.
bool player_has_embassy(const struct player *pplayer,
                        const struct player *pplayer2)
{
  return (pplayer->embassy & player_bit(pplayer2)) != 0 || pplayer == pplayer2
         || (player_owns_active_wonder(pplayer, B_QUENNET)
             && !is_barbarian(pplayer2));
}

bool gives_shared_vision(const struct player *me, const struct player *them)
{
  return (me->gives_shared_vision & player_bit(them)) != 0;
}

// Adds up city taxes and subtracts gold upkeep for buildings and units, so the result can be
// negative.
int player_get_expected_income(const struct player *pplayer)
{
  int income = 0;

  city_list_iterate(pplayer->cities, pcity) {
    income += pcity->tax_total;
    for (int id = 0; id < game.num_impr_types; id++) {
      if (city_got_building(pcity, id)) {
        income -= improvement_upkeep(pcity, id);
      }
    }
    // Production of B_CAPITAL counts as income, stock included: a surplus of 8 with 20 in stock
    // adds 28. The unit test comes first because currently_building alone does not tell a unit
    // from a building.
    if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL) {
      income += pcity->shield_surplus + pcity->shield_stock;
    }
  } city_list_iterate_end;

  unit_list_iterate(pplayer->units, punit) {
    income -= punit->upkeep_gold;
  } unit_list_iterate_end;

  return income;
}

bool is_barbarian(const struct player *pplayer)
{
  return pplayer->ai.barbarian_type != NOT_A_BARBARIAN;
}

// Players not under computer control are reported as having every handicap. For the others htype
// is a bit mask, and one shared bit is enough.
bool ai_handicap(const struct player *pplayer, enum handicap_type htype)
{
  if (!pplayer->ai.control) {
    return true;
  }
  return (pplayer->ai.handicap & htype) != 0;
}

bool ai_fuzzy(const struct player *pplayer, bool normal_decision)
{
  if (!pplayer->ai.control || pplayer->ai.fuzzy == 0) {
    /* No draw, so the game's random sequence is unchanged. */
    return normal_decision;
  }
  // fuzzy is a chance in thousandths: with 300, draws from 0 to 299 reverse the decision, about 30
  // percent of the time.
  if (static_cast<int>(myrand(1000)) < pplayer->ai.fuzzy) {
    return !normal_decision;
  }
  return normal_decision;
}

const char *reputation_text(int rep)
{
  if (rep == -1) {
    return "-";
  } else if (rep > 950) {
    return "Spotless";
  } else if (rep > 850) {
    return "Excellent";
  } else if (rep > 750) {
    return "Honorable";
  } else if (rep > 550) {
    return "Questionable";
  } else if (rep > 300) {
    return "Dishonorable";
  } else if (rep > 150) {
    return "Poor";
  } else if (rep > 70) {
    return "Despicable";
  }
  return "Atrocious";
}

// Takes a plain int so that a number can be checked before it is treated as a diplstate_type.
bool is_valid_diplstate(int type)
{
  return type >= DS_NEUTRAL && type < DS_LAST;
}

const char *diplstate_text(enum diplstate_type type)
{
  if (!is_valid_diplstate(type)) {
    die("Bad diplstate_type in diplstate_text: %d", static_cast<int>(type));
  }
  // Removes the translators' qualifier, so "?diplomatic_state:War" is returned as "War".
  return skip_intl_qualifier_prefix(ds_names[type]);
}

// Returns pplayer's own entry about pplayer2, as a pointer into the player record. The opposite
// entry is stored separately in pplayer2.
const struct player_diplstate *
pplayer_get_diplstate(const struct player *pplayer,
                      const struct player *pplayer2)
{
  return &pplayer->diplstates[pplayer2->player_no];
}

bool pplayers_at_war(const struct player *pplayer,
                     const struct player *pplayer2)
{
  if (pplayer == pplayer2) {
    return false;
  }
  if (is_barbarian(pplayer) || is_barbarian(pplayer2)) {
    return true;
  }
  enum diplstate_type ds = pplayer_get_diplstate(pplayer, pplayer2)->type;

  // Players who have not met count as enemies, which is the state player_init gives every pair.
  return ds == DS_WAR || ds == DS_NO_CONTACT;
}

// A player is its own ally, even a barbarian, because identity is tested first. Two different
// barbarian players are not allied.
bool pplayers_allied(const struct player *pplayer,
                     const struct player *pplayer2)
{
  if (pplayer == pplayer2) {
    return true;
  }
  if (is_barbarian(pplayer) || is_barbarian(pplayer2)) {
    return false;
  }
  return pplayer_get_diplstate(pplayer, pplayer2)->type == DS_ALLIANCE;
}

bool pplayers_in_peace(const struct player *pplayer,
                       const struct player *pplayer2)
{
  if (pplayer == pplayer2) {
    return true;
  }
  if (is_barbarian(pplayer) || is_barbarian(pplayer2)) {
    return false;
  }
  enum diplstate_type ds = pplayer_get_diplstate(pplayer, pplayer2)->type;

  // An alliance includes peace here, whereas pplayers_non_attack leaves it out.
  return ds == DS_PEACE || ds == DS_ALLIANCE;
}

// Covers the states between war and alliance. Allies and the player itself give false, so a false
// result does not mean that attacks are allowed.
bool pplayers_non_attack(const struct player *pplayer,
                         const struct player *pplayer2)
{
  if (pplayer == pplayer2) {
    return false;
  }
  if (is_barbarian(pplayer) || is_barbarian(pplayer2)) {
    return false;
  }
  enum diplstate_type ds = pplayer_get_diplstate(pplayer, pplayer2)->type;

  return ds == DS_NEUTRAL || ds == DS_CEASEFIRE || ds == DS_PEACE;
}

// Refuses when p1 is at war with a living third player allied to p2. Wars of p2 against allies of
// p1 need a second call with the arguments swapped.
bool pplayer_can_ally(const struct player *p1, const struct player *p2)
{
  players_iterate(pplayer) {
    if (pplayer == p1 || pplayer == p2 || !pplayer->is_alive) {
      continue;
    }
    // Reads the stored state instead of calling pplayers_at_war, which would also treat allies of
    // p2 that p1 has never met as enemies.
    if (pplayer_get_diplstate(p1, pplayer)->type == DS_WAR
        && pplayers_allied(p2, pplayer)) {
      return false;
    }
  } players_iterate_end;
  return true;
}

// The position is passed separately so that a tile other than the unit's present one can be
// tested. Whether the player knows the tile is not considered here; can_player_see_unit_at adds
// that.
bool player_can_see_unit_at_location(const struct player *pplayer,
                                     const struct unit *punit, int x, int y)
{
  if (pplayers_allied(unit_owner(punit), pplayer) || !is_hiding_unit(punit)) {
    return true;
  }

  /* A hiding unit is seen only from right next to it. */
  adjc_iterate(x, y, x1, y1) {
    struct city *pcity = map_get_city(x1, y1);

    // An ally's city or unit next to the tile reveals the hiding unit just as the player's own
    // would.
    if (pcity != nullptr && pplayers_allied(city_owner(pcity), pplayer)) {
      return true;
    }
    unit_list_iterate(map_get_tile(x1, y1)->units, punit2) {
      if (pplayers_allied(unit_owner(punit2), pplayer)) {
        return true;
      }
    } unit_list_iterate_end;
  } adjc_iterate_end;

  return false;
}

bool player_can_see_unit(const struct player *pplayer,
                         const struct unit *punit)
{
  return player_can_see_unit_at_location(pplayer, punit, punit->x, punit->y);
}

bool can_player_see_unit_at(const struct player *pplayer,
                            const struct unit *punit, int x, int y)
{
  /* map_get_known does not change the player; it takes a plain pointer
   * because each program supplies its own. */
  if (map_get_known(x, y, const_cast<struct player *>(pplayer)) != TILE_KNOWN
      || !player_can_see_unit_at_location(pplayer, punit, x, y)) {
    return false;
  }

  struct city *pcity = map_get_city(x, y);

  // Inside a city the city's owner decides, not the unit's: even an allied unit is not seen there
  // unless the city belongs to the player or an ally.
  if (pcity != nullptr) {
    return pplayers_allied(city_owner(pcity), pplayer);
  }
  return true;
}
