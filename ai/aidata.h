/*
 * aidata: the working record of the computer players, one per player
 * slot, human or computer: the diplomatic memory of every other player,
 * the threats faced, how far the continents and the sea are explored,
 * statistics of cities, workers and boats, the priorities with which
 * cities are judged, and the government wants and goal.  Most of it is
 * rebuilt at the start of every turn; the diplomatic memory, the
 * government wants and their re-evaluation counter last the whole game.
 */
#pragma once

#include <cstdint>

#include "player.h"
#include "shared.h"

struct unit;

/* City ids are 16-bit, so one bit per id covers every city. */
#define AI_MAX_CITY_ID 65536
BV_DEFINE(bv_id, AI_MAX_CITY_ID);

enum winning_strategy {
  WIN_OPEN = 0,   /* still undecided */
  WIN_WAR = 1,    /* conquer everyone */
  WIN_SPACE = 2,  /* spaceship */
  WIN_CAPITAL = 3 /* capture capitals */
};

/* What one player knows and feels about another player slot. */
struct ai_dip_intel {
  struct player *is_allied_with_enemy; /* its ally at war with us */
  struct player *at_war_with_ally;     /* our ally it is at war with */
  struct player *is_allied_with_ally;  /* an ally of both */

  std::int8_t spam; /* turns until the next message to it */
  int distance;     /* between the two empires */
  std::int8_t ally_patience;
  int love;
  std::int8_t asked_about_peace;
  std::int8_t asked_about_alliance;
  std::int8_t asked_about_ceasefire;
  std::int8_t warned_about_space;
};

struct ai_data {
  struct {
    int acceptable_reputation;
    struct ai_dip_intel player_intel[MAX_NUM_PLAYER_SLOTS];
    enum winning_strategy strategy;
    int timer;     /* turns until a planned war ... */
    int countdown; /* ... is declared */
    struct player *target;
    std::int8_t love_coeff; /* percent of love decaying each turn */
    std::int8_t love_incr;
    int req_love_for_peace;
    int req_love_for_alliance;
    int req_love_for_ceasefire;
    struct player *alliance_leader;
    struct player *spacerace_leader;
  } diplomacy;

  /* Per turn: what the dangerous players threaten us with. */
  struct {
    bool invasions;  /* a ship that carries land units */
    bool *continent; /* num_continents + 1: a dangerous player's city */
    bool sea;        /* attacking ships, and coastal defences buildable */
    bool air;        /* attacking aircraft, and SAM batteries buildable */
    bool missile;    /* attacking missiles, and SDI defences buildable */
    int nuclear;     /* 0 none, 1 can build or has them, 2 both */
  } threats;

  /* Per turn: what is still worth exploring, filled in by
   * ai_data_get_explore (continent is null until then). */
  struct {
    bool *continent; /* num_continents + 1 */
    bool land_done;
    bool sea_done;
  } explore;

  /* Per turn: counts of our own things. */
  struct {
    int *workers; /* num_continents + 1: settler-flag units on land */
    int *cities;  /* num_continents + 1 */
    int passengers;
    int boats;
    int available_boats;
    int average_production;
    bv_id diplomat_reservations;
  } stats;

  /* The continent count the per-turn arrays were sized for. */
  int num_continents;

  /* Weights with which cities are judged (the worker arrangement of human
   * players' cities reads them too). */
  int shield_priority;
  int food_priority;
  int luxury_priority;
  int gold_priority;
  int science_priority;
  int happy_priority;
  int unhappy_priority;
  int angry_priority;
  int pollution_priority;

  /* game.government_count + 1 entries, kept for the whole game. */
  int *government_want;
  /* Entries of government_want as allocated (so a changed ruleset is
   * noticed). */
  int government_want_size;
  std::int16_t govt_reeval;

  struct {
    struct {
      int idx; /* the best government */
      int val; /* how much better it is than the best reachable one */
      int req; /* its required advance */
    } govt;
    int revolution; /* the government to switch to now */
  } goal;
};

/* Set-up when a player slot comes into use; a second call re-sizes what
 * the first allocated. */
void ai_data_init(struct player *pplayer);
/* Frees what ai_data_init allocated (the player is removed). */
void ai_data_done(struct player *pplayer);
/* Rebuilds the per-turn parts for the current turn. */
void ai_data_turn_init(struct player *pplayer);
/* Frees the per-turn arrays. */
void ai_data_turn_done(struct player *pplayer);
/* The player's record, rebuilt first when the map's continent count
 * changed since it was built. */
struct ai_data *ai_data_get(struct player *pplayer);
/* As ai_data_get, with the explore part worked out for this turn: from
 * the map as it is at the first call after ai_data_turn_init. */
struct ai_data *ai_data_get_explore(struct player *pplayer);

/* Ferry bookkeeping. */
void ai_set_ferry(struct unit *punit, struct unit *ferry);
void ai_clear_ferry(struct unit *punit);
void ai_set_passenger(struct unit *ferry, struct unit *passenger);
