/* The game record: every setting with its current value, the calendar, the
 * player slots, the connection lists, the world-wide advance and wonder
 * tables and the ruleset counts; its defaults and release, the calendar,
 * the removal of units, cities and players from the world, and the
 * renumbering of player slots. */
#ifndef ZYR_GAME_H
#define ZYR_GAME_H

#include <ctime>

#include "conn_list.h"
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
  int nav;        /* makes harbours and triremes safe */
  int u_partisan; /* enables partisans */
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

struct zyr_game {
  bool is_new_game;
  int version;
  char id[MAX_ID_LEN];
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
  time_t last_ping;
  int pingtimeout;
  int pingtime;
  time_t turn_start;
  int end_year;
  int year;
  int turn;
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
  int nplayers;
  int aifill;
  int notradesize;
  int fulltradesize;
  int barbarianrate;
  int onsetbarbarian;
  int nbarbarians;
  int occupychance;
  int unhappysize;
  bool angrycitizen;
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
  int warminglevel;
  int cooling;
  int nuclearwinter;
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
  int aqueduct_size;
  int sewer_size;
  int add_to_size_limit;
  bool savepalace;
  bool natural_city_names;
  bool spacerace;
  bool turnblock;
  bool fixedlength;
  bool auto_ai_toggle;
  bool fogofwar;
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
  int watchtower_extra_vision;
  int watchtower_vision;
  int allowed_city_names;
  int borders;
  int diplomacy;
  char rulesetdir[MAX_LEN_NAME];
  int firepower_factor;
  struct zyr_rtech rtech;
  struct zyr_rgame rgame;
  char demography[MAX_LEN_DEMOGRAPHY];
  char allow_take[MAX_LEN_ALLOW_TAKE];
  struct zyr_save_options save_options;
  struct zyr_load_options load_options;
};

extern struct zyr_game game;

/* Defaults that game_init sets (and that the settings table shows). */
#define GAME_DEFAULT_ZYRSTYLE 2
#define GAME_DEFAULT_GOLD 50
#define GAME_DEFAULT_SETTLERS 2
#define GAME_DEFAULT_EXPLORER 1
#define GAME_DEFAULT_DISPERSION 0
#define GAME_DEFAULT_TECHLEVEL 0
#define GAME_DEFAULT_SKILL_LEVEL 3
#define GAME_DEFAULT_TIMEOUT 0
#define GAME_DEFAULT_TIMEOUTINT 0
#define GAME_DEFAULT_TIMEOUTINC 0
#define GAME_DEFAULT_TIMEOUTINCMULT 1
#define GAME_DEFAULT_TIMEOUTINTINC 0
#define GAME_DEFAULT_TIMEOUTCOUNTER 1
#define GAME_DEFAULT_TCPTIMEOUT 10
#define GAME_DEFAULT_NETWAIT 4
#define GAME_DEFAULT_PINGTIMEOUT 60
#define GAME_DEFAULT_PINGTIME 20
#define GAME_DEFAULT_END_YEAR 2000
#define GAME_START_YEAR (-4000)
#define GAME_DEFAULT_RESEARCHCOST 10
#define GAME_DEFAULT_DIPLCOST 0
#define GAME_DEFAULT_FREECOST 0
#define GAME_DEFAULT_CONQUERCOST 0
#define GAME_DEFAULT_DIPLCHANCE 80
#define GAME_DEFAULT_CITYFACTOR 14
#define GAME_DEFAULT_CITYMINDIST 0
#define GAME_DEFAULT_CIVILWARSIZE 10
#define GAME_DEFAULT_CONTACTTURNS 20
#define GAME_DEFAULT_RAPTUREDELAY 1
#define GAME_DEFAULT_MIN_PLAYERS 1
#define GAME_DEFAULT_MAX_PLAYERS MAX_NUM_PLAYERS
#define GAME_DEFAULT_AIFILL 0
#define GAME_DEFAULT_NOTRADESIZE 0
#define GAME_DEFAULT_FULLTRADESIZE 1
#define GAME_DEFAULT_BARBARIANRATE 2
#define GAME_DEFAULT_ONSETBARBARIAN (-2000)
#define GAME_DEFAULT_OCCUPYCHANCE 0
#define GAME_DEFAULT_UNHAPPYSIZE 4
#define GAME_DEFAULT_ANGRYCITIZEN true
#define GAME_DEFAULT_WARMINGLEVEL 8
#define GAME_DEFAULT_COOLINGLEVEL 8
#define GAME_DEFAULT_SAVE_NAME "zyrgame"
#define GAME_DEFAULT_SAVETURNS 10
#define GAME_DEFAULT_COMPRESS_LEVEL 6
#define GAME_DEFAULT_FOODBOX 10
#define GAME_DEFAULT_AQUEDUCTLOSS 0
#define GAME_DEFAULT_KILLCITIZEN 1
#define GAME_DEFAULT_TECHPENALTY 100
#define GAME_DEFAULT_RAZECHANCE 20
#define GAME_DEFAULT_SCORELOG false
#define GAME_DEFAULT_RANDSEED 0
#define GAME_DEFAULT_SAVEPALACE true
#define GAME_DEFAULT_NATURALCITYNAMES true
#define GAME_DEFAULT_SPACERACE true
#define GAME_DEFAULT_AUTO_AI_TOGGLE false
#define GAME_DEFAULT_FOGOFWAR true
#define GAME_DEFAULT_WATCHTOWER_EXTRA_VISION 0
#define GAME_DEFAULT_WATCHTOWER_VISION 2
#define GAME_DEFAULT_ALLOWED_CITY_NAMES 1
#define GAME_DEFAULT_BORDERS 7
#define GAME_DEFAULT_RULESETDIR "default"
#define GAME_DEFAULT_DEMOGRAPHY "NASRLPEMOqrb"
#define GAME_DEFAULT_ALLOW_TAKE "HAhad"

/* Life cycle. */
void game_init();
void game_free();

/* Set-up outside the game model that game_init and game_free run at fixed
 * moments, installed by each program before its first game_init: the
 * programs set the protocol's capability string and the city governor's
 * caches up through it.  A member left NULL is skipped. */
struct game_program_hooks {
  void (*init_before_world)();  /* game_init, before the map and id index */
  void (*init_after_world)();   /* game_init, after the map and id index */
  void (*free_after_world)();   /* the end of game_free */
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
struct player *get_player(int player_id);
bool is_valid_player_id(int player_id);
struct player *get_player_checked(int player_id);
int get_num_human_and_ai_players();
struct city *find_city_by_id(int id);
struct unit *find_unit_by_id(int id);
struct city *game_find_city_by_name(const char *name);

int total_player_citizens(const struct player *pplayer);
int zyr_population(const struct player *pplayer);

/* Supplied by each program: the server releases the id in its allocator,
 * the client does nothing. */
void dealloc_id(int id);

#endif /* ZYR_GAME_H */
