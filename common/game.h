/* The game record: every setting with its current value, the calendar, the
 * player slots, the connection lists, the world-wide advance and wonder
 * tables and the ruleset counts; its defaults and release, the calendar,
 * the removal of units, cities and players from the world, and the
 * renumbering of player slots. */
#pragma once

#include <ctime>

#include "conn_list.h"
#include "idex.h"
#include "improvement.h" /* Impr_Status, B_LAST */
#include "nation.h"      /* MAX_NUM_TECH_LIST */
#include "player.h"
#include "shared.h"
#include "tech.h" /* A_LAST */

/* TRUE in the server program, FALSE in the client; each program's main
 * module defines it. */
extern bool is_server;

/* Government id meaning "not set yet". */
#define G_MAGIC 127

struct zyr_rtech {
  int cathedral_plus;  /* advance that raises the cathedral's effect */
  int cathedral_minus; /* advance that lowers it */
  int colosseum_plus;
  int temple_plus;
  int nav;                             /* makes harbours and triremes safe */
  int u_partisan;                      /* enables partisans */
  int partisan_req[MAX_NUM_TECH_LIST]; /* ended by A_LAST */
};

struct zyr_rgame {
  int min_city_center_food;
  int min_city_center_shield;
  int min_city_center_trade;
  int min_dist_bw_cities;
  int init_vis_radius_sq;
  int hut_overflight;
  bool pillage_select;
  int nuke_contamination;
  int granary_food_ini;
  int granary_food_inc;
  int tech_cost_style;
  int tech_leakage;
  int global_init_techs[MAX_NUM_TECH_LIST]; /* ended by A_LAST */
};

struct zyr_save_options {
  bool save_random;
  bool save_players;
  bool save_known;
  bool save_starts;
  bool save_private_map;
};

struct zyr_load_options {
  bool load_random;
  bool load_players;
  bool load_known;
  bool load_starts;
  bool load_private_map;
  bool load_settings;
};

#define MAX_LEN_DEMOGRAPHY 16
#define MAX_LEN_ALLOW_TAKE 16
#define MAX_ID_LEN 33

/* The game's settings.  Their defaults are written only in game_defaults
 * below: game_init resets the settings to them as a whole and the settings
 * table shows them as the defaults (the record is zero until game_init). */
struct zyr_game_settings {
  int zyrstyle;
  int gold;
  int settlers;
  int explorer;
  int dispersion;
  int tech;
  int skill_level;
  int timeout;
  int timeoutint;
  int timeoutinc;
  int timeoutincmult;
  int timeoutintinc;
  int timeoutcounter;
  int tcptimeout;
  int netwait;
  int pingtimeout;
  int pingtime;
  int end_year;
  int researchcost;
  int diplcost;
  int freecost;
  int conquercost;
  int diplchance;
  int cityfactor;
  int citymindist;
  int civilwarsize;
  int contactturns;
  int rapturedelay;
  int min_players;
  int max_players;
  int aifill;
  int notradesize;
  int fulltradesize;
  int barbarianrate;
  int onsetbarbarian;
  int occupychance;
  int unhappysize;
  bool angrycitizen;
  int warminglevel;
  int coolinglevel;
  char save_name[MAX_LEN_NAME];
  int save_nturns;
  int save_compress_level;
  int foodbox;
  int aqueductloss;
  int killcitizen;
  int techpenalty;
  int razechance;
  bool scorelog;
  int randseed;
  bool savepalace;
  bool natural_city_names;
  bool spacerace;
  bool auto_ai_toggle;
  bool fogofwar;
  int watchtower_extra_vision;
  int watchtower_vision;
  int allowed_city_names;
  int borders;
  char rulesetdir[MAX_LEN_NAME];
  char demography[MAX_LEN_DEMOGRAPHY];
  char allow_take[MAX_LEN_ALLOW_TAKE];
};

