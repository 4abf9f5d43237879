/*
 * packets_defs: every packet type, the records the packets carry, and the
 * send_packet_*, receive_packet_* and lsend_packet_* functions of each
 * record.
 *
 * The wire layout of each record is written once, in wire order, in the
 * packets_*.cpp files; the same description drives the encoder and the
 * decoder.  The frame around a body (length and type) is packets.h.
 *
 * Ownership: a record returned by a decoder is allocated with new and
 * value-initialised, so every member that the wire does not fill keeps a
 * defined value (0, false, empty text, or the default the layout gives).
 * Pointer members of a decoded record (help texts, the building's gate,
 * equivalence and effect lists, the terrain rules' river help text) are
 * allocated with qv_malloc and belong to the record: free_packet() frees
 * them with it.  A handler that takes one over sets the member to NULL
 * first.  On the sending side those members only point at the caller's
 * data; the encoders never free anything.
 */
#pragma once

#include <cstdint>

#include "connection.h"  /* struct connection, struct conn_list, cmdlevel_id */
#include "government.h"  /* MAX_NUM_TECH_LIST, G_MAGIC */
#include "improvement.h" /* struct impr_effect, enum impr_range, B_LAST */
#include "map.h"         /* struct map_position */
#include "player.h"      /* struct player_diplstate, MAX_NUM_PLAYER_SLOTS */
#include "spaceship.h"   /* enum spaceship_state, NUM_SS_STRUCTURALS */
#include "team.h"        /* MAX_NUM_TEAMS */
#include "tech.h"        /* A_LAST */
#include "terrain.h"     /* struct terrain_misc, enum tile_special_type */
#include "unittype.h"    /* U_LAST */
#include "worklist.h"    /* struct worklist, MAX_LEN_NAME */

/* Longest chat or notification text, terminator included. */
#ifndef MAX_LEN_MSG
#define MAX_LEN_MSG 1536
#endif
/* The short name of a login request: 9 characters and the terminator. */
#define MAX_LEN_LOGIN_SHORT_NAME 10
/* Leaders a nation packet carries at most. */
#define MAX_NUM_LEADERS 200
/* Text of one '0'/'1' digit per advance, or per building, plus the
 * terminator. */
#define PACKET_INVENTIONS_LEN (A_LAST + 1)
#define PACKET_IMPROVEMENTS_LEN (B_LAST + 1)
/* City map text: 25 cells and the terminator. */
#define PACKET_CITY_MAP_LEN 26
/* Spaceship structure text: one digit per structural and the terminator. */
#define PACKET_SS_STRUCTURE_LEN (NUM_SS_STRUCTURALS + 1)

/* The packet types: PACKET_<name> for every row of packet_list.def, and
 * PACKET_LAST, the number of types. */
enum packet_type {
#define PACKET(name, number, ...) PACKET_##name = number,
#include "packet_list.def"
  PACKET_LAST = 0
#define PACKET(...) +1
#include "packet_list.def"
};

/* ---- login, connection and generic packets ------------------------------ */

/* PACKET_LOGIN_REQUEST, client to server. */
struct packet_login_request {
  char short_name[MAX_LEN_LOGIN_SHORT_NAME];
  int major_version;
  int minor_version;
  int patch_version;
  char capability[MAX_LEN_CAPSTR];
  char username[MAX_LEN_NAME];
  char version_label[MAX_LEN_NAME];
};

/* PACKET_LOGIN_REPLY, server to client. */
struct packet_login_reply {
  bool you_can_login;
  char message[MAX_LEN_MSG];
  char capability[MAX_LEN_CAPSTR]; /* the server's */
  int conn_id;                     /* only with "conn_info"; else 0 */
};

enum authentication_type : int {
  AUTH_LOGIN_FIRST = 0,
  AUTH_NEWUSER_FIRST = 1,
  AUTH_LOGIN_RETRY = 2,
  AUTH_NEWUSER_RETRY = 3
};

/* PACKET_AUTHENTICATION_REQUEST, server to client. */
struct packet_authentication_request {
  enum authentication_type type;
  char message[MAX_LEN_MSG];
};

/* PACKET_AUTHENTICATION_REPLY, client to server. */
struct packet_authentication_reply {
  char password[MAX_LEN_NAME];
};

/* The types without a body (see packet_list.def). */
struct packet_generic_empty {
  int dummy; /* never sent */
};

/* A text: several types (see packet_list.def). */
struct packet_generic_message {
  char message[MAX_LEN_MSG];
  int x, y; /* a map position, or -1, -1 */
  int event;
};

/* One value: several types (see packet_list.def). */
struct packet_generic_integer {
  int value;
};

