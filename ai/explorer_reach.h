/*
 * explorer_reach: what a sea explorer can still reach, for telling without
 * a path search that nothing is left for it to explore.
 */
#pragma once

struct unit;

/* TRUE when the sea unit can reach no tile worth exploring: no sea tile
 * it could sail to has an unknown tile in sight or a hut.  FALSE when
 * there may be one (and always for other units).  A verdict of nothing is
 * kept for the stretch of sea it was found for and holds for every ship
 * of the owner with the same sight in it, while the owner forgets no tile
 * and learns none, and no move cost changes, on or next to that
 * stretch. */
bool explorer_reach_is_empty(const struct unit *punit);

/* Drops every kept verdict. */
void explorer_reach_forget(void);
