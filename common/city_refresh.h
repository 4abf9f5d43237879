/* The city refresh: recomputes a whole city (production, trade,
 * happiness, upkeep), and the rules it is built from. */
#pragma once

#include "city.h" /* struct city, city_refresh_unit_cb */

void generic_city_refresh(struct city *pcity, bool refresh_trade_route_cities,
                          city_refresh_unit_cb send_unit_info);
void happy_copy(struct city *pcity, int i);
int city_specialists(const struct city *pcity);
bool city_happy(const struct city *pcity);
bool city_unhappy(const struct city *pcity);
bool base_city_celebrating(const struct city *pcity);
bool city_celebrating(const struct city *pcity);
bool city_rapture_grow(const struct city *pcity);
int content_citizens(const struct player *pplayer);
int get_temple_power(const struct city *pcity);
int get_colosseum_power(const struct city *pcity);
int get_cathedral_power(const struct city *pcity);
int get_city_shield_bonus(const struct city *pcity);
int get_city_tax_bonus(const struct city *pcity);
int get_city_science_bonus(const struct city *pcity);
int get_city_tithes_bonus(const struct city *pcity);
int city_corruption(const struct city *pcity, int trade);
int city_waste(const struct city *pcity, int shields);
void adjust_city_free_cost(int *num_free, int *this_cost);
int citygov_free_happy(const struct city *pcity, const struct government *gov);
int citygov_free_shield(const struct city *pcity,
                        const struct government *gov);
int citygov_free_food(const struct city *pcity, const struct government *gov);
int citygov_free_gold(const struct city *pcity, const struct government *gov);

/* The shares of trade in percent that the player's cities turn into
 * science, luxury and tax under the government: the player's rates as
 * the government's rules change them (what the status panel shows). */
struct tax_rates {
  int science;
  int luxury;
  int tax;
};
struct tax_rates city_tax_rates(const struct player *pplayer,
                                const struct government *g);

/* The science, tax and luxury a city's trade (after corruption) gives at
 * the rates: each share rounded down, the rest going to the largest
 * remainders. */
struct trade_split {
  int science;
  int tax;
  int luxury;
};
struct trade_split city_split_trade(int trade, const struct tax_rates &rates);

/* Clamp notradesize / fulltradesize so that notradesize < fulltradesize;
 * used where the values come from outside (settings, saved games). */
void city_clamp_trade_sizes(int *notradesize, int *fulltradesize);
