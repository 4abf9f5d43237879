/*
 * aidata: the per-player working record of the computer players.
 */
#include "aidata.h"

#include <cstring>

#include "advdiplomacy.h"
#include "aihand.h"
#include "aisupport.h"
#include "aitools.h"
#include "city.h"
#include "explorer_reach.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "mem.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* One record per player slot, indexed by player number. */
struct ai_data aidata[MAX_NUM_PLAYER_SLOTS];

/* Reputation below which another player counts as dangerous. */
constexpr int AI_ACCEPTABLE_REPUTATION = 750;

/* A continent number as an index of the per-turn arrays, or -1 when the
 * tile carries a number the arrays were not sized for. */
int continent_index(const struct ai_data *ai, int x, int y)
{
  const int c = map_get_continent(x, y);

  return c <= ai->num_continents ? c : -1;
}

/* Step 2 and 3 of the rebuild: what the dangerous players threaten. */
void data_turn_threats(struct player *pplayer, struct ai_data *ai)
{
  const bool can_build_coastal =
      can_player_build_improvement(pplayer, B_COASTAL);
  const bool can_build_sam = can_player_build_improvement(pplayer, B_SAM);
  const bool can_build_sdi = can_player_build_improvement(pplayer, B_SDI);
  bool nuclear_seen = false;

  ai->threats.invasions = false;
  ai->threats.sea = false;
  ai->threats.air = false;
  ai->threats.missile = false;
  ai->threats.nuclear = 0;
  ai->threats.continent = static_cast<bool *>(
      qv_calloc(static_cast<size_t>(ai->num_continents + 1), sizeof(bool)));

  players_iterate(aplayer) {
    /* A player is no danger to itself, nor are its own units. */
    if (aplayer == pplayer || !is_player_dangerous(pplayer, aplayer)) {
      continue;
    }

    city_list_iterate(aplayer->cities, acity) {
      const int c = continent_index(ai, acity->x, acity->y);

      if (c >= 0) {
        ai->threats.continent[c] = true;
      }
    } city_list_iterate_end;

    unit_list_iterate(aplayer->units, punit) {
      const struct unit_type *ptype = unit_type(punit);

      if (is_sailing_unit(punit)) {
        if (is_ground_units_transport(punit)) {
          ai->threats.invasions = true;
        }
        if (can_build_coastal && ptype->attack_strength >= 2) {
          ai->threats.sea = true;
        }
      }
      if ((is_air_unit(punit) || is_heli_unit(punit)) && can_build_sam
          && ptype->attack_strength >= 2) {
        ai->threats.air = true;
      }
      if (unit_flag(punit, F_MISSILE) && can_build_sdi
          && ptype->attack_strength >= 2) {
        ai->threats.missile = true;
      }
      if (unit_flag(punit, F_NUCLEAR) && can_build_sdi) {
        nuclear_seen = true;
      }

      /* Nothing more to learn from this player's units. */
      if (ai->threats.invasions && (ai->threats.air || !can_build_sam)
          && (ai->threats.missile || !can_build_sdi)
          && (nuclear_seen || !can_build_sdi)
          && (ai->threats.sea || !can_build_coastal)) {
        break;
      }
    } unit_list_iterate_end;

    for (int i = 0; i < num_role_units(F_NUCLEAR); i++) {
      if (can_player_build_unit_direct(aplayer, get_role_unit(F_NUCLEAR, i))) {
        ai->threats.nuclear = 1;
        break;
      }
    }
  } players_iterate_end;

  if (nuclear_seen) {
    ai->threats.nuclear++;
  }
}

