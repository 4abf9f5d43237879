/* The tables that tie each packet type to the decoder, the validator and
 * the free function of its record (see packets.h). */
#include "packets_wire.h"

using packets_wire::free_plain;

/* Indexed by packet type; the record of each type is in packets_defs.h. */
const packet_receive_fn packet_receive_table[PACKET_LAST] = {
    receive_packet_login_request, /* 0 */
    receive_packet_login_reply, /* 1 */
    receive_packet_generic_empty, /* 2 */
    receive_packet_generic_empty, /* 3 */
    receive_packet_generic_message, /* 4 */
    receive_packet_unit_info, /* 5 */
    receive_packet_short_unit, /* 6 */
    receive_packet_move_unit, /* 7 */
    receive_packet_generic_message, /* 8 */
    receive_packet_new_year, /* 9 */
    receive_packet_tile_info, /* 10 */
    receive_packet_nations_used, /* 11 */
    receive_packet_alloc_nation, /* 12 */
    receive_packet_generic_message, /* 13 */
    receive_packet_player_info, /* 14 */
    receive_packet_game_info, /* 15 */
    receive_packet_map_info, /* 16 */
    receive_packet_generic_message, /* 17 */
    receive_packet_city_info, /* 18 */
    receive_packet_city_request, /* 19 */
    receive_packet_city_request, /* 20 */
    receive_packet_city_request, /* 21 */
    receive_packet_city_request, /* 22 */
    receive_packet_city_request, /* 23 */
    receive_packet_city_request, /* 24 */
    receive_packet_city_request, /* 25 */
    receive_packet_city_request, /* 26 */
    receive_packet_player_request, /* 27 */
    receive_packet_player_request, /* 28 */
    receive_packet_player_request, /* 29 */
    receive_packet_player_request, /* 30 */
    receive_packet_unit_request, /* 31 */
    receive_packet_unit_request, /* 32 */
    receive_packet_generic_integer, /* 33 */
    receive_packet_generic_integer, /* 34 */
    receive_packet_unit_request, /* 35 */
    receive_packet_unit_combat, /* 36 */
    receive_packet_unit_request, /* 37 */
    receive_packet_unit_request, /* 38 */
    receive_packet_unit_request, /* 39 */
    receive_packet_generic_integer, /* 40 */
    receive_packet_nuke_tile, /* 41 */
    receive_packet_diplomat_action, /* 42 */
    receive_packet_generic_message, /* 43 */
    receive_packet_generic_integer, /* 44 */
    receive_packet_diplomacy_info, /* 45 */
    receive_packet_diplomacy_info, /* 46 */
    receive_packet_diplomacy_info, /* 47 */
    receive_packet_diplomacy_info, /* 48 */
    receive_packet_diplomacy_info, /* 49 */
    receive_packet_diplomacy_info, /* 50 */
    receive_packet_unit_request, /* 51 */
    receive_packet_generic_empty, /* 52 */
    receive_packet_generic_integer, /* 53 */
    receive_packet_unittype_info, /* 54 */
    receive_packet_unit_request, /* 55 */
    receive_packet_player_request, /* 56 */
    receive_packet_generic_integer, /* 57 */
    receive_packet_generic_integer, /* 58 */
    receive_packet_generic_values, /* 59 */
    receive_packet_unit_request, /* 60 */
    receive_packet_generic_values, /* 61 */
    receive_packet_ruleset_tech, /* 62 */
    receive_packet_ruleset_unit, /* 63 */
    receive_packet_ruleset_building, /* 64 */
    receive_packet_generic_values, /* 65 */
    receive_packet_spaceship_info, /* 66 */
    receive_packet_spaceship_action, /* 67 */
    receive_packet_unit_request, /* 68 */
    receive_packet_ruleset_terrain, /* 69 */
    receive_packet_ruleset_terrain_control, /* 70 */
    receive_packet_ruleset_government, /* 71 */
    receive_packet_ruleset_government_ruler_title, /* 72 */
    receive_packet_ruleset_control, /* 73 */
    receive_packet_generic_integer, /* 74 */
    receive_packet_city_name_suggestion, /* 75 */
    receive_packet_ruleset_nation, /* 76 */
    receive_packet_unit_request, /* 77 */
    receive_packet_ruleset_city, /* 78 */
    receive_packet_unit_connect, /* 79 */
    receive_packet_sabotage_list, /* 80 */
    receive_packet_ruleset_game, /* 81 */
    receive_packet_conn_info, /* 82 */
    receive_packet_short_city, /* 83 */
    receive_packet_goto_route, /* 84 */
    receive_packet_goto_route, /* 85 */
    receive_packet_generic_empty, /* 86 */
    receive_packet_generic_empty, /* 87 */
    receive_packet_unit_request, /* 88 */
    receive_packet_attribute_chunk, /* 89 */
    receive_packet_player_request, /* 90 */
    receive_packet_generic_empty, /* 91 */
    receive_packet_generic_empty, /* 92 */
    receive_packet_generic_empty, /* 93 */
    receive_packet_generic_empty, /* 94 */
    receive_packet_ping_info, /* 95 */
    receive_packet_authentication_request, /* 96 */
    receive_packet_authentication_reply, /* 97 */
    receive_packet_endgame_report, /* 98 */
};

