/*
 * score: the players' scores and land area, the history report of each
 * turn, the progress scores and the final scores.
 */
#include "score.h"

#include <algorithm>
#include <string>
#include <vector>

#include "city.h"
#include "events.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "nation.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "report.h"
#include "spaceship.h"
#include "support.h"
#include "tech.h"
#include "unit.h"

/* ---- land area ---------------------------------------------------------- */

namespace {

/* The land map of the current pass of zyr_score over the players. */
struct claim_map cmap;

// Also tells a held cell from an unheld one: the fill relies on CLAIM_NO_OWNER failing this test,
// and claim_tile indexes the per-player totals with numbers that pass it.
bool valid_claimer(int whom)
{
  return whom >= 0 && whom < MAX_NUM_PLAYER_SLOTS;
}

// One bit per slot in a 32-bit mask, so player_no must stay within 0 .. 31; a larger shift is
// undefined.
std::uint32_t player_bit(int player_no)
{
  return 1u << player_no;
}

// The reference points into claims, so build_landarea_map_new must have sized the vector first,
// and it must not be resized while a reference is in use.
struct claim_cell &cell_at(struct claim_map *pcmap, int x, int y)
{
  return pcmap->claims[static_cast<size_t>(map_pos_to_index(x, y))];
}

/* Claims an unclaimed tile for the player in the generation and puts it
 * on the list of the next generation. */
void claim_tile(struct claim_map *pcmap, int x, int y, int whom,
                int generation, std::vector<struct map_position> &next)
{
  // The caller makes sure the cell is unclaimed: a former holder's totals are not lowered here.
  // The owned area grows only where the player has a city whose map covers the tile, so undoing a
  // claim has to mirror both counters.
  struct claim_cell &cell = cell_at(pcmap, x, y);

  cell.when = generation;
  cell.whom = whom;
  next.push_back({x, y});
  pcmap->player_landarea[static_cast<size_t>(whom)]++;
  if (cell.cities & player_bit(whom)) {
    pcmap->player_owndarea[static_cast<size_t>(whom)]++;
  }
}

// Resets every cell to generation 0, which means unclaimed, then marks the reach of all cities.
// The marks must be complete before the first claim, because claim_tile reads them for the owned
// area.
void build_landarea_map_new(struct claim_map *pcmap)
{
  const size_t ntiles = static_cast<size_t>(map_num_tiles());

  pcmap->claims.assign(ntiles, claim_cell{0, CLAIM_NO_OWNER, 0, 0});
  pcmap->player_landarea.assign(MAX_NUM_PLAYER_SLOTS, 0);
  pcmap->player_owndarea.assign(MAX_NUM_PLAYER_SLOTS, 0);
  for (auto &list : pcmap->edges) {
    list.clear();
    // A tile is listed at most once, when its claim is made, so no list can outgrow the number of
    // tiles.
    list.reserve(ntiles);
  }

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      city_map_checked_iterate(pcity->x, pcity->y, cx, cy, map_x, map_y) {
        // Bits are added, not assigned: a tile in reach of cities of several players carries the
        // bit of each.
        cell_at(pcmap, map_x, map_y).cities |= player_bit(pplayer->player_no);
      } city_map_checked_iterate_end;
    } city_list_iterate_end;
  } players_iterate_end;
}

/* The first generation: cities and the tiles they work, then tiles with
 * units. */
