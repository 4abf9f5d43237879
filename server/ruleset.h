/* Rulesets: loading the eight ruleset files of the ruleset directory
 * (game.rulesetdir) into the game model's tables, and sending the loaded
 * rules to clients as ruleset packets. */
#pragma once

struct conn_list;
struct city_name;

/* Loads techs, buildings, governments, units, terrain, cities, nations and
 * game rules.  Any error that leaves the rules unusable is logged at the
 * fatal level and ends the program with exit status 1; lesser errors are
 * logged and repaired.  The tables of an earlier load are released first. */
void load_rulesets();

/* Whether every ruleset file of game.rulesetdir can be found along the
 * data path.  When one cannot, says so (the file, the directory and the
 * data-path hint) at error level: a game could not start. */
bool ruleset_files_resolve();

/* Sends every ruleset packet to the connections, inside one output
 * buffering bracket per connection: control, game, techs, governments
 * (each followed by its ruler titles), units, terrain control and terrains,
 * buildings, nations, city styles. */
void send_rulesets(struct conn_list *dest);

/* The single senders that send_rulesets runs in order. */
void send_ruleset_control(struct conn_list *dest);
void send_ruleset_game(struct conn_list *dest);
void send_ruleset_techs(struct conn_list *dest);
void send_ruleset_governments(struct conn_list *dest);
void send_ruleset_units(struct conn_list *dest);
void send_ruleset_terrain(struct conn_list *dest);
void send_ruleset_buildings(struct conn_list *dest);
void send_ruleset_nations(struct conn_list *dest);
void send_ruleset_cities(struct conn_list *dest);

/* The spare city names open to every nation (misc.cities of the nations
 * file), ended by an entry without a name; none before the first load.
 * City naming reads it; the server's game reset frees it. */
extern struct city_name *misc_city_names;