/* The stateless checks of each record's index-like fields; nullptr where a
 * record has none. */
const packet_validate_fn packet_validate_table[PACKET_LAST] = {
    nullptr, /* 0 */
    nullptr, /* 1 */
    nullptr, /* 2 */
    nullptr, /* 3 */
    validate_packet_generic_message, /* 4 */
    validate_packet_unit_info, /* 5 */
    validate_packet_short_unit, /* 6 */
    nullptr, /* 7 */
    validate_packet_generic_message, /* 8 */
    nullptr, /* 9 */
    validate_packet_tile_info, /* 10 */
    validate_packet_nations_used, /* 11 */
    nullptr, /* 12 */
    validate_packet_generic_message, /* 13 */
    validate_packet_player_info, /* 14 */
    validate_packet_game_info, /* 15 */
    validate_packet_map_info, /* 16 */
    validate_packet_generic_message, /* 17 */
    validate_packet_city_info, /* 18 */
    validate_packet_city_request, /* 19 */
    validate_packet_city_request, /* 20 */
    validate_packet_city_request, /* 21 */
    validate_packet_city_request, /* 22 */
    validate_packet_city_request, /* 23 */
    validate_packet_city_request, /* 24 */
    validate_packet_city_request, /* 25 */
    validate_packet_city_request, /* 26 */
    validate_packet_player_request, /* 27 */
    validate_packet_player_request, /* 28 */
    validate_packet_player_request, /* 29 */
    validate_packet_player_request, /* 30 */
    nullptr, /* 31 */
    nullptr, /* 32 */
    validate_packet_generic_integer, /* 33 */
    validate_packet_generic_integer, /* 34 */
    nullptr, /* 35 */
    nullptr, /* 36 */
    nullptr, /* 37 */
    nullptr, /* 38 */
    nullptr, /* 39 */
    validate_packet_generic_integer, /* 40 */
    nullptr, /* 41 */
    validate_packet_diplomat_action, /* 42 */
    validate_packet_generic_message, /* 43 */
    validate_packet_generic_integer, /* 44 */
    validate_packet_diplomacy_info, /* 45 */
    validate_packet_diplomacy_info, /* 46 */
    validate_packet_diplomacy_info, /* 47 */
    validate_packet_diplomacy_info, /* 48 */
    validate_packet_diplomacy_info, /* 49 */
    validate_packet_diplomacy_info, /* 50 */
    nullptr, /* 51 */
    nullptr, /* 52 */
    validate_packet_generic_integer, /* 53 */
    validate_packet_unittype_info, /* 54 */
    nullptr, /* 55 */
    validate_packet_player_request, /* 56 */
    validate_packet_generic_integer, /* 57 */
    validate_packet_generic_integer, /* 58 */
    validate_packet_generic_values, /* 59 */
    nullptr, /* 60 */
    validate_packet_generic_values, /* 61 */
    validate_packet_ruleset_tech, /* 62 */
    validate_packet_ruleset_unit, /* 63 */
    validate_packet_ruleset_building, /* 64 */
    validate_packet_generic_values, /* 65 */
    validate_packet_spaceship_info, /* 66 */
    validate_packet_spaceship_action, /* 67 */
    nullptr, /* 68 */
    validate_packet_ruleset_terrain, /* 69 */
    nullptr, /* 70 */
    validate_packet_ruleset_government, /* 71 */
    validate_packet_ruleset_government_ruler_title, /* 72 */
    validate_packet_ruleset_control, /* 73 */
    validate_packet_generic_integer, /* 74 */
    nullptr, /* 75 */
    validate_packet_ruleset_nation, /* 76 */
    nullptr, /* 77 */
    validate_packet_ruleset_city, /* 78 */
    validate_packet_unit_connect, /* 79 */
    nullptr, /* 80 */
    validate_packet_ruleset_game, /* 81 */
    validate_packet_conn_info, /* 82 */
    validate_packet_short_city, /* 83 */
    validate_packet_goto_route, /* 84 */
    validate_packet_goto_route, /* 85 */
    nullptr, /* 86 */
    nullptr, /* 87 */
    nullptr, /* 88 */
    nullptr, /* 89 */
    validate_packet_player_request, /* 90 */
    nullptr, /* 91 */
    nullptr, /* 92 */
    nullptr, /* 93 */
    nullptr, /* 94 */
    validate_packet_ping_info, /* 95 */
    validate_packet_authentication_request, /* 96 */
    nullptr, /* 97 */
    validate_packet_endgame_report, /* 98 */
};

