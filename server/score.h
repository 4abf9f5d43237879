/*
 * score: the players' scores and the land area they control, the score
 * log "zyrscore.log" with its resume after a load, the history report of
 * each turn and the final scores.
 *
 * score.cpp holds the scores, the land map and the reports; score_log.cpp
 * the score log.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game.h"
#include "map.h"
#include "player.h"

struct player;

/* ---- scores and land area ----------------------------------------------- */

/* The player's score; fills pplayer->score.  Land area is right only when
 * every player is scored in slot order (as every caller does): the first
 * scored slot builds the land map, the last slot frees it. */
int zyr_score(struct player *pplayer);

/* The claimer of a tile nobody holds (never claimed, ocean, contested). */
inline constexpr int CLAIM_NO_OWNER = MAX_NUM_PLAYER_SLOTS;

struct claim_cell {
  int when;             /* generation of the claim, 0: never claimed */
  int whom;             /* claiming player number, or CLAIM_NO_OWNER */
  std::uint32_t know;   /* bit per player: the player knows the tile */
  std::uint32_t cities; /* bit per player: inside one of its city areas */
};

struct claim_map {
  std::vector<struct claim_cell> claims; /* one per map tile, index order */
  std::vector<int> player_landarea;      /* one per player slot */
  std::vector<int> player_owndarea;      /* one per player slot */
  std::vector<struct map_position> edges[2]; /* this and the next generation */
};

/* Fills the map from the players' cities, units and knowledge: the first
 * generation from cities, worked tiles and units, then spreading over
 * known tiles; a tile reached by two players in one generation is held
 * by nobody. */
void build_landarea_map(struct claim_map *pcmap);
/* Frees and clears the arrays; an empty map is fine. */
void free_landarea_map(struct claim_map *pcmap);
/* 1000 x the player's claimed tiles and the part of them inside its city
 * areas into the outputs given, when the map has been built. */
void get_player_landarea(const struct claim_map *pcmap,
                         const struct player *pplayer, int *return_landarea,
                         int *return_settledarea);

/* ---- history and final scores ------------------------------------------- */

/* Once per turn at the end of the turn: every score, the score log and
 * now and then a historian's report. */
void make_history_report(void);

/* The page of all players' scores (the "score" command). */
void report_progress_scores(void);

/* PACKET_ENDGAME_REPORT to all game connections. */
void report_final_scores(void);

/* ---- the score log (score_log.cpp) ---------------------------------------- */

/* This turn's part of the score log: created for a new game, resumed for
 * a loaded one, switched off for the rest of the run after any error. */
void log_zyr_score(void);

/* Reads an existing score log: its last turn, its id and the names its
 * slots were last logged under (empty: not in the log).  False, with a
 * log line saying why, when the file does not belong to this game or is
 * damaged. */
bool scan_score_log(FILE *fp, int *last_turn, char (&id)[MAX_ID_LEN],
                    char (&names)[MAX_NUM_PLAYER_SLOTS][MAX_LEN_NAME]);
