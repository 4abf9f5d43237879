/* The handlers of the packets the server sends: they keep the client's
 * copy of the game in step, tell the agents and call the GUI.
 *
 * The client does not trust the server: every index a packet carries
 * (player numbers, positions, owners, types, home cities, ids into the
 * ruleset tables) is checked against the client's own tables before it
 * is used, and a packet that fails is logged and dropped whole, leaving
 * the client's state as it was.  Digit strings are read only within their
 * received length. */
#pragma once

#include "events.h"
#include "packets.h"

/* The actions of a spaceship packet. */
enum spaceship_action_type {
  SSHIP_ACT_LAUNCH = 0,
  SSHIP_ACT_PLACE_STRUCTURAL = 1,
  SSHIP_ACT_PLACE_FUEL = 2,
  SSHIP_ACT_PLACE_PROPULSION = 3,
  SSHIP_ACT_PLACE_HABITATION = 4,
  SSHIP_ACT_PLACE_LIFE_SUPPORT = 5,
  SSHIP_ACT_PLACE_SOLAR_PANELS = 6
};

struct city;
struct player;
struct player_spaceship;
struct unit;

/* Game state (login, game, years and turns, players, connections, tiles,
 * spaceships, nation choice, text). */
void handle_login_reply(struct packet_login_reply *packet);
void handle_game_state(struct packet_generic_integer *packet);
void handle_new_year(struct packet_new_year *ppacket);
void handle_before_new_year(void);
void handle_start_turn(void);
void handle_chat_msg(struct packet_generic_message *packet);
void handle_page_msg(struct packet_generic_message *packet);
void handle_map_info(struct packet_map_info *pinfo);
void handle_game_info(struct packet_game_info *pinfo);
void handle_player_info(struct packet_player_info *pinfo);
void handle_conn_info(struct packet_conn_info *pinfo);
void handle_ping_info(struct packet_ping_info *packet);
void handle_spaceship_info(struct packet_spaceship_info *p);
void handle_tile_info(struct packet_tile_info *packet);
void handle_remove_player(struct packet_generic_integer *packet);
void handle_select_nation(struct packet_nations_used *packet);

void play_sound_for_event(enum event_type type);
/* Returns whether a known advance changed.  Reads the digits only up to
 * the end of the string. */
bool read_player_info_techs(struct player *pplayer, const char *inventions);
bool spaceship_autoplace(struct player *pplayer,
                         struct player_spaceship *ship);

void target_government_init(void);
void set_government_choice(int government);
void start_revolution(void);
void choose_government(void);

/* Cities and units. */
void handle_city_info(struct packet_city_info *packet);
void handle_short_city(struct packet_short_city *packet);
void handle_remove_city(struct packet_generic_integer *packet);
void handle_unit_info(struct packet_unit_info *packet);
void handle_short_unit(struct packet_short_unit *packet);
void handle_remove_unit(struct packet_generic_integer *packet);
void handle_unit_combat(struct packet_unit_combat *packet);
void handle_nuke_tile(struct packet_nuke_tile *packet);

/* Rules. */
void handle_ruleset_control(struct packet_ruleset_control *packet);
void handle_ruleset_unit(struct packet_ruleset_unit *p);
void handle_ruleset_tech(struct packet_ruleset_tech *p);
void handle_ruleset_building(struct packet_ruleset_building *p);
void handle_ruleset_government(struct packet_ruleset_government *p);
void handle_ruleset_government_ruler_title(
    struct packet_ruleset_government_ruler_title *p);
void handle_ruleset_terrain(struct packet_ruleset_terrain *p);
void handle_ruleset_terrain_control(struct terrain_misc *p);
void handle_ruleset_nation(struct packet_ruleset_nation *p);
void handle_ruleset_city(struct packet_ruleset_city *packet);
void handle_ruleset_game(struct packet_ruleset_game *packet);

/* Requests in flight, freeze and thaw hints, and single answers. */
void handle_processing_started(void);
void handle_processing_finished(void);
void handle_freeze_hint(void);
void handle_thaw_hint(void);
void set_reports_thaw_request(int request_id);
void notify_about_incoming_packet(struct connection *pc, int packet_type,
                                  int size);
void notify_about_outgoing_packet(struct connection *pc, int packet_type,
                                  int size, int request_id);
void handle_incite_cost(struct packet_generic_values *packet);
void handle_city_options(struct packet_generic_values *preq);
void handle_city_name_suggestion(struct packet_city_name_suggestion *packet);
void handle_diplomat_action(struct packet_diplomat_action *packet);
void handle_sabotage_list(struct packet_sabotage_list *packet);
void handle_endgame_report(struct packet_endgame_report *packet);
void handle_player_attribute_chunk(struct packet_attribute_chunk *chunk);

/* Checks shared by the handlers. */
bool packhand_valid_player(int playerno);
bool packhand_valid_map_pos(int x, int y);
/* A bad packet from the server, logged at error level the first time its
 * kind (the format) comes on a connection and at debug level after that:
 * a server that repeats it cannot flood the log. */
void packhand_log_bad(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
/* A new connection: every kind of bad packet is logged again. */
void packhand_reset_bad_log(void);
/* Rules the client cannot show: the reason goes to the chat output and the
 * log, and the connection closes once the packet being handled is done
 * (the client goes back to its connection dialog). */
void packhand_refuse_rules(const char *reason);