// Slots are filled by position and the numbers are only comments, so an entry added or dropped in
// the middle shifts all later ones. The record named in a slot must be the one the receive table
// decodes there: slot 66 decodes a packet_spaceship_info and frees the same type. Types sharing a
// record repeat its entry, as 27 to 30 do. Every slot is filled, while the validator table has
// nullptr entries. Seven slots, 62 to 64, 69 to 71 and 89, name a function of their own instead of
// free_plain; keep that when editing them.
const packet_free_fn packet_free_table[PACKET_LAST] = {
    free_plain<struct packet_login_request>, /* 0 */
    free_plain<struct packet_login_reply>, /* 1 */
    free_plain<struct packet_generic_empty>, /* 2 */
    free_plain<struct packet_generic_empty>, /* 3 */
    free_plain<struct packet_generic_message>, /* 4 */
    free_plain<struct packet_unit_info>, /* 5 */
    free_plain<struct packet_short_unit>, /* 6 */
    free_plain<struct packet_move_unit>, /* 7 */
    free_plain<struct packet_generic_message>, /* 8 */
    free_plain<struct packet_new_year>, /* 9 */
    free_plain<struct packet_tile_info>, /* 10 */
    free_plain<struct packet_nations_used>, /* 11 */
    free_plain<struct packet_alloc_nation>, /* 12 */
    free_plain<struct packet_generic_message>, /* 13 */
    free_plain<struct packet_player_info>, /* 14 */
    free_plain<struct packet_game_info>, /* 15 */
    free_plain<struct packet_map_info>, /* 16 */
    free_plain<struct packet_generic_message>, /* 17 */
    free_plain<struct packet_city_info>, /* 18 */
    free_plain<struct packet_city_request>, /* 19 */
    free_plain<struct packet_city_request>, /* 20 */
    free_plain<struct packet_city_request>, /* 21 */
    free_plain<struct packet_city_request>, /* 22 */
    free_plain<struct packet_city_request>, /* 23 */
    free_plain<struct packet_city_request>, /* 24 */
    free_plain<struct packet_city_request>, /* 25 */
    free_plain<struct packet_city_request>, /* 26 */
    free_plain<struct packet_player_request>, /* 27 */
    free_plain<struct packet_player_request>, /* 28 */
    free_plain<struct packet_player_request>, /* 29 */
    free_plain<struct packet_player_request>, /* 30 */
    free_plain<struct packet_unit_request>, /* 31 */
    free_plain<struct packet_unit_request>, /* 32 */
    free_plain<struct packet_generic_integer>, /* 33 */
    free_plain<struct packet_generic_integer>, /* 34 */
    free_plain<struct packet_unit_request>, /* 35 */
    free_plain<struct packet_unit_combat>, /* 36 */
    free_plain<struct packet_unit_request>, /* 37 */
    free_plain<struct packet_unit_request>, /* 38 */
    free_plain<struct packet_unit_request>, /* 39 */
    free_plain<struct packet_generic_integer>, /* 40 */
    free_plain<struct packet_nuke_tile>, /* 41 */
    free_plain<struct packet_diplomat_action>, /* 42 */
    free_plain<struct packet_generic_message>, /* 43 */
    free_plain<struct packet_generic_integer>, /* 44 */
    free_plain<struct packet_diplomacy_info>, /* 45 */
    free_plain<struct packet_diplomacy_info>, /* 46 */
    free_plain<struct packet_diplomacy_info>, /* 47 */
    free_plain<struct packet_diplomacy_info>, /* 48 */
    free_plain<struct packet_diplomacy_info>, /* 49 */
    free_plain<struct packet_diplomacy_info>, /* 50 */
    free_plain<struct packet_unit_request>, /* 51 */
    free_plain<struct packet_generic_empty>, /* 52 */
    free_plain<struct packet_generic_integer>, /* 53 */
    free_plain<struct packet_unittype_info>, /* 54 */
    free_plain<struct packet_unit_request>, /* 55 */
    free_plain<struct packet_player_request>, /* 56 */
    free_plain<struct packet_generic_integer>, /* 57 */
    free_plain<struct packet_generic_integer>, /* 58 */
    free_plain<struct packet_generic_values>, /* 59 */
    free_plain<struct packet_unit_request>, /* 60 */
    free_plain<struct packet_generic_values>, /* 61 */
    free_packet_ruleset_tech_any, /* 62 */
    free_packet_ruleset_unit_any, /* 63 */
    free_packet_ruleset_building_any, /* 64 */
    free_plain<struct packet_generic_values>, /* 65 */
    free_plain<struct packet_spaceship_info>, /* 66 */
    free_plain<struct packet_spaceship_action>, /* 67 */
    free_plain<struct packet_unit_request>, /* 68 */
    free_packet_ruleset_terrain_any, /* 69 */
    free_packet_ruleset_terrain_control_any, /* 70 */
    free_packet_ruleset_government_any, /* 71 */
    free_plain<struct packet_ruleset_government_ruler_title>, /* 72 */
    free_plain<struct packet_ruleset_control>, /* 73 */
    free_plain<struct packet_generic_integer>, /* 74 */
    free_plain<struct packet_city_name_suggestion>, /* 75 */
    free_plain<struct packet_ruleset_nation>, /* 76 */
    free_plain<struct packet_unit_request>, /* 77 */
    free_plain<struct packet_ruleset_city>, /* 78 */
    free_plain<struct packet_unit_connect>, /* 79 */
    free_plain<struct packet_sabotage_list>, /* 80 */
    free_plain<struct packet_ruleset_game>, /* 81 */
    free_plain<struct packet_conn_info>, /* 82 */
    free_plain<struct packet_short_city>, /* 83 */
    free_plain<struct packet_goto_route>, /* 84 */
    free_plain<struct packet_goto_route>, /* 85 */
    free_plain<struct packet_generic_empty>, /* 86 */
    free_plain<struct packet_generic_empty>, /* 87 */
    free_plain<struct packet_unit_request>, /* 88 */
    free_packet_attribute_chunk, /* 89 */
    free_plain<struct packet_player_request>, /* 90 */
    free_plain<struct packet_generic_empty>, /* 91 */
    free_plain<struct packet_generic_empty>, /* 92 */
    free_plain<struct packet_generic_empty>, /* 93 */
    free_plain<struct packet_generic_empty>, /* 94 */
    free_plain<struct packet_ping_info>, /* 95 */
    free_plain<struct packet_authentication_request>, /* 96 */
    free_plain<struct packet_authentication_reply>, /* 97 */
    free_plain<struct packet_endgame_report>, /* 98 */
};