/* Step 4: what is left to explore. */
void data_turn_explore(struct player *pplayer, struct ai_data *ai)
{
  const bool targets = ai_handicap(pplayer, H_TARGETS);
  const bool huts = ai_handicap(pplayer, H_HUTS);

  ai->explore.land_done = true;
  ai->explore.sea_done = true;
  ai->explore.continent = static_cast<bool *>(
      qv_calloc(static_cast<size_t>(ai->num_continents + 1), sizeof(bool)));

  /* By tile index: nothing here needs the position. */
  const int ntiles = map_num_tiles();

  for (int index = 0; index < ntiles; index++) {
    const struct tile *ptile = &map.tiles[index];
    const bool known = tile_is_known(ptile, pplayer);

    if (ptile->terrain == T_OCEAN) {
      if (targets && !known) {
        /* Without the handicap the sea counts as explored. */
        ai->explore.sea_done = false;
      }
      continue;
    }

    const int c =
        ptile->continent <= ai->num_continents ? ptile->continent : -1;

    if (c < 0 || ai->explore.continent[c]) {
      continue;
    }

    bool interesting = false;

    if (tile_has_special(ptile, S_HUT) && (!huts || known)) {
      interesting = true;
    } else if (ptile->city && unit_list_size(&ptile->units) == 0
               && pplayers_at_war(pplayer, get_player(ptile->city->owner))) {
      interesting = true;
    } else if (targets && !known) {
      interesting = true;
    }
    if (interesting) {
      ai->explore.continent[c] = true;
      ai->explore.land_done = false;
    }
  }
}

/* Step 5: our own cities, workers and boats. */
void data_turn_stats(struct player *pplayer, struct ai_data *ai)
{
  const size_t entries = static_cast<size_t>(ai->num_continents + 1);
  int ncities = 0;

  ai->stats.workers = static_cast<int *>(qv_calloc(entries, sizeof(int)));
  ai->stats.cities = static_cast<int *>(qv_calloc(entries, sizeof(int)));
  ai->stats.passengers = 0;
  ai->stats.boats = 0;
  ai->stats.available_boats = 0;
  ai->stats.average_production = 0;

  city_list_iterate(pplayer->cities, pcity) {
    const int c = continent_index(ai, pcity->x, pcity->y);

    if (c >= 0) {
      ai->stats.cities[c]++;
    }
    ai->stats.average_production += pcity->shield_surplus;
    ncities++;
  } city_list_iterate_end;
  if (ncities > 0) {
    ai->stats.average_production /= ncities;
  }

  BV_CLR_ALL(ai->stats.diplomat_reservations);
  unit_list_iterate(pplayer->units, punit) {
    if (is_sailing_unit(punit) && is_ground_units_transport(punit)) {
      ai->stats.boats++;
      if (punit->ai.passenger == -1) {
        ai->stats.available_boats++;
      }
    }
    if (punit->ai.ferryboat == -1) {
      ai->stats.passengers++;
    }
    if (unit_flag(punit, F_SETTLERS)
        && map_get_terrain(punit->x, punit->y) != T_OCEAN) {
      const int c = continent_index(ai, punit->x, punit->y);

      if (c >= 0) {
        ai->stats.workers[c]++;
      }
    }
    if (unit_flag(punit, F_DIPLOMAT) && punit->ai.ai_role == AIUNIT_ATTACK) {
      /* The diplomat code always gives such a unit a destination; one
       * without is only logged, it must not stop the server. */
      if (!is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)) {
        freelog(LOG_ERROR,
                "diplomat %d with the attack role has no "
                "destination",
                punit->id);
        continue;
      }

      const struct city *pcity =
          map_get_city(punit->goto_dest.x, punit->goto_dest.y);

      if (pcity && pcity->id >= 0 && pcity->id < AI_MAX_CITY_ID) {
        BV_SET(ai->stats.diplomat_reservations, pcity->id);
      }
    }
  } unit_list_iterate_end;
}

