/*
 * settings_table: the 73 rows of the game settings table, in the order of
 * prefix matching, of every listing and of the "set" lines that scripts
 * and saved games store.
 */
#include "settings.h"

#include <iterator>

#include "game.h"
#include "gamelog.h"
#include "map.h"
#include "report.h" /* is_valid_demography */

namespace {

// Three small builders turn a short argument list into a full settings_s row, one builder per
// value type, and the table below is a list of calls to them. A row stores the address of a live
// variable beside its default, limits and validator; building it neither reads nor writes that
// variable. The table ends in a row with a null name, which the row count and the array of fix
// marks both leave out. A row's position is its identity: the same index selects the row and its
// mark, so inserting a row renumbers all rows after it.
constexpr struct settings_s gen_bool(const char *name, enum sset_class sclass,
                                     enum sset_to_client to_client,
                                     const char *short_help,
                                     const char *extra_help, bool *value,
                                     bool default_value,
                                     bool_validate_func_t validate = nullptr)
{
  // The initializer is positional, so the values must follow the field order of settings_s: the
  // five common fields, the type, then the bool, int and string groups. A field added in the
  // middle of the struct has to be added at the same place in all three builders, while one
  // appended at the end would silently become zero here. The int and string pointers are null in a
  // bool row, so code must look at type before it follows one of them. The limits 0 and 1 match
  // the two values a bool can take. Of the bool rows, autotoggle alone passes a validator.
  return settings_s{name,       sclass,    to_client, short_help,
                    extra_help, SSET_BOOL, value,     default_value,
                    validate,   nullptr,   0,         nullptr,
                    0,          1,         nullptr,   nullptr,
                    nullptr,    0};
}

// The arguments run value, minimum, maximum, default, which is not the order of the struct. The
// three numbers are plain ints, so swapping them still compiles: xsize passes 40, 200 and then its
// default. The validator is for rules that a fixed range can't express, and most rows leave it
// null. For example, notradesize allows 0 to 49 and fulltradesize 1 to 50; these ranges are
// shifted by one so that a larger fulltradesize exists for any notradesize, but whether 10 is
// acceptable for one depends on the current value of the other, so both rows carry a validator.
constexpr struct settings_s
gen_int(const char *name, enum sset_class sclass,
        enum sset_to_client to_client, const char *short_help,
        const char *extra_help, int *value, int min_value, int max_value,
        int default_value, int_validate_func_t validate = nullptr)
{
  // Here the default and the validator move ahead of the two limits, because settings_s declares
  // them in that order. The limits are stored without being checked against the default or the
  // variable, so a row whose default lies outside its range would build without complaint. They
  // also don't bound what the variable can hold: the generator row offers 1 to 5, yet its help
  // says a scenario map shows 0. A limit may be negative, as with the -1 of timeout, and may be as
  // large as 2147483647 for the seeds, where adding one to it would overflow a 32-bit int.
  return settings_s{name,          sclass,   to_client, short_help, extra_help,
                    SSET_INT,      nullptr,  false,     nullptr,    value,
                    default_value, validate, min_value, max_value,  nullptr,
                    nullptr,       nullptr,  0};
}

// Unlike the other two builders, this one has no default for the validator, so a string row must
// state one, and the three string rows each do. The value is a character buffer owned by game and
// not a pointer to replaceable text: a new setting has to be copied into it. Its size is a
// separate argument because an array passed as char * loses its length; the rows therefore take
// sizeof of the member itself, in the call, where the array type is still known. Passing sizeof of
// a pointer instead would record the pointer's size.
constexpr struct settings_s
gen_string(const char *name, enum sset_class sclass,
           enum sset_to_client to_client, const char *short_help,
           const char *extra_help, char *value, size_t value_size,
           const char *default_value, string_validate_func_t validate)
{
  // The string group comes last in settings_s, so the eight fields of the bool and int groups are
  // filled with null, false or zero first. Both int limits are 0 and mean nothing in such a row;
  // the limit that counts is value_size, which includes the terminator, so a 16-byte buffer takes
  // at most 15 characters. The default is kept as a pointer and not copied, so the text it points
  // to must live as long as the table. Nothing here checks that the default fits the buffer.
  return settings_s{
      name,    sclass, to_client, short_help,    extra_help, SSET_STRING,
      nullptr, false,  nullptr,   nullptr,       0,          nullptr,
      0,       0,      value,     default_value, validate,   value_size};
}

// Short names for the two enumerators keep the rows of the table readable; being in the unnamed
// namespace, they can't clash with other source files. This column is independent of the class in
// the column before it, and one class can mix both kinds: in SSET_META, timeout is marked for
// clients while savename is not, and in SSET_MAP_GEN landmass is and seed is not. A new row
// therefore needs its own decision here, and copying a neighbouring row may carry over the wrong
// mark.
constexpr enum sset_to_client TO_CLIENT = SSET_TO_CLIENT;
// Seven named rows carry this mark: the two random seeds, seed and randseed, and the settings for
// saving and logging, which are saveturns, compress, savename, scorelog and gamelog. The closing
// row has it too, together with SSET_LAST and a null value pointer, so nothing in that row
// describes a real setting. A loop over the table must stop at the null name or at SETTINGS_NUM
// before it follows a value pointer, since the closing row is built as SSET_INT and its type alone
// doesn't tell it apart.
constexpr enum sset_to_client SERVER_ONLY = SSET_SERVER_ONLY;

} // namespace