/* An id and values: several types (see packet_list.def). */
struct packet_generic_values {
  int id;
  int value1, value2;
};

/* PACKET_CONN_INFO, server to client. */
struct packet_conn_info {
  int id;
  bool used;
  bool established;
  int player_num; /* 255 on the wire for a connection without a player */
  bool observer;
  enum cmdlevel_id access_level;
  char username[MAX_LEN_NAME];
  char addr[MAX_LEN_ADDR];
  char capability[MAX_LEN_CAPSTR];
};

/* PACKET_PING_INFO, server to client. */
struct packet_ping_info {
  int connections;
  int conn_id[MAX_NUM_PLAYERS];
  double ping_time[MAX_NUM_PLAYERS]; /* seconds */
};

/* PACKET_ALLOC_NATION, client to server. */
struct packet_alloc_nation {
  int nation_no;
  char name[MAX_LEN_NAME];
  bool is_male;
  int city_style;
};

/* PACKET_SELECT_NATION, server to client: the nations already taken. */
struct packet_nations_used {
  int num_nations_used;
  int nations_used[MAX_NUM_PLAYERS];
};

/* PACKET_ENDGAME_REPORT, server to client. */
struct packet_endgame_report {
  int nscores;
  int id[MAX_NUM_PLAYERS];
  int score[MAX_NUM_PLAYERS];
  int pop[MAX_NUM_PLAYERS];
  int bnp[MAX_NUM_PLAYERS];
  int mfg[MAX_NUM_PLAYERS];
  int cities[MAX_NUM_PLAYERS];
  int techs[MAX_NUM_PLAYERS];
  int mil_service[MAX_NUM_PLAYERS];
  int wonders[MAX_NUM_PLAYERS];
  int research[MAX_NUM_PLAYERS];
  int landarea[MAX_NUM_PLAYERS];
  int settledarea[MAX_NUM_PLAYERS];
  int literacy[MAX_NUM_PLAYERS];
  int spaceship[MAX_NUM_PLAYERS];
};

/* ---- game, map, player and spaceship packets ---------------------------- */

/* PACKET_GAME_INFO, server to client.  Members in record order; the wire
 * order differs. */
struct packet_game_info {
  int gold;
  int zyrstyle;
  int tech;
  int researchcost;
  int skill_level;
  int timeout;
  int end_year;
  int year;
  int turn;
  int min_players;
  int max_players;
  int nplayers;
  int player_idx; /* the receiving player's number */
  int globalwarming;
  int heating;
  int nuclearwinter;
  int cooling;
  int cityfactor;
  int unhappysize;
  bool angrycitizen;
  int diplcost;
  int freecost;
  int conquercost;
  int global_advances[A_LAST];
  int global_wonders[B_LAST];
  int foodbox;
  int techpenalty;
  int diplomacy; /* only with "dip" */
  bool spacerace;
  int seconds_to_turndone;
};

/* PACKET_MAP_INFO, server to client. */
struct packet_map_info {
  int xsize;
  int ysize;
  int topology_id;
  bool is_earth;
};

/* PACKET_TILE_INFO, server to client. */
struct packet_tile_info {
  int x, y;
  int type;                 /* terrain */
  int special;              /* bits of enum tile_special_type */
  int known;                /* enum known_type */
  int owner;                /* only with "borders"; 65535: no owner */
  unsigned short continent; /* only with "continent" */
};

/* PACKET_NEW_YEAR, server to client. */
struct packet_new_year {
  int year;
  int turn;
};

/* PACKET_PLAYER_INFO, server to client. */
struct packet_player_info {
  int playerno;
  char name[MAX_LEN_NAME];
  bool is_male;
  int team; /* only with "team"; else TEAM_NONE */
  int government;
  int embassy; /* one bit per player slot */
  int city_style;
  int nation;
  bool turn_done;
  int nturns_idle;
  bool is_alive;
  int reputation;
  struct player_diplstate diplstates[MAX_NUM_PLAYER_SLOTS];
  int gold;
  int tax;
  int science;
  int luxury;
  int bulbs_researched;
  int techs_researched;
  int researching;
  int future_tech;
  int tech_goal;
  char inventions[PACKET_INVENTIONS_LEN];
  bool is_connected;
  int revolution;
  bool ai;
  int barbarian_type;
  unsigned int gives_shared_vision; /* one bit per player slot */
};

/* The player requests, client to server.  Every type carries all six
 * fields; each handler reads the ones it needs. */
struct packet_player_request {
  int tax, luxury, science;
  int government;
  int tech;
  bool attribute_block; /* true exactly for PACKET_PLAYER_ATTRIBUTE_BLOCK */
};

