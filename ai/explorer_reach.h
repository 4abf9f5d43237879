/*
 * explorer_reach: what an explorer at sea or on land can still reach, for
 * telling without a path search that nothing is left for it to explore.
 */
#pragma once

struct player;
struct unit;

/* TRUE when the sea or land unit can reach no tile worth exploring: no
 * tile it could get to (sea for a ship, land for a land unit, no city) has
 * an unknown tile in sight or a hut.  FALSE when there may be one (and
 * always for other units, and for land units on a boat or with a boat
 * beside the land they could take).  A verdict of nothing is kept for the
 * stretch it was found for and holds for every unit of the owner of the
 * same kind with the same sight in it; it is brought up to date from the
 * owner's learnt tiles and the move cost changes, and is dropped when the
 * owner forgets a tile. */
bool explorer_reach_is_empty(const struct unit *punit);

/* TRUE when a tile within the radius of (x, y) is unknown to the player. */
bool explorer_unknown_in_sight(int x, int y, int radius,
                               const struct player *pplayer);

/* Drops every kept verdict. */
void explorer_reach_forget(void);