/* clang-format off */
const struct settings_s settings[] = {
  /* ---- map size: only before a map exists ---- */
  gen_int("xsize", SSET_MAP_SIZE, TO_CLIENT,
          "Map width in squares", nullptr,
          &map.xsize, 40, 200, map_defaults.xsize),
  gen_int("ysize", SSET_MAP_SIZE, TO_CLIENT,
          "Map height in squares", nullptr,
          &map.ysize, 25, 100, map_defaults.ysize),
  gen_int("topology", SSET_MAP_SIZE, TO_CLIENT,
          "The map topology index",
          "Chooses which edges of the map wrap around. "
          "0 is a flat map with four hard edges; "
          "1 wraps east to west (the usual world); "
          "2 wraps north to south; "
          "3 wraps in both directions (a torus). "
          "The numbers 4 to 7 name the isometric forms of the same four "
          "maps; this server does not offer them yet.",
          &map.topology_id, 0, 3, map_defaults.topology_id),

  /* ---- map generation ---- */
  gen_int("generator", SSET_MAP_GEN, TO_CLIENT,
          "Method used to generate map",
          "1 = standard generator with continents of random size and "
          "place; "
          "2 = one equally large island per player, plus twice as many "
          "smaller islands; "
          "3 = one equally large island per player, the other islands of "
          "about the same size; "
          "4 = large islands shared by two players each (one by three when "
          "the count is odd), plus smaller islands; "
          "5 = one or more continents shaped like the earth's, with "
          "scattered islands. "
          "A map that comes with a scenario shows generator 0.",
          &map.generator, 1, 5, map_defaults.generator),
  gen_bool("tinyisles", SSET_MAP_GEN, TO_CLIENT,
           "Presence or absence of 1x1 islands",
           "With 0 the generator removes every island of a single square; "
           "with 1 they may stay.",
           &map.tinyisles, map_defaults.tinyisles),
  gen_bool("separatepoles", SSET_MAP_GEN, TO_CLIENT,
           "Whether the poles are separate continents",
           "With 1 the polar land is kept apart from the other continents; "
           "with 0 it may join them.",
           &map.separatepoles, map_defaults.separatepoles),
  gen_int("landmass", SSET_MAP_GEN, TO_CLIENT,
          "Amount of land vs ocean",
          "The share of the map, in percent, that becomes land.",
          &map.landpercent, 15, 85, map_defaults.landpercent),
  gen_int("mountains", SSET_MAP_GEN, TO_CLIENT,
          "Amount of hills/mountains",
          "Small values make flat worlds, large ones rugged worlds.",
          &map.mountains, 10, 100, map_defaults.mountains),
  gen_int("rivers", SSET_MAP_GEN, TO_CLIENT,
          "Amount of river squares", nullptr,
          &map.riverlength, 0, 100, map_defaults.riverlength),
  gen_int("grass", SSET_MAP_GEN, TO_CLIENT,
          "Amount of grass squares", nullptr,
          &map.grasssize, 20, 100, map_defaults.grasssize),
  gen_int("forests", SSET_MAP_GEN, TO_CLIENT,
          "Amount of forest squares", nullptr,
          &map.forestsize, 0, 100, map_defaults.forestsize),
  gen_int("swamps", SSET_MAP_GEN, TO_CLIENT,
          "Amount of swamp squares", nullptr,
          &map.swampsize, 0, 100, map_defaults.swampsize),
  gen_int("deserts", SSET_MAP_GEN, TO_CLIENT,
          "Amount of desert squares", nullptr,
          &map.deserts, 0, 100, map_defaults.deserts),
  gen_int("seed", SSET_MAP_GEN, SERVER_ONLY,
          "Map generation random seed",
          "The same seed with the same map settings gives the same map "
          "again. With 0 the server picks a seed from the clock.",
          &map.seed, 0, 2147483647, map_defaults.seed),

  /* ---- map additions ---- */
  gen_int("randseed", SSET_MAP_ADD, SERVER_ONLY,
          "General random seed",
          "Seeds every random decision of the game other than the map. "
          "With 0 the server picks a seed from the clock.",
          &game.randseed, 0, 2147483647, game_defaults.randseed),
  gen_int("specials", SSET_MAP_ADD, TO_CLIENT,
          "Amount of \"special\" resource squares",
          "How many squares carry a special resource, in parts per "
          "thousand of all squares.",
          &map.riches, 0, 1000, map_defaults.riches),
  gen_int("huts", SSET_MAP_ADD, TO_CLIENT,
          "Amount of huts (minor tribe villages)", nullptr,
          &map.huts, 0, 500, map_defaults.huts),

  /* ---- players ---- */
  gen_int("minplayers", SSET_PLAYERS, TO_CLIENT,
          "Minimum number of players",
          "The game does not start while fewer players are present.",
          &game.min_players, 1, MAX_NUM_PLAYERS, game_defaults.min_players),
  gen_int("maxplayers", SSET_PLAYERS, TO_CLIENT,
          "Maximum number of players",
          "No more connections are given players of their own once this "
          "many players exist. It cannot be set below the number of "
          "players already present.",
          &game.max_players, 1, MAX_NUM_PLAYERS, game_defaults.max_players,
          valid_max_players),
  gen_int("aifill", SSET_PLAYERS, TO_CLIENT,
          "Number of players to fill to with AI's",
          "When the game starts, computer players are added until the "
          "game has this many players.",
          &game.aifill, 0, MAX_NUM_PLAYERS, game_defaults.aifill),

  /* ---- starting position of the players ---- */
  gen_int("settlers", SSET_GAME_INIT, TO_CLIENT,
          "Number of initial settlers per player", nullptr,
          &game.settlers, 1, 10, game_defaults.settlers),
  gen_int("explorer", SSET_GAME_INIT, TO_CLIENT,
          "Number of initial explorers per player", nullptr,
          &game.explorer, 0, 10, game_defaults.explorer),
  gen_int("dispersion", SSET_GAME_INIT, TO_CLIENT,
          "Area where initial units are located",
          "Half the side of the square around the start position in which "
          "the first units are placed; 0 puts them all on the start "
          "square.",
          &game.dispersion, 0, 10, game_defaults.dispersion),
  gen_int("gold", SSET_GAME_INIT, TO_CLIENT,
          "Starting gold per player", nullptr,
          &game.gold, 0, 5000, game_defaults.gold),
  gen_int("techlevel", SSET_GAME_INIT, TO_CLIENT,
          "Number of initial advances per player",
          "Every player starts with this many advances besides those the "
          "ruleset gives everyone.",
          &game.tech, 0, 50, game_defaults.tech),

  /* ---- rules fixed once the game runs ---- */
  gen_int("researchcost", SSET_RULES, TO_CLIENT,
          "Points required to gain a new advance",
          "A factor on the number of research points every advance costs; "
          "larger values make research slower.",
          &game.researchcost, 4, 100, game_defaults.researchcost),
  gen_int("techpenalty", SSET_RULES, TO_CLIENT,
          "Percentage penalty when changing tech",
          "The share of the research points gathered so far that is lost "
          "when a player switches to another advance. Switching back in "
          "the same turn costs nothing.",
          &game.techpenalty, 0, 100, game_defaults.techpenalty),
  gen_int("diplcost", SSET_RULES, TO_CLIENT,
          "Penalty when getting tech from treaty",
          "The share of its research points a player loses when it "
          "receives an advance in a treaty.",
          &game.diplcost, 0, 100, game_defaults.diplcost),
  gen_int("conquercost", SSET_RULES, TO_CLIENT,
          "Penalty when getting tech from conquering",
          "The share of its research points a player loses when it takes "
          "an advance by conquering a city.",
          &game.conquercost, 0, 100, game_defaults.conquercost),
  gen_int("freecost", SSET_RULES, TO_CLIENT,
          "Penalty when getting a free tech",
          "The share of its research points a player loses when it gets "
          "an advance for nothing (huts, wonders, the Great Library).",
          &game.freecost, 0, 100, game_defaults.freecost),
  gen_int("foodbox", SSET_RULES, TO_CLIENT,
          "Food required for a city to grow",
          "A factor on the size of every city's granary.",
          &game.foodbox, 5, 30, game_defaults.foodbox),
  gen_int("aqueductloss", SSET_RULES, TO_CLIENT,
          "Percentage food lost when need aqueduct",
          "A city that would grow beyond what it may hold without an "
          "aqueduct or sewer loses this share of its stored food.",
          &game.aqueductloss, 0, 100, game_defaults.aqueductloss),
  gen_int("fulltradesize", SSET_RULES, TO_CLIENT,
          "Minimum city size to get full trade",
          "Cities smaller than this lose part of their trade; must be "
          "greater than notradesize.",
          &game.fulltradesize, 1, 50, game_defaults.fulltradesize,
          valid_fulltradesize),
  gen_int("notradesize", SSET_RULES, TO_CLIENT,
          "Maximum size of a city without trade",
          "Cities of this size or smaller make no trade at all; must be "
          "smaller than fulltradesize.",
          &game.notradesize, 0, 49, game_defaults.notradesize,
          valid_notradesize),
  gen_int("unhappysize", SSET_RULES, TO_CLIENT,
          "City size before people become unhappy",
          "In a city of this many citizens or fewer everybody starts "
          "content; each further citizen is born unhappy.",
          &game.unhappysize, 1, 6, game_defaults.unhappysize),
  gen_bool("angrycitizen", SSET_RULES, TO_CLIENT,
           "Whether angry citizens are enabled",
           "With 1 citizens may become angry, beyond merely unhappy.",
           &game.angrycitizen, game_defaults.angrycitizen),
  gen_int("cityfactor", SSET_RULES, TO_CLIENT,
          "Number of cities for higher unhappiness",
          "Once a player has more cities than this (scaled by its "
          "government), one more citizen in each city is born unhappy.",
          &game.cityfactor, 6, 100, game_defaults.cityfactor),
  gen_int("citymindist", SSET_RULES, TO_CLIENT,
          "Minimum distance between cities (move distance)",
          "A new city needs at least this distance to every other city. "
          "With 0 the value of the ruleset is used when the game starts.",
          &game.citymindist, 0, 5, game_defaults.citymindist),
  gen_int("rapturedelay", SSET_RULES, TO_CLIENT,
          "Number of turns between rapture effect",
          "A celebrating city grows by rapture at most once in this many "
          "turns.",
          &game.rapturedelay, 1, 99, game_defaults.rapturedelay),
  gen_int("razechance", SSET_RULES, TO_CLIENT,
          "Chance for conquered building destruction",
          "The chance, in percent, that each building of a conquered city "
          "is destroyed.",
          &game.razechance, 0, 100, game_defaults.razechance),
  gen_int("zyrstyle", SSET_RULES, TO_CLIENT,
          "Style of Zyr rules",
          "Picks between the two families of rules the game knows, 1 or "
          "2; they differ in details such as what some wonders do.",
          &game.zyrstyle, 1, 2, game_defaults.zyrstyle),
  gen_int("occupychance", SSET_RULES, TO_CLIENT,
          "Chance of moving into tile after attack",
          "The chance, in percent, that a land unit that wins a fight "
          "moves into the square it cleared. 100 makes it always move.",
          &game.occupychance, 0, 100, game_defaults.occupychance),
  gen_int("killcitizen", SSET_RULES, TO_CLIENT,
          "Reduce city population after attack",
          "Which kinds of attackers cost a defending city a citizen when "
          "they lose, as a sum of bits: 1 land units, 2 sea units, "
          "4 helicopters, 8 aircraft. 0 spares the city always, 15 never.",
          &game.killcitizen, 0, 15, game_defaults.killcitizen),
  gen_int("wtowervision", SSET_RULES, TO_CLIENT,
          "Range of vision for units in a fortress",
          "How far a unit in a fortress sees once its owner knows how to "
          "build watchtowers. 1 means no more than elsewhere.",
          &game.watchtower_vision, 1, 3, game_defaults.watchtower_vision),
  gen_int("wtowerevision", SSET_RULES, TO_CLIENT,
          "Extra vision range for units in a fortress",
          "How much further than elsewhere a unit in a fortress sees once "
          "its owner knows how to build watchtowers. 0 means no extra "
          "range.",
          &game.watchtower_extra_vision, 0, 2,
          game_defaults.watchtower_extra_vision),
  gen_int("borders", SSET_RULES, TO_CLIENT,
          "National border's radius",
          "How far national borders reach out from cities; 0 switches "
          "borders off.",
          &game.borders, 0, 24, game_defaults.borders),
  gen_int("diplomacy", SSET_RULES, TO_CLIENT,
          "The ability to do diplomacy with other players",
          "0 = any two players may negotiate; "
          "1 = only two human players; "
          "2 = only two computer players; "
          "3 = nobody. "
          "Members of the same team may always negotiate.",
          &game.diplomacy, 0, 3, 0),
  gen_int("citynames", SSET_RULES, TO_CLIENT,
          "Allowed city names",
          "0 = any name; "
          "1 = no two cities of one player share a name; "
          "2 = no two cities in the world share a name; "
          "3 = unique in the world, and no player may use a name from "
          "another nation's list.",
          &game.allowed_city_names, 0, 3, game_defaults.allowed_city_names),

  /* ---- rules that may change during the game ---- */
  gen_int("barbarians", SSET_RULES_FLEXIBLE, TO_CLIENT,
          "Barbarian appearance frequency",
          "0 = no barbarians; "
          "1 = barbarians only from huts; "
          "2 = normal numbers; "
          "3 = frequent; "
          "4 = hordes.",
          &game.barbarianrate, 0, 4, game_defaults.barbarianrate),
  gen_int("onsetbarbs", SSET_RULES_FLEXIBLE, TO_CLIENT,
          "Barbarian onset year",
          "Barbarians appear from this year on (negative years are BC).",
          &game.onsetbarbarian, GAME_START_YEAR, 5000,
          game_defaults.onsetbarbarian),
  gen_bool("fogofwar", SSET_RULES_FLEXIBLE, TO_CLIENT,
           "Whether to enable fog of war",
           "With 1 players see what happens only where their units and "
           "cities can see; elsewhere they remember what they last saw.",
           &game.fogofwar, game_defaults.fogofwar),
  gen_int("diplchance", SSET_RULES_FLEXIBLE, TO_CLIENT,
          "Chance in diplomat/spy contests",
          "The chance, in percent, that a diplomat or spy wins against a "
          "defending one, and that a spy gets away afterwards.",
          &game.diplchance, 1, 99, game_defaults.diplchance),
  gen_bool("spacerace", SSET_RULES_FLEXIBLE, TO_CLIENT,
           "Whether to allow space race",
           "With 1 players may build spaceships, and a ship that arrives "
           "wins the game.",
           &game.spacerace, game_defaults.spacerace),
  gen_int("civilwarsize", SSET_RULES_FLEXIBLE, TO_CLIENT,
          "Minimum number of cities for civil war",
          "A player needs at least this many cities before losing its "
          "capital can split it by civil war. At 1000 civil war is off "
          "altogether.",
          &game.civilwarsize, 6, 1000, game_defaults.civilwarsize),
  gen_int("contactturns", SSET_RULES_FLEXIBLE, TO_CLIENT,
          "Number of turns players may meet after contact",
          "Two players without embassies may open a meeting for this many "
          "turns after their units last met.",
          &game.contactturns, 0, 100, game_defaults.contactturns),
  gen_bool("savepalace", SSET_RULES_FLEXIBLE, TO_CLIENT,
           "Rebuild palace if capital is conquered",
           "With 1 a player whose capital falls gets a free palace in "
           "another of its cities.",
           &game.savepalace, game_defaults.savepalace),
  gen_bool("naturalcitynames", SSET_RULES_FLEXIBLE, TO_CLIENT,
           "Whether to use natural city names",
           "With 1 the suggested names of new cities fit the land around "
           "them (rivers, coasts, hills) where the nation's list allows.",
           &game.natural_city_names, game_defaults.natural_city_names),

  /* ---- server and connection settings ---- */
  gen_string("allowtake", SSET_META, TO_CLIENT,
             "Players that users are allowed to take",
             "Which players a connection may take over or observe with "
             "'take' and 'observe', as letters: H for human and A for "
             "computer players while the game is new, h and a for them "
             "once it runs, d for dead players and b for barbarians. A "
             "player that matches no letter may be neither taken nor "
             "observed. The first description, counted from the end of "
             "the text, that fits a player applies. "
             "A letter may be followed by one digit: "
             "none = taking and observing allowed, and a connection "
             "already controlling the player is pushed aside; "
             "1 = taking and observing allowed, but nobody is pushed "
             "aside; "
             "2 = taking allowed with pushing aside, observing not; "
             "3 = taking allowed without pushing aside, observing not; "
             "4 = only observing.",
             game.allow_take, sizeof(game.allow_take),
             game_defaults.allow_take, is_valid_allowtake),
  gen_bool("autotoggle", SSET_META, TO_CLIENT,
           "Whether AI-status toggles with connection",
           "With 1 a player goes under computer control when its last "
           "connection leaves, and back to its human when one arrives.",
           &game.auto_ai_toggle, game_defaults.auto_ai_toggle, autotoggle),
  gen_int("endyear", SSET_META, TO_CLIENT,
          "Year the game ends", nullptr,
          &game.end_year, GAME_START_YEAR, 5000, game_defaults.end_year),
  gen_int("timeout", SSET_META, TO_CLIENT,
          "Maximum seconds per turn",
          "A turn ends after this many seconds even when some players "
          "have not finished. 0 means no limit. -1 plays an automatic "
          "game: the server quits when the game is over instead of "
          "waiting for a new one.",
          &game.timeout, -1, 8639999, game_defaults.timeout),
  gen_int("tcptimeout", SSET_META, TO_CLIENT,
          "Seconds to let a client connection block",
          "A client whose connection cannot take data for longer than "
          "this is cut. 0 never cuts for that reason.",
          &game.tcptimeout, 0, 120, game_defaults.tcptimeout),
  gen_int("netwait", SSET_META, TO_CLIENT,
          "Max seconds for TCP buffers to drain",
          "How long the server waits for its output to reach the clients "
          "between the steps of a turn.",
          &game.netwait, 0, 20, game_defaults.netwait),
  gen_int("pingtime", SSET_META, TO_CLIENT,
          "Seconds between PINGs",
          "How often the server checks that each client still answers.",
          &game.pingtime, 1, 1800, game_defaults.pingtime),
  gen_int("pingtimeout", SSET_META, TO_CLIENT,
          "Time to cut a client",
          "A client that leaves a check unanswered for this many seconds "
          "is cut.",
          &game.pingtimeout, 60, 1800, game_defaults.pingtimeout),
  gen_bool("turnblock", SSET_META, TO_CLIENT,
           "Turn-blocking game play mode",
           "With 1 a turn ends only when every human player has finished "
           "it, even when the timeout has passed.",
           &game.turnblock, false),
  gen_bool("fixedlength", SSET_META, TO_CLIENT,
           "Fixed-length turns play mode",
           "With 1 every turn lasts the full timeout, even when all players "
           "have finished early.",
           &game.fixedlength, false),
  gen_string("demography", SSET_META, TO_CLIENT,
             "What is in the Demographics report",
             "Letters choosing the rows of the report: N population, "
             "A land area, S settled area, R research speed, L literacy, "
             "P production, E economics, M military service, O pollution; "
             "and its columns: q the quantity, r the rank among the "
             "players, b the best nation (shown only for nations one has "
             "an embassy with).",
             game.demography, sizeof(game.demography),
             game_defaults.demography, is_valid_demography),
  gen_int("saveturns", SSET_META, SERVER_ONLY,
          "Turns per auto-save",
          "The game is saved on its own every this many turns; 0 never "
          "saves automatically.",
          &game.save_nturns, 0, 200, game_defaults.save_nturns),
  gen_int("compress", SSET_META, SERVER_ONLY,
          "Savegame compression level",
          "0 writes saved games as plain text; 1 to 9 compress them with "
          "gzip, 9 the most.",
          &game.save_compress_level, 0, 9, game_defaults.save_compress_level),
  gen_string("savename", SSET_META, SERVER_ONLY,
             "Auto-save name prefix",
             "Automatic saves are named from this prefix followed by the "
             "year.",
             game.save_name, sizeof(game.save_name), game_defaults.save_name,
             is_valid_save_name),
  gen_bool("scorelog", SSET_META, SERVER_ONLY,
           "Whether to log player statistics",
           "With 1 the statistics of every player are written to the file "
           "\"zyrscore.log\" every turn.",
           &game.scorelog, game_defaults.scorelog),
  gen_int("gamelog", SSET_META, SERVER_ONLY,
          "Detail level for logging game events",
          "Only takes effect when a game log file was named on the command "
          "line. 0 = nothing, 20 = the usual events, 30 = more detail, "
          "40 = everything, for debugging.",
          &gamelog_level, 0, 40, GAMELOG_DEFAULT_LEVEL),

  gen_int(nullptr, SSET_LAST, SERVER_ONLY, nullptr, nullptr, nullptr, 0, 0,
          0),
};
/* clang-format on */

