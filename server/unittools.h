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


/* ---- added with the player rules ---------------------------------------- */

/* PLACEHOLDER stand-ins of the unit rules until they are merged. */

/* PLACEHOLDER: the unit leaves the world (tile, lists, id index). */
void wipe_unit(struct unit *punit);
/* PLACEHOLDER: nothing moves. */
void resolve_unit_stacks(struct player *pplayer, struct player *aplayer,
                         bool verbose);
/* Whether the unit sees further from a fortress: a ground unit whose
 * owner knows an advance with the watchtower flag. */
bool unit_profits_of_watchtower(const struct unit *punit);
/* The radius a unit sees from a fortress with a watchtower. */
int get_watchtower_vision(const struct unit *punit);

#endif /* ZYR_UNITTOOLS_H */