/* The defaults of the game settings. */
inline constexpr struct zyr_game_settings game_defaults = {
    .zyrstyle = 2,
    .gold = 50,
    .settlers = 2,
    .explorer = 1,
    .dispersion = 0,
    .tech = 0,
    .skill_level = 3,
    .timeout = 0,
    .timeoutint = 0,
    .timeoutinc = 0,
    .timeoutincmult = 1,
    .timeoutintinc = 0,
    .timeoutcounter = 1,
    .tcptimeout = 10,
    .netwait = 4,
    .pingtimeout = 60,
    .pingtime = 20,
    .end_year = 2000,
    .researchcost = 10,
    .diplcost = 0,
    .freecost = 0,
    .conquercost = 0,
    .diplchance = 80,
    .cityfactor = 14,
    .citymindist = 0,
    .civilwarsize = 10,
    .contactturns = 20,
    .rapturedelay = 1,
    .min_players = 1,
    .max_players = MAX_NUM_PLAYERS,
    .aifill = 0,
    .notradesize = 0,
    .fulltradesize = 1,
    .barbarianrate = 2,
    .onsetbarbarian = -2000,
    .occupychance = 0,
    .unhappysize = 4,
    .angrycitizen = true,
    .warminglevel = 8,
    .coolinglevel = 8,
    .save_name = "zyrgame",
    .save_nturns = 10,
    .save_compress_level = 6,
    .foodbox = 10,
    .aqueductloss = 0,
    .killcitizen = 1,
    .techpenalty = 100,
    .razechance = 20,
    .scorelog = false,
    .randseed = 0,
    .savepalace = true,
    .natural_city_names = true,
    .spacerace = true,
    .auto_ai_toggle = false,
    .fogofwar = true,
    .watchtower_extra_vision = 0,
    .watchtower_vision = 2,
    .allowed_city_names = 1,
    .borders = 7,
    .rulesetdir = "default",
    .demography = "NASRLPEMOqrb",
    .allow_take = "HAhad",
};

struct zyr_game : zyr_game_settings {
  bool is_new_game;
  int version;
  char id[MAX_ID_LEN];
  time_t last_ping;
  time_t turn_start;
  int year;
  int turn;
  int nplayers;
  int nbarbarians;
  char *startmessage;
  int player_idx;
  struct player *player_ptr;
  struct player players[MAX_NUM_PLAYER_SLOTS];
  struct conn_list all_connections;
  struct conn_list est_connections;
  struct conn_list game_connections;
  int global_advances[A_LAST];
  int global_wonders[B_LAST];
  Impr_Status improvements[B_LAST];
  int heating;
  int globalwarming;
  int cooling;
  int nuclearwinter;
  int aqueduct_size;
  int sewer_size;
  int add_to_size_limit;
  bool turnblock;
  bool fixedlength;
  bool fogofwar_old;
  int num_unit_types;
  int num_impr_types;
  int num_tech_types;
  int government_count;
  int default_government;
  int government_when_anarchy;
  int ai_goal_government;
  int nation_count;
  int playable_nation_count;
  int styles_count;
  int diplomacy;
  int firepower_factor;
  struct zyr_rtech rtech;
  struct zyr_rgame rgame;
  struct zyr_save_options save_options;
  struct zyr_load_options load_options;
};

extern struct zyr_game game;

/* The year of the first turn. */
#define GAME_START_YEAR (-4000)

/* Life cycle. */
void game_init();
void game_free();

/* Set-up outside the game model that game_init and game_free run at fixed
 * moments, installed by each program before its first game_init: the
 * programs set the protocol's capability string and the city governor's
 * caches up through it.  A member left NULL is skipped. */
struct game_program_hooks {
  void (*init_before_world)(); /* game_init, before the map and id index */
  void (*init_after_world)();  /* game_init, after the map and id index */
  void (*free_after_world)();  /* the end of game_free */
};
void game_install_program_hooks(const struct game_program_hooks &hooks);
void ruleset_data_free();

/* Removal from the world. */
void game_remove_all_players();
void game_remove_player(struct player *pplayer);
void game_renumber_players(int plrno);
void game_remove_unit(struct unit *punit);
void game_remove_city(struct city *pcity);
void initialize_globals();

/* Calendar. */
int game_next_year(int year);
void game_advance_year();

void translate_data_names();

/* Look-ups.  get_player does not check its argument (0 .. 31); numbers
 * that come from packets or files go through get_player_checked (or
 * is_valid_player_id) first. */
inline struct player *get_player(int player_id)
{
  return &game.players[player_id];
}
bool is_valid_player_id(int player_id);
struct player *get_player_checked(int player_id);
int get_num_human_and_ai_players();
inline struct city *find_city_by_id(int id)
{
  return idex_lookup_city(id);
}
inline struct unit *find_unit_by_id(int id)
{
  return idex_lookup_unit(id);
}
struct city *game_find_city_by_name(const char *name);

int total_player_citizens(const struct player *pplayer);
int zyr_population(const struct player *pplayer);

/* Supplied by each program: the server releases the id in its allocator,
 * the client does nothing. */
void dealloc_id(int id);
