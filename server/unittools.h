/*
 * unittools: creating and removing units with every consequence, sending
 * units to the players who see them, and the units' turn: hit points,
 * fuel, upkeep and the activities that advance over the turn.
 *
 * PLACEHOLDER until the unit rules are written: creation places the unit
 * in the world (id, lists, tile) and tells its owner, but reveals and
 * updates nothing else; a unit is sent to its owner only; the unit turn
 * does nothing.
 */
#ifndef ZYR_UNITTOOLS_H
#define ZYR_UNITTOOLS_H

#include "connection.h"
#include "packets.h"

struct player;
struct unit;

/* The full unit record. */
void package_unit(const struct unit *punit, struct packet_unit_info *packet);
/* The unit to the connections of dest (none: all game connections) that
 * may see it. */
void send_unit_info(struct player *dest, struct unit *punit);

/* A new unit of the type for the player at the normal position (x, y);
 * moves_left below 0 means full moves.  None when no id is left. */
struct unit *create_unit(struct player *pplayer, int x, int y, int type,
                         bool make_veteran, int homecity_id, int moves_left);

/* The full unit picture for connections that have just joined. */
void send_all_known_units(struct conn_list *dest);

/* Hit points, fuel and the upgrade wonder for each unit of the player. */
void player_restore_units(struct player *pplayer);
/* Terrain work, fortifying, goto and patrol of the player's units. */
void update_unit_activities(struct player *pplayer);


/* ---- added with the city rules ------------------------------------------ */

#include <vector>

struct city;

/* The ids of the list's units, for loops that may destroy units. */
std::vector<int> unit_list_ids(const struct unit_list *units);

/* A new unit with the given hit points (below 0: full).  PLACEHOLDER
 * until the unit rules are written: as create_unit, and the unit enters
 * its home city's support (the city is refreshed and sent to its owner)
 * and the tile status of the cities around it is updated; no vision and
 * no contact yet. */
struct unit *create_unit_full(struct player *pplayer, int x, int y, int type,
                              bool make_veteran, int homecity_id,
                              int moves_left, int hp_left);
/* PLACEHOLDER until the unit rules are written: the unit leaves the world
 * (the players who see its tile are told), the tile status of the cities
 * around it is updated and its home city and the city it stood in are
 * refreshed and sent; a transport's cargo is not handled yet. */
void wipe_unit(struct unit *punit);

/* PLACEHOLDER until moving units is written: without teleporting the
 * unit is disbanded ("Game: Disbanded your %s." when verbose). */
void bounce_unit(struct unit *punit, bool verbose);
/* Sends units away from cities and stacks of players no longer allied. */
void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose);
/* PLACEHOLDER until partisans are written: none appear. */
void make_partisans(struct city *pcity);
/* The gold upkeep of the units the city supports. */
void pay_for_units(struct player *pplayer, struct city *pcity);

/* Whether the unit sees further from a fortress: a ground unit whose
 * owner knows an advance with the watchtower flag. */
bool unit_profits_of_watchtower(const struct unit *punit);
/* The radius a unit sees from a fortress with a watchtower. */
int get_watchtower_vision(const struct unit *punit);

/* PLACEHOLDER (added for the computer players): TRUE when the enemies
 * around (x, y) could beat the unit there.  Until the unit rules are
 * written it sees none. */
bool enemies_at(struct unit *punit, int x, int y);

#endif /* ZYR_UNITTOOLS_H */

/* ---- added with barbarians ---------------------------------------------- */

/* PLACEHOLDER until huts are written: a unit type of the role (or of
 * role_tech), chosen at random there; here the first unit type of the
 * role, without a draw. */
int find_a_unit_type(int role, int role_tech);
/* PLACEHOLDER until unit removal is written: the unit leaves the game
 * (lists, tile, id index), without its consequences. */
void wipe_unit(struct unit *punit);