const int SETTINGS_NUM = static_cast<int>(std::size(settings)) - 1;
// The bound leaves out the closing row, so 73 named rows give 73 marks with indexes 0 to 72, and
// index SETTINGS_NUM is already past the end. Because the bound is computed from the table, adding
// a row adds its mark without another edit. The array has static storage and no initializer, so
// all marks start as false, meaning not fixed. A mark belongs to a position and not to a name, so
// anything that outlives the running server should record the setting's name. The header declares
// the array without a bound, so other source files must use SETTINGS_NUM as its length.
bool sset_is_fixed[std::size(settings) - 1];
// These checks run at compile time and cost nothing in the server. The allowtake row takes its
// buffer size from the member, so it would follow a resize without notice; the check makes such a
// change stop the build until it is confirmed here. It would also catch the member becoming a
// pointer, whose size is not 16 on common platforms. Sixteen bytes hold 15 characters and the
// terminator: the six letters of the help text, each with a digit, as in H1A1h1a1d1b1, need 12
// characters and so 13 bytes.
static_assert(sizeof(game.allow_take) == 16, "allowtake holds 16 bytes");
// The help text names nine row letters and three column letters, so a value that uses each of them
// once, NASRLPEMOqrb, has 12 characters and needs 13 bytes with its terminator, leaving three
// bytes to spare. Anyone adding letters to the report should count again: a sixteenth letter would
// no longer fit when all are listed together. The size is the same as that of allowtake but
// independent of it, so one buffer can be changed without touching the other, as long as its own
// check is changed too.
static_assert(sizeof(game.demography) == 16, "demography holds 16 bytes");
// The prefix can be at most 31 characters, the last byte being for the terminator. This size
// covers the prefix alone: according to the help text the year is added to it for an automatic
// save, so a buffer for the finished name must be larger than 32 bytes. Making this member smaller
// also affects values already written down, because a stored "set" line may hold a prefix that
// fitted before and no longer does. With this check, the buffers of all three string rows are
// covered; a new string row would need a check of its own.
static_assert(sizeof(game.save_name) == 32, "savename holds 32 bytes");