/* PACKET_SPACESHIP_INFO, server to client. */
struct packet_spaceship_info {
  int player_num;
  enum spaceship_state sship_state;
  int structurals;
  int components;
  int modules;
  char structure[PACKET_SS_STRUCTURE_LEN];
  int fuel;
  int propulsion;
  int habitation;
  int life_support;
  int solar_panels;
  int launch_year;
  int population;
  int mass;
  double support_rate;
  double energy_rate;
  double success_rate;
  double travel_time;
};

/* PACKET_SPACESHIP_ACTION, client to server. */
struct packet_spaceship_action {
  int action;
  int num;
};

/* ---- city, unit and diplomacy packets ----------------------------------- */

/* PACKET_CITY_INFO, server to client: the owner's full view of a city. */
struct packet_city_info {
  int id;
  int owner;
  int x, y;
  char name[MAX_LEN_NAME];
  int size;
  int ppl_happy[NUM_CITIZEN_STAGES];
  int ppl_content[NUM_CITIZEN_STAGES];
  int ppl_unhappy[NUM_CITIZEN_STAGES];
  int ppl_angry[NUM_CITIZEN_STAGES];
  int ppl_elvis, ppl_scientist, ppl_taxman;
  int food_prod, food_surplus;
  int shield_prod, shield_surplus, shield_waste;
  int trade_prod, tile_trade, corruption;
  int trade[NUM_TRADEROUTES];
  int trade_value[NUM_TRADEROUTES];
  int luxury_total, tax_total, science_total;
  int food_stock, shield_stock;
  int pollution;
  bool is_building_unit;
  int currently_building;
  int turn_last_built;
  int changed_from_id;
  bool changed_from_is_unit;
  int before_change_shields;
  int disbanded_shields;
  int caravan_shields;
  struct worklist worklist;
  char improvements[PACKET_IMPROVEMENTS_LEN];
  char city_map[PACKET_CITY_MAP_LEN];
  bool did_buy, did_sell, was_happy, airlift, diplomat_investigate;
  int city_options;
  int turn_founded;
};

/* PACKET_SHORT_CITY, server to client: what other players see of a city. */
struct packet_short_city {
  int id;
  int owner;
  int x, y;
  char name[MAX_LEN_NAME];
  int size;
  bool happy, unhappy, capital, walls, occupied;
  int tile_trade;
};

/* The city requests, client to server. */
struct packet_city_request {
  int city_id;
  int build_id;
  bool is_build_id_unit_id; /* sent only for PACKET_CITY_CHANGE */
  int worker_x, worker_y;
  int specialist_from, specialist_to;
  char name[MAX_LEN_NAME];  /* sent only for PACKET_CITY_RENAME */
  struct worklist worklist; /* sent only for PACKET_CITY_WORKLIST */
};

/* PACKET_CITY_NAME_SUGGESTION, server to client. */
struct packet_city_name_suggestion {
  int id; /* the unit that asked */
  char name[MAX_LEN_NAME];
};

/* PACKET_UNIT_INFO: the owner's full view of a unit; a client may send it
 * to change a unit's activity. */
struct packet_unit_info {
  int id;
  int owner;
  int x, y;
  bool veteran;
  int homecity;
  int type;
  int movesleft;
  int hp;
  int activity;
  int activity_count;
  int unhappiness;
  int upkeep;
  int upkeep_food;
  int upkeep_gold;
  bool ai;
  int fuel;
  int goto_dest_x, goto_dest_y;
  enum tile_special_type activity_target;
  bool paradropped;
  bool connecting;
  bool done_moving;
  int occupy; /* number of units it carries */
  bool carried;
};

enum unit_info_use : int {
  UNIT_INFO_IDENTITY = 0,
  UNIT_INFO_CITY_SUPPORTED = 1,
  UNIT_INFO_CITY_PRESENT = 2
};

/* PACKET_SHORT_UNIT, server to client: what other players see of a unit. */
struct packet_short_unit {
  int id;
  int owner;
  int x, y;
  bool veteran;
  int type;
  int hp;
  int activity;
  bool occupied;
  bool carried;
  enum unit_info_use packet_use;
  int info_city_id;
  int serial_num; /* 16-bit counter of the server's short-unit batches */
};

/* PACKET_MOVE_UNIT, client to server. */
struct packet_move_unit {
  int x, y;
  int unid;
};

/* The unit requests, client to server. */
struct packet_unit_request {
  int unit_id;
  int city_id;
  int x, y;
  char name[MAX_LEN_NAME];
};

/* PACKET_UNIT_COMBAT, server to client. */
struct packet_unit_combat {
  int attacker_unit_id;
  int defender_unit_id;
  int attacker_hp;
  int defender_hp;
  int make_winner_veteran;
};