/* Step 6: diplomacy and the alliance records. */
void data_turn_diplomacy(struct player *pplayer, struct ai_data *ai)
{
  if (pplayer->ai.control && !is_barbarian(pplayer)) {
    ai_diplomacy_calculate(pplayer, ai);
  }

  ai->diplomacy.acceptable_reputation = AI_ACCEPTABLE_REPUTATION;

  struct player *leader = nullptr;
  int best_cities = -1;

  /* The player's own alliances and wars, asked once.  Every record below
   * names a third player that is the player's ally or enemy: only those
   * (living, in player order) are gone through for each other player. */
  bool allied_with_me[MAX_NUM_PLAYER_SLOTS];
  bool at_war_with_me[MAX_NUM_PLAYER_SLOTS];
  struct player *third_players[MAX_NUM_PLAYER_SLOTS];
  int num_third_players = 0;

  players_iterate(other) {
    const int no = other->player_no;

    allied_with_me[no] = pplayers_allied(pplayer, other);
    at_war_with_me[no] = pplayer_get_diplstate(pplayer, other)->type == DS_WAR;
    if (other != pplayer && other->is_alive
        && (allied_with_me[no] || at_war_with_me[no])) {
      third_players[num_third_players++] = other;
    }
  } players_iterate_end;

  /* Unused slots hold nobody to be allied with, so the used ones are
   * enough. */
  players_iterate(aplayer) {
    struct ai_dip_intel *adip =
        &ai->diplomacy.player_intel[aplayer->player_no];

    adip->is_allied_with_enemy = nullptr;
    adip->at_war_with_ally = nullptr;
    adip->is_allied_with_ally = nullptr;

    if (aplayer == pplayer) {
      continue;
    }

    if (allied_with_me[aplayer->player_no]
        && city_list_size(&aplayer->cities) > best_cities) {
      leader = aplayer;
      best_cities = city_list_size(&aplayer->cities);
    }

    for (int i = 0; i < num_third_players; i++) {
      struct player *check_pl = third_players[i];

      if (check_pl == aplayer) {
        continue;
      }
      const bool their_ally = pplayers_allied(aplayer, check_pl);
      const bool my_ally = allied_with_me[check_pl->player_no];

      if (their_ally && at_war_with_me[check_pl->player_no]) {
        adip->is_allied_with_enemy = check_pl;
      }
      if (my_ally
          && pplayer_get_diplstate(aplayer, check_pl)->type == DS_WAR) {
        adip->at_war_with_ally = check_pl;
      }
      if (their_ally && my_ally) {
        adip->is_allied_with_ally = check_pl;
      }
    }
  } players_iterate_end;

  ai->diplomacy.alliance_leader = leader;
  ai->diplomacy.spacerace_leader = player_leading_spacerace();
}

/* Step 7: the weights of city evaluation. */
void data_turn_priorities(struct player *pplayer, struct ai_data *ai)
{
  ai->shield_priority = 17;
  ai->food_priority = 19;
  ai->gold_priority = 12;
  ai->happy_priority = 1;
  ai->unhappy_priority = 12;
  ai->angry_priority = 36;
  ai->pollution_priority = 14;
  if (ai_wants_no_science(pplayer)) {
    ai->luxury_priority = 12;
    ai->science_priority = 1;
  } else {
    ai->luxury_priority = 1;
    ai->science_priority = 12;
  }
}

/* Frees one per-turn array and clears its reference. */
template <typename T> void free_array(T *&array)
{
  if (array) {
    qv_free(array);
    array = nullptr;
  }
}

} // namespace

void ai_data_init(struct player *pplayer)
{
  struct ai_data *ai = &aidata[pplayer->player_no];

  /* A slot used before (an earlier game, a removed player) gives back
   * what it held. */
  ai_data_turn_done(pplayer);
  /* The sea explorers' verdicts of nothing to find belong to the map and
   * the players they were found for: a new game, a load or a new player
   * starts them afresh. */
  explorer_reach_forget();

  /* A second set-up in a game re-sizes the wants it has, and the rest of
   * the record starts from zero as in a fresh slot. */
  int *wants = ai->government_want;

  memset(ai, 0, sizeof(*ai));
  ai->govt_reeval = 0;
  ai->government_want_size = MAX(game.government_count, 0) + 1;
  ai->government_want = static_cast<int *>(qv_realloc(
      wants, static_cast<size_t>(ai->government_want_size) * sizeof(int)));
  for (int i = 0; i < ai->government_want_size; i++) {
    ai->government_want[i] = 0;
  }

  ai->diplomacy.target = nullptr;
  ai->diplomacy.alliance_leader = pplayer;
  ai->diplomacy.strategy = WIN_OPEN;
  ai->diplomacy.timer = 0;
  ai->diplomacy.countdown = 0;
  ai->diplomacy.love_coeff = 5;
  ai->diplomacy.love_incr = 4;
  ai->diplomacy.req_love_for_peace = 8;
  ai->diplomacy.req_love_for_alliance = 8;
  ai->diplomacy.req_love_for_ceasefire = 0;

  for (int i = 0; i < MAX_NUM_PLAYERS; i++) {
    struct ai_dip_intel *adip = &ai->diplomacy.player_intel[i];

    /* The slot number as the first countdown staggers the first messages
     * to different players over the turns. */
    adip->spam = static_cast<std::int8_t>(i);
    adip->distance = 1;
    adip->ally_patience = 0;
    adip->love = 1;
    adip->asked_about_peace = 0;
    adip->asked_about_alliance = 0;
    adip->asked_about_ceasefire = 0;
    adip->warned_about_space = 0;
  }
}

