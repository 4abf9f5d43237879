/*
 * aiair: the air units of the computer players and the aircraft their
 * cities build.
 *
 * Aircraft live between refuel points (allied cities, airbases,
 * carriers).  A fuelled aircraft at a refuel point strikes the most
 * profitable enemy stack within its reach or, with nothing to strike,
 * moves to the allied city from which it could strike soonest; an
 * aircraft in the air flies back to a refuel point.  Ranges are counted
 * in whole moves (move fragments / 3).
 */
#pragma once

#include <functional>

struct ai_choice;
struct city;
struct player;
struct unit;

/* One turn of an aircraft; runs again for it while it still has moves
 * and the last run used some. */
void ai_manage_airunit(struct player *pplayer, struct unit *punit);

/* The best profit of a strike from (x, y); the best target tile goes into
 * the unit's goto_dest when the profit is positive.  Works with virtual
 * units too. */
int find_something_to_bomb(struct unit *punit, int x, int y);
/* The profit of striking the tile, 0 when not worthwhile. */
int ai_evaluate_tile_for_air_attack(struct unit *punit, int x, int y);
/* FALSE for a city no land attack is planned on (unless the unit is
 * virtual). */
bool ai_should_we_air_attack_tile(struct unit *punit, int x, int y);
/* The first refuel point, nearest first, that the unit reaches with the
 * moves it has left. */
bool find_nearest_airbase(int x, int y, struct unit *punit, int *dest_x,
                          int *dest_y);
/* The allied city, fewest turns away first, from which the unit could
 * strike best (a city in grave danger at once). */
bool ai_find_strategic_airbase(struct unit *punit, int *dest_x, int *dest_y);
/* TRUE when an aircraft was put into the choice as an attacker. */
bool ai_choose_attacker_air(struct player *pplayer, struct city *pcity,
                            struct ai_choice *choice);

/* Calls visit(x, y) for the map positions around (x0, y0) out to the
 * square distance, ring by ring from the centre, until it returns TRUE;
 * TRUE when it did.  Within ring d: the row y0 + d (x rising), the row
 * y0 - d, then the columns x0 + d and x0 - d (y rising, corners left
 * out).  Positions are normalised, those off the map skipped, and so are
 * those wrapped around past half the map width. */
bool air_iterate_outward(int x0, int y0, int dist,
                         const std::function<bool(int x, int y)> &visit);