void build_landarea_map_turn_0(struct claim_map *pcmap)
{
  std::vector<struct map_position> &first = pcmap->edges[0];

  whole_map_iterate(x, y) {
    const struct tile *ptile = map_get_tile(x, y);
    struct claim_cell &cell = cell_at(pcmap, x, y);

    // Ocean keeps its empty know mask, so the spread finds no player's bit there and never crosses
    // water; units at sea claim nothing.
    if (ptile->terrain == T_OCEAN) {
      cell.whom = CLAIM_NO_OWNER;
      continue;
    }
    cell.know = ptile->known;

    // A city on the tile goes before a city working it from elsewhere.
    const struct city *pcity = ptile->city ? ptile->city : ptile->worked;

    if (pcity) {
      const int owner = pcity->owner;

      cell.when = 1;
      cell.whom = owner;
      first.push_back({x, y});
      pcmap->player_landarea[static_cast<size_t>(owner)]++;
      pcmap->player_owndarea[static_cast<size_t>(owner)]++;
    } else if (unit_list_size(&ptile->units) > 0) {
      // The first unit of the stack decides the owner; the others are not looked at.
      claim_tile(pcmap, x, y, unit_list_get(&ptile->units, 0)->owner, 1,
                 first);
    } else {
      // The generation stays 0, which leaves the tile open to the spread.
      cell.whom = CLAIM_NO_OWNER;
    }
  } whole_map_iterate_end;
}

/* Spreads the claims over the tiles each claimer knows, one generation
 * at a time, until a generation changes nothing.  A tile two players
 * reach in the same generation is contested: nobody holds it and the
 * fill goes on from neither side. */
void build_landarea_map_expand(struct claim_map *pcmap)
{
  // Net count of the tiles claimed in this generation and still held. At 0, the next list is empty
  // or wholly contested, so nothing is left to spread from.
  int changes;
  int generation = 1;
  int current = 0;

  do {
    // The two lists swap roles each round: tiles are read from one while new claims go to the
    // other, so the loop never appends to the list it walks.
    std::vector<struct map_position> &now = pcmap->edges[current];
    std::vector<struct map_position> &next = pcmap->edges[1 - current];

    next.clear();
    changes = 0;
    for (const struct map_position &pos : now) {
      const int whom = cell_at(pcmap, pos.x, pos.y).whom;

      if (!valid_claimer(whom)) {
        continue; /* contested since it was listed */
      }
      adjc_iterate(pos.x, pos.y, x, y) {
        struct claim_cell &cell = cell_at(pcmap, x, y);

        if (!(cell.know & player_bit(whom))) {
          continue;
        }
        if (cell.when == 0) {
          claim_tile(pcmap, x, y, whom, generation + 1, next);
          // Example: one free tile lies between units of players 0 and 1. Player 0 claims it in
          // generation 2 and changes becomes 1; player 1 then reaches it in the same round, the
          // claim is taken back and changes returns to 0.
          changes++;
        } else if (cell.when == generation + 1 && cell.whom != whom
                   && valid_claimer(cell.whom)) {
          const size_t other = static_cast<size_t>(cell.whom);

          pcmap->player_landarea[other]--;
          // Needs the old holder, so it must come before whom is overwritten. The generation is
          // kept, and being nonzero it bars any later claim on the contested tile.
          if (cell.cities & player_bit(cell.whom)) {
            pcmap->player_owndarea[other]--;
          }
          cell.whom = CLAIM_NO_OWNER;
          changes--;
        }
      } adjc_iterate_end;
    }
    now.clear();
    current = 1 - current;
    generation++;
  } while (changes > 0);
}

/* The first slot whose player is scored (not a barbarian), or -1. */
int first_scored_slot(void)
{
  players_iterate(pplayer) {
    if (!is_barbarian(pplayer)) {
      return pplayer->player_no;
    }
  } players_iterate_end;
  return -1;
}

} // namespace

// The order is fixed: the first step sizes the cells and marks city reach, the second fills
// edges[0], and the third spreads from that list.
void build_landarea_map(struct claim_map *pcmap)
{
  build_landarea_map_new(pcmap);
  build_landarea_map_turn_0(pcmap);
  build_landarea_map_expand(pcmap);
}

void free_landarea_map(struct claim_map *pcmap)
{
  // Empty claims are the sign of "no map" that get_player_landarea tests for.
  pcmap->claims = {};
  pcmap->player_landarea = {};
  pcmap->player_owndarea = {};
  for (auto &list : pcmap->edges) {
    list = {};
  }
}

