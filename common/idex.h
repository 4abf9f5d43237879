/* Id index: finds cities and units by id through two tables keyed by
 * the record's own `id` member.  Inconsistencies are logged, never fatal. */
#pragma once

struct city;
struct unit;

void idex_init();
void idex_free();

void idex_register_city(struct city *pcity);
void idex_register_unit(struct unit *punit);
void idex_unregister_city(struct city *pcity);
void idex_unregister_unit(struct unit *punit);

struct city *idex_lookup_city(int id);
struct unit *idex_lookup_unit(int id);
