/*
 * aiguard: bodyguards, ferries and caravans of the computer players.
 *
 * A bodyguard is a good defender that attaches itself to a weaker unit
 * that asked for protection, or to a city in danger, and stays with it.
 * A ferry carries land units over the sea, steered by its passenger in
 * charge.  Caravans carry shields to a wonder or open trade routes.
 */
#pragma once

struct city;
struct player;
struct unit;

/* The best unit or city for this defender to protect (either may be
 * named, or both); the want is a percentage of the defender's own
 * squared defence rating, 0 when nothing is worth it. */
int look_for_charge(struct player *pplayer, struct unit *punit,
                    struct unit **aunit, struct city **acity);
/* The bodyguard goes to its charge and stays with it; on reaching a unit
 * charge both sides record the link, so that the charge pulls it along
 * and releases it. */
void ai_military_bodyguard(struct player *pplayer, struct unit *punit);
/* Wonder help on the caravan's continent, else a trade route. */
void ai_manage_caravan(struct player *pplayer, struct unit *punit);
/* Every unit with transport capacity: waits to heal, hands control to
 * its passenger in charge, looks for cargo or goes home. */
void ai_manage_ferryboat(struct player *pplayer, struct unit *punit);
/* The nearest unit of the owner that wants a boat becomes the boat's
 * passenger and goto destination; FALSE when there is none. */
bool ai_ferry_findcargo(struct unit *punit);
/* The first of the player's cities building a wonder on the continent. */
struct city *wonder_on_continent(struct player *pplayer, int cont);