/* PACKET_UNIT_CONNECT, client to server. */
struct packet_unit_connect {
  int activity_type;
  int unit_id;
  int dest_x, dest_y;
};

/* PACKET_NUKE_TILE, server to client. */
struct packet_nuke_tile {
  int x, y;
};

/* PACKET_UNITTYPE_UPGRADE, client to server. */
struct packet_unittype_info {
  int action;
  int type;
};

/* PACKET_GOTO_ROUTE and PACKET_PATROL_ROUTE, client to server. */
struct packet_goto_route {
  int unit_id;
  int length;
  struct map_position pos[MAX_LEN_ROUTE]; /* connection.h: 2000 */
};

/* PACKET_DIPLOMAT_ACTION, both directions. */
struct packet_diplomat_action {
  int action_type;
  int value;
  int diplomat_id;
  int target_id;
};

/* PACKET_SABOTAGE_LIST, server to client. */
struct packet_sabotage_list {
  int diplomat_id;
  int city_id;
  char improvements[PACKET_IMPROVEMENTS_LEN];
};

/* The diplomacy meeting types, both directions. */
struct packet_diplomacy_info {
  int plrno0, plrno1;
  int plrno_from;
  int clause_type;
  int value;
};

/* ---- ruleset packets ---------------------------------------------------- */

/* PACKET_RULESET_CONTROL. */
struct packet_ruleset_control {
  int aqueduct_size;
  int sewer_size;
  int add_to_size_limit;
  int notradesize, fulltradesize;
  int num_unit_types;
  int num_impr_types;
  int num_tech_types;
  struct {
    int cathedral_plus;
    int cathedral_minus;
    int colosseum_plus;
    int temple_plus;
    int partisan_req[MAX_NUM_TECH_LIST]; /* ended by A_LAST */
  } rtech;
  int government_when_anarchy;
  int default_government;
  int government_count;
  int nation_count;
  int playable_nation_count;
  int style_count;
  int borders;                                 /* only with "borders" */
  char team_name[MAX_NUM_TEAMS][MAX_LEN_NAME]; /* only with "team" */
};

