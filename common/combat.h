/* Combat odds: who may attack what, attack and defence strengths with their
 * multipliers, firepower, the win probability and the choice of defender
 * and attacker in a stack. */
#pragma once

struct city;
struct player;
struct unit;

/* Strengths are the type's values times this factor. */
#define POWER_FACTOR 10

/* Who may attack. */
bool can_player_attack_tile(const struct player *pplayer, int x, int y);
/* Judges the two units and the terrain only. War and distance are not checked; for war ask
   can_player_attack_tile, or can_unit_attack_tile for both. */
bool can_unit_attack_unit_at_tile(const struct unit *punit,
                                  const struct unit *pdefender, int dest_x,
                                  int dest_y);
bool can_unit_attack_all_at_tile(const struct unit *punit, int dest_x,
                                 int dest_y);
bool can_unit_attack_tile(const struct unit *punit, int dest_x, int dest_y);
/* Tells about the tile only, without checking that units stand on it. */
bool is_stack_vulnerable(int x, int y);

/* Walls and defences. */
bool unit_ignores_citywalls(const struct unit *punit);
bool unit_really_ignores_citywalls(const struct unit *punit);
bool unit_behind_walls(const struct unit *punit);
bool unit_on_fortress(const struct unit *punit);
bool unit_behind_coastal(const struct unit *punit);
bool unit_behind_sam(const struct unit *punit);
bool unit_behind_sdi(const struct unit *punit);
/* Returns nullptr when there is no such city. */
struct city *sdi_defense_close(const struct player *owner, int x, int y);

/* Strengths. */
int base_get_attack_power(int type, bool veteran, int moves_left);
/* Leaves out terrain, which get_defense_power adds. */
int base_get_defense_power(const struct unit *punit);
int get_attack_power(const struct unit *punit);
int get_defense_power(const struct unit *punit);
int get_total_attack_power(const struct unit *attacker,
                           const struct unit *defender);
int get_total_defense_power(const struct unit *attacker,
                            const struct unit *defender);
/* For a unit that need not exist, described by its type and place. */
int get_virtual_defense_power(int att_type, int def_type, int x, int y,
                              bool fortified, bool veteran);
/* defensepower must already include the terrain and veteran bonuses, as neither is added here. */
int defence_multiplication(int att_type, int def_type, int x, int y,
                           int defensepower, bool fortified);
/* Both results are overwritten, so they need no initial value. */
void get_modified_firepower(const struct unit *attacker,
                            const struct unit *defender, int *att_fp,
                            int *def_fp);
int get_defense_rating(const struct unit *attacker,
                       const struct unit *defender);
double unit_win_chance(const struct unit *attacker,
                       const struct unit *defender);
/* The arguments are strength, hit points and firepower, first of the attacker and then of the
   defender. Both strengths must be on the same scale, as only their ratio matters. */
double win_chance(int as, int ahp, int afp, int ds, int dhp, int dfp);

/* Choice of units. */
struct unit *get_defender(const struct unit *attacker, int x, int y);
/* x and y give the tile the attackers stand on, not the defender's. */
struct unit *get_attacker(const struct unit *defender, int x, int y);
