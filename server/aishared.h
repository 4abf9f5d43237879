/*
 * aishared: the helpers that the server's rules and the computer players
 * share: whether a unit may step to a tile, the nearest city, the first
 * other land unit on a tile, the empty build choice and the strength
 * ratings of units.
 */
#pragma once

struct ai_choice;
struct city;
struct player;
struct unit;

/* 1 when the unit may step to the adjacent position (x, y) now, -1 when
 * only a zone of control stops it, 0 otherwise.  Changes nothing. */
int could_unit_move_to_tile(struct unit *punit, int x, int y);

/* The city nearest to (x, y) by real distance; the first found (players
 * in slot order, cities in list order) wins ties.  With a player: only
 * cities whose tile it knows, and with enemy only those of players at war
 * with it.  Unless everywhere, only cities on the continent of (x, y)
 * when that tile has a continent number other than 0. */
struct city *dist_nearest_city(struct player *pplayer, int x, int y,
                               bool everywhere, bool enemy);

/* The first land unit on the unit's tile other than the unit itself. */
struct unit *other_passengers(struct unit *punit);

/* Clears a build choice: choice 199, want 0, type building. */
void init_choice(struct ai_choice *choice);

/* Ratings: power x hit points x firepower / 30. */
int unittype_att_rating(int type, bool veteran, int moves_left, int hp);
int unit_att_rating(const struct unit *punit); /* as with one full move */
int unit_def_rating_basic(const struct unit *punit);
int unit_def_rating_basic_sq(const struct unit *punit);