/* PACKET_RULESET_UNIT. */
struct packet_ruleset_unit {
  int id;
  char name[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  char sound_move[MAX_LEN_NAME];
  char sound_move_alt[MAX_LEN_NAME];
  char sound_fight[MAX_LEN_NAME];
  char sound_fight_alt[MAX_LEN_NAME];
  int move_type;
  int build_cost;
  int pop_cost;
  int attack_strength;
  int defense_strength;
  int move_rate;
  int tech_requirement;
  int impr_requirement;
  int vision_range;
  int transport_capacity;
  int hp;
  int firepower;
  int obsoleted_by; /* a signed byte on the wire */
  int fuel;
  uint64_t flags; /* bits of enum unit_flag_id */
  uint64_t roles; /* bit (role - L_FIRST) */
  int happy_cost;
  int shield_cost;
  int food_cost;
  int gold_cost;
  int paratroopers_range; /* only for F_PARATROOPERS types */
  int paratroopers_mr_req;
  int paratroopers_mr_sub;
  char *helptext; /* optional */
};

/* PACKET_RULESET_TECH. */
struct packet_ruleset_tech {
  int id;
  int req[2];
  int root_req;
  int flags;
  char name[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME]; /* only with "tech_impr_gfx" */
  char graphic_alt[MAX_LEN_NAME];
  char *helptext; /* optional */
  int preset_cost;
  int num_reqs;
};

/* PACKET_RULESET_BUILDING. */
struct packet_ruleset_building {
  int id;
  char name[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME]; /* only with "tech_impr_gfx" */
  char graphic_alt[MAX_LEN_NAME];
  int tech_req;
  int bldg_req;
  enum tile_terrain_type *terr_gate; /* ended by T_LAST */
  enum tile_special_type *spec_gate; /* ended by S_NO_SPECIAL */
  enum impr_range equiv_range;
  int *equiv_dupl; /* ended by B_LAST */
  int *equiv_repl; /* ended by B_LAST */
  int obsolete_by;
  bool is_wonder;
  int build_cost;
  int upkeep;
  int sabotage;
  struct impr_effect *effect; /* ended by an entry of type EFT_LAST */
  int variant;
  char *helptext; /* optional */
  char soundtag[MAX_LEN_NAME];
  char soundtag_alt[MAX_LEN_NAME];
};

struct packet_ruleset_terrain_special {
  char graphic_str[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
};

/* PACKET_RULESET_TERRAIN. */
struct packet_ruleset_terrain {
  int id;
  char terrain_name[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  int movement_cost;
  int defense_bonus;
  int food;
  int shield;
  int trade;
  char special_1_name[MAX_LEN_NAME];
  int food_special_1;
  int shield_special_1;
  int trade_special_1;
  char special_2_name[MAX_LEN_NAME];
  int food_special_2;
  int shield_special_2;
  int trade_special_2;
  struct packet_ruleset_terrain_special special[2];
  int road_trade_incr;
  int road_time;
  int irrigation_result;
  int irrigation_food_incr;
  int irrigation_time;
  int mining_result;
  int mining_shield_incr;
  int mining_time;
  int transform_result;
  int transform_time;
  uint64_t flags; /* bits of enum terrain_flag_id */
  char *helptext; /* optional */
};

/* PACKET_RULESET_GOVERNMENT. */
struct packet_ruleset_government {
  int id;
  int required_tech;
  int max_rate;
  int civil_war;
  int martial_law_max;
  int martial_law_per;
  int empire_size_mod;
  int empire_size_inc;
  int rapture_size;
  int unit_happy_cost_factor;
  int unit_shield_cost_factor;
  int unit_food_cost_factor;
  int unit_gold_cost_factor;
  int free_happy;
  int free_shield;
  int free_food;
  int free_gold;
  int trade_before_penalty;
  int shields_before_penalty;
  int food_before_penalty;
  int celeb_trade_before_penalty;
  int celeb_shields_before_penalty;
  int celeb_food_before_penalty;
  int trade_bonus;
  int shield_bonus;
  int food_bonus;
  int celeb_trade_bonus;
  int celeb_shield_bonus;
  int celeb_food_bonus;
  int corruption_level;
  int corruption_modifier;
  int fixed_corruption_distance;
  int corruption_distance_factor;
  int extra_corruption_distance;
  int corruption_max_distance_cap;
  int waste_level;
  int waste_modifier;
  int fixed_waste_distance;
  int waste_distance_factor;
  int extra_waste_distance;
  int waste_max_distance_cap;
  int flags;
  int hints;
  int num_ruler_titles;
  char name[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  char *helptext; /* optional */
};

/* PACKET_RULESET_GOVERNMENT_RULER_TITLE. */
struct packet_ruleset_government_ruler_title {
  int gov;
  int id;
  int nation;
  char male_title[MAX_LEN_NAME];
  char female_title[MAX_LEN_NAME];
};

/* PACKET_RULESET_NATION. */
struct packet_ruleset_nation {
  int id;
  char name[MAX_LEN_NAME];
  char name_plural[MAX_LEN_NAME];
  char graphic_str[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  int leader_count;
  char leader_name[MAX_NUM_LEADERS][MAX_LEN_NAME];
  bool leader_sex[MAX_NUM_LEADERS];
  int city_style;
  int init_techs[MAX_NUM_TECH_LIST]; /* ended by A_LAST */
  char class_[MAX_LEN_NAME];         /* "class"; only with "class_legend" */
  char legend[MAX_LEN_MSG];          /* only with "class_legend" */
};

/* PACKET_RULESET_CITY: one city style. */
struct packet_ruleset_city {
  int style_id;
  char name[MAX_LEN_NAME];
  char graphic[MAX_LEN_NAME];
  char graphic_alt[MAX_LEN_NAME];
  char citizens_graphic[MAX_LEN_NAME];
  char citizens_graphic_alt[MAX_LEN_NAME];
  int techreq;
  int replaced_by;
};

/* PACKET_RULESET_GAME. */
struct packet_ruleset_game {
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

/* PACKET_RULESET_TERRAIN_CONTROL carries struct terrain_misc (terrain.h)
 * itself; its river_help_text is optional on the wire. */

/* ---- encoders ------------------------------------------------------------
 * Each returns the request id of send_packet_data (0 in the server).  The
 * records shared by several types take the type. */

int send_packet_login_request(struct connection *pc,
                              const struct packet_login_request *packet);
int send_packet_login_reply(struct connection *pc,
                            const struct packet_login_reply *packet);
int send_packet_authentication_request(
    struct connection *pc, const struct packet_authentication_request *packet);
int send_packet_authentication_reply(
    struct connection *pc, const struct packet_authentication_reply *packet);
int send_packet_generic_empty(struct connection *pc, enum packet_type type);
int send_packet_generic_message(struct connection *pc, enum packet_type type,
                                const struct packet_generic_message *packet);
int send_packet_generic_integer(struct connection *pc, enum packet_type type,
                                const struct packet_generic_integer *packet);
int send_packet_generic_values(struct connection *pc, enum packet_type type,
                               const struct packet_generic_values *packet);
int send_packet_conn_info(struct connection *pc,
                          const struct packet_conn_info *packet);
int send_packet_ping_info(struct connection *pc,
                          const struct packet_ping_info *packet);
int send_packet_alloc_nation(struct connection *pc,
                             const struct packet_alloc_nation *packet);
int send_packet_nations_used(struct connection *pc,
                             const struct packet_nations_used *packet);
int send_packet_endgame_report(struct connection *pc, enum packet_type type,
                               const struct packet_endgame_report *packet);

int send_packet_game_info(struct connection *pc,
                          const struct packet_game_info *packet);
int send_packet_map_info(struct connection *pc,
                         const struct packet_map_info *packet);
int send_packet_tile_info(struct connection *pc,
                          const struct packet_tile_info *packet);
int send_packet_new_year(struct connection *pc,
                         const struct packet_new_year *packet);
int send_packet_player_info(struct connection *pc,
                            const struct packet_player_info *packet);
int send_packet_player_request(struct connection *pc,
                               const struct packet_player_request *packet,
                               enum packet_type req_type);
int send_packet_spaceship_info(struct connection *pc,
                               const struct packet_spaceship_info *packet);
int send_packet_spaceship_action(struct connection *pc,
                                 const struct packet_spaceship_action *packet);

int send_packet_city_info(struct connection *pc,
                          const struct packet_city_info *packet);
int send_packet_short_city(struct connection *pc,
                           const struct packet_short_city *packet);
int send_packet_city_request(struct connection *pc,
                             const struct packet_city_request *packet,
                             enum packet_type req_type);
int send_packet_city_name_suggestion(
    struct connection *pc, const struct packet_city_name_suggestion *packet);
int send_packet_unit_info(struct connection *pc,
                          const struct packet_unit_info *packet);
int send_packet_short_unit(struct connection *pc,
                           const struct packet_short_unit *packet);
int send_packet_move_unit(struct connection *pc,
                          const struct packet_move_unit *packet);
int send_packet_unit_request(struct connection *pc,
                             const struct packet_unit_request *packet,
                             enum packet_type req_type);
int send_packet_unit_combat(struct connection *pc,
                            const struct packet_unit_combat *packet);
int send_packet_unit_connect(struct connection *pc,
                             const struct packet_unit_connect *packet);
int send_packet_nuke_tile(struct connection *pc,
                          const struct packet_nuke_tile *packet);
/* PACKET_UNITTYPE_UPGRADE with the unit type and the action. */
int send_packet_unittype_info(struct connection *pc, int type, int action);
int send_packet_goto_route(struct connection *pc,
                           const struct packet_goto_route *packet,
                           enum packet_type type);
int send_packet_diplomat_action(struct connection *pc,
                                const struct packet_diplomat_action *packet);
int send_packet_sabotage_list(struct connection *pc,
                              const struct packet_sabotage_list *packet);
int send_packet_diplomacy_info(struct connection *pc, enum packet_type type,
                               const struct packet_diplomacy_info *packet);

int send_packet_ruleset_control(struct connection *pc,
                                const struct packet_ruleset_control *packet);
int send_packet_ruleset_unit(struct connection *pc,
                             const struct packet_ruleset_unit *packet);
int send_packet_ruleset_tech(struct connection *pc,
                             const struct packet_ruleset_tech *packet);
int send_packet_ruleset_building(struct connection *pc,
                                 const struct packet_ruleset_building *packet);
int send_packet_ruleset_terrain(struct connection *pc,
                                const struct packet_ruleset_terrain *packet);
int send_packet_ruleset_terrain_control(struct connection *pc,
                                        const struct terrain_misc *packet);
int send_packet_ruleset_government(
    struct connection *pc, const struct packet_ruleset_government *packet);
int send_packet_ruleset_government_ruler_title(
    struct connection *pc,
    const struct packet_ruleset_government_ruler_title *packet);
int send_packet_ruleset_nation(struct connection *pc,
                               const struct packet_ruleset_nation *packet);
int send_packet_ruleset_city(struct connection *pc,
                             const struct packet_ruleset_city *packet);
int send_packet_ruleset_game(struct connection *pc,
                             const struct packet_ruleset_game *packet);

/* ---- send to every connection of a list ----------------------------------
 * Each encodes once per receiver (the layout follows each receiver's
 * capabilities) by calling send_packet_<name> in list order. */

void lsend_packet_login_request(struct conn_list *dest,
                                const struct packet_login_request *packet);
void lsend_packet_login_reply(struct conn_list *dest,
                              const struct packet_login_reply *packet);
void lsend_packet_authentication_request(
    struct conn_list *dest,
    const struct packet_authentication_request *packet);
void lsend_packet_authentication_reply(
    struct conn_list *dest, const struct packet_authentication_reply *packet);
void lsend_packet_generic_empty(struct conn_list *dest, enum packet_type type);
void lsend_packet_generic_message(struct conn_list *dest,
                                  enum packet_type type,
                                  const struct packet_generic_message *packet);
void lsend_packet_generic_integer(struct conn_list *dest,
                                  enum packet_type type,
                                  const struct packet_generic_integer *packet);
void lsend_packet_generic_values(struct conn_list *dest, enum packet_type type,
                                 const struct packet_generic_values *packet);
void lsend_packet_conn_info(struct conn_list *dest,
                            const struct packet_conn_info *packet);
void lsend_packet_ping_info(struct conn_list *dest,
                            const struct packet_ping_info *packet);
void lsend_packet_alloc_nation(struct conn_list *dest,
                               const struct packet_alloc_nation *packet);
void lsend_packet_nations_used(struct conn_list *dest,
                               const struct packet_nations_used *packet);
void lsend_packet_endgame_report(struct conn_list *dest, enum packet_type type,
                                 const struct packet_endgame_report *packet);

void lsend_packet_game_info(struct conn_list *dest,
                            const struct packet_game_info *packet);
void lsend_packet_map_info(struct conn_list *dest,
                           const struct packet_map_info *packet);
void lsend_packet_tile_info(struct conn_list *dest,
                            const struct packet_tile_info *packet);
void lsend_packet_new_year(struct conn_list *dest,
                           const struct packet_new_year *packet);
void lsend_packet_player_info(struct conn_list *dest,
                              const struct packet_player_info *packet);
void lsend_packet_player_request(struct conn_list *dest,
                                 const struct packet_player_request *packet,
                                 enum packet_type req_type);
void lsend_packet_spaceship_info(struct conn_list *dest,
                                 const struct packet_spaceship_info *packet);
void lsend_packet_spaceship_action(
    struct conn_list *dest, const struct packet_spaceship_action *packet);

void lsend_packet_city_info(struct conn_list *dest,
                            const struct packet_city_info *packet);
void lsend_packet_short_city(struct conn_list *dest,
                             const struct packet_short_city *packet);
void lsend_packet_city_request(struct conn_list *dest,
                               const struct packet_city_request *packet,
                               enum packet_type req_type);
void lsend_packet_city_name_suggestion(
    struct conn_list *dest, const struct packet_city_name_suggestion *packet);
void lsend_packet_unit_info(struct conn_list *dest,
                            const struct packet_unit_info *packet);
void lsend_packet_short_unit(struct conn_list *dest,
                             const struct packet_short_unit *packet);
void lsend_packet_move_unit(struct conn_list *dest,
                            const struct packet_move_unit *packet);
void lsend_packet_unit_request(struct conn_list *dest,
                               const struct packet_unit_request *packet,
                               enum packet_type req_type);
void lsend_packet_unit_combat(struct conn_list *dest,
                              const struct packet_unit_combat *packet);
void lsend_packet_unit_connect(struct conn_list *dest,
                               const struct packet_unit_connect *packet);
void lsend_packet_nuke_tile(struct conn_list *dest,
                            const struct packet_nuke_tile *packet);
void lsend_packet_unittype_info(struct conn_list *dest, int type, int action);
void lsend_packet_goto_route(struct conn_list *dest,
                             const struct packet_goto_route *packet,
                             enum packet_type type);
void lsend_packet_diplomat_action(struct conn_list *dest,
                                  const struct packet_diplomat_action *packet);
void lsend_packet_sabotage_list(struct conn_list *dest,
                                const struct packet_sabotage_list *packet);
void lsend_packet_diplomacy_info(struct conn_list *dest, enum packet_type type,
                                 const struct packet_diplomacy_info *packet);

void lsend_packet_ruleset_control(struct conn_list *dest,
                                  const struct packet_ruleset_control *packet);
void lsend_packet_ruleset_unit(struct conn_list *dest,
                               const struct packet_ruleset_unit *packet);
void lsend_packet_ruleset_tech(struct conn_list *dest,
                               const struct packet_ruleset_tech *packet);
void lsend_packet_ruleset_building(
    struct conn_list *dest, const struct packet_ruleset_building *packet);
void lsend_packet_ruleset_terrain(struct conn_list *dest,
                                  const struct packet_ruleset_terrain *packet);
void lsend_packet_ruleset_terrain_control(struct conn_list *dest,
                                          const struct terrain_misc *packet);
void lsend_packet_ruleset_government(
    struct conn_list *dest, const struct packet_ruleset_government *packet);
void lsend_packet_ruleset_government_ruler_title(
    struct conn_list *dest,
    const struct packet_ruleset_government_ruler_title *packet);
void lsend_packet_ruleset_nation(struct conn_list *dest,
                                 const struct packet_ruleset_nation *packet);
void lsend_packet_ruleset_city(struct conn_list *dest,
                               const struct packet_ruleset_city *packet);
void lsend_packet_ruleset_game(struct conn_list *dest,
                               const struct packet_ruleset_game *packet);

/* ---- decoders ------------------------------------------------------------
 * Called by get_packet_from_connection through packet_receive_table with a
 * read cursor positioned after the frame header; each returns a new record
 * (freed with free_packet) or NULL to drop the frame.  `type` is the
 * frame's type (for the records that serve several types). */

struct data_in;
#define ZYR_DECLARE_RECEIVE(name)                                             \
  void *receive_packet_##name(struct connection *pc, enum packet_type type,   \
                              struct data_in *din)
ZYR_DECLARE_RECEIVE(login_request);
ZYR_DECLARE_RECEIVE(login_reply);
ZYR_DECLARE_RECEIVE(authentication_request);
ZYR_DECLARE_RECEIVE(authentication_reply);
ZYR_DECLARE_RECEIVE(generic_empty);
ZYR_DECLARE_RECEIVE(generic_message);
ZYR_DECLARE_RECEIVE(generic_integer);
ZYR_DECLARE_RECEIVE(generic_values);
ZYR_DECLARE_RECEIVE(conn_info);
ZYR_DECLARE_RECEIVE(ping_info);
ZYR_DECLARE_RECEIVE(alloc_nation);
ZYR_DECLARE_RECEIVE(nations_used);
ZYR_DECLARE_RECEIVE(endgame_report);
ZYR_DECLARE_RECEIVE(game_info);
ZYR_DECLARE_RECEIVE(map_info);
ZYR_DECLARE_RECEIVE(tile_info);
ZYR_DECLARE_RECEIVE(new_year);
ZYR_DECLARE_RECEIVE(player_info);
ZYR_DECLARE_RECEIVE(player_request);
ZYR_DECLARE_RECEIVE(spaceship_info);
ZYR_DECLARE_RECEIVE(spaceship_action);
ZYR_DECLARE_RECEIVE(city_info);
ZYR_DECLARE_RECEIVE(short_city);
ZYR_DECLARE_RECEIVE(city_request);
ZYR_DECLARE_RECEIVE(city_name_suggestion);
ZYR_DECLARE_RECEIVE(unit_info);
ZYR_DECLARE_RECEIVE(short_unit);
ZYR_DECLARE_RECEIVE(move_unit);
ZYR_DECLARE_RECEIVE(unit_request);
ZYR_DECLARE_RECEIVE(unit_combat);
ZYR_DECLARE_RECEIVE(unit_connect);
ZYR_DECLARE_RECEIVE(nuke_tile);
ZYR_DECLARE_RECEIVE(unittype_info);
ZYR_DECLARE_RECEIVE(goto_route);
ZYR_DECLARE_RECEIVE(diplomat_action);
ZYR_DECLARE_RECEIVE(sabotage_list);
ZYR_DECLARE_RECEIVE(diplomacy_info);
ZYR_DECLARE_RECEIVE(ruleset_control);
ZYR_DECLARE_RECEIVE(ruleset_unit);
ZYR_DECLARE_RECEIVE(ruleset_tech);
ZYR_DECLARE_RECEIVE(ruleset_building);
ZYR_DECLARE_RECEIVE(ruleset_terrain);
ZYR_DECLARE_RECEIVE(ruleset_terrain_control);
ZYR_DECLARE_RECEIVE(ruleset_government);
ZYR_DECLARE_RECEIVE(ruleset_government_ruler_title);
ZYR_DECLARE_RECEIVE(ruleset_nation);
ZYR_DECLARE_RECEIVE(ruleset_city);
ZYR_DECLARE_RECEIVE(ruleset_game);
#undef ZYR_DECLARE_RECEIVE

/* Frees what a decoded record of these kinds owns, and the record. */
void free_packet_ruleset_unit(struct packet_ruleset_unit *packet);
void free_packet_ruleset_tech(struct packet_ruleset_tech *packet);
void free_packet_ruleset_building(struct packet_ruleset_building *packet);
void free_packet_ruleset_terrain(struct packet_ruleset_terrain *packet);
void free_packet_ruleset_terrain_control(struct terrain_misc *packet);
void free_packet_ruleset_government(struct packet_ruleset_government *packet);