void ai_data_done(struct player *pplayer)
{
  struct ai_data *ai = &aidata[pplayer->player_no];

  ai_data_turn_done(pplayer);
  free_array(ai->government_want);
  ai->government_want_size = 0;
}

void ai_data_turn_init(struct player *pplayer)
{
  struct ai_data *ai = &aidata[pplayer->player_no];

  /* Called twice without a turn_done in between (a rebuild), the old
   * arrays must not leak. */
  ai_data_turn_done(pplayer);

  ai->num_continents = MAX(map.num_continents, 0);
  data_turn_threats(pplayer, ai);
  /* What is left to explore costs a scan of the whole map and is read
   * rarely: it is worked out on the first ask of the turn
   * (ai_data_get_explore). */
  data_turn_stats(pplayer, ai);
  data_turn_diplomacy(pplayer, ai);
  data_turn_priorities(pplayer, ai);
  ai_best_government(pplayer);
}

void ai_data_turn_done(struct player *pplayer)
{
  struct ai_data *ai = &aidata[pplayer->player_no];

  free_array(ai->explore.continent);
  free_array(ai->threats.continent);
  free_array(ai->stats.workers);
  free_array(ai->stats.cities);
}

struct ai_data *ai_data_get(struct player *pplayer)
{
  struct ai_data *ai = &aidata[pplayer->player_no];

  if (ai->num_continents != map.num_continents) {
    ai_data_turn_done(pplayer);
    ai_data_turn_init(pplayer);
  }
  return ai;
}

struct ai_data *ai_data_get_explore(struct player *pplayer)
{
  struct ai_data *ai = ai_data_get(pplayer);

  if (!ai->explore.continent) {
    data_turn_explore(pplayer, ai);
  }
  return ai;
}

/* ---- ferries ----------------------------------------------------------- */

void ai_set_ferry(struct unit *punit, struct unit *ferry)
{
  if (ferry) {
    ai_clear_ferry(punit);
    punit->ai.ferryboat = ferry->id;
    return;
  }
  if (punit->ai.ferryboat != -1) {
    ai_data_get(unit_owner(punit))->stats.passengers++;
    punit->ai.ferryboat = -1;
  }
}

void ai_clear_ferry(struct unit *punit)
{
  if (punit->ai.ferryboat == -1) {
    ai_data_get(unit_owner(punit))->stats.passengers--;
  } else if (punit->ai.ferryboat > 0) {
    struct unit *ferry = find_unit_by_id(punit->ai.ferryboat);

    if (ferry && ferry->ai.passenger == punit->id) {
      ferry->ai.passenger = 0;
    }
  }
  punit->ai.ferryboat = 0;
}

void ai_set_passenger(struct unit *ferry, struct unit *passenger)
{
  if (passenger) {
    ferry->ai.passenger = passenger->id;
    return;
  }
  if (ferry->ai.passenger != -1) {
    ai_data_get(unit_owner(ferry))->stats.available_boats++;
    ferry->ai.passenger = -1;
  }
}
