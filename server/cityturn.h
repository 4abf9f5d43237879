/*
 * cityturn: the cities' turn — growth and starvation, production and its
 * worklists, upkeep, disorder and pollution — with the arrangement of
 * workers, the server's city refresh, the incitement cost and the turn
 * notices of cities.
 */
#pragma once

#include "connection.h"

struct city;
struct player;

/* ---- the city turn -------------------------------------------------------- */

/* The end-of-turn update of every city of the player. */
void update_city_activities(struct player *pplayer);
void update_city_activity(struct player *pplayer, struct city *pcity);
void city_populate(struct city *pcity);
void city_increase_size(struct city *pcity);
/* FALSE when the city was destroyed. */
bool city_reduce_size(struct city *pcity, int pop_loss);
void pay_for_buildings(struct player *pplayer, struct city *pcity);
void check_pollution(struct city *pcity);

/* A city's turn notices, and the world-wide ones, to dest (none: all game
 * connections, for the world-wide ones). */
void send_city_turn_notifications(struct conn_list *dest, struct city *pcity);
void send_global_city_turn_notifications(struct conn_list *dest);

/* ---- workers, refresh and incitement ------------------------------------ */

void auto_arrange_workers(struct city *pcity);
/* Recomputes the city (trade partners too; units whose upkeep changed are
 * sent). */
void city_refresh(struct city *pcity);
/* Refreshes every city of the player and sends it to the player. */
void global_city_refresh(struct player *pplayer);
/* The incitement cost of a city that cannot be incited. */
#define INCITE_IMPOSSIBLE_COST 1000000000

/* The gold pplayer must pay to incite pcity. */
int city_incite_cost(struct player *pplayer, struct city *pcity);

/* ---- production ----------------------------------------------------------- */

/* FALSE if the city was destroyed. */
bool city_build_stuff(struct player *pplayer, struct city *pcity);
bool city_distribute_surplus_shields(struct player *pplayer,
                                     struct city *pcity);
bool city_build_building(struct player *pplayer, struct city *pcity);
bool city_build_unit(struct player *pplayer, struct city *pcity);
/* TRUE if production changed. */
bool worklist_change_build_target(struct player *pplayer, struct city *pcity);
void advisor_choose_build(struct player *pplayer, struct city *pcity);
void upgrade_building_prod(struct city *pcity);
void upgrade_unit_prod(struct city *pcity);
int improvement_upgrades_to(struct city *pcity, int imp);
/* The best directly buildable upgrade of the unit type, or -1. */
int unit_upgrades_to(struct city *pcity, int id);
void obsolete_building_test(struct city *pcity, int b1, int b2);
/* TRUE if the city was turned into its unit. */
bool disband_city(struct city *pcity);
void remove_obsolete_buildings_city(struct city *pcity, bool refresh);
void remove_obsolete_buildings(struct player *pplayer);

/* The start of the turn of the player's cities. */
void begin_cities_turn(struct player *pplayer);
void define_orig_production_values(struct city *pcity);
void nullify_caravan_and_disband_plus(struct city *pcity);
void nullify_prechange_production(struct city *pcity);