void get_player_landarea(const struct claim_map *pcmap,
                         const struct player *pplayer, int *return_landarea,
                         int *return_settledarea)
{
  // The results are left untouched here, so the caller has to set them beforehand; zyr_score does
  // so by clearing the score. Otherwise each tile counts as 1000, so 7 tiles give 7000.
  if (!pplayer || pcmap->claims.empty()) {
    return;
  }

  const size_t slot = static_cast<size_t>(pplayer->player_no);

  if (return_landarea) {
    *return_landarea = pcmap->player_landarea[slot] * 1000;
  }
  if (return_settledarea) {
    *return_settledarea = pcmap->player_owndarea[slot] * 1000;
  }
}

/* ---- the score ---------------------------------------------------------- */

int zyr_score(struct player *pplayer)
{
  struct player_score &score = pplayer->score;
  const bool last_slot = (pplayer->player_no == game.nplayers - 1);

  // Everything below adds to the fields, so without this reset a second call would double them.
  score = {};

  if (is_barbarian(pplayer)) {
    // A barbarian in the last slot must still end the pass, or the map would outlive it.
    if (last_slot) {
      free_landarea_map(&cmap);
    }
    return 0;
  }

  city_list_iterate(pplayer->cities, pcity) {
    const int final_stage = NUM_CITIZEN_STAGES - 1;
    const int population = city_population(pcity);

    score.happy += pcity->ppl_happy[final_stage];
    score.content += pcity->ppl_content[final_stage];
    score.unhappy += pcity->ppl_unhappy[final_stage];
    score.angry += pcity->ppl_angry[final_stage];
    score.taxmen += pcity->ppl_taxman;
    score.scientists += pcity->ppl_scientist;
    score.elvis += pcity->ppl_elvis;
    score.population += population;
    score.cities++;
    score.pollution += pcity->pollution;
    score.techout += pcity->science_total;
    score.bnp += pcity->trade_prod;
    score.mfg += pcity->shield_surplus;
    // The university is tested first, so a city with both buildings counts once, in full. With
    // only a library half counts, rounded down: 5 gives 2.
    if (city_got_building(pcity, B_UNIVERSITY)) {
      score.literacy += population;
    } else if (city_got_building(pcity, B_LIBRARY)) {
      score.literacy += population / 2;
    }
  } city_list_iterate_end;

  /* The land map is built once per pass over the players in slot order,
   * by the first slot that is scored at all. */
  if (pplayer->player_no == first_scored_slot()) {
    // The map is shared between calls, so land areas are right only when all players are scored in
    // slot order. Once the last slot has dropped it, a call for a later slot than the first scored
    // one finds no map and reports 0.
    free_landarea_map(&cmap);
    build_landarea_map(&cmap);
  }
  get_player_landarea(&cmap, pplayer, &score.landarea, &score.settledarea);
  if (last_slot) {
    free_landarea_map(&cmap);
  }

  for (int i = 0; i < game.num_tech_types; i++) {
    if (get_invention(pplayer, i) == TECH_KNOWN) {
      score.techs++;
    }
  }
  // Multiplied before dividing, so halves are cut only at the end: 3 future techs add 15 / 2 = 7.
  score.techs += pplayer->future_tech * 5 / 2;

  unit_list_iterate(pplayer->units, punit) {
    if (is_military_unit(punit)) {
      score.units++;
    }
  } unit_list_iterate_end;

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (!is_wonder(i)) {
      continue;
    }

    const struct city *pcity = find_city_by_id(game.global_wonders[i]);

    // The wonder counts for whoever owns its city now; if the city is not found, it counts for
    // nobody.
    if (pcity && pcity->owner == pplayer->player_no) {
      score.wonders++;
    }
  }

  if (pplayer->spaceship.state == SSHIP_ARRIVED) {
    /* Truncated, as the record keeps whole points. */
    score.spaceship = static_cast<int>(pplayer->spaceship.habitation * 100
                                       * pplayer->spaceship.success_rate);
  }

  // Land, literacy and pollution are recorded but earn no points. Example: 2 wonders, 30 techs, 40
  // citizens and no arrived ship give 10 + 60 + 40 = 110.
  return score.wonders * 5 + score.techs * 2 + total_player_citizens(pplayer)
         + score.spaceship;
}

/* ---- history ------------------------------------------------------------ */

namespace {

/* Turns until the next historian's report, and its kind. */
int time_to_report = 20;
int history_report_kind = HISTORIAN_RICHEST;

/* The scored players (not barbarians) with their scores, greatest first;
 * equal scores keep slot order. */
struct scored_player {
  struct player *pplayer;
  int score;
};

std::vector<scored_player> ranked_scores(void)
{
  std::vector<scored_player> ranks;

  players_iterate(pplayer) {
    // Barbarians are scored too, though not ranked, because the call for the last slot is what
    // drops the land map.
    const int value = zyr_score(pplayer);

    if (!is_barbarian(pplayer)) {
      ranks.push_back({pplayer, value});
    }
  } players_iterate_end;
  std::stable_sort(ranks.begin(), ranks.end(),
                   [](const scored_player &a, const scored_player &b) {
                     // Must stay a strict comparison: the sort requires it, and equal scores would
                     // otherwise lose their slot order.
                     return a.score > b.score;
                   });
  return ranks;
}

} // namespace

void make_history_report(void)
{
  players_iterate(pplayer) {
    // Called for its effect on pplayer->score; the returned points are not needed here.
    zyr_score(pplayer);
  } players_iterate_end;

  if (game.scorelog) {
    log_zyr_score();
  }

  // A lone player is still scored and logged, but the countdown stands still.
  if (game.nplayers == 1) {
    return;
  }

  time_to_report--;
  if (time_to_report <= 0) {
    time_to_report = 20 + static_cast<int>(myrand(20));
    historian_generic(history_report_kind);
    // Advanced after the report, wrapping to 0 at HISTORIAN_LAST, so the kinds take turns.
    history_report_kind = (history_report_kind + 1) % HISTORIAN_LAST;
  }
}

void report_progress_scores(void)
{
  std::string body;
  const std::vector<scored_player> ranks = ranked_scores();

  for (size_t i = 0; i < ranks.size(); i++) {
    // Places follow the list index, so tied players get successive places; the rank word counts
    // from 0.
    const int place = static_cast<int>(i) + 1;

    report_appendf(body, "%2d: The %s %s scored %d %s\n", place,
                   historian_rank_word(place - 1),
                   get_nation_name_plural(ranks[i].pplayer->nation),
                   ranks[i].score, ranks[i].score == 1 ? "point" : "points");
  }
  page_conn(&game.game_connections,
            "Progress Scores:", "The Greatest Civilizations in the world.",
            body.c_str());
}

void report_final_scores(void)
{
  struct packet_endgame_report packet = {};
  const std::vector<scored_player> ranks = ranked_scores();

  for (const scored_player &entry : ranks) {
    // Keeps the packet's arrays within bounds. The ranks run from the greatest score down, so the
    // lowest are left out.
    if (packet.nscores >= MAX_NUM_PLAYERS) {
      break;
    }

    struct player *pplayer = entry.pplayer;
    // Filled by the zyr_score pass inside ranked_scores, which therefore has to run before this
    // loop.
    const struct player_score &score = pplayer->score;
    const int i = packet.nscores++;

    packet.id[i] = pplayer->player_no;
    packet.score[i] = entry.score;
    packet.pop[i] = total_player_citizens(pplayer) * 1000;
    packet.bnp[i] = score.bnp;
    packet.mfg[i] = score.mfg;
    packet.cities[i] = score.cities;
    packet.techs[i] = score.techs - 1;
    packet.mil_service[i] = get_mil_service(pplayer);
    packet.wonders[i] = score.wonders;
    packet.research[i] = get_research(pplayer);
    packet.landarea[i] = score.landarea;
    packet.settledarea[i] = score.settledarea;
    packet.literacy[i] = get_literacy(pplayer);
    packet.spaceship[i] = score.spaceship;
  }
  lsend_packet_endgame_report(&game.game_connections, PACKET_ENDGAME_REPORT,
                              &packet);
}
